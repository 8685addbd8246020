// SPDX-License-Identifier: MIT
// The screen drawn through the console's own interface, cell by cell, for a console that does
// not take the control sequences as such (wine's, which passes them on and keeps them as text
// in its screen buffer): every cell in the default colours at its place, the scrolling done by
// the console, the cursor set by the console's calls. The keys come from the console link.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ports/key_source.h"
#include "ports/screen_backend.h"
#include "windows/console_link.h"

namespace kestrel::windows {

class ConsoleCells final : public ScreenBackend, public KeySource {
 public:
  explicit ConsoleCells(ConsoleLink& link) : link_(link) {}
  ConsoleCells(const ConsoleCells&) = delete;
  ConsoleCells& operator=(const ConsoleCells&) = delete;

  TerminalInfo Query() override;
  bool TakeResize(TerminalInfo& now) override;
  void SetScrollRegion(int, int) override {}  // nothing scrolls but by ScrollUp
  void PutCells(int row, int column, const uint8_t* chars, size_t count) override;
  void ScrollUp(int top, int bottom) override;
  void BlankRect(int top, int left, int bottom, int right) override;
  void PlaceCursor(int row, int column) override;
  void SetCursorShape(CursorShape shape) override;
  void Bell() override;
  void Flush() override {}  // every call has reached the console already
  void Release() override;

  int ReadByte(int timeout_ms) override;
  void DiscardInput() override { link_.DropPendingInput(); }

 private:
  TerminalInfo Learn();
  bool Inside(int row, int column) const {
    return row >= 1 && row <= rows_ && column >= 1 && column <= columns_;
  }

  ConsoleLink& link_;
  bool released_ = false;
  int top_ = 0;  // the buffer's row shown at the top of the window
  int left_ = 0;
  int rows_ = 25;
  int columns_ = 80;
  uint16_t attributes_ = 0x07;  // the default colours, as found
};

}  // namespace kestrel::windows
