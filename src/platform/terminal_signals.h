// Putting the terminal back from a signal handler, and noticing a resize.
#pragma once

#include <termios.h>

namespace kestrel {

// From now on a termination or crash signal puts fd's saved settings back before the
// process ends as the signal would end it. Called once, when raw mode is entered.
void ArmTerminalRestore(int fd, const termios& saved);

// Puts the terminal back from inside a signal handler that is about to end the process (async-
// signal-safe); does nothing once it has been done or when nothing was changed.
void RestoreTerminalFromSignal();

// What a signal handler must undo beyond the settings; kept up to date by the terminal.
void NoteCursorHidden(bool hidden);
void NoteCursorStyleChanged(bool changed);
void NoteScrollRegionSet(bool set);
void NoteBottomRowDrawn(int row);  // 0: nothing of ours there

// Once the terminal has put itself back: a signal then only ends the process.
void DisarmTerminalRestore();

// True once after the terminal's size changed.
bool TakeResizeSignal();

}  // namespace kestrel
