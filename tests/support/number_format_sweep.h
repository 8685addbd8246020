// SPDX-License-Identifier: MIT
// Runs FormatSingle over evenly spaced bit patterns in parallel, compares every text with the
// x87 reference where the machine has one, and folds all texts into a digest that other
// machines compare with the one recorded on x86-64.
#pragma once

#include <cstdint>

namespace kestrel::test_support {

struct SweepResult {
  uint64_t checked = 0;
  uint64_t mismatches = 0;
  uint32_t first_mismatch = 0;  // lowest mismatching pattern, when there is one
  uint64_t digest = 0;          // independent of the number of threads
};

// The patterns i * stride for every i with i * stride < 2^32.
SweepResult SweepFormatSingle(uint64_t stride, bool compare_with_reference, unsigned threads);

// Threads to use: the machine's hardware threads, at least one.
unsigned SweepThreads();

}  // namespace kestrel::test_support
