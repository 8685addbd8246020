// SPDX-License-Identifier: MIT
#include "numeric/number_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <span>
#include <string>

namespace kestrel {
namespace {

float Single(uint32_t bits) { return std::bit_cast<float>(bits); }

struct WorkedExample {
  uint32_t bits;
  const char* digits;  // the sixteen digits of DecimalDigits, trailing zeros removed
  int exponent;
  const char* text;
};

// Value as its bit pattern, the digit string with its decimal exponent, and the printed text.
const WorkedExample kWorkedExamples[] = {
    {0x3F800000, "1", 1, " 1"},
    {0xBF800000, "1", 1, "-1"},
    {0x3F000000, "5", 0, " .5"},
    {0xBF000000, "5", 0, "-.5"},
    {0x3DCCCCCD, "1000000014901161", 0, " .1"},
    {0x3EAAAAAB, "3333333432674408", 0, " .3333333"},
    {0x3F2AAAAB, "6666666865348816", 0, " .6666667"},
    {0x40490FDB, "3141592741012573", 1, " 3.141593"},
    {0x40200000, "25", 1, " 2.5"},
    {0x42C80000, "1", 3, " 100"},
    {0x47F1205A, "123456703125", 6, " 123456.7"},
    {0x449A522B, "1234567749023437", 4, " 1234.568"},
    {0x4996B438, "1234567", 7, " 1234567"},
    {0x4996B43C, "12345675", 7, " 1234568"},
    {0x4B18967F, "9999999", 7, " 9999999"},
    {0x49742400, "1", 7, " 1000000"},
    {0x4B189680, "1", 8, " 1E+07"},
    {0x4B3C614E, "12345678", 8, " 1.234568E+07"},
    {0x4B7FFFFF, "16777215", 8, " 1.677722E+07"},
    {0x4CBEBC1F, "99999992", 8, " 9.999999E+07"},
    {0x3F7FFFFF, "9999999403953552", 0, " .9999999"},
    {0x3D4CCCCD, "5000000074505806", -1, " .05"},
    {0x3C4A4533, "1234559994190931", -1, " .0123456"},
    {0x3C4A457E, "1234566979110241", -1, " 1.234567E-02"},
    {0x33D6BF95, "1000000011686097", -6, " .0000001"},
    {0x34210FB0, "1500000053056283", -6, " 1.5E-07"},
    {0x322BCC77, "999999993922529", -8, " 1E-08"},
    {0x7E967699, "9999999680285692", 38, " 1E+38"},
    {0x006CE3EE, "9999999350456404", -38, " 9.999999E-39"},
    {0x7F7FFFFF, "3402823466385289", 39, " 3.402823E+38"},
    {0x00000001, "1401298464324817", -44, " 1.401298E-45"},
};

TEST(DecimalDigits, GivesSixteenDigitsRoundedAtTheLast) {
  for (const WorkedExample& example : kWorkedExamples) {
    SCOPED_TRACE(example.text);
    const DigitString digits = DecimalDigits(static_cast<double>(Single(example.bits)));
    EXPECT_EQ(example.digits, digits.View());
    EXPECT_EQ(example.exponent, digits.exponent);
    EXPECT_EQ((example.bits >> 31) != 0 ? '-' : ' ', digits.sign);
  }
}

TEST(DecimalDigits, CoversTheWholeDoubleRange) {
  const struct {
    double value;
    const char* digits;
    int exponent;
  } cases[] = {
      {std::numeric_limits<double>::max(), "1797693134862316", 309},
      {std::numeric_limits<double>::min(), "2225073858507201", -307},
      {-std::numeric_limits<double>::denorm_min(), "4940656458412465", -323},
      {1e300, "1", 301},
      {1e-300, "1", -299},
      {0.1, "1", 0},
      {123456789012345678.0, "1234567890123457", 18},
      // The exponent estimate only just reaches the decade, and the 17th digit is a hair above
      // a half: scaling a decade short and then times 0.1 would round twice and give ...084.
      {1.0327823069030845e276, "1032782306903085", 277},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const DigitString digits = DecimalDigits(c.value);
    EXPECT_EQ(c.digits, digits.View());
    EXPECT_EQ(c.exponent, digits.exponent);
  }
}

TEST(FormatSingle, PrintsTheWorkedExamples) {
  for (const WorkedExample& example : kWorkedExamples) {
    EXPECT_EQ(example.text, FormatSingle(Single(example.bits)).View()) << std::hex << example.bits;
  }
}

struct TextCase {
  uint32_t bits;
  const char* text;
};

void ExpectTexts(std::span<const TextCase> cases) {
  for (const TextCase& c : cases) {
    EXPECT_EQ(c.text, FormatSingle(Single(c.bits)).View()) << std::hex << c.bits;
  }
}

TEST(FormatSingle, EdgeCases) {
  const TextCase cases[] = {
      {0x00000000, " 0"},             // zero
      {0x80000000, " 0"},             // negative zero prints as zero
      {0xC996B43C, "-1234568"},       // -1234567.5: the tie rounds away from zero
      {0xCB3C614E, "-1.234568E+07"},  // the longest text
      {0xC2F6E9D5, "-123.4567"},      // the longest plain texts
      {0x42F6E9D5, " 123.4567"},
      {0xB22BCC77, "-1E-08"},         // the carry runs through all seven digits
      {0x3C4A457E, " 1.234567E-02"},  // eight places after the point switch to the exponent
      {0xB3D6BF95, "-.0000001"},
      {0x00800000, " 1.175494E-38"},  // smallest normal
      {0x80000001, "-1.401298E-45"},  // smallest denormal, negative
      {0x41200000, " 10"},
      {0x3A83126F, " .001"},
  };
  ExpectTexts(cases);
}

TEST(FormatSingle, NamesInfinitiesAndNaNs) {
  const TextCase cases[] = {
      {0x7F800000, " 1.#INF"},  {0xFF800000, "-1.#INF"},  {0x7FC00000, " 1.#QNAN"},
      {0x7FFFFFFF, " 1.#QNAN"}, {0xFFC00001, "-1.#QNAN"}, {0xFFC00000, "-1.#IND"},
      {0x7F800001, " 1.#SNAN"}, {0xFFBFFFFF, "-1.#SNAN"},
  };
  ExpectTexts(cases);
}

}  // namespace
}  // namespace kestrel
