// SPDX-License-Identifier: MIT
// Redirected standard input through the line editor: control bytes act as the editing keys.
#include <gtest/gtest.h>

#include <string>

#include "e2e/process_runner.h"
#include "support/dialogue_texts.h"

namespace {

using kestrel::testing::RunResult;

// Runs the program with `input` as a file on standard input and standard output captured.
RunResult RunWithInput(const std::string& input) {
  kestrel::testing::RunSetup setup;
  setup.input = input;
  return kestrel::testing::RunKestrel(setup);
}

using kestrel::testing::kFirst;
using kestrel::testing::kSecond;
using kestrel::testing::kThird;
using kestrel::testing::kTitleLine;

// The whole run when the first line is typed as `first_keys` and the others are -1 and -2.
struct FirstLineCase {
  const char* name;
  std::string first_keys;
  std::string first_output;  // what follows the first prompt up to its line end
  std::string result;
};

const FirstLineCase kFirstLines[] = {
    {"left twice then overwrite",
     std::string("12\x1d\x1d"
                 "9\r"),
     "92", " 92 "},
    {"left twice, insert, type",
     std::string("12\x1d\x1d\x12"
                 "9\r"),
     "912", " 912 "},
    {"Left turns insert off",
     std::string("\x12"
                 "13\x1d"
                 "2\r"),
     "12", " 12 "},
    {"Esc erases the line",
     std::string("12\x1b"
                 "5\r"),
     "5", " 5 "},
    {"Ctrl+U erases the line",
     std::string("12\x15"
                 "7\r"),
     "7", " 7 "},
    {"Home and Backspace at index 0", std::string("123\x0b\x08\r"), "23", " 23 "},
    {"Ctrl+E erases to the end", std::string("12345\x1d\x1d\x05\r"), "123", " 123 "},
    {"Ctrl+B and Ctrl+F move by words",
     std::string("5.5\x02"
                 "7\x02\x02"
                 "8\x06"
                 "6\r"),
     "8.6", " 8.6 "},
    {"Right at the end adds a blank", std::string("5\x1c\r"), "5 ", " 5 "},
    {"Tab writes blanks to the next stop", std::string("\t3\r"), "        3", " 3 "},
    {"Enter with the cursor inside the line", std::string("567\x1d\x1d\r"), "567", " 567 "},
    {"a zero byte rings the bell on standard output",
     std::string("1\0"
                 "2\r",
                 4),
     "\a12", " 12 "},
    {"Up, Down and Ctrl+G ring, Ctrl+T stays silent", std::string("6\x1e\x1f\x07\x14\r"), "\a\a\a6",
     " 6 "},
    {"line feeds do nothing", std::string("\n8\n\r"), "8", " 8 "},
    {"0x7F is a character here", std::string("9\x7f\r"), "9\x7f", ""},
};

TEST(RedirectedEditing, ControlBytesActAsTheEditingKeys) {
  for (const FirstLineCase& c : kFirstLines) {
    RunResult run = RunWithInput(c.first_keys + "-1\r-2\r");
    std::string expected = kTitleLine + kFirst + c.first_output + "\r\n";
    if (c.result.empty()) {
      // rejected: the question comes again, and the test only looks at the typed line
      EXPECT_EQ(run.output.substr(0, expected.size()), expected) << c.name;
      continue;
    }
    expected += kSecond + "-1\r\n" + kThird + "-2\r\n" + "EN BUYUK DEGER =" + c.result + "\r\n";
    EXPECT_EQ(run.output, expected) << c.name;
    EXPECT_EQ(run.exit_code, 0) << c.name;
  }
}

// A line is put in by groups of 16 characters; a group that does not fit is refused whole.
TEST(RedirectedEditing, OverlongLinesKeepWholeGroups) {
  struct LengthCase {
    int typed;
    int kept;
    int bells;
  };
  for (LengthCase c : {LengthCase{255, 255, 0}, {256, 240, 1}, {300, 252, 3}}) {
    std::string line = "1" + std::string(c.typed - 1, ' ');
    RunResult run = RunWithInput(line + "\r2\r3\r");
    std::string expected =
        kTitleLine + kFirst + std::string(c.bells, '\a') + line.substr(0, c.kept) + "\r\n";
    EXPECT_EQ(run.output.substr(0, expected.size()), expected) << c.typed;
    EXPECT_NE(run.output.find("EN BUYUK DEGER = 3 \r\n"), std::string::npos) << c.typed;
  }
}

TEST(RedirectedEditing, LineFeedsAfterCarriageReturnsAreIgnored) {
  RunResult run = RunWithInput("12\r\n34\r\n5\r\n");
  EXPECT_EQ(run.output, kTitleLine + kFirst + "12\r\n" + kSecond + "34\r\n" + kThird + "5\r\n" +
                            "EN BUYUK DEGER = 34 \r\n");
  EXPECT_EQ(run.exit_code, 0);
}

TEST(RedirectedEditing, EndOfInputBeforeEnterIsError62AndTheLineIsNotShown) {
  RunResult run = RunWithInput("12\n");
  EXPECT_EQ(run.output, kTitleLine + kFirst +
                            kestrel::testing::ReportLine(kestrel::testing::kFirstEntryAddress));
  EXPECT_EQ(run.exit_code, 255);
}

TEST(RedirectedEditing, EndOfInputShowsTheTextBehindTheCursor) {
  // End rewrites what stands behind the cursor; pending characters never reach the line.
  RunResult run = RunWithInput(
      "123\x1d\x1d"
      "45");
  EXPECT_EQ(run.output.substr(0, (kTitleLine + kFirst).size() + 2), kTitleLine + kFirst + "23");
  EXPECT_EQ(run.exit_code, 255);
}

TEST(RedirectedEditing, BreakEndsTheRunWithExitCode0) {
  RunResult run = RunWithInput("12\x1d\x03");
  EXPECT_EQ(run.output, kTitleLine + kFirst + "2*Break*");
  EXPECT_EQ(run.exit_code, 0);
}

}  // namespace
