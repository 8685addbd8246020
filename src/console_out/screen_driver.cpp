// SPDX-License-Identifier: MIT
#include "console_out/screen_driver.h"

#include <algorithm>
#include <array>

#include "console_out/screen_drawing.h"

namespace kestrel {
namespace {

ScreenBackend& Backend(ScreenDriver& s) { return *s.backend; }

int Width(const ScreenDriver& s) { return s.line_width; }

// The two layouts' widths where the terminal has room for them; a narrower terminal is used
// at its own width, so that nothing is ever written beyond its right edge.
uint8_t LineWidthFor(int columns) {
  if (columns >= 80) return 80;
  if (columns >= 40) return 40;
  return static_cast<uint8_t>(columns);
}

// Rows 1..R-1 are the window and row R is outside it; a single-row screen is all window.
void SetRows(ScreenDriver& s, int rows) {
  s.rows = rows;
  s.window_top = 1;
  s.window_bottom = std::max(1, rows - 1);
  s.bottom_row = rows;
}

bool InsideWindow(const ScreenDriver& s) {
  return s.cursor_row >= s.window_top && s.cursor_row <= s.window_bottom;
}

void ClampCursor(ScreenDriver& s) {
  s.cursor_row = std::clamp(s.cursor_row, 1, s.rows);
  s.cursor_column = std::clamp(s.cursor_column, 1, Width(s) + 1);
}

// The key line's cells: the function key numbers, 8 columns per key, the label cut or padded
// to 6 characters (5 for key 10, whose number takes two).
constexpr int kKeyLineKeys = 10;

struct KeyLineCells {
  std::array<uint8_t, 8 * kKeyLineKeys> text{};
  size_t count = 0;
};

KeyLineCells KeyLineCellsFor(int width) {
  KeyLineCells cells;
  auto put = [&cells](uint8_t c) { cells.text[cells.count++] = c; };
  int keys = std::min(width / 8, kKeyLineKeys);
  for (int k = 1; k <= keys; ++k) {
    int label_width = 6;
    if (k == 10) {
      put('1');
      put('0');
      label_width = 5;
    } else {
      put(static_cast<uint8_t>('0' + k));
    }
    std::string_view label = kFunctionKeyLabels[k - 1];
    for (int i = 0; i < label_width; ++i) {
      put(i < static_cast<int>(label.size()) ? static_cast<uint8_t>(label[i]) : ' ');
    }
    put(' ');
  }
  return cells;
}

// A terminal that shrinks keeps the cursor's line and may leave it on its new last row, which
// output never writes on. Before the first output that is a start on the last row again; after
// it the whole screen moves up a row, so that the line being written and everything above it
// stay together with the cursor, one row above the bottom row.
void LiftOffBottomRow(ScreenDriver& s) {
  bool on_bottom_row = s.cursor_row == s.bottom_row && s.bottom_row != s.window_bottom;
  if (!s.used) {
    s.started_on_last_row = on_bottom_row;
  } else if (on_bottom_row) {
    Backend(s).SetScrollRegion(1, s.rows);
    Backend(s).ScrollUp(1, s.rows);
  }
  s.cursor_row = std::min(s.cursor_row, s.window_bottom);
}

// The key line belongs on the new bottom row. The terminal moved the old one as it moved the
// cursor's line: what a shrink keeps of it, or a grow leaves inside the window, is blanked.
void MoveKeyLine(ScreenDriver& s, int old_row) {
  if (old_row > s.cursor_row && old_row <= s.window_bottom) {
    Backend(s).BlankRect(old_row, 1, old_row, Width(s));
  }
  if (s.bottom_row == s.window_bottom) return;  // a single row is all window
  KeyLineCells cells = KeyLineCellsFor(Width(s));
  Backend(s).PutCells(s.bottom_row, 1, cells.text.data(), cells.count);
}

// The terminal changed its size: the window follows the new row count and the cursor the row
// the terminal moved it to; LineWidth stays, as the dialogue's print position depends on it.
void ApplyResize(ScreenDriver& s, const TerminalInfo& now) {
  int key_line_below_cursor = s.bottom_row - s.cursor_row;
  SetRows(s, std::max(1, now.rows));
  s.cursor_row = now.cursor_row;
  ClampCursor(s);
  LiftOffBottomRow(s);
  if (!s.used) return;
  Backend(s).SetScrollRegion(s.window_top, s.window_bottom);
  if (s.key_line_on) MoveKeyLine(s, s.cursor_row + key_line_below_cursor);
}

// Every operation starts here: false when there is no terminal to draw on.
bool Begin(ScreenDriver& s) {
  if (!s.present || s.backend == nullptr) return false;
  TerminalInfo now;
  if (Backend(s).TakeResize(now)) ApplyResize(s, now);
  return true;
}

void ScrollWindowNow(ScreenDriver& s) {
  if (s.window_top == s.window_bottom) {
    Backend(s).BlankRect(s.window_top, 1, s.window_top, Width(s));
  } else {
    Backend(s).ScrollUp(s.window_top, s.window_bottom);
  }
}

// Run once, before the first cell, clear or cursor change.
void EnsureUsed(ScreenDriver& s) {
  if (s.used) return;
  s.used = true;
  Backend(s).SetScrollRegion(s.window_top, s.window_bottom);
  if (s.started_on_last_row) ScrollWindowNow(s);
}

bool BeginDrawing(ScreenDriver& s) {
  if (!Begin(s)) return false;
  EnsureUsed(s);
  return true;
}

void SetShape(ScreenDriver& s, CursorShape shape) {
  if (s.shape_set == shape) return;
  s.shape_set = shape;
  Backend(s).SetCursorShape(shape);
}

// A pending wrap shows the cursor in the last column.
void PlaceHardwareCursor(ScreenDriver& s) {
  Backend(s).PlaceCursor(s.cursor_row, std::min(s.cursor_column, Width(s)));
}

void RestCursor(ScreenDriver& s) {
  PlaceHardwareCursor(s);
  SetShape(s, CursorShape::Hidden);
}

// Once the cursor is hidden, printable output leaves it where it is.
void RestAfterPrintable(ScreenDriver& s) {
  if (s.shape_set != CursorShape::Hidden) RestCursor(s);
}

// Down a row in the same column, scrolling at the foot of the window.
void LineFeedNow(ScreenDriver& s) {
  if (s.cursor_row >= s.window_bottom) {
    s.cursor_row = s.window_bottom;
    ScrollWindowNow(s);
  } else {
    ++s.cursor_row;
  }
}

void NewLineNow(ScreenDriver& s) {
  s.cursor_column = 1;
  LineFeedNow(s);
}

void BlankBottomRow(ScreenDriver& s) {
  int row = s.bottom_row;
  Backend(s).BlankRect(row, 1, row, Width(s));
}

void PutPrintable(ScreenDriver& s, uint8_t c) {
  if (s.cursor_column > Width(s)) NewLineNow(s);
  Backend(s).PutCells(s.cursor_row, s.cursor_column, &c, 1);
  ++s.cursor_column;
}

void ClearWindowNow(ScreenDriver& s) {
  Backend(s).BlankRect(s.window_top, 1, s.window_bottom, Width(s));
  s.cursor_row = s.window_top;
  s.cursor_column = 1;
}

void Bell(ScreenDriver& s) { ScreenBell(s); }

// Tab stops every 8 columns; the end of a row also ends a tab, which matters only on a
// terminal narrower than 40 columns, whose width need not be a multiple of 8.
void Tab(ScreenDriver& s) {
  do {
    PutPrintable(s, ' ');
  } while ((s.cursor_column - 1) % 8 != 0 && s.cursor_column <= Width(s));
}

void Home(ScreenDriver& s) {
  s.cursor_row = s.window_top;
  s.cursor_column = 1;
}

// The bottom row is drawn again: the key line when it is on, else blanks.
void FormFeed(ScreenDriver& s) {
  ClearWindowNow(s);
  if (s.key_line_on) {
    ShowKeyLine(s);
  } else {
    BlankBottomRow(s);
  }
  Home(s);
}

void Right(ScreenDriver& s) {
  if (s.cursor_column < Width(s)) {
    ++s.cursor_column;
  } else if (s.cursor_row == s.window_bottom || !InsideWindow(s)) {
    s.cursor_column = Width(s);
  } else {
    ++s.cursor_row;
    s.cursor_column = 1;
  }
}

void Left(ScreenDriver& s) {
  if (s.cursor_column > 1) {
    --s.cursor_column;
  } else if (s.cursor_row != s.window_top && InsideWindow(s)) {
    --s.cursor_row;
    s.cursor_column = Width(s);
  }
}

void Up(ScreenDriver& s) {
  if (s.cursor_row != s.window_top && InsideWindow(s)) --s.cursor_row;
}

void Down(ScreenDriver& s) {
  if (s.cursor_row != s.window_bottom && InsideWindow(s)) ++s.cursor_row;
}

// The control characters of screen output; every other byte below 32 is shown as a glyph. As
// every table of actions in the program, the table holds for each code the number of its
// action in a list of functions rather than a pointer: constant data that needs no relocation
// at start-up.
using ControlAction = void (*)(ScreenDriver&);
constexpr ControlAction kControlActions[] = {nullptr,  Bell,  Tab,  NewLineNow, Home,
                                             FormFeed, Right, Left, Up,         Down};
constexpr uint8_t kControlActionCount = sizeof kControlActions / sizeof kControlActions[0];

constexpr uint8_t ActionNumber(ControlAction action) {
  uint8_t number = 0;
  while (number < kControlActionCount && kControlActions[number] != action) ++number;
  return number;
}

constexpr std::array<uint8_t, 32> MakeControlTable() {
  std::array<uint8_t, 32> table{};  // 0: shown as a glyph
  table[0x07] = ActionNumber(Bell);
  table[0x09] = ActionNumber(Tab);
  table[0x0A] = ActionNumber(NewLineNow);
  table[0x0B] = ActionNumber(Home);
  table[0x0C] = ActionNumber(FormFeed);
  table[0x0D] = ActionNumber(NewLineNow);
  table[0x1C] = ActionNumber(Right);
  table[0x1D] = ActionNumber(Left);
  table[0x1E] = ActionNumber(Up);
  table[0x1F] = ActionNumber(Down);
  return table;
}
constexpr std::array<uint8_t, 32> kControls = MakeControlTable();

constexpr bool EveryControlListed() {
  for (uint8_t number : kControls) {
    if (number >= kControlActionCount) return false;
  }
  return true;
}
static_assert(EveryControlListed(), "a control action is missing from kControlActions");

ControlAction ControlFor(uint8_t c) { return c < 32 ? kControlActions[kControls[c]] : nullptr; }

void PutChar(ScreenDriver& s, uint8_t c) {
  if (ControlAction action = ControlFor(c)) {
    action(s);
    RestCursor(s);
    return;
  }
  PutPrintable(s, c);
  RestAfterPrintable(s);
}

void DrawKeyLabels(ScreenDriver& s) {
  KeyLineCells cells = KeyLineCellsFor(Width(s));
  for (size_t i = 0; i < cells.count; ++i) ScreenPutChar(s, cells.text[i]);
}

}  // namespace

// For the fast way of writing text (screen_driver_runs.cpp).
namespace screen_drawing {
bool Begin(ScreenDriver& s) { return BeginDrawing(s); }
void PutOne(ScreenDriver& s, uint8_t c) { PutChar(s, c); }
void RestAfterText(ScreenDriver& s) { RestAfterPrintable(s); }
}  // namespace screen_drawing

void StartScreen(ScreenDriver& s) {
  if (s.present || s.backend == nullptr) return;
  TerminalInfo info = Backend(s).Query();
  s.present = true;
  s.used = false;
  s.line_width = LineWidthFor(std::max(1, info.columns));
  SetRows(s, std::max(1, info.rows));
  s.cursor_row = info.cursor_row;
  s.cursor_column = info.cursor_column;
  ClampCursor(s);
  if (s.cursor_row == s.bottom_row && s.bottom_row != s.window_bottom) {
    s.cursor_row = s.window_bottom;
    s.started_on_last_row = true;
  }
}

void RestoreScreen(ScreenDriver& s) {
  if (!s.used || !Begin(s)) return;  // a screen never drawn on is left as found
  if (s.key_line_on) {
    s.key_line_on = false;
    BlankBottomRow(s);
  }
  Backend(s).SetScrollRegion(1, s.rows);
  PlaceHardwareCursor(s);
  SetShape(s, CursorShape::Saved);
  Backend(s).Flush();
}

void ReleaseScreen(ScreenDriver& s) {
  if (s.backend != nullptr) Backend(s).Release();
}

void ScreenPutChar(ScreenDriver& s, uint8_t c) {
  if (BeginDrawing(s)) PutChar(s, c);
}

void ScreenNewLine(ScreenDriver& s) {
  if (!BeginDrawing(s)) return;
  NewLineNow(s);
  RestCursor(s);
}

void HideCursor(ScreenDriver& s) {
  if (BeginDrawing(s)) RestCursor(s);
}

void ShowCursor(ScreenDriver& s, CursorShape shape) {
  if (!BeginDrawing(s)) return;
  PlaceHardwareCursor(s);
  SetShape(s, shape);
}

void SetCursorPosition(ScreenDriver& s, int row, int column) {
  if (!BeginDrawing(s)) return;
  s.cursor_row = row;
  s.cursor_column = column;
  ClampCursor(s);
  RestCursor(s);
}

ScreenCursor GetCursor(const ScreenDriver& s) { return {s.cursor_row, s.cursor_column}; }

bool AtPendingWrap(const ScreenDriver& s) { return s.cursor_column == Width(s) + 1; }

void MoveCursorBack(ScreenDriver& s) {
  if (s.cursor_column > 1) {
    SetCursorPosition(s, s.cursor_row, s.cursor_column - 1);
  } else if (s.cursor_row > 1) {
    SetCursorPosition(s, s.cursor_row - 1, Width(s));
  }
}

void ScreenBell(ScreenDriver& s) {
  if (Begin(s)) Backend(s).Bell();
}

void BlankRestOfRow(ScreenDriver& s) {
  if (!BeginDrawing(s)) return;
  if (s.cursor_column <= Width(s))
    Backend(s).BlankRect(s.cursor_row, s.cursor_column, s.cursor_row, Width(s));
}

// The report channel: a carriage return goes to column 1, a line feed one row down (scrolling
// the window at its foot), the bell rings; every other byte is a glyph.
void ScreenDirectChar(ScreenDriver& s, uint8_t c) {
  if (!BeginDrawing(s)) return;
  switch (c) {
    case '\r':
      s.cursor_column = 1;
      break;
    case '\n':
      LineFeedNow(s);
      break;
    case 7:
      Backend(s).Bell();
      return;
    default:
      PutPrintable(s, c);
      RestAfterPrintable(s);
      return;
  }
  RestCursor(s);
}

void FlushScreen(ScreenDriver& s) {
  if (s.backend != nullptr) Backend(s).Flush();
}

// Draws the bottom row as the key line's state says, leaving the logical cursor where it was.
void ShowKeyLine(ScreenDriver& s) {
  if (!s.used) return;
  ScreenCursor cursor = GetCursor(s);
  HideCursor(s);
  SetCursorPosition(s, s.bottom_row, 1);
  if (s.key_line_on) {
    DrawKeyLabels(s);
  } else {
    BlankRestOfRow(s);
  }
  SetCursorPosition(s, cursor.row, cursor.column);
}

void SwitchKeyLine(ScreenDriver& s) {
  s.key_line_on = !s.key_line_on;
  ShowKeyLine(s);
}

}  // namespace kestrel
