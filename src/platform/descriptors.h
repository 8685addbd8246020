// SPDX-License-Identifier: MIT
// What the Linux layer does with the descriptors it opens for itself.
#pragma once

#include <fcntl.h>
#include <unistd.h>

namespace kestrel {

// Moves a descriptor of the program's own above the standard handles, closing the one it had:
// one that took a closed handle's number would make that handle look open. -1 when the move
// fails.
inline int AboveStandardHandles(int fd) {
  if (fd > 2) return fd;
  int high = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  close(fd);
  return high;
}

}  // namespace kestrel
