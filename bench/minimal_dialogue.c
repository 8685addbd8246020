// SPDX-License-Identifier: MIT
/* The floor for a whole redirected run: the same block reads of standard input as kestrel makes
   from a file and the same output, written as kestrel writes it, one write per 64 KiB, with no
   work in between. argv[1] names a file with the output bytes to write; it is mapped, not
   read. */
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
  for (off_t done = 0; done < info.st_size;) {
    off_t part = info.st_size - done < 65536 ? info.st_size - done : 65536;
    ssize_t written = write(1, out + done, part);
    if (written <= 0) return 1;
    done += written;
  }
  return 0;
}
