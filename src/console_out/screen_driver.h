// The screen driver: the logical cursor, the text window and the bottom row of the terminal.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ports/screen_backend.h"

namespace kestrel {

struct Runtime;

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
