// SPDX-License-Identifier: MIT
#include "support/recording_screen.h"

#include <algorithm>

namespace kestrel::testing {

RecordingScreen::RecordingScreen(int rows, int columns, int cursor_row_at_start,
                                 int cursor_column_at_start)
    : cursor_row(cursor_row_at_start),
      cursor_column(cursor_column_at_start),
      rows_(rows),
      columns_(columns),
      start_{rows, columns, cursor_row_at_start, cursor_column_at_start},
      grid_(rows, std::string(columns, ' ')) {}

// Gives the size and cursor from construction, even after Resize; later sizes are reported through
// TakeResize.
TerminalInfo RecordingScreen::Query() { return start_; }

// Reports a pending resize once. Several Resize calls before it merge into one report with the
// latest size and the current cursor.
bool RecordingScreen::TakeResize(TerminalInfo& now) {
  if (!resized_) return false;
  resized_ = false;
  now = {rows_, columns_, cursor_row, cursor_column};
  return true;
}

void RecordingScreen::SetScrollRegion(int top, int bottom) {
  // An invalid region is counted but still stored, so a test can see what was asked for.
  if (top < 1 || bottom > rows_ || top > bottom) ++outside;
  scroll_top = top;
  scroll_bottom = bottom;
}

bool RecordingScreen::Inside(int row, int column) const {
  return row >= 1 && row <= rows_ && column >= 1 && column <= columns_;
}

// Does not wrap: 4 characters from column 79 of 80 write two cells and add 2 to outside.
void RecordingScreen::PutCells(int row, int column, const uint8_t* chars, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    int c = column + static_cast<int>(i);
    if (!Inside(row, c)) {
      ++outside;
      continue;
    }
    Cell(row, c) = static_cast<char>(chars[i]);
    ++cells_written;
  }
}

// Rows off the screen or in the wrong order change nothing but the count. Valid rows that differ
// from the region are counted and still scrolled.
void RecordingScreen::ScrollUp(int top, int bottom) {
  if (!Inside(top, 1) || !Inside(bottom, 1) || top > bottom) {
    ++outside;
    return;
  }
  // A terminal scrolls the region it has: rows other than the region set would move others.
  int region_top = scroll_top == 0 ? 1 : scroll_top;
  int region_bottom = scroll_bottom == 0 ? rows_ : scroll_bottom;
  if (top != region_top || bottom != region_bottom) ++outside;
  ++scrolls;
  // Rows are 1-based and grid_ is 0-based, so grid_[r] is the row below r. With top 2 and bottom
  // 4, rows 3 and 4 move to 2 and 3, and row 4 is blanked. Going downwards reads each row before
  // it is overwritten.
  for (int r = top; r < bottom; ++r) grid_[r - 1] = grid_[r];
  grid_[bottom - 1] = std::string(columns_, ' ');
}

void RecordingScreen::BlankRect(int top, int left, int bottom, int right) {
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      if (Inside(r, c)) {
        Cell(r, c) = ' ';
      } else {
        ++outside;
      }
    }
  }
}

void RecordingScreen::PlaceCursor(int row, int column) {
  if (!Inside(row, column)) ++outside;
  ++placements;
  cursor_row = row;
  cursor_column = column;
}

void RecordingScreen::SetCursorShape(CursorShape new_shape) {
  ++shape_changes;
  shape = new_shape;
}

// A row outside the screen makes at() throw, 0 included, since -1 converts to a huge index.
std::string RecordingScreen::Row(int r) const { return grid_.at(r - 1); }

std::string RecordingScreen::TrimmedRow(int r) const {
  std::string row = Row(r);
  // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole row is erased.
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

std::vector<std::string> RecordingScreen::Screen() const {
  std::vector<std::string> screen;
  for (int r = 1; r <= rows_; ++r) screen.push_back(TrimmedRow(r));
  return screen;
}

// Text beyond the edges is dropped, and no counter moves, so a test's counts hold only the
// driver's work.
void RecordingScreen::Preload(int row, int column, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (Inside(row, column + static_cast<int>(i)))
      Cell(row, column + static_cast<int>(i)) = text[i];
  }
}

void RecordingScreen::Resize(int rows, int columns, int new_cursor_row, int new_cursor_column) {
  cursor_row = new_cursor_row;
  cursor_column = new_cursor_column;
  grid_.resize(rows, std::string(columns, ' '));
  // The line above gives only added rows the new width; the surviving ones are cut or padded here,
  // keeping their left part.
  for (std::string& row : grid_) row.resize(columns, ' ');
  rows_ = rows;
  columns_ = columns;
  resized_ = true;
}

}  // namespace kestrel::testing
