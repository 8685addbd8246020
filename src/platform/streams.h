// SPDX-License-Identifier: MIT
// The standard streams on their descriptors: output gathered in a buffer and written in blocks,
// input read in blocks (or peeked, for a pipe) and handed out byte by byte or as the read-ahead.
#pragma once

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdint>

#include "ports/byte_stream.h"
#include "ports/system_services.h"

namespace kestrel {

// A descriptor's output gathered in one fixed buffer and written out when it fills and when it
// is flushed. A write cut short by a signal or taking part of the bytes is continued; a
// descriptor that takes nothing now (EAGAIN) is waited for. A write that fails for good is
// remembered, and from then on output is dropped: the stream already has a gap.
class DescriptorSink final : public ByteSink {
 public:
  explicit DescriptorSink(int fd) : fd_(fd) {}
  void Put(uint8_t byte) override;
  void PutRun(const uint8_t* bytes, size_t count) override;
  void Flush() override;
  int failure() const override { return failure_; }
  // From now on the handlers of the signals that end the program write out what this sink
  // has gathered (FlushOutputFromSignal).
  void FlushOnEndingSignals();
  // What FlushOutputFromSignal does for this sink.
  void FlushFromSignal();
  // Whether a write is under way, whose outcome only its caller learns.
  bool writing() const { return writing_ != 0; }

  static constexpr size_t kBufferSize = 65536;

 private:
  void WriteOut();

  int fd_;
  int failure_ = 0;
  // What a signal handler reads: the bytes [start_, length_) are still to be written, and
  // writing_ says that a write of them is under way, whose outcome only its caller learns.
  std::atomic<size_t> start_{0};
  std::atomic<size_t> length_{0};
  volatile sig_atomic_t writing_ = 0;
  // The buffer stays the last member: the members before it then lie in the page where it
  // starts, which a short run touches anyway, since main keeps the sink in static storage
  // (checked in streams.cpp).
  uint8_t buffer_[kBufferSize];
  friend struct StreamLayout;
};

// For the handler of a signal that ends the program (async-signal-safe). True when the standard
// streams are in the middle of a step a handler must not cut into: a write of the output whose
// outcome only its caller learns, or the bookkeeping of a block of input. The handler must then
// return, and the signal is raised again as soon as that step is over.
bool StreamsDeferSignal(int signal_number);
// Then, before the process ends: writes out what the standard output has gathered, waiting a
// bounded time for a reader that takes nothing,
void FlushOutputFromSignal();
// and leaves standard input as if it had been read one byte at a time: a file's offset just
// behind the last byte taken, a pipe's bytes taken consumed from it and no more.
void SettleInputFromSignal();

// Bytes of a descriptor. Nothing behind the last byte taken is ever consumed: a regular file
// is read in blocks and at the end its offset is put back to just behind the last byte taken;
// a pipe or FIFO is read at block speed by peeking (its bytes copied into a private pipe) and
// consuming exactly what was taken; anything else one byte per read. A signal, a stop or a
// descriptor without data yet (EAGAIN) never looks like the end: no byte or an error does.
// Before a read that can wait, `before_wait` is flushed, so that whatever the reader of the
// output needs in order to answer has reached it.
class DescriptorSource final : public ByteSource {
 public:
  explicit DescriptorSource(int fd, ByteSink* before_wait = nullptr);
  ~DescriptorSource() override;
  DescriptorSource(const DescriptorSource&) = delete;
  DescriptorSource& operator=(const DescriptorSource&) = delete;
  int Get() override;
  void GiveBackUnread() override;
  // From now on the handlers of the signals that end the program settle this source
  // (SettleInputFromSignal).
  void SettleOnEndingSignals();
  // What SettleInputFromSignal does for this source.
  void SettleFromSignal();
  // Whether the read-ahead block and the descriptor disagree for a moment (a block being read
  // or consumed).
  bool settling() const { return settling_ != 0; }

  enum class Mode { File, Peek, Bytes };
  Mode mode() const { return mode_; }
  int fd() const { return fd_; }

 private:
  static constexpr int kBlockSize = 65536;
  int Refill();
  int ReadFileBlock();
  int PeekPipeBlock();
  int ReadOneByte();
  bool Consume(size_t count);
  void BeginSettling();
  void EndSettling();
  bool OpenPeekPipe();

  int fd_;
  ByteSink* before_wait_;
  Mode mode_ = Mode::Bytes;
  int peek_read_ = -1;  // the private pipe the bytes of a pipe are peeked into
  int peek_write_ = -1;
  bool at_end_ = false;
  volatile sig_atomic_t settling_ = 0;
  // The block stays the last member, as the sink's buffer does (checked in streams.cpp).
  uint8_t block_[kBlockSize];  // next_ and end_ point into it
  friend struct StreamLayout;
};

// Which standard handles are terminals, asked once at start-up. Standard input that its source
// reads as a file or a pipe is none, and is not asked.
StandardHandles ProbeStandardHandles(const DescriptorSource& input);

}  // namespace kestrel
