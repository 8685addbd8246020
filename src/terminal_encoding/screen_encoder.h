// SPDX-License-Identifier: MIT
// The screen backend and key source of a terminal that takes ECMA-48 (xterm) control
// sequences, over whatever link carries its bytes: the driver's calls become sequences gathered
// in one buffer and written with one call per flush; a shadow of the screen lets what the
// program drew be drawn again; the answers to the questions asked at start are taken out of the
// input, and the keys typed around them keep their order. No system call of its own: the link
// (terminal_link.h) is the device.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ports/key_source.h"
#include "ports/screen_backend.h"
#include "terminal_encoding/input_queue.h"
#include "terminal_encoding/terminal_kind.h"
#include "terminal_encoding/terminal_link.h"

namespace kestrel {

// What the encoder must know of the terminal before its first call.
struct EncoderOptions {
  bool utf8 = false;  // glyphs go out in UTF-8, else as ASCII and stand-ins
  TerminalKind kind = TerminalKind::Xterm;
};

class ScreenEncoder final : public ScreenBackend, public KeySource {
 public:
  // Not constant: an encoder in static storage is built when it is first needed, and until
  // then its pages are not touched.
  explicit ScreenEncoder(TerminalLink& link);
  ~ScreenEncoder() override = default;
  ScreenEncoder(const ScreenEncoder&) = delete;
  ScreenEncoder& operator=(const ScreenEncoder&) = delete;

  void Configure(const EncoderOptions& options) {
    options_ = options;
    notes_.kind = options.kind;
  }

  // The device's settings for the run, the size, the cursor position and style (asked with one
  // bounded wait); a size of 0 is asked of the terminal too.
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

  bool utf8() const { return options_.utf8; }

 private:
  static constexpr size_t kOutputSize = 8192;
  // The part of the screen whose cells are remembered; the line width is at most 80.
  static constexpr int kShadowRows = 256;
  static constexpr int kShadowColumns = 80;

  // On a dumb terminal only the line its cursor is on can change: the model's row that line
  // shows, the terminal's cursor in it and what it shows.
  struct PlainLine {
    int row = 1;
    int column = 1;
    int shown = 0;  // cells shown, from column 1
    uint8_t cell[kShadowColumns] = {};
    bool hidden = false;                 // the driver's cursor is hidden: left where it is
    bool after_carriage_return = false;  // of the keys: the last one read was a CR
  };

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
  void WriteBuffered();  // hands the buffer to the link and empties it
  void DrawCells(int row, int column, const uint8_t* chars, size_t count);
  void Remember(int row, int column, const uint8_t* chars, size_t count);
  void RememberBlanks(int row, int left, int right);
  void RememberScroll(int top, int bottom);
  void CatchUp();
  void ShiftShadowUp(int count);
  void Repaint();
  void EraseBehindCursor();
  bool ReadSize();
  void AskTerminal(TerminalInfo& info, bool shape, bool size);
  bool AwaitCursorReport(long deadline, int& row, int& column);
  void LearnCursor(TerminalInfo& info);
  InputWait FillInput(int timeout_ms);
  int ReadTerminalByte(int timeout_ms);

  // The same calls on a dumb terminal (screen_encoder_plain.cpp): no control sequence at all.
  bool dumb() const { return options_.kind == TerminalKind::Dumb; }
  TerminalInfo PlainQuery();
  bool PlainTakeResize(TerminalInfo& now);
  void PlainPutCells(int row, int column, const uint8_t* chars, size_t count);
  void PlainScrollUp(int top, int bottom);
  void PlainBlankRect(int top, int left, int bottom, int right);
  void PlainFlush();
  int PlainKey(int byte, int timeout_ms);
  void PlainMoveTo(int row, int column);
  void PlainNewLines(int count);
  void PlainRewrite(int from, int to);
  void PlainRedraw();
  bool TakeShapeReport(bool keep);
  void DropLateReport();
  int NextQueuedByte();
  void DropRestOfOpenAnswer(bool owed);
  int RestWait(bool owed);
  void OpenAnswer(AnswerKind kind);
  void Note() { link_.NoteScreen(notes_); }
  void NoteBottomRow(int row);
  bool Inside(int row, int column) const {
    return row >= 1 && row <= rows_ && column >= 1 && column <= columns_;
  }

  TerminalLink& link_;
  EncoderOptions options_;
  bool taken_ = false;  // the link's settings are the program's
  bool released_ = false;
  int rows_ = 25;
  int columns_ = 80;

  // Where the terminal's cursor is as far as we know, and where it is wanted.
  bool position_known_ = false;
  int row_ = 1;
  int column_ = 1;
  bool move_owed_ = false;  // a move noted and not yet sent, to (move_row_, move_column_)
  int move_row_ = 1;
  int move_column_ = 1;
  bool carriage_return_ = true;     // a carriage return reaches the terminal as such
  bool line_feed_returns_ = false;  // a line feed reaches it as a new line, from column 1
  int wanted_row_ = 0;              // 0: nobody has placed it yet
  int wanted_column_ = 0;
  // The cursor as the terminal shows it (hidden or not, its style, the style found at start),
  // the scroll region and the key line's row: also what an abrupt end must undo.
  ScreenNotes notes_;
  bool colours_reset_ = false;
  int late_reports_ = 0;         // cursor reports asked for that did not come in time
  bool late_shape_ = false;      // the shape question went unanswered in time
  bool resize_pending_ = false;  // continued at another size: a resize for the driver
  Shadow shadow_;
  PlainLine plain_;

  char out_[kOutputSize] = {};
  size_t out_length_ = 0;
  InputQueue input_;
  AnswerKind open_answer_ = AnswerKind::None;  // an answer longer than looked at, still coming
  long last_input_ms_ = 0;                     // when the last bytes came, on the link's clock
  long open_last_ms_ = 0;                      // when the last bytes of the open answer came
};

}  // namespace kestrel
