// SPDX-License-Identifier: MIT
// The screen driver's fast way of writing text.
//
// Contract: ScreenWriteRun leaves the same cells on the screen, the same cursor and the same
// state of the driver as ScreenPutChar (screen_driver.cpp) for each character in turn, for
// every text and every place it starts from; only the backend calls differ, a run of printable
// characters that fits on the row going to the terminal as one. Guarded by
// tests/unit/console_out/screen_driver_test.cpp (ScreenWriteRun.MatchesCharacterByCharacterOutput,
// random texts of printables and controls from every column).
#include <algorithm>

#include "console_out/screen_drawing.h"
#include "console_out/screen_driver.h"

namespace kestrel {
namespace {

// Writes the printable characters that fit on the row straight as one run; returns how many.
size_t PutRun(ScreenDriver& s, const uint8_t* chars, size_t count) {
  size_t room = static_cast<size_t>(s.line_width - s.cursor_column + 1);
  size_t limit = std::min(room, count);
  size_t n = 0;
  while (n < limit && chars[n] >= 0x20) ++n;
  if (n > 0) s.backend->PutCells(s.cursor_row, s.cursor_column, chars, n);
  s.cursor_column += static_cast<int>(n);
  return n;
}

}  // namespace

void ScreenWriteRun(ScreenDriver& s, const uint8_t* chars, size_t count) {
  if (!screen_drawing::Begin(s)) return;
  size_t i = 0;
  while (i < count) {
    if (s.cursor_column > s.line_width) {  // at the margin: the next character wraps first
      screen_drawing::PutOne(s, chars[i++]);
      continue;
    }
    i += PutRun(s, chars + i, count - i);
    bool stopped_by_control = i < count && chars[i] < 0x20;
    if (stopped_by_control) screen_drawing::PutOne(s, chars[i++]);
  }
  screen_drawing::RestAfterText(s);
}

}  // namespace kestrel
