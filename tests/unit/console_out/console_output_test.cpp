// SPDX-License-Identifier: MIT
// The print position, the fit rule and the stream rules of redirected output.
#include "console_out/console_output.h"

#include <gtest/gtest.h>

#include "support/dialogue_texts.h"
#include "support/runtime_rig.h"

namespace kestrel {
namespace {

using testing::RuntimeRig;

// Stream columns count from 1 and are kept in one byte, so they wrap from 255 to 0.
struct StreamCharCase {
  uint8_t column_before;
  uint8_t c;
  const char* bytes;
  uint8_t column_after;
};

// Tab stops are 1, 9, 17 and so on, and Tab goes to the next one: 8 gives 9, and 9 gives 17. From
// 250 the next stop is 257, which wraps to 1. A carriage return or a line feed alone writes both
// bytes. Code 8 moves the column forward like a letter.
TEST(StreamRules, EachCharacterWritesItsBytesAndMovesTheColumn) {
  const StreamCharCase cases[] = {
      {5, '\n', "\r\n", 1}, {5, '\r', "\r\n", 1}, {5, 0x0B, "\x0B", 1}, {5, 0x0C, "\x0C", 1},
      {1, '\t', "\t", 9},   {8, '\t', "\t", 9},   {9, '\t', "\t", 17},  {5, 'A', "A", 6},
      {5, 0x08, "\x08", 6}, {255, 'x', "x", 0},   {250, '\t', "\t", 1}, {5, 0xFF, "\xFF", 6},
      {0, '\t', "\t", 1},
  };
  for (const StreamCharCase& c : cases) {
    RuntimeRig s;
    s.rt.out.print.stream_column = c.column_before;
    WriteChar(s.rt.out, c.c);
    // The casts make the failure text show numbers, since a uint8_t would be printed as a
    // character.
    EXPECT_EQ(s.output.bytes, c.bytes) << int(c.c) << " at " << int(c.column_before);
    EXPECT_EQ(s.rt.out.print.stream_column, c.column_after)
        << int(c.c) << " at " << int(c.column_before);
  }
}

// A text is written in runs between the bytes that move the column otherwise; whatever byte
// stands wherever in it, the bytes and the column are those of one character at a time.
TEST(StreamRules, TextIsWrittenAsItsCharactersOneByOne) {
  for (int c = 0; c < 256; ++c) {
    for (size_t at = 0; at < 20; ++at) {
      // The filler changes when x itself is tested, so that the tested byte always differs from
      // its neighbours.
      std::string text(20, static_cast<char>(c == 'x' ? 0x80 : 'x'));
      text[at] = static_cast<char>(c);
      RuntimeRig by_text;
      RuntimeRig by_char;
      // Starting at 250 makes the column pass 255 inside the 20 characters, so the wrap is
      // compared too.
      by_text.rt.out.print.stream_column = by_char.rt.out.print.stream_column = 250;
      WriteText(by_text.rt.out, text);
      for (char byte : text) WriteChar(by_char.rt.out, static_cast<uint8_t>(byte));
      ASSERT_EQ(by_text.output.bytes, by_char.output.bytes) << c << " at " << at;
      ASSERT_EQ(by_text.rt.out.print.stream_column, by_char.rt.out.print.stream_column)
          << c << " at " << at;
    }
  }
}

struct FitCase {
  const char* name;
  int column;  // PrintColumn before the item
  size_t length;
  bool line_end_first;
};

// An item fits when column and length together are at most 80: 70 and 10 fit, 71 and 10 do not. At
// column 0 a new line would gain nothing, so even 200 characters start there. The length 256 would
// be 0 if cut to one byte and would then seem to fit on a used line.
TEST(FitItem, StartsANewLineOnlyWhenTheItemDoesNotFitAndTheLineIsNotEmpty) {
  const FitCase cases[] = {
      {"exact fit", 70, 10, false},
      {"one over", 71, 10, true},
      {"number at 78 needs three", 78, 3, true},
      {"label at 70", 70, 16, true},
      {"long item at column 0 starts where it is", 0, 200, false},
      {"256 characters never fit", 0, 256, false},
      {"256 characters on a used line", 1, 256, true},
      {"beyond the width on the stream", 90, 1, true},
      {"empty item inside the line", 40, 0, false},
  };
  for (const FitCase& c : cases) {
    RuntimeRig s;
    // The print column counts from 0 and the stream column from 1.
    s.rt.out.print.stream_column = static_cast<uint8_t>(c.column + 1);
    FitItem(s.rt.out, c.length);
    EXPECT_EQ(s.output.bytes, c.line_end_first ? "\r\n" : "") << c.name;
  }
}

TEST(PrintString, TitleIsItsCharactersAndALineEnd) {
  RuntimeRig s;
  PrintString(s.rt.out, testing::kTitle, PrintSeparator::EndLine);
  EXPECT_EQ(s.output.bytes, testing::kTitle + "\r\n");
  EXPECT_EQ(GetPrintColumn(s.rt.out), 0);
}

TEST(PrintString, FortyColumnsNeverSplitsTheStream) {
  RuntimeRig s;
  // The 40 belongs to the screen, so the stream must get the same unbroken title as in the test
  // before.
  s.rt.screen.line_width = 40;
  PrintString(s.rt.out, testing::kTitle, PrintSeparator::EndLine);
  EXPECT_EQ(s.output.bytes, testing::kTitle + "\r\n");
}

// A positive number has a blank in the place of the sign and one behind it, so 5 takes three
// characters; in -5 the minus takes the first blank's place.
TEST(PrintSingle, NumberItemHasItsBlankAndFitsAsAWhole) {
  RuntimeRig s;
  PrintString(s.rt.out, "EN BUYUK DEGER =", PrintSeparator::StayOnLine);
  PrintSingle(s.rt.out, 5.0f, PrintSeparator::EndLine);
  EXPECT_EQ(s.output.bytes, "EN BUYUK DEGER = 5 \r\n");

  RuntimeRig negative;
  PrintString(negative.rt.out, "EN BUYUK DEGER =", PrintSeparator::StayOnLine);
  PrintSingle(negative.rt.out, -5.0f, PrintSeparator::EndLine);
  EXPECT_EQ(negative.output.bytes, "EN BUYUK DEGER =-5 \r\n");

  RuntimeRig late;
  // Stream column 79 is print column 78, and the three characters of the item would reach 81, so
  // the whole item moves to a new line.
  late.rt.out.print.stream_column = 79;
  PrintSingle(late.rt.out, 5.0f, PrintSeparator::StayOnLine);
  EXPECT_EQ(late.output.bytes, "\r\n 5 ");
}

TEST(WriteText, IsNeverMovedToANewLine) {
  RuntimeRig s;
  // The 21 characters run from print column 79 to 100, where an item under the fit rule would have
  // started a new line.
  s.rt.out.print.stream_column = 80;
  WriteText(s.rt.out, " BIRINCI SAYIYI GIRIN");
  EXPECT_EQ(s.output.bytes, " BIRINCI SAYIYI GIRIN");
  EXPECT_EQ(GetPrintColumn(s.rt.out), 100);
}

// Which of the two handles are redirected decides every route at once.
TEST(DecideRouting, GivesEachPairOfHandlesItsRoutes) {
  struct RoutingCase {
    bool input_redirected, output_redirected;
    bool text_to_stream, keys_from_stream, screen_silent, screen_mirrors_line, waits_for_key;
  };
  // Text follows the output handle and keys follow the input handle. The other three need both:
  // the screen is silent only when both are redirected, mirrors the line only when the output
  // alone is, and the wait for a key happens only when neither is.
  const RoutingCase cases[] = {
      {false, false, false, false, false, false, true},
      {true, false, false, true, false, false, false},
      {false, true, true, false, false, true, false},
      {true, true, true, true, true, false, false},
  };
  for (const RoutingCase& c : cases) {
    Routing r = DecideRouting(c.input_redirected, c.output_redirected);
    SCOPED_TRACE(::testing::Message()
                 << "input " << c.input_redirected << ", output " << c.output_redirected);
    EXPECT_EQ(r.text_to_stream, c.text_to_stream);
    EXPECT_EQ(r.keys_from_stream, c.keys_from_stream);
    EXPECT_EQ(r.screen_silent, c.screen_silent);
    EXPECT_EQ(r.screen_mirrors_line, c.screen_mirrors_line);
    EXPECT_EQ(r.waits_for_key, c.waits_for_key);
  }
  // A runtime starts as between files, until start-up looks at the handles.
  EXPECT_TRUE(Routing{} == DecideRouting(true, true));
}

}  // namespace
}  // namespace kestrel
