// SPDX-License-Identifier: MIT
#include "platform/terminal_signals.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>

#include "platform/streams.h"
#include "ports/system_services.h"
#include "terminal_encoding/restore_sequences.h"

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

// The notes as they stand, in a plain struct for the sequences' builders.
ScreenNotes NotesNow() {
  ScreenNotes notes;
  notes.hidden = state.hidden != 0;
  notes.style = state.style;
  notes.saved_style = state.saved_style;
  notes.region_top = state.region_top;
  notes.region_bottom = state.region_bottom;
  notes.bottom_row = state.bottom_row;
  return notes;
}

void WriteAll(const char* bytes, size_t length) {
  size_t done = 0;
  while (done < length) {
    ssize_t n = write(state.fd, bytes + done, length - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// Key line blanked, whole screen scrolling, cursor shape and visibility back.
void WriteRestore() {
  char text[kRestoreSequenceRoom];
  WriteAll(text, WriteRestoreSequence(NotesNow(), text));
}

// The program's own terminal state again, after it was stopped and continued.
void WriteResume() {
  char text[kRestoreSequenceRoom];
  WriteAll(text, WriteResumeSequence(NotesNow(), text));
}

// Settings and screen state as found, without giving up the saved ones.
void PutBack() {
  WriteRestore();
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
  WriteResume();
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

// The region's top goes last, after a 0: a signal in between never sees it half set.
void NoteScreenForSignals(const ScreenNotes& notes) {
  state.hidden = notes.hidden ? 1 : 0;
  state.style = notes.style;
  state.saved_style = notes.saved_style;
  state.region_top = 0;
  state.region_bottom = notes.region_bottom;
  state.region_top = notes.region_top;
  state.bottom_row = notes.bottom_row;
}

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
