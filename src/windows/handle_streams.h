// SPDX-License-Identifier: MIT
// The standard streams of a Windows process as the program sees them: bytes through ReadFile
// and WriteFile on whatever the handles are, files, pipes or devices.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "ports/byte_stream.h"

namespace kestrel::windows {

// A handle, as the Windows headers' HANDLE is: a pointer the system gave.
using Handle = void*;

// The failure a sink reports for a reader that went away (a pipe closed at its other end),
// which the end of the run takes as EPIPE on every system: it ends the run quietly with 1.
int ReaderGoneFailure();

// A handle's output gathered in one fixed buffer and written out when it fills and when it is
// flushed. A write that takes part of the bytes is continued; one that fails for good is
// remembered (the system's error code, or ReaderGoneFailure()), and from then on output is
// dropped: the stream already has a gap.
class HandleSink final : public ByteSink {
 public:
  explicit HandleSink(Handle handle) : handle_(handle) {}
  void Put(uint8_t byte) override;
  void PutRun(const uint8_t* bytes, size_t count) override;
  void Flush() override;
  int failure() const override { return failure_; }
  // For a console event that ends the process, from the event's own thread: writes out what is
  // gathered unless the program is writing it at this moment.
  void FlushFromEvent();

  static constexpr size_t kBufferSize = 65536;

 private:
  void WriteOut();

  Handle handle_;
  int failure_ = 0;
  std::atomic<size_t> length_{0};
  std::atomic<bool> writing_{false};
  uint8_t buffer_[kBufferSize];
};

// Bytes of a handle. Nothing behind the last byte taken is ever consumed: a file is read in
// blocks and at the end its position is put back to just behind the last byte taken; a pipe is
// read at block speed by peeking (PeekNamedPipe) and consuming exactly what was taken, where
// the pipe can be peeked; anything else one byte per read. Before a read that can wait,
// `before_wait` is flushed, so that whatever the reader of the output needs in order to answer
// has reached it. No byte, or an error, is the end of the input.
class HandleSource final : public ByteSource {
 public:
  explicit HandleSource(Handle handle, ByteSink* before_wait = nullptr);
  int Get() override;
  void GiveBackUnread() override;

  enum class Mode { File, Peek, Bytes };
  Mode mode() const { return mode_; }
  Handle handle() const { return handle_; }

  static constexpr size_t kBlockSize = 65536;

 private:
  size_t Refill();
  size_t ReadFileBlock();
  size_t PeekPipeBlock();
  size_t ReadOneByte();
  bool Consume(size_t count);

  Handle handle_;
  ByteSink* before_wait_;
  Mode mode_ = Mode::Bytes;
  size_t consumed_ = 0;  // the bytes at the start of the block that have left the pipe already
  bool at_end_ = false;
  uint8_t block_[kBlockSize];  // next_ and end_ point into it
};

// Which standard handles are the console, asked once at start-up.
struct ConsoleHandles {
  bool input = false;
  bool output = false;
};
ConsoleHandles ProbeConsoleHandles();

// "kestrel: <stream>: <the system's message for error>" and a line end on standard error.
void WriteStreamFailure(const char* stream, int error);

}  // namespace kestrel::windows
