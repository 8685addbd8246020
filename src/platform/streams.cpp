#include "platform/streams.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace kestrel {

void DescriptorSink::Put(uint8_t byte) {
  while (write(fd_, &byte, 1) < 0 && errno == EINTR) {
  }
}

DescriptorSource::DescriptorSource(int fd) : fd_(fd) {
  struct stat info {};
  block_reads_ = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

int DescriptorSource::Refill(int want) {
  for (;;) {
    ssize_t got = read(fd_, block_, static_cast<size_t>(want));
    if (got > 0) {
      next_ = 0;
      filled_ = static_cast<int>(got);
      return filled_;
    }
    if (got < 0 && errno == EINTR) continue;
    at_end_ = true;  // the end stays the end, also for a file that grows meanwhile
    return 0;
  }
}

int DescriptorSource::Get() {
  if (next_ == filled_) {
    if (at_end_ || Refill(block_reads_ ? kBlockSize : 1) == 0) return -1;
  }
  return block_[next_++];
}

void DescriptorSource::GiveBackUnread() {
  if (filled_ > next_) lseek(fd_, -static_cast<off_t>(filled_ - next_), SEEK_CUR);
  next_ = filled_;
}

bool IsTerminal(int fd) { return isatty(fd) == 1; }

}  // namespace kestrel
