// SPDX-License-Identifier: MIT
#include "web/host_streams.h"

#include <cerrno>
#include <cstring>

#include "web/host.h"

namespace kestrel::web {

void HostSink::Put(uint8_t byte) {
  if (length_ == kBufferSize) Flush();
  buffer_[length_++] = byte;
}

void HostSink::PutRun(const uint8_t* bytes, size_t count) {
  while (count > 0) {
    if (length_ == kBufferSize) Flush();
    size_t part = count < kBufferSize - length_ ? count : kBufferSize - length_;
    std::memcpy(buffer_ + length_, bytes, part);
    length_ += part;
    bytes += part;
    count -= part;
  }
}

// Once a write has failed the stream has a gap, and the rest is dropped, as on Linux.
void HostSink::Flush() {
  if (length_ > 0 && failure_ == 0 && !HostWrite(stream_, buffer_, length_)) failure_ = EIO;
  length_ = 0;
}

int HostSource::Get() {
  if (at_end_) return -1;
  size_t got = HostRead(block_, kBlockSize);
  if (got == 0) {
    at_end_ = true;
    return -1;
  }
  next_ = block_ + 1;
  end_ = block_ + got;
  return block_[0];
}

}  // namespace kestrel::web
