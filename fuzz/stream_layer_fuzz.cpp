// SPDX-License-Identifier: MIT
// The standard streams over descriptors that misbehave: the byte source and sink of
// platform/streams run over fake descriptors whose every read, write and copy may come back
// short, cut by a signal (EINTR) or with nothing now (EAGAIN), on a file or on a pipe (peeked
// through a fake private pipe). The fake descriptors stand in for the system's calls of the same
// names, which this target defines; every other descriptor goes to the system.
//
// Input: one byte of settings (bit 0: the input is a pipe, else a file; bit 1: the end comes
// from a signal handler's settling and flushing, else from the usual end of the run), two bytes
// of input length, the input, then a script of steps that take bytes of the input (one at a
// time, or a run of the read-ahead block) and put bytes out (one, a run, a flush), and behind
// it the fates of the system calls.
//
// Checked against reading one byte at a time: the bytes taken are the input's, in order, up to
// its end; at the end of the run the input is left just behind the last byte taken (the file's
// offset, or the bytes consumed from the pipe); and everything put out has been written, once.
#include <fuzzer/FuzzedDataProvider.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/streams.h"

namespace {

constexpr int kInputFd = 900;
constexpr int kOutputFd = 901;
constexpr int kPeekRead = 902;
constexpr int kPeekWrite = 903;
constexpr size_t kPeekCapacity = 65536;

[[noreturn]] void Fail(const char* why) {
  std::fprintf(stderr, "stream_layer: %s\n", why);
  std::abort();
}

// The world behind the fake descriptors, made anew for every input.
struct FakeWorld {
  bool pipe = false;
  std::string input;
  size_t position = 0;  // the file's offset, or how much has left the pipe
  std::string peeked;   // in the private pipe
  std::string written;  // what reached the output
  const uint8_t* fates = nullptr;
  size_t fates_left = 0;
  bool active = false;  // while a run is under way: the private pipe is a fake one then
};
FakeWorld world;

bool IsFake(int fd) { return fd >= kInputFd && fd <= kPeekWrite; }

// How a call ends: -1 with EINTR or EAGAIN, or the count it moves (1 up to `count`).
ssize_t Fate(size_t count) {
  if (count == 0 || world.fates_left < 2) return static_cast<ssize_t>(count);
  uint8_t kind = world.fates[0];
  uint8_t size = world.fates[1];
  world.fates += 2;
  world.fates_left -= 2;
  switch (kind % 8) {
    case 0:
      errno = EINTR;
      return -1;
    case 1:
      errno = EAGAIN;
      return -1;
    case 2:
    case 3:
      return static_cast<ssize_t>(1 + size % count);
    default:
      return static_cast<ssize_t>(count);
  }
}

ssize_t FakeRead(int fd, void* into, size_t count) {
  std::string* from = fd == kPeekRead ? &world.peeked : nullptr;
  size_t available = from != nullptr ? from->size() : world.input.size() - world.position;
  if (fd != kInputFd && fd != kPeekRead) {
    errno = EBADF;
    return -1;
  }
  if (available == 0) return 0;
  ssize_t got = Fate(std::min(count, available));
  if (got <= 0) return got;
  size_t n = static_cast<size_t>(got);
  if (from != nullptr) {
    std::memcpy(into, from->data(), n);
    from->erase(0, n);
  } else {
    std::memcpy(into, world.input.data() + world.position, n);
    world.position += n;
  }
  return got;
}

}  // namespace

// ---- The system's calls, faked for the fake descriptors --------------------------------------

extern "C" ssize_t read(int fd, void* into, size_t count) {
  if (IsFake(fd)) return FakeRead(fd, into, count);
  return syscall(SYS_read, fd, into, count);
}

extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
  if (!IsFake(fd)) return syscall(SYS_write, fd, bytes, count);
  if (fd != kOutputFd) {
    errno = EBADF;
    return -1;
  }
  ssize_t done = Fate(count);
  if (done > 0) world.written.append(static_cast<const char*>(bytes), static_cast<size_t>(done));
  return done;
}

// Every fake descriptor is always ready: an EAGAIN is then only a moment's want.
extern "C" int poll(struct pollfd* fds, nfds_t count, int timeout_ms) {
  if (count == 1 && IsFake(fds[0].fd)) {
    fds[0].revents = fds[0].events;
    return 1;
  }
  timespec wait{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
  return static_cast<int>(
      syscall(SYS_ppoll, fds, count, timeout_ms < 0 ? nullptr : &wait, nullptr, 0));
}

extern "C" int fstat(int fd, struct stat* info) {
  if (!IsFake(fd)) return static_cast<int>(syscall(SYS_fstat, fd, info));
  std::memset(info, 0, sizeof *info);
  info->st_mode = fd == kInputFd && !world.pipe ? S_IFREG : S_IFIFO;
  return 0;
}

extern "C" off_t lseek(int fd, off_t offset, int whence) {
  if (!IsFake(fd)) return syscall(SYS_lseek, fd, offset, whence);
  if (fd != kInputFd || world.pipe || whence != SEEK_CUR) {
    errno = ESPIPE;
    return -1;
  }
  off_t at = static_cast<off_t>(world.position) + offset;
  if (at < 0) Fail("put back further than it ever read");
  world.position = static_cast<size_t>(at);
  return at;
}

extern "C" ssize_t tee(int from, int to, size_t count, unsigned int flags) {
  if (!IsFake(from)) return syscall(SYS_tee, from, to, count, flags);
  if (from != kInputFd || to != kPeekWrite || !world.pipe) {
    errno = EINVAL;
    return -1;
  }
  size_t available = world.input.size() - world.position;
  size_t room = kPeekCapacity - world.peeked.size();
  if (available == 0) return 0;
  if (room == 0) Fail("the private pipe not emptied before the next copy");
  ssize_t copied = Fate(std::min({count, available, room}));
  if (copied > 0) world.peeked.append(world.input, world.position, static_cast<size_t>(copied));
  return copied;
}

extern "C" int pipe2(int fds[2], int flags) {
  if (world.active) {
    fds[0] = kPeekRead;
    fds[1] = kPeekWrite;
    return 0;
  }
  return static_cast<int>(syscall(SYS_pipe2, fds, flags));
}

extern "C" int close(int fd) {
  if (IsFake(fd)) return 0;
  return static_cast<int>(syscall(SYS_close, fd));
}

// ---- The target ----------------------------------------------------------------------------

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  uint8_t settings = provider.ConsumeIntegral<uint8_t>();
  world = FakeWorld{};
  world.pipe = (settings & 1) != 0;
  bool from_signal = (settings & 2) != 0;
  world.input = provider.ConsumeBytesAsString(provider.ConsumeIntegral<uint16_t>());
  std::string script = provider.ConsumeBytesAsString(provider.ConsumeIntegralInRange(0, 512));
  std::string fates = provider.ConsumeRemainingBytesAsString();
  world.fates = reinterpret_cast<const uint8_t*>(fates.data());
  world.fates_left = fates.size();
  world.active = true;

  auto sink = std::make_unique<kestrel::DescriptorSink>(kOutputFd);
  auto source = std::make_unique<kestrel::DescriptorSource>(kInputFd, sink.get());
  std::string taken;
  std::string put;
  bool ended = false;
  for (size_t i = 0; i < script.size(); ++i) {
    uint8_t step = static_cast<uint8_t>(script[i]);
    switch (step % 5) {
      case 0: {
        int byte = source->Next();
        if (byte < 0) {
          ended = true;
        } else if (ended) {
          Fail("a byte after the end");
        } else {
          taken += static_cast<char>(byte);
        }
        break;
      }
      case 1: {
        size_t ahead = static_cast<size_t>(source->ReadAheadEnd() - source->ReadAhead());
        size_t count = std::min<size_t>(ahead, step / 5);
        taken.append(reinterpret_cast<const char*>(source->ReadAhead()), count);
        source->Skip(count);
        break;
      }
      case 2:
        sink->Put(step);
        put += static_cast<char>(step);
        break;
      case 3: {
        std::string run(static_cast<size_t>(step) * 37 % 200, static_cast<char>(step));
        sink->PutRun(reinterpret_cast<const uint8_t*>(run.data()), run.size());
        put += run;
        break;
      }
      default:
        sink->Flush();
        break;
    }
  }

  if (from_signal) {
    sink->FlushFromSignal();
    source->SettleFromSignal();
  } else {
    sink->Flush();
    source->GiveBackUnread();
  }
  source.reset();
  world.active = false;
  if (world.input.compare(0, taken.size(), taken) != 0)
    Fail("bytes taken that are not the input's");
  if (ended && taken.size() != world.input.size()) Fail("an end before the end of the input");
  if (world.position != taken.size()) {
    std::fprintf(stderr, "taken %zu position %zu input %zu ended %d\n", taken.size(),
                 world.position, world.input.size(), ended);
    Fail("the rest of the input not left exactly");
  }
  if (sink->failure() != 0) Fail("a write failed");
  if (world.written != put) Fail("the output written is not what was put");
  return 0;
}
