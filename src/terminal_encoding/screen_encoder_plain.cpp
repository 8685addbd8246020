// SPDX-License-Identifier: MIT
// The screen encoder on a dumb terminal (TERM=dumb: Emacs' shell buffer, a log of a session):
// no control sequence and no question, so nothing to wait for. The dialogue shows as plain
// lines of text. Only the line the terminal's cursor is on can change, with what a plain
// terminal understands: a carriage return, backspaces, the line's own cells written again,
// and line ends. Rows above that line and the bottom row are out of reach.
#include <algorithm>
#include <cstring>

#include "terminal_encoding/screen_encoder.h"

namespace kestrel {

// The terminal is not asked where its cursor is: it is taken to be at the start of a line, as
// after a command, on the window's last row.
TerminalInfo ScreenEncoder::PlainQuery() {
  LinkStart start = link_.Begin();
  if (start.taken) {
    taken_ = true;
    line_feed_returns_ = start.line_feed_returns;
  }
  ReadSize();
  plain_ = PlainLine{};
  plain_.row = std::max(1, rows_ - 1);
  std::memset(plain_.cell, ' ', sizeof plain_.cell);
  return {rows_, columns_, plain_.row, 1};
}

bool ScreenEncoder::PlainTakeResize(TerminalInfo& now) {
  if (!link_.TakeResizeEvent()) return false;
  ReadSize();
  plain_.row = std::min(plain_.row, std::max(1, rows_ - 1));
  now = {rows_, columns_, plain_.row, 1};
  return true;
}

// Each row below the line begins a new one.
void ScreenEncoder::PlainNewLines(int count) {
  for (int i = 0; i < count; ++i) {
    if (line_feed_returns_) {
      Append("\n", 1);
    } else {
      Append("\r\n", 2);
    }
  }
  plain_.row += count;
  plain_.column = 1;
  plain_.shown = 0;
  std::memset(plain_.cell, ' ', sizeof plain_.cell);
}

// Columns from..to of the line as it shows them, written again (blanks where nothing is).
void ScreenEncoder::PlainRewrite(int from, int to) {
  for (int c = from; c <= to; ++c) AppendGlyph(c <= kShadowColumns ? plain_.cell[c - 1] : ' ');
}

// Down by line ends, along the line by backspaces or by a carriage return and the cells before
// the place, whichever is shorter, and to the right by writing the cells passed over. A row
// above the line is out of reach: the cursor stays.
void ScreenEncoder::PlainMoveTo(int row, int column) {
  if (row < plain_.row) return;
  if (row > plain_.row) PlainNewLines(row - plain_.row);
  int from = plain_.column;
  if (column < from) {
    if (from - column <= column) {  // backspaces, or as many bytes to return and write again
      for (int c = column; c < from; ++c) Append("\b", 1);
    } else {
      Append("\r", 1);
      PlainRewrite(1, column - 1);
    }
  } else if (column > from) {
    PlainRewrite(from, column - 1);
  }
  plain_.column = column;
}

void ScreenEncoder::PlainPutCells(int row, int column, const uint8_t* chars, size_t count) {
  bool bottom_row = row == rows_ && rows_ > 1;  // the key line's: not part of the text
  if (bottom_row || row < plain_.row || !Inside(row, column)) return;
  count = std::min(count, static_cast<size_t>(columns_ - column + 1));
  PlainMoveTo(row, column);
  for (size_t i = 0; i < count; ++i) {
    AppendGlyph(chars[i]);
    int c = column + static_cast<int>(i);
    if (c <= kShadowColumns) plain_.cell[c - 1] = chars[i];
  }
  plain_.column += static_cast<int>(count);
  plain_.shown = std::max(plain_.shown, plain_.column - 1);
}

// The line moves up with the rows of the window: the next row drawn is a new line.
void ScreenEncoder::PlainScrollUp(int top, int bottom) {
  if (top >= bottom) return PlainBlankRect(top, 1, top, columns_);
  if (plain_.row >= top && plain_.row <= bottom) --plain_.row;
}

// Only what the line shows needs blanks; behind it the terminal shows nothing already.
void ScreenEncoder::PlainBlankRect(int top, int left, int bottom, int right) {
  if (plain_.row < top || plain_.row > bottom || left < 1) return;
  int end = std::min(right, plain_.shown);
  if (left <= end) {
    PlainMoveTo(plain_.row, left);
    for (int c = left; c <= end; ++c) {
      Append(" ", 1);
      if (c <= kShadowColumns) plain_.cell[c - 1] = ' ';
    }
    plain_.column = end + 1;
  }
  if (right >= plain_.shown) plain_.shown = std::min(plain_.shown, left - 1);
}

// Continued after a stop: the shell may have written meanwhile, so the line is written again.
void ScreenEncoder::PlainRedraw() {
  Append("\r", 1);
  PlainRewrite(1, plain_.shown);
  plain_.column = plain_.shown + 1;
}

void ScreenEncoder::PlainFlush() {
  if (taken_ && link_.TakeContinueEvent()) PlainRedraw();
  bool bottom_row = wanted_row_ == rows_ && rows_ > 1;
  if (!plain_.hidden && wanted_row_ > 0 && !bottom_row) PlainMoveTo(wanted_row_, wanted_column_);
  if (out_length_ > 0) WriteBuffered();
}

// Enter as such a terminal sends it: a line feed (Emacs sends the line and one), a carriage
// return, or both, a carriage return and line feed being one Enter.
int ScreenEncoder::PlainKey(int byte, int timeout_ms) {
  while (byte == '\n' && plain_.after_carriage_return) {
    plain_.after_carriage_return = false;
    byte = ReadTerminalByte(timeout_ms);
  }
  if (byte < 0) return byte;
  plain_.after_carriage_return = byte == '\r';
  return byte == '\n' ? '\r' : byte;
}

}  // namespace kestrel
