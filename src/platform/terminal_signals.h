// SPDX-License-Identifier: MIT
// Putting the terminal back from a signal handler, and noticing a resize.
#pragma once

#include <termios.h>

#include <cstddef>

namespace kestrel {

// From now on a termination or crash signal writes out the gathered standard output (and puts
// the terminal back, once it is armed) before the process ends as the signal would end it.
// Called when output is gathered and when raw mode is entered; later calls do nothing.
void CatchEndingSignals();

// From now on a termination or crash signal puts fd's saved settings back before the
// process ends as the signal would end it; a stop puts them back while stopped and raw mode is
// taken again on continuing. Called once, when raw mode is entered.
void ArmTerminalRestore(int fd, const termios& saved, const termios& raw);

// Puts the terminal back from inside a signal handler that is about to end the process (async-
// signal-safe); does nothing once it has been done or when nothing was changed.
void RestoreTerminalFromSignal();

// What a signal handler must undo beyond the settings; kept up to date by the terminal.
void NoteCursorHidden(bool hidden);
void NoteCursorStyle(int style);             // 0: as found
void NoteSavedCursorStyle(int style);        // the style found at start; 0: the default
void NoteScrollRegion(int top, int bottom);  // 0, 0: the whole screen
void NoteBottomRowDrawn(int row);            // 0: nothing of ours there

// The decimal digits of value (0 or more) into out, which has room for 10; returns how many.
// Async-signal-safe, for the sequences written from a handler as for those of the terminal.
size_t WriteDecimal(int value, char* out);

// Once the terminal has put itself back: a signal then only ends the process.
void DisarmTerminalRestore();

// True once after the terminal's size changed.
bool TakeResizeSignal();
// True once after the program was continued after a stop, with the terminal taken again.
bool TakeContinueSignal();

}  // namespace kestrel
