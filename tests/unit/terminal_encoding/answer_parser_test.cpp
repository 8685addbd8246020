// SPDX-License-Identifier: MIT
// The terminal's answers recognised in its bytes, and the input queue that takes them out from
// between keys.
#include "terminal_encoding/answer_parser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "terminal_encoding/input_queue.h"

namespace kestrel {
namespace {

const uint8_t* Bytes(const std::string& text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

TEST(AnswerParser, ReadsCursorReports) {
  struct Case {
    std::string bytes;
    size_t length;  // 0: no report there
    int row, column;
  };
  // A report ends at its R whatever stands inside; one that does not hold two numbers above 0
  // is a report without a position (0, 0), dropped all the same.
  const Case cases[] = {
      {"\x1b[7;12R", 7, 7, 12},
      {"\x1b[7;12Rabc", 7, 7, 12},  // what follows is not the report's
      {"\x1b[1;1R", 6, 1, 1},
      {"\x1b[99999;99999R", 14, 99999, 99999},
      {"\x1b[123456;1R", 11, 100000, 1},  // any number of digits; the number stops growing
      {"\x1b[0007;012R", 11, 7, 12},
      {"\x1b[7\r;1\x08"
       "2R",
       9, 7, 12},  // control bytes inside are left out
      {"\x1b[7;1\x7f"
       "2R",
       8, 7, 12},              // so is a DEL
      {"\x1b[7;12", 0, 0, 0},  // not yet complete
      {"\x1b[;12R", 6, 0, 0},
      {"\x1b[7;R", 5, 0, 0},
      {"\x1b[7:12R", 7, 0, 0},
      {"\x1b[7;12;1R", 9, 0, 0},
      {"\x1b[0;0R", 6, 0, 0},
      {"\x1b[R", 3, 0, 0},
      {"x\x1b[7;12R", 0, 0, 0},  // only at the start
      {"\x1bO7;12R", 0, 0, 0},
      {"\x1b[1;5C", 0, 0, 0},          // a key
      {"\x1b[7;1\x1b[1;1R", 5, 0, 0},  // cut off by the next one: no position
  };
  for (const Case& c : cases) {
    Answer answer = AnswerParser::CursorReportAt(Bytes(c.bytes), c.bytes.size());
    EXPECT_EQ(answer.length, c.length) << c.bytes.substr(1);
    if (c.length == 0) continue;
    EXPECT_EQ(answer.row, c.row) << c.bytes.substr(1);
    EXPECT_EQ(answer.column, c.column) << c.bytes.substr(1);
  }
}

TEST(AnswerParser, ReadsStyleReports) {
  struct Case {
    std::string bytes;
    size_t length;
    int style;
  };
  const Case cases[] = {
      {"\x1bP1$r6 q\x1b\\", 10, 6},
      {"\x1bP0$r4 q\x1b\\", 10, 4},   // an older xterm
      {"\x1bP1$r q\x1b\\", 9, 0},     // no digits: the default
      {"\x1bP0$r\x1b\\", 7, -1},      // a question not understood
      {"\x1bP1$r7 q\x1b\\", 10, -1},  // no such style
      {"\x1bP1$r12 q\x1b\\", 11, -1},
      {"\x1bP1$r6 m\x1b\\", 10, -1},  // another setting's answer
      {"\x1bP1$r6 q\x1b", 0, -1},     // not yet complete
      {"\x1bP2$r6 q\x1b\\", 10, -1},  // another string: dropped, and no style
      {"\x1bP1$r123456789 q\x1b\\", 18, -1},
      {"\x1bP1$r6 q\a", 9, 6},          // ended by BEL
      {"\x1bP1$r6 q\x1b[1;1R", 8, 6},   // cut off by what follows
      {"\x1bP1$r6 q\r\x1b\\", 11, -1},  // a control byte inside
  };
  for (const Case& c : cases) {
    Answer answer = AnswerParser::StyleReportAt(Bytes(c.bytes), c.bytes.size());
    EXPECT_EQ(answer.length, c.length) << c.bytes.substr(1);
    if (c.length == 0) continue;
    EXPECT_EQ(answer.style, c.style) << c.bytes.substr(1);
  }
}

TEST(AnswerParser, TellsTheStartOfAnAnswerStillComing) {
  const std::pair<std::string, bool> cases[] = {
      {"\x1b", true},
      {"\x1b[", true},
      {"\x1b[12", true},
      {"\x1b[12;", true},
      {"\x1b[12;4", true},
      {"\x1b[12;4;", true},  // a report without a position, perhaps
      {"\x1b[A", false},
      {"\x1bP", true},
      {"\x1bP1$r6 q\x1b", true},
      {"\x1bP1$r6 q\x1b\\xxxxxx", false},  // a whole string is no start of one
      {"\x1bP1$r6 q", true},
      {"\x1b[2\r", true},
      {"\x1bO", false},
      {"a", false},
      {"", false},
  };
  for (const auto& [bytes, may] : cases)
    EXPECT_EQ(AnswerParser::MayStartAnswer(Bytes(bytes), bytes.size()), may) << bytes.substr(1);
}

// Answers are taken out wherever they stand, the first of each kind first; the keys around
// them keep their order.
TEST(InputQueue, TakesAnswersOutFromBetweenKeys) {
  InputQueue queue;
  const std::string typed = "a\x1bP1$r2 q\x1b\\b\x1b[3;4Rc\x1b[5;6R";
  size_t room = 0;
  std::memcpy(queue.Tail(room), typed.data(), typed.size());
  EXPECT_EQ(room, InputQueue::kSize);
  queue.Added(typed.size());
  int row = 0;
  int column = 0;
  ASSERT_TRUE(queue.TakeCursorReport(row, column));
  EXPECT_EQ(row * 100 + column, 304);
  int style = -1;
  ASSERT_TRUE(queue.TakeStyleReport(style));
  EXPECT_EQ(style, 2);
  EXPECT_FALSE(queue.TakeStyleReport(style));
  std::string keys;
  for (int i = 0; i < 3; ++i) keys += static_cast<char>(queue.Pop());
  EXPECT_EQ(keys, "abc");
  EXPECT_FALSE(queue.MayStartAnswer());  // a whole report is no start of one
  ASSERT_TRUE(queue.TakeCursorReport(row, column));
  EXPECT_TRUE(queue.empty());
  queue.Tail(room);
  EXPECT_EQ(room, InputQueue::kSize);  // what was taken left room at the front
}

}  // namespace
}  // namespace kestrel
