// The screen driver: the logical cursor, the text window and the bottom row of the terminal.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrel {

struct Runtime;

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
  // Moves whole rows top..bottom up by one; the freed row at the bottom is blank.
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

struct ScreenDriver {
  bool present = false;  // a terminal is there to draw on
  bool used = false;     // ScreenUsed: the first-use step has run
  bool started_on_last_row = false;
  int rows = 25;  // R: rows 1..R-1 are the text window, row R the bottom row
  int window_top = 1;
  int window_bottom = 24;  // R - 1, or 1 on a screen of a single row
  int bottom_row = 25;     // R
  int cursor_row = 1;
  int cursor_column = 1;                       // line_width + 1 marks a pending wrap
  CursorShape shape_set = CursorShape::Saved;  // the shape last set; equal shapes are not set again
  bool key_line_on = false;
  // Draws the key line on the bottom row; line entry sets it before it turns the key line on,
  // and a form feed calls it while the key line is on.
  void (*draw_key_line)(Runtime& rt) = nullptr;
};

// Learns the terminal's size and cursor and sets LineWidth; writes nothing.
void StartScreen(Runtime& rt);
// At shut-down, when the screen was used: the key line off, the whole screen scrolling again,
// the terminal's own cursor shown at the logical cursor.
void RestoreScreen(Runtime& rt);
// After RestoreScreen (or without it): flushes and hands the terminal its own settings back.
void ReleaseScreen(Runtime& rt);
void ScreenPutChar(Runtime& rt, uint8_t c);
void ScreenWriteRun(Runtime& rt, const uint8_t* chars, size_t count);
void ScreenNewLine(Runtime& rt);
void HideCursor(Runtime& rt);
void ShowCursor(Runtime& rt, CursorShape shape);
// Row 1..R, column 1..line_width + 1; values outside are brought inside.
void SetCursorPosition(Runtime& rt, int row, int column);
// Direct console output of byte 7: into redirected output when there is one, else the terminal.
void SoundBell(Runtime& rt);
void BlankRestOfRow(Runtime& rt);
// Direct console output to the screen: carriage return, line feed and bell as a teletype does.
void ScreenDirectChar(Runtime& rt, uint8_t c);
// Hands what has been gathered for the terminal to it, in one write.
void FlushScreen(Runtime& rt);
// Shut-down's key wait: pending input dropped, one raw read, pending input dropped again.
void WaitForAnyKey(Runtime& rt);

}  // namespace kestrel
