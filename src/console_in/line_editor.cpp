#include "console_in/line_editor.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "console_in/key_input.h"
#include "console_out/console_output.h"
#include "console_out/screen_driver.h"
#include "program/errors.h"
#include "program/runtime.h"

namespace kestrel {
namespace {

// ---- The screen side ------------------------------------------------------------------------

// With both standard handles redirected nothing is shown while typing and the cursor is left
// alone; the screen is not even touched.
bool ScreenSilent(const Runtime& rt) { return rt.input_redirected && rt.output_redirected; }

// While typing the echo is for the screen only; once the line is done it is output proper, and
// a redirected output gets it too (the screen keeps its copy when the keys came from it).
void Echo(Runtime& rt, uint8_t c) {
  if (!rt.editor.done) {
    if (!ScreenSilent(rt)) ScreenPutChar(rt, c);
    return;
  }
  WriteChar(rt, c);
  if (rt.output_redirected && !rt.input_redirected) ScreenPutChar(rt, c);
}

// One cell to the left; from column 1 to the last column of the row above. A line that has
// scrolled off the top of the screen cannot be followed there, so row 1 is as far as it goes.
void MoveLeftOneCell(Runtime& rt) {
  if (ScreenSilent(rt)) return;
  const ScreenDriver& screen = rt.screen;
  if (screen.cursor_column > 1) {
    SetCursorPosition(rt, screen.cursor_row, screen.cursor_column - 1);
  } else if (screen.cursor_row > 1) {
    SetCursorPosition(rt, screen.cursor_row - 1, GetLineWidth(rt));
  }
}

void MoveLeftBy(Runtime& rt, int cells) {
  for (int i = 0; i < cells; ++i) MoveLeftOneCell(rt);
}

// When the last echo filled the row's last column the cursor would sit beyond the margin; the
// character at `index` (a blank at the end) is echoed so that it shows in column 1 of the next
// row, scrolled into view.
void MarginStep(Runtime& rt, int index) {
  const LineEditor& e = rt.editor;
  if (rt.screen.cursor_column != GetLineWidth(rt) + 1) return;
  Echo(rt, index < e.length ? e.buffer[index] : ' ');
  MoveLeftOneCell(rt);
}

void HideEditCursor(Runtime& rt) {
  if (!ScreenSilent(rt)) HideCursor(rt);
}

void ShowEditCursor(Runtime& rt) {
  if (!ScreenSilent(rt))
    ShowCursor(rt, rt.editor.insert_mode ? CursorShape::Insert : CursorShape::Normal);
}

void NoteRedrawMarks(LineEditor& e) {
  e.screen_index = e.cursor;
  e.first_changed = e.cursor;
  e.old_length = e.length;
}

// Rewrites the line from the first changed index, blanks what a shorter line left behind, and
// brings the screen cursor to the cursor's character.
void Redraw(Runtime& rt) {
  LineEditor& e = rt.editor;
  if (ScreenSilent(rt) && !e.done) return;  // nothing is shown before the line is done
  MoveLeftBy(rt, e.screen_index - e.first_changed);
  for (int i = e.first_changed; i < e.length; ++i) Echo(rt, e.buffer[i]);
  int left_over = e.old_length - e.length;
  for (int i = 0; i < left_over; ++i) Echo(rt, ' ');
  MoveLeftBy(rt, left_over);
  if (e.cursor < e.length) {
    MoveLeftBy(rt, e.length - e.cursor);
  } else {
    MarginStep(rt, e.cursor);
  }
}

// ---- Changing the line ----------------------------------------------------------------------

// Puts n characters in at the cursor, inserting or overwriting; a group that would make the
// line longer than the limit is refused whole, with the bell.
void PutIntoLine(Runtime& rt, const uint8_t* chars, int n) {
  LineEditor& e = rt.editor;
  NoteRedrawMarks(e);
  if (e.insert_mode) {
    if (e.length + n > kMaxLineLength) return SoundBell(rt);
    std::memmove(e.buffer + e.cursor + n, e.buffer + e.cursor, e.length - e.cursor + 1);
    e.length += n;
  } else {
    int beyond_end = n - (e.length - e.cursor);
    if (beyond_end > 0) {
      if (e.cursor + n > kMaxLineLength) return SoundBell(rt);
      e.length += beyond_end;
      e.buffer[e.length] = 0;
    }
  }
  std::memcpy(e.buffer + e.cursor, chars, n);
  e.cursor += n;
  Redraw(rt);
}

void PutPending(Runtime& rt) {
  LineEditor& e = rt.editor;
  if (e.pending_count == 0) return;
  PutIntoLine(rt, e.pending, e.pending_count);
  e.pending_count = 0;
}

void AddPending(Runtime& rt, uint8_t c) {
  LineEditor& e = rt.editor;
  if (e.pending_count == kMaxPending) PutPending(rt);
  e.pending[e.pending_count++] = c;
}

// Removes the character at index; the terminating zero moves along.
void DeleteAt(LineEditor& e, int index) {
  std::memmove(e.buffer + index, e.buffer + index + 1, e.length - index);
  --e.length;
  e.first_changed = index;
}

bool IsWordCharacter(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// ---- The editing actions --------------------------------------------------------------------

void StepLeft(Runtime& rt) {
  LineEditor& e = rt.editor;
  if (e.cursor == 0) return;
  MoveLeftOneCell(rt);
  --e.cursor;
}

void StepRight(Runtime& rt) {
  LineEditor& e = rt.editor;
  Echo(rt, e.buffer[e.cursor]);
  ++e.cursor;
  MarginStep(rt, e.cursor);
}

// At the end of the line Right types a blank.
void Right(Runtime& rt) {
  LineEditor& e = rt.editor;
  if (e.cursor < e.length) return StepRight(rt);
  AddPending(rt, ' ');
}

// Looks first at the character left of the cursor, so from a word's start it reaches the
// previous word's start.
void WordLeft(Runtime& rt) {
  const LineEditor& e = rt.editor;
  int target = e.cursor;
  while (target > 0 && !IsWordCharacter(e.buffer[target - 1])) --target;
  while (target > 0 && IsWordCharacter(e.buffer[target - 1])) --target;
  while (e.cursor > target) StepLeft(rt);
}

void WordRight(Runtime& rt) {
  const LineEditor& e = rt.editor;
  int target = e.cursor;
  while (target < e.length && IsWordCharacter(e.buffer[target])) ++target;
  while (target < e.length && !IsWordCharacter(e.buffer[target])) ++target;
  while (e.cursor < target) StepRight(rt);
}

void Home(Runtime& rt) {
  NoteRedrawMarks(rt.editor);
  rt.editor.cursor = 0;
  Redraw(rt);
}

void End(Runtime& rt) {
  NoteRedrawMarks(rt.editor);
  rt.editor.cursor = rt.editor.length;
  Redraw(rt);
}

void EraseToEnd(Runtime& rt) {
  LineEditor& e = rt.editor;
  NoteRedrawMarks(e);
  e.length = e.cursor;
  e.buffer[e.length] = 0;
  Redraw(rt);
}

void EraseLine(Runtime& rt) {
  LineEditor& e = rt.editor;
  NoteRedrawMarks(e);
  e.cursor = 0;
  e.first_changed = 0;
  e.length = 0;
  e.buffer[0] = 0;
  Redraw(rt);
}

// At index 0 Backspace takes the line's first character.
void Backspace(Runtime& rt) {
  LineEditor& e = rt.editor;
  NoteRedrawMarks(e);
  if (e.length == 0) return;
  if (e.cursor > 0) --e.cursor;
  DeleteAt(e, e.cursor);
  Redraw(rt);
}

void Delete(Runtime& rt) {
  LineEditor& e = rt.editor;
  NoteRedrawMarks(e);
  if (e.cursor == e.length) return;
  DeleteAt(e, e.cursor);
  Redraw(rt);
}

// Blanks up to the next multiple of 8, counted from the line's start.
void Tab(Runtime& rt) {
  static constexpr uint8_t kBlanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  PutIntoLine(rt, kBlanks, 8 - rt.editor.cursor % 8);
}

void SwitchInsertMode(Runtime& rt) { rt.editor.insert_mode = !rt.editor.insert_mode; }

void Bell(Runtime& rt) { SoundBell(rt); }

void Nothing(Runtime&) {}

// The line is complete. The print position goes back to where the cursor stood, so number
// entry's line end starts from there.
void Enter(Runtime& rt) {
  LineEditor& e = rt.editor;
  e.done = true;
  int row = rt.screen.cursor_row;
  int column = rt.screen.cursor_column;
  if (ScreenSilent(rt)) {  // only standard output shows the line: as one text
    WriteText(rt, std::string_view(reinterpret_cast<const char*>(e.buffer), e.length));
  } else if (rt.output_redirected) {
    MoveLeftBy(rt, e.cursor);
    for (int i = 0; i < e.length; ++i) Echo(rt, e.buffer[i]);
    MarginStep(rt, e.length);
  } else {
    End(rt);
  }
  if (!ScreenSilent(rt)) SetCursorPosition(rt, row, column);
}

[[noreturn]] void Break(Runtime& rt) {
  rt.editor.done = true;
  End(rt);
  HandleBreak(rt);
}

// Characters still pending are not put in: the line is never delivered anyway.
[[noreturn]] void EndOfInput(Runtime& rt) {
  rt.editor.done = true;
  End(rt);
  RaiseError(rt, kErrorInputPastEnd);
}

struct EditAction {
  void (*act)(Runtime&) = Bell;
  bool ends_insert = false;  // the code turns insert mode off before it acts
};

constexpr std::array<EditAction, edit::kUnknownKey + 1> MakeActionTable() {
  std::array<EditAction, edit::kUnknownKey + 1> table{};
  table[edit::kWordLeft] = {WordLeft, true};
  table[edit::kBreak] = {Break, true};
  table[edit::kEraseToEnd] = {EraseToEnd, true};
  table[edit::kWordRight] = {WordRight, true};
  table[edit::kLineFeed] = {Nothing, true};
  table[edit::kHome] = {Home, true};
  table[edit::kEnter] = {Enter, true};
  table[edit::kEnd] = {End, true};
  table[edit::kEraseLine] = {EraseLine, true};
  table[edit::kRight] = {Right, true};
  table[edit::kLeft] = {StepLeft, true};
  table[edit::kBackspace] = {Backspace, false};
  table[edit::kTab] = {Tab, false};
  table[edit::kSwitchInsert] = {SwitchInsertMode, false};
  table[edit::kSwitchKeyLine] = {SwitchKeyLine, false};
  table[edit::kDelete] = {Delete, false};
  for (int code = edit::kFirstFunctionKey; code <= edit::kLastFunctionKey; ++code) {
    table[code] = {Nothing, false};
  }
  // The codes with no editing action ring the bell and leave insert mode as it is.
  for (uint8_t code : {edit::kBell, edit::kFormFeed, edit::kZeroByte, edit::kCtrlPageDown,
                       edit::kUp, edit::kDown, edit::kUnknownKey}) {
    table[code] = {Bell, false};
  }
  return table;
}
constexpr std::array<EditAction, edit::kUnknownKey + 1> kActions = MakeActionTable();

void PerformEditCode(Runtime& rt, uint8_t code) {
  PutPending(rt);
  const EditAction& action = kActions[code <= edit::kUnknownKey ? code : edit::kUnknownKey];
  if (action.ends_insert) rt.editor.insert_mode = false;
  action.act(rt);
}

// Typed-ahead characters gather while further keys are ready and go in as one group; the
// screen is brought up to date before the editor waits.
KeyEvent WaitForKey(Runtime& rt) {
  bool console = !rt.input_redirected;
  bool key_ready = console && KeyWaiting(rt);
  if (console && !key_ready) PutPending(rt);
  ShowEditCursor(rt);
  if (!key_ready) FlushScreen(rt);
  if (console && !key_ready) FlushStandardOutput(rt);
  KeyEvent key = ReadKey(rt);
  HideEditCursor(rt);
  return key;
}

void HandleKey(Runtime& rt, const KeyEvent& key) {
  switch (key.kind) {
    case KeyKind::Character:
      return AddPending(rt, key.code);
    case KeyKind::Edit:
      return PerformEditCode(rt, key.code);
    case KeyKind::EndOfInput:
      EndOfInput(rt);
  }
}

// The bottom row's function key numbers: 8 columns per key, the label cut or padded to 6
// characters (5 for key 10, whose number takes two).
void DrawKeyLabels(Runtime& rt) {
  int keys = GetLineWidth(rt) / 8;
  if (keys > 10) keys = 10;
  for (int k = 1; k <= keys; ++k) {
    int width = 6;
    if (k == 10) {
      ScreenPutChar(rt, '1');
      ScreenPutChar(rt, '0');
      width = 5;
    } else {
      ScreenPutChar(rt, static_cast<uint8_t>('0' + k));
    }
    std::string_view label = kFunctionKeyLabels[k - 1];
    for (int i = 0; i < width; ++i) {
      ScreenPutChar(rt, i < static_cast<int>(label.size()) ? static_cast<uint8_t>(label[i]) : ' ');
    }
    ScreenPutChar(rt, ' ');
  }
}

}  // namespace

// Draws the bottom row as the key line's state says, leaving the logical cursor where it was.
void ShowKeyLine(Runtime& rt) {
  ScreenDriver& screen = rt.screen;
  if (!screen.used) return;
  int row = screen.cursor_row;
  int column = screen.cursor_column;
  HideCursor(rt);
  SetCursorPosition(rt, screen.bottom_row, 1);
  if (screen.key_line_on) {
    DrawKeyLabels(rt);
  } else {
    BlankRestOfRow(rt);
  }
  SetCursorPosition(rt, row, column);
}

void SwitchKeyLine(Runtime& rt) {
  rt.screen.draw_key_line = ShowKeyLine;  // a form feed draws the bottom row again
  rt.screen.key_line_on = !rt.screen.key_line_on;
  ShowKeyLine(rt);
}

namespace {

// A fresh editor state, all but the line buffer's bytes behind its terminating zero, which
// nothing reads: clearing the whole buffer for every line is most of a short line's cost.
void StartLine(LineEditor& e) {
  e.buffer[0] = 0;
  e.length = 0;
  e.cursor = 0;
  e.insert_mode = false;
  e.done = false;
  e.pending_count = 0;
  e.screen_index = 0;
  e.first_changed = 0;
  e.old_length = 0;
}

// True when a group of n characters would be refused: it would make the line longer than the
// limit (overwriting from the cursor, the line ends at least where the group does).
bool RefusesGroup(const LineEditor& e, int n) {
  return n > kMaxLineLength - (e.insert_mode ? e.length : e.cursor);
}

// The bells of `count` refused groups, as one run of output where the output is redirected.
void RingBells(Runtime& rt, int count) {
  static constexpr uint8_t kBells[] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
                                       7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
  if (!rt.output_redirected) {
    for (int i = 0; i < count; ++i) SoundBell(rt);
    return;
  }
  for (int left = count; left > 0; left -= static_cast<int>(sizeof kBells)) {
    rt.standard_output->PutRun(kBells, std::min<size_t>(static_cast<size_t>(left), sizeof kBells));
  }
}

// Where the run of character bytes from `from` ends: eight bytes at a time while none of them
// is below 32 (the word-at-a-time test for a byte below n, exact for n up to 128), then byte
// by byte, as control codes may be characters too.
const uint8_t* EndOfCharacters(const uint8_t* from, const uint8_t* end) {
  constexpr uint64_t kOnes = ~uint64_t{0} / 255;
  for (uint64_t word; end - from >= 8; from += 8) {
    std::memcpy(&word, from, 8);
    if (((word - kOnes * 32) & ~word & (kOnes * 128)) != 0) break;
  }
  while (from != end && IsCharacterByte(*from)) ++from;
  return from;
}

// Puts the group that is pending into the line; when the line refuses it, the refusal is only
// counted in `bells`, to be rung with the others. Bells already counted are rung
// before a group goes in, so that the output keeps its order.
void PutPendingOrCount(Runtime& rt, int& bells) {
  LineEditor& e = rt.editor;
  if (e.pending_count == 0) return;
  if (RefusesGroup(e, e.pending_count)) {
    NoteRedrawMarks(e);  // as the refused group leaves them
    e.pending_count = 0;
    ++bells;
    return;
  }
  RingBells(rt, bells);
  bells = 0;
  PutPending(rt);
}

// n characters joining the pending group one after another, the group going in whenever it is
// full and another character comes. Once the line refuses a full group it refuses every
// further one (a refusal changes nothing), so the outcome is worked out at once: each further
// full group is refused and the last one stays pending.
void AddCharacters(Runtime& rt, const uint8_t* chars, size_t n, int& bells) {
  LineEditor& e = rt.editor;
  constexpr auto kGroup = static_cast<size_t>(kMaxPending);
  while (n > 0) {
    if (e.pending_count == kMaxPending) {
      if (RefusesGroup(e, kMaxPending)) {
        size_t total = kGroup + n;
        size_t kept = (total - 1) % kGroup + 1;
        bells += static_cast<int>((total - kept) / kGroup);
        NoteRedrawMarks(e);
        std::memcpy(e.pending, chars + n - kept, kept);
        e.pending_count = static_cast<int>(kept);
        return;
      }
      PutPendingOrCount(rt, bells);
    }
    size_t part = std::min(n, kGroup - static_cast<size_t>(e.pending_count));
    uint8_t* to = e.pending + e.pending_count;
    for (size_t i = 0; i < part; ++i) to[i] = chars[i];  // a few bytes: no call
    e.pending_count += static_cast<int>(part);
    chars += part;
    n -= part;
  }
}

// With both handles redirected, takes the characters and line feeds that are already read
// ahead straight from the input's block, with the same outcome as key by key: characters join
// the pending group, which goes into the line when full and before a line feed, which does
// nothing else but end insert mode. The bells of refused groups are rung together, in their
// place in the output: nothing else is output meanwhile. Stops at any other byte and at the
// end of the block.
void TakeReadAheadKeys(Runtime& rt) {
  ByteSource& input = *rt.standard_input;
  const uint8_t* next = input.ReadAhead();
  const uint8_t* const end = input.ReadAheadEnd();
  const uint8_t* const start = next;
  int bells = 0;
  LineEditor& e = rt.editor;
  for (;;) {
    const uint8_t* run = next;
    next = EndOfCharacters(next, end);
    auto n = static_cast<size_t>(next - run);
    bool line_feed = next != end && *next == '\n';
    size_t group = static_cast<size_t>(e.pending_count) + n;
    if (line_feed && group > 0 && group <= kMaxPending &&
        RefusesGroup(e, static_cast<int>(group))) {
      // The run joins the pending group, and the line feed puts the group in: refused.
      NoteRedrawMarks(e);
      e.pending_count = 0;
      ++bells;
    } else {
      AddCharacters(rt, run, n, bells);
      if (!line_feed) break;
      PutPendingOrCount(rt, bells);
    }
    e.insert_mode = false;
    ++next;
  }
  if (bells > 0) RingBells(rt, bells);
  input.Skip(static_cast<size_t>(next - start));
}

}  // namespace

void ReadLine(Runtime& rt) {
  LineEditor& e = rt.editor;
  StartLine(e);
  MarginStep(rt, 0);
  HideEditCursor(rt);
  // With both handles redirected there is no cursor to show and no screen to bring up to date
  // before a wait, so the keys are taken as they come.
  if (ScreenSilent(rt)) {
    while (!e.done) {
      TakeReadAheadKeys(rt);
      KeyEvent key = ReadKey(rt);
      // Most keys are characters that join the pending group: taken here, inlined.
      if (key.kind == KeyKind::Character && e.pending_count < kMaxPending) {
        AddPending(rt, key.code);
      } else {
        HandleKey(rt, key);
      }
    }
  } else {
    while (!e.done) HandleKey(rt, WaitForKey(rt));
  }
  HideEditCursor(rt);
}

}  // namespace kestrel
