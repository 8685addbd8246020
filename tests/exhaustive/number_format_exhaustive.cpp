// SPDX-License-Identifier: MIT
// FormatSingle on all 2^32 bit patterns: against the x87 reference on x86-64, and against the
// digest of all texts recorded there on every machine.
#include <gtest/gtest.h>

#include <cstdio>

#include "support/number_format_sweep.h"
#include "support/x87_number_format.h"

namespace kestrel {
namespace {

constexpr uint64_t kFullDigest = 0x4D99249E523022A4;

TEST(FormatSingleExhaustive, EveryPatternMatchesTheReferenceAndTheRecordedDigest) {
  const unsigned threads = test_support::SweepThreads();
  std::printf("sweeping 2^32 patterns on %u threads%s\n", threads,
              test_support::kHaveX87Reference ? " against the x87 reference" : ", digest only");
  const test_support::SweepResult result = test_support::SweepFormatSingle(1, true, threads);
  EXPECT_EQ(uint64_t{1} << 32, result.checked);
  EXPECT_EQ(0u, result.mismatches) << "first at " << std::hex << result.first_mismatch;
  EXPECT_EQ(kFullDigest, result.digest) << std::hex << result.digest;
}

}  // namespace
}  // namespace kestrel
