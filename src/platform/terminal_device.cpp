// SPDX-License-Identifier: MIT
#include "platform/terminal_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/descriptors.h"
#include "platform/terminal_signals.h"
#include "terminal_encoding/glyphs.h"
#include "terminal_encoding/terminal_kind.h"

namespace kestrel {
namespace {

// The terminal is read and written through fd itself, unless fd was opened one way only (as by
// "> /dev/tty" or "< /dev/tty"); then through the same terminal opened again both ways. The
// copy is kept above the standard handles: opened onto a closed standard input or output, it
// would make that handle look like a terminal rather than redirected.
int BothWays(int fd) {
  if ((fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDWR) return fd;
  char name[256] = {};
  int reopened =
      ttyname_r(fd, name, sizeof name) == 0 ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
  if (reopened >= 0) reopened = AboveStandardHandles(reopened);
  return reopened >= 0 ? reopened : fd;
}

// Bytes typed ahead were translated as they arrived, by the settings the terminal had then: with
// ICRNL (and neither IGNCR nor INLCR) the Enter key's carriage return became a line feed, which
// raw mode would take for Ctrl+J.
bool CookedEnterIsLineFeed(const termios& settings) {
  return (settings.c_iflag & ICRNL) != 0 && (settings.c_iflag & (IGNCR | INLCR)) == 0;
}

// With keys read: no echo, no line editing, no signals from keys, no flow control, a carriage
// return stays a carriage return. With keys not read: only what drawing and the terminal's
// answers need (no echo, no line editing); the signal keys act as the user expects, and
// NOFLSH keeps an ignored Ctrl+C from throwing away output on its way to the screen.
termios RawSettings(const termios& saved, bool reads_keys) {
  termios raw = saved;
  if (reads_keys) {
    raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
  } else {
    raw.c_lflag &= ~(ECHO | ECHONL | ICANON);
    raw.c_lflag |= NOFLSH;
  }
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

}  // namespace

bool TerminalDevice::Open(const StandardHandles& handles) {
  if (handles.output_is_terminal) {
    Take(1, handles.input_is_terminal);
  } else if (handles.input_is_terminal) {
    Take(0, true);
  } else {
    return false;
  }
  return true;
}

bool TerminalDevice::Open(int fd, bool reads_keys) {
  if (isatty(fd) != 1) return false;
  Take(fd, reads_keys);
  return true;
}

void TerminalDevice::Take(int fd, bool reads_keys) {
  opened_fd_ = fd;
  reads_keys_ = reads_keys;
  fd_ = BothWays(fd);
  options_.utf8 = LocaleIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
  options_.kind = TerminalKindOf(std::getenv("TERM"));
}

// TCSANOW keeps whatever has been typed ahead. What was queued then (in canonical mode only the
// finished lines count, and an unfinished one holds no line end) is read with the cooked
// Enter undone.
LinkStart TerminalDevice::Begin() {
  if (raw_ || tcgetattr(fd_, &saved_) != 0) return {};
  termios raw = RawSettings(saved_, reads_keys_);
  int queued = 0;
  if (ioctl(fd_, FIONREAD, &queued) != 0) queued = 0;
  // Armed before the settings change: a signal in between then puts back what is there anyway.
  ArmTerminalRestore(fd_, saved_, raw);
  if (tcsetattr(fd_, TCSANOW, &raw) != 0) {
    DisarmTerminalRestore();
    return {};
  }
  raw_ = true;
  // As the terminal holds them: what the end and the signal handlers compare with, to leave
  // another program's alone.
  if (tcgetattr(fd_, &ours_) != 0) ours_ = raw;
  NoteOwnSettings(ours_);
  if (reads_keys_ && CookedEnterIsLineFeed(saved_)) cooked_left_ = static_cast<size_t>(queued);
  LinkStart start;
  start.taken = true;
  // Output settings that would turn a carriage return into a line feed, or drop it.
  start.carriage_return = (saved_.c_oflag & OPOST) == 0 || (saved_.c_oflag & (OCRNL | ONOCR)) == 0;
  start.line_feed_returns = (saved_.c_oflag & OPOST) != 0 && (saved_.c_oflag & ONLCR) != 0;
  return start;
}

// False when the system does not know the size (a serial line, some containers say 0 x 0).
bool TerminalDevice::ReadSize(int& rows, int& columns) {
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return false;
  rows = size.ws_row;
  columns = size.ws_col;
  return true;
}

bool TerminalDevice::TakeResizeEvent() { return TakeResizeSignal(); }
bool TerminalDevice::TakeContinueEvent() { return TakeContinueSignal(); }
void TerminalDevice::NoteScreen(const ScreenNotes& notes) { NoteScreenForSignals(notes); }

long TerminalDevice::NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1'000'000L;
}

// One byte per call, whatever the room: a byte the dialogue does not take stays in the terminal
// for whoever reads it next (the shell, after the last answer). Keys come at the speed of
// typing; for a paste, the bytes the terminal says it holds are read without a wait before
// each, and 100 KB still go in at once (bench/terminal_paste.py).
InputWait TerminalDevice::Read(uint8_t* into, size_t room, int timeout_ms, size_t& got) {
  if (room == 0) return InputWait::Gone;
  if (ready_ == 0) {
    pollfd ready{fd_, POLLIN, 0};
    int polled = poll(&ready, 1, timeout_ms);
    if (polled < 0) return errno == EINTR ? InputWait::Interrupted : InputWait::Gone;
    if (polled == 0) return InputWait::TimedOut;
    if ((ready.revents & POLLIN) == 0) return InputWait::Gone;
    int queued = 0;
    ready_ = ioctl(fd_, FIONREAD, &queued) == 0 && queued > 1 ? static_cast<size_t>(queued) : 1;
  }
  ssize_t count = read(fd_, into, 1);
  if (count > 0) {
    --ready_;
    got = 1;
    UndoCookedEnter(into, got);
    return InputWait::Got;
  }
  ready_ = 0;
  return count < 0 && (errno == EINTR || errno == EAGAIN) ? InputWait::Interrupted
                                                          : InputWait::Gone;
}

// The first bytes read were queued before raw mode: their Enter is a carriage return again.
void TerminalDevice::UndoCookedEnter(uint8_t* bytes, size_t count) {
  size_t cooked = std::min(count, cooked_left_);
  for (size_t i = 0; i < cooked; ++i) {
    if (bytes[i] == '\n') bytes[i] = '\r';
  }
  cooked_left_ -= cooked;
}

void TerminalDevice::DropPendingInput() {
  cooked_left_ = 0;
  ready_ = 0;
  tcflush(fd_, TCIFLUSH);
}

// One write call when the terminal takes it all; a terminal that is gone loses the rest.
void TerminalDevice::Write(const char* bytes, size_t count) {
  while (count > 0 && fd_ >= 0) {
    ssize_t written = write(fd_, bytes, count);
    ++stats_.writes;
    if (written > 0) {
      stats_.bytes += written;
      bytes += written;
      count -= static_cast<size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN) {
      pollfd ready{fd_, POLLOUT, 0};
      if (poll(&ready, 1, 1000) > 0) continue;
    }
    return;
  }
}

void TerminalDevice::End() {
  if (ended_ || fd_ < 0) return;
  ended_ = true;
  // Put back only over the program's own settings: a program that took the terminal meanwhile
  // (a pager reading the output, `kestrel | less`) keeps its own.
  if (raw_ && HoldsSettings(fd_, ours_)) tcsetattr(fd_, TCSANOW, &saved_);
  DisarmTerminalRestore();
  if (fd_ != opened_fd_) close(fd_);
}

}  // namespace kestrel
