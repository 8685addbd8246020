// SPDX-License-Identifier: MIT
#include "console_in/line_editor.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "console_in/line_editing.h"
#include "console_out/report_channel.h"

namespace kestrel {
namespace line_editing {
namespace {

// ---- The screen side ------------------------------------------------------------------------

// With both standard handles redirected nothing is shown while typing and the cursor is left
// alone; the screen is not even touched.
bool ScreenSilent(const Line& ed) { return ed.routing.screen_silent; }

// While typing the echo is for the screen only; once the line is done it is output proper, and
// a redirected output gets it too (the screen keeps its copy when the keys came from it).
void Echo(Line& ed, uint8_t c) {
  if (!ed.editor.done) {
    if (!ScreenSilent(ed)) ScreenPutChar(ed.screen, c);
    return;
  }
  WriteChar(ed.out, c);
  if (ed.routing.screen_mirrors_line) ScreenPutChar(ed.screen, c);
}

// One cell to the left, as the screen goes back.
void MoveLeftOneCell(Line& ed) {
  if (!ScreenSilent(ed)) MoveCursorBack(ed.screen);
}

void MoveLeftBy(Line& ed, int cells) {
  for (int i = 0; i < cells; ++i) MoveLeftOneCell(ed);
}

// When the last echo filled the row's last column the cursor would sit beyond the margin; the
// character at `index` (a blank at the end) is echoed so that it shows in column 1 of the next
// row, scrolled into view.
void MarginStep(Line& ed, int index) {
  const LineEditor& e = ed.editor;
  if (!AtPendingWrap(ed.screen)) return;
  Echo(ed, index < e.length ? e.buffer[index] : ' ');
  MoveLeftOneCell(ed);
}

void HideEditCursor(Line& ed) {
  if (!ScreenSilent(ed)) HideCursor(ed.screen);
}

void ShowEditCursor(Line& ed) {
  if (!ScreenSilent(ed))
    ShowCursor(ed.screen, ed.editor.insert_mode ? CursorShape::Insert : CursorShape::Normal);
}

// Rewrites the line from the first changed index, blanks what a shorter line left behind, and
// brings the screen cursor to the cursor's character.
void Redraw(Line& ed) {
  LineEditor& e = ed.editor;
  if (ScreenSilent(ed) && !e.done) return;  // nothing is shown before the line is done
  MoveLeftBy(ed, e.screen_index - e.first_changed);
  for (int i = e.first_changed; i < e.length; ++i) Echo(ed, e.buffer[i]);
  int left_over = e.old_length - e.length;
  for (int i = 0; i < left_over; ++i) Echo(ed, ' ');
  MoveLeftBy(ed, left_over);
  if (e.cursor < e.length) {
    MoveLeftBy(ed, e.length - e.cursor);
  } else {
    MarginStep(ed, e.cursor);
  }
}

// ---- Changing the line ----------------------------------------------------------------------

// Puts n characters in at the cursor, inserting or overwriting; a group that would make the
// line longer than the limit is refused whole, with the bell.
void PutIntoLine(Line& ed, const uint8_t* chars, int n) {
  LineEditor& e = ed.editor;
  NoteRedrawMarks(e);
  if (e.insert_mode) {
    if (e.length + n > kMaxLineLength) return SoundBell(ed.out);
    std::memmove(e.buffer + e.cursor + n, e.buffer + e.cursor, e.length - e.cursor + 1);
    e.length += n;
  } else {
    int beyond_end = n - (e.length - e.cursor);
    if (beyond_end > 0) {
      if (e.cursor + n > kMaxLineLength) return SoundBell(ed.out);
      e.length += beyond_end;
      e.buffer[e.length] = 0;
    }
  }
  std::memcpy(e.buffer + e.cursor, chars, n);
  e.cursor += n;
  Redraw(ed);
}

}  // namespace

void PutPending(Line& ed) {
  LineEditor& e = ed.editor;
  if (e.pending_count == 0) return;
  PutIntoLine(ed, e.pending, e.pending_count);
  e.pending_count = 0;
}

namespace {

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

void StepLeft(Line& ed) {
  LineEditor& e = ed.editor;
  if (e.cursor == 0) return;
  MoveLeftOneCell(ed);
  --e.cursor;
}

void StepRight(Line& ed) {
  LineEditor& e = ed.editor;
  Echo(ed, e.buffer[e.cursor]);
  ++e.cursor;
  MarginStep(ed, e.cursor);
}

// At the end of the line Right types a blank.
void Right(Line& ed) {
  LineEditor& e = ed.editor;
  if (e.cursor < e.length) return StepRight(ed);
  AddPending(ed, ' ');
}

// Looks first at the character left of the cursor, so from a word's start it reaches the
// previous word's start.
void WordLeft(Line& ed) {
  const LineEditor& e = ed.editor;
  int target = e.cursor;
  while (target > 0 && !IsWordCharacter(e.buffer[target - 1])) --target;
  while (target > 0 && IsWordCharacter(e.buffer[target - 1])) --target;
  while (e.cursor > target) StepLeft(ed);
}

void WordRight(Line& ed) {
  const LineEditor& e = ed.editor;
  int target = e.cursor;
  while (target < e.length && IsWordCharacter(e.buffer[target])) ++target;
  while (target < e.length && !IsWordCharacter(e.buffer[target])) ++target;
  while (e.cursor < target) StepRight(ed);
}

void Home(Line& ed) {
  NoteRedrawMarks(ed.editor);
  ed.editor.cursor = 0;
  Redraw(ed);
}

void End(Line& ed) {
  NoteRedrawMarks(ed.editor);
  ed.editor.cursor = ed.editor.length;
  Redraw(ed);
}

void EraseToEnd(Line& ed) {
  LineEditor& e = ed.editor;
  NoteRedrawMarks(e);
  e.length = e.cursor;
  e.buffer[e.length] = 0;
  Redraw(ed);
}

void EraseLine(Line& ed) {
  LineEditor& e = ed.editor;
  NoteRedrawMarks(e);
  e.cursor = 0;
  e.first_changed = 0;
  e.length = 0;
  e.buffer[0] = 0;
  Redraw(ed);
}

// At index 0 Backspace takes the line's first character.
void Backspace(Line& ed) {
  LineEditor& e = ed.editor;
  NoteRedrawMarks(e);
  if (e.length == 0) return;
  if (e.cursor > 0) --e.cursor;
  DeleteAt(e, e.cursor);
  Redraw(ed);
}

void Delete(Line& ed) {
  LineEditor& e = ed.editor;
  NoteRedrawMarks(e);
  if (e.cursor == e.length) return;
  DeleteAt(e, e.cursor);
  Redraw(ed);
}

// Blanks up to the next multiple of 8, counted from the line's start.
void Tab(Line& ed) {
  static constexpr uint8_t kBlanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  PutIntoLine(ed, kBlanks, 8 - ed.editor.cursor % 8);
}

void SwitchInsertMode(Line& ed) { ed.editor.insert_mode = !ed.editor.insert_mode; }

void ToggleKeyLine(Line& ed) { SwitchKeyLine(ed.screen); }

void Bell(Line& ed) { SoundBell(ed.out); }

void Nothing(Line&) {}

// The line is complete. The print position goes back to where the cursor stood, so number
// entry's line end starts from there.
void Enter(Line& ed) {
  LineEditor& e = ed.editor;
  e.done = true;
  ScreenCursor at = GetCursor(ed.screen);
  if (ScreenSilent(ed)) {  // only standard output shows the line: as one text
    WriteText(ed.out, std::string_view(reinterpret_cast<const char*>(e.buffer), e.length));
  } else if (ed.routing.screen_mirrors_line) {
    MoveLeftBy(ed, e.cursor);
    for (int i = 0; i < e.length; ++i) Echo(ed, e.buffer[i]);
    MarginStep(ed, e.length);
  } else {
    End(ed);
  }
  if (!ScreenSilent(ed)) SetCursorPosition(ed.screen, at.row, at.column);
}

// The line ends here, shown up to its end; ReadLine's caller acts on the Break.
void Break(Line& ed) {
  ed.editor.done = true;
  ed.editor.ending = LineEnd::Break;
  End(ed);
}

// Characters still pending are not put in: the line is never delivered anyway.
void EndOfInput(Line& ed) {
  ed.editor.done = true;
  ed.editor.ending = LineEnd::EndOfInput;
  End(ed);
}

// The table of editing codes holds for each code the number of its action in kEditFunctions
// rather than a pointer, as every table of actions in the program: constant data that needs no
// relocation at start-up. The data that is relocated must fit one page (the release check
// startup_layout fails when it does not).
using EditFunction = void (*)(Line&);
constexpr EditFunction kEditFunctions[] = {
    Bell,          Nothing,  WordLeft,  Break, EraseToEnd,
    WordRight,     Home,     Enter,     End,   EraseLine,
    Right,         StepLeft, Backspace, Tab,   SwitchInsertMode,
    ToggleKeyLine, Delete};
constexpr uint8_t kEditFunctionCount = sizeof kEditFunctions / sizeof kEditFunctions[0];

struct EditAction {
  uint8_t function = 0;      // Bell
  bool ends_insert = false;  // the code turns insert mode off before it acts
};

constexpr EditAction Action(EditFunction function, bool ends_insert) {
  uint8_t number = 0;
  while (number < kEditFunctionCount && kEditFunctions[number] != function) ++number;
  return {number, ends_insert};
}

constexpr std::array<EditAction, edit::kUnknownKey + 1> MakeActionTable() {
  std::array<EditAction, edit::kUnknownKey + 1> table{};
  table[edit::kWordLeft] = Action(WordLeft, true);
  table[edit::kBreak] = Action(Break, true);
  table[edit::kEraseToEnd] = Action(EraseToEnd, true);
  table[edit::kWordRight] = Action(WordRight, true);
  table[edit::kLineFeed] = Action(Nothing, true);
  table[edit::kHome] = Action(Home, true);
  table[edit::kEnter] = Action(Enter, true);
  table[edit::kEnd] = Action(End, true);
  table[edit::kEraseLine] = Action(EraseLine, true);
  table[edit::kRight] = Action(Right, true);
  table[edit::kLeft] = Action(StepLeft, true);
  table[edit::kBackspace] = Action(Backspace, false);
  table[edit::kTab] = Action(Tab, false);
  table[edit::kSwitchInsert] = Action(SwitchInsertMode, false);
  table[edit::kSwitchKeyLine] = Action(ToggleKeyLine, false);
  table[edit::kDelete] = Action(Delete, false);
  for (int code = edit::kFirstFunctionKey; code <= edit::kLastFunctionKey; ++code) {
    table[code] = Action(Nothing, false);
  }
  // The codes with no editing action ring the bell and leave insert mode as it is.
  for (uint8_t code : {edit::kBell, edit::kFormFeed, edit::kZeroByte, edit::kCtrlPageDown,
                       edit::kUp, edit::kDown, edit::kUnknownKey}) {
    table[code] = Action(Bell, false);
  }
  return table;
}
constexpr std::array<EditAction, edit::kUnknownKey + 1> kActions = MakeActionTable();

constexpr bool EveryActionListed() {
  for (const EditAction& action : kActions) {
    if (action.function >= kEditFunctionCount) return false;
  }
  return true;
}
static_assert(EveryActionListed(), "an editing action is missing from kEditFunctions");

void PerformEditCode(Line& ed, uint8_t code) {
  PutPending(ed);
  const EditAction& action = kActions[code <= edit::kUnknownKey ? code : edit::kUnknownKey];
  if (action.ends_insert) ed.editor.insert_mode = false;
  kEditFunctions[action.function](ed);
}

// Typed-ahead characters gather while further keys are ready and go in as one group; the
// screen is brought up to date before the editor waits.
KeyEvent WaitForKey(Line& ed) {
  bool console = !ed.routing.keys_from_stream;
  bool key_ready = console && KeyWaiting(ed.keys);
  if (console && !key_ready) PutPending(ed);
  ShowEditCursor(ed);
  if (!key_ready) FlushScreen(ed.screen);
  if (console && !key_ready) FlushStandardOutput(ed.out);
  KeyEvent key = ReadKey(ed.keys);
  HideEditCursor(ed);
  return key;
}

}  // namespace

void HandleKey(Line& ed, const KeyEvent& key) {
  switch (key.kind) {
    case KeyKind::Character:
      return AddPending(ed, key.code);
    case KeyKind::Edit:
      return PerformEditCode(ed, key.code);
    case KeyKind::EndOfInput:
      return EndOfInput(ed);
  }
}

LineEnd ReadLineKeyByKey(LineEditor& editor, KeyInput& keys, ConsoleOutput& out) {
  Line ed = LineOf(editor, keys, out);
  StartLine(editor);
  MarginStep(ed, 0);
  HideEditCursor(ed);
  while (!editor.done) HandleKey(ed, WaitForKey(ed));
  // After Break or the end of input the screen stays as the line's last echo left it.
  if (editor.ending == LineEnd::Entered) HideEditCursor(ed);
  return editor.ending;
}

}  // namespace line_editing

// With both handles redirected nothing is shown while typing and every key but Enter changes
// only the editor's state, so the keys the input has read ahead can be taken in runs.
LineEnd ReadLine(LineEditor& editor, KeyInput& keys, ConsoleOutput& out) {
  if (out.routing->screen_silent) return line_editing::ReadRedirectedLine(editor, keys, out);
  return line_editing::ReadLineKeyByKey(editor, keys, out);
}

}  // namespace kestrel
