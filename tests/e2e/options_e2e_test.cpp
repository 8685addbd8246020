// SPDX-License-Identifier: MIT
// The command-line options end to end: what each prints, on which stream, and the exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/process_runner.h"
#include "support/dialogue_texts.h"

namespace kestrel::testing {
namespace {

const std::string kUsageStart = "Usage: kestrel [OPTION]\n";
const std::string kVersionText = std::string("kestrel ") + KESTREL_VERSION +
                                 "\nCopyright (C) 2026 the Kestrel authors\n"
                                 "License MIT <https://spdx.org/licenses/MIT.html>.\n";
const std::string kHint = "Try 'kestrel --help' for more information.\n";

RunResult RunWith(const std::vector<std::string>& arguments,
                  OutputKind output_kind = OutputKind::Capture) {
  RunSetup setup;
  setup.arguments = arguments;
  setup.output_kind = output_kind;
  setup.input = "3\r\n7\r\n5\r\n";
  return RunKestrel(setup);
}

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

struct ShownCase {
  const char* name;
  std::vector<std::string> arguments;
  bool help;  // else the version
};

class ShownOption : public ::testing::TestWithParam<ShownCase> {};

// Help and version go to standard output, nothing to standard error, and the dialogue never
// starts; the first of several options is the one that acts.
TEST_P(ShownOption, PrintsOnStandardOutputAndExitsZero) {
  const ShownCase& c = GetParam();
  RunResult run = RunWith(c.arguments);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.error_output, "");
  if (c.help) {
    EXPECT_TRUE(StartsWith(run.output, kUsageStart)) << run.output;
    EXPECT_NE(run.output.find("-V, --version"), std::string::npos) << run.output;
  } else {
    EXPECT_TRUE(StartsWith(run.output, kVersionText)) << run.output;
  }
  EXPECT_EQ(run.output.find(kTitleLine), std::string::npos);
  EXPECT_EQ(run.output.find('\r'), std::string::npos) << "Unix line ends only";
  for (size_t start = 0, end; (end = run.output.find('\n', start)) != std::string::npos;
       start = end + 1)
    EXPECT_LE(end - start, 80u) << "a line wider than a terminal: "
                                << run.output.substr(start, end - start);
}

const ShownCase kShownCases[] = {
    {"LongHelp", {"--help"}, true},
    {"ShortHelp", {"-h"}, true},
    {"ShortenedHelp", {"--he"}, true},
    {"LongVersion", {"--version"}, false},
    {"ShortVersion", {"-V"}, false},
    {"ShortenedVersion", {"--v"}, false},
    {"VersionBeforeHelp", {"--version", "--help"}, false},
    {"HelpBeforeAnOperand", {"-h", "extra"}, true},
    {"GroupedShortOptions", {"-Vh"}, false},
};

INSTANTIATE_TEST_SUITE_P(Options, ShownOption, ::testing::ValuesIn(kShownCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* message;  // the one line before the hint
};

class RefusedArgument : public ::testing::TestWithParam<RefusedCase> {};

// Anything else is one line naming it and the hint on standard error, status 2, and no dialogue.
TEST_P(RefusedArgument, ExplainsOnStandardErrorAndExitsTwo) {
  const RefusedCase& c = GetParam();
  RunResult run = RunWith(c.arguments);
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.error_output, std::string("kestrel: ") + c.message + "\n" + kHint);
}

const RefusedCase kRefusedCases[] = {
    {"UnknownLongOption", {"--colour"}, "unrecognized option '--colour'"},
    {"LongerThanAnOption", {"--helpful"}, "unrecognized option '--helpful'"},
    {"UnknownShortOption", {"-x"}, "invalid option -- 'x'"},
    {"UnknownLetterFirst", {"-xh"}, "invalid option -- 'x'"},
    {"Operand", {"answers.txt"}, "extra operand 'answers.txt'"},
    {"LoneDash", {"-"}, "extra operand '-'"},
    {"EmptyArgument", {""}, "extra operand ''"},
    {"OperandAfterEndOfOptions", {"--", "--help"}, "extra operand '--help'"},
    {"HelpWithAValue", {"--help=all"}, "option '--help' doesn't allow an argument"},
    {"VersionWithAValue", {"--vers=2"}, "option '--version' doesn't allow an argument"},
    {"ErrorBeforeHelp", {"--bogus", "--help"}, "unrecognized option '--bogus'"},
};

INSTANTIATE_TEST_SUITE_P(Options, RefusedArgument, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// "--" alone ends the options and leaves none: the dialogue runs as without arguments.
TEST(EndOfOptions, RunsTheDialogueAsWithoutArguments) {
  RunResult plain = RunWith({});
  RunResult ended = RunWith({"--"});
  EXPECT_EQ(ended.exit_code, 0);
  EXPECT_EQ(ended.output, plain.output);
  EXPECT_EQ(ended.error_output, "");
  EXPECT_TRUE(StartsWith(ended.output, kTitleLine)) << ended.output;
}

// Help that cannot be written is not a success, and says why as a lost dialogue does.
TEST(ShownOptionOnFullDisk, ExitsOneWithTheStreamsFailure) {
  for (const char* option : {"--help", "--version"}) {
    RunResult run = RunWith({option}, OutputKind::DevFull);
    EXPECT_EQ(run.exit_code, 1) << option;
    EXPECT_EQ(run.error_output, "kestrel: standard output: No space left on device\n") << option;
  }
}

// A non-blocking output that is full for now is waited for, not taken for a failure.
TEST(ShownOptionOnNonBlockingPipe, IsWrittenWhole) {
  for (const char* option : {"--help", "--version"}) {
    RunResult whole = RunWith({option});
    RunResult run = RunWith({option}, OutputKind::NonBlockingFull);
    EXPECT_EQ(run.exit_code, 0) << option;
    EXPECT_EQ(run.output, whole.output) << option;
    EXPECT_EQ(run.error_output, "") << option;
  }
}

}  // namespace
}  // namespace kestrel::testing
