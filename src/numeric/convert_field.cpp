// SPDX-License-Identifier: MIT
// ConvertField: the short way for the common plain decimal number, the full reading for the rest.
#include <bit>
#include <cmath>

#include "numeric/convert_field.h"

#include "numeric/numeric_text.h"
#include "numeric/power_of_ten_128.h"

namespace kestrel {
namespace {

using namespace numeric_text;
using uint128 = unsigned __int128;

// Up to 19 significant digits and the power of ten of the last one kept.
struct PlainNumber {
  bool negative = false;
  uint64_t digits = 0;  // never with a leading zero, so below 10^18 while fewer than 19 are kept
  int power = 0;
};

void TakeDigit(PlainNumber& n, int digit, bool after_point) {
  if (n.digits == 0 && digit == 0) {  // a leading zero only moves the place value
    if (after_point) --n.power;
    return;
  }
  if (n.digits < kPowersOfTen[kMantissaDigits - 1]) {
    n.digits = n.digits * 10 + static_cast<uint64_t>(digit);
    if (after_point) --n.power;
  } else if (!after_point) {
    ++n.power;  // dropped, but it still counts for the place value
  }
}

int ScanDigits(const uint8_t* line, int p, bool after_point, PlainNumber& n) {
  for (; IsDigit(line[p]); ++p) TakeDigit(n, line[p] - '0', after_point);
  return p;
}

// The exponent part; false unless it has one to four digits (no saturation to think of).
bool ScanExponent(const uint8_t* line, int& p, PlainNumber& n) {
  bool negative = line[p] == '-';
  if (line[p] == '-' || line[p] == '+') ++p;
  int x = 0;
  int start = p;
  for (; IsDigit(line[p]); ++p) {
    if (p - start == 4) return false;
    x = x * 10 + (line[p] - '0');
  }
  if (p == start) return false;
  n.power += negative ? -x : x;
  return true;
}

// Scans the number from p; returns the position after it, or -1 when it is not plain.
int ScanPlainNumber(const uint8_t* line, int p, PlainNumber& n) {
  n.negative = line[p] == '-';
  if (line[p] == '-' || line[p] == '+') ++p;
  int mantissa = p;
  p = ScanDigits(line, p, false, n);
  bool point = line[p] == '.';
  if (point) p = ScanDigits(line, p + 1, true, n);
  if (p - mantissa == (point ? 1 : 0)) return -1;  // no digit at all
  int letter = line[p] | 0x20;
  if (letter == 'e' || letter == 'd') {
    ++p;
    if (!ScanExponent(line, p, n)) return -1;
  }
  return p;
}

// Where the full reading stops: behind the blanks that follow the number. The character there
// must end the number in every state of that reading, and must not be a suffix.
int FindNext(const uint8_t* line, int start, int end) {
  int p = end;
  while (IsNumberBlank(line[p])) ++p;
  if (p - start >= kTextLimit) return -1;
  int c = UpperCase(line[p]);
  if (IsDigit(c) || c == '.' || c == 'E' || c == 'D' || IsTypeSuffix(c)) return -1;
  return p;
}

constexpr uint64_t kExactLimit = uint64_t{1} << 53;

// A whole number below 2^53 is a Double exactly, and so is the result of the Extended scaling
// (its error is far below half a unit of the Double): no rounding to decide.
bool WholeDouble(uint64_t digits, int power, double& result) {
  // 10^15 is the last power of ten below 2^53, and so the last that keeps the product exact.
  if (power < 0 || power > 15 || digits >= kExactLimit / kPowersOfTen[power]) return false;
  result = static_cast<double>(digits * kPowersOfTen[power]);
  return true;
}

// digits * 10^power rounded to a Double. The Extended scaling makes at most six roundings of
// 2^-64 each, so its result lies within 2^-61 of the exact value, less than 2^-8 of a Double's
// unit: wherever the exact value is farther than that from a midpoint between two Doubles, both
// round to the same Double. The product below is the exact value to within 2^-125.
bool RoundToDoubleSafely(uint64_t digits, int power, double& result) {
  if (digits == 0 || power < kMinPowerOfTen128 || power > kMaxPowerOfTen128) return false;
  const PowerOfTen128& t = kPowersOfTen128[power - kMinPowerOfTen128];
  int lead = std::countl_zero(digits);
  uint64_t w = digits << lead;
  // cppcheck takes the 128-bit type for a 64-bit one here.
  // cppcheck-suppress [shiftTooManyBits, redundantInitialization]
  uint128 z = uint128{w} * t.high + ((uint128{w} * t.low) >> 64);
  bool top = (z >> 127) != 0;
  int shift = top ? 75 : 74;  // leaves 53 bits
  uint128 rest = z & ((uint128{1} << shift) - 1);
  uint128 half = uint128{1} << (shift - 1);
  uint128 band = uint128{1} << (shift - 7);
  if (rest >= half - band && rest <= half + band) return false;
  uint64_t significand = static_cast<uint64_t>(z >> shift) + (rest > half ? 1 : 0);
  int exponent = (top ? 127 : 126) + 64 - lead + t.exponent;  // of the leading bit
  if (significand >> 53 != 0) {
    significand >>= 1;
    ++exponent;
  }
  uint64_t bits =
      (static_cast<uint64_t>(exponent + 1023) << 52) | (significand & ((uint64_t{1} << 52) - 1));
  result = std::bit_cast<double>(bits);
  return true;
}

// Converts a field that is a plain decimal number: an optional sign, digits with an optional
// point, an optional exponent letter with a sign and one to four digits, no blank inside and no
// type suffix. Gives the same result as the full reading, or returns false (any other text, a
// value outside the Single's reach, or one so near the midpoint of two Doubles that only the
// full Extended computation can tell which way it rounds).
bool ConvertPlainDecimal(const uint8_t* line, int position, ConversionResult& result) {
  while (IsFieldBlank(line[position])) ++position;
  PlainNumber n;
  int end = ScanPlainNumber(line, position, n);
  if (end < 0) return false;
  int next_at = FindNext(line, position, end);
  if (next_at < 0) return false;
  double value = 0.0;  // no significant digit: +0 whatever the sign
  if (n.digits != 0) {
    if (!WholeDouble(n.digits, n.power, value) && !RoundToDoubleSafely(n.digits, n.power, value))
      return false;
    if (n.negative) value = -value;
  }
  float single = static_cast<float>(value);
  if (std::isinf(single)) return false;  // the full reading raises the overflow
  result = Deliver(line, next_at, single);
  return true;
}

}  // namespace

ConversionResult ConvertField(const uint8_t* line, int position) {
  ConversionResult result{};
  if (ConvertPlainDecimal(line, position, result)) return result;
  return ConvertFieldInFull(line, position);
}

}  // namespace kestrel
