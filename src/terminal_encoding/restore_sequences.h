// SPDX-License-Identifier: MIT
// The sequences that undo the program's screen state when a run ends abruptly, and that take
// it again after a stop. Async-signal-safe: plain code over the caller's buffer, so a signal
// handler can build them as the encoder does.
#pragma once

#include <cstddef>

#include "terminal_encoding/terminal_link.h"

namespace kestrel {

// The decimal digits of value (0 or more) into out, which has room for 10; returns how many.
size_t WriteDecimal(int value, char* out);

// The bytes of a sequence, in room enough for either of them.
struct SequenceText {
  char bytes[96];
  size_t length = 0;
  void Add(const char* text);
  void AddBytes(const char* from, size_t count);
  void AddNumber(int value);
  void AddCursorStyle(TerminalKind kind, int style);
};

// The key line blanked, the whole screen scrolling, the cursor's shape and visibility as found;
// the cursor stays where it is.
SequenceText RestoreSequence(const ScreenNotes& notes);

// The program's scroll region, cursor style and hidden cursor again, after it was continued.
SequenceText ResumeSequence(const ScreenNotes& notes);

}  // namespace kestrel
