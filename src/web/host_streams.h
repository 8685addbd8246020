// SPDX-License-Identifier: MIT
// The standard streams of a redirected run in the browser: the bytes of the answers the page
// was given, and the output the page shows and offers as a file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ports/byte_stream.h"

namespace kestrel::web {

// Output gathered in one fixed buffer and handed to the host when it fills and when flushed.
class HostSink final : public ByteSink {
 public:
  explicit HostSink(int stream) : stream_(stream) {}
  void Put(uint8_t byte) override;
  void PutRun(const uint8_t* bytes, size_t count) override;
  void Flush() override;
  int failure() const override { return failure_; }

  static constexpr size_t kBufferSize = 65536;

 private:
  int stream_;
  int failure_ = 0;
  size_t length_ = 0;
  uint8_t buffer_[kBufferSize];
};

// Input read from the host in blocks; the host hands the bytes over as the page holds them.
class HostSource final : public ByteSource {
 public:
  int Get() override;

  static constexpr size_t kBlockSize = 65536;

 private:
  bool at_end_ = false;
  uint8_t block_[kBlockSize];
};

}  // namespace kestrel::web
