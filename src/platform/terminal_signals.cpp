// SPDX-License-Identifier: MIT
#include "platform/terminal_signals.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>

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
  volatile sig_atomic_t kind = 0;  // the TerminalKind, how the cursor style is set
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t continued = 0;
  bool ending_caught = false;
};
RestoreState state;

// The handler may run on an overflowed stack; it gets one of its own.
alignas(16) char handler_stack[32 * 1024];

// Every signal whose default action ends the process is caught, so that the terminal and the
// streams are put in order first; SIGINT, SIGPIPE and SIGXFSZ are ignored instead (start-up),
// SIGFPE is the fault handler's, and SIGKILL and SIGSTOP cannot be caught at all.
// A request that whoever started the program ignored (nohup) stays ignored; a crash is always
// caught. The real-time signals are requests too, from SIGRTMIN to SIGRTMAX.
constexpr int kEndRequests[] = {
    SIGTERM,   SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
constexpr int kCrashes[] = {SIGSEGV, SIGBUS, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
// Blocked while an ending handler runs besides the ending signals: a stop or a continue must not
// take the terminal again while it is being put back.
constexpr int kQuietWhileEnding[] = {SIGFPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT, SIGWINCH};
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
  notes.kind = static_cast<TerminalKind>(state.kind);
  return notes;
}

void WriteAll(const SequenceText& text) {
  size_t done = 0;
  while (done < text.length) {
    ssize_t n = write(state.fd, text.bytes + done, text.length - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// Key line blanked, whole screen scrolling, cursor shape and visibility back.
void WriteRestore() { WriteAll(RestoreSequence(NotesNow())); }

// The program's own terminal state again, after it was stopped and continued.
void WriteResume() { WriteAll(ResumeSequence(NotesNow())); }

// Settings and screen state as found, without giving up the saved ones.
void PutBack() {
  WriteRestore();
  if (HoldsSettings(state.fd, state.raw)) tcsetattr(state.fd, TCSANOW, &state.saved);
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

// Sent by a process (kill, raise, sigqueue) rather than caused by the instruction that runs.
bool SentByProcess(const siginfo_t* info) { return info == nullptr || info->si_code <= 0; }

// Ends the process by the signal whose handler runs, as the signal would have ended it: the
// default action back, the signal raised (it stays pending, being blocked in its handler) and
// then let through. The other ending signals stay blocked: none of them can cut in.
[[noreturn]] void EndBy(int signal_number) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
  raise(signal_number);
  // The signal is blocked here: raise() returns, and the end comes when it is let through.
  // cppcheck-suppress unreachableCode
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  _exit(128 + signal_number);  // not reached: the default action of every ending signal ends
}

void OnEndingSignal(int signal_number, siginfo_t* info, void*) {
  int saved_errno = errno;
  if (SentByProcess(info) && StreamsDeferSignal(signal_number)) {
    errno = saved_errno;
    return;
  }
  EndFromSignal(signal_number);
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

// The fields a program sets; a difference in any of them is another program's change.
bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

bool Ignored(int signal_number) {
  struct sigaction current {};
  sigaction(signal_number, nullptr, &current);
  return IsIgnored(current);
}

}  // namespace

void EndingSignalMask(sigset_t* mask) {
  sigemptyset(mask);
  for (int signal_number : kEndRequests) sigaddset(mask, signal_number);
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number)
    sigaddset(mask, signal_number);
  for (int signal_number : kCrashes) sigaddset(mask, signal_number);
  for (int signal_number : kQuietWhileEnding) sigaddset(mask, signal_number);
}

void InstallEndingHandler(int signal_number, void (*handler)(int, siginfo_t*, void*),
                          struct sigaction* old) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  EndingSignalMask(&action.sa_mask);
  sigaction(signal_number, &action, old);
}

// The requests are caught with all of them blocked, in one call each that also tells the old
// action: an ignored one is put back to ignored, and one that came meanwhile is then dropped
// with it (a pending signal set to be ignored is discarded), or else meets the handler.
void CatchEndingSignals() {
  if (state.ending_caught) return;
  state.ending_caught = true;
  stack_t stack{};
  stack.ss_sp = handler_stack;
  stack.ss_size = sizeof handler_stack;
  sigaltstack(&stack, nullptr);
  sigset_t blocked;
  sigset_t before;
  EndingSignalMask(&blocked);
  sigprocmask(SIG_BLOCK, &blocked, &before);
  auto catch_unless_ignored = [](int signal_number) {
    struct sigaction old {};
    InstallEndingHandler(signal_number, OnEndingSignal, &old);
    if (IsIgnored(old)) sigaction(signal_number, &old, nullptr);
  };
  for (int signal_number : kEndRequests) catch_unless_ignored(signal_number);
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number)
    catch_unless_ignored(signal_number);
  for (int signal_number : kCrashes) InstallEndingHandler(signal_number, OnEndingSignal);
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

void EndFromSignal(int signal_number) {
  RestoreTerminalFromSignal();
  FlushOutputFromSignal();
  SettleInputFromSignal();
  EndBy(signal_number);
}

bool HoldsSettings(int fd, const termios& ours) {
  termios now{};
  return tcgetattr(fd, &now) == 0 && SameSettings(now, ours);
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

// The handlers read the settings while they run: the copy is made with them blocked. A device
// keeps what it was asked for nearly always, and then nothing is done.
void NoteOwnSettings(const termios& ours) {
  if (SameSettings(state.raw, ours)) return;
  sigset_t blocked;
  sigset_t before;
  EndingSignalMask(&blocked);
  sigprocmask(SIG_BLOCK, &blocked, &before);
  state.raw = ours;
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

void RestoreTerminalFromSignal() {
  if (!state.armed) return;
  state.armed = 0;
  PutBack();
}

// The region's top goes last, after a 0: a signal in between never sees it half set.
void NoteScreenForSignals(const ScreenNotes& notes) {
  state.kind = static_cast<sig_atomic_t>(notes.kind);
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
