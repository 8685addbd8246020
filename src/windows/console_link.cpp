// SPDX-License-Identifier: MIT
#include "windows/console_link.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "terminal_encoding/restore_sequences.h"
#include "windows/key_events.h"

namespace kestrel::windows {
namespace {

static_assert(control_key::kRightAlt == RIGHT_ALT_PRESSED &&
              control_key::kLeftAlt == LEFT_ALT_PRESSED &&
              control_key::kRightCtrl == RIGHT_CTRL_PRESSED &&
              control_key::kLeftCtrl == LEFT_CTRL_PRESSED && control_key::kShift == SHIFT_PRESSED &&
              control_key::kEnhanced == ENHANCED_KEY);
static_assert(virtual_key::kCancel == VK_CANCEL && virtual_key::kTab == VK_TAB &&
              virtual_key::kEscape == VK_ESCAPE && virtual_key::kClear == VK_CLEAR &&
              virtual_key::kMenu == VK_MENU && virtual_key::kPageUp == VK_PRIOR &&
              virtual_key::kPageDown == VK_NEXT && virtual_key::kEnd == VK_END &&
              virtual_key::kHome == VK_HOME && virtual_key::kLeft == VK_LEFT &&
              virtual_key::kUp == VK_UP && virtual_key::kRight == VK_RIGHT &&
              virtual_key::kDown == VK_DOWN && virtual_key::kInsert == VK_INSERT &&
              virtual_key::kDelete == VK_DELETE && virtual_key::kF1 == VK_F1 &&
              virtual_key::kF12 == VK_F12);

// The encoder's questions, which the console is not asked: where the cursor is,
// answered from the screen buffer, and the cursor's style, which a console does
// not report (the encoder then puts the console's default style back at the
// end, and the link the user's cursor size).
constexpr char kCursorQuestion[] = "\x1b[6n";
constexpr char kStyleQuestion[] = "\x1bP$q q\x1b\\";

constexpr DWORD kKeyInputMode = ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;
constexpr DWORD kKeptInputBits = ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE;
constexpr DWORD kScreenOutputMode =
    ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING | DISABLE_NEWLINE_AUTO_RETURN;

bool StartsWith(const char* bytes, size_t count, const char* text, size_t length) {
  return count >= length && std::memcmp(bytes, text, length) == 0;
}

// The length of the UTF-8 character that a lead byte starts; 1 for any other
// byte, which MultiByteToWideChar turns into a replacement character.
size_t Utf8Length(uint8_t lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

// How many bytes at the end of [bytes, bytes + count) start a character that
// goes on behind.
size_t CutOffTail(const char* bytes, size_t count) {
  for (size_t back = 1; back <= std::min<size_t>(count, 3); ++back) {
    auto byte = static_cast<uint8_t>(bytes[count - back]);
    if ((byte & 0xC0) == 0x80) continue;
    return Utf8Length(byte) > back ? back : 0;
  }
  return 0;
}

}  // namespace

bool ConsoleLink::Open(bool reads_keys) {
  reads_keys_ = reads_keys;
  output_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  input_ = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info;
  return output_ != INVALID_HANDLE_VALUE && input_ != INVALID_HANDLE_VALUE &&
         GetConsoleScreenBufferInfo(output_, &info) != 0;
}

LinkStart ConsoleLink::Begin(bool sequences) {
  if (saved_.saved) return {true, true};
  DWORD input_mode = 0;
  DWORD output_mode = 0;
  CONSOLE_CURSOR_INFO cursor{};
  GetConsoleMode(input_, &input_mode);
  GetConsoleMode(output_, &output_mode);
  GetConsoleCursorInfo(output_, &cursor);
  saved_ = {true, input_mode, output_mode, cursor.dwSize, cursor.bVisible != 0};
  // Keys one by one, unechoed, Ctrl+C among them, and the window's resizes as
  // events.
  if (reads_keys_) SetConsoleMode(input_, kKeyInputMode | (input_mode & kKeptInputBits));
  sequences_ = sequences;
  if (!sequences) return {true, true};
  DWORD screen_mode = kScreenOutputMode | (output_mode & ENABLE_WRAP_AT_EOL_OUTPUT);
  if (!SetConsoleMode(output_, screen_mode))
    SetConsoleMode(output_, screen_mode & ~DISABLE_NEWLINE_AUTO_RETURN);
  return {true, true};
}

bool ConsoleLink::KeepsSequencesAsText() {
  static constexpr wchar_t kProbe[] = L"\x1b[0m";
  constexpr DWORD kLength = sizeof kProbe / sizeof kProbe[0] - 1;
  DWORD mode = 0;
  CONSOLE_SCREEN_BUFFER_INFO before;
  CONSOLE_SCREEN_BUFFER_INFO after;
  if (!GetConsoleMode(output_, &mode) || !GetConsoleScreenBufferInfo(output_, &before))
    return false;
  if (!SetConsoleMode(output_, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING))
    return true;  // no virtual-terminal mode at all
  CHAR_INFO cells[kLength];
  COORD size{static_cast<SHORT>(kLength), 1};
  SMALL_RECT area{before.dwCursorPosition.X, before.dwCursorPosition.Y,
                  static_cast<SHORT>(before.dwCursorPosition.X + kLength - 1),
                  before.dwCursorPosition.Y};
  SMALL_RECT read_area = area;
  bool saved = ReadConsoleOutputW(output_, cells, size, {0, 0}, &read_area) != 0;
  WriteWide(kProbe, kLength);
  bool as_text = GetConsoleScreenBufferInfo(output_, &after) &&
                 (after.dwCursorPosition.X != before.dwCursorPosition.X ||
                  after.dwCursorPosition.Y != before.dwCursorPosition.Y);
  if (as_text) {
    if (saved) WriteConsoleOutputW(output_, cells, size, {0, 0}, &area);
    SetConsoleCursorPosition(output_, before.dwCursorPosition);
  }
  SetConsoleMode(output_, mode);
  return as_text;
}

void ConsoleLink::PutBackCursor() {
  if (!saved_.saved) return;
  CONSOLE_CURSOR_INFO cursor{static_cast<DWORD>(saved_.cursor_size), saved_.cursor_visible};
  SetConsoleCursorInfo(output_, &cursor);
}

bool ConsoleLink::ReadSize(int& rows, int& columns) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(output_, &info)) return false;
  rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  columns = info.srWindow.Right - info.srWindow.Left + 1;
  return rows > 0 && columns > 0;
}

// The answer a terminal gives to the cursor question, ESC [ row ; column R,
// counted in the window that shows the screen buffer.
void ConsoleLink::QueueCursorReport() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(output_, &info)) return;
  int row = std::max(1, info.dwCursorPosition.Y - info.srWindow.Top + 1);
  int column = std::max(1, info.dwCursorPosition.X - info.srWindow.Left + 1);
  char report[32];
  size_t length = 0;
  report[length++] = '\x1b';
  report[length++] = '[';
  length += WriteDecimal(row, report + length);
  report[length++] = ';';
  length += WriteDecimal(column, report + length);
  report[length++] = 'R';
  Queue(reinterpret_cast<const uint8_t*>(report), length);
}

namespace {

// The length of the question the bytes start with, 0 when they start with none.
size_t QuestionLength(const char* bytes, size_t count) {
  for (const char* question : {kCursorQuestion, kStyleQuestion}) {
    size_t length = std::strlen(question);
    if (StartsWith(bytes, count, question, length)) return length;
  }
  return 0;
}

}  // namespace

// The bytes go to the console up to each question, which is answered where the
// cursor is then.
void ConsoleLink::Write(const char* bytes, size_t count) {
  size_t from = 0;
  for (size_t i = 0; i < count; ++i) {
    size_t length = bytes[i] == '\x1b' ? QuestionLength(bytes + i, count - i) : 0;
    if (length == 0) continue;
    WriteText(bytes + from, i - from);
    if (bytes[i + 1] == '[') QueueCursorReport();
    from = i + length;
    i = from - 1;
  }
  WriteText(bytes + from, count - from);
}

// The bytes as UTF-16, a character cut off at the end kept for the next write.
void ConsoleLink::WriteText(const char* bytes, size_t count) {
  wchar_t wide[4096];
  char joined[sizeof wide / sizeof wide[0]];
  while (count > 0 || carried_length_ > 0) {
    size_t length = carried_length_;
    std::memcpy(joined, carried_, carried_length_);
    size_t part = std::min(count, sizeof joined - length);
    std::memcpy(joined + length, bytes, part);
    length += part;
    bytes += part;
    count -= part;
    carried_length_ = count == 0 ? CutOffTail(joined, length) : 0;
    if (count == 0 && carried_length_ == 0 && length == 0) return;
    length -= carried_length_;
    std::memcpy(carried_, joined + length, carried_length_);
    int converted = MultiByteToWideChar(CP_UTF8, 0, joined, static_cast<int>(length), wide,
                                        static_cast<int>(sizeof wide / sizeof wide[0]));
    WriteWide(wide, static_cast<size_t>(std::max(converted, 0)));
    if (count == 0) return;
  }
}

void ConsoleLink::WriteWide(const wchar_t* text, size_t count) {
  while (count > 0) {
    DWORD written = 0;
    if (!WriteConsoleW(output_, text, static_cast<DWORD>(count), &written, nullptr) || written == 0)
      return;  // the console is gone: nothing more will show
    text += written;
    count -= written;
  }
}

void ConsoleLink::Queue(const uint8_t* bytes, size_t count) {
  if (pending_start_ == pending_end_) pending_start_ = pending_end_ = 0;
  if (kPendingSize - pending_end_ < count && pending_start_ > 0) {
    std::memmove(pending_, pending_ + pending_start_, pending_end_ - pending_start_);
    pending_end_ -= pending_start_;
    pending_start_ = 0;
  }
  count = std::min(count, kPendingSize - pending_end_);  // a flood of typed keys is cut short
  std::memcpy(pending_ + pending_end_, bytes, count);
  pending_end_ += count;
}

// The console's waiting events: keys as their bytes, a resize noted.
void ConsoleLink::TakeEvents() {
  INPUT_RECORD records[32];
  DWORD count = 0;
  if (!ReadConsoleInputW(input_, records, 32, &count)) return;
  for (DWORD i = 0; i < count; ++i) {
    if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) resized_ = true;
    if (records[i].EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& event = records[i].Event.KeyEvent;
    ConsoleKey key;
    key.key_down = event.bKeyDown != 0;
    key.repeat_count = event.wRepeatCount;
    key.virtual_key = event.wVirtualKeyCode;
    key.scan_code = event.wVirtualScanCode;
    key.character = event.uChar.UnicodeChar;
    key.control_keys = event.dwControlKeyState;
    uint8_t bytes[8 * kMaxKeyBytes];
    size_t length = KeyEventBytes(key, bytes, sizeof bytes);
    Queue(bytes, length);
  }
}

InputWait ConsoleLink::Read(uint8_t* into, size_t room, int timeout_ms, size_t& got) {
  long deadline = NowMs() + timeout_ms;
  while (pending_start_ == pending_end_) {
    long left = timeout_ms < 0 ? -1 : std::max(0L, deadline - NowMs());
    DWORD waited = WaitForSingleObject(input_, left < 0 ? INFINITE : static_cast<DWORD>(left));
    if (waited == WAIT_TIMEOUT) return InputWait::TimedOut;
    if (waited != WAIT_OBJECT_0) return InputWait::Gone;
    bool was_resized = resized_;
    TakeEvents();
    if (resized_ && !was_resized && pending_start_ == pending_end_) return InputWait::Interrupted;
  }
  got = std::min(room, pending_end_ - pending_start_);
  std::memcpy(into, pending_ + pending_start_, got);
  pending_start_ += got;
  return InputWait::Got;
}

long ConsoleLink::NowMs() { return static_cast<long>(GetTickCount64()); }

bool ConsoleLink::TakeResizeEvent() {
  bool resized = resized_;
  resized_ = false;
  return resized;
}

void ConsoleLink::DropPendingInput() {
  pending_start_ = pending_end_ = 0;
  if (reads_keys_) FlushConsoleInputBuffer(input_);
}

// The console's modes and the user's cursor as they were.
void ConsoleLink::PutBack() {
  if (!saved_.saved) return;
  SetConsoleMode(input_, saved_.input_mode);
  SetConsoleMode(output_, saved_.output_mode);
  PutBackCursor();
}

void ConsoleLink::End() {
  if (ended_) return;
  ended_ = true;
  if (InterlockedExchange(&restoring_, 1) == 0) PutBack();
}

void ConsoleLink::RestoreAbruptly() {
  if (ended_ || InterlockedExchange(&restoring_, 1) != 0) return;
  if (sequences_) {
    SequenceText sequence = RestoreSequence(notes_);
    wchar_t wide[sizeof sequence.bytes];
    for (size_t i = 0; i < sequence.length; ++i)
      wide[i] = static_cast<unsigned char>(sequence.bytes[i]);
    WriteWide(wide, sequence.length);
  }
  PutBack();
}

}  // namespace kestrel::windows
