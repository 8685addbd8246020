// SPDX-License-Identifier: MIT
// The whole program on files and pipes: exact output bytes and exit codes.
#include <gtest/gtest.h>

#include <string>

#include "e2e/process_runner.h"
#include "support/dialogue_texts.h"

namespace kestrel::testing {
namespace {

// Begins with a line end of its own, on top of the one that closes the echoed answer, so a blank
// line stands between a rejected answer and the message.
const std::string kRedo = "\r\nRedo from start\r\n";

// The caller passes the number with its sign column, a blank or a minus: " 7" gives "= 7 " and
// "-1" gives "=-1 ", each with one blank behind the number.
std::string Result(const std::string& number) { return "EN BUYUK DEGER =" + number + " \r\n"; }

std::string Report(const std::string& address) { return ReportLine(address); }

// A run that answers the three questions with these lines, CR LF ended.
std::string Answered(const std::string& a, const std::string& b, const std::string& c) {
  // Begins with the title, which shows once per run; a case that goes on after a rejected answer
  // cuts it off again with substr(kTitleLine.size()).
  return kTitleLine + kFirst + a + "\r\n" + kSecond + b + "\r\n" + kThird + c + "\r\n";
}

struct DialogueCase {
  // Becomes the last part of the test's name, so it must be unique in its table and made of
  // letters, digits or underscores.
  const char* name;
  std::string input;
  std::string output;
  // 0 after a result and also after a break, 255 when the input ends before the third answer.
  int exit_code;
};

class Dialogue : public ::testing::TestWithParam<DialogueCase> {};

TEST_P(Dialogue, GivesExactlyTheseBytes) {
  const DialogueCase& c = GetParam();
  // A file and a pipe must give the same bytes. The checks are EXPECT, so a failure with the file
  // still lets the pipe run, and the label tells which of them failed.
  for (InputKind kind : {InputKind::File, InputKind::Pipe}) {
    RunSetup setup;
    setup.input = c.input;
    setup.input_kind = kind;
    RunResult run = RunKestrel(setup);
    EXPECT_EQ(run.output, c.output) << (kind == InputKind::File ? "file" : "pipe");
    EXPECT_EQ(run.exit_code, c.exit_code) << (kind == InputKind::File ? "file" : "pipe");
  }
}

// The expected output repeats each accepted or rejected line, since the program itself echoes
// redirected input. A carriage return alone ends a line and a line feed alone does not:
// "1\r2\r3\r" answers all three questions, while "1\n2\n3\n" answers none and ends in the report
// for the first. An unfinished line is not echoed, as "12\x03" shows. The report's address tells
// which question the input ran out at: 004B, 0074 or 009D.
const DialogueCase kDialogueCases[] = {
    {"ThreeSevenFive", "3\r\n7\r\n5\r\n", Answered("3", "7", "5") + Result(" 7"), 0},
    {"NegativesCompareAsNumbers", "-1\r\n-5\r\n-2\r\n", Answered("-1", "-5", "-2") + Result("-1"),
     0},
    {"EqualValues", "4\r\n4\r\n4\r\n", Answered("4", "4", "4") + Result(" 4"), 0},
    {"LargestLast", "2\r\n9\r\n10\r\n", Answered("2", "9", "10") + Result(" 10"), 0},
    {"LargestFirst", "10\r\n9\r\n2\r\n", Answered("10", "9", "2") + Result(" 10"), 0},
    {"NegativeZeroAndZeroKeepTheFirst", "-1E-50\r\n0\r\n-0\r\n",
     Answered("-1E-50", "0", "-0") + Result(" 0"), 0},
    {"EmptyAndBlankLinesAreZero", "\r\n   \r\n-3\r\n", Answered("", "   ", "-3") + Result(" 0"), 0},
    {"CarriageReturnsOnly", "1\r2\r3\r", Answered("1", "2", "3") + Result(" 3"), 0},
    {"BlanksAroundAndInside", "  12  \r\n1 2\r\n5\r\n",
     Answered("  12  ", "1 2", "5") + Result(" 12"), 0},
    {"TrailingLetterRejected", "12X\r\n12\r\n1\r\n2\r\n",
     kTitleLine + kFirst + "12X\r\n" + kRedo + kFirst + "12\r\n" + kSecond + "1\r\n" + kThird +
         "2\r\n" + Result(" 12"),
     0},
    {"WordsRejected", "abc\r\n1\r\n2\r\n3\r\n",
     kTitleLine + kFirst + "abc\r\n" + kRedo + Answered("1", "2", "3").substr(kTitleLine.size()) +
         Result(" 3"),
     0},
    {"QuotedNumberRejected", "\"12\"\r\n1\r\n2\r\n3\r\n",
     kTitleLine + kFirst + "\"12\"\r\n" + kRedo +
         Answered("1", "2", "3").substr(kTitleLine.size()) + Result(" 3"),
     0},
    {"CommaBehindRejected", "12,5\r\n1\r\n2\r\n3\r\n",
     kTitleLine + kFirst + "12,5\r\n" + kRedo + Answered("1", "2", "3").substr(kTitleLine.size()) +
         Result(" 3"),
     0},
    {"CommaBeforeRejected", ",12\r\n1\r\n2\r\n3\r\n",
     kTitleLine + kFirst + ",12\r\n" + kRedo + Answered("1", "2", "3").substr(kTitleLine.size()) +
         Result(" 3"),
     0},
    {"OverflowShowsItsMessage", "1E39\r\n1\r\n2\r\n3\r\n",
     kTitleLine + kFirst + "1E39\r\n" + "\r\nOverflow" + kRedo +
         Answered("1", "2", "3").substr(kTitleLine.size()) + Result(" 3"),
     0},
    {"RejectedInSecondQuestion", "1\r\nx\r\n2\r\n3\r\n",
     kTitleLine + kFirst + "1\r\n" + kSecond + "x\r\n" + kRedo + kSecond + "2\r\n" + kThird +
         "3\r\n" + Result(" 3"),
     0},
    {"NoInputAtAll", "", kTitleLine + kFirst + Report("004B"), 255},
    {"EndsInSecondQuestion", "1\r\n", kTitleLine + kFirst + "1\r\n" + kSecond + Report("0074"),
     255},
    {"EndsInThirdQuestion", "1\r\n2\r\n",
     kTitleLine + kFirst + "1\r\n" + kSecond + "2\r\n" + kThird + Report("009D"), 255},
    {"LastLineWithoutCarriageReturn", "12\n", kTitleLine + kFirst + Report("004B"), 255},
    {"LineFeedsOnlyNeverEndALine", "1\n2\n3\n", kTitleLine + kFirst + Report("004B"), 255},
    {"BreakByte", "12\x03", kTitleLine + kFirst + "*Break*", 0},
    {"BreakInThirdQuestion", "1\r\n2\r\n\x03",
     kTitleLine + kFirst + "1\r\n" + kSecond + "2\r\n" + kThird + "*Break*", 0},
};

INSTANTIATE_TEST_SUITE_P(Redirected, Dialogue, ::testing::ValuesIn(kDialogueCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The variable is a whole NAME=value entry; the notice is all that must come before the title, its
// line end included, or empty when nothing may show.
struct NoticeCase {
  const char* name;
  std::string variable;
  std::string notice;
};

class StartupNotice : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(StartupNotice, PrecedesTheTitleWhenItHasAValue) {
  RunSetup setup;
  // The answers are the same in each case, so only the variable can change the output.
  setup.input = "1\r\n2\r\n3\r\n";
  setup.environment = {"HOME=/tmp", GetParam().variable};
  RunResult run = RunKestrel(setup);
  EXPECT_EQ(run.output, GetParam().notice + Answered("1", "2", "3") + Result(" 3"));
  EXPECT_EQ(run.exit_code, 0);
}

// Leading blanks are dropped and trailing ones kept: "   x y " shows as "x y ". A value that is
// empty or all blanks prints nothing, not even a line end. The name must match in case and in
// full, so neither no87 nor NO87X counts.
const NoticeCase kNoticeCases[] = {
    {"Value", "NO87=Coprocessor ignored", "Coprocessor ignored\r\n"},
    {"LeadingBlanksSkipped", "NO87=   x y ", "x y \r\n"},
    {"BlanksOnly", "NO87=   ", ""},
    {"Empty", "NO87=", ""},
    {"LowerCaseNameIgnored", "no87=x", ""},
    {"LongerNameIgnored", "NO87X=x", ""},
    {"Unset", "OTHER=1", ""},
};

INSTANTIATE_TEST_SUITE_P(Environment, StartupNotice, ::testing::ValuesIn(kNoticeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrel::testing
