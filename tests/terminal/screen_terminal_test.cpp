// SPDX-License-Identifier: MIT
// The program on a real terminal: what the screen shows, where the cursor ends, and the
// terminal left as it was found.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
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
using testing::kHitAnyKey;
using testing::kSecond;
using testing::kThird;
using testing::kTitle;
using tmux::kClear;

struct Size {
  int columns;
  int rows;
};

// Moves the cursor to (row, column), 1-based, on a cleared screen, after writing text there.
std::string Prelude(int row, int column = 1, const std::string& text = "") {
  return kClear + "; printf '\\033[" + std::to_string(row) + ";" + std::to_string(column) + "H" +
         text + "'";
}

// Answers the three questions once each prompt is there.
void AnswerThreeSevenFive(Session& session) {
  const std::pair<std::string, std::string> answers[] = {
      {kFirst, "3"}, {kSecond, "7"}, {kThird, "5"}};
  for (const auto& [prompt, answer] : answers) {
    Screen screen = session.WaitForText(tmux::Session::TrimRight(prompt));
    ASSERT_TRUE(Session::Contains(screen, tmux::Session::TrimRight(prompt))) << screen.Dump();
    session.Type(answer);
    session.Press("Enter");
  }
}

std::vector<std::string> Rows(int first_row, const std::vector<std::string>& lines) {
  std::vector<std::string> rows(first_row);
  rows.insert(rows.end(), lines.begin(), lines.end());
  return rows;
}

// What a run that starts on a cleared screen shows at `columns` columns.
std::vector<std::string> WholeRun(int columns) {
  std::vector<std::string> lines;
  if (columns >= 80) {
    lines.push_back(kTitle);
  } else {
    lines.push_back(kTitle.substr(0, 40));
    lines.push_back(kTitle.substr(40));
  }
  for (const std::string& line :
       {kFirst + "3", kSecond + "7", kThird + "5", std::string("EN BUYUK DEGER = 7")}) {
    lines.push_back(line);
  }
  return lines;
}

TEST(StartOnRowFive, WritesFromThereDownWithoutScrolling) {
  Session session(80, 25);
  session.Start(kProgram, Prelude(1, 1, "above") + "; printf '\\033[5;1H'");
  AnswerThreeSevenFive(session);
  ASSERT_EQ(session.WaitForExit(), 0);
  std::vector<std::string> expected = Rows(4, WholeRun(80));
  expected[0] = "above";
  Screen screen = session.WaitForScreen(expected, std::make_pair(0, 9));
  EXPECT_TRUE(Session::Matches(screen, expected, std::make_pair(0, 9))) << screen.Dump();
}

TEST(StandardInputFromAFile, EchoesTheLinesAsIfTyped) {
  Session session(80, 25);
  session.Start(kProgram + " < answers", "printf '3\\r\\n7\\r\\n5\\r\\n' > answers; " + kClear);
  ASSERT_EQ(session.WaitForExit(), 0);
  std::vector<std::string> expected = WholeRun(80);
  Screen screen = session.WaitForScreen(expected, std::make_pair(0, 5));
  EXPECT_TRUE(Session::Matches(screen, expected, std::make_pair(0, 5))) << screen.Dump();
  EXPECT_EQ(session.SttyAfter(), session.SttyBefore());
}

// Standard output opened for writing only ("> /dev/tty"): the terminal's answer to the cursor
// question is read all the same, so output starts where the cursor is.
TEST(OutputToTheTerminalByName, StartsWhereTheCursorIs) {
  Session session(80, 25);
  session.Start(kProgram + " > /dev/tty", Prelude(5));
  AnswerThreeSevenFive(session);
  ASSERT_EQ(session.WaitForExit(), 0);
  std::vector<std::string> expected = Rows(4, WholeRun(80));
  Screen screen = session.WaitForScreen(expected, std::make_pair(0, 9));
  EXPECT_TRUE(Session::Matches(screen, expected, std::make_pair(0, 9))) << screen.Dump();
}

// Terminals far below the layouts' sizes: the lines break at the terminal's width, the window is
// what is left above the bottom row, and the run ends normally.
TEST(TinyTerminal, RunsToTheEnd) {
  struct Case {
    Size size;
    std::vector<std::string> screen;
    std::pair<int, int> cursor;
  };
  const Case cases[] = {{{12, 3}, {"ER = 7"}, {0, 1}}, {{5, 2}, {}, {0, 0}}, {{1, 1}, {}, {0, 0}}};
  for (const Case& c : cases) {
    Session session(c.size.columns, c.size.rows);
    session.Start(kProgram + " < answers", "printf '3\\r7\\r5\\r' > answers; " + kClear);
    ASSERT_EQ(session.WaitForExit(), 0) << c.size.columns;
    Screen screen = session.WaitForScreen(c.screen, c.cursor);
    EXPECT_TRUE(Session::Matches(screen, c.screen, c.cursor)) << screen.Dump();
  }
}

// A typed byte beyond ASCII shows as its code page 437 glyph in a UTF-8 locale, and as a
// stand-in in another.
TEST(StandardInputFromAFile, ShowsGlyphsByTheLocale) {
  const std::pair<std::string, std::string> cases[] = {{"C.UTF-8", "\xc3\xa9\xe2\x98\xba"},
                                                       {"C", "??"}};
  for (const auto& [lang, shown] : cases) {
    Session session(80, 25);
    session.Start(kProgram + " < answers",
                  "printf '\\202\\001\\r3\\r7\\r5\\r' > answers; " + kClear, lang);
    ASSERT_EQ(session.WaitForExit(), 0) << lang;
    Screen screen = session.WaitForText("EN BUYUK DEGER");
    EXPECT_EQ(screen.Row(1), kFirst + shown) << lang << "\n" << screen.Dump();
    EXPECT_EQ(screen.Row(3), "Redo from start") << lang << "\n" << screen.Dump();
  }
}

// With neither handle on the terminal the program writes nothing to it.
TEST(NoTerminal, LeavesTheScreenAlone) {
  Session session(80, 25);
  session.Start(kProgram + " < answers > dialogue",
                "printf '3\\r7\\r5\\r' > answers; " + Prelude(3, 1, "kept"));
  ASSERT_EQ(session.WaitForExit(), 0);
  Screen screen = session.WaitForScreen({"", "", "kept"}, std::make_pair(4, 2));
  EXPECT_TRUE(Session::Matches(screen, {"", "", "kept"}, std::make_pair(4, 2))) << screen.Dump();
  EXPECT_EQ(tmux::ReadFile(session.PathOf("dialogue")).substr(0, kTitle.size()), kTitle);
}

// Output to a file, keys from the terminal: the file gets the prompts, the lines once each at
// Enter and the messages, as a byte stream.
TEST(StandardOutputToAFile, ReceivesTheDialogueAsBytes) {
  Session session(80, 25);
  session.Start(kProgram + " > dialogue", kClear);
  session.WaitFor(
      [&](const Screen&) { return !tmux::ReadFile(session.PathOf("dialogue")).empty(); });
  const char* lines[] = {"x", "3", "7", "5"};
  std::string file;
  for (const char* line : lines) {
    size_t before = tmux::ReadFile(session.PathOf("dialogue")).size();
    session.Type(line);
    session.Press("Enter");
    session.WaitFor(
        [&](const Screen&) { return tmux::ReadFile(session.PathOf("dialogue")).size() > before; });
  }
  ASSERT_EQ(session.WaitForExit(), 0);
  EXPECT_EQ(tmux::ReadFile(session.PathOf("dialogue")),
            kTitle + "\r\n" + kFirst + "x\r\n\r\nRedo from start\r\n" + kFirst + "3\r\n" + kSecond +
                "7\r\n" + kThird + "5\r\nEN BUYUK DEGER = 7 \r\n");
  EXPECT_EQ(session.SttyAfter(), session.SttyBefore());
}

// The line editor echoes every key on the screen while it is typed.
TEST(StandardOutputToAFile, TheScreenShowsTheTypingAndALineEnd) {
  Session session(80, 25);
  session.Start(kProgram + " > dialogue", kClear);
  session.WaitFor(
      [&](const Screen&) { return !tmux::ReadFile(session.PathOf("dialogue")).empty(); });
  for (const char* line : {"3", "7", "5"}) {
    session.Type(line);
    Screen typed = session.WaitForText(line);
    EXPECT_TRUE(Session::Contains(typed, line)) << typed.Dump();
    session.Press("Enter");
  }
  ASSERT_EQ(session.WaitForExit(), 0);
  Screen screen = session.WaitForScreen({"3", "7", "5"}, std::make_pair(0, 3));
  EXPECT_TRUE(Session::Matches(screen, {"3", "7", "5"}, std::make_pair(0, 3))) << screen.Dump();
}

// Starts the program on a cleared screen and sends it a signal once it asks the first question.
// Returns the program's process id (0 when it was not found).
int SignalAtTheFirstPrompt(Session& session, int signal_number,
                           const std::string& prelude = kClear) {
  session.Start(kProgram, prelude);
  session.WaitForText(tmux::Session::TrimRight(kFirst));
  int pid = session.CommandPid("kestrel");
  EXPECT_GT(pid, 0) << "the program is not running";
  if (pid > 0) kill(pid, signal_number);
  return pid;
}

// Ended by a signal while it waits for a key: the terminal is put back all the same.
TEST(EndedBySignal, PutsTheTerminalBack) {
  const std::pair<int, int> cases[] = {
      {SIGTERM, 143}, {SIGHUP, 129}, {SIGQUIT, 131}, {SIGSEGV, 139}};
  for (auto [signal_number, exit_code] : cases) {
    Session session(80, 25);
    SignalAtTheFirstPrompt(session, signal_number);
    EXPECT_EQ(session.WaitForExit(), exit_code) << signal_number;
    Screen screen = session.WaitFor([](const Screen& s) { return s.cursor_visible; });
    EXPECT_TRUE(screen.cursor_visible) << signal_number;
    EXPECT_EQ(screen.scroll_bottom, 24) << signal_number;
    EXPECT_EQ(session.SttyAfter(), session.SttyBefore()) << signal_number;
  }
}

// Started with hang-ups ignored, as under nohup: a hang-up signal leaves it running.
TEST(EndedBySignal, AnIgnoredHangUpStaysIgnored) {
  Session session(80, 25);
  SignalAtTheFirstPrompt(session, SIGHUP, "trap '' HUP; " + kClear);
  AnswerThreeSevenFive(session);
  EXPECT_EQ(session.WaitForExit(), 0);
}

// Stopped from outside while its process group is orphaned, as under a shell without job
// control: the system discards the stop, so the program goes on, and it must do so with the
// terminal in raw mode again, not as found (in cooked mode Enter would never reach it). The
// program draws the screen again once the stop is over. A real stop, under a job-control
// shell, is a row of the fault table.
TEST(StoppedAndContinued, AStopTheSystemDiscardsLeavesTheProgramReading) {
  Session session(80, 25);
  session.Start(kProgram, kClear);
  session.WaitForText(tmux::Session::TrimRight(kFirst));
  session.LogOutput("out.log");
  int pid = session.CommandPid("kestrel");
  ASSERT_GT(pid, 0);
  kill(pid, SIGTSTP);
  auto drawn_again = [&](const Screen&) {
    return tmux::ReadFile(session.PathOf("out.log")).find("\x1b[J") != std::string::npos;
  };
  session.WaitFor(drawn_again);
  ASSERT_TRUE(drawn_again(Screen{})) << "the stop was not handled";
  AnswerThreeSevenFive(session);
  ASSERT_EQ(session.WaitForExit(), 0);
  std::vector<std::string> expected = WholeRun(80);
  Screen screen = session.WaitForScreen(expected, std::make_pair(0, 5));
  EXPECT_TRUE(Session::Matches(screen, expected, std::make_pair(0, 5))) << screen.Dump();
  EXPECT_EQ(session.SttyAfter(), session.SttyBefore());
}

// Drawing the screen again can take more than the terminal's output buffer holds: a tall
// window full of rejected lines, each character shown as a three-byte glyph. The buffer is
// emptied as it fills, and the run goes on.
TEST(StoppedAndContinued, ATallFullScreenIsDrawnAgainWhole) {
  Session session(80, 100);
  session.Start(kProgram, kClear);
  session.WaitForText(tmux::Session::TrimRight(kFirst));
  session.LogOutput("out.log");
  std::string glyphs;  // 254 x "─", each typed as the byte 0xC4 and drawn as three UTF-8 bytes
  for (int i = 0; i < 254; ++i) glyphs += "\u2500";
  constexpr int kLines = 20;  // more than the 100 rows hold
  for (int line = 0; line < kLines; ++line) {
    session.Type(glyphs);
    session.Press("Enter");
  }
  auto all_rejected = [&](const Screen&) {
    std::string log = tmux::ReadFile(session.PathOf("out.log"));
    int redo = 0;
    size_t last = 0;
    for (size_t at = log.find("Redo from start"); at != std::string::npos;
         at = log.find("Redo from start", at + 1)) {
      ++redo;
      last = at;
    }
    return redo == kLines && log.find(tmux::Session::TrimRight(kFirst), last) != std::string::npos;
  };
  session.WaitFor(all_rejected);
  ASSERT_TRUE(all_rejected(Screen{})) << session.Capture().Dump();
  size_t before = tmux::ReadFile(session.PathOf("out.log")).size();
  int pid = session.CommandPid("kestrel");
  ASSERT_GT(pid, 0);
  kill(pid, SIGTSTP);
  auto drawn_again = [&](const Screen&) {
    return tmux::ReadFile(session.PathOf("out.log")).size() > before + 8192;
  };
  session.WaitFor(drawn_again);
  ASSERT_TRUE(drawn_again(Screen{})) << "not drawn again";
  AnswerThreeSevenFive(session);
  EXPECT_EQ(session.WaitForExit(), 0);
  EXPECT_EQ(session.SttyAfter(), session.SttyBefore());
}

}  // namespace
}  // namespace kestrel
