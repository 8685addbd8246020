// SPDX-License-Identifier: MIT
#include "numeric/extended.h"

namespace kestrel {
namespace extended_detail {
namespace {

constexpr uint64_t kDoubleSignBit = uint64_t{1} << 63;
constexpr uint64_t kDoubleInfinity = 0x7FF0000000000000;
constexpr uint64_t kDoubleQuietBit = uint64_t{1} << 51;
constexpr int kDoubleBias = 1023;
constexpr int kDoubleFractionBits = 52;

Extended Infinity(bool negative) { return {negative, kExtendedSpecialExponent, kIntegerBit}; }

// The indefinite: what an invalid operation (zero times infinity) delivers.
Extended Indefinite() { return {true, kExtendedSpecialExponent, kIntegerBit | (kIntegerBit >> 1)}; }

bool IsInfinity(Extended x) {
  return x.exponent == kExtendedSpecialExponent && x.significand == kIntegerBit;
}

uint64_t DoubleSpecialBits(Extended x) {
  const uint64_t sign = x.negative ? kDoubleSignBit : 0;
  if (IsInfinity(x)) return sign | kDoubleInfinity;
  const uint64_t payload = (x.significand & ~kIntegerBit) >> 11;
  return sign | kDoubleInfinity | kDoubleQuietBit | payload;
}

}  // namespace

// Zeros, denormals (fraction * 2^-1074, normalised here), infinities and NaNs.
Extended FromDoubleOutOfRange(uint64_t bits) {
  const bool negative = (bits & kDoubleSignBit) != 0;
  const uint64_t fraction = bits & ((uint64_t{1} << kDoubleFractionBits) - 1);
  if ((bits & kDoubleInfinity) == kDoubleInfinity) {
    return {negative, kExtendedSpecialExponent, kIntegerBit | (fraction << 11)};
  }
  if (fraction == 0) return {negative, 0, 0};
  const int lead = std::countl_zero(fraction);
  const int exponent = kExtendedBias + 63 - 1074 - lead;
  return {negative, static_cast<uint16_t>(exponent), fraction << lead};
}

Extended MultiplySpecial(Extended x, Extended y) {
  if (IsNaN(x)) return x;
  if (IsNaN(y)) return y;
  if (IsZero(x) || IsZero(y)) return Indefinite();  // the other one is an infinity
  return Infinity(x.negative != y.negative);
}

Extended ProductOutOfRange(bool negative, int exponent) {
  return exponent > 0 ? Infinity(negative) : Extended{negative, 0, 0};
}

}  // namespace extended_detail

using extended_detail::kDoubleBias;
using extended_detail::kDoubleFractionBits;
using extended_detail::kDoubleInfinity;
using extended_detail::kDoubleSignBit;

Extended ExtendedFromUint64(uint64_t value) {
  if (value == 0) return {};
  const int lead = std::countl_zero(value);
  return {false, static_cast<uint16_t>(kExtendedBias + 63 - lead), value << lead};
}

bool ReachesDoubleOverflowLimit(Extended x) {
  constexpr Extended kLimit{false, kExtendedBias + 1023, 0xFFFFFFFFFFFFFC00};
  if (IsNaN(x)) return false;
  return extended_detail::CompareMagnitude(x, kLimit) >= 0;
}

uint64_t RoundToDoubleBits(Extended x) {
  const uint64_t sign = x.negative ? kDoubleSignBit : 0;
  if (x.exponent == kExtendedSpecialExponent) return extended_detail::DoubleSpecialBits(x);
  if (IsZero(x)) return sign;
  const int exponent = x.exponent - kExtendedBias;  // of the integer bit
  if (exponent > kDoubleBias) return sign | kDoubleInfinity;
  // Normal results keep 53 bits; below 2^-1022 the unit of the last place stays 2^-1074, so
  // fewer bits are kept. Counted in that unit, the bits of a denormal are the significand
  // itself, and one that rounds up to 2^-1022 becomes the smallest normal by the same addition.
  const int shift = exponent >= 1 - kDoubleBias ? 11 : -exponent - 1011;
  if (shift > 64) return sign;  // below half the smallest denormal
  const uint64_t kept =
      static_cast<uint64_t>(extended_detail::RoundShiftRight(x.significand, shift));
  const int field = exponent >= 1 - kDoubleBias ? exponent + kDoubleBias : 1;
  return sign | ((static_cast<uint64_t>(field - 1) << kDoubleFractionBits) + kept);
}

double RoundToDouble(Extended x) { return std::bit_cast<double>(RoundToDoubleBits(x)); }

}  // namespace kestrel
