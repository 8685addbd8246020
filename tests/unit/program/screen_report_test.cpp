// SPDX-License-Identifier: MIT
// Reports on the screen: the error report and Break, the key wait at shut-down and the
// screen put back, with both handles on the terminal or one of them redirected.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_out/console_output.h"
#include "program/errors.h"
#include "program/startup_shutdown.h"
#include "support/dialogue_texts.h"
#include "support/recording_screen.h"
#include "support/runtime_rig.h"
#include "support/timed_keys.h"

namespace kestrel {
namespace {

using testing::RecordingScreen;
using testing::TimedKeySource;

using testing::kTitle;
const std::string kPrompt = " BIRINCI SAYIYI GIRIN";

// The dialogue up to the first question, on a recorded 80 x 25 terminal started at row 1;
// a key is typed ahead, then, after a pause, the key that answers the key wait.
struct ScreenRun {
  explicit ScreenRun(bool output_redirected = false) : screen(25, 80) {
    keys.Bytes("typed ahead").Pause(500).Bytes("k");
    s.TypeOn(keys);
    s.StartScreen(screen);
    s.Redirect(false, output_redirected);
    s.rt.statement_address = 0x004B;
    PrintString(s.rt.out, kTitle, PrintSeparator::EndLine);
    WriteText(s.rt.out, kPrompt);
    WriteChar(s.rt.out, '?');
    WriteChar(s.rt.out, ' ');
  }
  int End(void (*end)(Runtime&)) {
    return testing::RunToTheEnd([&] { end(s.rt); }).value_or(-1);
  }

  testing::RuntimeRig s;
  RecordingScreen screen;
  TimedKeySource keys;
};

std::vector<std::string> Padded(std::vector<std::string> rows) {
  rows.resize(25);
  return rows;
}

TEST(ErrorReportOnTheScreen, WaitsForAFreshKeyAndPutsTheScreenBack) {
  ScreenRun run;
  int exit_code = run.End([](Runtime& rt) { RaiseError(rt, 62); });
  EXPECT_EQ(exit_code, 255);
  EXPECT_EQ(run.screen.Screen(),
            Padded({kTitle, kPrompt + "?", testing::ReportText(testing::kFirstEntryAddress), "",
                    testing::kHitAnyKey}));
  EXPECT_EQ(std::make_pair(run.screen.cursor_row, run.screen.cursor_column), std::make_pair(6, 1));
  EXPECT_TRUE(run.keys.Exhausted());  // the key typed ahead was dropped, the fresh one taken
  EXPECT_EQ(run.screen.shape, CursorShape::Saved);
  EXPECT_EQ(run.screen.scroll_bottom, 25);
  EXPECT_EQ(run.screen.releases, 1);
  EXPECT_EQ(run.s.output.bytes, "");
}

TEST(BreakOnTheScreen, StandsBehindTheTypedTextAndWaitsForAKey) {
  ScreenRun run;
  ScreenWriteRun(run.s.rt.screen, reinterpret_cast<const uint8_t*>("12"), 2);
  int exit_code = run.End(HandleBreak);
  EXPECT_EQ(exit_code, 0);
  EXPECT_EQ(run.screen.Screen(), Padded({kTitle, kPrompt + "? 12*Break*", testing::kHitAnyKey}));
  EXPECT_EQ(std::make_pair(run.screen.cursor_row, run.screen.cursor_column), std::make_pair(4, 1));
  EXPECT_TRUE(run.keys.Exhausted());
}

// Output to a file and keys from the terminal: the report goes to the file, and there is no
// key wait; the screen, which showed the typing, is put back all the same.
TEST(ErrorReportWithOutputRedirected, GoesToTheFileWithoutAKeyWait) {
  ScreenRun run(true);
  for (uint8_t c : {'1', '2'}) ScreenPutChar(run.s.rt.screen, c);  // the echo of the typing
  int exit_code = run.End([](Runtime& rt) { RaiseError(rt, 62); });
  EXPECT_EQ(exit_code, 255);
  EXPECT_EQ(run.s.output.bytes,
            kTitle + "\r\n" + kPrompt + "? " + testing::ReportLine(testing::kFirstEntryAddress));
  EXPECT_EQ(run.screen.Screen(), Padded({"12"}));
  EXPECT_FALSE(run.keys.Exhausted());
  EXPECT_EQ(run.screen.shape, CursorShape::Saved);
  EXPECT_EQ(run.screen.shape_changes, 2);  // hidden by the echo, then the terminal's own again
  EXPECT_EQ(run.screen.releases, 1);
}

TEST(WaitForAnyKey, DropsKeysTypedAheadAndTakesOneFreshKey) {
  RecordingScreen screen(25, 80);
  testing::RuntimeRig rig;
  rig.StartScreen(screen);
  TimedKeySource keys;
  // The key: all of its sequence is taken; "later" is typed after the wait.
  keys.Bytes("typed ahead").Pause(500).Bytes("\x1b[A").Pause(500).Bytes("later");
  rig.TypeOn(keys);
  WaitForAnyKey(rig.rt);
  EXPECT_EQ(keys.discards(), 2);
  EXPECT_EQ(keys.ReadByte(-1), 'l');
  EXPECT_GE(screen.flushes, 1);
}

}  // namespace
}  // namespace kestrel
