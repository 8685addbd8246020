// SPDX-License-Identifier: MIT
// Inputs of 1 GB on standard input, end to end: the program reads them to their end in flat
// memory and ends with the report of error 62. Slow for a test (seconds): every group of
// characters refused beyond the line's limit rings the bell, hundreds of millions of them.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "e2e/process_runner.h"
#include "support/big_file.h"
#include "support/dialogue_texts.h"

namespace kestrel::testing {
namespace {

const std::string kEarlyEnd = ReportLine(kFirstEntryAddress);
constexpr size_t kGigabyte = size_t{1} << 30;

// The output file's size, its first and last bytes, and the bells in between, read a block
// at a time: the output of a run is hundreds of megabytes.
struct OutputSummary {
  size_t size = 0;
  std::string head;
  std::string tail;
  size_t bells = 0;
};

OutputSummary Summarize(const std::string& path, size_t head_size, size_t tail_size) {
  OutputSummary summary;
  int fd = open(path.c_str(), O_RDONLY);
  static char block[1 << 20];
  for (ssize_t got; fd >= 0 && (got = read(fd, block, sizeof block)) > 0;) {
    size_t n = static_cast<size_t>(got);
    if (summary.head.size() < head_size)
      summary.head.append(block, std::min(n, head_size - summary.head.size()));
    summary.bells += static_cast<size_t>(std::count(block, block + n, '\a'));
    summary.tail.append(block, n);
    if (summary.tail.size() > tail_size) summary.tail.erase(0, summary.tail.size() - tail_size);
    summary.size += n;
  }
  if (fd >= 0) close(fd);
  return summary;
}

struct BigInput {
  const char* name;
  std::string pattern;
  size_t bells;
};

class GigabyteInput : public ::testing::TestWithParam<BigInput> {};

TEST_P(GigabyteInput, FinishesInFlatMemoryWithError62) {
  const BigInput& input = GetParam();
  RunSetup small;
  small.input = "3\r\n7\r\n5\r\n";
  long baseline = RunKestrel(small).max_rss_kb;

  std::string path = MakeBigFile(kGigabyte, input.pattern);
  ASSERT_FALSE(path.empty());
  RunSetup setup;
  setup.input_path = path;
  setup.output_kind = OutputKind::File;
  setup.output_path = path + ".out";
  setup.timeout_seconds = 3600;
  RunResult run = RunKestrel(setup);
  unlink(path.c_str());
  OutputSummary output =
      Summarize(setup.output_path, kTitleLine.size() + kFirst.size(), kEarlyEnd.size());
  unlink(setup.output_path.c_str());
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_code, 255);
  EXPECT_EQ(output.head, kTitleLine + kFirst);
  EXPECT_EQ(output.tail, kEarlyEnd);
  EXPECT_EQ(output.bells, input.bells);
  EXPECT_EQ(output.size, kTitleLine.size() + kFirst.size() + input.bells + kEarlyEnd.size());
  EXPECT_LT(run.max_rss_kb, baseline + 2048);
}

// One line: the characters go in by groups of 16; 15 groups fit (240 characters), every later
// group is refused with one bell, and the last, still pending at the end, is dropped without.
constexpr size_t kOneLineBells = (kGigabyte - 1) / 16 - 15;
// Short Unix lines: each line feed (an editing code that does nothing) first puts the pending
// "12" into the line, so the groups are of 2: 127 fit (254 characters) and every later one
// rings the bell. The file ends inside its last line, after a "1" that stays pending.
constexpr size_t kShortLines = kGigabyte / 3;
constexpr size_t kShortLineBells = kShortLines - 127;

const BigInput kInputs[] = {
    {"OneLine", "1234567", kOneLineBells},
    {"ShortUnixLines", "12\n", kShortLineBells},
};

INSTANTIATE_TEST_SUITE_P(Slow, GigabyteInput, ::testing::ValuesIn(kInputs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrel::testing
