// SPDX-License-Identifier: MIT
// Putting the terminal back from a signal handler, and noticing a resize.
#pragma once

#include <termios.h>

#include "terminal_encoding/terminal_link.h"

namespace kestrel {

// From now on a termination or crash signal puts fd's saved settings back before the
// process ends as the signal would end it; a stop puts them back while stopped and raw mode is
// taken again on continuing. Called once, when raw mode is entered.
void ArmTerminalRestore(int fd, const termios& saved, const termios& raw);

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
