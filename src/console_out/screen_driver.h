// The screen driver: the logical cursor, the text window and the bottom row of the terminal.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrel {

struct Runtime;

enum class CursorShape { Hidden, Normal, Insert };

// What the driver asks of a terminal: primitive, positioned operations only. The terminal
// backend turns them into control sequences; tests record them in a cell grid.
class ScreenBackend {
 public:
  virtual ~ScreenBackend() = default;
  // Cells are 1-based; every cell is written in the default colours.
  virtual void PutCells(int row, int column, const uint8_t* chars, size_t count) = 0;
  // Moves rows top..bottom up by one; the freed row at the bottom is blank.
  virtual void ScrollUp(int top, int bottom) = 0;
  virtual void BlankRect(int top, int left, int bottom, int right) = 0;
  virtual void PlaceCursor(int row, int column) = 0;
  virtual void SetCursorShape(CursorShape shape) = 0;
  virtual void Bell() = 0;
  virtual void Flush() = 0;
};

struct ScreenDriver {
  bool present = false;  // a terminal is there to draw on
  bool used = false;     // ScreenUsed: the first-use step has run
  bool started_on_last_row = false;
  int rows = 25;  // R: rows 1..R-1 are the text window, row R the bottom row
  int cursor_row = 1;
  int cursor_column = 1;  // line_width + 1 marks a pending wrap
  CursorShape shape_set = CursorShape::Normal;
  bool key_line_on = false;
};

// Learns the terminal's size and cursor; writes nothing.
void StartScreen(Runtime& rt);
void RestoreScreen(Runtime& rt);
void ScreenPutChar(Runtime& rt, uint8_t c);
void ScreenWriteRun(Runtime& rt, const uint8_t* chars, size_t count);
void ScreenNewLine(Runtime& rt);
void ScrollWindow(Runtime& rt);
void ClearWindow(Runtime& rt);
void HideCursor(Runtime& rt);
void ShowCursor(Runtime& rt, CursorShape shape);
void SetCursorPosition(Runtime& rt, int row, int column);
void SoundBell(Runtime& rt);
void BlankRestOfRow(Runtime& rt);
// Direct console output to the screen: carriage return, line feed and bell as a teletype does.
void ScreenDirectChar(Runtime& rt, uint8_t c);
// Hands what has been gathered for the terminal to it, in one write.
void FlushScreen(Runtime& rt);
// Shut-down's key wait: pending input dropped, one raw read, pending input dropped again.
void WaitForAnyKey(Runtime& rt);

}  // namespace kestrel
