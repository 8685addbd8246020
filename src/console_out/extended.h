// Extended: the 80-bit working format of both number conversions, done in integer arithmetic so
// that every machine produces the same bits (the host's long double differs between machines).
#pragma once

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

}  // namespace kestrel
