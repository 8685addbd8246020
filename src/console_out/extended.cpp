#include "console_out/extended.h"

#include <bit>

namespace kestrel {
namespace {

using uint128 = unsigned __int128;

constexpr uint64_t kIntegerBit = uint64_t{1} << 63;
constexpr uint64_t kDoubleSignBit = uint64_t{1} << 63;
constexpr uint64_t kDoubleInfinity = 0x7FF0000000000000;
constexpr uint64_t kDoubleQuietBit = uint64_t{1} << 51;
constexpr int kDoubleBias = 1023;
constexpr int kDoubleFractionBits = 52;

// value / 2^shift rounded to nearest, ties to even; shift from 1 to 127.
uint128 RoundShiftRight(uint128 value, int shift) {
  const uint128 kept = value >> shift;
  const uint128 rest = value - (kept << shift);
  const uint128 half = uint128{1} << (shift - 1);
  const bool up = rest > half || (rest == half && (kept & 1) != 0);
  return kept + (up ? 1 : 0);
}

Extended Infinity(bool negative) { return {negative, kExtendedSpecialExponent, kIntegerBit}; }

// The indefinite: what an invalid operation (zero times infinity) delivers.
Extended Indefinite() { return {true, kExtendedSpecialExponent, kIntegerBit | (kIntegerBit >> 1)}; }

bool IsInfinity(Extended x) {
  return x.exponent == kExtendedSpecialExponent && x.significand == kIntegerBit;
}

Extended MultiplySpecial(Extended x, Extended y, bool negative) {
  if (IsNaN(x)) return x;
  if (IsNaN(y)) return y;
  if (IsZero(x) || IsZero(y)) return Indefinite();  // the other one is an infinity
  return Infinity(negative);
}

// Unsigned order of the magnitudes of two non-NaN values.
std::strong_ordering CompareMagnitude(Extended x, Extended y) {
  if (x.exponent != y.exponent) return x.exponent <=> y.exponent;
  return x.significand <=> y.significand;
}

uint64_t DoubleSpecialBits(Extended x) {
  const uint64_t sign = x.negative ? kDoubleSignBit : 0;
  if (IsInfinity(x)) return sign | kDoubleInfinity;
  const uint64_t payload = (x.significand & ~kIntegerBit) >> 11;
  return sign | kDoubleInfinity | kDoubleQuietBit | payload;
}

}  // namespace

Extended ExtendedFromDouble(double value) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  const bool negative = (bits & kDoubleSignBit) != 0;
  const int field = static_cast<int>((bits >> kDoubleFractionBits) & 0x7FF);
  const uint64_t fraction = bits & ((uint64_t{1} << kDoubleFractionBits) - 1);
  if (field == 0x7FF) {
    return {negative, kExtendedSpecialExponent, kIntegerBit | (fraction << 11)};
  }
  if (field == 0) {
    // Zero or a denormal: fraction * 2^-1074, normalised here.
    if (fraction == 0) return {negative, 0, 0};
    const int lead = std::countl_zero(fraction);
    const int exponent = kExtendedBias + 63 - 1074 - lead;
    return {negative, static_cast<uint16_t>(exponent), fraction << lead};
  }
  const uint64_t significand = (fraction | (uint64_t{1} << kDoubleFractionBits)) << 11;
  return {negative, static_cast<uint16_t>(field - kDoubleBias + kExtendedBias), significand};
}

Extended ExtendedFromUint64(uint64_t value) {
  if (value == 0) return {};
  const int lead = std::countl_zero(value);
  return {false, static_cast<uint16_t>(kExtendedBias + 63 - lead), value << lead};
}

bool IsZero(Extended x) { return x.exponent == 0 && x.significand == 0; }

bool IsNaN(Extended x) {
  return x.exponent == kExtendedSpecialExponent && x.significand != kIntegerBit;
}

Extended Abs(Extended x) {
  x.negative = false;
  return x;
}

Extended Multiply(Extended x, Extended y) {
  const bool negative = x.negative != y.negative;
  if (x.exponent == kExtendedSpecialExponent || y.exponent == kExtendedSpecialExponent) {
    return MultiplySpecial(x, y, negative);
  }
  if (IsZero(x) || IsZero(y)) return {negative, 0, 0};
  // The product of two significands in [2^63, 2^64) lies in [2^126, 2^128): keep its top 64 bits.
  const uint128 product = uint128{x.significand} * y.significand;
  const bool high = (product >> 127) != 0;
  uint128 significand = RoundShiftRight(product, high ? 64 : 63);
  int exponent = x.exponent + y.exponent - kExtendedBias + (high ? 1 : 0);
  if (significand >> 64 != 0) {  // rounding carried into a new top bit
    significand >>= 1;
    ++exponent;
  }
  if (exponent >= kExtendedSpecialExponent) return Infinity(negative);
  if (exponent <= 0) return {negative, 0, 0};
  return {negative, static_cast<uint16_t>(exponent), static_cast<uint64_t>(significand)};
}

std::partial_ordering operator<=>(Extended x, Extended y) {
  if (IsNaN(x) || IsNaN(y)) return std::partial_ordering::unordered;
  if (IsZero(x) && IsZero(y)) return std::partial_ordering::equivalent;
  if (x.negative != y.negative) {
    return x.negative ? std::partial_ordering::less : std::partial_ordering::greater;
  }
  const std::strong_ordering magnitude = CompareMagnitude(x, y);
  return x.negative ? 0 <=> magnitude : magnitude <=> 0;
}

bool operator==(Extended x, Extended y) { return (x <=> y) == 0; }

bool ReachesDoubleOverflowLimit(Extended x) {
  constexpr Extended kLimit{false, kExtendedBias + 1023, 0xFFFFFFFFFFFFFC00};
  if (IsNaN(x)) return false;
  return CompareMagnitude(x, kLimit) >= 0;
}

uint64_t RoundToDoubleBits(Extended x) {
  const uint64_t sign = x.negative ? kDoubleSignBit : 0;
  if (x.exponent == kExtendedSpecialExponent) return DoubleSpecialBits(x);
  if (IsZero(x)) return sign;
  const int exponent = x.exponent - kExtendedBias;  // of the integer bit
  if (exponent > kDoubleBias) return sign | kDoubleInfinity;
  // Normal results keep 53 bits; below 2^-1022 the unit of the last place stays 2^-1074, so
  // fewer bits are kept. Counted in that unit, the bits of a denormal are the significand
  // itself, and one that rounds up to 2^-1022 becomes the smallest normal by the same addition.
  const int shift = exponent >= 1 - kDoubleBias ? 11 : -exponent - 1011;
  if (shift > 64) return sign;  // below half the smallest denormal
  const uint64_t kept = static_cast<uint64_t>(RoundShiftRight(x.significand, shift));
  const int field = exponent >= 1 - kDoubleBias ? exponent + kDoubleBias : 1;
  return sign | ((static_cast<uint64_t>(field - 1) << kDoubleFractionBits) + kept);
}

double RoundToDouble(Extended x) { return std::bit_cast<double>(RoundToDoubleBits(x)); }

}  // namespace kestrel
