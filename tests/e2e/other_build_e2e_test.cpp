// SPDX-License-Identifier: MIT
// Another build of the program (KESTREL_PROGRAM_UNDER_TEST: the Windows program under wine)
// against this one, on random redirected input from files and pipes: the same bytes and exit
// codes. Skipped when no other build is named.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "e2e/process_runner.h"
#include "support/random_answers.h"

namespace kestrel::testing {
namespace {

constexpr uint64_t kSeed = 2026;
constexpr int kInputs = 400;
constexpr int kWorkers = 2;  // each run of the other build waits for its emulator's start

struct Outcome {
  std::string output;
  int exit_code;
  std::string error_output;
};

Outcome RunOnce(const std::string& input, InputKind kind, const std::string& program) {
  RunSetup setup;
  setup.input = input;
  setup.input_kind = kind;
  setup.program = program;
  RunResult run = RunKestrel(setup);
  return {run.output, run.exit_code, run.error_output};
}

TEST(OtherBuild, GivesTheSameBytesAsThisOneOnRandomInputFromFilesAndPipes) {
  const char* other = std::getenv("KESTREL_PROGRAM_UNDER_TEST");
  if (other == nullptr || *other == '\0') GTEST_SKIP() << "no other build named";
  RandomAnswers answers(kSeed);
  std::vector<std::string> inputs;
  for (int i = 0; i < kInputs; ++i) inputs.push_back(answers.Next());
  std::vector<std::string> differences(inputs.size());
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      for (size_t i = static_cast<size_t>(w); i < inputs.size(); i += kWorkers) {
        InputKind kind = i % 2 == 0 ? InputKind::File : InputKind::Pipe;
        Outcome mine = RunOnce(inputs[i], kind, KESTREL_BINARY);
        Outcome theirs = RunOnce(inputs[i], kind, "");
        // A run that differs is run once more: under wine, a start among several at once
        // has now and then been seen to end at once without output; a difference of the
        // programs is there both times.
        if (mine.output != theirs.output || mine.exit_code != theirs.exit_code)
          theirs = RunOnce(inputs[i], kind, "");
        if (mine.output != theirs.output || mine.exit_code != theirs.exit_code)
          differences[i] =
              "input " + std::to_string(i) + ": exit " + std::to_string(mine.exit_code) +
              " here, " + std::to_string(theirs.exit_code) + " there\n here: " + mine.output +
              "\n there: " + theirs.output + "\n its standard error: " + theirs.error_output;
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  for (const std::string& difference : differences) EXPECT_EQ(difference, "");
}

}  // namespace
}  // namespace kestrel::testing
