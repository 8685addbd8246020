#include "console_out/screen_driver.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "console_out/console_output.h"
#include "program/messages.h"
#include "program/runtime.h"

namespace kestrel {
namespace {

// The pause before shut-down's key wait, so that a key still held down is not taken.
constexpr long kKeyWaitPauseNs = 300'000'000;
// How long the rest of a key's escape sequence may take to arrive after its first byte.
constexpr int kKeyTailMs = 30;

ScreenBackend& Backend(Runtime& rt) { return *rt.screen_backend; }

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

void ClampCursor(Runtime& rt) {
  ScreenDriver& s = rt.screen;
  s.cursor_row = std::clamp(s.cursor_row, 1, s.rows);
  s.cursor_column = std::clamp(s.cursor_column, 1, GetLineWidth(rt) + 1);
}

// The terminal changed its size: the window follows the new row count and the cursor the row
// the terminal moved it to; LineWidth stays, as the dialogue's print position depends on it.
void ApplyResize(Runtime& rt, const TerminalInfo& now) {
  ScreenDriver& s = rt.screen;
  SetRows(s, std::max(1, now.rows));
  s.cursor_row = std::min(now.cursor_row, s.window_bottom);
  ClampCursor(rt);
  if (s.used) Backend(rt).SetScrollRegion(s.window_top, s.window_bottom);
}

// Every operation starts here: false when there is no terminal to draw on.
bool Begin(Runtime& rt) {
  if (!rt.screen.present || rt.screen_backend == nullptr) return false;
  TerminalInfo now;
  if (Backend(rt).TakeResize(now)) ApplyResize(rt, now);
  return true;
}

void ScrollWindowNow(Runtime& rt) {
  ScreenDriver& s = rt.screen;
  if (s.window_top == s.window_bottom) {
    Backend(rt).BlankRect(s.window_top, 1, s.window_top, GetLineWidth(rt));
  } else {
    Backend(rt).ScrollUp(s.window_top, s.window_bottom);
  }
}

// Run once, before the first cell, clear or cursor change.
void EnsureUsed(Runtime& rt) {
  ScreenDriver& s = rt.screen;
  if (s.used) return;
  s.used = true;
  Backend(rt).SetScrollRegion(s.window_top, s.window_bottom);
  if (s.started_on_last_row) ScrollWindowNow(rt);
}

bool BeginDrawing(Runtime& rt) {
  if (!Begin(rt)) return false;
  EnsureUsed(rt);
  return true;
}

void SetShape(Runtime& rt, CursorShape shape) {
  if (rt.screen.shape_set == shape) return;
  rt.screen.shape_set = shape;
  Backend(rt).SetCursorShape(shape);
}

// A pending wrap shows the cursor in the last column.
void PlaceHardwareCursor(Runtime& rt) {
  ScreenDriver& s = rt.screen;
  Backend(rt).PlaceCursor(s.cursor_row, std::min(s.cursor_column, GetLineWidth(rt)));
}

void RestCursor(Runtime& rt) {
  PlaceHardwareCursor(rt);
  SetShape(rt, CursorShape::Hidden);
}

// Once the cursor is hidden, printable output leaves it where it is.
void RestAfterPrintable(Runtime& rt) {
  if (rt.screen.shape_set != CursorShape::Hidden) RestCursor(rt);
}

// Down a row in the same column, scrolling at the foot of the window.
void LineFeedNow(Runtime& rt) {
  ScreenDriver& s = rt.screen;
  if (s.cursor_row >= s.window_bottom) {
    s.cursor_row = s.window_bottom;
    ScrollWindowNow(rt);
  } else {
    ++s.cursor_row;
  }
}

void NewLineNow(Runtime& rt) {
  rt.screen.cursor_column = 1;
  LineFeedNow(rt);
}

void BlankBottomRow(Runtime& rt) {
  int row = rt.screen.bottom_row;
  Backend(rt).BlankRect(row, 1, row, GetLineWidth(rt));
}

void PutPrintable(Runtime& rt, uint8_t c) {
  ScreenDriver& s = rt.screen;
  if (s.cursor_column > GetLineWidth(rt)) NewLineNow(rt);
  Backend(rt).PutCells(s.cursor_row, s.cursor_column, &c, 1);
  ++s.cursor_column;
}

void ClearWindowNow(Runtime& rt) {
  ScreenDriver& s = rt.screen;
  Backend(rt).BlankRect(s.window_top, 1, s.window_bottom, GetLineWidth(rt));
  s.cursor_row = s.window_top;
  s.cursor_column = 1;
}

void Bell(Runtime& rt) { SoundBell(rt); }

// Tab stops every 8 columns; the end of a row also ends a tab, which matters only on a
// terminal narrower than 40 columns, whose width need not be a multiple of 8.
void Tab(Runtime& rt) {
  do {
    PutPrintable(rt, ' ');
  } while ((rt.screen.cursor_column - 1) % 8 != 0 && rt.screen.cursor_column <= GetLineWidth(rt));
}

void Home(Runtime& rt) {
  rt.screen.cursor_row = rt.screen.window_top;
  rt.screen.cursor_column = 1;
}

// The bottom row is drawn again: the key line when it is on, else blanks.
void FormFeed(Runtime& rt) {
  ScreenDriver& s = rt.screen;
  ClearWindowNow(rt);
  if (s.key_line_on && s.draw_key_line != nullptr) {
    s.draw_key_line(rt);
  } else {
    BlankBottomRow(rt);
  }
  Home(rt);
}

void Right(Runtime& rt) {
  ScreenDriver& s = rt.screen;
  if (s.cursor_column < GetLineWidth(rt)) {
    ++s.cursor_column;
  } else if (s.cursor_row == s.window_bottom || !InsideWindow(s)) {
    s.cursor_column = GetLineWidth(rt);
  } else {
    ++s.cursor_row;
    s.cursor_column = 1;
  }
}

void Left(Runtime& rt) {
  ScreenDriver& s = rt.screen;
  if (s.cursor_column > 1) {
    --s.cursor_column;
  } else if (s.cursor_row != s.window_top && InsideWindow(s)) {
    --s.cursor_row;
    s.cursor_column = GetLineWidth(rt);
  }
}

void Up(Runtime& rt) {
  ScreenDriver& s = rt.screen;
  if (s.cursor_row != s.window_top && InsideWindow(s)) --s.cursor_row;
}

void Down(Runtime& rt) {
  ScreenDriver& s = rt.screen;
  if (s.cursor_row != s.window_bottom && InsideWindow(s)) ++s.cursor_row;
}

using ControlAction = void (*)(Runtime&);

// The control characters of screen output; every other byte below 32 is shown as a glyph.
constexpr ControlAction kControls[32] = {
    nullptr, nullptr, nullptr,    nullptr, nullptr,  nullptr,    nullptr, Bell,
    nullptr, Tab,     NewLineNow, Home,    FormFeed, NewLineNow, nullptr, nullptr,
    nullptr, nullptr, nullptr,    nullptr, nullptr,  nullptr,    nullptr, nullptr,
    nullptr, nullptr, nullptr,    nullptr, Right,    Left,       Up,      Down,
};

ControlAction ControlFor(uint8_t c) { return c < 32 ? kControls[c] : nullptr; }

void PutChar(Runtime& rt, uint8_t c) {
  if (ControlAction action = ControlFor(c)) {
    action(rt);
    RestCursor(rt);
    return;
  }
  PutPrintable(rt, c);
  RestAfterPrintable(rt);
}

// Writes the printable characters that fit on the row straight as one run; returns how many.
size_t PutRun(Runtime& rt, const uint8_t* chars, size_t count) {
  ScreenDriver& s = rt.screen;
  size_t room = static_cast<size_t>(GetLineWidth(rt) - s.cursor_column + 1);
  size_t limit = std::min(room, count);
  size_t n = 0;
  while (n < limit && chars[n] >= 0x20) ++n;
  if (n > 0) Backend(rt).PutCells(s.cursor_row, s.cursor_column, chars, n);
  s.cursor_column += static_cast<int>(n);
  return n;
}

void SleepNs(long ns) {
  timespec left{0, ns};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace

void StartScreen(Runtime& rt) {
  ScreenDriver& s = rt.screen;
  if (s.present || rt.screen_backend == nullptr) return;
  TerminalInfo info = Backend(rt).Query();
  s.present = true;
  s.used = false;
  rt.print.line_width = LineWidthFor(std::max(1, info.columns));
  SetRows(s, std::max(1, info.rows));
  s.cursor_row = info.cursor_row;
  s.cursor_column = info.cursor_column;
  ClampCursor(rt);
  if (s.cursor_row == s.bottom_row && s.bottom_row != s.window_bottom) {
    s.cursor_row = s.window_bottom;
    s.started_on_last_row = true;
  }
}

void RestoreScreen(Runtime& rt) {
  if (!rt.screen.used || !Begin(rt)) return;  // a screen never drawn on is left as found
  ScreenDriver& s = rt.screen;
  if (s.key_line_on) {
    s.key_line_on = false;
    BlankBottomRow(rt);
  }
  Backend(rt).SetScrollRegion(1, s.rows);
  PlaceHardwareCursor(rt);
  SetShape(rt, CursorShape::Saved);
  Backend(rt).Flush();
}

void ReleaseScreen(Runtime& rt) {
  if (rt.screen_backend != nullptr) Backend(rt).Release();
}

void ScreenPutChar(Runtime& rt, uint8_t c) {
  if (BeginDrawing(rt)) PutChar(rt, c);
}

// The same result as ScreenPutChar for each character in turn.
void ScreenWriteRun(Runtime& rt, const uint8_t* chars, size_t count) {
  if (!BeginDrawing(rt)) return;
  size_t i = 0;
  while (i < count) {
    if (rt.screen.cursor_column > GetLineWidth(rt)) {
      PutChar(rt, chars[i++]);
      continue;
    }
    size_t written = PutRun(rt, chars + i, count - i);
    i += written;
    bool stopped_by_control = i < count && chars[i] < 0x20;
    if (stopped_by_control) PutChar(rt, chars[i++]);
  }
  RestAfterPrintable(rt);
}

void ScreenNewLine(Runtime& rt) {
  if (!BeginDrawing(rt)) return;
  NewLineNow(rt);
  RestCursor(rt);
}

void HideCursor(Runtime& rt) {
  if (BeginDrawing(rt)) RestCursor(rt);
}

void ShowCursor(Runtime& rt, CursorShape shape) {
  if (!BeginDrawing(rt)) return;
  PlaceHardwareCursor(rt);
  SetShape(rt, shape);
}

void SetCursorPosition(Runtime& rt, int row, int column) {
  if (!BeginDrawing(rt)) return;
  rt.screen.cursor_row = row;
  rt.screen.cursor_column = column;
  ClampCursor(rt);
  RestCursor(rt);
}

void SoundBell(Runtime& rt) {
  if (rt.output_redirected) {
    DirectConsoleOut(rt, 7);
  } else if (Begin(rt)) {
    Backend(rt).Bell();
  }
}

void BlankRestOfRow(Runtime& rt) {
  if (!BeginDrawing(rt)) return;
  ScreenDriver& s = rt.screen;
  if (s.cursor_column <= GetLineWidth(rt))
    Backend(rt).BlankRect(s.cursor_row, s.cursor_column, s.cursor_row, GetLineWidth(rt));
}

// The report channel: a carriage return goes to column 1, a line feed one row down (scrolling
// the window at its foot), the bell rings; every other byte is a glyph.
void ScreenDirectChar(Runtime& rt, uint8_t c) {
  if (!BeginDrawing(rt)) return;
  ScreenDriver& s = rt.screen;
  switch (c) {
    case '\r':
      s.cursor_column = 1;
      break;
    case '\n':
      LineFeedNow(rt);
      break;
    case 7:
      Backend(rt).Bell();
      return;
    default:
      PutPrintable(rt, c);
      RestAfterPrintable(rt);
      return;
  }
  RestCursor(rt);
}

void FlushScreen(Runtime& rt) {
  if (rt.screen_backend != nullptr) Backend(rt).Flush();
}

void WaitForAnyKey(Runtime& rt) {
  FlushScreen(rt);
  SleepNs(kKeyWaitPauseNs);
  if (rt.keyboard == nullptr) return;
  rt.keyboard->DiscardInput();
  rt.keyboard->ReadByte(-1);
  while (rt.keyboard->ReadByte(kKeyTailMs) >= 0) {
  }
  rt.keyboard->DiscardInput();
}

}  // namespace kestrel
