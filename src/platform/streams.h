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
};

// One write(2) per byte; a refused write (a closed handle, a full disk, a gone reader) is lost.
class DescriptorSink final : public ByteSink {
 public:
  explicit DescriptorSink(int fd) : fd_(fd) {}
  void Put(uint8_t byte) override;

 private:
  int fd_;
};

// One read(2) per byte, retried when a signal interrupts it; no byte or an error is the end.
class DescriptorSource final : public ByteSource {
 public:
  explicit DescriptorSource(int fd) : fd_(fd) {}
  int Get() override;

 private:
  int fd_;
};

bool IsTerminal(int fd);

}  // namespace kestrel
