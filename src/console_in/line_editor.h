// Line entry: fills the line buffer with one typed and edited line.
#pragma once

#include <cstdint>

namespace kestrel {

struct Runtime;

inline constexpr int kMaxLineLength = 255;
inline constexpr int kMaxPending = 16;  // typed-ahead characters put into the line as one group

// The editor's state; fresh for every line.
struct LineEditor {
  uint8_t buffer[kMaxLineLength + 1] = {};  // the line, always followed by a zero byte
  int length = 0;
  int cursor = 0;  // index of the character under the cursor, 0 .. length
  bool insert_mode = false;
  bool done = false;  // Enter, Break or the end of input: echo now goes through console output
  uint8_t pending[kMaxPending] = {};
  int pending_count = 0;
  // Redraw marks: where the screen cursor stands in the line, the first index to rewrite, and
  // the length before the change.
  int screen_index = 0;
  int first_changed = 0;
  int old_length = 0;
};

// Returns when Enter ends the line; Break and the end of redirected input end the program.
// The print position is then where the cursor stood when Enter was pressed.
void ReadLine(Runtime& rt);

// Switches the key line on the bottom row on or off; it stays so across lines.
void SwitchKeyLine(Runtime& rt);

// Draws the bottom row as the key line's state says (the key numbers, or blanks), leaving the
// logical cursor where it was; nothing is drawn before the screen is in use.
void ShowKeyLine(Runtime& rt);

}  // namespace kestrel
