// SPDX-License-Identifier: MIT
#include "support/exact_rounding.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace kestrel::test_support {
namespace {

// Keeps values as exact fractions and rounds them by comparing integers, so no step loses a bit.
// CompareExact brings a fraction and a binary number to a common scale, and both rounding
// functions are searches steered by its sign: RoundExactly walks from a seed to the pattern whose
// midpoints enclose the value, while RoundToSignificand64 fixes the exponent and then bisects.
// ExactDecimal stands apart and turns a binary value into decimal digits with limbs of its own.
constexpr uint32_t kFiveToThe13 = 1220703125;

void MultiplyByPowerOfFive(BigUnsigned& x, int n) {
  // 5^13 is the largest power of five that fits 32 bits, so the leftover power, at most 5^12, fits
  // as well.
  for (; n >= 13; n -= 13) x.MultiplySmall(kFiveToThe13);
  uint32_t rest = 1;
  for (int i = 0; i < n; ++i) rest *= 5;
  x.MultiplySmall(rest);
}

BigUnsigned FromUint128(uint128 m) {
  BigUnsigned x(static_cast<uint64_t>(m >> 64));
  x.ShiftLeft(32);
  x.AddSmall(static_cast<uint32_t>(m >> 32));
  x.ShiftLeft(32);
  x.AddSmall(static_cast<uint32_t>(m));
  return x;
}

// The midpoint between the values of two adjacent patterns, as m * 2^e.
std::pair<uint128, int> Midpoint(uint64_t bits, BinaryFormat format) {
  Dyadic low = ValueOfBits(bits, format);
  Dyadic high = ValueOfBits(bits + 1, format);
  // Aligning to the smaller exponent keeps both terms whole, and the halving goes into the
  // exponent. Single patterns 0 and 1 give 1 * 2^-150.
  int e = std::min(low.exponent, high.exponent);
  uint128 sum = (uint128{low.significand} << (low.exponent - e)) +
                (uint128{high.significand} << (high.exponent - e));
  return {sum, e - 1};
}

// Whether a tie at this pattern's midpoint goes to the pattern (its last bit is even).
bool IsEven(uint64_t bits) { return (bits & 1) == 0; }

}  // namespace

ExactValue ExactFromDecimal(std::string_view digits, int pow10) {
  ExactValue value;
  // Nine digits at a time, since 10^9 fits 32 bits; a shorter last chunk scales by less, so eleven
  // digits multiply by 10^9 and then by 100.
  for (size_t i = 0; i < digits.size(); i += 9) {
    std::string_view chunk = digits.substr(i, 9);
    uint32_t scale = 1;
    uint32_t part = 0;
    for (char c : chunk) {
      scale *= 10;
      part = part * 10 + static_cast<uint32_t>(c - '0');
    }
    value.numerator.MultiplySmall(scale);
    value.numerator.AddSmall(part);
  }
  // 10^n is 2^n * 5^n; a negative power leaves its fives in the denominator, so "25" with -2
  // becomes 25 * 2^-2 / 5^2.
  value.pow2 = pow10;
  if (pow10 >= 0) {
    MultiplyByPowerOfFive(value.numerator, pow10);
  } else {
    value.pow5 = -pow10;
  }
  return value;
}

ExactValue ExactFromBinary(uint64_t significand, int exponent) {
  return ExactValue{BigUnsigned(significand), exponent, 0};
}

int CompareExact(const ExactValue& value, uint128 m, int e) {
  BigUnsigned left = value.numerator;
  BigUnsigned right = FromUint128(m);
  // Multiplying the other side by the denominator, then shifting whichever side has the larger
  // power of two, avoids any division.
  MultiplyByPowerOfFive(right, value.pow5);
  if (value.pow2 >= e) {
    left.ShiftLeft(value.pow2 - e);
  } else {
    right.ShiftLeft(e - value.pow2);
  }
  std::strong_ordering order = left <=> right;
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

Dyadic ValueOfBits(uint64_t bits, BinaryFormat format) {
  const int bias = (1 << (format.exponent_bits - 1)) - 1;
  const uint64_t field = bits >> format.fraction_bits;
  const uint64_t fraction = bits & ((uint64_t{1} << format.fraction_bits) - 1);
  // Denormals have no implied leading bit and share the exponent of field 1.
  if (field == 0) return {fraction, 1 - bias - format.fraction_bits};
  return {fraction | (uint64_t{1} << format.fraction_bits),
          static_cast<int>(field) - bias - format.fraction_bits};
}

uint64_t InfinityBits(BinaryFormat format) {
  return ((uint64_t{1} << format.exponent_bits) - 1) << format.fraction_bits;
}

uint64_t RoundExactly(const ExactValue& value, BinaryFormat format, uint64_t seed) {
  const uint64_t infinity = InfinityBits(format);
  uint64_t bits = std::min(seed, infinity);
  // Non-negative patterns are ordered like their values, so adding or subtracting 1 moves to the
  // neighbouring value.
  for (int step = 0; step < 1 << 20; ++step) {
    // Infinity has no upper midpoint; from there the walk can only go down.
    if (bits < infinity) {
      auto [m, e] = Midpoint(bits, format);
      int above = CompareExact(value, m, e);
      if (above > 0 || (above == 0 && !IsEven(bits))) {
        ++bits;
        continue;
      }
    }
    if (bits > 0) {
      auto [m, e] = Midpoint(bits - 1, format);
      int below = CompareExact(value, m, e);
      // A tie leaves an odd pattern in either direction and keeps an even one, so the walk cannot
      // swing between two neighbours.
      if (below < 0 || (below == 0 && !IsEven(bits))) {
        --bits;
        continue;
      }
    }
    return bits;
  }
  throw std::runtime_error("RoundExactly: the seed is too far from the value");
}

Dyadic RoundToSignificand64(const ExactValue& value) {
  // log2(5) < 2.3220, so this estimate is at most a few binary places off.
  int e = value.numerator.BitLength() + value.pow2 - (value.pow5 * 23220) / 10000 - 64;
  // The two loops below settle e so that 2^63 * 2^e <= value < 2^64 * 2^e, whatever the estimate's
  // error.
  const uint128 kTop = uint128{1} << 63;
  while (CompareExact(value, kTop, e) < 0) --e;
  while (CompareExact(value, kTop, e + 1) >= 0) ++e;
  // The largest m with m * 2^e <= value, then the nearest of m and m + 1.
  uint128 low = kTop;
  uint128 high = (uint128{1} << 64) - 1;
  while (low < high) {
    // The middle is rounded up; otherwise low would stop advancing once high is low + 1.
    uint128 middle = low + (high - low + 1) / 2;
    if (CompareExact(value, middle, e) >= 0) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  // (2 * low + 1) * 2^(e - 1) is the midpoint of low and low + 1.
  int half = CompareExact(value, 2 * low + 1, e - 1);
  if (half > 0 || (half == 0 && (low & 1) != 0)) ++low;
  // Rounding up from 2^64 - 1 needs a 65th bit, so the result is 2^63 with the next exponent.
  if (low >> 64 != 0) return {uint64_t{1} << 63, e + 1};
  return {static_cast<uint64_t>(low), e};
}

DecimalText ExactDecimal(uint64_t significand, int exponent) {
  // Limbs of nine decimal digits, least significant first.
  constexpr uint64_t kLimb = 1000000000;
  std::vector<uint64_t> limbs;
  for (uint64_t v = significand; v != 0; v /= kLimb) limbs.push_back(v % kLimb);
  auto multiply = [&limbs](uint64_t factor) {
    uint64_t carry = 0;
    for (uint64_t& limb : limbs) {
      // Limbs stay below 10^9 and factors at most 2^29, so the product fits 64 bits.
      uint64_t product = limb * factor + carry;
      limb = product % kLimb;
      carry = product / kLimb;
    }
    for (; carry != 0; carry /= kLimb) limbs.push_back(carry % kLimb);
  };
  // m * 2^-k = m * 5^k * 10^-k.
  for (int n = exponent; n > 0; n -= std::min(n, 29)) multiply(uint64_t{1} << std::min(n, 29));
  for (int n = -exponent; n > 0; n -= std::min(n, 12)) {
    uint64_t factor = 1;
    for (int i = 0; i < std::min(n, 12); ++i) factor *= 5;
    multiply(factor);
  }
  DecimalText text{"", exponent < 0 ? exponent : 0};
  char buffer[16];
  for (size_t i = limbs.size(); i-- > 0;) {
    // Only the top limb goes unpadded; lower ones need their leading zeros to keep their place.
    std::snprintf(buffer, sizeof buffer, i + 1 == limbs.size() ? "%llu" : "%09llu",
                  static_cast<unsigned long long>(limbs[i]));
    text.digits += buffer;
  }
  // Each zero dropped raises the exponent: 5 * 2^2 gives "20", then "2" with exponent 1.
  while (!text.digits.empty() && text.digits.back() == '0') {
    text.digits.pop_back();
    ++text.exponent;
  }
  return text;
}

}  // namespace kestrel::test_support
