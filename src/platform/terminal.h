// SPDX-License-Identifier: MIT
// The terminal: our own small layer over termios and ECMA-48 (xterm) control sequences.
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>

#include "platform/streams.h"
#include "ports/key_source.h"
#include "ports/screen_backend.h"

namespace kestrel {

// How much the terminal was asked to take: write calls and bytes.
struct TerminalStats {
  long writes = 0;
  long bytes = 0;
};

// One terminal, both the screen backend and the key source. Output is gathered in a fixed
// buffer and written with one call per flush; input bytes that arrive while the cursor
// position is asked for are kept, in order, for the key reader.
class Terminal final : public ScreenBackend, public KeySource {
 public:
  // Not constant: a terminal in static storage is built when it is first needed, and until
  // then its pages are not touched.
  Terminal();
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Takes standard output when it is a terminal, else standard input; false when neither is.
  bool Open(const StandardHandles& handles);
  // Takes fd, which must be a terminal. Without reads_keys (standard input redirected) the
  // terminal only shows the screen: no echo and no line editing, its signal keys left on.
  bool Open(int fd, bool reads_keys = true);

  // Raw mode, signal handlers, the size, the cursor position and shape (asked with one bounded
  // wait); a size of 0 is asked of the terminal too.
  TerminalInfo Query() override;
  bool TakeResize(TerminalInfo& now) override;
  void SetScrollRegion(int top, int bottom) override;
  void PutCells(int row, int column, const uint8_t* chars, size_t count) override;
  void ScrollUp(int top, int bottom) override;
  void BlankRect(int top, int left, int bottom, int right) override;
  void PlaceCursor(int row, int column) override;
  void SetCursorShape(CursorShape shape) override;
  void Bell() override;
  void Flush() override;
  void Release() override;

  int ReadByte(int timeout_ms) override;
  void DiscardInput() override;

  const TerminalStats& stats() const { return stats_; }
  bool utf8() const { return utf8_; }
  // The terminal's erase character as found before raw mode (what its Backspace key sends);
  // 0 when it has none, 0x7F (the usual one) when raw mode was never entered.
  uint8_t erase_character() const { return raw_ ? saved_.c_cc[VERASE] : 0x7F; }

 private:
  static constexpr size_t kOutputSize = 8192;
  static constexpr size_t kInputSize = 4096;
  // The part of the screen whose cells are remembered; the line width is at most 80.
  static constexpr int kShadowRows = 256;
  static constexpr int kShadowColumns = 80;

  // What the program has drawn where, so that a screen that others wrote on while the program
  // was stopped can be drawn again as it was.
  struct Shadow {
    uint8_t cell[kShadowRows][kShadowColumns] = {};
    bool drawn[kShadowRows][kShadowColumns] = {};
  };

  void Append(const char* bytes, size_t count);
  void AppendAsIs(const char* bytes, size_t count);
  void AppendNumber(int value);
  void AppendCsi(int a, int b, char final_byte);
  void AppendGlyph(uint8_t c);
  void MoveTo(int row, int column);
  void SendMove();
  bool ShowsPlainCells(int row, int column, int count) const;
  bool Shows(int row, int column, uint8_t c) const;
  void ShowAtWantedPlace();
  void WriteOut(const char* bytes, size_t count);
  void WriteBuffered();  // hands the buffer to the terminal and empties it
  void DrawCells(int row, int column, const uint8_t* chars, size_t count);
  void Remember(int row, int column, const uint8_t* chars, size_t count);
  void RememberBlanks(int row, int left, int right);
  void RememberScroll(int top, int bottom);
  void CatchUp();
  void ShiftShadowUp(int count);
  void Repaint();
  void EraseBehindCursor();
  void EnterRawMode();
  bool ReadSize();
  void AskTerminal(TerminalInfo& info, bool shape, bool size);
  bool AwaitCursorReport(long deadline, int& row, int& column);
  void LearnCursor(TerminalInfo& info);
  enum class Fill { Got, TimedOut, Interrupted, Gone };
  Fill FillInput(int timeout_ms);
  void UndoCookedEnter(size_t from, size_t count);
  bool TakeCursorReport(int& row, int& column);
  bool TakeShapeReport(bool keep);
  void DropLateReport();
  int PopInput();
  int NextQueuedByte();
  void Take(int fd, bool reads_keys);
  bool Inside(int row, int column) const {
    return row >= 1 && row <= rows_ && column >= 1 && column <= columns_;
  }

  int opened_fd_ = -1;  // the standard handle the terminal was found on
  int fd_ = -1;         // that handle, or the same terminal opened again both ways
  bool raw_ = false;
  bool reads_keys_ = true;
  bool released_ = false;
  bool utf8_ = false;
  termios saved_{};
  int rows_ = 25;
  int columns_ = 80;

  // Where the terminal's cursor is as far as we know, and where it is wanted.
  bool position_known_ = false;
  int row_ = 1;
  int column_ = 1;
  bool move_owed_ = false;  // a move noted and not yet sent, to (move_row_, move_column_)
  int move_row_ = 1;
  int move_column_ = 1;
  bool carriage_return_ = true;  // a carriage return reaches the terminal as such
  int wanted_row_ = 0;           // 0: nobody has placed it yet
  int wanted_column_ = 0;
  bool visible_ = true;  // the cursor as the terminal shows it
  int style_ = 0;        // the cursor style set; 0: as found
  int saved_style_ = 0;  // the style the terminal reported at start; 0, its default, without one
  bool colours_reset_ = false;
  int late_reports_ = 0;         // cursor reports asked for that did not come in time
  bool late_shape_ = false;      // the shape question went unanswered in time
  size_t cooked_left_ = 0;       // bytes still to read that were queued under the cooked settings
  bool resize_pending_ = false;  // continued at another size: a resize for the driver
  Shadow shadow_;

  char out_[kOutputSize] = {};
  size_t out_length_ = 0;
  uint8_t in_[kInputSize] = {};
  size_t in_start_ = 0;
  size_t in_end_ = 0;
  TerminalStats stats_;
};

// Standard input read while the terminal shows the screen: what has been gathered for the
// screen is written out before each read of the input, which may wait. A byte the input has
// already read ahead is taken without one.
class FlushingSource final : public ByteSource {
 public:
  FlushingSource(ByteSource& input, ScreenBackend& screen) : input_(input), screen_(screen) {}
  int Get() override {
    if (input_.ReadAhead() == input_.ReadAheadEnd()) screen_.Flush();
    return input_.Next();
  }
  void GiveBackUnread() override { input_.GiveBackUnread(); }

 private:
  ByteSource& input_;
  ScreenBackend& screen_;
};

}  // namespace kestrel
