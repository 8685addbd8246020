// SPDX-License-Identifier: MIT
// Error reports, start-up failures and Break on redirected output.
#include "program/errors.h"

#include <gtest/gtest.h>

#include "support/dialogue_texts.h"
#include "support/runtime_rig.h"

namespace kestrel {
namespace {

using testing::RuntimeRig;

// Runs one call that is expected to end the program and gives its exit code. The -1 stands for no
// exit code at all; no test here expects it, so a call that merely returns fails the comparison. A
// function pointer is taken, so the lambdas passed in can't capture and must reach all state
// through rt.
int ExitCodeOf(void (*raise)(Runtime&), Runtime& rt) {
  return testing::RunToTheEnd([&] { raise(rt); }).value_or(-1);
}

struct ReportCase {
  const char* name;
  // Copied to run.ready; when false, no report names a module or address, and pending_error must
  // stay 0.
  bool ready;
  MessageId id;
  std::string output;
  int exit_code;
};

TEST(RaiseError, PrintsTheReportForItsClass) {
  const ReportCase cases[] = {
      {"class 0 is the statement class", true, 6,
       "\r\nOverflow in module KESTREL  at address 0F5C:004B\r\n", 255},
      {"no record", true, 62, testing::ReportLine(testing::kFirstEntryAddress), 255},
      {"fatal class", true, 0x9007,
       "\r\nOut of stack space in module KESTREL  at address 0F5C:004B\r\n", 255},
      {"missing line number has no in", true, 0x9400,
       "\r\nNo line number in module KESTREL  at address 0F5C:004B\r\n", 255},
      {"initialisation class has no location", true, 0x9801,
       "\r\nError during run-time initialization\r\n", 255},
      {"STOP keeps the exit code", true, 0x9006,
       "\r\nSTOP in module KESTREL  at address 0F5C:004B\r\n", 0},
      {"start-up failure prints the text alone and fails", false, 0x9801,
       "Error during run-time initialization", 1},
      {"lowest level failure has its prefix", false, 0x9A02,
       "\r\nrun-time error R6002\r\n- floating point not loaded\r\n", 255},
      {"R6004 has no line end", false, 0x9A04,
       "\r\nrun-time error R6004\r\n- DOS 2.10 or later required", 255},
  };
  for (const ReportCase& c : cases) {
    // A new rig for each case, since output bytes and pending_error would carry over from the one
    // before.
    RuntimeRig s;
    s.rt.run.ready = c.ready;
    // Shows up as the offset in the located reports: 0x004B prints as 0F5C:004B.
    s.rt.statement_address = 0x004B;
    int exit_code = testing::RunToTheEnd([&] { RaiseError(s.rt, c.id); }).value_or(-1);
    EXPECT_EQ(s.output.bytes, c.output) << c.name;
    EXPECT_EQ(exit_code, c.exit_code) << c.name;
    EXPECT_EQ(s.rt.pending_error, c.ready ? WithStatementClass(c.id) : 0) << c.name;
  }
}

TEST(RaiseError, ReportStartsWithALineEndAndResetsTheColumn) {
  RuntimeRig s;
  // A line left unfinished at column 30 must add nothing to the bytes of the report.
  s.rt.out.print.stream_column = 30;
  s.rt.statement_address = 0x009D;
  EXPECT_EQ(ExitCodeOf([](Runtime& rt) { RaiseError(rt, 62); }, s.rt), 255);
  EXPECT_EQ(s.output.bytes, testing::ReportLine(testing::kThirdEntryAddress));
}

TEST(HandleBreak, PrintsBreakAloneAndEndsWithTheExitCodeSoFar) {
  RuntimeRig s;
  // Unlike the errors above, which give 255, Break leaves the new rig's exit code at 0.
  EXPECT_EQ(ExitCodeOf([](Runtime& rt) { HandleBreak(rt); }, s.rt), 0);
  EXPECT_EQ(s.output.bytes, "*Break*");
  EXPECT_EQ(s.rt.pending_error, message::kBreak);
}

}  // namespace
}  // namespace kestrel
