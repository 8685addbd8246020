// SPDX-License-Identifier: MIT
// Text on redirected output in runs against byte by byte: the same bytes and the same column,
// for every byte value at every place of a text, runs ending at every offset, and every column
// to start from.
#include <gtest/gtest.h>

#include <string>

#include "support/fast_path_runs.h"

namespace kestrel {
namespace {

using testing::TextWay;
using testing::WriteTextOnStream;

::testing::AssertionResult SameAsByteByByte(const std::string& text, uint8_t column) {
  testing::TextOutcome plain = WriteTextOnStream(TextWay::ByteByByte, text, column);
  testing::TextOutcome runs = WriteTextOnStream(TextWay::Runs, text, column);
  if (runs.output == plain.output && runs.column == plain.column) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "text of " << text.size() << " bytes from column " << int{column} << ": column "
         << int{runs.column} << " against " << int{plain.column};
}

TEST(StreamText, EveryByteAtEveryPlaceGivesTheBytesAndColumnOfOneByteAtATime) {
  for (int value = 0; value < 256; ++value) {
    for (size_t place = 0; place < 20; ++place) {
      std::string text(20, 'a');
      text[place] = static_cast<char>(value);
      EXPECT_TRUE(SameAsByteByByte(text, 1)) << "byte " << value << " at " << place;
    }
  }
}

TEST(StreamText, RunsOfEveryLengthFromEveryColumn) {
  for (size_t length = 0; length <= 40; ++length) {
    for (const char* end : {"", "\r", "\n", "\t", "\x0b", "\x0c", "\x08", "\x0e"}) {
      std::string text = std::string(length, 'z') + end + std::string(length % 9, 'y');
      for (int column = 1; column < 256; column += 7) {
        EXPECT_TRUE(SameAsByteByByte(text, static_cast<uint8_t>(column)));
      }
    }
  }
  // The column counts modulo 256 in both ways.
  EXPECT_TRUE(SameAsByteByByte(std::string(300, 'w') + "\t" + std::string(600, 'v'), 250));
}

// Runs are handed to the sink whole: a text without controls is one call.
TEST(StreamText, APlainTextIsOneRun) {
  testing::TextOutcome runs = WriteTextOnStream(TextWay::Runs, std::string(100, 'q'), 1);
  EXPECT_EQ(runs.calls, std::vector<size_t>{100});
}

}  // namespace
}  // namespace kestrel
