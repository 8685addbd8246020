// SPDX-License-Identifier: MIT
#include "platform/streams.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>

#include "platform/descriptors.h"

namespace kestrel {

// The buffers are the last members of the stream classes: nothing but padding behind them, and
// the members declared last before them (where a new member would go) in front. Their offsets
// are asked of classes with virtual functions, which the compilers at hand lay out as any other.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
struct StreamLayout {
  static constexpr size_t kSinkBuffer = offsetof(DescriptorSink, buffer_);
  static constexpr size_t kSourceBlock = offsetof(DescriptorSource, block_);
  static_assert(sizeof(DescriptorSink) - (kSinkBuffer + DescriptorSink::kBufferSize) <
                        alignof(DescriptorSink) &&
                    offsetof(DescriptorSink, writing_) < kSinkBuffer,
                "the output buffer is not the sink's last member");
  static_assert(sizeof(DescriptorSource) - (kSourceBlock + DescriptorSource::kBlockSize) <
                        alignof(DescriptorSource) &&
                    offsetof(DescriptorSource, settling_) < kSourceBlock,
                "the input block is not the source's last member");
};
#pragma GCC diagnostic pop

namespace {

// The sink that the ending-signal handlers write out and the source they settle; set once,
// before they are installed.
DescriptorSink* signal_flushed_sink = nullptr;
DescriptorSource* signal_settled_source = nullptr;

// An ending signal that came while the streams could not be left as they were; raised again
// once they can.
volatile sig_atomic_t deferred_signal = 0;

void RaiseDeferredSignal() {
  int signal_number = deferred_signal;
  if (signal_number == 0) return;
  deferred_signal = 0;
  raise(signal_number);
}

// How long a handler that is about to end the program waits for a reader that takes nothing
// (or for input that should be there), each time: the program must still end when nobody reads.
constexpr int kSignalWriteWaitMs = 1000;

// Waits without limit until fd is ready for `events` (or has an error or hang-up, which the
// next call then reports). False when even the wait cannot be made.
bool WaitUntilReady(int fd, short events) {
  for (;;) {
    pollfd ready{fd, events, 0};
    if (poll(&ready, 1, -1) >= 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace

// ---- Standard output ------------------------------------------------------------------------

void DescriptorSink::Put(uint8_t byte) {
  size_t length = length_.load(std::memory_order_relaxed);
  if (length == kBufferSize) {
    WriteOut();
    length = 0;
  }
  buffer_[length] = byte;
  length_.store(length + 1, std::memory_order_release);  // the byte is there before it counts
}

namespace {

// Up to 32 bytes with fixed-size moves that may overlap, without a call: the items of the
// dialogue are short.
void CopyShort(uint8_t* to, const uint8_t* from, size_t count) {
  if (count >= 16) {
    std::memcpy(to, from, 16);
    std::memcpy(to + count - 16, from + count - 16, 16);
  } else if (count >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + count - 8, from + count - 8, 8);
  } else if (count >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + count - 4, from + count - 4, 4);
  } else {
    for (size_t i = 0; i < count; ++i) to[i] = from[i];
  }
}

constexpr size_t kShortRun = 32;

}  // namespace

void DescriptorSink::PutRun(const uint8_t* bytes, size_t count) {
  size_t free_at = length_.load(std::memory_order_relaxed);
  if (count <= kShortRun && count <= kBufferSize - free_at) {
    CopyShort(buffer_ + free_at, bytes, count);
    length_.store(free_at + count, std::memory_order_release);
    return;
  }
  while (count > 0) {
    size_t length = length_.load(std::memory_order_relaxed);
    if (length == kBufferSize) {
      WriteOut();
      length = 0;
    }
    size_t part = std::min(count, kBufferSize - length);
    std::memcpy(buffer_ + length, bytes, part);
    length_.store(length + part, std::memory_order_release);
    bytes += part;
    count -= part;
  }
}

void DescriptorSink::Flush() {
  if (length_.load(std::memory_order_relaxed) > 0) WriteOut();
}

// Writes the buffer out and empties it. A signal handler that comes while a write is under way
// cannot know how much of it went through, so it leaves the writing to this loop and has its
// signal raised again here, once the outcome is counted.
void DescriptorSink::WriteOut() {
  for (;;) {
    size_t start = start_.load(std::memory_order_relaxed);
    size_t length = length_.load(std::memory_order_relaxed);
    if (start >= length || failure_ != 0) break;
    writing_ = 1;
    ssize_t written = write(fd_, buffer_ + start, length - start);
    int error = errno;
    if (written > 0) start_.store(start + static_cast<size_t>(written), std::memory_order_release);
    writing_ = 0;
    RaiseDeferredSignal();
    if (written > 0 || (written < 0 && error == EINTR)) continue;
    if (written < 0 && error == EAGAIN && WaitUntilReady(fd_, POLLOUT)) continue;
    failure_ = written < 0 ? error : EIO;
  }
  // Emptied length first: a handler in between sees nothing left rather than all of it again.
  length_.store(0, std::memory_order_release);
  start_.store(0, std::memory_order_release);
}

// From a signal handler: at most PIPE_BUF bytes per write once poll says there is room, so that
// no write can block on a reader that has stopped taking.
void DescriptorSink::FlushFromSignal() {
  for (;;) {
    size_t start = start_.load(std::memory_order_acquire);
    size_t length = length_.load(std::memory_order_acquire);
    if (start >= length || failure_ != 0) return;
    pollfd ready{fd_, POLLOUT, 0};
    int polled = poll(&ready, 1, kSignalWriteWaitMs);
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return;
    size_t part = std::min<size_t>(length - start, PIPE_BUF);
    ssize_t written = write(fd_, buffer_ + start, part);
    if (written > 0) {
      start_.store(start + static_cast<size_t>(written), std::memory_order_release);
    } else if (written == 0 || (errno != EINTR && errno != EAGAIN)) {
      return;
    }
  }
}

void DescriptorSink::FlushOnEndingSignals() { signal_flushed_sink = this; }

bool StreamsDeferSignal(int signal_number) {
  bool busy = (signal_flushed_sink != nullptr && signal_flushed_sink->writing()) ||
              (signal_settled_source != nullptr && signal_settled_source->settling());
  if (busy) deferred_signal = signal_number;
  return busy;
}

void FlushOutputFromSignal() {
  if (signal_flushed_sink != nullptr) signal_flushed_sink->FlushFromSignal();
}

void SettleInputFromSignal() {
  if (signal_settled_source != nullptr) signal_settled_source->SettleFromSignal();
}

void ReportStreamFailure(const char* stream, int error) {
  char line[256];
  size_t length = 0;
  for (const char* part : {"kestrel: ", stream, ": ", static_cast<const char*>(strerror(error))}) {
    for (; *part != '\0' && length < sizeof line - 1; ++part) line[length++] = *part;
  }
  line[length++] = '\n';
  for (size_t done = 0; done < length;) {
    ssize_t written = write(2, line + done, length - done);
    if (written > 0) {
      done += static_cast<size_t>(written);
    } else if (written == 0 || errno != EINTR) {
      return;
    }
  }
}

// ---- Standard input -------------------------------------------------------------------------

DescriptorSource::DescriptorSource(int fd, ByteSink* before_wait)
    : fd_(fd), before_wait_(before_wait) {
  next_ = end_ = block_;
  struct stat info {};
  if (fstat(fd, &info) == 0) {
    if (S_ISREG(info.st_mode)) mode_ = Mode::File;
    if (S_ISFIFO(info.st_mode)) mode_ = Mode::Peek;
  }
}

DescriptorSource::~DescriptorSource() {
  if (peek_read_ >= 0) close(peek_read_);
  if (peek_write_ >= 0) close(peek_write_);
}

namespace {

// One read of up to `count` bytes, retried after a signal and waited for while the descriptor
// has nothing yet; 0 at the end of the input, -1 after an error.
ssize_t ReadSome(int fd, uint8_t* into, size_t count, ByteSink* before_wait) {
  for (;;) {
    ssize_t got = read(fd, into, count);
    if (got >= 0) return got;
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return -1;
    if (before_wait != nullptr) before_wait->Flush();
    if (!WaitUntilReady(fd, POLLIN)) return -1;
  }
}

}  // namespace

int DescriptorSource::Get() {
  if (next_ == end_ && Refill() == 0) return -1;
  return *next_++;
}

int DescriptorSource::Refill() {
  if (at_end_) return 0;
  int got = 0;
  switch (mode_) {
    case Mode::File:
      got = ReadFileBlock();
      break;
    case Mode::Peek:
      got = PeekPipeBlock();
      break;
    case Mode::Bytes:
      got = ReadOneByte();
      break;
  }
  got = std::max(got, 0);
  if (mode_ != Mode::File) {
    next_ = block_;
    end_ = block_ + got;
  }
  if (got == 0) at_end_ = true;  // the end stays the end, also for a file that grows
  return got;
}

// A signal that would settle the input while the block and the descriptor disagree waits
// until they agree again.
void DescriptorSource::BeginSettling() { settling_ = 1; }
void DescriptorSource::EndSettling() {
  settling_ = 0;
  RaiseDeferredSignal();
}

// A regular file never keeps the reader waiting. The offset moves with the read, and the block
// is known as read only once the pointers are set: in between, a signal waits.
int DescriptorSource::ReadFileBlock() {
  BeginSettling();
  ssize_t got = ReadSome(fd_, block_, kBlockSize, nullptr);
  next_ = block_;
  end_ = block_ + std::max<ssize_t>(got, 0);
  EndSettling();
  return static_cast<int>(got);
}

int DescriptorSource::ReadOneByte() {
  if (before_wait_ != nullptr) before_wait_->Flush();
  return static_cast<int>(ReadSome(fd_, block_, 1, before_wait_));
}

// Takes `count` bytes out of the pipe that were peeked and have been used; they are there, so
// this never waits for a writer.
bool DescriptorSource::Consume(size_t count) {
  for (size_t done = 0; done < count;) {
    ssize_t got = ReadSome(fd_, block_, count - done, nullptr);
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

bool DescriptorSource::OpenPeekPipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  peek_read_ = AboveStandardHandles(fds[0]);
  peek_write_ = AboveStandardHandles(fds[1]);
  return peek_read_ >= 0 && peek_write_ >= 0;
}

// The bytes of the block before are all used by now and leave the pipe; the next ones are
// copied into the private pipe without leaving it (tee), and read from there. Where the system
// cannot peek, one byte per read from then on.
int DescriptorSource::PeekPipeBlock() {
  BeginSettling();
  bool consumed = Consume(static_cast<size_t>(end_ - block_));
  next_ = end_ = block_;
  EndSettling();
  if (!consumed) return -1;
  if (peek_read_ < 0 && !OpenPeekPipe()) {
    mode_ = Mode::Bytes;
    return ReadOneByte();
  }
  if (before_wait_ != nullptr) before_wait_->Flush();
  for (;;) {
    ssize_t peeked = tee(fd_, peek_write_, kBlockSize, 0);
    if (peeked > 0) {
      for (ssize_t done = 0; done < peeked;) {
        ssize_t got =
            ReadSome(peek_read_, block_ + done, static_cast<size_t>(peeked - done), nullptr);
        if (got <= 0) return -1;
        done += got;
      }
      return static_cast<int>(peeked);
    }
    if (peeked == 0) return 0;
    if (errno == EINTR) continue;
    if (errno == EAGAIN && WaitUntilReady(fd_, POLLIN)) continue;
    if (errno != EINVAL) return -1;
    mode_ = Mode::Bytes;  // not a pipe the system can copy from after all
    return ReadOneByte();
  }
}

void DescriptorSource::GiveBackUnread() {
  BeginSettling();
  if (mode_ == Mode::File && end_ > next_) lseek(fd_, -static_cast<off_t>(end_ - next_), SEEK_CUR);
  if (mode_ == Mode::Peek) Consume(static_cast<size_t>(next_ - block_));
  next_ = end_ = block_;
  EndSettling();
}

void DescriptorSource::SettleOnEndingSignals() { signal_settled_source = this; }

// GiveBackUnread from a signal handler: the same, with the system calls only.
void DescriptorSource::SettleFromSignal() {
  const uint8_t* next = next_;
  const uint8_t* end = end_;
  if (mode_ == Mode::File && end > next) lseek(fd_, -static_cast<off_t>(end - next), SEEK_CUR);
  if (mode_ == Mode::Peek) {
    // The bytes are in the pipe; a descriptor that says otherwise is given a bounded wait.
    for (size_t left = static_cast<size_t>(next - block_); left > 0;) {
      ssize_t got = read(fd_, block_, left);
      if (got > 0) {
        left -= static_cast<size_t>(got);
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      pollfd ready{fd_, POLLIN, 0};
      if (got == 0 || errno != EAGAIN || poll(&ready, 1, kSignalWriteWaitMs) <= 0) break;
    }
  }
  next_ = end_ = block_;
}

StandardHandles ProbeStandardHandles(const DescriptorSource& input) {
  StandardHandles handles;
  handles.input_is_terminal =
      input.mode() == DescriptorSource::Mode::Bytes && isatty(input.fd()) == 1;
  handles.output_is_terminal = isatty(1) == 1;
  return handles;
}

}  // namespace kestrel
