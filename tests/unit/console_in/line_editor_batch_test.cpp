// SPDX-License-Identifier: MIT
// The line editor's way for redirected input against its key-by-key way: every line of a table
// of inputs, read from blocks of many sizes up to 40 bytes and from one block, must end the
// same in everything (line, end, cursor, insert mode, output, bytes taken).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fast_path_runs.h"

namespace kestrel {
namespace {

using testing::LineOutcome;
using testing::LineWay;
using testing::ReadLines;

std::string Repeat(const std::string& part, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += part;
  return text;
}

std::string Byte(int c) { return std::string(1, static_cast<char>(c)); }

struct BatchCase {
  std::string name;
  std::string input;
};

std::vector<BatchCase> ControlBytesAroundARun() {
  std::vector<BatchCase> cases;
  std::vector<int> codes;
  for (int c = 0; c < 32; ++c) codes.push_back(c);
  codes.push_back(127);
  for (int c : codes) {
    std::string code = Byte(c);
    std::string run = "1234567890abcdefghij";  // longer than a group and than two words
    cases.push_back({"Before_" + std::to_string(c), code + run + "\r"});
    cases.push_back({"Inside_" + std::to_string(c), run.substr(0, 7) + code + run + "\r"});
    cases.push_back({"After_" + std::to_string(c), run + code + "x\r"});
    cases.push_back({"InLineFeeds_" + std::to_string(c), "12\n" + code + "\n34" + code + "\r"});
  }
  return cases;
}

// Runs whose end falls on every place of an eight-byte word, ended by each kind of byte.
std::vector<BatchCase> RunsEndingAtEveryPlace() {
  std::vector<BatchCase> cases;
  const std::string kEnds[] = {"\r", "\n\r", "\x1d\r", "\x01\r", ""};
  for (size_t length = 0; length <= 26; ++length) {
    for (size_t e = 0; e < std::size(kEnds); ++e) {
      cases.push_back({"Run" + std::to_string(length) + "_End" + std::to_string(e),
                       std::string(length, '7') + kEnds[e]});
    }
  }
  return cases;
}

// The 255 limit in both modes, groups refused whole, and groups starting at every offset.
std::vector<BatchCase> LimitAndGroups() {
  std::vector<BatchCase> cases;
  for (size_t length = 238; length <= 272; ++length) {
    std::string line(length, '5');
    cases.push_back({"Overwrite" + std::to_string(length), line + "\r"});
    cases.push_back({"Insert" + std::to_string(length), "\x12" + line + "\r"});
    cases.push_back({"LineFeeds" + std::to_string(length), Repeat("12\n", length / 3) + "\r"});
    cases.push_back({"BackFromTheEnd" + std::to_string(length),
                     line + "\x1d\x1d\x1d" + "abcdefghijklmnopqrstuvwxyz" + "\r"});
    cases.push_back({"InsertInside" + std::to_string(length),
                     line.substr(0, length / 2) + "\x1d\x1d\x12" + line.substr(0, length / 2) +
                         "\n" + line + "\r"});
  }
  for (size_t offset = 0; offset < 16; ++offset) {
    // A group already pending when a run starts: the characters before an editing code that
    // does not put it in, and a Right at the end, which types a blank.
    cases.push_back({"Offset" + std::to_string(offset),
                     std::string(offset, 'a') + "\x1c" + std::string(250, 'b') + "\n\r"});
    cases.push_back(
        {"OffsetFull" + std::to_string(offset), std::string(240, 'c') + std::string(offset, 'd') +
                                                    "\n" + std::string(33 + offset, 'e') +
                                                    "\x12\n" + std::string(offset, 'f') + "\r"});
  }
  cases.push_back({"ShortLines", Repeat("12X\r\n", 40) + "1\t2\r\n\x12" + "1\r\n\r\n"});
  cases.push_back({"EmptyLinesAndShortOnes", "\r\r12\r\n\r34\r\n\n56\r"});
  cases.push_back({"BreakAndEnd", "123\n456\x03"});
  cases.push_back({"EndWithoutEnter", Repeat("1234\n", 70)});
  return cases;
}

// Every line of the input, from every block size, against the key-by-key lines.
::testing::AssertionResult SameFromEveryBlockSize(const BatchCase& c) {
  std::vector<LineOutcome> plain = ReadLines(LineWay::KeyByKey, c.input, 1);
  for (size_t block :
       {size_t{1}, size_t{2}, size_t{3}, size_t{5}, size_t{7}, size_t{8}, size_t{9}, size_t{15},
        size_t{16}, size_t{17}, size_t{24}, size_t{31}, size_t{40}, c.input.size() + 1}) {
    std::vector<LineOutcome> fast = ReadLines(LineWay::Redirected, c.input, block);
    for (size_t i = 0; i < std::max(plain.size(), fast.size()); ++i) {
      if (i < plain.size() && i < fast.size() && fast[i] == plain[i]) continue;
      auto failure = ::testing::AssertionFailure()
                     << c.name << ": line " << i << " differs, block size " << block;
      if (i < plain.size() && i < fast.size()) {
        failure << ": \"" << fast[i].line << "\" against \"" << plain[i].line << "\", output \""
                << fast[i].output << "\" against \"" << plain[i].output << "\"";
      }
      return failure;
    }
  }
  return ::testing::AssertionSuccess();
}

// The case by itself and behind a first line, with and without a line feed after its Enter,
// so that its line also starts with the input already read ahead, as every line but the first
// does.
::testing::AssertionResult SameAsKeyByKey(const BatchCase& alone) {
  for (const char* first_line : {"", "0\r", "0\r\n"}) {
    ::testing::AssertionResult same =
        SameFromEveryBlockSize({alone.name, first_line + alone.input});
    if (!same) return same;
  }
  return ::testing::AssertionSuccess();
}

void ExpectEveryCaseSameAsKeyByKey(const std::vector<BatchCase>& cases) {
  for (const BatchCase& c : cases) EXPECT_TRUE(SameAsKeyByKey(c));
}

TEST(RedirectedLines, ControlBytesBeforeInsideAndAfterARun) {
  ExpectEveryCaseSameAsKeyByKey(ControlBytesAroundARun());
}

TEST(RedirectedLines, RunsEndingAtEveryPlaceOfAWord) {
  ExpectEveryCaseSameAsKeyByKey(RunsEndingAtEveryPlace());
}

TEST(RedirectedLines, TheLimitAndGroupsAtEveryOffset) {
  ExpectEveryCaseSameAsKeyByKey(LimitAndGroups());
}

// The reviewer's case: a run of seven characters and the control byte 31, which is no character
// for the line: the bell rings, and the line is the seven characters.
TEST(RedirectedLines, AnEditingCodeRightBehindAWordLongRunRingsTheBell) {
  std::vector<LineOutcome> lines = ReadLines(LineWay::Redirected, "1\r\n1234567\x1f\r\n3\r\n", 64);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1].line, "1234567");
  EXPECT_EQ(lines[1].output,
            "\x07"
            "1234567");
}

}  // namespace
}  // namespace kestrel
