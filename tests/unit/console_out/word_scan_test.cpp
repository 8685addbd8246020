// SPDX-License-Identifier: MIT
// The word-at-a-time tests against the byte they stand for: every byte value at every place of
// the word, with every byte value that does not match around it (the neighbours are where a
// wrong borrow or carry would show).
#include "console_out/word_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace kestrel::word_scan {
namespace {

uint64_t WordOf(uint8_t filler, int place, uint8_t value) {
  uint8_t bytes[8];
  std::memset(bytes, filler, sizeof bytes);
  bytes[place] = value;
  return Load(bytes);
}

// For every filler that the byte test refuses, every value at every place: the word test must
// answer as the byte test does for the value.
template <typename WordTest, typename ByteTest>
int CountWrongAnswers(WordTest word_test, ByteTest byte_test) {
  int wrong = 0;
  for (int filler = 0; filler < 256; ++filler) {
    if (byte_test(static_cast<uint8_t>(filler))) continue;
    for (int place = 0; place < 8; ++place) {
      for (int value = 0; value < 256; ++value) {
        uint64_t word = WordOf(static_cast<uint8_t>(filler), place, static_cast<uint8_t>(value));
        if (word_test(word) != byte_test(static_cast<uint8_t>(value))) ++wrong;
      }
    }
  }
  return wrong;
}

TEST(WordScan, HasControlByteFindsEveryByteBelow32) {
  EXPECT_EQ(CountWrongAnswers(HasControlByte, [](uint8_t b) { return b < 32; }), 0);
}

TEST(WordScan, HasColumnControlFindsTabLineFeedVerticalTabFormFeedAndReturn) {
  EXPECT_EQ(CountWrongAnswers(HasColumnControl, [](uint8_t b) { return b >= 9 && b <= 13; }), 0);
}

// The general tests over every bound they are exact for; neighbours 0 and 255 where they do
// not match (the extremes of borrow and carry), each value at each place.
TEST(WordScan, HasByteBelowIsExactForEveryBoundUpTo128) {
  int wrong = 0;
  for (int n = 0; n <= 128; ++n) {
    auto below = [n](uint8_t b) { return b < n; };
    for (int filler : {255, 128, n}) {
      if (filler > 255 || below(static_cast<uint8_t>(filler))) continue;
      for (int place = 0; place < 8; ++place) {
        for (int value = 0; value < 256; ++value) {
          uint64_t word = WordOf(static_cast<uint8_t>(filler), place, static_cast<uint8_t>(value));
          if (HasByteBelow(word, static_cast<uint8_t>(n)) != below(static_cast<uint8_t>(value))) {
            ++wrong;
          }
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(WordScan, HasByteInRangeIsExactForEveryRangeWithin127) {
  int wrong = 0;
  for (int low = 0; low <= 127; low += 3) {
    for (int high = low; high <= 127; high += 5) {
      auto inside = [low, high](uint8_t b) { return b >= low && b <= high; };
      for (int filler : {0, 127, 128, 255, low - 1, high + 1}) {
        if (filler < 0 || filler > 255 || inside(static_cast<uint8_t>(filler))) continue;
        for (int place = 0; place < 8; ++place) {
          for (int value = 0; value < 256; ++value) {
            uint64_t word =
                WordOf(static_cast<uint8_t>(filler), place, static_cast<uint8_t>(value));
            bool found =
                HasByteInRange(word, static_cast<uint8_t>(low), static_cast<uint8_t>(high));
            if (found != inside(static_cast<uint8_t>(value))) ++wrong;
          }
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// Whole words are skipped only while none holds a matching byte, and never past the last one.
TEST(WordScan, SkipWordsWithoutStopsAtTheWordThatHoldsAMatch) {
  uint8_t bytes[40];
  for (int at = 0; at < 40; ++at) {
    std::memset(bytes, 'x', sizeof bytes);
    bytes[at] = '\r';
    for (int length = 0; length <= 40; ++length) {
      const uint8_t* stop = SkipWordsWithout<HasColumnControl>(bytes, bytes + length);
      long expected = at < length ? at / 8 * 8 : length / 8 * 8;
      EXPECT_EQ(stop - bytes, expected) << "match at " << at << ", length " << length;
    }
  }
}

}  // namespace
}  // namespace kestrel::word_scan
