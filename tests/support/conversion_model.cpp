// SPDX-License-Identifier: MIT
#include "support/conversion_model.h"

#include <algorithm>
#include <bit>
#include <string>

namespace kestrel::test_support {
namespace {

// value / 2^shift rounded to nearest, ties to even; 0 for shifts beyond 127.
uint128 RoundShift(uint128 value, int shift) {
  if (shift <= 0) return value << -shift;
  if (shift > 127) return 0;
  uint128 kept = value >> shift;
  uint128 rest = value & ((uint128{1} << shift) - 1);
  uint128 half = uint128{1} << (shift - 1);
  return kept + ((rest > half || (rest == half && (kept & 1) != 0)) ? 1 : 0);
}

// The powers 10^(d * 8^i) and 10^-(d * 8^i), each the nearest 64-bit significand to the exact
// power, computed once.
struct PowerTable {
  ModelExtended positive[3][8];
  ModelExtended negative[3][8];
};

ModelExtended NearestPowerOfTen(int n) {
  Dyadic nearest = RoundToSignificand64(ExactFromDecimal("1", n));
  return {nearest.significand, nearest.exponent};
}

const PowerTable& Powers() {
  static const PowerTable table = [] {
    PowerTable t{};
    for (int group = 0, weight = 1; group < 3; ++group, weight *= 8) {
      // Group 2 needs digits up to 5 only: |n| is at most 383, octal 577.
      for (int digit = 1; digit < (group == 2 ? 6 : 8); ++digit) {
        t.positive[group][digit] = NearestPowerOfTen(digit * weight);
        t.negative[group][digit] = NearestPowerOfTen(-digit * weight);
      }
    }
    return t;
  }();
  return table;
}

}  // namespace

ModelExtended ModelFromUint64(uint64_t value) {
  if (value == 0) return {0, 0};
  int lead = std::countl_zero(value);
  return {value << lead, -lead};
}

ModelExtended ModelMultiply(ModelExtended x, ModelExtended y) {
  if (x.significand == 0 || y.significand == 0) return {0, 0};
  uint128 product = uint128{x.significand} * y.significand;
  int shift = (product >> 127) != 0 ? 64 : 63;
  uint128 rounded = RoundShift(product, shift);
  int exponent = x.exponent + y.exponent + shift;
  if ((rounded >> 64) != 0) {
    rounded >>= 1;
    ++exponent;
  }
  return {static_cast<uint64_t>(rounded), exponent};
}

ModelExtended ModelScaleByPowerOfTen(ModelExtended x, int n) {
  const PowerTable& powers = Powers();
  int magnitude = n < 0 ? -n : n;
  for (int group = 0; group < 3; ++group, magnitude >>= 3) {
    int digit = magnitude & 7;
    if (digit != 0)
      x = ModelMultiply(x, n < 0 ? powers.negative[group][digit] : powers.positive[group][digit]);
  }
  return x;
}

uint64_t ModelRoundToFormat(uint64_t significand, int exponent, BinaryFormat format) {
  if (significand == 0) return 0;
  const int p = format.fraction_bits;
  const int min_exponent = 2 - (1 << (format.exponent_bits - 1));  // of the smallest normal
  const int lead = exponent + 63 - std::countl_zero(significand);
  // The unit of the last place: p places below the leading bit, never below a denormal's.
  const int unit = std::max(lead - p, min_exponent - p);
  const uint128 units = RoundShift(significand, unit - exponent);
  // Counted in that unit, the pattern is the exponent field times 2^p plus the units, which
  // include the integer bit; a carry into the next binade adds itself correctly.
  const uint128 bits = (uint128(unit - (min_exponent - p)) << p) + units;
  const uint64_t infinity = InfinityBits(format);
  return bits >= infinity ? infinity : static_cast<uint64_t>(bits);
}

}  // namespace kestrel::test_support
