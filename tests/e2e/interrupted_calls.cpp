// SPDX-License-Identifier: MIT
// Preloaded into the program: read, write, poll and tee as a busy system may give them. Every
// other call on a descriptor fails with EINTR before doing anything, and the calls that do go
// through move at most a few bytes at a time. A program that retries and continues as it
// should gives the same bytes and the same outcome as without it.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace {

// Counted per call and descriptor, so that each call on each of them sees the interruption
// first. (One count for all calls on a descriptor would interrupt every write of a loop that
// polls before each write: a loop no busy system ever stalls like that.)
enum Call { kRead, kWrite, kPoll, kTee, kCalls };
unsigned calls[kCalls][1024];

bool Interrupt(Call call, int fd) {
  if (fd < 0 || fd >= 1024) return false;
  return (calls[call][fd]++ & 1) == 0;
}

// The most bytes a call that goes through moves: 1, 2 and 3 in turn.
size_t Cut(Call call, int fd, size_t count) {
  size_t most = fd < 0 || fd >= 1024 ? count : calls[call][fd] / 2 % 3 + 1;
  return count < most ? count : most;
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t read(int fd, void* into, size_t count) {
  static auto next = Next<ssize_t (*)(int, void*, size_t)>("read");
  if (count > 0 && Interrupt(kRead, fd)) {
    errno = EINTR;
    return -1;
  }
  return next(fd, into, Cut(kRead, fd, count));
}

ssize_t write(int fd, const void* from, size_t count) {
  static auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
  if (count > 0 && Interrupt(kWrite, fd)) {
    errno = EINTR;
    return -1;
  }
  return next(fd, from, Cut(kWrite, fd, count));
}

int poll(struct pollfd* fds, nfds_t count, int timeout) {
  static auto next = Next<int (*)(struct pollfd*, nfds_t, int)>("poll");
  if (count > 0 && Interrupt(kPoll, fds[0].fd)) {
    errno = EINTR;
    return -1;
  }
  return next(fds, count, timeout);
}

ssize_t tee(int from, int to, size_t count, unsigned int flags) {
  static auto next = Next<ssize_t (*)(int, int, size_t, unsigned int)>("tee");
  if (Interrupt(kTee, from)) {
    errno = EINTR;
    return -1;
  }
  return next(from, to, Cut(kTee, from, count), flags);
}

}  // extern "C"
