// SPDX-License-Identifier: MIT
// A screen backend for tests: a grid of cells, the cursor and its shape, and what was asked.
#pragma once

#include <string>
#include <vector>

#include "ports/screen_backend.h"

namespace kestrel::testing {

class RecordingScreen final : public ScreenBackend {
 public:
  // A terminal of rows x columns, blank, with its cursor at (cursor_row, cursor_column).
  RecordingScreen(int rows, int columns, int cursor_row = 1, int cursor_column = 1);

  TerminalInfo Query() override;
  bool TakeResize(TerminalInfo& now) override;
  void SetScrollRegion(int top, int bottom) override;
  void PutCells(int row, int column, const uint8_t* chars, size_t count) override;
  void ScrollUp(int top, int bottom) override;
  void BlankRect(int top, int left, int bottom, int right) override;
  void PlaceCursor(int row, int column) override;
  void SetCursorShape(CursorShape shape) override;
  void Bell() override { ++bells; }
  void Flush() override { ++flushes; }
  void Release() override { ++releases; }

  // Row r (1-based) as text, all columns, or without its trailing blanks.
  std::string Row(int r) const;
  std::string TrimmedRow(int r) const;
  // Every row, trimmed: compare with a whole expected screen.
  std::vector<std::string> Screen() const;
  // Puts text on the screen as if it had been there before the program started.
  void Preload(int row, int column, const std::string& text);
  // The terminal changes its size and moves its cursor to (cursor_row, cursor_column); the
  // driver learns it at its next operation.
  void Resize(int rows, int columns, int cursor_row, int cursor_column);

  int rows() const { return rows_; }
  int columns() const { return columns_; }

  // The hardware cursor as last placed and shaped.
  int cursor_row = 1;
  int cursor_column = 1;
  CursorShape shape = CursorShape::Saved;
  int scroll_top = 0;  // 0: never set
  int scroll_bottom = 0;

  // What the driver asked for, counted.
  int bells = 0;
  int flushes = 0;
  int releases = 0;
  int scrolls = 0;
  int placements = 0;
  int shape_changes = 0;
  int cells_written = 0;
  int outside = 0;  // operations that reached beyond the screen, or scrolls beyond its region

 private:
  bool Inside(int row, int column) const;
  char& Cell(int row, int column) { return grid_[row - 1][column - 1]; }

  int rows_;
  int columns_;
  TerminalInfo start_;
  bool resized_ = false;
  std::vector<std::string> grid_;
};

}  // namespace kestrel::testing
