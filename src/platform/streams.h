// The standard streams as the program sees them: one byte at a time.
#pragma once

#include <cstdint>

namespace kestrel {

// Where redirected output goes. Every byte is handed on by itself, before Put returns.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Put(uint8_t byte) = 0;
};

// Where redirected input comes from. Get returns the next byte, or -1 at the end of the input.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual int Get() = 0;
  // At the end of the run: hands back what was read ahead but not taken, where that can be done.
  virtual void GiveBackUnread() {}
};

// One write(2) per byte; a refused write (a closed handle, a full disk, a gone reader) is lost.
class DescriptorSink final : public ByteSink {
 public:
  explicit DescriptorSink(int fd) : fd_(fd) {}
  void Put(uint8_t byte) override;

 private:
  int fd_;
};

// Bytes of a descriptor, retried when a signal interrupts a read; no byte or an error is the end.
// A pipe or a device is read one byte per call, so that nothing behind the last line taken is
// consumed. A regular file is read in blocks, and at the end the file offset is put back to just
// behind the last byte taken, so whoever reads the file next sees the same as with byte reads.
class DescriptorSource final : public ByteSource {
 public:
  explicit DescriptorSource(int fd);
  int Get() override;
  void GiveBackUnread() override;

 private:
  static constexpr int kBlockSize = 65536;
  int Refill(int want);

  int fd_;
  bool block_reads_ = false;
  bool at_end_ = false;
  int next_ = 0;
  int filled_ = 0;
  uint8_t block_[kBlockSize];
};

bool IsTerminal(int fd);

}  // namespace kestrel
