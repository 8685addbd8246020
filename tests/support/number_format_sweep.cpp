// SPDX-License-Identifier: MIT
#include "support/number_format_sweep.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <mutex>
#include <thread>
#include <vector>

#include "numeric/number_format.h"
#include "support/x87_number_format.h"

namespace kestrel::test_support {
namespace {

constexpr uint64_t kPatterns = uint64_t{1} << 32;
constexpr uint64_t kChunk = uint64_t{1} << 16;  // indices per unit of work and per digest
constexpr uint64_t kFnvOffset = 0xCBF29CE484222325;
constexpr uint64_t kFnvPrime = 0x100000001B3;

// One FNV-1a step: xor first, then multiply, wrapping modulo 2^64. Either order swapped would
// change every digest.
uint64_t Fold(uint64_t hash, uint8_t byte) { return (hash ^ byte) * kFnvPrime; }

struct Chunk {
  uint64_t digest = kFnvOffset;
  uint64_t mismatches = 0;
  uint32_t first_mismatch = 0;
};

// Folds each text's length before its characters, so that boundaries count: "1" then "23" gives
// another digest than "12" then "3".
Chunk RunChunk(uint64_t first, uint64_t last, uint64_t stride, bool compare) {
  Chunk chunk;
  for (uint64_t i = first; i < last; ++i) {
    const uint32_t bits = static_cast<uint32_t>(i * stride);
    const NumberText text = FormatSingle(std::bit_cast<float>(bits));
    chunk.digest = Fold(chunk.digest, text.length);
    for (int c = 0; c < text.length; ++c) chunk.digest = Fold(chunk.digest, uint8_t(text.chars[c]));
    if (compare && X87FormatSingle(bits).View() != text.View()) {
      if (chunk.mismatches++ == 0) chunk.first_mismatch = bits;
    }
  }
  return chunk;
}

}  // namespace

unsigned SweepThreads() { return std::max(1u, std::thread::hardware_concurrency()); }

SweepResult SweepFormatSingle(uint64_t stride, bool compare_with_reference, unsigned threads) {
  // Rounded up so that the last partial step counts: stride 3 gives 1431655766 patterns, the last
  // being 1431655765 * 3 = 2^32 - 1. The stride must not be 0.
  const uint64_t count = (kPatterns + stride - 1) / stride;
  const uint64_t chunks = (count + kChunk - 1) / kChunk;
  const bool compare = compare_with_reference && kHaveX87Reference;
  std::vector<Chunk> results(chunks);
  std::atomic<uint64_t> next{0};
  auto work = [&] {
    // fetch_add hands each chunk index to one thread only, so the result slots need no lock.
    // Indices past the end just stop the loop.
    for (uint64_t c; (c = next.fetch_add(1)) < chunks;) {
      results[c] = RunChunk(c * kChunk, std::min(count, (c + 1) * kChunk), stride, compare);
    }
  };
  // One thread works on the caller's own: a machine without threads (WebAssembly) can sweep too.
  if (threads <= 1) {
    work();
  } else {
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
    for (std::thread& thread : pool) thread.join();
  }

  SweepResult result;
  result.checked = count;
  result.digest = kFnvOffset;
  for (const Chunk& chunk : results) {
    // Chunk digests are folded in index order, low byte first, whichever thread finished first.
    // The result still depends on kChunk, so changing that invalidates recorded digests.
    for (int b = 0; b < 64; b += 8) result.digest = Fold(result.digest, uint8_t(chunk.digest >> b));
    // Must precede the addition below: the total is still 0 only at the first chunk with a
    // mismatch, which holds the lowest pattern.
    if (chunk.mismatches != 0 && result.mismatches == 0) {
      result.first_mismatch = chunk.first_mismatch;
    }
    result.mismatches += chunk.mismatches;
  }
  return result;
}

}  // namespace kestrel::test_support
