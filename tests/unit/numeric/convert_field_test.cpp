// SPDX-License-Identifier: MIT
// The typed texts of one field and what the conversion makes of them: the Single's bits, the
// character handed back, or the error raised.
#include "numeric/convert_field.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>

namespace kestrel {
namespace {

struct FieldCase {
  const char* typed;
  uint32_t bits;  // the Single, when no error is raised
  uint8_t next;   // the character handed back
  ConversionError error;
};

ConversionResult Convert(const std::string& typed, int position = 0) {
  return ConvertField(reinterpret_cast<const uint8_t*>(typed.c_str()), position);
}

void ExpectField(const FieldCase& c) {
  SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
  ConversionResult r = Convert(c.typed);
  ASSERT_EQ(r.error, c.error);
  if (c.error != ConversionError::None) return;
  EXPECT_EQ(std::bit_cast<uint32_t>(r.value), c.bits)
      << std::hex << std::bit_cast<uint32_t>(r.value);
  EXPECT_EQ(r.next, c.next);
}

template <size_t n>
void ExpectFields(const FieldCase (&cases)[n]) {
  for (const FieldCase& c : cases) ExpectField(c);
}

constexpr ConversionError kNone = ConversionError::None;
constexpr ConversionError kOverflow = ConversionError::Overflow;
constexpr ConversionError kMismatch = ConversionError::TypeMismatch;

const FieldCase kTypicalTexts[] = {
    {"12", 0x41400000, 0, kNone},
    {"  12  ", 0x41400000, 0, kNone},
    {"-12", 0xC1400000, 0, kNone},
    {"+12", 0x41400000, 0, kNone},
    {"1 2 3", 0x42F60000, 0, kNone},
    {"1.5", 0x3FC00000, 0, kNone},
    {".5", 0x3F000000, 0, kNone},
    {"5.", 0x40A00000, 0, kNone},
    {"0.1", 0x3DCCCCCD, 0, kNone},
    {"123456789", 0x4CEB79A3, 0, kNone},
    {"16777217", 0x4B800000, 0, kNone},
    {"99999999", 0x4CBEBC20, 0, kNone},
    {"1E7", 0x4B189680, 0, kNone},
    {"1e7", 0x4B189680, 0, kNone},
    {"1D7", 0x4B189680, 0, kNone},
    {"1E+7", 0x4B189680, 0, kNone},
    {"2.5E-3", 0x3B23D70A, 0, kNone},
    {"- 1 . 5 e - 3", 0xBAC49BA6, 0, kNone},
    {"1E", 0x3F800000, 0, kNone},
    {"1E+", 0x3F800000, 0, kNone},
    {"123456789012345678901234567890", 0x6FC77488, 0, kNone},
};

const FieldCase kTextsWithoutDigits[] = {
    {"E5", 0, 0, kNone},  {"-", 0, 0, kNone},   {".", 0, 0, kNone},
    {"..", 0, 0, kNone},  {"-0", 0, 0, kNone},  {"", 0, 0, kNone},
    {"   ", 0, 0, kNone}, {"-E9", 0, 0, kNone}, {"-.", 0, 0, kNone},
};

const FieldCase kWhatEndsANumber[] = {
    {"1.2.3", 0x3F99999A, '.', kNone},
    {"12X", 0x41400000, 'X', kNone},
    {"12x", 0x41400000, 'X', kNone},
    {"12,5", 0x41400000, ',', kNone},
    {",12", 0, ',', kNone},
    {"--5", 0, '-', kNone},
    {"12 -3", 0x41400000, '-', kNone},
    {"1E5E", 0x47C35000, 'E', kNone},
    {"..5", 0, '5', kNone},
    {"1E-+5", 0x3F800000, '+', kNone},
};

const FieldCase kSingleRangeLimits[] = {
    {"3.4E38", 0x7F7FC99E, 0, kNone},
    {"3.4028235677973364E+38", 0x7F7FFFFF, 0, kNone},
    {"3.4028235677973365E+38", 0, 0, kOverflow},
    {"-3.4028235677973365E+38", 0, 0, kOverflow},
    {"1E39", 0, 0, kOverflow},
    {"-1E39", 0, 0, kOverflow},
    {"1E400", 0, 0, kOverflow},
    {"1E99999", 0, 0, kOverflow},
    {"1E-45", 0x00000001, 0, kNone},
    {"8E-46", 0x00000001, 0, kNone},
    {"7E-46", 0, 0, kNone},
    {"1E-46", 0, 0, kNone},
    {"1E-99999", 0, 0, kNone},
    {"-1E-50", 0x80000000, 0, kNone},
    {"0E99999", 0, 0, kNone},
};

const FieldCase kRadixTexts[] = {
    {"&H10", 0x41800000, 0, kNone},
    {"&h1f", 0x41F80000, 0, kNone},
    {"&HFFFF", 0xBF800000, 0, kNone},
    {"&H8000", 0xC7000000, 0, kNone},
    {"&H10000", 0x47800000, 0, kNone},
    {"&O17", 0x41700000, 0, kNone},
    {"&17", 0x41700000, 0, kNone},
    {"&o17", 0x41700000, 0, kNone},
    {"&O19", 0x3F800000, '9', kNone},
    {"&H", 0, 0, kNone},
    {"&", 0, 0, kNone},
    {"&H-", 0, 0, kNone},
    {"&HFFFFFFFF", 0xBF800000, 0, kNone},
    {"&H-10", 0xC1800000, 0, kNone},
    {"&H-1", 0xBF800000, 0, kNone},
    {"&H1 0", 0x3F800000, '0', kNone},
    {"&H1G", 0x3F800000, 'G', kNone},
    {"&-17", 0xC1700000, 0, kNone},
    {"  &H10", 0x41800000, 0, kNone},
    {"&H7FFFFFFF", 0x4F000000, 0, kNone},
    {"&H 1", 0, '1', kNone},
    // The 16-bit reading goes by the pattern after negation, whatever the digits were.
    {"&H-FFFFFFFF", 0x3F800000, 0, kNone},
    {"&H-FFFF0001", 0xBF800000, 0, kNone},
    // Digits that need more than 32 bits raise "Overflow" at once.
    {"&H100000000", 0, 0, kOverflow},
    {"&O40000000000", 0, 0, kOverflow},
    {"&H00000000FFFFFFFF", 0xBF800000, 0, kNone},
    {"&O37777777777", 0xBF800000, 0, kNone},
    {"&H123456789%", 0, 0, kOverflow},
};

const FieldCase kSuffixTexts[] = {
    {"12!", 0x41400000, 0, kNone},
    {"12#", 0x41400000, 0, kNone},
    {"12%", 0x41400000, 0, kNone},
    {"12&", 0x41400000, 0, kNone},
    {"12@", 0x41400000, 0, kNone},
    {"12 %", 0x41400000, 0, kNone},
    {"12%%", 0x41400000, '%', kNone},
    {"12! X", 0x41400000, 'X', kNone},
    {"1.5%", 0, 0, kMismatch},
    {"40000%", 0, 0, kMismatch},
    {"2147483648&", 0, 0, kMismatch},
    {"1.23456@", 0, 0, kMismatch},
    {"1E2@", 0, 0, kMismatch},
    // The whole-number range of "%" and "&".
    {"32767%", 0x46FFFE00, 0, kNone},
    {"-32768%", 0xC7000000, 0, kNone},
    {"32768%", 0, 0, kMismatch},
    {"-32769%", 0, 0, kMismatch},
    {"2147483647&", 0x4F000000, 0, kNone},
    {"-2147483648&", 0xCF000000, 0, kNone},
    {"-2147483649&", 0, 0, kMismatch},
    {"4294967296&", 0, 0, kMismatch},
    {"99999999999999999999%", 0, 0, kMismatch},
    {"000000000000000000000012%", 0x41400000, 0, kNone},
    {"5.%", 0, 0, kMismatch},
    {"1E2%", 0, 0, kMismatch},
    {"-0%", 0, 0, kNone},
    // The suffix is judged before the overflow checks.
    {"1E400%", 0, 0, kMismatch},
    {"1E39%", 0, 0, kMismatch},
    {"1E400!", 0, 0, kOverflow},
    {"1E39#", 0, 0, kOverflow},
    // A sign or a point without digits is not whole, but a fixed-point amount of 0.
    {"-%", 0, 0, kMismatch},
    {"-.&", 0, 0, kMismatch},
    {"-@", 0, 0, kNone},
    {"-.@", 0, 0, kNone},
    {"E5@", 0, 0, kMismatch},
    {"E5!", 0, 0, kNone},
    // An empty number satisfies every suffix.
    {"%", 0, 0, kNone},
    {"&", 0, 0, kNone},
    {"@", 0, 0, kNone},
    {"  !", 0, 0, kNone},
    // The four digits of "@" count trailing zeros; its range is that of value * 10,000.
    {"1.2345@", 0x3F9E0419, 0, kNone},
    {"1.23450@", 0, 0, kMismatch},
    {"0.00001@", 0, 0, kMismatch},
    {".0001@", 0x38D1B717, 0, kNone},
    {"922337203685477.5807@", 0x5851B717, 0, kNone},
    {"922337203685477.5808@", 0, 0, kMismatch},
    {"-922337203685477.5808@", 0xD851B717, 0, kNone},
    {"-922337203685477.5809@", 0, 0, kMismatch},
    {"1000000000000000@", 0, 0, kMismatch},
    {"00000000000000000000000001@", 0x3F800000, 0, kNone},
    // Behind "&" the digits decide "%" and "&", and every value is a fixed-point amount.
    {"&HFFFF%", 0xBF800000, 0, kNone},
    {"&H10000%", 0, 0, kMismatch},
    {"&H-8000%", 0xC7000000, 0, kNone},
    {"&H-8001%", 0, 0, kMismatch},
    {"&H7FFFFFFF&", 0x4F000000, 0, kNone},
    {"&H80000000&", 0, 0, kMismatch},
    {"&H-80000000&", 0xCF000000, 0, kNone},
    {"&H-80000001&", 0, 0, kMismatch},
    {"&HFFFFFFFF@", 0xBF800000, 0, kNone},
    {"&H%", 0, 0, kNone},
    {"&H-%", 0, 0, kNone},
    // A blank ends a number behind "&", so the suffix is not seen.
    {"&H10000 %", 0x47800000, '%', kNone},
};

TEST(ConvertField, TypicalTexts) { ExpectFields(kTypicalTexts); }
TEST(ConvertField, TextsWithoutDigitsArePositiveZero) { ExpectFields(kTextsWithoutDigits); }
TEST(ConvertField, FirstCharacterNotPartOfTheNumberIsHandedBack) { ExpectFields(kWhatEndsANumber); }
TEST(ConvertField, SingleRangeOverflowsAndUnderflows) { ExpectFields(kSingleRangeLimits); }
TEST(ConvertField, NumbersWrittenWithAmpersand) { ExpectFields(kRadixTexts); }
TEST(ConvertField, TypeSuffixes) { ExpectFields(kSuffixTexts); }

TEST(ConvertField, DigitsBeyondTheNineteenthAreDroppedNotRounded) {
  EXPECT_EQ(std::bit_cast<uint32_t>(Convert("12345678901234567899").value),
            std::bit_cast<uint32_t>(Convert("12345678901234567890").value));
  // Rounding the twentieth digit would carry into the 19th; dropping it does not.
  EXPECT_EQ(Convert("1.0000000000000000009").value, 1.0F);
  // Dropped digits before the point still count for the place value.
  EXPECT_EQ(Convert("1000000000000000000000009").value, 1E24F);
}

// 1 + 2^-24 + 2^-80 lies above the midpoint between 1 and the next Single, but its Double is the
// midpoint itself, which ties to even: the two roundings give 1 where one rounding would not.
TEST(ConvertField, DoubleRoundingTiesToEven) {
  EXPECT_EQ(Convert("16777217.000000001").value, 16777216.0F);
  EXPECT_EQ(Convert("16777219").value, 16777220.0F);
  EXPECT_EQ(Convert("16777219.00000001").value, 16777220.0F);
  EXPECT_EQ(Convert("16777217.00000001").value, 16777218.0F);
}

TEST(ConvertField, DenormalsAndTheSmallestNormal) {
  EXPECT_EQ(std::bit_cast<uint32_t>(Convert("1.1754943508222875E-38").value), 0x00800000U);
  EXPECT_EQ(std::bit_cast<uint32_t>(Convert("1.1754942E-38").value), 0x007FFFFFU);
  // 2^-150 is the tie between 0 and the smallest denormal, and ties to 0; above it rounds up.
  EXPECT_EQ(std::bit_cast<uint32_t>(Convert("7.006492321624085354618647916449580656E-46").value),
            0U);
  EXPECT_EQ(std::bit_cast<uint32_t>(Convert("7.0064923216240862E-46").value), 1U);
  // Above the tie by less than half a Double unit: its Double is the tie, so it becomes 0 too.
  EXPECT_EQ(std::bit_cast<uint32_t>(Convert("7.006492321624086E-46").value), 0U);
  // Three halves of the smallest denormal tie to two of them.
  EXPECT_EQ(std::bit_cast<uint32_t>(Convert("2.101947696487225606385594374934874197E-45").value),
            2U);
}

TEST(ConvertField, BlanksInsideADecimalNumberAreSkipped) {
  ConversionResult r = Convert("\t1\t2\n.\r5 E\t1 !  ,7");
  EXPECT_EQ(r.error, kNone);
  EXPECT_EQ(r.value, 125.0F);
  EXPECT_EQ(r.next, ',');
  r = Convert("1 2\r3 ,7");
  EXPECT_EQ(r.value, 123.0F);
  EXPECT_EQ(r.next, ',');
  EXPECT_EQ(r.position, 7);
}

TEST(ConvertField, PositionIsJustAfterTheNextCharacter) {
  ConversionResult r = Convert("12 , 5");
  EXPECT_EQ(r.next, ',');
  EXPECT_EQ(r.position, 4);
  r = Convert("12 , 5", r.position);
  EXPECT_EQ(r.value, 5.0F);
  EXPECT_EQ(r.next, 0);
  EXPECT_EQ(r.position, 6);  // the end of the line is not passed
  r = Convert("12 , 5", r.position);
  EXPECT_EQ(r.value, 0.0F);
  EXPECT_EQ(r.position, 6);
}

// A number uses at most 255 characters from its first non-blank one: the 256th is not read.
TEST(ConvertField, NumberStopsAtTheTextLimit) {
  std::string zeros(254, '0');
  ConversionResult r = Convert("  " + zeros + "1");
  EXPECT_EQ(r.value, 1.0F);
  r = Convert("  " + zeros + "01");
  EXPECT_EQ(r.value, 0.0F);
  EXPECT_EQ(r.next, '1');
  std::string blanks(253, ' ');
  r = Convert("5" + blanks + "5%");  // the suffix stands at the limit and is not seen
  EXPECT_EQ(r.value, 55.0F);
  EXPECT_EQ(r.next, '%');
  r = Convert("5" + blanks + " 5%");
  EXPECT_EQ(r.value, 5.0F);
  EXPECT_EQ(r.next, '5');
}

}  // namespace
}  // namespace kestrel
