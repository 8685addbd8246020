// SPDX-License-Identifier: MIT
#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/glyphs.h"
#include "platform/terminal_signals.h"

namespace kestrel {
namespace {

// A terminal that has not answered the cursor question by then is taken not to answer.
constexpr int kCursorReportWaitMs = 500;
// How long the rest of a late answer may take once its first bytes have come.
constexpr int kReportRestWaitMs = 200;
// Cursor styles: a blinking underline while overwriting, a blinking block while inserting.
constexpr int kUnderlineStyle = 3;
constexpr int kBlockStyle = 1;
constexpr int kLastStyle = 6;  // the styles a terminal can report, 0 (its default) to 6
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

long NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1'000'000L;
}

int StyleFor(CursorShape shape) {
  return shape == CursorShape::Insert ? kBlockStyle : kUnderlineStyle;
}

// Parses "ESC [ row ; column R" at p; returns its length, or 0 when there is none there.
size_t CursorReportAt(const uint8_t* p, size_t available, int& row, int& column) {
  size_t i = 0;
  if (available < 6 || p[i++] != kEsc || p[i++] != '[') return 0;
  int numbers[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    size_t first = i;
    while (i < available && p[i] >= '0' && p[i] <= '9' && i - first < 5)
      numbers[k] = numbers[k] * 10 + (p[i++] - '0');
    uint8_t separator = k == 0 ? ';' : 'R';
    if (i == first || i >= available || p[i++] != separator) return 0;
  }
  row = numbers[0];
  column = numbers[1];
  return i;
}

// The style in the text of a shape answer: digits (none for 0), then " q"; -1 for other text.
int StyleInReport(const uint8_t* text, size_t length) {
  if (length < 2 || text[length - 2] != ' ' || text[length - 1] != 'q') return -1;
  int value = 0;
  for (size_t k = 0; k + 2 < length; ++k) {
    if (text[k] < '0' || text[k] > '9' || value > kLastStyle) return -1;
    value = value * 10 + (text[k] - '0');
  }
  return value <= kLastStyle ? value : -1;
}

// Parses an answer to the shape question, "ESC P 1 $ r Ps SP q ESC \\", at p (older xterms say
// 0 where newer ones say 1, and either for a question they do not know, with no text); returns
// its length, or 0 when there is none there. style is the style reported, -1 for none.
size_t ShapeReportAt(const uint8_t* p, size_t available, int& style) {
  constexpr size_t kLongest = 16;
  if (available < 7 || p[0] != kEsc || p[1] != 'P' || (p[2] != '0' && p[2] != '1') || p[3] != '$' ||
      p[4] != 'r')
    return 0;
  size_t end = 5;
  while (end + 1 < available && end < kLongest && !(p[end] == kEsc && p[end + 1] == '\\')) ++end;
  if (end + 1 >= available || p[end] != kEsc || p[end + 1] != '\\') return 0;
  style = StyleInReport(p + 5, end - 5);
  return end + 2;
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

// Whether the bytes could be the first part of an answer not yet complete: ESC [ digits and
// one semicolon (a cursor report), or ESC P and what may follow it (a shape answer).
bool MayStartReport(const uint8_t* p, size_t available) {
  if (available == 0 || p[0] != kEsc) return false;
  if (available == 1) return true;
  if (p[1] == 'P') return available < 16;
  if (p[1] != '[') return false;
  int separators = 0;
  for (size_t i = 2; i < available; ++i) {
    if (p[i] == ';' && ++separators == 1) continue;
    if (p[i] < '0' || p[i] > '9') return false;
  }
  return true;
}

// The terminal is read and written through fd itself, unless fd was opened one way only (as by
// "> /dev/tty" or "< /dev/tty"); then through the same terminal opened again both ways. The
// copy is kept above the standard handles: opened onto a closed standard input or output, it
// would make that handle look like a terminal rather than redirected.
int BothWays(int fd) {
  if ((fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDWR) return fd;
  char name[256] = {};
  int reopened =
      ttyname_r(fd, name, sizeof name) == 0 ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
  if (reopened >= 0 && reopened <= 2) {
    int high = fcntl(reopened, F_DUPFD_CLOEXEC, 3);
    close(reopened);
    reopened = high;
  }
  return reopened >= 0 ? reopened : fd;
}

// Bytes typed ahead were translated as they arrived, by the settings the terminal had then: with
// ICRNL (and neither IGNCR nor INLCR) the Enter key's carriage return became a line feed, which
// raw mode would take for Ctrl+J.
bool CookedEnterIsLineFeed(const termios& settings) {
  return (settings.c_iflag & ICRNL) != 0 && (settings.c_iflag & (IGNCR | INLCR)) == 0;
}

// With keys read: no echo, no line editing, no signals from keys, no flow control, a carriage
// return stays a carriage return. With keys not read: only what drawing and the terminal's
// answers need (no echo, no line editing); the signal keys act as the user expects, and
// NOFLSH keeps an ignored Ctrl+C from throwing away output on its way to the screen.
termios RawSettings(const termios& saved, bool reads_keys) {
  termios raw = saved;
  if (reads_keys) {
    raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
  } else {
    raw.c_lflag &= ~(ECHO | ECHONL | ICANON);
    raw.c_lflag |= NOFLSH;
  }
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

// The shape is asked where the terminal understands the question; the Linux console would
// show the question's text.
bool ShapeAskable() {
  const char* term = std::getenv("TERM");
  return term == nullptr || std::strncmp(term, "linux", 5) != 0;
}

}  // namespace

Terminal::Terminal() = default;
Terminal::~Terminal() { Release(); }

bool Terminal::Open(const StandardHandles& handles) {
  if (handles.output_is_terminal) {
    Take(1, handles.input_is_terminal);
  } else if (handles.input_is_terminal) {
    Take(0, true);
  } else {
    return false;
  }
  return true;
}

bool Terminal::Open(int fd, bool reads_keys) {
  if (isatty(fd) != 1) return false;
  Take(fd, reads_keys);
  return true;
}

void Terminal::Take(int fd, bool reads_keys) {
  opened_fd_ = fd;
  reads_keys_ = reads_keys;
  fd_ = BothWays(fd);
  utf8_ = LocaleIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
}

// TCSANOW keeps whatever has been typed ahead. What was queued then (in canonical mode only the
// finished lines count, and an unfinished one holds no line end) is read with the cooked
// Enter undone.
void Terminal::EnterRawMode() {
  if (raw_ || tcgetattr(fd_, &saved_) != 0) return;
  termios raw = RawSettings(saved_, reads_keys_);
  int queued = 0;
  if (ioctl(fd_, FIONREAD, &queued) != 0) queued = 0;
  if (tcsetattr(fd_, TCSANOW, &raw) != 0) return;
  raw_ = true;
  // Output settings that would turn a carriage return into a line feed, or drop it.
  carriage_return_ = (saved_.c_oflag & OPOST) == 0 || (saved_.c_oflag & (OCRNL | ONOCR)) == 0;
  if (reads_keys_ && CookedEnterIsLineFeed(saved_)) cooked_left_ = static_cast<size_t>(queued);
  ArmTerminalRestore(fd_, saved_, raw);
}

// False when the system does not know the size (a serial line, some containers say 0 x 0).
bool Terminal::ReadSize() {
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return false;
  rows_ = size.ws_row;
  columns_ = size.ws_col;
  return true;
}

// Waits until the deadline for the next cursor report; keys typed before or meanwhile stay
// queued.
bool Terminal::AwaitCursorReport(long deadline, int& row, int& column) {
  for (;;) {
    if (TakeCursorReport(row, column)) return true;
    long left = deadline - NowMs();
    if (left <= 0) return false;
    Fill filled = FillInput(static_cast<int>(left));
    if (filled != Fill::Got && filled != Fill::Interrupted) return false;
  }
}

// The questions go out in one write and a terminal answers them in order: the cursor shape
// (when asked), where the cursor is, and (when the size is not known) where a cursor sent to
// row and column 999 stops, which is the last row and column; the cursor is then put back.
// Once the position has come, a shape answer that has not come before it is not coming. All
// of it shares one bounded wait. Without a position the cursor is taken to be at the start of
// the last row, as after a command typed at the foot of the screen: the first output then
// scrolls rather than writing over what is shown.
void Terminal::AskTerminal(TerminalInfo& info, bool shape, bool size) {
  Flush();
  if (shape) Append(kAskShape, sizeof kAskShape - 1);
  Append(kAskCursor, sizeof kAskCursor - 1);
  if (size) Append(kAskSize, sizeof kAskSize - 1);
  WriteBuffered();
  long deadline = NowMs() + kCursorReportWaitMs;
  position_known_ = AwaitCursorReport(deadline, info.cursor_row, info.cursor_column);
  if (!position_known_) ++late_reports_;
  late_shape_ = late_shape_ || (shape && !position_known_);
  if (shape && position_known_) TakeShapeReport(true);
  if (size) {
    int rows = 0;
    int columns = 0;
    if (position_known_ && AwaitCursorReport(deadline, rows, columns)) {
      rows_ = rows;
      columns_ = columns;
    } else {
      ++late_reports_;
    }
    info.rows = rows_;
    info.columns = columns_;
    if (!position_known_) info.cursor_row = rows_;
  }
  row_ = info.cursor_row;
  column_ = info.cursor_column;
}

TerminalInfo Terminal::Query() {
  EnterRawMode();
  bool size_known = ReadSize();
  TerminalInfo info{rows_, columns_, rows_, 1};
  AskTerminal(info, ShapeAskable(), !size_known);
  return info;
}

// Where the terminal's cursor is, when it says so.
void Terminal::LearnCursor(TerminalInfo& info) { AskTerminal(info, false, false); }

bool Terminal::TakeResize(TerminalInfo& now) {
  CatchUp();
  bool resized = TakeResizeSignal();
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
void Terminal::CatchUp() {
  if (!raw_ || !TakeContinueSignal()) return;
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

void Terminal::ShiftShadowUp(int count) {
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
void Terminal::EraseBehindCursor() {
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

void Terminal::Repaint() {
  bool shown = visible_;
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

// Waits up to timeout_ms (-1: without limit) for input and queues what came. A signal that cuts
// the wait short is Interrupted; a full queue, like a terminal that is gone, takes no more.
Terminal::Fill Terminal::FillInput(int timeout_ms) {
  if (in_start_ > 0) {
    std::memmove(in_, in_ + in_start_, in_end_ - in_start_);
    in_end_ -= in_start_;
    in_start_ = 0;
  }
  if (in_end_ == kInputSize) return Fill::Gone;
  pollfd ready{fd_, POLLIN, 0};
  int polled = poll(&ready, 1, timeout_ms);
  if (polled < 0) return errno == EINTR ? Fill::Interrupted : Fill::Gone;
  if (polled == 0) return Fill::TimedOut;
  if ((ready.revents & POLLIN) == 0) return Fill::Gone;
  ssize_t got = read(fd_, in_ + in_end_, kInputSize - in_end_);
  if (got > 0) {
    UndoCookedEnter(in_end_, static_cast<size_t>(got));
    in_end_ += static_cast<size_t>(got);
    return Fill::Got;
  }
  return got < 0 && (errno == EINTR || errno == EAGAIN) ? Fill::Interrupted : Fill::Gone;
}

bool Terminal::TakeCursorReport(int& row, int& column) {
  for (size_t i = in_start_; i < in_end_; ++i) {
    size_t length = CursorReportAt(in_ + i, in_end_ - i, row, column);
    if (length == 0) continue;
    std::memmove(in_ + i, in_ + i + length, in_end_ - i - length);
    in_end_ -= length;
    return true;
  }
  return false;
}

// Takes an answer to the shape question out of the input; the style it reports is kept only
// when keep is set.
bool Terminal::TakeShapeReport(bool keep) {
  for (size_t i = in_start_; i < in_end_; ++i) {
    int style = -1;
    size_t length = ShapeReportAt(in_ + i, in_end_ - i, style);
    if (length == 0) continue;
    std::memmove(in_ + i, in_ + i + length, in_end_ - i - length);
    in_end_ -= length;
    if (keep && style >= 0) {
      saved_style_ = style;
      NoteSavedCursorStyle(style);
    }
    return true;
  }
  return false;
}

// Answers that came after the wait for them are not keys, and a late shape is not used.
void Terminal::DropLateReport() {
  int row = 0;
  int column = 0;
  while (late_reports_ > 0 && TakeCursorReport(row, column)) --late_reports_;
  if (late_shape_ && TakeShapeReport(false)) late_shape_ = false;
}

// The first bytes read were queued before raw mode: their Enter is a carriage return again.
void Terminal::UndoCookedEnter(size_t from, size_t count) {
  size_t cooked = std::min(count, cooked_left_);
  for (size_t i = from; i < from + cooked; ++i) {
    if (in_[i] == '\n') in_[i] = '\r';
  }
  cooked_left_ -= cooked;
}

int Terminal::PopInput() { return in_[in_start_++]; }

// A late answer may come in pieces: while one is owed, queued bytes that could be the start of
// one wait a little for the rest before they count as keys. -1 when nothing is left.
int Terminal::NextQueuedByte() {
  for (;;) {
    bool owed = late_reports_ > 0 || late_shape_;
    if (owed) DropLateReport();
    if (in_start_ == in_end_) return -1;
    if (!owed || !MayStartReport(in_ + in_start_, in_end_ - in_start_)) return PopInput();
    if (FillInput(kReportRestWaitMs) != Fill::Got) return PopInput();
  }
}

int Terminal::ReadByte(int timeout_ms) {
  if (in_start_ < in_end_) {
    int byte = NextQueuedByte();
    if (byte >= 0) return byte;
  }
  if (timeout_ms != 0) Flush();
  long deadline = NowMs() + timeout_ms;
  for (;;) {
    long left = timeout_ms < 0 ? -1 : std::max(0L, deadline - NowMs());
    switch (FillInput(static_cast<int>(left))) {
      case Fill::Got: {
        int byte = NextQueuedByte();
        if (byte >= 0) return byte;
        continue;
      }
      case Fill::Interrupted:
        Flush();  // after a stop, the screen drawn again while the key is still awaited
        continue;
      case Fill::TimedOut:
        return -1;
      case Fill::Gone:
        return -2;
    }
  }
}

void Terminal::DiscardInput() {
  in_start_ = in_end_ = 0;
  cooked_left_ = 0;
  tcflush(fd_, TCIFLUSH);
}

// Whatever is sent goes where the cursor is wanted: a move still owed is sent first.
void Terminal::Append(const char* bytes, size_t count) {
  if (move_owed_) SendMove();
  AppendAsIs(bytes, count);
}

// A full buffer is written out as it stands: flushing here would draw (the cursor, a redraw
// after a continue) in the middle of what is being appended.
void Terminal::AppendAsIs(const char* bytes, size_t count) {
  if (out_length_ + count > kOutputSize) WriteBuffered();
  if (count > kOutputSize) return WriteOut(bytes, count);
  std::memcpy(out_ + out_length_, bytes, count);
  out_length_ += count;
}

void Terminal::WriteBuffered() {
  WriteOut(out_, out_length_);
  out_length_ = 0;
}

void Terminal::AppendNumber(int value) {
  char digits[10];
  Append(digits, WriteDecimal(value, digits));
}

// CSI a ; b final, with b left out when it is 0.
void Terminal::AppendCsi(int a, int b, char final_byte) {
  Append("\x1b[", 2);
  AppendNumber(a);
  if (b > 0) {
    Append(";", 1);
    AppendNumber(b);
  }
  Append(&final_byte, 1);
}

void Terminal::AppendGlyph(uint8_t c) {
  char glyph[3];
  Append(glyph, EncodeGlyph(c, utf8_, glyph));
}

// A move is only noted; it is sent once something is drawn there or the output is handed over,
// so that successive moves cost one.
void Terminal::MoveTo(int row, int column) {
  move_owed_ = true;
  move_row_ = row;
  move_column_ = column;
}

// Rewriting the cells on the way moves right as well, where they are known to show plain
// characters and the last of them is not the row's last column.
bool Terminal::ShowsPlainCells(int row, int column, int count) const {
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
void Terminal::SendMove() {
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

void Terminal::ShowAtWantedPlace() {
  if (wanted_row_ > 0) MoveTo(wanted_row_, wanted_column_);
}

void Terminal::SetScrollRegion(int top, int bottom) {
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
  NoteScrollRegion(region ? top : 0, region ? bottom : 0);
  position_known_ = false;  // setting the region homes the cursor
}

void Terminal::DrawCells(int row, int column, const uint8_t* chars, size_t count) {
  MoveTo(row, column);
  bool plain = true;
  for (size_t i = 0; i < count; ++i) {
    AppendGlyph(chars[i]);
    plain = plain && chars[i] >= 0x20 && chars[i] < 0x7F;
  }
  column_ += static_cast<int>(count);
  // A glyph's width is the terminal's business, and the last column leaves it a pending wrap.
  if ((!plain && utf8_) || column_ > columns_) position_known_ = false;
}

void Terminal::Remember(int row, int column, const uint8_t* chars, size_t count) {
  if (row < 1 || row > kShadowRows || column < 1) return;
  for (size_t i = 0; i < count && column - 1 + static_cast<int>(i) < kShadowColumns; ++i) {
    shadow_.cell[row - 1][column - 1 + i] = chars[i];
    shadow_.drawn[row - 1][column - 1 + i] = true;
  }
}

void Terminal::RememberBlanks(int row, int left, int right) {
  if (row < 1 || row > kShadowRows) return;
  int end = std::min(right, kShadowColumns);
  for (int i = std::max(left, 1) - 1; i < end; ++i) {
    shadow_.cell[row - 1][i] = ' ';
    shadow_.drawn[row - 1][i] = true;
  }
}

// Rows top..bottom move up by one; the freed bottom row is blank.
void Terminal::RememberScroll(int top, int bottom) {
  int last = std::min(bottom, kShadowRows);
  for (int r = top; r < last; ++r) {
    std::memcpy(shadow_.cell[r - 1], shadow_.cell[r], kShadowColumns);
    std::memcpy(shadow_.drawn[r - 1], shadow_.drawn[r], kShadowColumns);
  }
  if (bottom <= kShadowRows) RememberBlanks(bottom, 1, std::min(columns_, kShadowColumns));
}

bool Terminal::Shows(int row, int column, uint8_t c) const {
  return row <= kShadowRows && column <= kShadowColumns && shadow_.drawn[row - 1][column - 1] &&
         shadow_.cell[row - 1][column - 1] == c;
}

// Cells that already show what is drawn are left as they are; only the others are sent.
void Terminal::PutCells(int row, int column, const uint8_t* chars, size_t count) {
  if (!Inside(row, column)) return;
  count = std::min(count, static_cast<size_t>(columns_ - column + 1));
  for (size_t i = 0; i < count;) {
    size_t first = i;
    while (i < count && !Shows(row, column + static_cast<int>(i), chars[i])) ++i;
    if (i > first) DrawCells(row, column + static_cast<int>(first), chars + first, i - first);
    while (i < count && Shows(row, column + static_cast<int>(i), chars[i])) ++i;
  }
  Remember(row, column, chars, count);
  if (row == rows_ && rows_ > 1) NoteBottomRowDrawn(row);
}

void Terminal::ScrollUp(int top, int bottom) {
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
void Terminal::BlankRect(int top, int left, int bottom, int right) {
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
    if (row == rows_ && left == 1) NoteBottomRowDrawn(0);
  }
}

// The terminal's cursor follows the logical one even while hidden, so that after a resize the
// terminal can say where that place went.
void Terminal::PlaceCursor(int row, int column) {
  wanted_row_ = std::clamp(row, 1, rows_);
  wanted_column_ = std::clamp(column, 1, columns_);
  MoveTo(wanted_row_, wanted_column_);
}

void Terminal::SetCursorShape(CursorShape shape) {
  if (shape == CursorShape::Hidden) {
    if (visible_) Append("\x1b[?25l", 6);
    visible_ = false;
    NoteCursorHidden(true);
    return;
  }
  // The shape found at start goes back as the terminal reported it (0, its default, when it
  // did not say); the styles of ours are never 0.
  int style = shape == CursorShape::Saved ? 0 : StyleFor(shape);
  if (style != style_) {
    AppendCsi(style == 0 ? saved_style_ : style, 0, ' ');
    Append("q", 1);
    style_ = style;
    NoteCursorStyle(style);
  }
  ShowAtWantedPlace();
  if (!visible_) Append("\x1b[?25h", 6);
  visible_ = true;
  NoteCursorHidden(false);
}

void Terminal::Bell() { Append("\a", 1); }

void Terminal::Flush() {
  CatchUp();
  if (visible_) ShowAtWantedPlace();
  if (move_owed_) SendMove();
  if (out_length_ > 0) WriteBuffered();
}

// One write call when the terminal takes it all; a terminal that is gone loses the rest.
void Terminal::WriteOut(const char* bytes, size_t count) {
  while (count > 0 && fd_ >= 0) {
    ssize_t written = write(fd_, bytes, count);
    ++stats_.writes;
    if (written > 0) {
      stats_.bytes += written;
      bytes += written;
      count -= static_cast<size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN) {
      pollfd ready{fd_, POLLOUT, 0};
      if (poll(&ready, 1, 1000) > 0) continue;
    }
    return;
  }
}

void Terminal::Release() {
  if (released_ || fd_ < 0) return;
  released_ = true;
  Flush();
  if (raw_) tcsetattr(fd_, TCSANOW, &saved_);
  DisarmTerminalRestore();
  if (fd_ != opened_fd_) close(fd_);
}

}  // namespace kestrel
