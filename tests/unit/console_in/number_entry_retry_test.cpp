// SPDX-License-Identifier: MIT
// What follows a refused line, prepared and written as one run, against the plain calls: the
// same bytes and print state for every error, after any column, for prompts that fit the
// recording and one that does not, refusal after refusal with changing errors.
#include "console_in/number_entry_retry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/runtime_rig.h"

namespace kestrel::number_entry {
namespace {

constexpr MessageId kErrors[] = {0, message::kOverflow, message::kTypeMismatch};
constexpr EntryItemList kWithQuestionMark{2, 0, {kItemSingle}};
constexpr EntryItemList kNoQuestionMark{2, 1, {kItemSingle}};

struct Written {
  std::string bytes;
  uint8_t column;
  bool operator==(const Written&) const = default;
};

template <typename Write>
Written WriteFrom(uint8_t column, Write write) {
  testing::RuntimeRig rig;
  rig.rt.out.print.stream_column = column;
  write(rig.rt.out);
  return {rig.output.bytes, rig.rt.out.print.stream_column};
}

TEST(PreparedRetry, WritesTheBytesAndColumnOfThePlainCalls) {
  const std::string kPrompts[] = {" BIRINCI SAYIYI GIRIN", "", "\tA\x0b", std::string(230, 'p'),
                                  std::string(300, 'q')};
  // Refusals one after another within one question: the same error again, another, back.
  const std::vector<MessageId> kSequence = {
      0, 0, message::kOverflow, message::kOverflow, 0, message::kTypeMismatch, 0};
  for (const std::string& prompt : kPrompts) {
    for (const EntryItemList* items : {&kWithQuestionMark, &kNoQuestionMark}) {
      for (int column : {1, 2, 80, 255}) {
        PreparedRetry retry;
        for (size_t i = 0; i < kSequence.size(); ++i) {
          MessageId error = kSequence[i];
          auto c = static_cast<uint8_t>(column + static_cast<int>(i));
          Written plain =
              WriteFrom(c, [&](ConsoleOutput& out) { WriteRetryText(out, error, prompt, *items); });
          Written prepared = WriteFrom(c, [&](ConsoleOutput& out) {
            WriteRetryPrepared(out, error, prompt, *items, retry);
          });
          EXPECT_EQ(prepared, plain)
              << "prompt of " << prompt.size() << " bytes, refusal " << i << ", column " << column;
        }
      }
    }
  }
}

// Each error's text as the plain calls make it: its message behind a line end, then "Redo from
// start" and the prompt.
TEST(PreparedRetry, TheTextOfEachError) {
  const char* const kTexts[] = {"\r\nRedo from start\r\nP? ",
                                "\r\nOverflow\r\nRedo from start\r\nP? ",
                                "\r\nType mismatch\r\nRedo from start\r\nP? "};
  for (size_t i = 0; i < std::size(kErrors); ++i) {
    PreparedRetry retry;
    for (int time = 0; time < 2; ++time) {
      Written w = WriteFrom(9, [&](ConsoleOutput& out) {
        WriteRetryPrepared(out, kErrors[i], "P", kWithQuestionMark, retry);
      });
      EXPECT_EQ(w.bytes, kTexts[i]);
      EXPECT_EQ(w.column, 4);
    }
  }
}

}  // namespace
}  // namespace kestrel::number_entry
