// SPDX-License-Identifier: MIT
// Where a real terminal meets the program as a user starts it: answers typed before it starts,
// a terminal that does not know its size, a cursor shape question tmux does not answer, and a
// screen whose keys are not read (standard input from a pipe).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/dialogue_texts.h"
#include "terminal/tmux_harness.h"

namespace kestrel {
namespace {

using testing::kFirst;
using testing::kSecond;
using testing::kThird;
using testing::kTitle;
using tmux::kClear;
using tmux::Screen;
using tmux::Session;

const std::string kProgram = KESTREL_BINARY;
const std::string kResult = "EN BUYUK DEGER = 7";

// The program starts once the test has created the file "go" in the pane's directory.
const std::string kAwaitGo = "while [ ! -e go ]; do sleep 0.05; done; ";

void Go(Session& session) { tmux::RunShell("touch " + tmux::Quote(session.PathOf("go"))); }

void AnswerThreeSevenFive(Session& session) {
  for (const auto& [prompt, answer] : {std::pair{kFirst, "3"}, {kSecond, "7"}, {kThird, "5"}}) {
    Screen screen = session.WaitForText(Session::TrimRight(prompt));
    ASSERT_TRUE(Session::Contains(screen, Session::TrimRight(prompt))) << screen.Dump();
    session.Type(answer);
    session.Press("Enter");
  }
}

// Typed while the shell is still busy, the answers are echoed by the terminal and queued with
// each Enter turned into a line feed; the program takes them as three answers.
TEST(TypedAhead, AnswersTypedBeforeTheStartAnswerTheQuestionsOneByOne) {
  Session session(80, 25);
  session.Start(kAwaitGo + kProgram, kClear);
  // The screen is cleared before the settings are recorded; typing starts after both.
  session.WaitFor([&](const Screen&) { return !session.SttyBefore().empty(); });
  ASSERT_FALSE(session.SttyBefore().empty());
  for (const char* answer : {"3", "7", "5"}) {
    session.Type(answer);
    session.Press("Enter");
  }
  Screen echoed = session.WaitForScreen({"3", "7", "5"}, std::make_pair(0, 3));
  ASSERT_TRUE(Session::Matches(echoed, {"3", "7", "5"}, std::make_pair(0, 3))) << echoed.Dump();
  Go(session);
  EXPECT_EQ(session.WaitForExit(), 0);
  const std::vector<std::string> expected = {"3",          "7",           "5",          kTitle,
                                             kFirst + "3", kSecond + "7", kThird + "5", kResult};
  Screen screen = session.WaitForScreen(expected, std::make_pair(0, 8));
  EXPECT_TRUE(Session::Matches(screen, expected, std::make_pair(0, 8))) << screen.Dump();
  EXPECT_EQ(session.SttyAfter(), session.SttyBefore());
}

// The system says 0 x 0; the terminal itself says 40 x 12, and the run is that of a 40 x 12
// terminal, with its title broken at 40 columns.
TEST(ZeroSize, TheSizeComesFromTheTerminal) {
  Session session(40, 12);
  session.Start(kProgram, kClear + "; stty rows 0 cols 0");
  AnswerThreeSevenFive(session);
  EXPECT_EQ(session.WaitForExit(), 0);
  const std::vector<std::string> expected = {kTitle.substr(0, 40), kTitle.substr(40), kFirst + "3",
                                             kSecond + "7",        kThird + "5",      kResult};
  Screen screen = session.WaitForScreen(expected, std::make_pair(0, 6));
  EXPECT_TRUE(Session::Matches(screen, expected, std::make_pair(0, 6))) << screen.Dump();
  EXPECT_EQ(screen.scroll_bottom, 11);
  EXPECT_EQ(session.SttyAfter(), session.SttyBefore());
}

// tmux does not answer the shape question: the question leaves nothing on the screen, and the
// terminal's default shape is what the program puts back.
TEST(CursorShape, UnansweredTheDefaultIsPutBack) {
  Session session(80, 25);
  session.Start(kAwaitGo + kProgram, kClear);
  session.LogOutput("out.log");
  Go(session);
  AnswerThreeSevenFive(session);
  EXPECT_EQ(session.WaitForExit(), 0);
  const std::vector<std::string> expected = {kTitle, kFirst + "3", kSecond + "7", kThird + "5",
                                             kResult};
  Screen screen = session.WaitForScreen(expected, std::make_pair(0, 5));
  EXPECT_TRUE(Session::Matches(screen, expected, std::make_pair(0, 5))) << screen.Dump();
  std::string out = tmux::ReadFile(session.PathOf("out.log"));
  size_t asked = out.find("\x1bP$q q\x1b\\");
  ASSERT_NE(asked, std::string::npos);
  EXPECT_LT(asked, out.find("\x1b[6n"));
  EXPECT_GT(out.rfind("\x1b[0 q"), out.rfind("\x1b[3 q"));
}

// Edits in a long line send only the cells that change and one move between them; the screen
// is what rewriting the whole tail would have left, cell for cell.
TEST(FewerBytes, EditsInALongLineLeaveTheScreenAsAFullRewriteWould) {
  Session session(80, 25);
  session.Start(kProgram, kClear);
  Screen screen = session.WaitForText(Session::TrimRight(kFirst));
  ASSERT_TRUE(Session::Contains(screen, Session::TrimRight(kFirst))) << screen.Dump();
  std::string line;
  for (int i = 0; i < 200; ++i) line += static_cast<char>('a' + (i * 7) % 26);
  session.Type(line);
  session.Press("Home");
  for (int i = 0; i < 100; ++i) session.Press("Right");
  session.Press("DC");  // Delete
  session.Press("IC");  // Insert
  session.Type("Z");
  session.Press("Left");
  session.Press("End");
  session.Press("BSpace");
  session.Press("Home");
  session.Press("Right");
  session.Type("Y");
  line.erase(100, 1);
  line.insert(100, "Z");
  line.pop_back();
  line[1] = 'Y';
  std::string text = kFirst + line;
  std::vector<std::string> expected = {kTitle};
  for (size_t at = 0; at < text.size(); at += 80) expected.push_back(text.substr(at, 80));
  const int cursor = static_cast<int>(kFirst.size()) + 2;
  screen = session.WaitForScreen(expected, std::make_pair(cursor % 80, 1 + cursor / 80));
  EXPECT_TRUE(Session::Matches(screen, expected, std::make_pair(cursor % 80, 1 + cursor / 80)))
      << screen.Dump();
}

// Standard input from a pipe: the terminal only shows the screen. What is typed there is not
// echoed, Ctrl+C stays ignored and Ctrl+\ ends the program by its signal, with the terminal
// put back.
TEST(KeysNotRead, TheSignalKeysActAndNothingIsEchoed) {
  Session session(80, 25);
  session.Start("(trap '' INT; sleep 600) | " + kProgram,
                "ulimit -c 0; trap : INT QUIT; " + kClear);
  Screen screen = session.WaitForText(Session::TrimRight(kFirst));
  ASSERT_TRUE(Session::Contains(screen, Session::TrimRight(kFirst))) << screen.Dump();
  session.Type("x");
  session.SendHex("03");  // Ctrl+C
  session.SendHex("1c");  // Ctrl+backslash
  EXPECT_EQ(session.WaitForExit(), 128 + 3);
  screen = session.Capture();
  EXPECT_EQ(screen.Row(0), kTitle) << screen.Dump();
  EXPECT_FALSE(Session::Contains(screen, "x")) << screen.Dump();
  EXPECT_EQ(session.SttyAfter(), session.SttyBefore());
}

}  // namespace
}  // namespace kestrel
