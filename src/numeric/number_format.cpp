// SPDX-License-Identifier: MIT
// FormatSingle: a Single as its number text, from one Extended scaling to a decimal fraction.
#include "numeric/number_format.h"

#include <bit>
#include <cstring>

#include "numeric/extended.h"
#include "numeric/power_of_ten.h"

namespace kestrel {
namespace {

using uint128 = unsigned __int128;

constexpr int kDisplayDigits = 7;

// 1 - 922 * 2^-64: a scaled value at or above it has reached the next decade (or is a hair
// below it, which the rounding bias would carry there anyway).
constexpr Extended kDecadeThreshold{false, kExtendedBias - 1, 0xFFFFFFFFFFFFFC66};
const Extended& kOneTenth = kPowerOfTenTable.negative[0][0];

// The digits are read from a fraction with 72 bits after the binary point; the bias of
// 922 * 2^-64 rounds the sixteen digits at their last place instead of cutting them.
constexpr int kFractionBits = 72;
constexpr uint128 kFractionBias = uint128{922} << (kFractionBits - 64);
constexpr uint64_t kTenToSixteen = 10000000000000000;

// The decimal exponent k with |x| < 10^k, or one less, from the binary exponent and the top
// eight significand bits: a fixed-point log10(2) with a correction that keeps it below k.
int EstimateDecimalExponent(Extended magnitude) {
  const int64_t e = magnitude.exponent;
  const int64_t top = static_cast<int64_t>(magnitude.significand >> 56);
  const int64_t s = 19728 * e + 77 * (e >> 8) + 154 * top - 323162868;
  return static_cast<int>(s >> 16);  // arithmetic shift: rounds toward minus infinity
}

// v * 2^72 for 0 < v < 1; exact because v has at most 64 significant bits.
uint128 BinaryFraction(Extended v) {
  const int shift = v.exponent - kExtendedBias + kFractionBits - 63;
  // NOLINTNEXTLINE(clang-analyzer-core.UndefinedBinaryOperatorResult) v >= 0.1: shift >= 5
  return uint128{v.significand} << shift;
}

// |value| = (F / 2^72) * 10^k up to the scaling's roundings, 0.1 <= F / 2^72 < 1, with the
// rounding bias already in F.
struct BiasedFraction {
  bool negative;
  uint128 fraction;
  int exponent;
};

BiasedFraction ScaleToFraction(double value) {
  const Extended x = ExtendedFromDouble(value);
  const Extended magnitude = Abs(x);
  // Step 1.1: the decimal exponent k with 0.1 <= |x| / 10^k < 1, estimated from the binary
  // exponent; the estimate may fall one short.
  int k = EstimateDecimalExponent(magnitude);
  // Step 1.2: |x| * 10^-k in one Extended scaling; an estimate one decade short leaves a value
  // of 1 or more (or a hair below), which one more multiplication by 0.1 brings into place.
  Extended v = ScaleByPowerOfTen(magnitude, -k);
  if (v >= kDecadeThreshold) {
    v = Multiply(v, kOneTenth);
    ++k;
  }
  // Step 1.3: that value as a fraction with 72 bits after the point, with the bias that rounds
  // its sixteenth digit.
  return {x.negative, BinaryFraction(v) + kFractionBias, k};
}

// The first `count` digits of F. Taking the next digit as the integer part of F * 10 and keeping
// the fraction, `count` times over, gives the integer part of F * 10^count / 2^72 in one step;
// for sixteen digits the product stays below 2^126.
uint64_t LeadingDigits(uint128 fraction, uint64_t ten_to_count) {
  return static_cast<uint64_t>((fraction * ten_to_count) >> kFractionBits);
}

// The decimal digits of `value`, exactly `count` of them with leading zeros.
void WriteDigits(uint64_t value, int count, char* out) {
  for (int i = count - 1; i >= 0; --i, value /= 10) out[i] = static_cast<char>('0' + value % 10);
}

void RemoveTrailingZeros(DigitString& digits) {
  while (digits.count > 1 && digits.digits[digits.count - 1] == '0') --digits.count;
}

}  // namespace

DigitString DecimalDigits(double value) {
  const BiasedFraction scaled = ScaleToFraction(value);
  DigitString result{};
  result.sign = scaled.negative ? '-' : ' ';
  result.count = kMaxDecimalDigits;
  result.exponent = static_cast<int16_t>(scaled.exponent);
  WriteDigits(LeadingDigits(scaled.fraction, kTenToSixteen), kMaxDecimalDigits, result.digits);
  RemoveTrailingZeros(result);
  return result;
}

namespace {

// The digits of the number text: up to seven characters packed into one word, the first in the
// lowest byte, so that the text is put together in registers rather than byte by byte.
struct DisplayDigits {
  char sign;
  int count;
  int exponent;
  uint64_t chars;
};

constexpr uint64_t kAsciiZeros = 0x3030303030303030;

constexpr uint64_t LowBytes(int count) {
  // NOLINTNEXTLINE(clang-analyzer-core.UndefinedBinaryOperatorResult) count >= 0
  return count >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * count)) - 1;
}

constexpr DisplayDigits Literal(char sign, std::string_view digits) {
  uint64_t chars = 0;
  for (size_t i = digits.size(); i-- > 0;) chars = chars << 8 | static_cast<uint8_t>(digits[i]);
  return {sign, static_cast<int>(digits.size()), 1, chars};
}

// Infinities and NaNs as the digit strings "1#INF", "1#QNAN", "1#SNAN" and "1#IND", told apart
// on the Single's own bits: widening a signalling NaN in hardware would make it quiet.
DisplayDigits SpecialDigits(uint32_t bits) {
  constexpr uint32_t kFractionField = 0x007FFFFF;
  constexpr uint32_t kQuietBit = 0x00400000;
  constexpr uint32_t kIndefinite = 0xFFC00000;  // the Double 0xFFF8000000000000
  const char sign = (bits >> 31) != 0 ? '-' : ' ';
  if ((bits & kFractionField) == 0) return Literal(sign, "1#INF");
  if (bits == kIndefinite) return Literal(sign, "1#IND");
  return Literal(sign, (bits & kQuietBit) != 0 ? "1#QNAN" : "1#SNAN");
}

// "00" to "99", each pair as a little-endian 16-bit word.
constexpr struct DigitPairs {
  uint16_t pair[100];
  constexpr DigitPairs() : pair() {
    for (int i = 0; i < 100; ++i) {
      pair[i] = static_cast<uint16_t>(('0' + i / 10) | ('0' + i % 10) << 8);
    }
  }
} kDigitPairs;

// The seven digits of 10^6 <= n < 10^7, packed; the pairs are independent divisions.
uint64_t PackSevenDigits(uint32_t n) {
  const uint32_t rest = n % 1000000;
  return static_cast<uint64_t>('0' + n / 1000000) |
         static_cast<uint64_t>(kDigitPairs.pair[rest / 10000]) << 8 |
         static_cast<uint64_t>(kDigitPairs.pair[rest / 100 % 100]) << 24 |
         static_cast<uint64_t>(kDigitPairs.pair[rest % 100]) << 40;
}

// The number of trailing "0" characters among the first seven packed digits (at most six,
// since the first digit is never "0").
int TrailingZeroDigits(uint64_t chars) {
  const uint64_t differs = (chars ^ kAsciiZeros) << 8;  // digit i in byte i + 1; byte 7 dropped
  return std::countl_zero(differs) / 8;
}

// Seven digits of the sixteen, rounded half up on the eighth alone (ties away from zero on the
// decimal digits); a carry out of the first digit leaves a single "1" one decade up. The digits
// after the eighth play no part, so only eight are formed.
DisplayDigits RoundToDisplayDigits(double value) {
  constexpr uint64_t kTenToSeven = 10000000;
  const BiasedFraction scaled = ScaleToFraction(value);
  // Step 1.4: the first eight digits, rounded half up on the eighth to seven; a carry out of the
  // first digit gives 10^7, which becomes 10^6 one decade up.
  uint64_t seven = (LeadingDigits(scaled.fraction, 10 * kTenToSeven) + 5) / 10;
  int exponent = scaled.exponent;
  if (seven == kTenToSeven) {
    seven /= 10;
    ++exponent;
  }
  // Step 1.5: the seven digits as characters in one word, the trailing "0" digits dropped.
  const uint64_t chars = PackSevenDigits(static_cast<uint32_t>(seven));
  const int count = kDisplayDigits - TrailingZeroDigits(chars);
  return {scaled.negative ? '-' : ' ', count, exponent, chars & LowBytes(count)};
}

DisplayDigits SingleDigits(float value) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  if ((bits & 0x7FFFFFFF) == 0) return Literal(' ', "0");
  if ((bits & 0x7F800000) == 0x7F800000) return SpecialDigits(bits);
  return RoundToDisplayDigits(static_cast<double>(value));
}

// The number text being put together in a 128-bit word, the first character in the lowest byte.
struct TextWriter {
  uint128 packed = 0;
  int length = 0;
  void Put(char c) { PutBytes(static_cast<uint8_t>(c), 1); }
  void PutBytes(uint64_t bytes, int count) {
    packed |= uint128{bytes & LowBytes(count)} << (8 * length);
    length += count;
  }
  void PutZeros(int count) { PutBytes(kAsciiZeros, count); }
  NumberText Text() const {
    static_assert(sizeof(NumberText) == sizeof(uint128));
    const uint128 whole = packed | uint128{static_cast<uint8_t>(length)} << (8 * kMaxNumberText);
    return std::bit_cast<NumberText>(whole);
  }
};

void WritePlain(const DisplayDigits& digits, TextWriter& out) {
  const int k = digits.exponent;
  const int n = digits.count;
  if (k <= 0) {
    out.Put('.');
    out.PutZeros(-k);
    out.PutBytes(digits.chars, n);
  } else if (k < n) {
    out.PutBytes(digits.chars, k);
    out.Put('.');
    out.PutBytes(digits.chars >> (8 * k), n - k);
  } else {
    out.PutBytes(digits.chars, n);
    out.PutZeros(k - n);
  }
}

// d1[.d2...dn]E±xx; the exponent is that of the first digit, which for a Single lies within
// -45 ... 38, so two exponent digits always suffice.
void WriteExponent(const DisplayDigits& digits, TextWriter& out) {
  out.PutBytes(digits.chars, 1);
  if (digits.count > 1) {
    out.Put('.');
    out.PutBytes(digits.chars >> 8, digits.count - 1);
  }
  const int exponent = digits.exponent - 1;
  out.Put('E');
  out.Put(exponent < 0 ? '-' : '+');
  out.PutBytes(kDigitPairs.pair[exponent < 0 ? -exponent : exponent], 2);
}

// Plain while at most seven digit positions lie before the point and the last digit is at most
// seven places after it.
bool UsesPlainForm(const DisplayDigits& digits) {
  const int last_place = digits.exponent - digits.count;
  return digits.exponent <= kDisplayDigits && last_place >= -kDisplayDigits;
}

}  // namespace

NumberText FormatSingle(float value) {
  // Step 1: the digits to show and the decimal exponent behind them. Zero, the infinities and
  // the NaNs come from the Single's bits; every other value goes through steps 1.1 to 1.5
  // (ScaleToFraction, RoundToDisplayDigits).
  const DisplayDigits digits = SingleDigits(value);
  TextWriter out;
  // Step 2: the sign character, "-" or a blank.
  out.Put(digits.sign);
  // Step 3: the body, plain while the digits stay within seven places of the point, else with
  // an exponent.
  if (UsesPlainForm(digits)) {
    WritePlain(digits, out);
  } else {
    WriteExponent(digits, out);
  }
  // Step 4: the characters and their count as one 16-byte text.
  return out.Text();
}

}  // namespace kestrel
