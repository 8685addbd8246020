// SPDX-License-Identifier: MIT
#include "support/big_file.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>

namespace kestrel::testing {

namespace {

constexpr size_t kBlock = size_t{1} << 20;

// Writes all of `bytes`, however the kernel splits the write.
bool WriteAll(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    ssize_t done = write(fd, bytes, size);
    if (done <= 0) return false;
    bytes += done;
    size -= static_cast<size_t>(done);
  }
  return true;
}

}  // namespace

std::string MakeBigFile(size_t size, std::string_view pattern) {
  if (pattern.empty()) return "";
  char path[] = "/tmp/kestrel-big-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return "";
  // One block and a pattern more, so that each block can start where the last one ended.
  std::string block;
  while (block.size() < kBlock + pattern.size()) block += pattern;
  bool written = true;
  for (size_t done = 0; done < size && written;) {
    size_t part = std::min(kBlock, size - done);
    written = WriteAll(fd, block.data() + done % pattern.size(), part);
    done += part;
  }
  if (close(fd) != 0 || !written) {
    unlink(path);
    return "";
  }
  return path;
}

}  // namespace kestrel::testing
