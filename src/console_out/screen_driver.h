// SPDX-License-Identifier: MIT
// The screen driver: the logical cursor, the text window and the bottom row of the terminal,
// with the key line it shows there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ports/screen_backend.h"

namespace kestrel {

inline constexpr int kFunctionKeys = 12;

// The label texts of F1 to F12, shown by the key line. Nothing in this program sets them, so a
// function key always gives its editing code.
inline constexpr std::string_view kFunctionKeyLabels[kFunctionKeys] = {};

struct ScreenDriver {
  ScreenBackend* backend = nullptr;  // the terminal; null when there is none
  // LineWidth: positions in a line, 80 until the start finds a screen that makes it 40. Console
  // output's fit rule takes it from here, for redirected output too.
  uint8_t line_width = 80;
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
};

// The logical cursor, 1-based.
struct ScreenCursor {
  int row = 1;
  int column = 1;
};

// Learns the terminal's size and cursor and sets LineWidth; writes nothing.
void StartScreen(ScreenDriver& s);
// At shut-down, when the screen was used: the key line off, the whole screen scrolling again,
// the terminal's own cursor shown at the logical cursor.
void RestoreScreen(ScreenDriver& s);
// After RestoreScreen (or without it): flushes and hands the terminal its own settings back.
void ReleaseScreen(ScreenDriver& s);
void ScreenPutChar(ScreenDriver& s, uint8_t c);
// The same result as ScreenPutChar for each character in turn (screen_driver_runs.cpp).
void ScreenWriteRun(ScreenDriver& s, const uint8_t* chars, size_t count);
void ScreenNewLine(ScreenDriver& s);
void HideCursor(ScreenDriver& s);
void ShowCursor(ScreenDriver& s, CursorShape shape);
// Row 1..R, column 1..line_width + 1; values outside are brought inside.
void SetCursorPosition(ScreenDriver& s, int row, int column);
ScreenCursor GetCursor(const ScreenDriver& s);
// True when the last column of the row has just been written: the next character wraps.
bool AtPendingWrap(const ScreenDriver& s);
// One cell to the left; from column 1 to the last column of the row above. A line that has
// scrolled off the top of the screen cannot be followed there, so row 1 is as far as it goes.
void MoveCursorBack(ScreenDriver& s);
// Rings the terminal's bell.
void ScreenBell(ScreenDriver& s);
void BlankRestOfRow(ScreenDriver& s);
// Direct console output to the screen: carriage return, line feed and bell as a teletype does.
void ScreenDirectChar(ScreenDriver& s, uint8_t c);
// Hands what has been gathered for the terminal to it, in one write.
void FlushScreen(ScreenDriver& s);

// Switches the key line on the bottom row on or off; it stays so across lines.
void SwitchKeyLine(ScreenDriver& s);
// Draws the bottom row as the key line's state says (the key numbers, or blanks), leaving the
// logical cursor where it was; nothing is drawn before the screen is in use.
void ShowKeyLine(ScreenDriver& s);

}  // namespace kestrel
