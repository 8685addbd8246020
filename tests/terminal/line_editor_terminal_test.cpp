// SPDX-License-Identifier: MIT
// Line entry on a real terminal: keys pressed by name in tmux, so that the terminal's own
// sequences go through the decoder, and the screen compared cell for cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/dialogue_texts.h"
#include "terminal/tmux_harness.h"

namespace kestrel {
namespace {

using tmux::Screen;
using tmux::Session;

const std::string kProgram = KESTREL_BINARY;
using testing::kFirst;
using testing::kSecond;
using testing::kThird;
using testing::kTitle;
using tmux::kClear;

// A run of the program on a cleared 80 x 25 screen: the title on row 0, the first prompt on
// row 1 and typing from column 23 (tmux counts from 0).
class EditorSession {
 public:
  explicit EditorSession(const std::string& redirections = "", int columns = 80)
      : session(columns, 25) {
    session.Start(kProgram + redirections, kClear);
  }

  // Waits until `prompt` stands at the start of `row` with the cursor right behind it, so that
  // keys go to a program that is reading.
  ::testing::AssertionResult AtPrompt(const std::string& prompt, int row) {
    Screen screen = session.WaitFor([&](const Screen& s) {
      return s.Row(row) == Session::TrimRight(prompt) && s.cursor_y == row &&
             s.cursor_x == static_cast<int>(prompt.size());
    });
    if (screen.Row(row) == Session::TrimRight(prompt)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no prompt on row " << row << "\n" << screen.Dump();
  }

  // Waits for a screen and says what it showed instead.
  ::testing::AssertionResult Shows(const std::vector<std::string>& rows,
                                   std::optional<std::pair<int, int>> cursor = {}) {
    Screen screen = session.WaitForScreen(rows, cursor);
    if (Session::Matches(screen, rows, cursor)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << screen.Dump();
  }

  // The bells the program rang so far (LogOutput must have been called before).
  int BellsLogged() {
    std::string log = tmux::ReadFile(session.PathOf("out.log"));
    return static_cast<int>(std::count(log.begin(), log.end(), '\a'));
  }

  Session session;
};

TEST(TerminalEditing, OverwriteInsertAndLeftEndingInsert) {
  EditorSession run;
  ASSERT_TRUE(run.AtPrompt(kFirst, 1));
  run.session.Press("1 2 3 Left Left 9 Enter");  // 193: Enter with the cursor inside
  ASSERT_TRUE(run.AtPrompt(kSecond, 2));
  run.session.Press("1 3 Left IC 2 Enter");  // 123
  ASSERT_TRUE(run.AtPrompt(kThird, 3));
  run.session.Press("IC 1 3 Left 2 Enter");  // 12
  EXPECT_TRUE(
      run.Shows({kTitle, kFirst + "193", kSecond + "123", kThird + "12", "EN BUYUK DEGER = 193"}));
  EXPECT_EQ(run.session.WaitForExit(), 0);
}

TEST(TerminalEditing, BackspaceRightEscTabHomeEndDelete) {
  EditorSession run;
  ASSERT_TRUE(run.AtPrompt(kFirst, 1));
  run.session.Press("1 2 3 Home BSpace");  // Backspace at index 0 takes the 1
  ASSERT_TRUE(run.Shows({kTitle, kFirst + "23"}, std::pair{23, 1}));
  run.session.Press("End 4 Right Right Enter");  // two blanks added at the end
  ASSERT_TRUE(run.AtPrompt(kSecond, 2));
  run.session.Press("1 2 3 4");
  ASSERT_TRUE(run.Shows({kTitle, kFirst + "234", kSecond + "1234"}));
  run.session.Press("Escape");  // erases the line once nothing follows it
  ASSERT_TRUE(run.Shows({kTitle, kFirst + "234", kSecond}, std::pair{21, 2}));
  run.session.Press("9 8 7 Tab 6");  // Tab at index 3 writes 5 blanks
  ASSERT_TRUE(run.Shows({kTitle, kFirst + "234", kSecond + "987     6"}, std::pair{30, 2}));
  run.session.Press("Home DC DC C-Right 5 Enter");  // Delete twice, Ctrl+Right to the 6, over it
  ASSERT_TRUE(run.AtPrompt(kThird, 3));
  EXPECT_TRUE(run.Shows({kTitle, kFirst + "234", kSecond + "7     5", kThird}));
  run.session.Press("C-c");
}

TEST(TerminalEditing, BellsForKeysWithoutAnActionAndNoneForFunctionKeys) {
  EditorSession run;
  run.session.LogOutput("out.log");
  ASSERT_TRUE(run.AtPrompt(kFirst, 1));
  run.session.Press("1 Up Down C-Home C-g");
  run.session.Press("F5 F11 F12 2 BTab PPage NPage C-PPage M-a 3");
  ASSERT_TRUE(run.Shows({kTitle, kFirst + "123"}));
  // Up, Down, Ctrl+Home, Ctrl+G, Shift+Tab, PgUp, PgDn, Ctrl+PgUp and Alt+A ring; no
  // sequence leaks into the line.
  run.session.WaitFor([&](const Screen&) { return run.BellsLogged() >= 9; });
  EXPECT_EQ(run.BellsLogged(), 9);
  run.session.Press("Enter");
  ASSERT_TRUE(run.AtPrompt(kSecond, 2));
}

// The terminal neither stops, suspends nor quotes on these keys: each is a character.
TEST(TerminalEditing, ControlKeysThatAreCharactersGoIntoTheLine) {
  EditorSession run;
  ASSERT_TRUE(run.AtPrompt(kFirst, 1));
  run.session.Press("C-p C-q C-s C-v C-w C-x C-y C-z C-a C-d C-o");
  Screen screen =
      run.session.WaitFor([](const Screen& s) { return s.cursor_x == 34 && s.cursor_y == 1; });
  ASSERT_EQ(screen.cursor_x, 34) << screen.Dump();
  run.session.Press("Enter");
  EXPECT_TRUE(Session::Contains(run.session.WaitForText("Redo from start"), "Redo from start"));
  EXPECT_TRUE(run.AtPrompt(kFirst, 4));
  run.session.Press("C-c");
}

TEST(TerminalEditing, TheLimitIs255CharactersAndTheNextRingsTheBell) {
  EditorSession run;
  run.session.LogOutput("out.log");
  ASSERT_TRUE(run.AtPrompt(kFirst, 1));
  std::string line = "1" + std::string(254, ' ');
  run.session.Type(line);
  // 23 + 255 cells from row 1: the cursor stands on row 4, column 38.
  ASSERT_TRUE(run.Shows({kTitle, kFirst + "1"}, std::pair{38, 4}));
  run.session.Press("7");
  run.session.WaitFor([&](const Screen&) { return run.BellsLogged() >= 1; });
  EXPECT_EQ(run.BellsLogged(), 1);
  run.session.Press("Enter");
  EXPECT_TRUE(run.AtPrompt(kSecond, 5));
}

TEST(TerminalEditing, A300CharacterPasteKeepsWholeGroupsAndAnswers) {
  EditorSession run;
  ASSERT_TRUE(run.AtPrompt(kFirst, 1));
  run.session.Type("1" + std::string(299, ' '));
  // However the paste arrives, groups that would pass 255 are refused whole: the line stops
  // at most at 255 characters, on row 4.
  Screen screen =
      run.session.WaitFor([](const Screen& s) { return s.cursor_y == 4 && s.cursor_x >= 20; });
  EXPECT_EQ(screen.cursor_y, 4) << screen.Dump();
  EXPECT_LE(screen.cursor_x, 38) << screen.Dump();
  run.session.Press("Enter");
  ASSERT_TRUE(run.AtPrompt(kSecond, 5));
  run.session.Press("0 Enter");
  ASSERT_TRUE(run.AtPrompt(kThird, 6));
  run.session.Press("0 Enter");
  EXPECT_TRUE(run.Shows(
      {kTitle, kFirst + "1", "", "", "", kSecond + "0", kThird + "0", "EN BUYUK DEGER = 1"}));
  EXPECT_EQ(run.session.WaitForExit(), 0);
}

// 57 characters fill row 1 from column 23 to the margin; the 58th goes to row 2.
TEST(TerminalEditing, ALineWrappedOverTwoRowsIsEditedAcrossTheMargin) {
  EditorSession run;
  ASSERT_TRUE(run.AtPrompt(kFirst, 1));
  run.session.Type(std::string(56, ' ') + "123");
  ASSERT_TRUE(run.Shows({kTitle, kFirst + std::string(56, ' ') + "1", "23"}, std::pair{2, 2}));
  run.session.Press("Left Left");
  ASSERT_TRUE(run.Shows({kTitle, kFirst + std::string(56, ' ') + "1", "23"}, std::pair{0, 2}));
  run.session.Press("Left");  // from column 1 of row 2 to the last column of row 1
  ASSERT_TRUE(run.Shows({kTitle, kFirst + std::string(56, ' ') + "1", "23"}, std::pair{79, 1}));
  run.session.Press("9");
  ASSERT_TRUE(run.Shows({kTitle, kFirst + std::string(56, ' ') + "9", "23"}, std::pair{0, 2}));
  run.session.Press("BSpace BSpace");  // takes the 9 and the blank before it: 23 moves back
  ASSERT_TRUE(run.Shows({kTitle, kFirst + std::string(55, ' ') + "23"}, std::pair{78, 1}));
  run.session.Press("Enter");
  // The print position was where the cursor stood: the next prompt comes on row 2.
  ASSERT_TRUE(run.AtPrompt(kSecond, 2));
  run.session.Press("C-c");
}

TEST(TerminalEditing, TypingThatEndsAtTheMarginPutsTheCursorOnTheNextRow) {
  EditorSession run;
  ASSERT_TRUE(run.AtPrompt(kFirst, 1));
  run.session.Type(std::string(56, ' ') + "5");
  ASSERT_TRUE(run.Shows({kTitle, kFirst + std::string(56, ' ') + "5"}, std::pair{0, 2}));
  run.session.Press("Enter");
  ASSERT_TRUE(run.AtPrompt(kSecond, 3));  // row 2 is left empty
  run.session.Press("C-c");
}

TEST(TerminalEditing, KeyLineOnAndOffAndKeptAcrossLines) {
  EditorSession run;
  const std::string key_line =
      "1       2       3       4       5       6       7       8       9       10";
  ASSERT_TRUE(run.AtPrompt(kFirst, 1));
  run.session.Press("C-t");
  std::vector<std::string> rows = {kTitle, kFirst};
  rows.resize(24);
  rows.push_back(key_line);
  ASSERT_TRUE(run.Shows(rows, std::pair{23, 1}));
  run.session.Press("4 Enter");
  rows[1] = kFirst + "4";
  rows[2] = kSecond;
  ASSERT_TRUE(run.Shows(rows, std::pair{21, 2}));
  run.session.Press("C-t");
  rows[24] = "";
  ASSERT_TRUE(run.Shows(rows, std::pair{21, 2}));
  run.session.Press("C-t 5 Enter 6 Enter");
  // At the end the key line is switched off and its row blanked.
  EXPECT_TRUE(run.Shows({kTitle, kFirst + "4", kSecond + "5", kThird + "6", "EN BUYUK DEGER = 6"}));
  EXPECT_EQ(run.session.WaitForExit(), 0);
}

TEST(TerminalEditing, CtrlCGivesBreakThenTheKeyWaitThenExitCode0) {
  EditorSession run;
  ASSERT_TRUE(run.AtPrompt(kFirst, 1));
  run.session.Press("1 2 Left C-c");  // End first: *Break* comes behind the whole text
  Screen screen = run.session.WaitForText("*Break*");
  ASSERT_EQ(screen.Row(1), kFirst + "12*Break*") << screen.Dump();
  screen = run.session.WaitForText("Hit any key");
  ASSERT_TRUE(Session::Contains(screen, "Hit any key")) << screen.Dump();
  EXPECT_FALSE(run.session.WaitForExit(std::chrono::milliseconds(500)).has_value());
  run.session.Press("x");
  EXPECT_EQ(run.session.WaitForExit(), 0);
}

TEST(TerminalEditing, RejectedLineAndRedoFromStart) {
  EditorSession run;
  ASSERT_TRUE(run.AtPrompt(kFirst, 1));
  run.session.Press("1 2 X Enter");
  ASSERT_TRUE(run.AtPrompt(kFirst, 4));
  run.session.Press("1 2 Enter");
  ASSERT_TRUE(run.AtPrompt(kSecond, 5));
  EXPECT_TRUE(run.Shows({kTitle, kFirst + "12X", "", "Redo from start", kFirst + "12", kSecond}));
  run.session.Press("C-c");
}

TEST(TerminalEditing, OverflowAndRedoFromStart) {
  EditorSession run;
  ASSERT_TRUE(run.AtPrompt(kFirst, 1));
  run.session.Press("1 E 3 9 Enter");
  ASSERT_TRUE(run.AtPrompt(kFirst, 5));
  EXPECT_TRUE(run.Shows({kTitle, kFirst + "1E39", "", "Overflow", "Redo from start", kFirst},
                        std::pair{23, 5}));
  run.session.Press("C-c");
}

TEST(TerminalEditing, InputFromAFileIsEchoedAsTyped) {
  Session session(80, 25);
  std::ofstream(session.PathOf("in.txt"), std::ios::binary) << std::string(
                                                                   "12\x1d\x1d"
                                                                   "9\r\n") +
                                                                   "34\r\n" +
                                                                   "5\x1b"
                                                                   "6\r\n";
  session.Start(kProgram + " < in.txt", kClear);
  std::vector<std::string> expected = {kTitle, kFirst + "92", kSecond + "34", kThird + "6",
                                       "EN BUYUK DEGER = 92"};
  Screen screen = session.WaitForScreen(expected);
  EXPECT_TRUE(Session::Matches(screen, expected)) << screen.Dump();
  EXPECT_EQ(session.WaitForExit(), 0);
}

TEST(TerminalEditing, AFileEndingBeforeACarriageReturnIsError62) {
  Session session(80, 25);
  std::ofstream(session.PathOf("in.txt"), std::ios::binary) << "12\n";
  session.Start(kProgram + " < in.txt", kClear);
  std::vector<std::string> expected = {kTitle, kFirst + "12",
                                       testing::ReportText(testing::kFirstEntryAddress)};
  Screen screen = session.WaitForScreen(expected);
  EXPECT_TRUE(Session::Matches(screen, expected)) << screen.Dump();
  EXPECT_EQ(session.WaitForExit(), 255);
}

TEST(TerminalEditing, OutputToAFileGetsTheLineOnceAtEnter) {
  EditorSession run(" > out.txt");
  // Nothing but the typing shows on the screen; the program is reading once it has set the
  // scrolling region of its text window (rows 0 to 23).
  Screen screen = run.session.WaitFor([](const Screen& s) { return s.scroll_bottom == 23; });
  ASSERT_EQ(screen.scroll_bottom, 23) << screen.Dump();
  run.session.Press("1 2 3 Left Left 9 Enter");
  ASSERT_TRUE(run.Shows({"193"}, std::pair{0, 1}));
  run.session.Press("7 Enter 8 Enter");
  EXPECT_EQ(run.session.WaitForExit(), 0);
  EXPECT_TRUE(run.Shows({"193", "7", "8"}));
  EXPECT_EQ(tmux::ReadFile(run.session.PathOf("out.txt")),
            kTitle + "\r\n" + kFirst + "193\r\n" + kSecond + "7\r\n" + kThird + "8\r\n" +
                "EN BUYUK DEGER = 193 \r\n");
}

}  // namespace
}  // namespace kestrel
