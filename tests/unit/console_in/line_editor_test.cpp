// SPDX-License-Identifier: MIT
#include "console_in/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_out/console_output.h"
#include "program/errors.h"
#include "program/runtime.h"
#include "support/recording_screen.h"
#include "support/runtime_rig.h"
#include "support/timed_keys.h"

namespace kestrel {
namespace {

using testing::RecordingScreen;
using testing::TimedKeySource;

// What the terminal sends for the keys the tests press.
namespace key {
const std::string kLeft = "\x1b[D", kRight = "\x1b[C", kUp = "\x1b[A", kDown = "\x1b[B";
const std::string kHome = "\x1b[H", kEnd = "\x1b[F", kIns = "\x1b[2~", kDel = "\x1b[3~";
// The 5 behind the semicolon is the terminal's code for Ctrl, so kCtrlLeft is kLeft with a
// modifier and must arrive as a key of its own.
const std::string kCtrlLeft = "\x1b[1;5D", kCtrlRight = "\x1b[1;5C", kCtrlEnd = "\x1b[1;5F";
const std::string kCtrlHome = "\x1b[1;5H", kF5 = "\x1b[15~", kF11 = "\x1b[23~", kPgUp = "\x1b[5~";
// A lone Esc is also the first byte of the sequences above, so only what follows it tells them
// apart. Backspace has two codes, 127 and 8, and the edit table holds cases for both.
const std::string kEsc = "\x1b", kBackspace = "\x7f", kCtrlH = "\x08", kTab = "\t", kEnter = "\r";
const std::string kCtrlT = "\x14", kCtrlC = "\x03", kCtrlG = "\x07", kCtrlJ = "\n";
}  // namespace key

// A key source that notes, at every wait for a key, how the screen looked to the user.
class WatchedKeys final : public KeySource {
 public:
  // Keeps references only, so the key source and the screen must outlive this object.
  WatchedKeys(TimedKeySource& keys, RecordingScreen& screen) : keys_(keys), screen_(screen) {}
  int ReadByte(int timeout_ms) override {
    // A negative timeout is a wait without limit, which is when the user sees the screen at rest.
    // Reads with a time limit pass through without a note. The note is taken before the inner
    // read, so it shows the state during the wait and not after the key.
    if (timeout_ms < 0) {
      shapes.push_back(screen_.shape);
      flushes_at_wait.push_back(screen_.flushes);
    }
    return keys_.ReadByte(timeout_ms);
  }
  void DiscardInput() override { keys_.DiscardInput(); }
  std::vector<CursorShape> shapes;
  std::vector<int> flushes_at_wait;

 private:
  TimedKeySource& keys_;
  RecordingScreen& screen_;
};

constexpr std::string_view kPrompt = " BIRINCI SAYIYI GIRIN? ";  // typing starts in column 24

// A runtime on a recording screen of 25 rows, with the keys of a scripted terminal.
struct EditorRig {
  // The screen starts with its cursor on row 5, column 1, which is why the tests look for the
  // prompt on row 5.
  explicit EditorRig(int columns = 80) : screen(25, columns, 5, 1) {
    run.StartScreen(screen);
    run.TypeOn(watched);
  }

  // Each key is typed by itself: nothing else is waiting when it has been handled.
  void Type(const std::vector<std::string>& keys) {
    // This only adds to the script; the keys are read once ReadLine runs. The pause behind each
    // key also lets a lone Esc stand as a key and keeps neighbouring characters from arriving as
    // one paste.
    for (const std::string& k : keys) script.Bytes(k).Pause(500);
  }
  // Arrives all at once, as a paste does.
  void Paste(const std::string& bytes) { script.Bytes(bytes).Pause(500); }

  // The prompt, then one line.
  std::string PromptAndRead() {
    // The prompt goes wherever the print position stands, so a second call on the same rig needs a
    // new line first if its prompt is to start in column 1. How the line ended stays in ending for
    // the test to check.
    WriteText(rt.out, kPrompt);
    ending = ReadLine(rt.editor, rt.keys, rt.out);
    return Line();
  }
  std::string Line() const {
    // Built from the length and not from a terminating zero, so a wrong length shows up in the
    // comparison.
    return std::string(reinterpret_cast<const char*>(rt.editor.buffer), rt.editor.length);
  }
  // The logical cursor as (row, column).
  std::pair<int, int> Cursor() const { return {rt.screen.cursor_row, rt.screen.cursor_column}; }

  // The order of these members matters: watched refers to script and screen, and rt, output and
  // input refer into run, so each must come after what it refers to. Members are destroyed in
  // reverse, so run goes before the screen and the keys it was given.
  RecordingScreen screen;
  TimedKeySource script;
  WatchedKeys watched{script, screen};
  testing::RuntimeRig run;  // its input is read only when the test redirects standard input
  Runtime& rt = run.rt;
  testing::StringSink& output = run.output;
  testing::StringSource& input = run.input;
  LineEnd ending = LineEnd::Entered;
};

std::string Trimmed(std::string text) {
  // For a text of blanks alone find_last_not_of gives npos, and adding 1 wraps it to 0, so the
  // whole text is erased. The expected rows need this because the prompt itself ends in a blank,
  // which TrimmedRow does not return.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The cursor is counted from 0 within the line, not in screen columns. In the first case 123 and
// two Lefts put it at 1, the 9 overwrites the 2, and it ends at 2, which is column 26 on the
// screen.
struct EditCase {
  const char* name;
  std::vector<std::string> keys;  // Enter follows
  std::string line;
  int cursor;  // index when Enter was pressed: the print position stays there
  int bells;
};

// Most cases type one more character after the key under test, because the place where it lands
// shows the cursor and the insert mode. With Backspace in insert mode, 123 becomes 13 with the
// cursor at 1, and the 4 gives 143; had insert gone off, it would be 14. In the first word-left
// case the cursor goes from 4 to 3, X replaces the c, and two more jumps reach 3 and then 0, where
// Y replaces the a.
const EditCase kEditCases[] = {
    {"overwrite is the default", {"1", "2", "3", key::kLeft, key::kLeft, "9"}, "193", 2, 0},
    {"Ins inserts", {"1", "3", key::kLeft, key::kIns, "2"}, "123", 2, 0},
    {"Left turns insert off", {key::kIns, "1", "3", key::kLeft, "2"}, "12", 2, 0},
    {"Ctrl+J turns insert off and does nothing else",
     {"1", "3", key::kLeft, key::kIns, key::kCtrlJ, "2"},
     "12",
     2,
     0},
    {"Backspace keeps insert on",
     {"1", "3", key::kLeft, key::kIns, "2", key::kBackspace, "4"},
     "143",
     2,
     0},
    {"Backspace at index 0 deletes the first character",
     {"1", "2", "3", key::kHome, key::kBackspace},
     "23",
     0,
     0},
    {"Ctrl+H is Backspace too", {"1", "2", "3", key::kCtrlH}, "12", 2, 0},
    {"Left, Backspace, Delete at the start of an empty line do nothing",
     {key::kBackspace, key::kLeft, key::kDel},
     "",
     0,
     0},
    {"Delete under the cursor, nothing at the end",
     {"1", "2", "3", key::kLeft, key::kLeft, key::kDel, key::kEnd, key::kDel},
     "13",
     2,
     0},
    {"Right at the end adds a blank", {"5", key::kRight, key::kRight}, "5  ", 3, 0},
    {"Right inside moves over the text", {"5", "6", key::kHome, key::kRight, "7"}, "57", 2, 0},
    {"Esc erases the line", {"1", "2", key::kEsc, "3"}, "3", 1, 0},
    {"Ctrl+End erases to the end",
     {"1", "2", "3", "4", key::kLeft, key::kLeft, key::kCtrlEnd},
     "12",
     2,
     0},
    {"Tab at index 3 reaches index 8", {"a", "b", "c", key::kTab, "d"}, "abc     d", 9, 0},
    {"Tab inserts in insert mode",
     {"a", "b", key::kHome, key::kIns, key::kTab},
     "        ab",
     8,
     0},
    {"Tab stops count from the line's start",
     {"1", "2", "3", "4", "5", "6", "7", "8", key::kTab, "9"},
     "12345678        9",
     17,
     0},
    {"word left from inside a word and from its start",
     {"a", "b", " ", "c", "d", key::kLeft, key::kCtrlLeft, "X", key::kCtrlLeft, key::kCtrlLeft,
      "Y"},
     "Yb Xd",
     1,
     0},
    {"word left: every code but letters and digits separates",
     {"1", "+", "\xe9", "2", key::kCtrlLeft, key::kCtrlLeft, "Z"},
     "Z+\xe9"
     "2",
     1,
     0},
    {"word left: 0 and 9 are word characters, the codes around them are not",
     {"/", "9", "0", ":", key::kCtrlLeft, "Z"},
     "/Z0:",
     2,
     0},
    {"word left: a lone 0 is a word", {"-", "0", "-", key::kCtrlLeft, "Q"}, "-Q-", 2, 0},
    {"word left: a lone 9 is a word", {"-", "9", "-", key::kCtrlLeft, "Q"}, "-Q-", 2, 0},
    {"word left: a lone A is a word", {"-", "A", "-", key::kCtrlLeft, "Q"}, "-Q-", 2, 0},
    {"word left: a lone Z is a word", {"-", "Z", "-", key::kCtrlLeft, "Q"}, "-Q-", 2, 0},
    {"word left: a lone a is a word", {"-", "a", "-", key::kCtrlLeft, "Q"}, "-Q-", 2, 0},
    {"word left: a lone z is a word", {"-", "z", "-", key::kCtrlLeft, "Q"}, "-Q-", 2, 0},
    {"word left over blanks alone reaches the start", {" ", " ", key::kCtrlLeft, "Z"}, "Z ", 1, 0},
    {"word right to the next word and to the end",
     {"a", "b", " ", " ", "c", "d", key::kHome, key::kCtrlRight, "X", key::kCtrlRight, "Y"},
     "ab  XdY",
     7,
     0},
    {"Home and End", {"1", "2", key::kHome, "3", key::kEnd, "4"}, "324", 3, 0},
    {"Up, Down, Ctrl+Home, Ctrl+G and PgUp ring the bell",
     {"1", key::kUp, key::kDown, key::kCtrlHome, key::kCtrlG, key::kPgUp},
     "1",
     1,
     5},
    {"the bell keeps insert mode", {"1", "3", key::kLeft, key::kIns, key::kUp, "2"}, "123", 2, 1},
    {"F5 and F11 are ignored without a bell", {"1", key::kF5, key::kF11}, "1", 1, 0},
    {"Enter with the cursor inside", {"1", "2", "3", key::kLeft, key::kLeft}, "123", 1, 0},
};

TEST(LineEditor, EditingKeys) {
  for (const EditCase& c : kEditCases) {
    // A new rig for each case, so that insert mode, bells and screen text do not carry over from
    // the case before.
    EditorRig rig;
    std::vector<std::string> keys = c.keys;
    keys.push_back(key::kEnter);
    rig.Type(keys);
    EXPECT_EQ(rig.PromptAndRead(), c.line) << c.name;
    // The byte behind the last character must be 0, though the length does not count it.
    EXPECT_EQ(rig.rt.editor.buffer[rig.rt.editor.length], 0) << c.name;
    EXPECT_EQ(rig.screen.bells, c.bells) << c.name;
    EXPECT_EQ(rig.screen.TrimmedRow(5), Trimmed(std::string(kPrompt) + c.line)) << c.name;
    // The sum holds only while the cursor stays on the prompt's row, up to index 56 in column 80.
    // A case reaching index 57 would end on row 6 and need another expectation.
    EXPECT_EQ(rig.Cursor(), (std::pair{5, 24 + c.cursor})) << c.name;
    EXPECT_EQ(rig.screen.outside, 0) << c.name;
  }
}

TEST(LineEditor, TheLimitIs255Characters) {
  EditorRig rig;
  // Typed one by one, so the first 255 go in and the 256th alone is refused, with one bell.
  rig.Type(std::vector<std::string>(256, "7"));
  rig.Type({key::kEnter});
  EXPECT_EQ(rig.PromptAndRead(), std::string(255, '7'));
  EXPECT_EQ(rig.screen.bells, 1);
  // 278 cells are three full rows of 80 and 38 more, so the cursor stands on row 8 in column 39.
  EXPECT_EQ(rig.Cursor(), (std::pair{8, 39}));  // 23 + 255 cells from row 5 on
}

TEST(LineEditor, TypedAheadGroupsThatDoNotFitAreRefusedWhole) {
  EditorRig rig;
  rig.Paste(std::string(240, '1'));  // fifteen groups
  // 240 and 16 make 256, one more than the limit, so none of the 16 goes in although 15 would
  // still have room. The refusal rings once for the group, not once for each character, and the
  // last 4 bring the line to 244.
  rig.Paste(std::string(20, '2'));   // a group of 16 that does not fit, then 4 that do
  rig.Type({key::kEnter});
  EXPECT_EQ(rig.PromptAndRead(), std::string(240, '1') + "2222");
  EXPECT_EQ(rig.screen.bells, 1);
}

TEST(LineEditor, APasteIsPutInAsGroupsWithoutWaiting) {
  EditorRig rig;
  // 30 characters are one group of 16 and a rest of 14, and the rest must go in although its group
  // never fills up.
  rig.Paste("123456789012345678901234567890");
  rig.Type({key::kEnter});
  EXPECT_EQ(rig.PromptAndRead(), "123456789012345678901234567890");
  // The paste was typed ahead: the only wait is for the Enter.
  EXPECT_EQ(rig.watched.shapes.size(), 1u);
  EXPECT_EQ(rig.screen.TrimmedRow(5), std::string(kPrompt) + "123456789012345678901234567890");
}

TEST(LineEditor, TheCursorShowsItsShapeWhileWaitingAndTheScreenIsFlushedFirst) {
  EditorRig rig;
  rig.Type({"1", key::kIns, "2", key::kLeft, key::kEnter});
  rig.PromptAndRead();
  // The first key was typed ahead; then waits for Ins, 2, Left and Enter.
  EXPECT_EQ(rig.watched.shapes,
            (std::vector<CursorShape>{CursorShape::Normal, CursorShape::Insert, CursorShape::Insert,
                                      CursorShape::Normal}));
  // The flush count has to rise between any two waits, so whatever a key changed is on the screen
  // before the next wait. The loop starts at 1 because the first wait has none before it to
  // compare with.
  for (size_t i = 1; i < rig.watched.flushes_at_wait.size(); ++i) {
    EXPECT_GT(rig.watched.flushes_at_wait[i], rig.watched.flushes_at_wait[i - 1]) << i;
  }
  // Once the line has ended, the cursor is hidden again.
  EXPECT_EQ(rig.screen.shape, CursorShape::Hidden);
}

TEST(LineEditor, EscBlanksTheLineAndReturnsToWhereTypingBegan) {
  EditorRig rig;
  // Esc comes with the cursor at index 2, so the 3 and 4 behind it must be blanked as well as the
  // 1 and 2 before it.
  rig.Type({"1", "2", "3", "4", key::kLeft, key::kLeft, key::kEsc, key::kEnter});
  rig.PromptAndRead();
  EXPECT_EQ(rig.screen.TrimmedRow(5), Trimmed(std::string(kPrompt)));
  EXPECT_EQ(rig.Cursor(), (std::pair{5, 24}));
}

TEST(LineEditor, ErasingBlanksWhatTheShorterLineLeftBehind) {
  EditorRig rig;
  rig.Type({"1", "2", "3", "4", "5", key::kHome, key::kDel, key::kDel, key::kEnd, key::kEnter});
  EXPECT_EQ(rig.PromptAndRead(), "345");
  // Offset 23 is column 24, the first cell of the line. The two deletions move 345 to the left,
  // and the cells that held the 4 and 5 must be blank again.
  EXPECT_EQ(rig.screen.Row(5).substr(23, 6), "345   ");
}

// 57 characters fill row 5 from column 24 to the margin.
TEST(LineEditor, ALineWrapsAndIsEditedAcrossTheMargin) {
  EditorRig rig;
  rig.Paste(std::string(57, 'a') + "bcd");
  rig.Type({key::kLeft, key::kLeft, key::kLeft});
  rig.script.Pause(10);
  rig.Type({key::kLeft, "X", key::kBackspace, key::kEnter});
  // Left from column 1 of row 6 reached column 80 of row 5; X went there, Backspace took it.
  EXPECT_EQ(rig.PromptAndRead(), std::string(56, 'a') + "bcd");
  // X replaced the last a at index 56 and Backspace removed it, which leaves 59 characters. The b
  // therefore moves up from row 6 into column 80, and only cd stays below.
  EXPECT_EQ(rig.screen.TrimmedRow(5), std::string(kPrompt) + std::string(56, 'a') + "b");
  EXPECT_EQ(rig.screen.TrimmedRow(6), "cd");
  EXPECT_EQ(rig.Cursor(), (std::pair{5, 80}));
}

TEST(LineEditor, LeftFromColumnOneGoesToTheLastColumnAbove) {
  EditorRig rig;
  // 58 characters leave the cursor in column 2 of row 6. The first Left goes to column 1 and the
  // second to column 80 above, where X replaces the last a and moves the cursor back down to row
  // 6.
  rig.Paste(std::string(57, 'a') + "b");
  rig.Type({key::kLeft});
  rig.script.Pause(10);
  rig.Type({key::kLeft, "X", key::kEnter});
  EXPECT_EQ(rig.PromptAndRead(), std::string(56, 'a') + "Xb");
  EXPECT_EQ(rig.screen.Row(5).back(), 'X');
  EXPECT_EQ(rig.Cursor(), (std::pair{6, 1}));
}

TEST(LineEditor, TextEndingAtTheMarginPutsTheCursorOnTheNextRow) {
  EditorRig rig;
  // The prompt's 23 cells and these 57 fill row 5 exactly. The cursor must move on at once and not
  // wait at the margin for a further character.
  rig.Paste(std::string(57, '9'));
  rig.Type({key::kEnter});
  rig.PromptAndRead();
  EXPECT_EQ(rig.Cursor(), (std::pair{6, 1}));
  EXPECT_EQ(rig.screen.TrimmedRow(6), "");
}

TEST(LineEditor, APromptEndingAtTheMarginStartsTheLineOnTheNextRow) {
  EditorRig rig;
  rig.Type({"1", key::kEnter});
  // ReadLine is called directly because PromptAndRead would write its own prompt behind the 80
  // dashes.
  WriteText(rig.rt.out, std::string(80, '-'));
  ReadLine(rig.rt.editor, rig.rt.keys, rig.rt.out);
  EXPECT_EQ(rig.screen.TrimmedRow(6), "1");
  EXPECT_EQ(rig.Cursor(), (std::pair{6, 2}));
}

TEST(LineEditor, KeyLineShowsTheKeyNumbersAndStaysOnAcrossLines) {
  // A number stands in every eighth column, so 80 columns show ten of them and 40 columns show
  // five.
  for (int columns : {80, 40}) {
    EditorRig rig(columns);
    rig.Type({"1", key::kCtrlT, "2", key::kEnter});
    EXPECT_EQ(rig.PromptAndRead(), "12");
    std::string expected =
        columns == 80 ? "1       2       3       4       5       6       7       8       9       10"
                      : "1       2       3       4       5";
    EXPECT_EQ(rig.screen.TrimmedRow(25), expected) << columns;
    // Drawing the bottom row must give the cursor back to the line: two characters typed from
    // column 24 leave it in column 26.
    EXPECT_EQ(rig.Cursor(), (std::pair{5, 26}));
    ScreenNewLine(rig.rt.screen);
    // Two presses bring the key line back to the state this second line began with. Had the new
    // line started with it off, row 25 would be blank at the end.
    rig.Type({key::kCtrlT, key::kCtrlT, key::kEnter});
    rig.PromptAndRead();
    EXPECT_EQ(rig.screen.TrimmedRow(25), expected) << columns;
    EXPECT_EQ(rig.screen.bells, 0);
    RestoreScreen(rig.rt.screen);
    EXPECT_EQ(rig.screen.TrimmedRow(25), "") << columns;
  }
}

TEST(LineEditor, AFormFeedDrawsTheKeyLineAgain) {
  EditorRig rig;
  rig.Type({key::kCtrlT, key::kEnter});
  rig.PromptAndRead();
  // Code 12 clears the screen and homes the cursor, so the text on row 5 goes while the key line
  // must be there again.
  ScreenPutChar(rig.rt.screen, 12);
  EXPECT_EQ(rig.screen.TrimmedRow(25).substr(0, 9), "1       2");
  EXPECT_EQ(rig.screen.TrimmedRow(5), "");
  EXPECT_EQ(rig.Cursor(), (std::pair{1, 1}));
}

TEST(LineEditor, KeyLineOffBlanksTheBottomRow) {
  EditorRig rig;
  rig.Type({key::kCtrlT, "5", key::kCtrlT, key::kEnter});
  rig.PromptAndRead();
  EXPECT_EQ(rig.screen.TrimmedRow(25), "");
  EXPECT_EQ(rig.screen.TrimmedRow(5), std::string(kPrompt) + "5");
}

// The line editor hands Break back, and the dialogue ends the run behind the rewritten tail.
TEST(LineEditor, BreakRewritesTheTailThenEndsTheLine) {
  EditorRig rig;
  // The cursor stands at index 1 when Ctrl+C comes. Without moving behind the 3 first, the text of
  // the break would overwrite 23.
  rig.Type({"1", "2", "3", key::kLeft, key::kLeft, key::kCtrlC});
  rig.PromptAndRead();
  EXPECT_EQ(rig.ending, LineEnd::Break);
  EXPECT_EQ(testing::RunToTheEnd([&] { HandleBreak(rig.rt); }), 0);
  EXPECT_EQ(rig.screen.TrimmedRow(5), std::string(kPrompt) + "123*Break*");
}

TEST(LineEditor, AGoneTerminalEndsTheInput) {
  EditorRig rig;
  // The script ends without an Enter, so ReadLine must return when the keys run out and not wait
  // for more.
  rig.Type({"1"});
  rig.PromptAndRead();
  EXPECT_EQ(rig.ending, LineEnd::EndOfInput);
}

// Output redirected, keys from the terminal: the screen shows the typing, standard output gets
// the line once, at Enter, from its first character.
TEST(LineEditor, RedirectedOutputGetsTheLineOnceAtEnter) {
  EditorRig rig;
  // The first argument redirects the input, the second the output.
  rig.run.Redirect(false, true);
  rig.Type({"1", "2", "3", key::kLeft, key::kLeft, "9", key::kEnter});
  EXPECT_EQ(rig.PromptAndRead(), "193");
  EXPECT_EQ(rig.output.bytes, std::string(kPrompt) + "193");
  // The prompt went to the stream and not to the screen, so the line begins in column 1 and the
  // cursor at index 2 is in column 3.
  EXPECT_EQ(rig.screen.TrimmedRow(5), "193");
  EXPECT_EQ(rig.Cursor(), (std::pair{5, 3}));
}

TEST(LineEditor, RedirectedInputIsEchoedOnTheScreenAsTyped) {
  EditorRig rig;
  // The length is given because the zero byte would otherwise end the string, and the literal is
  // split because the 9 would be read as part of the hex escape. Code 29 is Left here: two of them
  // go back to index 0, and the 9 turns 12 into 92. The zero byte adds nothing and rings the bell.
  rig.input.bytes = std::string(
      "12\x1d\x1d"
      "9\0\r",
      7);
  rig.run.Redirect(true, false);
  EXPECT_EQ(rig.PromptAndRead(), "92");
  EXPECT_EQ(rig.screen.TrimmedRow(5), std::string(kPrompt) + "92");
  EXPECT_EQ(rig.screen.bells, 1);
  EXPECT_EQ(rig.output.bytes, "");
}

TEST(LineEditor, BothRedirectedLeavesTheScreenAlone) {
  EditorRig rig;
  rig.input.bytes = std::string(
      "12\x1d\x1d"
      "9\0\x14\r",
      8);
  rig.run.Redirect(true, true);
  EXPECT_EQ(rig.PromptAndRead(), "92");
  // The bell comes before the line because it is written when the zero byte is read, while the
  // line waits for Enter. Code 20, which is Ctrl+T at the terminal, leaves no trace in the bytes.
  EXPECT_EQ(rig.output.bytes, std::string(kPrompt) + "\a92");
  EXPECT_FALSE(rig.rt.screen.used);
  EXPECT_EQ(rig.screen.cells_written, 0);
  EXPECT_EQ(rig.screen.placements, 0);
}

}  // namespace
}  // namespace kestrel
