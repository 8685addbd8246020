// SPDX-License-Identifier: MIT
// Line entry: fills the line buffer with one typed and edited line.
#pragma once

#include <cstdint>

#include "console_in/key_input.h"
#include "console_out/console_output.h"

namespace kestrel {

inline constexpr int kMaxLineLength = 255;
inline constexpr int kMaxPending = 16;  // typed-ahead characters put into the line as one group

// How a line ended: Enter took it, or Break or the end of redirected input ended the typing,
// which the caller acts on.
enum class LineEnd : uint8_t { Entered, Break, EndOfInput };

// Everything of the editor's state but the line's bytes. A fresh line starts from exactly these
// initial values (StartLine assigns a new one), so a field added here is reset with the rest.
struct LineEditState {
  int length = 0;
  int cursor = 0;  // index of the character under the cursor, 0 .. length
  bool insert_mode = false;
  bool done = false;  // Enter, Break or the end of input: echo now goes through console output
  LineEnd ending = LineEnd::Entered;  // how, once done
  uint8_t pending[kMaxPending] = {};
  int pending_count = 0;
  // Redraw marks: where the screen cursor stands in the line, the first index to rewrite, and
  // the length before the change.
  int screen_index = 0;
  int first_changed = 0;
  int old_length = 0;
};

// The editor: its state and the line. The line's bytes behind its terminating zero are never
// read, so a fresh line clears only its first byte, not the whole buffer. Add state to
// LineEditState, not here (the size check below fails on a field added here).
struct LineEditor : LineEditState {
  uint8_t buffer[kMaxLineLength + 1] = {};  // the line, always followed by a zero byte
};
static_assert(sizeof(LineEditor) == sizeof(LineEditState) + kMaxLineLength + 1,
              "the editor holds a field outside LineEditState, which StartLine would not reset");

// Reads one line into the editor's buffer with its keys, echoing it through console output.
// After Enter the print position is where the cursor stood when it was pressed.
LineEnd ReadLine(LineEditor& editor, KeyInput& keys, ConsoleOutput& out);

}  // namespace kestrel
