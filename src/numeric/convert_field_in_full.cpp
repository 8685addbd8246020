// SPDX-License-Identifier: MIT
// ConvertFieldInFull: the full reading of a number field, for every text a line can hold.
#include <cmath>

#include "numeric/convert_field.h"
#include "numeric/extended.h"
#include "numeric/numeric_text.h"
#include "numeric/power_of_ten.h"

namespace kestrel {
namespace {

using namespace numeric_text;

// The decimal adjust starts here, so that it ends as q - 18 for a first significant digit 10^q.
constexpr int kInitialAdjust = -kMantissaDigits;
// Bounds of the power of ten applied to D: beyond them every value overflows or becomes zero.
constexpr int kMinScale = -346;
constexpr int kMaxScale = 314;
constexpr int kExponentSaturation = 32767;

// What a read reports at the text limit; it is not a character and unreading it does nothing.
constexpr int kEndOfText = -1;
// What a mantissa read delivers when the mantissa has ended.
constexpr int kNoDigit = -1;

struct TextReader {
  const uint8_t* line;
  int position;
  int limit;
  bool skip_blanks;
};

int Read(TextReader& text) {
  if (text.skip_blanks) {
    while (text.position < text.limit && IsNumberBlank(text.line[text.position])) ++text.position;
  }
  if (text.position >= text.limit) return kEndOfText;
  return UpperCase(text.line[text.position++]);
}

void Unread(TextReader& text, int c) {
  if (c != kEndOfText) --text.position;
}

// Reads an optional "-" or "+"; returns true for "-".
bool ReadSign(TextReader& text) {
  int c = Read(text);
  if (c == '-') return true;
  if (c != '+') Unread(text, c);
  return false;
}

// The digits of a decimal mantissa, one read at a time, with the point handled on the way.
struct MantissaReader {
  TextReader& text;
  bool ended = false;
  bool point = false;
  bool digit_seen = false;
  int digits_after_point = 0;
  int decimal_adjust = kInitialAdjust;
};

int ReadMantissaDigit(MantissaReader& m) {
  while (!m.ended) {
    int c = Read(m.text);
    if (c == '.' && !m.point) {
      m.point = true;
      continue;
    }
    if (IsDigit(c)) {
      m.digit_seen = true;
      if (m.point) {
        ++m.digits_after_point;
      } else {
        ++m.decimal_adjust;
      }
      return c - '0';
    }
    m.ended = true;
    // A second point ends the mantissa; it belongs to the number only when no digit came before,
    // so that ".." is one complete empty number.
    if (c != '.' || m.digit_seen) Unread(m.text, c);
  }
  return kNoDigit;
}

// The sign and 19 significant digits of a decimal number, as the reading of the text left them.
struct DecimalReading {
  bool negative = false;
  uint64_t digits = 0;       // D: the first 19 significant digits, padded with zeros
  bool significant = false;  // a digit other than "0" was found
  bool digit_seen = false;
  bool point = false;
  bool exponent_letter = false;
  int digits_after_point = 0;
  int decimal_adjust = 0;  // q - 18, q the place of the first significant digit
  int scale = 0;           // N: clamped exponent + decimal adjust
};

// Accumulates exactly 19 digits from the first significant one on, then drops the rest.
uint64_t AccumulateDigits(MantissaReader& m, int first) {
  uint64_t d = static_cast<uint64_t>(first);
  for (int kept = 1; kept < kMantissaDigits; ++kept) {
    int digit = ReadMantissaDigit(m);
    // Once the mantissa has ended every read delivers nothing, which counts as the digit 0.
    if (digit == kNoDigit) return d * kPowersOfTen[static_cast<size_t>(kMantissaDigits - kept)];
    d = d * 10 + static_cast<uint64_t>(digit);
  }
  while (ReadMantissaDigit(m) != kNoDigit) {
  }
  return d;
}

// The exponent part behind "D" or "E", saturated at 32767 in magnitude.
int ReadExponentDigits(TextReader& text) {
  bool negative = ReadSign(text);
  int x = 0;
  for (;;) {
    int c = Read(text);
    if (!IsDigit(c)) {
      Unread(text, c);
      break;
    }
    int next = x * 10 + (c - '0');
    x = (x > kExponentSaturation / 10 || next > kExponentSaturation) ? kExponentSaturation : next;
  }
  return negative ? -x : x;
}

int ReadExponent(TextReader& text, bool& letter) {
  int c = Read(text);
  letter = c == 'D' || c == 'E';
  if (!letter) {
    Unread(text, c);
    return 0;
  }
  return ReadExponentDigits(text);
}

int ClampScale(int scale) {
  return scale < kMinScale ? kMinScale : scale > kMaxScale ? kMaxScale : scale;
}

DecimalReading ParseDecimal(TextReader& text) {
  DecimalReading number;
  number.negative = ReadSign(text);
  MantissaReader m{text};
  int digit = ReadMantissaDigit(m);
  while (digit == 0) {
    --m.decimal_adjust;
    digit = ReadMantissaDigit(m);
  }
  if (digit != kNoDigit) {
    number.significant = true;
    number.digits = AccumulateDigits(m, digit);
  }
  int exponent = ReadExponent(text, number.exponent_letter);
  number.digit_seen = m.digit_seen;
  number.point = m.point;
  number.digits_after_point = m.digits_after_point;
  number.decimal_adjust = m.decimal_adjust;
  number.scale = ClampScale(exponent + m.decimal_adjust);
  return number;
}

// The value of a number as far as the type suffixes judge it.
struct SuffixFacts {
  bool fits_int16;
  bool fits_int32;
  bool fixed_point;
};

constexpr SuffixFacts kEmptyNumberFacts{true, true, true};

bool FitsSigned(uint64_t magnitude, bool negative, uint64_t positive_limit) {
  return magnitude <= positive_limit + (negative ? 1 : 0);
}

// The whole-number reading: decimal digits only, at most 32 bits.
SuffixFacts WholeNumberFacts(const DecimalReading& n, SuffixFacts facts) {
  facts.fits_int16 = facts.fits_int32 = false;
  if (!n.digit_seen || n.point || n.exponent_letter) return facts;
  uint64_t magnitude = 0;
  if (n.significant) {
    int q = n.decimal_adjust + (kMantissaDigits - 1);
    if (q > 9) return facts;  // eleven digits or more need more than 32 bits
    magnitude = n.digits / kPowersOfTen[kMantissaDigits - 1 - q];
    if (magnitude > 0xFFFFFFFFULL) return facts;
  }
  facts.fits_int16 = FitsSigned(magnitude, n.negative, 0x7FFF);
  facts.fits_int32 = FitsSigned(magnitude, n.negative, 0x7FFFFFFF);
  return facts;
}

// The fixed-point reading: no exponent, at most four digits after the point, and the value times
// 10,000 a signed 64-bit integer. With at most four digits after the point every digit that can
// fit is among the 19 kept in D, so D alone gives the amount exactly.
bool IsFixedPoint(const DecimalReading& n) {
  if (n.exponent_letter || n.digits_after_point > 4) return false;
  if (!n.significant) return true;
  int q = n.decimal_adjust + (kMantissaDigits - 1);
  if (q > 14) return false;  // at least 10^15 * 10^4 = 10^19, beyond 2^63
  uint64_t amount = n.digits / kPowersOfTen[14 - q];
  return FitsSigned(amount, n.negative, 0x7FFFFFFFFFFFFFFFULL);
}

SuffixFacts DecimalSuffixFacts(const DecimalReading& n) {
  SuffixFacts facts{};
  facts.fixed_point = IsFixedPoint(n);
  return WholeNumberFacts(n, facts);
}

// D * 10^N rounded to a Double; false when it reaches the Double overflow limit.
bool ScaleToDouble(const DecimalReading& n, double& value) {
  value = 0.0;
  if (n.significant) {
    Extended x = ScaleByPowerOfTen(ExtendedFromUint64(n.digits), n.scale);
    if (ReachesDoubleOverflowLimit(x)) return false;
    value = RoundToDouble(x);
  }
  if (n.negative && n.significant) value = -value;
  return true;
}

// A number written with "&": its digits, sign and value.
struct RadixReading {
  bool negative = false;
  bool too_long = false;  // the digits need more than 32 bits
  uint32_t digits = 0;
  double value = 0.0;
};

int DigitValue(int c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// A pattern of at most 0xFFFF is a 16-bit integer, any other a 32-bit one: &HFFFF is -1.
double RadixValue(uint32_t pattern) {
  if (pattern <= 0xFFFF) return static_cast<int16_t>(pattern);
  return static_cast<int32_t>(pattern);
}

RadixReading ParseRadix(TextReader& text, int base) {
  RadixReading number;
  number.negative = ReadSign(text);
  uint64_t accumulator = 0;
  for (;;) {
    int c = Read(text);
    int digit = DigitValue(c);
    if (digit >= base) {
      Unread(text, c);
      break;
    }
    accumulator = accumulator * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    if (accumulator > 0xFFFFFFFFULL) {
      number.too_long = true;
      return number;
    }
  }
  number.digits = static_cast<uint32_t>(accumulator);
  uint32_t pattern = number.negative ? 0U - number.digits : number.digits;
  number.value = RadixValue(pattern);
  return number;
}

// Behind "&" the digits are judged as a pattern: up to 0xFFFF is a 16-bit value (&HFFFF% is -1).
// No digits at all satisfies every suffix.
SuffixFacts RadixSuffixFacts(const RadixReading& n) {
  uint32_t int16_limit = n.negative ? 0x8000 : 0xFFFF;
  return {n.digits <= int16_limit, FitsSigned(n.digits, n.negative, 0x7FFFFFFF), true};
}

// Everything a number yields before its suffix is judged.
struct NumberReading {
  bool empty = false;  // no character consumed
  bool written_with_ampersand = false;
  DecimalReading decimal;
  RadixReading radix;
  double value = 0.0;
  ConversionError error = ConversionError::None;  // raised after the suffix is judged
};

// Worked out only when a suffix asks for it.
SuffixFacts FactsOf(const NumberReading& number) {
  if (number.empty) return kEmptyNumberFacts;
  return number.written_with_ampersand ? RadixSuffixFacts(number.radix)
                                       : DecimalSuffixFacts(number.decimal);
}

struct SuffixRule {
  uint8_t suffix;
  bool SuffixFacts::*requirement;  // null: always accepted
};

constexpr SuffixRule kSuffixRules[] = {
    {'!', nullptr},
    {'#', nullptr},
    {'%', &SuffixFacts::fits_int16},
    {'&', &SuffixFacts::fits_int32},
    {'@', &SuffixFacts::fixed_point},
};

// Reads the character behind the number; a type suffix is consumed and judged, anything else is
// left for number entry. Returns false when the suffix does not suit the value.
bool AcceptSuffix(TextReader& text, const NumberReading& number) {
  text.skip_blanks = false;
  int c = Read(text);
  for (const SuffixRule& rule : kSuffixRules) {
    if (c == rule.suffix) return rule.requirement == nullptr || FactsOf(number).*rule.requirement;
  }
  Unread(text, c);
  return true;
}

NumberReading ReadDecimalNumber(TextReader& text) {
  NumberReading reading;
  int start = text.position;
  text.skip_blanks = true;
  reading.decimal = ParseDecimal(text);
  reading.empty = text.position == start;
  if (!ScaleToDouble(reading.decimal, reading.value)) reading.error = ConversionError::Overflow;
  return reading;
}

// Behind "&": "H" selects base 16, "O" base 8, and anything else is octal digits already.
int ReadRadixBase(TextReader& text) {
  int c = Read(text);
  if (c == 'H') return 16;
  if (c != 'O') Unread(text, c);
  return 8;
}

ConversionResult Failure(ConversionError error) { return ConversionResult{0.0F, 0, 0, error}; }

}  // namespace

ConversionResult ConvertFieldInFull(const uint8_t* line, int position) {
  // Step 1: pass the blanks before the field; from its first character on the number may use at
  // most kTextLimit characters.
  while (IsFieldBlank(line[position])) ++position;
  TextReader text{line, position, position + kTextLimit, false};
  NumberReading number;
  if (line[position] == '&') {
    // Step 2a: behind "&" a whole number in base 16 or 8; digits beyond 32 bits overflow at
    // once, before any suffix is looked at.
    ++text.position;
    int base = ReadRadixBase(text);
    number.written_with_ampersand = true;
    number.radix = ParseRadix(text, base);
    if (number.radix.too_long) return Failure(ConversionError::Overflow);
    number.value = number.radix.value;
  } else {
    // Step 2b: a decimal number, blanks inside it passed over: 19 digits D and the power of ten
    // N, D * 10^N in Extended arithmetic, rounded to a Double. Its overflow waits for step 4.
    number = ReadDecimalNumber(text);
  }
  // Step 3: a type suffix where the reading stopped is judged against the value it qualifies; one
  // that does not suit it is a type mismatch, which wins over the overflow of step 2b.
  if (!AcceptSuffix(text, number)) return Failure(ConversionError::TypeMismatch);
  // Step 4: the overflow of the decimal scaling.
  if (number.error != ConversionError::None) return Failure(number.error);
  // Step 5: the Double rounded to a Single, to nearest, ties to even, denormals kept; beyond the
  // Single range it is an infinity, which is never delivered.
  float value = static_cast<float>(number.value);
  if (std::isinf(value)) return Failure(ConversionError::Overflow);
  // Step 6: the value, with the character behind the blanks that follow the number.
  return Deliver(line, text.position, value);
}

}  // namespace kestrel
