// SPDX-License-Identifier: MIT
#include "windows/console_cells.h"

#include <windows.h>

#include <algorithm>

#include "ports/code_page.h"

namespace kestrel::windows {
namespace {

// The cursor's height in percent of the cell: an underline, and a block for insert mode.
constexpr DWORD kUnderline = 25;
constexpr DWORD kBlock = 100;
// A short beep, as a terminal's bell is.
constexpr DWORD kBellHz = 800;
constexpr DWORD kBellMs = 20;

COORD At(int x, int y) { return {static_cast<SHORT>(x), static_cast<SHORT>(y)}; }

}  // namespace

// The window's place in the screen buffer, its size and the cursor within it.
TerminalInfo ConsoleCells::Learn() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(link_.output(), &info)) return {rows_, columns_, 1, 1};
  top_ = info.srWindow.Top;
  left_ = info.srWindow.Left;
  rows_ = std::max(1, info.srWindow.Bottom - info.srWindow.Top + 1);
  columns_ = std::max(1, info.srWindow.Right - info.srWindow.Left + 1);
  return {rows_, columns_, info.dwCursorPosition.Y - top_ + 1, info.dwCursorPosition.X - left_ + 1};
}

TerminalInfo ConsoleCells::Query() {
  link_.Begin(false);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(link_.output(), &info)) attributes_ = info.wAttributes;
  return Learn();
}

bool ConsoleCells::TakeResize(TerminalInfo& now) {
  if (!link_.TakeResizeEvent()) return false;
  now = Learn();
  return true;
}

void ConsoleCells::PutCells(int row, int column, const uint8_t* chars, size_t count) {
  if (!Inside(row, column)) return;
  wchar_t glyphs[256];
  count = std::min(
      {count, sizeof glyphs / sizeof glyphs[0], static_cast<size_t>(columns_ - column + 1)});
  for (size_t i = 0; i < count; ++i) glyphs[i] = static_cast<wchar_t>(GlyphCodePoint(chars[i]));
  COORD at = At(left_ + column - 1, top_ + row - 1);
  DWORD done = 0;
  WriteConsoleOutputCharacterW(link_.output(), glyphs, static_cast<DWORD>(count), at, &done);
  FillConsoleOutputAttribute(link_.output(), attributes_, static_cast<DWORD>(count), at, &done);
}

void ConsoleCells::ScrollUp(int top, int bottom) {
  top = std::max(top, 1);
  bottom = std::min(bottom, rows_);
  if (top > bottom) return;
  SMALL_RECT moved{static_cast<SHORT>(left_), static_cast<SHORT>(top_ + top),
                   static_cast<SHORT>(left_ + columns_ - 1), static_cast<SHORT>(top_ + bottom - 1)};
  if (top < bottom) {
    CHAR_INFO blank{};
    blank.Char.UnicodeChar = L' ';
    blank.Attributes = attributes_;
    ScrollConsoleScreenBufferW(link_.output(), &moved, nullptr, At(left_, top_ + top - 1), &blank);
  }
  BlankRect(bottom, 1, bottom, columns_);
}

void ConsoleCells::BlankRect(int top, int left, int bottom, int right) {
  top = std::max(top, 1);
  left = std::max(left, 1);
  bottom = std::min(bottom, rows_);
  right = std::min(right, columns_);
  for (int row = top; row <= bottom && left <= right; ++row) {
    COORD at = At(left_ + left - 1, top_ + row - 1);
    DWORD length = static_cast<DWORD>(right - left + 1);
    DWORD done = 0;
    FillConsoleOutputCharacterW(link_.output(), L' ', length, at, &done);
    FillConsoleOutputAttribute(link_.output(), attributes_, length, at, &done);
  }
}

void ConsoleCells::PlaceCursor(int row, int column) {
  row = std::clamp(row, 1, rows_);
  column = std::clamp(column, 1, columns_);
  SetConsoleCursorPosition(link_.output(), At(left_ + column - 1, top_ + row - 1));
}

void ConsoleCells::SetCursorShape(CursorShape shape) {
  if (shape == CursorShape::Saved) {
    link_.PutBackCursor();
    return;
  }
  CONSOLE_CURSOR_INFO cursor{shape == CursorShape::Insert ? kBlock : kUnderline,
                             shape != CursorShape::Hidden};
  SetConsoleCursorInfo(link_.output(), &cursor);
}

// The system's beep: a console that keeps control sequences as text may keep the bell's
// character too (wine's does), where its beep reaches the terminal.
void ConsoleCells::Bell() { Beep(kBellHz, kBellMs); }

void ConsoleCells::Release() {
  if (released_) return;
  released_ = true;
  link_.End();
}

// A resize while a key is awaited is taken by the driver at its next look; the wait goes on.
int ConsoleCells::ReadByte(int timeout_ms) {
  long deadline = link_.NowMs() + timeout_ms;
  for (;;) {
    long left = timeout_ms < 0 ? -1 : std::max(0L, deadline - link_.NowMs());
    uint8_t byte = 0;
    size_t got = 0;
    switch (link_.Read(&byte, 1, static_cast<int>(left), got)) {
      case InputWait::Got:
        return byte;
      case InputWait::Gone:
        return -2;
      case InputWait::TimedOut:
        return -1;
      case InputWait::Interrupted:
        continue;
    }
  }
}

}  // namespace kestrel::windows
