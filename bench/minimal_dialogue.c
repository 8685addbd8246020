/* The floor for a whole redirected run: the same block reads of standard input and the same
   one-byte writes of standard output as kestrel makes, with no work in between. argv[1] names a
   file with the output bytes to write; it is mapped, not read. */
#include <fcntl.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  int fd = open(argv[1], O_RDONLY);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) return 2;
  const unsigned char* out =
      info.st_size ? mmap(0, info.st_size, PROT_READ, MAP_PRIVATE, fd, 0) : 0;
  static unsigned char block[65536];
  while (read(0, block, sizeof block) > 0) {
  }
  for (off_t i = 0; i < info.st_size; ++i) {
    if (write(1, out + i, 1) < 0) break;
  }
  return 0;
}
