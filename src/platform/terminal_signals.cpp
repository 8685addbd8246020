#include "platform/terminal_signals.h"

#include <csignal>
#include <cstddef>
#include <unistd.h>

namespace kestrel {
namespace {

// Everything here is read by signal handlers: plain values, set with single stores.
struct RestoreState {
  int fd = -1;
  termios saved{};
  volatile sig_atomic_t armed = 0;
  volatile sig_atomic_t hidden = 0;
  volatile sig_atomic_t style_changed = 0;
  volatile sig_atomic_t region_set = 0;
  volatile sig_atomic_t bottom_row = 0;
  volatile sig_atomic_t resized = 0;
};
RestoreState state;

// The handler may run on an overflowed stack; it gets one of its own.
alignas(16) char handler_stack[32 * 1024];

// A request to end may have been ignored by whoever started the program (nohup); it then stays
// ignored. A crash always puts the terminal back.
constexpr int kEndRequests[] = {SIGTERM, SIGHUP, SIGQUIT};
constexpr int kCrashes[] = {SIGSEGV, SIGBUS, SIGILL, SIGABRT};

// A small text buffer that only async-signal-safe code touches.
struct SignalText {
  char bytes[96];
  size_t length = 0;
  void Add(const char* text) {
    while (*text && length < sizeof bytes) bytes[length++] = *text++;
  }
  void AddNumber(int value) {
    char digits[12];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value > 0 && count < 12);
    while (count > 0 && length < sizeof bytes) bytes[length++] = digits[--count];
  }
};

// Key line blanked, whole screen scrolling (the cursor kept), cursor shape and visibility back.
void WriteRestoreSequence() {
  SignalText text;
  if (state.bottom_row > 0) {
    text.Add("\x1b" "7\x1b[");
    text.AddNumber(state.bottom_row);
    text.Add(";1H\x1b[2K\x1b" "8");
  }
  if (state.region_set) text.Add("\x1b" "7\x1b[r\x1b" "8");
  if (state.style_changed) text.Add("\x1b[0 q");
  if (state.hidden) text.Add("\x1b[?25h");
  size_t done = 0;
  while (done < text.length) {
    ssize_t n = write(state.fd, text.bytes + done, text.length - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
}

void OnEndingSignal(int signal_number) {
  RestoreTerminalFromSignal();
  // The handler was reset to the default on entry and the signal is not blocked: this ends
  // the process as the signal would have.
  raise(signal_number);
}

void OnResize(int) { state.resized = 1; }

bool Ignored(int signal_number) {
  struct sigaction current {};
  sigaction(signal_number, nullptr, &current);
  return (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN;
}

void Install(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

void ArmTerminalRestore(int fd, const termios& saved) {
  state.fd = fd;
  state.saved = saved;
  state.armed = 1;
  stack_t stack{};
  stack.ss_sp = handler_stack;
  stack.ss_size = sizeof handler_stack;
  sigaltstack(&stack, nullptr);
  constexpr int kOnce = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
  for (int signal_number : kEndRequests) {
    if (!Ignored(signal_number)) Install(signal_number, OnEndingSignal, kOnce);
  }
  for (int signal_number : kCrashes) Install(signal_number, OnEndingSignal, kOnce);
  Install(SIGWINCH, OnResize, SA_RESTART);
}

void RestoreTerminalFromSignal() {
  if (!state.armed) return;
  state.armed = 0;
  WriteRestoreSequence();
  tcsetattr(state.fd, TCSANOW, &state.saved);
}

void NoteCursorHidden(bool hidden) { state.hidden = hidden; }
void NoteCursorStyleChanged(bool changed) { state.style_changed = changed; }
void NoteScrollRegionSet(bool set) { state.region_set = set; }
void NoteBottomRowDrawn(int row) { state.bottom_row = row; }

void DisarmTerminalRestore() { state.armed = 0; }

bool TakeResizeSignal() {
  if (!state.resized) return false;
  state.resized = 0;
  return true;
}

}  // namespace kestrel
