// SPDX-License-Identifier: MIT
#include "platform/terminal_signals.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>

#include "platform/streams.h"

namespace kestrel {
namespace {

// Everything here is read by signal handlers: plain values, set with single stores.
struct RestoreState {
  int fd = -1;
  termios saved{};
  termios raw{};
  volatile sig_atomic_t armed = 0;
  volatile sig_atomic_t hidden = 0;
  volatile sig_atomic_t style = 0;        // the cursor style set; 0: as found
  volatile sig_atomic_t saved_style = 0;  // the style found at start; 0: the terminal's default
  volatile sig_atomic_t region_top = 0;   // 0: the whole screen scrolls
  volatile sig_atomic_t region_bottom = 0;
  volatile sig_atomic_t bottom_row = 0;
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t continued = 0;
  // The request whose handler is going in, and whether it came before the old action was known.
  volatile sig_atomic_t installing = 0;
  volatile sig_atomic_t held = 0;
  bool ending_caught = false;
};
RestoreState state;

// The handler may run on an overflowed stack; it gets one of its own.
alignas(16) char handler_stack[32 * 1024];

// A request to end or to stop may have been ignored by whoever started the program (nohup);
// it then stays ignored. A crash always puts the terminal back.
constexpr int kEndRequests[] = {SIGTERM, SIGHUP, SIGQUIT};
constexpr int kCrashes[] = {SIGSEGV, SIGBUS, SIGILL, SIGABRT};
constexpr int kOnce = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;

// A small text buffer that only async-signal-safe code touches.
struct SignalText {
  char bytes[96];
  size_t length = 0;
  void Add(const char* text) {
    while (*text && length < sizeof bytes) bytes[length++] = *text++;
  }
  void AddNumber(int value) {
    char digits[10];
    size_t count = WriteDecimal(value, digits);
    for (size_t i = 0; i < count && length < sizeof bytes; ++i) bytes[length++] = digits[i];
  }
  void WriteTo(int fd) const {
    size_t done = 0;
    while (done < length) {
      ssize_t n = write(fd, bytes + done, length - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
};

// ESC 7 and ESC 8 keep the cursor where it is around what moves it. Key line blanked, whole
// screen scrolling, cursor shape and visibility back.
void WriteRestoreSequence() {
  SignalText text;
  if (state.bottom_row > 0) {
    text.Add("\0337\033[");
    text.AddNumber(state.bottom_row);
    text.Add(";1H\033[2K\0338");
  }
  if (state.region_top > 0) text.Add("\0337\033[r\0338");
  if (state.style != 0) {
    text.Add("\033[");
    text.AddNumber(state.saved_style);
    text.Add(" q");
  }
  if (state.hidden) text.Add("\033[?25h");
  text.WriteTo(state.fd);
}

// The program's own terminal state again, after it was stopped and continued.
void WriteResumeSequence() {
  SignalText text;
  if (state.region_top > 0) {
    text.Add("\0337\033[");
    text.AddNumber(state.region_top);
    text.Add(";");
    text.AddNumber(state.region_bottom);
    text.Add("r\0338");
  }
  if (state.style != 0) {
    text.Add("\033[");
    text.AddNumber(state.style);
    text.Add(" q");
  }
  if (state.hidden) text.Add("\033[?25l");
  text.WriteTo(state.fd);
}

// Settings and screen state as found, without giving up the saved ones.
void PutBack() {
  WriteRestoreSequence();
  tcsetattr(state.fd, TCSANOW, &state.saved);
}

void Install(int signal_number, void (*handler)(int), int flags, struct sigaction* old = nullptr) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, old);
}

bool IsIgnored(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

// Gathered output first, then the terminal. While the program is itself writing that output,
// the handler stays and returns: the signal comes again once the write is over. A request
// that comes while its handler is going in waits until the old action is known.
void OnEndingSignal(int signal_number) {
  if (state.installing == signal_number) {
    state.held = 1;
    return;
  }
  int saved_errno = errno;
  if (!FlushOutputFromSignal(signal_number)) {
    Install(signal_number, OnEndingSignal, kOnce);
    errno = saved_errno;
    return;
  }
  RestoreTerminalFromSignal();
  // The handler was reset to the default on entry and the signal is not blocked: this ends
  // the process as the signal would have.
  raise(signal_number);
}

// Raw mode and the program's screen state again, and the screen to be drawn anew, since the
// shell has written meanwhile.
void TakeTerminalAgain() {
  if (!state.armed) return;
  tcsetattr(state.fd, TCSANOW, &state.raw);
  WriteResumeSequence();
  state.continued = 1;
}

// A stop request: the terminal as found while stopped; taken again once the stop is over. A
// stop of an orphaned process group is discarded by the system and raise() returns at once:
// the terminal is then taken again all the same, or the program would go on in cooked mode.
void OnStopRequest(int signal_number) {
  int saved_errno = errno;
  if (state.armed) PutBack();
  raise(signal_number);  // the default again (reset on entry): the process stops here
  // A stop returns when the process is continued, unlike the ends that raise() is known for.
  // cppcheck-suppress unreachableCode
  TakeTerminalAgain();
  Install(signal_number, OnStopRequest, kOnce);
  errno = saved_errno;
}

// Continued after a stop (whoever stopped it, and however).
void OnContinue(int) {
  int saved_errno = errno;
  TakeTerminalAgain();
  errno = saved_errno;
}

void OnResize(int) { state.resized = 1; }

bool Ignored(int signal_number) {
  struct sigaction current {};
  sigaction(signal_number, nullptr, &current);
  return IsIgnored(current);
}

// The ending handler for a request to end, in one call that also tells the old action: an
// ignored request is put back to ignored, and one that came in between is then dropped with
// it, or else acted on as it would have been.
void InstallUnlessIgnored(int signal_number) {
  state.held = 0;
  state.installing = signal_number;
  struct sigaction old {};
  Install(signal_number, OnEndingSignal, kOnce, &old);
  bool ignored = IsIgnored(old);
  if (ignored) sigaction(signal_number, &old, nullptr);
  state.installing = 0;
  if (state.held && !ignored) {
    Install(signal_number, OnEndingSignal, kOnce);  // reset when the held request came
    raise(signal_number);
  }
  state.held = 0;
}

}  // namespace

size_t WriteDecimal(int value, char* out) {
  char reversed[10];
  size_t count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && count < sizeof reversed);
  for (size_t i = 0; i < count; ++i) out[i] = reversed[count - 1 - i];
  return count;
}

void CatchEndingSignals() {
  if (state.ending_caught) return;
  state.ending_caught = true;
  stack_t stack{};
  stack.ss_sp = handler_stack;
  stack.ss_size = sizeof handler_stack;
  sigaltstack(&stack, nullptr);
  for (int signal_number : kEndRequests) InstallUnlessIgnored(signal_number);
  for (int signal_number : kCrashes) Install(signal_number, OnEndingSignal, kOnce);
}

void ArmTerminalRestore(int fd, const termios& saved, const termios& raw) {
  state.fd = fd;
  state.saved = saved;
  state.raw = raw;
  state.armed = 1;
  CatchEndingSignals();
  if (!Ignored(SIGTSTP)) Install(SIGTSTP, OnStopRequest, kOnce);
  Install(SIGCONT, OnContinue, SA_RESTART);
  Install(SIGWINCH, OnResize, SA_RESTART);
}

void RestoreTerminalFromSignal() {
  if (!state.armed) return;
  state.armed = 0;
  PutBack();
}

void NoteCursorHidden(bool hidden) { state.hidden = hidden; }
void NoteCursorStyle(int style) { state.style = style; }
void NoteSavedCursorStyle(int style) { state.saved_style = style; }
void NoteScrollRegion(int top, int bottom) {
  state.region_top = 0;  // never half set, should a signal come in between
  state.region_bottom = bottom;
  state.region_top = top;
}
void NoteBottomRowDrawn(int row) { state.bottom_row = row; }

void DisarmTerminalRestore() { state.armed = 0; }

bool TakeResizeSignal() {
  if (!state.resized) return false;
  state.resized = 0;
  return true;
}

bool TakeContinueSignal() {
  if (!state.continued) return false;
  state.continued = 0;
  return true;
}

}  // namespace kestrel
