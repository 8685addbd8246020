// SPDX-License-Identifier: MIT
#include "numeric/power_of_ten.h"

#include <gtest/gtest.h>

#include "support/big_unsigned.h"

namespace kestrel {
namespace {

using test_support::BigUnsigned;

// The Extended nearest to numerator / denominator (both positive), ties to even.
Extended NearestExtended(const BigUnsigned& numerator, const BigUnsigned& denominator) {
  // This guess gives a quotient of 63 or 64 bits. For 1/10 it is 63 - (1 - 4) = 66, and 2^66 / 10
  // has 63 bits, so the loop goes on with 67.
  int shift = 63 - (numerator.BitLength() - denominator.BitLength());
  for (;;) {
    // Fresh copies each round, since shift is the total and not a further step.
    BigUnsigned n = numerator, d = denominator;
    // A negative shift moves the denominator up instead, so no bits of the numerator are lost.
    if (shift >= 0)
      n.ShiftLeft(shift);
    else
      d.ShiftLeft(-shift);
    test_support::Division division = test_support::Divide(n, d);
    const int length = division.quotient.BitLength();
    if (length != 64) {
      shift += 64 - length;
      continue;
    }
    uint64_t significand = division.quotient.Bits64(0);
    // Twice the remainder against the shifted denominator tells which side of a half the cut-off
    // part lies on. 2^67 / 10 leaves 8, and 16 > 10 rounds ...CCCC up to ...CCCD.
    BigUnsigned twice = division.remainder;
    twice.ShiftLeft(1);
    const auto half = twice <=> d;
    if (half > 0 || (half == 0 && (significand & 1) != 0)) {
      // Wrapping to zero means 2^64, which is kept as 2^63 with the exponent one higher.
      if (++significand == 0) {
        significand = uint64_t{1} << 63;
        --shift;
      }
    }
    // The value is significand * 2^-shift; a shift of 67 gives the exponent bias - 4.
    return {false, static_cast<uint16_t>(kExtendedBias + 63 - shift), significand};
  }
}

// A negative power is taken as 1 over an exact integer, so it too is rounded just once.
Extended ExactPowerOfTen(int n) {
  const BigUnsigned power = BigUnsigned::PowerOf(10, n < 0 ? -n : n);
  return n >= 0 ? NearestExtended(power, BigUnsigned(1)) : NearestExtended(BigUnsigned(1), power);
}

void ExpectSame(Extended expected, Extended actual) {
  EXPECT_EQ(expected.negative, actual.negative);
  EXPECT_EQ(expected.exponent, actual.exponent);
  EXPECT_EQ(expected.significand, actual.significand);
}

TEST(PowerOfTenTable, EveryEntryIsTheNearestExtendedToItsPower) {
  // Entry d of a group is 10^(d * weight), with weights 1, 8 and 64. The last group ends at 5 * 64
  // = 320, and its remaining slots must be zero.
  const int entries[kPowerOfTenGroups] = {7, 7, 5};
  for (int group = 0, weight = 1; group < kPowerOfTenGroups; ++group, weight *= 8) {
    for (int d = 1; d <= kPowerOfTenEntries; ++d) {
      SCOPED_TRACE(::testing::Message() << "group " << group << " entry " << d);
      const Extended& positive = kPowerOfTenTable.positive[group][d - 1];
      const Extended& negative = kPowerOfTenTable.negative[group][d - 1];
      if (d > entries[group]) {
        EXPECT_TRUE(IsZero(positive) && IsZero(negative));
        continue;
      }
      ExpectSame(ExactPowerOfTen(d * weight), positive);
      ExpectSame(ExactPowerOfTen(-d * weight), negative);
    }
  }
}

TEST(ScaleByPowerOfTen, ZeroLeavesTheValueUnchanged) {
  const Extended x{true, 0x1234, 0x8765432187654321};
  ExpectSame(x, ScaleByPowerOfTen(x, 0));
}

TEST(ScaleByPowerOfTen, IsExactWhileThePowerFitsSixtyFourBits) {
  // 10^n = 5^n * 2^n, and 5^27 < 2^64.
  for (int n = 1; n <= 27; ++n) {
    SCOPED_TRACE(n);
    ExpectSame(ExactPowerOfTen(n), ScaleByPowerOfTen(ExtendedFromUint64(1), n));
  }
}

// The order matters because each product rounds. 45 is 5 + 5 * 8 and 383 is 7 + 7 * 8 + 5 * 64;
// digit k is at index k - 1. For 320 the two low digits are zero and cost no multiplication.
TEST(ScaleByPowerOfTen, MultipliesByTheOctalDigitsLowestFirst) {
  const Extended x = ExtendedFromUint64(12345678901234567891u);
  const auto& pos = kPowerOfTenTable.positive;
  const auto& neg = kPowerOfTenTable.negative;
  ExpectSame(Multiply(Multiply(x, neg[0][4]), neg[1][4]), ScaleByPowerOfTen(x, -45));
  ExpectSame(Multiply(Multiply(Multiply(x, pos[0][6]), pos[1][6]), pos[2][4]),
             ScaleByPowerOfTen(x, 383));
  ExpectSame(Multiply(x, neg[2][4]), ScaleByPowerOfTen(x, -320));
  const Extended negative{true, x.exponent, x.significand};
  EXPECT_TRUE(ScaleByPowerOfTen(negative, 17).negative);
}

// Three roundings leave 10^n within two units of the last place of its nearest Extended.
TEST(ScaleByPowerOfTen, StaysWithinTwoUnitsOfTheExactPowerOverTheWholeRange) {
  for (int n = -kMaxPowerOfTen; n <= kMaxPowerOfTen; ++n) {
    SCOPED_TRACE(n);
    const Extended exact = ExactPowerOfTen(n);
    const Extended scaled = ScaleByPowerOfTen(ExtendedFromUint64(1), n);
    // The significands can be subtracted as units of the last place just when the exponents agree,
    // so a difference here ends the test.
    ASSERT_EQ(exact.exponent, scaled.exponent);
    // Takes the smaller from the larger, as an unsigned difference would otherwise wrap.
    const uint64_t distance = exact.significand > scaled.significand
                                  ? exact.significand - scaled.significand
                                  : scaled.significand - exact.significand;
    EXPECT_LE(distance, 2u);
  }
}

}  // namespace
}  // namespace kestrel
