#include "console_out/number_format.h"

#include <bit>
#include <cstring>

#include "console_out/extended.h"
#include "console_out/power_of_ten.h"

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
constexpr uint128 kFractionMask = (uint128{1} << kFractionBits) - 1;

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
  return uint128{v.significand} << shift;
}

void RemoveTrailingZeros(DigitString& digits) {
  while (digits.count > 1 && digits.digits[digits.count - 1] == '0') --digits.count;
}

}  // namespace

DigitString DecimalDigits(double value) {
  const Extended x = ExtendedFromDouble(value);
  DigitString result{};
  result.sign = x.negative ? '-' : ' ';
  const Extended magnitude = Abs(x);
  int k = EstimateDecimalExponent(magnitude);
  Extended v = ScaleByPowerOfTen(magnitude, -k);
  if (v >= kDecadeThreshold) {
    v = Multiply(v, kOneTenth);
    ++k;
  }
  uint128 fraction = BinaryFraction(v) + kFractionBias;
  for (int i = 0; i < kMaxDecimalDigits; ++i) {
    fraction *= 10;
    result.digits[i] = static_cast<char>('0' + static_cast<int>(fraction >> kFractionBits));
    fraction &= kFractionMask;
  }
  result.count = kMaxDecimalDigits;
  result.exponent = static_cast<int16_t>(k);
  RemoveTrailingZeros(result);
  return result;
}

namespace {

DigitString Literal(char sign, const char* digits) {
  DigitString result{};
  result.sign = sign;
  result.count = static_cast<uint8_t>(std::strlen(digits));
  result.exponent = 1;
  std::memcpy(result.digits, digits, result.count);
  return result;
}

// Infinities and NaNs as the digit strings "1#INF", "1#QNAN", "1#SNAN" and "1#IND", told apart
// on the Single's own bits: widening a signalling NaN in hardware would make it quiet.
DigitString SpecialDigits(uint32_t bits) {
  constexpr uint32_t kFractionField = 0x007FFFFF;
  constexpr uint32_t kQuietBit = 0x00400000;
  constexpr uint32_t kIndefinite = 0xFFC00000;  // the Double 0xFFF8000000000000
  const char sign = (bits >> 31) != 0 ? '-' : ' ';
  if ((bits & kFractionField) == 0) return Literal(sign, "1#INF");
  if (bits == kIndefinite) return Literal(sign, "1#IND");
  return Literal(sign, (bits & kQuietBit) != 0 ? "1#QNAN" : "1#SNAN");
}

DigitString SingleDigits(float value) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  if ((bits & 0x7FFFFFFF) == 0) return Literal(' ', "0");
  if ((bits & 0x7F800000) == 0x7F800000) return SpecialDigits(bits);
  return DecimalDigits(static_cast<double>(value));
}

void AddOneToLastDigit(DigitString& digits) {
  for (int i = digits.count - 1; i >= 0; --i) {
    if (digits.digits[i] != '9') {
      ++digits.digits[i];
      return;
    }
    digits.digits[i] = '0';
  }
  // All nines: the carry out of the first digit leaves a single "1" one decade up.
  digits.digits[0] = '1';
  digits.count = 1;
  ++digits.exponent;
}

// Seven digits, rounded half up on the eighth alone.
void RoundToDisplayDigits(DigitString& digits) {
  if (digits.count <= kDisplayDigits) return;
  const bool up = digits.digits[kDisplayDigits] >= '5';
  digits.count = kDisplayDigits;
  if (up) AddOneToLastDigit(digits);
  RemoveTrailingZeros(digits);
}

struct TextWriter {
  NumberText text{};
  void Put(char c) { text.chars[text.length++] = c; }
  void Put(const char* chars, int count) {
    std::memcpy(text.chars + text.length, chars, static_cast<size_t>(count));
    text.length = static_cast<uint8_t>(text.length + count);
  }
  void PutZeros(int count) {
    std::memset(text.chars + text.length, '0', static_cast<size_t>(count));
    text.length = static_cast<uint8_t>(text.length + count);
  }
};

void WritePlain(const DigitString& digits, TextWriter& out) {
  const int k = digits.exponent;
  const int n = digits.count;
  if (k <= 0) {
    out.Put('.');
    out.PutZeros(-k);
    out.Put(digits.digits, n);
  } else if (k < n) {
    out.Put(digits.digits, k);
    out.Put('.');
    out.Put(digits.digits + k, n - k);
  } else {
    out.Put(digits.digits, n);
    out.PutZeros(k - n);
  }
}

// d1[.d2...dn]E±xx; the exponent is that of the first digit, which for a Single lies within
// -45 ... 38, so two exponent digits always suffice.
void WriteExponent(const DigitString& digits, TextWriter& out) {
  out.Put(digits.digits[0]);
  if (digits.count > 1) {
    out.Put('.');
    out.Put(digits.digits + 1, digits.count - 1);
  }
  const int exponent = digits.exponent - 1;
  const int magnitude = exponent < 0 ? -exponent : exponent;
  out.Put('E');
  out.Put(exponent < 0 ? '-' : '+');
  out.Put(static_cast<char>('0' + magnitude / 10));
  out.Put(static_cast<char>('0' + magnitude % 10));
}

// Plain while at most seven digit positions lie before the point and the last digit is at most
// seven places after it.
bool UsesPlainForm(const DigitString& digits) {
  const int last_place = digits.exponent - digits.count;
  return digits.exponent <= kDisplayDigits && last_place >= -kDisplayDigits;
}

}  // namespace

NumberText FormatSingle(float value) {
  DigitString digits = SingleDigits(value);
  RoundToDisplayDigits(digits);
  TextWriter out;
  out.Put(digits.sign);
  if (UsesPlainForm(digits)) {
    WritePlain(digits, out);
  } else {
    WriteExponent(digits, out);
  }
  return out.text;
}

}  // namespace kestrel
