// SPDX-License-Identifier: MIT
// What the screen driver asks of a terminal, and what a terminal tells it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrel {

// Saved is the terminal's own cursor as found at start; Hidden, Normal (an underline) and
// Insert (a block) are the driver's.
enum class CursorShape { Hidden, Normal, Insert, Saved };

// The terminal's size and its cursor (1-based), as a backend reports them; the driver brings a
// cursor that lies off the screen back onto it.
struct TerminalInfo {
  int rows = 25;
  int columns = 80;
  int cursor_row = 1;
  int cursor_column = 1;
};

// What the driver asks of a terminal: primitive, positioned operations only. The terminal
// backend turns them into control sequences; tests record them in a cell grid. A backend drops
// whatever would fall outside the terminal's current size.
class ScreenBackend {
 public:
  virtual ~ScreenBackend() = default;
  // The size and the cursor position now; asked once, by StartScreen.
  virtual TerminalInfo Query() = 0;
  // True once after the terminal has changed its size; now then holds the new size and where
  // the terminal's cursor went.
  virtual bool TakeResize(TerminalInfo& now) = 0;
  // Only rows top..bottom scroll from now on; (1, rows) makes the whole screen scroll again.
  virtual void SetScrollRegion(int top, int bottom) = 0;
  // Cells are 1-based; every cell is written in the default colours.
  virtual void PutCells(int row, int column, const uint8_t* chars, size_t count) = 0;
  // Moves whole rows top..bottom up by one; the freed row at the bottom is blank. The scroll
  // region is top..bottom when it is called, as a terminal scrolls the region it has.
  virtual void ScrollUp(int top, int bottom) = 0;
  virtual void BlankRect(int top, int left, int bottom, int right) = 0;
  virtual void PlaceCursor(int row, int column) = 0;
  virtual void SetCursorShape(CursorShape shape) = 0;
  virtual void Bell() = 0;
  // Hands everything gathered so far to the terminal.
  virtual void Flush() = 0;
  // Flushes and puts the terminal's own settings back; later calls do nothing.
  virtual void Release() = 0;
};

}  // namespace kestrel
