// SPDX-License-Identifier: MIT
// Extended: the 80-bit working format of both number conversions, done in integer arithmetic so
// that every machine produces the same bits (the host's long double differs between machines).
#pragma once

#include <bit>
#include <compare>
#include <cstdint>

namespace kestrel {

// Sign, a 15-bit exponent biased by 16383 and a 64-bit significand whose top bit is the explicit
// integer bit. Zero has exponent 0 and significand 0; every other finite value is normalised
// (integer bit set). Exponent 0x7FFF holds the infinities (significand 2^63) and the NaNs.
struct Extended {
  bool negative = false;
  uint16_t exponent = 0;
  uint64_t significand = 0;
};

inline constexpr int kExtendedBias = 16383;
inline constexpr uint16_t kExtendedSpecialExponent = 0x7FFF;

// Exact conversions: every Double and every 64-bit integer is an Extended without change of value.
Extended ExtendedFromDouble(double value);
Extended ExtendedFromUint64(uint64_t value);

bool IsZero(Extended x);
bool IsNaN(Extended x);
Extended Abs(Extended x);

// x * y rounded to nearest, ties to even, to 64 significand bits. A product beyond the largest
// Extended becomes an infinity; one below the smallest normal Extended becomes a zero (the number
// conversions stay thousands of binary orders of magnitude away from either end).
Extended Multiply(Extended x, Extended y);

// Numeric order (-0 equals +0); a NaN is unordered with everything.
std::partial_ordering operator<=>(Extended x, Extended y);
bool operator==(Extended x, Extended y);

// True when |x| is at least the Double overflow limit (2 - 2^-53) * 2^1023, the smallest magnitude
// that rounds to a Double infinity.
bool ReachesDoubleOverflowLimit(Extended x);

// x rounded to a Double, to nearest with ties to even, with denormals; the IEEE 754 bit pattern.
// Magnitudes at the overflow limit or above give an infinity.
uint64_t RoundToDoubleBits(Extended x);
double RoundToDouble(Extended x);

// The operations on the conversions' inner paths are defined here so that they inline; the rare
// cases (infinities, NaNs, denormal Doubles) stay out of line in extended.cpp.
namespace extended_detail {

using uint128 = unsigned __int128;
inline constexpr uint64_t kIntegerBit = uint64_t{1} << 63;

Extended FromDoubleOutOfRange(uint64_t bits);
Extended MultiplySpecial(Extended x, Extended y);
Extended ProductOutOfRange(bool negative, int exponent);

// value / 2^shift rounded to nearest, ties to even; shift from 1 to 127.
inline uint128 RoundShiftRight(uint128 value, int shift) {
  const uint128 kept = value >> shift;
  const uint128 rest = value - (kept << shift);
  const uint128 half = uint128{1} << (shift - 1);
  const bool up = rest > half || (rest == half && (kept & 1) != 0);
  return kept + (up ? 1 : 0);
}

// Unsigned order of the magnitudes of two non-NaN values.
inline std::strong_ordering CompareMagnitude(Extended x, Extended y) {
  if (x.exponent != y.exponent) return x.exponent <=> y.exponent;
  return x.significand <=> y.significand;
}

}  // namespace extended_detail

inline bool IsZero(Extended x) { return x.exponent == 0 && x.significand == 0; }

inline bool IsNaN(Extended x) {
  return x.exponent == kExtendedSpecialExponent && x.significand != extended_detail::kIntegerBit;
}

inline Extended Abs(Extended x) {
  x.negative = false;
  return x;
}

inline Extended ExtendedFromDouble(double value) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  const int field = static_cast<int>((bits >> 52) & 0x7FF);
  if (field == 0 || field == 0x7FF) return extended_detail::FromDoubleOutOfRange(bits);
  const uint64_t significand = (bits << 11) | extended_detail::kIntegerBit;
  return {(bits >> 63) != 0, static_cast<uint16_t>(field - 1023 + kExtendedBias), significand};
}

inline Extended Multiply(Extended x, Extended y) {
  using extended_detail::uint128;
  const bool negative = x.negative != y.negative;
  if (x.exponent == kExtendedSpecialExponent || y.exponent == kExtendedSpecialExponent) {
    return extended_detail::MultiplySpecial(x, y);
  }
  if (IsZero(x) || IsZero(y)) return {negative, 0, 0};
  // The product of two significands in [2^63, 2^64) lies in [2^126, 2^128): keep its top 64 bits.
  const uint128 product = uint128{x.significand} * y.significand;
  const bool high = (product >> 127) != 0;
  uint128 significand = extended_detail::RoundShiftRight(product, high ? 64 : 63);
  int exponent = x.exponent + y.exponent - kExtendedBias + (high ? 1 : 0);
  if (significand >> 64 != 0) {  // rounding carried into a new top bit
    significand >>= 1;
    ++exponent;
  }
  if (exponent <= 0 || exponent >= kExtendedSpecialExponent) {
    return extended_detail::ProductOutOfRange(negative, exponent);
  }
  return {negative, static_cast<uint16_t>(exponent), static_cast<uint64_t>(significand)};
}

inline std::partial_ordering operator<=>(Extended x, Extended y) {
  if (IsNaN(x) || IsNaN(y)) return std::partial_ordering::unordered;
  if (IsZero(x) && IsZero(y)) return std::partial_ordering::equivalent;
  if (x.negative != y.negative) {
    return x.negative ? std::partial_ordering::less : std::partial_ordering::greater;
  }
  const std::strong_ordering magnitude = extended_detail::CompareMagnitude(x, y);
  return x.negative ? 0 <=> magnitude : magnitude <=> 0;
}

inline bool operator==(Extended x, Extended y) { return (x <=> y) == 0; }

}  // namespace kestrel
