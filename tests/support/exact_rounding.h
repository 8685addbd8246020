// SPDX-License-Identifier: MIT
// Exact rational values of the form n * 2^a / 5^b and their correctly rounded binary neighbours,
// for checking the number conversions against arithmetic that cannot be wrong in the last bit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/big_unsigned.h"

namespace kestrel::test_support {

using uint128 = unsigned __int128;

// numerator * 2^pow2 / 5^pow5, exactly.
struct ExactValue {
  BigUnsigned numerator;
  int pow2 = 0;
  int pow5 = 0;
};

// digits * 10^pow10 for a string of decimal digits.
ExactValue ExactFromDecimal(std::string_view digits, int pow10);
// significand * 2^exponent.
ExactValue ExactFromBinary(uint64_t significand, int exponent);

// The sign of value - m * 2^e: -1, 0 or 1.
int CompareExact(const ExactValue& value, uint128 m, int e);

// An IEEE 754 binary format: 52 and 11 for Double, 23 and 8 for Single.
struct BinaryFormat {
  int fraction_bits;
  int exponent_bits;
};
inline constexpr BinaryFormat kDoubleFormat{52, 11};
inline constexpr BinaryFormat kSingleFormat{23, 8};

// A value m * 2^e.
struct Dyadic {
  uint64_t significand;
  int exponent;
};

// The value of a non-negative bit pattern; the infinity's pattern gives 2^(emax + 1).
Dyadic ValueOfBits(uint64_t bits, BinaryFormat format);
uint64_t InfinityBits(BinaryFormat format);

// The bits of the non-negative value rounded to nearest, ties to even, with denormals; the
// infinity's bits when it rounds beyond the largest finite value. `seed` is a guess (any
// pattern); the answer is found by exact comparisons with the midpoints around it.
uint64_t RoundExactly(const ExactValue& value, BinaryFormat format, uint64_t seed);

// The value rounded to a 64-bit significand (ties to even) and unbounded exponent: m in
// [2^63, 2^64) and e with m * 2^e nearest to it. The value must not be zero.
Dyadic RoundToSignificand64(const ExactValue& value);

// The exact decimal expansion of significand * 2^exponent: digits without leading or trailing
// zeros (empty for zero) and the power of ten of the last digit.
struct DecimalText {
  std::string digits;
  int exponent;
};
DecimalText ExactDecimal(uint64_t significand, int exponent);

}  // namespace kestrel::test_support
