// SPDX-License-Identifier: MIT
// Putting the terminal back from a signal handler, and noticing a resize.
#pragma once

#include <termios.h>

#include <csignal>
#include <cstddef>

#include "terminal_encoding/terminal_link.h"

namespace kestrel {

// CatchEndingSignals (ports/system_services.h) installs, for every signal whose default action
// ends the process, a handler that puts the terminal back once it is armed, writes out the
// gathered standard output and settles standard input before the process ends as the signal
// would end it. While that runs, all of them are blocked: a second one changes nothing.

// What those handlers block while they run: every ending signal, and the stops and continues.
void EndingSignalMask(sigset_t* mask);
// Installs `handler` for signal_number with that mask, on the handlers' own stack; the action
// it replaces into `old` when given.
void InstallEndingHandler(int signal_number, void (*handler)(int, siginfo_t*, void*),
                          struct sigaction* old = nullptr);
// The end of an ending handler (async-signal-safe): the terminal back, the output written out,
// the input settled, and the process ended by signal_number. Never returns.
[[noreturn]] void EndFromSignal(int signal_number);

// From now on a termination or crash signal puts fd's saved settings back before the
// process ends as the signal would end it; a stop puts them back while stopped and raw mode is
// taken again on continuing. The settings go back only while fd still holds `raw`, the
// program's own (as read back once set): another program that took the terminal meanwhile
// keeps its own. Called once, when raw mode is entered.
void ArmTerminalRestore(int fd, const termios& saved, const termios& raw);

// The program's settings as the terminal holds them once they are set, which a device that
// does not support a flag may give back without it: what the handlers compare with from then on.
void NoteOwnSettings(const termios& ours);

// Whether fd's settings are now `ours`: no other program has changed them since they were set.
// Async-signal-safe.
bool HoldsSettings(int fd, const termios& ours);

// Puts the terminal back from inside a signal handler that is about to end the process (async-
// signal-safe); does nothing once it has been done or when nothing was changed.
void RestoreTerminalFromSignal();

// What a signal handler must undo beyond the settings; kept up to date by the terminal.
void NoteScreenForSignals(const ScreenNotes& notes);

// Once the terminal has put itself back: a signal then only ends the process.
void DisarmTerminalRestore();

// True once after the terminal's size changed.
bool TakeResizeSignal();
// True once after the program was continued after a stop, with the terminal taken again.
bool TakeContinueSignal();

}  // namespace kestrel
