// SPDX-License-Identifier: MIT
// Preloaded into the program: counts calls of the allocation functions into a shared counter
// file named by KESTREL_ALLOCATION_COUNT, so the count survives however the process ends.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
}

namespace {

std::atomic<long>* counter = nullptr;
long early_count = 0;  // allocations before the counter file was mapped

__attribute__((constructor)) void MapCounter() {
  const char* path = getenv("KESTREL_ALLOCATION_COUNT");
  if (!path) return;
  int fd = open(path, O_RDWR);
  if (fd < 0) return;
  void* shared = mmap(nullptr, sizeof(long), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (shared == MAP_FAILED) return;
  counter = static_cast<std::atomic<long>*>(shared);
  counter->fetch_add(early_count);
}

void Count() {
  if (counter) {
    counter->fetch_add(1);
  } else {
    ++early_count;
  }
}

}  // namespace

extern "C" {
void* malloc(size_t size) {
  Count();
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  Count();
  return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size) {
  Count();
  return __libc_realloc(pointer, size);
}
}
