// Inputs of 1 GB on standard input, end to end: the program reads them to their end in flat
// memory and ends with the report of error 62. Slow: every group of 16 characters refused
// beyond the line's limit rings the bell as a write of one byte, tens of millions of them.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "e2e/process_runner.h"

namespace kestrel::testing {
namespace {

const std::string kTitle = " VERILEN UC SAYI ARASINDA EN BUYUK OLANI BULAN PROGRAM\r\n";
const std::string kFirst = " BIRINCI SAYIYI GIRIN? ";
const std::string kEarlyEnd = "\r\nUnprintable error in module KESTREL  at address 0F5C:004B\r\n";
constexpr size_t kGigabyte = size_t{1} << 30;

std::string MakeBigFile(size_t size, const std::string& pattern) {
  char path[] = "/tmp/kestrel-huge-XXXXXX";
  int fd = mkstemp(path);
  std::string block;
  while (block.size() < (1u << 20) + pattern.size()) block += pattern;
  // Whole 1 MiB blocks that continue the pattern where the last one ended.
  size_t phase = 0;
  for (size_t done = 0; done < size;) {
    size_t part = std::min<size_t>(1u << 20, size - done);
    if (write(fd, block.data() + phase, part) != static_cast<ssize_t>(part)) break;
    done += part;
    phase = done % pattern.size();
  }
  close(fd);
  return path;
}

struct BigInput {
  const char* name;
  std::string pattern;
  size_t characters;  // of the line: line feeds are skipped, so it is all one line
};

class GigabyteInput : public ::testing::TestWithParam<BigInput> {};

// The line takes 15 groups of 16 (240 characters); every later group that is put in is
// refused with one bell; the last group, still pending at the end, is dropped without one.
TEST_P(GigabyteInput, FinishesInFlatMemoryWithError62) {
  const BigInput& input = GetParam();
  RunSpec small;
  small.input = "3\r\n7\r\n5\r\n";
  long baseline = RunKestrel(small).max_rss_kb;

  std::string path = MakeBigFile(kGigabyte, input.pattern);
  RunSpec spec;
  spec.input_path = path;
  spec.output_kind = OutputKind::File;
  spec.timeout_seconds = 3600;
  RunResult run = RunKestrel(spec);
  unlink(path.c_str());
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_code, 255);
  size_t groups = (input.characters - 1) / 16;
  size_t bells = groups - 15;
  EXPECT_EQ(run.output.size(), kTitle.size() + kFirst.size() + bells + kEarlyEnd.size());
  EXPECT_TRUE(run.output == kTitle + kFirst + std::string(bells, '\a') + kEarlyEnd);
  EXPECT_LT(run.max_rss_kb, baseline + 2048);
}

const BigInput kInputs[] = {
    {"OneLine", "1234567", kGigabyte},
    {"ShortUnixLines", "12\n", kGigabyte / 3 * 2 + 1},  // the last "12\n" is cut after its "1"
};

INSTANTIATE_TEST_SUITE_P(Slow, GigabyteInput, ::testing::ValuesIn(kInputs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrel::testing
