#include "platform/streams.h"

#include <cerrno>
#include <unistd.h>

namespace kestrel {

void DescriptorSink::Put(uint8_t byte) {
  while (write(fd_, &byte, 1) < 0 && errno == EINTR) {
  }
}

int DescriptorSource::Get() {
  uint8_t byte = 0;
  for (;;) {
    ssize_t got = read(fd_, &byte, 1);
    if (got == 1) return byte;
    if (got < 0 && errno == EINTR) continue;
    return -1;
  }
}

bool IsTerminal(int fd) { return isatty(fd) == 1; }

}  // namespace kestrel
