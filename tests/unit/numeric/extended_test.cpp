// SPDX-License-Identifier: MIT
#include "numeric/extended.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace kestrel {
namespace {

// Checks Extended arithmetic at chosen bit patterns: widening from double and uint64_t,
// multiplication, comparison and rounding back to double. Expected values are a biased exponent
// and a 64-bit significand with an explicit integer bit, so a finite nonzero value is significand
// * 2^(exponent - 0x3FFF - 63). Most results are compared field by field or as raw double bits. On
// x86-64 random operands also pass through long double, and the hardware's answer is the
// reference.
constexpr uint64_t kOne = uint64_t{1} << 63;  // the integer bit

// The sign comes last so that it can default to positive, while the braces follow the field order
// of Extended.
Extended Make(uint16_t exponent, uint64_t significand, bool negative = false) {
  return {negative, exponent, significand};
}

// Comparing bits tells -0.0 from 0.0, which == on doubles does not.
uint64_t Bits(double value) { return std::bit_cast<uint64_t>(value); }

// Compares fields because == on Extended takes the two zeros as equal and a NaN as unequal to
// itself.
void ExpectSame(Extended expected, Extended actual) {
  EXPECT_EQ(expected.negative, actual.negative);
  EXPECT_EQ(expected.exponent, actual.exponent);
  EXPECT_EQ(expected.significand, actual.significand);
}

// The 53 bits of a double fit in 64, so widening never rounds. 0.1 has the 53-bit significand
// 0x1999999999999A, which moves up 11 places to 0xCCCCCCCCCCCCD000. Denormals come out normalised:
// the smallest, 2^-1074, gets exponent 0x3FFF - 1074 = 0x3BCD and just the integer bit.
TEST(ExtendedWidening, KeepsTheValueOfNormalsDenormalsAndSpecials) {
  const struct {
    double value;
    Extended expected;
  } cases[] = {
      {1.0, Make(0x3FFF, kOne)},
      {-2.5, Make(0x4000, 0xA000000000000000, true)},
      {0.1, Make(0x3FFB, 0xCCCCCCCCCCCCD000)},
      {std::numeric_limits<double>::max(), Make(0x43FE, 0xFFFFFFFFFFFFF800)},
      {std::numeric_limits<double>::min(), Make(0x3C01, kOne)},
      {std::numeric_limits<double>::denorm_min(), Make(0x3BCD, kOne)},
      {3 * std::numeric_limits<double>::denorm_min(), Make(0x3BCE, 0xC000000000000000)},
      {0.0, Make(0, 0)},
      {-0.0, Make(0, 0, true)},
      {-INFINITY, Make(0x7FFF, kOne, true)},
      {std::bit_cast<double>(uint64_t{0x7FF8000000000001}), Make(0x7FFF, 0xC000000000000800)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    ExpectSame(c.expected, ExtendedFromDouble(c.value));
  }
}

TEST(ExtendedWidening, RoundTripsThroughDouble) {
  const double values[] = {1.0,
                           -1.0,
                           0.1,
                           1e308,
                           -1e-310,
                           5e-324,
                           2.2250738585072009e-308,
                           std::numeric_limits<double>::max(),
                           -0.0,
                           INFINITY};
  for (double value : values) {
    EXPECT_EQ(Bits(value), RoundToDoubleBits(ExtendedFromDouble(value))) << value;
  }
  // Checked apart from the list because the bits of this NaN are not compared, just that it stays
  // one.
  EXPECT_TRUE(std::isnan(RoundToDouble(ExtendedFromDouble(std::nan("")))));
}

// The significand moves up until its highest set bit is the integer bit, and the exponent is
// 0x3FFF plus that bit's position. All 64 bits set gives 0x3FFF + 63 = 0x403E with nothing rounded
// away.
TEST(ExtendedWidening, TakesEverySixtyFourBitInteger) {
  ExpectSame(Make(0, 0), ExtendedFromUint64(0));
  ExpectSame(Make(0x3FFF, kOne), ExtendedFromUint64(1));
  ExpectSame(Make(0x403E, ~uint64_t{0}), ExtendedFromUint64(~uint64_t{0}));
  ExpectSame(Make(0x403E, 0x8AC7230489E80000), ExtendedFromUint64(10000000000000000000u));
}

// In the odd tie, (2^63 + 1) * 1.5 is 0xC000000000000001 and a half, so it goes up to the even
// ...02; with 2^63 + 3 the kept part ends in 4 and stays. Exponents add less one bias: 0x7FFE +
// 0x4000 - 0x3FFF = 0x7FFF becomes an infinity, and 0x0001 + 0x3FFE - 0x3FFF = 0 becomes a zero,
// not a denormal.
TEST(ExtendedMultiply, RoundsToNearestWithTiesToEven) {
  const struct {
    const char* what;
    Extended x, y, expected;
  } cases[] = {
      {"exact", Make(0x4002, 0xA000000000000000), Make(0x4000, 0xC000000000000000),
       Make(0x4003, 0xF000000000000000)},
      {"below half, product at 2^127 or more", Make(0x3FFF, ~uint64_t{0}),
       Make(0x3FFF, ~uint64_t{0}), Make(0x4000, 0xFFFFFFFFFFFFFFFE)},
      {"tie, odd kept part rounds up", Make(0x3FFF, kOne + 1), Make(0x3FFF, 0xC000000000000000),
       Make(0x3FFF, 0xC000000000000002)},
      {"tie, even kept part stays", Make(0x3FFF, kOne + 3), Make(0x3FFF, 0xC000000000000000),
       Make(0x3FFF, 0xC000000000000004)},
      {"rounding carries into the exponent", Make(0x3FFF, 0xFFFFFFFFFFFFFFFE),
       Make(0x3FFF, kOne + 1), Make(0x4000, kOne)},
      {"ten times the nearest tenth", Make(0x4002, 0xA000000000000000),
       Make(0x3FFB, 0xCCCCCCCCCCCCCCCD), Make(0x3FFF, kOne)},
      {"signs", Make(0x3FFF, kOne, true), Make(0x4000, kOne), Make(0x4000, kOne, true)},
      {"zero keeps the sign of the product", Make(0, 0), Make(0x4000, kOne, true),
       Make(0, 0, true)},
      {"overflow gives an infinity", Make(0x7FFE, kOne), Make(0x4000, kOne), Make(0x7FFF, kOne)},
      {"underflow gives a zero", Make(0x0001, kOne), Make(0x3FFE, kOne), Make(0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectSame(c.expected, Multiply(c.x, c.y));
  }
}

TEST(ExtendedMultiply, InfinityTimesZeroIsInvalid) {
  EXPECT_TRUE(IsNaN(Multiply(Make(0x7FFF, kOne), Make(0, 0))));
  EXPECT_TRUE(IsNaN(Multiply(Make(0x3FFF, kOne), ExtendedFromDouble(std::nan("")))));
}

// The list must ascend strictly. The neighbours one unit from 1.0 and -1.0 make the significand
// decide, and for negatives the larger magnitude has to come first.
TEST(ExtendedCompare, OrdersBySignThenMagnitude) {
  const Extended ordered[] = {ExtendedFromDouble(-INFINITY), ExtendedFromDouble(-2.0),
                              Make(0x3FFF, kOne + 1, true),  ExtendedFromDouble(-1.0),
                              ExtendedFromDouble(0.0),       ExtendedFromDouble(5e-324),
                              Make(0x3FFE, ~uint64_t{0}),    ExtendedFromDouble(1.0),
                              Make(0x3FFF, kOne + 1),        ExtendedFromDouble(INFINITY)};
  for (size_t i = 0; i + 1 < std::size(ordered); ++i) {
    EXPECT_TRUE(ordered[i] < ordered[i + 1]) << i;
    EXPECT_FALSE(ordered[i + 1] <= ordered[i]) << i;
  }
  EXPECT_TRUE(ExtendedFromDouble(-0.0) == ExtendedFromDouble(0.0));
  const Extended nan = ExtendedFromDouble(std::nan(""));
  EXPECT_FALSE(nan == nan);
  // A NaN is unordered, so >= must be false as well and cannot be had by negating <.
  EXPECT_FALSE(nan < ExtendedFromDouble(1.0) || nan >= ExtendedFromDouble(1.0));
}

TEST(ExtendedToDouble, DetectsTheOverflowLimitExactly) {
  // The largest double has significand 0xFFFFFFFFFFFFF800 here, and half its last place is 0x400.
  // The limit is thus the tie between it and 2^1024; the largest double is odd in its last bit, so
  // the tie goes to infinity. One unit lower still rounds to the largest double.
  const Extended limit = Make(0x43FE, 0xFFFFFFFFFFFFFC00);
  EXPECT_TRUE(ReachesDoubleOverflowLimit(limit));
  EXPECT_TRUE(ReachesDoubleOverflowLimit(Make(0x43FE, 0xFFFFFFFFFFFFFC00, true)));
  EXPECT_TRUE(ReachesDoubleOverflowLimit(Make(0x43FF, kOne)));
  EXPECT_TRUE(ReachesDoubleOverflowLimit(ExtendedFromDouble(INFINITY)));
  const Extended below = Make(0x43FE, 0xFFFFFFFFFFFFFBFF);
  EXPECT_FALSE(ReachesDoubleOverflowLimit(below));
  EXPECT_EQ(Bits(std::numeric_limits<double>::max()), RoundToDoubleBits(below));
  EXPECT_EQ(Bits(INFINITY), RoundToDoubleBits(limit));
}

// A normal result drops the low 11 bits, so 0x400 is the half. Below exponent 0x3C01 one more bit
// goes for each step down: at 0x3BCE, 0xA000000000000000 is 2.5 times the smallest denormal and
// ties down to 2.
TEST(ExtendedToDouble, RoundsToNearestWithTiesToEvenAndDenormals) {
  const struct {
    const char* what;
    Extended x;
    // Held as bits so that the NaN rows can be compared with their payloads.
    uint64_t expected;
  } cases[] = {
      {"tie to even, down", Make(0x3FFF, kOne + 0x400), 0x3FF0000000000000},
      {"tie to even, up", Make(0x3FFF, kOne + 0xC00), 0x3FF0000000000002},
      {"above the tie", Make(0x3FFF, kOne + 0x401), 0x3FF0000000000001},
      {"carry into the exponent", Make(0x3FFF, ~uint64_t{0}), 0x4000000000000000},
      {"negative", Make(0x3FFF, kOne + 0x401, true), 0xBFF0000000000001},
      {"largest denormal", Make(0x3C00, 0xFFFFFFFFFFFFF000), 0x000FFFFFFFFFFFFF},
      {"tie below the smallest normal goes to it", Make(0x3C00, 0xFFFFFFFFFFFFF800),
       0x0010000000000000},
      {"denormal tie to even, up", Make(0x3BCD, 0xC000000000000000), 0x0000000000000002},
      {"denormal tie to even, down", Make(0x3BCE, 0xA000000000000000), 0x0000000000000002},
      {"half the smallest denormal is a tie to zero", Make(0x3BCC, kOne), 0},
      {"just above half the smallest denormal", Make(0x3BCC, kOne + 1), 1},
      {"far below the denormals", Make(0x3B00, kOne, true), 0x8000000000000000},
      {"beyond the range", Make(0x4400, kOne, true), 0xFFF0000000000000},
      {"a NaN keeps the top of its payload", Make(0x7FFF, 0xC000000000000800), 0x7FF8000000000001},
      {"the indefinite", Make(0x7FFF, 0xC000000000000000, true), 0xFFF8000000000000},
      {"a signalling NaN becomes quiet", Make(0x7FFF, kOne | 0x800), 0x7FF8000000000001},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expected, RoundToDoubleBits(c.x));
  }
}

#if defined(__x86_64__)
// The x87 of this machine computes in the same format: random products and roundings must agree
// with it bit for bit.
long double ToX87(Extended x) {
  // Ten bytes carry the value: eight of significand, then two of sign and exponent. Zeroing gives
  // the padding behind them a defined content.
  unsigned char bytes[sizeof(long double)] = {};
  const uint16_t top = static_cast<uint16_t>(x.exponent | (x.negative ? 0x8000 : 0));
  std::memcpy(bytes, &x.significand, 8);
  std::memcpy(bytes + 8, &top, 2);
  long double value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// Undoes ToX87 and reads just the ten value bytes, so padding cannot cause a mismatch.
Extended FromX87(long double value) {
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &value, sizeof value);
  Extended x;
  uint16_t top;
  std::memcpy(&x.significand, bytes, 8);
  std::memcpy(&top, bytes + 8, 2);
  x.exponent = top & 0x7FFF;
  x.negative = (top & 0x8000) != 0;
  return x;
}

// Both exponent bounds are inclusive. The integer bit is always set, so the operands are
// normalised.
Extended RandomExtended(std::mt19937_64& random, int low_exponent, int high_exponent) {
  std::uniform_int_distribution<int> exponent(low_exponent, high_exponent);
  // Few significand bits now and then, so that exact products and ties occur.
  uint64_t significand = random() | kOne;
  // The shift binds tighter than |, and the remainder keeps it below 64, where it would be
  // undefined. A shift of 60 leaves at most the top four bits set.
  if (random() % 4 == 0) significand &= ~uint64_t{0} << (random() % 64) | kOne;
  return {random() % 2 == 0, static_cast<uint16_t>(exponent(random)), significand};
}

// With exponents from 0x3000 to 0x5000 a product lies between 0x2001 and 0x6002, clear of overflow
// and of the x87's own denormals, which Multiply does not produce.
TEST(ExtendedAgainstX87, ProductsMatchBitForBit) {
  std::mt19937_64 random(20261222);
  for (int i = 0; i < 200000; ++i) {
    const Extended x = RandomExtended(random, 0x3000, 0x5000);
    const Extended y = RandomExtended(random, 0x3000, 0x5000);
    const long double product = ToX87(x) * ToX87(y);
    ExpectSame(FromX87(product), Multiply(x, y));
    // ExpectSame does not end the test, so without this one error could be reported for many
    // thousands of products.
    if (testing::Test::HasFailure()) break;
  }
}

TEST(ExtendedAgainstX87, RoundingToDoubleMatchesBitForBit) {
  std::mt19937_64 random(1009);
  for (int i = 0; i < 200000; ++i) {
    // Around the whole Double range, denormals and overflow included.
    const Extended x = RandomExtended(random, 0x3BB0, 0x4400);
    const double rounded = static_cast<double>(ToX87(x));
    ASSERT_EQ(Bits(rounded), RoundToDoubleBits(x))
        << std::hex << x.exponent << " " << x.significand;
    // (2 - 2^-53) * 2^1023 is the limit 0xFFFFFFFFFFFFFC00 at exponent 0x43FE. The constants must
    // be long double: in double, 2 - 2^-53 would round to 2.
    ASSERT_EQ(std::fabs(ToX87(x)) >= std::ldexp(2.0L - std::ldexp(1.0L, -53), 1023),
              ReachesDoubleOverflowLimit(x));
  }
}
#endif

}  // namespace
}  // namespace kestrel
