// SPDX-License-Identifier: MIT
// Preloaded into the program: a write to standard output faults, as a wild pointer would, in
// the middle of the call (a store to a page that may not be touched). The fault is the
// instruction's own signal, not one another process sent. Other writes go through as they are.
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>

namespace {

volatile char* ForbiddenPage() {
  static void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return static_cast<volatile char*>(page);
}

}  // namespace

extern "C" ssize_t write(int fd, const void* from, size_t count) {
  static auto next =
      reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(dlsym(RTLD_NEXT, "write"));
  if (fd == 1 && count > 0) *ForbiddenPage() = 1;
  return next(fd, from, count);
}
