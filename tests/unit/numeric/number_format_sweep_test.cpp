// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "support/number_format_sweep.h"
#include "support/x87_number_format.h"

namespace kestrel {
namespace {

using test_support::SweepFormatSingle;

// Digest of the texts of every 1,009th bit pattern, recorded on x86-64 where the same sweep
// matches the x87 reference; another machine must produce the very same texts.
constexpr uint64_t kSampledDigest = 0x0A1A5D281D75A75B;

TEST(FormatSingleSweep, EveryThousandNinthPatternMatchesTheReferenceAndTheRecordedDigest) {
  const test_support::SweepResult result =
      SweepFormatSingle(1009, true, test_support::SweepThreads());
  EXPECT_EQ(4256658u, result.checked);
  EXPECT_EQ(0u, result.mismatches) << "first at " << std::hex << result.first_mismatch;
  EXPECT_EQ(kSampledDigest, result.digest) << std::hex << result.digest;
  if (!test_support::kHaveX87Reference) std::printf("no x87 here: checked by digest only\n");
}

}  // namespace
}  // namespace kestrel
