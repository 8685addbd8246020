// SPDX-License-Identifier: MIT
#include "terminal_encoding/screen_encoder.h"

#include <algorithm>
#include <cstring>

#include "terminal_encoding/glyphs.h"
#include "terminal_encoding/restore_sequences.h"

namespace kestrel {
namespace {

// A terminal that has not answered the cursor question by then is taken not to answer.
constexpr int kCursorReportWaitMs = 500;
// How long the rest of a late answer may take once its first bytes have come.
constexpr int kReportRestWaitMs = 200;
// How long the rest of an answer nobody asked for may take: a terminal sends each answer in one
// piece, and a lone Esc key should not wait long.
constexpr int kAnswerRestWaitMs = 50;
constexpr char kEsc = '\x1b';

// The questions asked at start: the cursor style (DECRQSS for DECSCUSR), the cursor position,
// and the position of a cursor sent as far down and right as it goes, between a save and a
// restore of the cursor.
constexpr char kAskShape[] = "\x1bP$q q\x1b\\";
constexpr char kAskCursor[] = "\x1b[6n";
constexpr char kAskSize[] =
    "\x1b"
    "7\x1b[999;999H\x1b[6n\x1b"
    "8";

// An underline while overwriting, a block while inserting, in the styles of the kind.
int StyleFor(TerminalKind kind, CursorShape shape) {
  CursorStyles styles = CursorStylesOf(kind);
  return shape == CursorShape::Insert ? styles.block : styles.underline;
}

// A cursor move as sent: CSI a ; b final, each number left out when it is 0.
struct Move {
  char bytes[16] = {};
  size_t length = 0;
};

Move CsiMove(int a, int b, char final_byte) {
  Move move;
  move.bytes[move.length++] = kEsc;
  move.bytes[move.length++] = '[';
  if (a > 0) move.length += WriteDecimal(a, move.bytes + move.length);
  if (b > 0) {
    move.bytes[move.length++] = ';';
    move.length += WriteDecimal(b, move.bytes + move.length);
  }
  move.bytes[move.length++] = final_byte;
  return move;
}

}  // namespace

ScreenEncoder::ScreenEncoder(TerminalLink& link) : link_(link) {}

// The size as the device knows it; false when it does not.
bool ScreenEncoder::ReadSize() {
  int rows = 0;
  int columns = 0;
  if (!link_.ReadSize(rows, columns)) return false;
  rows_ = rows;
  columns_ = columns;
  return true;
}

// Waits up to timeout_ms (-1: without limit) for input and queues what came. A signal that cuts
// the wait short is Interrupted; a full queue, like a terminal that is gone, takes no more.
InputWait ScreenEncoder::FillInput(int timeout_ms) {
  size_t room = 0;
  uint8_t* tail = input_.Tail(room);
  if (room == 0) return InputWait::Gone;
  size_t got = 0;
  InputWait outcome = link_.Read(tail, room, timeout_ms, got);
  if (outcome == InputWait::Got) {
    input_.Added(got);
    last_input_ms_ = link_.NowMs();
    // Bytes that come after an open answer's rest could have are not its rest.
    if (last_input_ms_ - open_last_ms_ > kReportRestWaitMs) open_answer_ = AnswerKind::None;
  }
  return outcome;
}

// Takes an answer to the shape question out of the input; the style it reports is kept only
// when keep is set.
bool ScreenEncoder::TakeShapeReport(bool keep) {
  int style = -1;
  bool open = false;
  if (!input_.TakeStyleReport(style, &open)) return false;
  if (open) OpenAnswer(AnswerKind::String);
  if (keep && style >= 0) {
    notes_.saved_style = style;
    Note();
  }
  return true;
}

void ScreenEncoder::NoteBottomRow(int row) {
  notes_.bottom_row = row;
  Note();
}

void ScreenEncoder::DiscardInput() {
  input_.Clear();
  link_.DropPendingInput();
}

void ScreenEncoder::Release() {
  if (released_) return;
  released_ = true;
  Flush();
  link_.End();
}

// Waits until the deadline for the next cursor report; keys typed before or meanwhile stay
// queued.
bool ScreenEncoder::AwaitCursorReport(long deadline, int& row, int& column) {
  for (;;) {
    bool open = false;
    if (input_.TakeCursorReport(row, column, &open)) {
      if (open) OpenAnswer(AnswerKind::Report);
      return true;
    }
    long left = deadline - link_.NowMs();
    if (left <= 0) return false;
    InputWait filled = FillInput(static_cast<int>(left));
    if (filled != InputWait::Got && filled != InputWait::Interrupted) return false;
  }
}

// The questions go out in one write and a terminal answers them in order: the cursor shape
// (when asked), where the cursor is, and (when the size is not known) where a cursor sent to
// row and column 999 stops, which is the last row and column; the cursor is then put back.
// Once the position has come, a shape answer that has not come before it is not coming. All
// of it shares one bounded wait. Without a position the cursor is taken to be at the start of
// the last row, as after a command typed at the foot of the screen: the first output then
// scrolls rather than writing over what is shown.
void ScreenEncoder::AskTerminal(TerminalInfo& info, bool shape, bool size) {
  Flush();
  if (shape) Append(kAskShape, sizeof kAskShape - 1);
  Append(kAskCursor, sizeof kAskCursor - 1);
  if (size) Append(kAskSize, sizeof kAskSize - 1);
  WriteBuffered();
  long deadline = link_.NowMs() + kCursorReportWaitMs;
  // A report that does not hold a position (garbled, or 0) is an answer all the same: nothing
  // more is owed, but nothing is learnt either.
  int row = 0;
  int column = 0;
  bool answered = AwaitCursorReport(deadline, row, column);
  position_known_ = answered && row > 0;
  if (position_known_) {
    info.cursor_row = row;
    info.cursor_column = column;
  }
  if (!answered) ++late_reports_;
  late_shape_ = late_shape_ || (shape && !answered);
  if (shape && answered) TakeShapeReport(true);
  if (size) {
    int rows = 0;
    int columns = 0;
    if (!answered || !AwaitCursorReport(deadline, rows, columns)) {
      ++late_reports_;
    } else if (rows > 0) {  // a size of 0 is no size: as when there is no answer
      rows_ = rows;
      columns_ = columns;
    }
    info.rows = rows_;
    info.columns = columns_;
    if (!position_known_) info.cursor_row = rows_;
  }
  row_ = info.cursor_row;
  column_ = info.cursor_column;
}

TerminalInfo ScreenEncoder::Query() {
  if (dumb()) return PlainQuery();
  LinkStart start = link_.Begin();
  if (start.taken) {
    taken_ = true;
    carriage_return_ = start.carriage_return;
  }
  bool size_known = ReadSize();
  TerminalInfo info{rows_, columns_, rows_, 1};
  AskTerminal(info, options_.kind != TerminalKind::LinuxConsole, !size_known);
  return info;
}

// Where the terminal's cursor is, when it says so.
void ScreenEncoder::LearnCursor(TerminalInfo& info) { AskTerminal(info, false, false); }

bool ScreenEncoder::TakeResize(TerminalInfo& now) {
  if (dumb()) return PlainTakeResize(now);
  CatchUp();
  bool resized = link_.TakeResizeEvent();
  if (resize_pending_) {  // already drawn again at the new size, around the program's cursor
    resize_pending_ = false;
    now = {rows_, columns_, wanted_row_ > 0 ? wanted_row_ : std::min(row_, rows_), 1};
    return true;
  }
  if (!resized) return false;
  shadow_ = Shadow{};  // the terminal may have moved its text around
  ReadSize();
  now = {rows_, columns_, std::min(row_, rows_), 1};
  LearnCursor(now);
  return true;
}

// Continued after a stop: the shell may have written over the screen meanwhile, so what the
// program has drawn is drawn again where it was and the cursor put back. Continued at another
// size, the drawing moves up as far as the cursor's row must to stay above the bottom row, and
// the driver learns of the new size with the cursor there.
void ScreenEncoder::CatchUp() {
  if (!taken_ || !link_.TakeContinueEvent()) return;
  int rows = rows_;
  int columns = columns_;
  ReadSize();
  if (rows != rows_ || columns != columns_) {
    int window_bottom = std::max(1, rows_ - 1);
    ShiftShadowUp(std::max(0, wanted_row_ - window_bottom));
    resize_pending_ = true;
  }
  Repaint();
}

void ScreenEncoder::ShiftShadowUp(int count) {
  if (count <= 0) return;
  for (int r = 0; r < kShadowRows; ++r) {
    bool kept = r + count < kShadowRows;
    for (int c = 0; c < kShadowColumns; ++c) {
      shadow_.cell[r][c] = kept ? shadow_.cell[r + count][c] : ' ';
      shadow_.drawn[r][c] = kept && shadow_.drawn[r + count][c];
    }
  }
  wanted_row_ -= count;
}

// What others wrote behind the program's cursor and below it is taken away: the rest of the
// cursor's row from the last cell drawn there, and every row below.
// On a terminal taller than what is remembered, a cursor below that part is left as it is.
void ScreenEncoder::EraseBehindCursor() {
  int row = wanted_row_;
  if (row <= 0 || row > kShadowRows) return;
  int last = 0;
  for (int c = 0; c < std::min(columns_, kShadowColumns); ++c) {
    if (shadow_.drawn[row - 1][c]) last = c + 1;
  }
  if (last < columns_) {
    MoveTo(row, last + 1);
    Append("\x1b[K", 3);
  }
  if (row < rows_) {
    MoveTo(row + 1, 1);
    Append("\x1b[J", 3);
  }
}

void ScreenEncoder::Repaint() {
  bool shown = !notes_.hidden;
  if (shown) Append("\x1b[?25l", 6);
  position_known_ = false;
  EraseBehindCursor();
  int rows = std::min(rows_, kShadowRows);
  int columns = std::min(columns_, kShadowColumns);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns;) {
      if (!shadow_.drawn[r][c]) {
        ++c;
        continue;
      }
      int end = c;
      while (end < columns && shadow_.drawn[r][end]) ++end;
      DrawCells(r + 1, c + 1, shadow_.cell[r] + c, static_cast<size_t>(end - c));
      c = end;
    }
  }
  ShowAtWantedPlace();
  if (shown) Append("\x1b[?25h", 6);
}

// Answers that came after the wait for them are not keys, and a late shape is not used.
void ScreenEncoder::DropLateReport() {
  int row = 0;
  int column = 0;
  bool open = false;
  while (late_reports_ > 0 && input_.TakeCursorReport(row, column, &open)) --late_reports_;
  if (open) OpenAnswer(AnswerKind::Report);
  if (late_shape_ && TakeShapeReport(false)) late_shape_ = false;
}

// The terminal's answers are never keys: one in front of the queue is dropped whole, however
// it came (late, twice, unasked, garbled, with control bytes inside). One that may still be
// coming waits a little for its rest, longer while an answer is owed; what then still is none
// is keys. -1 when nothing is left.
int ScreenEncoder::NextQueuedByte() {
  for (;;) {
    bool owed = late_reports_ > 0 || late_shape_;
    if (open_answer_ != AnswerKind::None) {
      DropRestOfOpenAnswer(owed);
      continue;
    }
    if (owed) DropLateReport();
    if (open_answer_ != AnswerKind::None) continue;  // a late answer that goes on
    if (input_.empty()) return -1;
    Answer front = input_.AnswerInFront(false, owed);
    if (front.kind == AnswerKind::Partial) {
      int wait = RestWait(owed);
      if (wait > 0 && FillInput(wait) == InputWait::Got) continue;
      front = input_.AnswerInFront(true, owed);
    }
    if (front.kind == AnswerKind::None) return input_.Pop();
    input_.Drop(front.length);
    if (front.open) OpenAnswer(front.kind);
    if (front.kind == AnswerKind::Report && late_reports_ > 0) --late_reports_;
    if (front.kind == AnswerKind::String) late_shape_ = false;
  }
}

// An answer longer than what is looked at goes on being dropped up to its end; when its rest
// does not come in time, it has ended.
void ScreenEncoder::DropRestOfOpenAnswer(bool owed) {
  AnswerRest rest = input_.RestOfAnswer(open_answer_);
  input_.Drop(rest.length);
  if (rest.ended) {
    open_answer_ = AnswerKind::None;
    return;
  }
  if (rest.length > 0) open_last_ms_ = last_input_ms_;
  int wait = RestWait(owed);
  if (wait <= 0 || FillInput(wait) != InputWait::Got) open_answer_ = AnswerKind::None;
}

void ScreenEncoder::OpenAnswer(AnswerKind kind) {
  open_answer_ = kind;
  open_last_ms_ = last_input_ms_;
}

// What is left of the time the rest of an answer may take, counted from its last byte: bytes
// that come later are not its rest, even when nobody was reading meanwhile.
int ScreenEncoder::RestWait(bool owed) {
  long allowed = owed ? kReportRestWaitMs : kAnswerRestWaitMs;
  return static_cast<int>(std::max(0L, allowed - (link_.NowMs() - last_input_ms_)));
}

// Keys that are there already are taken before the screen is brought up to date, so that a
// paste is drawn as a whole rather than key by key, also from a link that hands over one byte
// at a time.
int ScreenEncoder::ReadByte(int timeout_ms) {
  int byte = ReadTerminalByte(timeout_ms);
  return dumb() ? PlainKey(byte, timeout_ms) : byte;
}

int ScreenEncoder::ReadTerminalByte(int timeout_ms) {
  if (!input_.empty()) {
    int byte = NextQueuedByte();
    if (byte >= 0) return byte;
  }
  if (timeout_ms != 0 && FillInput(0) == InputWait::Got) {
    int byte = NextQueuedByte();
    if (byte >= 0) return byte;
  }
  if (timeout_ms != 0) Flush();
  long deadline = link_.NowMs() + timeout_ms;
  for (;;) {
    long left = timeout_ms < 0 ? -1 : std::max(0L, deadline - link_.NowMs());
    switch (FillInput(static_cast<int>(left))) {
      case InputWait::Got: {
        int byte = NextQueuedByte();
        if (byte >= 0) return byte;
        continue;
      }
      case InputWait::Interrupted:
        Flush();  // after a stop, the screen drawn again while the key is still awaited
        continue;
      case InputWait::TimedOut:
        return -1;
      case InputWait::Gone:
        return -2;
    }
  }
}

// Whatever is sent goes where the cursor is wanted: a move still owed is sent first.
void ScreenEncoder::Append(const char* bytes, size_t count) {
  if (move_owed_) SendMove();
  AppendAsIs(bytes, count);
}

// A full buffer is written out as it stands: flushing here would draw (the cursor, a redraw
// after a continue) in the middle of what is being appended.
void ScreenEncoder::AppendAsIs(const char* bytes, size_t count) {
  if (out_length_ + count > kOutputSize) WriteBuffered();
  if (count > kOutputSize) return link_.Write(bytes, count);
  std::memcpy(out_ + out_length_, bytes, count);
  out_length_ += count;
}

void ScreenEncoder::WriteBuffered() {
  link_.Write(out_, out_length_);
  out_length_ = 0;
}

void ScreenEncoder::AppendNumber(int value) {
  char digits[10];
  Append(digits, WriteDecimal(value, digits));
}

// CSI a ; b final, with b left out when it is 0.
void ScreenEncoder::AppendCsi(int a, int b, char final_byte) {
  Append("\x1b[", 2);
  AppendNumber(a);
  if (b > 0) {
    Append(";", 1);
    AppendNumber(b);
  }
  Append(&final_byte, 1);
}

void ScreenEncoder::AppendGlyph(uint8_t c) {
  char glyph[3];
  Append(glyph, EncodeGlyph(c, options_.utf8, glyph));
}

// A move is only noted; it is sent once something is drawn there or the output is handed over,
// so that successive moves cost one.
void ScreenEncoder::MoveTo(int row, int column) {
  move_owed_ = true;
  move_row_ = row;
  move_column_ = column;
}

// Rewriting the cells on the way moves right as well, where they are known to show plain
// characters and the last of them is not the row's last column.
bool ScreenEncoder::ShowsPlainCells(int row, int column, int count) const {
  if (row > kShadowRows || column + count > std::min(columns_, kShadowColumns)) return false;
  for (int c = column; c < column + count; ++c) {
    uint8_t cell = shadow_.cell[row - 1][c - 1];
    if (!shadow_.drawn[row - 1][c - 1] || cell < 0x20 || cell >= 0x7F) return false;
  }
  return true;
}

// The shortest form of the move owed, from where the terminal's cursor is: carriage return,
// backspaces or the cells rewritten for a few columns, CHA, CUB or CUF with a count on the
// same row, CUP for another row or wherever the cursor's place is not known. Explicit
// positioning whenever the terminal's idea of the cursor could differ from ours.
void ScreenEncoder::SendMove() {
  move_owed_ = false;
  int row = move_row_;
  int column = move_column_;
  if (position_known_ && row == row_ && column == column_) return;
  Move best;
  if (!position_known_ || row != row_) {
    best = CsiMove(row, column, 'H');
  } else {
    best = CsiMove(column, 0, 'G');
    int n = column - column_;
    Move relative = CsiMove(n > 0 ? (n > 1 ? n : 0) : (n < -1 ? -n : 0), 0, n > 0 ? 'C' : 'D');
    if (relative.length < best.length) best = relative;
    constexpr int kMostCells = 4;
    if (n < 0 && -n <= kMostCells && static_cast<size_t>(-n) < best.length) {
      best = Move{};
      for (int i = 0; i < -n; ++i) best.bytes[best.length++] = '\b';
    }
    if (n > 0 && n <= kMostCells && static_cast<size_t>(n) < best.length &&
        ShowsPlainCells(row, column_, n)) {
      best = Move{};
      for (int c = column_; c < column; ++c)
        best.bytes[best.length++] = static_cast<char>(shadow_.cell[row - 1][c - 1]);
    }
    if (column == 1 && carriage_return_ && best.length > 1) best = Move{{'\r'}, 1};
  }
  AppendAsIs(best.bytes, best.length);
  position_known_ = true;
  row_ = row;
  column_ = column;
}

void ScreenEncoder::ShowAtWantedPlace() {
  if (wanted_row_ > 0) MoveTo(wanted_row_, wanted_column_);
}

void ScreenEncoder::SetScrollRegion(int top, int bottom) {
  if (dumb()) return;  // a dumb terminal's lines all scroll
  if (!colours_reset_) {
    Append("\x1b[m", 3);  // every cell of ours in the default colours
    colours_reset_ = true;
  }
  bottom = std::min(bottom, rows_);
  bool whole = top <= 1 && bottom >= rows_;
  if (whole || top >= bottom) {
    Append("\x1b[r", 3);
  } else {
    AppendCsi(top, bottom, 'r');
  }
  bool region = !whole && top < bottom;
  notes_.region_top = region ? top : 0;
  notes_.region_bottom = region ? bottom : 0;
  Note();
  position_known_ = false;  // setting the region homes the cursor
}

void ScreenEncoder::DrawCells(int row, int column, const uint8_t* chars, size_t count) {
  MoveTo(row, column);
  bool plain = true;
  for (size_t i = 0; i < count; ++i) {
    AppendGlyph(chars[i]);
    plain = plain && chars[i] >= 0x20 && chars[i] < 0x7F;
  }
  column_ += static_cast<int>(count);
  // A glyph's width is the terminal's business, and the last column leaves it a pending wrap.
  if ((!plain && options_.utf8) || column_ > columns_) position_known_ = false;
}

void ScreenEncoder::Remember(int row, int column, const uint8_t* chars, size_t count) {
  if (row < 1 || row > kShadowRows || column < 1) return;
  for (size_t i = 0; i < count && column - 1 + static_cast<int>(i) < kShadowColumns; ++i) {
    shadow_.cell[row - 1][column - 1 + i] = chars[i];
    shadow_.drawn[row - 1][column - 1 + i] = true;
  }
}

void ScreenEncoder::RememberBlanks(int row, int left, int right) {
  if (row < 1 || row > kShadowRows) return;
  int end = std::min(right, kShadowColumns);
  for (int i = std::max(left, 1) - 1; i < end; ++i) {
    shadow_.cell[row - 1][i] = ' ';
    shadow_.drawn[row - 1][i] = true;
  }
}

// Rows top..bottom move up by one; the freed bottom row is blank.
void ScreenEncoder::RememberScroll(int top, int bottom) {
  int last = std::min(bottom, kShadowRows);
  for (int r = top; r < last; ++r) {
    std::memcpy(shadow_.cell[r - 1], shadow_.cell[r], kShadowColumns);
    std::memcpy(shadow_.drawn[r - 1], shadow_.drawn[r], kShadowColumns);
  }
  if (bottom <= kShadowRows) RememberBlanks(bottom, 1, std::min(columns_, kShadowColumns));
}

bool ScreenEncoder::Shows(int row, int column, uint8_t c) const {
  return row <= kShadowRows && column <= kShadowColumns && shadow_.drawn[row - 1][column - 1] &&
         shadow_.cell[row - 1][column - 1] == c;
}

// Cells that already show what is drawn are left as they are; only the others are sent.
void ScreenEncoder::PutCells(int row, int column, const uint8_t* chars, size_t count) {
  if (dumb()) return PlainPutCells(row, column, chars, count);
  if (!Inside(row, column)) return;
  count = std::min(count, static_cast<size_t>(columns_ - column + 1));
  for (size_t i = 0; i < count;) {
    size_t first = i;
    while (i < count && !Shows(row, column + static_cast<int>(i), chars[i])) ++i;
    if (i > first) DrawCells(row, column + static_cast<int>(first), chars + first, i - first);
    while (i < count && Shows(row, column + static_cast<int>(i), chars[i])) ++i;
  }
  Remember(row, column, chars, count);
  if (row == rows_ && rows_ > 1) NoteBottomRow(row);
}

void ScreenEncoder::ScrollUp(int top, int bottom) {
  if (dumb()) return PlainScrollUp(top, bottom);
  bottom = std::min(bottom, rows_);
  if (top >= bottom) {
    BlankRect(top, 1, top, columns_);
    return;
  }
  MoveTo(bottom, 1);
  Append("\033D", 2);  // index: at the region's foot the region scrolls up
  RememberScroll(top, bottom);
}

// Erase-characters leaves the cursor where it is; the end of a row is erased as such.
void ScreenEncoder::BlankRect(int top, int left, int bottom, int right) {
  if (dumb()) return PlainBlankRect(top, left, bottom, right);
  bottom = std::min(bottom, rows_);
  right = std::min(right, columns_);
  if (left < 1 || left > right) return;
  for (int row = std::max(top, 1); row <= bottom; ++row) {
    MoveTo(row, left);
    if (right == columns_) {
      Append("\x1b[K", 3);
    } else {
      AppendCsi(right - left + 1, 0, 'X');
    }
    RememberBlanks(row, left, right);
    if (row == rows_ && left == 1) NoteBottomRow(0);
  }
}

// The terminal's cursor follows the logical one even while hidden, so that after a resize the
// terminal can say where that place went.
void ScreenEncoder::PlaceCursor(int row, int column) {
  wanted_row_ = std::clamp(row, 1, rows_);
  wanted_column_ = std::clamp(column, 1, columns_);
  if (!dumb()) MoveTo(wanted_row_, wanted_column_);  // a dumb terminal's goes there at a flush
}

void ScreenEncoder::SetCursorShape(CursorShape shape) {
  if (dumb()) {  // no sequence: a hidden cursor only stays where the output left it
    plain_.hidden = shape == CursorShape::Hidden;
    return;
  }
  if (shape == CursorShape::Hidden) {
    if (!notes_.hidden) Append("\x1b[?25l", 6);
    notes_.hidden = true;
    Note();
    return;
  }
  // The shape found at start goes back as the terminal reported it (0, its default, when it
  // did not say); the styles of ours are never 0.
  int style = shape == CursorShape::Saved ? 0 : StyleFor(options_.kind, shape);
  if (style != notes_.style) {
    char sequence[16];
    Append(sequence,
           WriteCursorStyle(options_.kind, style == 0 ? notes_.saved_style : style, sequence));
    notes_.style = style;
  }
  ShowAtWantedPlace();
  if (notes_.hidden) Append("\x1b[?25h", 6);
  notes_.hidden = false;
  Note();
}

void ScreenEncoder::Bell() { Append("\a", 1); }

void ScreenEncoder::Flush() {
  if (dumb()) return PlainFlush();
  CatchUp();
  if (!notes_.hidden) ShowAtWantedPlace();
  if (move_owed_) SendMove();
  if (out_length_ > 0) WriteBuffered();
}

}  // namespace kestrel
