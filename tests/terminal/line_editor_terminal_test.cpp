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
