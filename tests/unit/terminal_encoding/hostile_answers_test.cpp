// SPDX-License-Identifier: MIT
// A terminal that answers unusually: too long, unterminated, ended by BEL, out of order,
// repeated, garbled, with control bytes inside, with a size of 0, or unasked later on. Each row
// runs the questions at start over a scripted link and then reads the keys: what the row says
// the terminal told is what the encoder learnt, and only the keys typed are keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scripted_link.h"
#include "terminal_encoding/screen_encoder.h"

namespace kestrel {
namespace {

struct HostileCase {
  const char* what;
  bool size_unknown;                // the size is asked of the terminal too
  std::vector<std::string> chunks;  // what the terminal sends; "" is a pause
  TerminalInfo want;                // rows, columns, cursor row and column learnt
  std::string keys;                 // the keys read afterwards
};

const std::string kLong(1000, 'x');
const std::string kLongDigits(1000, '0');

const HostileCase kCases[] = {
    {"a style answer longer than sixteen bytes",
     false,
     {"\x1bP1$r0000000000000002 q\x1b\\\x1b[5;1Rab"},
     {25, 80, 5, 1},
     "ab"},
    {"an unterminated style answer", false, {"\x1bP1$r2 q\x1b[5;1Rab"}, {25, 80, 5, 1}, "ab"},
    {"a style answer ended by BEL", false, {"\x1bP1$r2 q\a\x1b[5;1Rab"}, {25, 80, 5, 1}, "ab"},
    {"the style after the position", false, {"\x1b[5;1R\x1bP1$r2 q\x1b\\ab"}, {25, 80, 5, 1}, "ab"},
    {"both answers twice",
     false,
     {"\x1bP1$r2 q\x1b\\\x1b[5;1R\x1bP1$r2 q\x1b\\\x1b[5;1Rab"},
     {25, 80, 5, 1},
     "ab"},
    {"carriage returns inside the answers",
     false,
     {"\x1bP1$r2\r q\x1b\\\x1b[5\r;1R7\r"},
     {25, 80, 5, 1},
     "7\r"},
    {"answers in pieces",
     false,
     {"\x1bP1$", "r2 q\x1b", "\\\x1b[5", ";1", "Rab"},
     {25, 80, 5, 1},
     "ab"},
    {"a garbled size", true, {"\x1b[5;1R\x1b[25;;80R"}, {25, 80, 5, 1}, ""},
    {"a size of 0 x 0", true, {"\x1b[5;1R\x1b[0;0R"}, {25, 80, 5, 1}, ""},
    {"a position of 0", false, {"\x1b[0;0Rab"}, {25, 80, 25, 1}, "ab"},
    {"a position of many digits",
     false,
     {"\x1b[00000000000000005;0000001Rab"},
     {25, 80, 5, 1},
     "ab"},
    {"a report longer than looked at",
     false,
     {"\x1b[" + kLongDigits + "5;1Rab"},
     {25, 80, 25, 1},
     "ab"},
    {"a string longer than looked at, later",
     false,
     {"\x1b[5;1R", "", "\x1bP" + kLong + "\x1b\\ab"},
     {25, 80, 5, 1},
     "ab"},
    {"a string longer than looked at, in pieces",
     false,
     {"\x1b[5;1R", "", "\x1bP" + kLong, kLong, "\aab"},
     {25, 80, 5, 1},
     "ab"},
    {"a string longer than looked at, its end split",
     false,
     {"\x1b[5;1R", "", "\x1bP" + kLong + "\x1b", "\\ab"},
     {25, 80, 5, 1},
     "ab"},
    {"an unterminated string, then a pause",
     false,
     {"\x1b[5;1R", "", "\x1bPxyz", "", "ab"},
     {25, 80, 5, 1},
     "ab"},
    {"an unasked report with control bytes inside",
     false,
     {"\x1b[5;1R", "", "a\x1b[3\b;4Rb"},
     {25, 80, 5, 1},
     "ab"},
    {"a DEL inside the position and the size",
     true,
     {"\x1b[5;\x7f"
      "1R\x1b[24;8\x7f"
      "0R7\r"},
     {24, 80, 5, 1},
     "7\r"},
    {"a report cut off by the next",
     false,
     {"\x1b[5;1R", "", "a\x1b[3;\x1b[4;5Rb"},
     {25, 80, 5, 1},
     "ab"},
    {"an unasked report cut off at a pause is keys",
     false,
     {"\x1b[5;1R", "", "\x1b[3;4", "", "ab"},
     {25, 80, 5, 1},
     "\x1b[3;4ab"},
    {"a string cut off by an ESC, then a pause",
     false,
     {"\x1b[5;1R", "", "\x1bPxyz\x1b", "", "ab"},
     {25, 80, 5, 1},
     "ab"},
    {"a sequence ended by @ is keys, and so is an R behind it",
     false,
     {"\x1b[5;1R", "", "\x1b[2@R"},
     {25, 80, 5, 1},
     "\x1b[2@R"},
    {"keys' sequences stay keys",
     false,
     {"\x1b[5;1R", "", "\x1b[A\x1bOP\x1b[2~"},
     {25, 80, 5, 1},
     "\x1b[A\x1bOP\x1b[2~"},
    {"a lone Esc stays a key",
     false,
     {"\x1b[5;1R", "", "\x1b", "", "a"},
     {25, 80, 5, 1},
     "\x1b"
     "a"},
};

class HostileAnswers : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileAnswers, AreNeverKeys) {
  const HostileCase& c = GetParam();
  testing::ScriptedLink link;
  if (c.size_unknown) link.rows = link.columns = 0;
  link.input.assign(c.chunks.begin(), c.chunks.end());
  ScreenEncoder screen(link);
  screen.Configure({});
  TerminalInfo info = screen.Query();
  EXPECT_EQ(info.rows, c.want.rows);
  EXPECT_EQ(info.columns, c.want.columns);
  EXPECT_EQ(info.cursor_row, c.want.cursor_row);
  EXPECT_EQ(info.cursor_column, c.want.cursor_column);
  std::string keys;
  for (;;) {  // to the end of the script, pauses included
    int byte = screen.ReadByte(1000);
    if (byte >= 0) {
      keys += static_cast<char>(byte);
    } else if (link.input.empty()) {
      break;
    }
  }
  EXPECT_EQ(keys, c.keys);
}

INSTANTIATE_TEST_SUITE_P(EncoderKeys, HostileAnswers, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                           std::string name;
                           for (const char* p = info.param.what; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

}  // namespace
}  // namespace kestrel
