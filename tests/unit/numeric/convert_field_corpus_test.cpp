// SPDX-License-Identifier: MIT
// ConvertField on a large random corpus of texts whose meaning the generator knows, checked
// bit for bit against an independent model of the conversion's arithmetic (19 digits, one
// Extended scaling, a rounding to Double, a rounding to Single). The model is itself compared
// with exact arithmetic: the same two roundings done exactly, and the single exact rounding of the
// typed value, and the counts of cases where they differ are printed.
//
// KESTREL_CORPUS_SCALE=n multiplies the number of cases (default 1).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "numeric/convert_field.h"
#include "support/conversion_model.h"
#include "support/exact_rounding.h"

namespace kestrel {
namespace {

using namespace test_support;

int CorpusScale() {
  const char* scale = std::getenv("KESTREL_CORPUS_SCALE");
  int n = scale != nullptr ? std::atoi(scale) : 1;
  return n > 0 ? n : 1;
}

class Rng {
 public:
  explicit Rng(uint64_t seed) : engine_(seed) {}
  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine_); }
  uint64_t Bits() { return engine_(); }
  bool Chance(int percent) { return Uniform(0, 99) < percent; }
  template <typename T, size_t n>
  const T& Pick(const T (&items)[n]) {
    return items[static_cast<size_t>(Uniform(0, static_cast<int>(n) - 1))];
  }

 private:
  std::mt19937_64 engine_;
};

std::string Zeros(int n) { return std::string(static_cast<size_t>(n > 0 ? n : 0), '0'); }

// ---------------------------------------------------------------------------------------------
// Values: a digit string and the power of ten of its last digit.

DecimalText RandomDigits(Rng& rng, int min_length, int max_length, int min_exponent,
                         int max_exponent) {
  int length = rng.Uniform(min_length, max_length);
  DecimalText text{std::string(1, static_cast<char>('1' + rng.Uniform(0, 8))),
                   rng.Uniform(min_exponent, max_exponent)};
  for (int i = 1; i < length; ++i) text.digits += static_cast<char>('0' + rng.Uniform(0, 9));
  return text;
}

// Adds or subtracts one unit of the last digit.
void NudgeLastDigit(DecimalText& text, int direction) {
  std::string& d = text.digits;
  for (size_t i = d.size(); i-- > 0;) {
    char wrap = direction > 0 ? '9' : '0';
    if (d[i] != wrap) {
      d[i] = static_cast<char>(d[i] + direction);
      break;
    }
    d[i] = direction > 0 ? '0' : '9';
    if (i == 0 && direction > 0) d.insert(d.begin(), '1');
  }
  while (d.size() > 1 && d[0] == '0') d.erase(d.begin());
}

// The exact text, or a prefix of it with the last digit sometimes moved by one.
DecimalText Vary(DecimalText text, Rng& rng) {
  int length = static_cast<int>(text.digits.size());
  if (length > 110 || (length > 8 && rng.Chance(60))) {
    int keep = rng.Uniform(8, std::min(length, 40));
    text.exponent += length - keep;
    text.digits.resize(static_cast<size_t>(keep));
  }
  if (rng.Chance(25)) NudgeLastDigit(text, rng.Chance(50) ? 1 : -1);
  return text;
}

DecimalText DecimalOfDouble(uint64_t bits) {
  Dyadic value = ValueOfBits(bits, kDoubleFormat);
  return ExactDecimal(value.significand, value.exponent);
}

uint64_t DoubleBits(double value) { return std::bit_cast<uint64_t>(value); }

// Around the largest Single and the Double at which rounding to Single overflows.
DecimalText NearSingleOverflow(Rng& rng) {
  const double kBases[] = {3.4028234663852886e38, 3.4028235677973366e38, 3.4028236692093846e38};
  uint64_t bits = DoubleBits(rng.Pick(kBases));
  bits += static_cast<uint64_t>(rng.Uniform(-3, 3));
  return Vary(DecimalOfDouble(bits), rng);
}

// Around multiples of the smallest denormal 2^-149, its half, and the smallest normal 2^-126.
DecimalText NearUnderflow(Rng& rng) {
  int j = rng.Uniform(1, 8);
  double base =
      rng.Chance(70) ? std::ldexp(j, -150) : std::ldexp(1.0, -126) + std::ldexp(j - 4, -150);
  return Vary(DecimalOfDouble(DoubleBits(base) + static_cast<uint64_t>(rng.Uniform(-3, 3))), rng);
}

uint32_t RandomFiniteSingle(Rng& rng) { return static_cast<uint32_t>(rng.Bits() % 0x7F7FFFFF); }

// The Double at the midpoint of two neighbouring Singles (a tie at the 24th bit).
uint64_t SingleMidpointDouble(Rng& rng) {
  uint32_t low = RandomFiniteSingle(rng);
  Dyadic a = ValueOfBits(low, kSingleFormat);
  Dyadic b = ValueOfBits(low + 1, kSingleFormat);
  int e = std::min(a.exponent, b.exponent);
  uint64_t sum = (a.significand << (a.exponent - e)) + (b.significand << (b.exponent - e));
  return ModelRoundToFormat(sum, e - 1, kDoubleFormat);  // exact: at most 26 bits
}

DecimalText SingleTie(Rng& rng) {
  int offset = rng.Chance(50) ? 0 : rng.Uniform(-2, 2);
  return Vary(DecimalOfDouble(SingleMidpointDouble(rng) + static_cast<uint64_t>(offset)), rng);
}

// Within half a Double unit of a Single midpoint: the Double is the midpoint itself, so the second
// rounding ties to even where the exact value would not.
DecimalText DoubleRoundingTie(Rng& rng) {
  Dyadic tie = ValueOfBits(SingleMidpointDouble(rng), kDoubleFormat);
  // Eight more bits below the Double's last one; less than 128 of them is less than half a unit.
  const int lead = 8;
  uint64_t significand = tie.significand << lead;
  int extra = rng.Uniform(1, 127);
  significand = rng.Chance(50) ? significand + static_cast<uint64_t>(extra)
                               : significand - static_cast<uint64_t>(extra);
  DecimalText text = ExactDecimal(significand, tie.exponent - lead);
  return Vary(text, rng);
}

// Half a Double unit from a Single midpoint, cut to 19 to 22 digits: the exact D * 10^N lies a hair
// from the midpoint of two Doubles, one of which is the Single midpoint, so whether the Extended
// scaling lands on the same side decides the Single.
DecimalText DoubleTieAtSingleTie(Rng& rng) {
  Dyadic tie = ValueOfBits(SingleMidpointDouble(rng), kDoubleFormat);
  const int lead = 8;
  uint64_t half = uint64_t{1} << (lead - 1);
  uint64_t offset = half + static_cast<uint64_t>(rng.Uniform(-2, 2));
  uint64_t significand = tie.significand << lead;
  significand = rng.Chance(50) ? significand + offset : significand - offset;
  DecimalText text = ExactDecimal(significand, tie.exponent - lead);
  int length = static_cast<int>(text.digits.size());
  int keep = std::min(length, rng.Uniform(19, 22));
  text.exponent += length - keep;
  text.digits.resize(static_cast<size_t>(keep));
  return text;
}

// Exactly at, or next to, the midpoint of two neighbouring Doubles: where the Extended scaling,
// rounded three times, may land on the other side of the exact value.
DecimalText DoubleMidpoint(Rng& rng) {
  // Doubles from about 2^-160 to 2^128, around the range of the Singles.
  uint64_t bits = static_cast<uint64_t>(rng.Uniform(863, 1150)) << 52;
  bits |= rng.Bits() >> 12;
  Dyadic low = ValueOfBits(bits, kDoubleFormat);
  Dyadic high = ValueOfBits(bits + 1, kDoubleFormat);
  int e = std::min(low.exponent, high.exponent);
  uint64_t sum =
      (low.significand << (low.exponent - e)) + (high.significand << (high.exponent - e));
  return Vary(ExactDecimal(sum, e - 1), rng);
}

DecimalText PlainNumber(Rng& rng) { return RandomDigits(rng, 1, 9, -12, 6); }
DecimalText WideNumber(Rng& rng) { return RandomDigits(rng, 1, 25, -75, 45); }
DecimalText LongMantissa(Rng& rng) {
  DecimalText text = RandomDigits(rng, 19, 50, 0, 0);
  text.exponent = rng.Uniform(-46, 40) - static_cast<int>(text.digits.size());
  return text;
}

// ---------------------------------------------------------------------------------------------
// A decimal number as the generator writes it.

struct DecimalParts {
  bool negative = false;
  bool sign_written = false;
  std::string whole_digits;  // before the point
  bool point = false;
  std::string fraction_digits;
  bool exponent_letter = false;
  char exponent_sign = 0;  // 0, '+' or '-'
  std::string exponent_digits;
};

void LayOutMantissa(const std::string& digits, int shift, Rng& rng, DecimalParts& parts) {
  int length = static_cast<int>(digits.size());
  if (shift >= 0) {
    parts.whole_digits = digits + Zeros(shift);
    parts.point = rng.Chance(30);
    if (parts.point) parts.fraction_digits = Zeros(rng.Uniform(0, 2));
  } else if (-shift < length) {
    parts.whole_digits = digits.substr(0, static_cast<size_t>(length + shift));
    parts.fraction_digits = digits.substr(static_cast<size_t>(length + shift));
    parts.point = true;
  } else {
    parts.whole_digits = rng.Chance(50) ? "0" : "";
    parts.fraction_digits = Zeros(-shift - length) + digits;
    parts.point = true;
  }
  if (rng.Chance(15)) parts.whole_digits = Zeros(rng.Uniform(1, 3)) + parts.whole_digits;
  if (parts.point && rng.Chance(15)) parts.fraction_digits += Zeros(rng.Uniform(1, 3));
}

void LayOutExponent(int x, Rng& rng, DecimalParts& parts) {
  parts.exponent_letter = true;
  parts.exponent_sign = x < 0 ? '-' : rng.Chance(30) ? '+' : 0;
  int magnitude = x < 0 ? -x : x;
  bool bare = magnitude == 0 && rng.Chance(30);  // "1E" and "1E+" mean 1E0
  parts.exponent_digits = bare ? "" : Zeros(rng.Chance(10) ? 2 : 0) + std::to_string(magnitude);
}

DecimalParts LayOut(const DecimalText& value, Rng& rng) {
  DecimalParts parts;
  parts.negative = rng.Chance(40);
  parts.sign_written = parts.negative || rng.Chance(15);
  std::string digits = value.digits.empty() ? "0" : value.digits;
  int length = static_cast<int>(digits.size());
  bool plain = value.exponent >= -40 && value.exponent <= 30 && rng.Chance(35);
  int shift = plain ? value.exponent : rng.Uniform(-(length + 3), 3);
  LayOutMantissa(digits, shift, rng, parts);
  if (!plain) LayOutExponent(value.exponent - shift, rng, parts);
  return parts;
}

// Many zeros after the point and an exponent that makes up for them, or exponents far out of
// range, some beyond the saturation at 32767.
DecimalParts ExtremeExponent(Rng& rng) {
  DecimalText value = RandomDigits(rng, 1, 20, 0, 0);
  DecimalParts parts;
  parts.negative = rng.Chance(30);
  parts.sign_written = parts.negative;
  int zeros = rng.Uniform(0, 120);
  parts.point = true;
  parts.fraction_digits = Zeros(zeros) + value.digits;
  int x = zeros + rng.Uniform(-60, 40);
  if (rng.Chance(50)) {
    // Beyond the clamp of the scale, around the saturation at 32767, or far beyond it.
    const int kFarRanges[][2] = {{300, 400}, {32700, 32800}, {32760, 99999}};
    const int(&range)[2] = rng.Pick(kFarRanges);
    x = rng.Uniform(range[0], range[1]);
    if (rng.Chance(50)) x = -x;
  }
  LayOutExponent(x, rng, parts);
  if (rng.Chance(20)) parts.exponent_digits = Zeros(rng.Uniform(1, 6)) + parts.exponent_digits;
  return parts;
}

// Whole numbers and fixed-point amounts at the edges of the ranges of "%", "&" and "@".
DecimalParts SuffixRangeEdge(Rng& rng) {
  const uint64_t kWholeEdges[] = {0, 32767, 32768, 2147483647, 2147483648, 4294967295, 4294967296};
  const uint64_t kAmountEdges[] = {9223372036854775807ULL, 9223372036854775808ULL, 99999, 10000};
  DecimalParts parts;
  parts.negative = rng.Chance(50);
  parts.sign_written = parts.negative || rng.Chance(10);
  if (rng.Chance(50)) {
    uint64_t edge = rng.Pick(kWholeEdges);
    parts.whole_digits = std::to_string(edge + static_cast<uint64_t>(rng.Uniform(-1, 1)));
  } else {
    // value * 10,000 at an edge, written with four digits after the point, or one more (a
    // trailing zero) or one less.
    uint64_t edge = rng.Pick(kAmountEdges);
    std::string amount =
        Zeros(4) + std::to_string(edge + static_cast<uint64_t>(rng.Uniform(-1, 1)));
    parts.point = true;
    parts.whole_digits = amount.substr(0, amount.size() - 4);
    parts.fraction_digits = amount.substr(amount.size() - 4);
    int places = rng.Uniform(3, 5);
    if (places == 5) parts.fraction_digits += '0';
    if (places == 3) parts.fraction_digits.pop_back();
  }
  if (rng.Chance(20)) parts.whole_digits = Zeros(rng.Uniform(1, 4)) + parts.whole_digits;
  return parts;
}

// Digit-free numbers: a sign, a point, an exponent, in any combination.
DecimalParts WithoutDigits(Rng& rng) {
  DecimalParts parts;
  parts.sign_written = rng.Chance(50);
  parts.negative = parts.sign_written && rng.Chance(50);
  parts.point = rng.Chance(50);
  if (rng.Chance(30)) LayOutExponent(rng.Uniform(-50, 50), rng, parts);
  if (rng.Chance(30)) parts.whole_digits = Zeros(rng.Uniform(1, 3));
  return parts;
}

// ---------------------------------------------------------------------------------------------
// Rendering: blanks may stand between any two characters of a decimal number.

constexpr char kNumberBlanks[] = {' ', '\t', '\n', '\r'};
constexpr char kFieldBlanks[] = {' ', '\t', '\n'};
constexpr char kFieldBlanksAndSpace[] = {' ', '\t', '\n', ' '};

struct Rendered {
  std::string text;
  size_t number_end = 0;  // just after the number's last character, before any blank
};

void AddBlanks(std::string& text, int percent, Rng& rng, const char (&blanks)[4]) {
  if (!rng.Chance(percent)) return;
  for (int n = rng.Uniform(1, 2); n > 0; --n) text += rng.Pick(blanks);
}

Rendered RenderDecimal(const DecimalParts& parts, int blank_percent, Rng& rng) {
  Rendered out;
  for (int n = rng.Chance(20) ? rng.Uniform(1, 2) : 0; n > 0; --n)
    out.text += rng.Pick(kFieldBlanks);
  std::string characters;
  if (parts.sign_written) characters += parts.negative ? '-' : '+';
  characters += parts.whole_digits;
  if (parts.point) characters += '.';
  characters += parts.fraction_digits;
  if (parts.exponent_letter) {
    const char kLetters[] = {'E', 'e', 'D', 'd'};
    characters += rng.Pick(kLetters);
    if (parts.exponent_sign != 0) characters += parts.exponent_sign;
    characters += parts.exponent_digits;
  }
  for (size_t i = 0; i < characters.size(); ++i) {
    if (i > 0) AddBlanks(out.text, blank_percent, rng, kNumberBlanks);
    out.text += characters[i];
  }
  out.number_end = out.text.size();
  return out;
}

// ---------------------------------------------------------------------------------------------
// The model of what ConvertField must give.

struct Outcome {
  ConversionError error = ConversionError::None;
  uint32_t bits = 0;
  uint8_t next = 0;
  int position = 0;
};

struct ModelDigits {
  bool significant = false;
  std::string all;      // every significant digit
  uint64_t kept = 0;    // D: the first 19, padded with zeros
  int first_place = 0;  // q: the place value 10^q of the first significant digit
  int exponent = 0;     // X, saturated
  int scale = 0;        // N, clamped
};

int ModelExponent(const DecimalParts& parts) {
  int x = 0;
  for (char c : parts.exponent_digits) x = std::min(x * 10 + (c - '0'), 32767);
  return parts.exponent_sign == '-' ? -x : x;
}

ModelDigits ModelMantissa(const DecimalParts& parts) {
  ModelDigits m;
  std::string digits = parts.whole_digits + parts.fraction_digits;
  size_t first = digits.find_first_not_of('0');
  m.exponent = ModelExponent(parts);
  if (first == std::string::npos) return m;
  m.significant = true;
  m.all = digits.substr(first);
  m.first_place = static_cast<int>(parts.whole_digits.size()) - 1 - static_cast<int>(first);
  std::string kept = (m.all + Zeros(19)).substr(0, 19);
  m.kept = std::stoull(kept);
  m.scale = std::clamp(m.exponent + m.first_place - 18, -346, 314);
  return m;
}

// The magnitude of a digit string if it is below 2^64, else nothing.
bool SmallValue(const std::string& digits, uint64_t& value) {
  size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) {
    value = 0;
    return true;
  }
  std::string s = digits.substr(first);
  if (s.size() > 19) return false;
  value = std::stoull(s);
  return true;
}

bool ModelAcceptsDecimalSuffix(const DecimalParts& parts, char suffix) {
  bool empty =
      !parts.sign_written && !parts.point && !parts.exponent_letter && parts.whole_digits.empty();
  if (empty || suffix == '!' || suffix == '#') return true;
  uint64_t v = 0;
  if (suffix == '@') {
    if (parts.exponent_letter || parts.fraction_digits.size() > 4) return false;
    std::string amount = parts.whole_digits + parts.fraction_digits +
                         Zeros(4 - static_cast<int>(parts.fraction_digits.size()));
    return SmallValue(amount, v) && v <= (parts.negative ? 1ULL << 63 : (1ULL << 63) - 1);
  }
  bool whole = !parts.whole_digits.empty() && !parts.point && !parts.exponent_letter &&
               SmallValue(parts.whole_digits, v) && v <= 0xFFFFFFFFULL;
  uint64_t positive_limit = suffix == '%' ? 0x7FFF : 0x7FFFFFFF;
  return whole && v <= positive_limit + (parts.negative ? 1 : 0);
}

// The Double and the Single of the model's arithmetic; the infinity's bits where it overflows.
struct ModelResult {
  uint64_t double_bits = 0;  // of the magnitude
  uint32_t single_bits = 0;  // with the sign
};

ModelResult ModelConversion(const ModelDigits& m, bool negative) {
  ModelResult r;
  if (!m.significant) return r;
  ModelExtended x = ModelScaleByPowerOfTen(ModelFromUint64(m.kept), m.scale);
  r.double_bits = ModelRoundToFormat(x.significand, x.exponent, kDoubleFormat);
  if (r.double_bits == InfinityBits(kDoubleFormat)) {
    r.single_bits = 0x7F800000;
    return r;
  }
  Dyadic d = ValueOfBits(r.double_bits, kDoubleFormat);
  r.single_bits = static_cast<uint32_t>(
      d.significand == 0 ? 0 : ModelRoundToFormat(d.significand, d.exponent, kSingleFormat));
  if (negative) r.single_bits |= 0x80000000U;
  return r;
}

bool IsOneOf(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

// The character behind the number (and its suffix) and the position after it.
void ModelNext(const std::string& text, size_t number_end, bool decimal, bool suffix,
               Outcome& out) {
  size_t j = number_end;
  if (decimal) {
    while (j < text.size() && IsOneOf(text[j], " \t\n\r")) ++j;
  }
  if (suffix) ++j;
  while (j < text.size() && IsOneOf(text[j], " \t\n")) ++j;
  uint8_t c = j < text.size() ? static_cast<uint8_t>(text[j]) : 0;
  out.next = c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c;
  out.position = static_cast<int>(j) + (c != 0 ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------
// Exact arithmetic for the statistics.

// The nearest binary value of a decimal text, as a seed for the exact rounding. Not every C
// library's strtof is correctly rounded (MinGW's gives the smallest normal Single for some long
// texts of denormal values); from_chars is, and where it finds the value out of range the C
// library's overflow or underflow is the seed.
template <typename Float>
Float NearestBinary(const std::string& text) {
  Float value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc::result_out_of_range) return value;
  if constexpr (sizeof(Float) == sizeof(float)) return std::strtof(text.c_str(), nullptr);
  return static_cast<Float>(std::strtod(text.c_str(), nullptr));
}

uint64_t DoubleSeed(const std::string& digits, int exponent) {
  return DoubleBits(NearestBinary<double>(digits + "e" + std::to_string(exponent)));
}

// The same two roundings as the conversion, each exact: D * 10^N to a Double, then to a Single.
ModelResult ExactTwoRoundings(const ModelDigits& m) {
  ModelResult r;
  std::string kept = std::to_string(m.kept);
  r.double_bits =
      RoundExactly(ExactFromDecimal(kept, m.scale), kDoubleFormat, DoubleSeed(kept, m.scale));
  if (r.double_bits == InfinityBits(kDoubleFormat)) {
    r.single_bits = 0x7F800000;
    return r;
  }
  Dyadic v = ValueOfBits(r.double_bits, kDoubleFormat);
  uint64_t seed = std::bit_cast<uint32_t>(static_cast<float>(std::bit_cast<double>(r.double_bits)));
  r.single_bits = static_cast<uint32_t>(
      RoundExactly(ExactFromBinary(v.significand, v.exponent), kSingleFormat, seed));
  return r;
}

// The typed value, every digit of it, rounded once to a Single.
uint32_t ExactOneRounding(const ModelDigits& m) {
  int exponent = m.exponent + m.first_place - static_cast<int>(m.all.size()) + 1;
  std::string text = m.all + "e" + std::to_string(exponent);
  uint64_t seed = std::bit_cast<uint32_t>(NearestBinary<float>(text));
  return static_cast<uint32_t>(
      RoundExactly(ExactFromDecimal(m.all, exponent), kSingleFormat, seed));
}

// ---------------------------------------------------------------------------------------------
// Running the corpus.

constexpr char kSuffixes[] = {'!', '#', '%', '&', '@'};
constexpr const char* kDecimalTrailers[] = {"",  " ",   ",12", " , 3", "x",  " X",
                                            ";", "\t?", " \n", " \r",  "\"", "  a"};
constexpr const char* kRadixTrailers[] = {"",  " ", ",1", " 5",  " %", " A",
                                          "x", "G", ";",  " \r", "\r", " &"};

struct Category {
  const char* name;
  int cases = 0;
  int failures = 0;
  int double_differs = 0;  // the Extended scaling's Double is not the exactly rounded D * 10^N
  int differs_from_exact_two_roundings = 0;
  int differs_from_exact_value = 0;
  int compared_exactly = 0;
};

std::string Printable(const std::string& text) {
  std::string out;
  for (char c : text) {
    const char* escape = c == '\t' ? "\\t" : c == '\n' ? "\\n" : c == '\r' ? "\\r" : nullptr;
    out += escape != nullptr ? escape : std::string(1, c);
  }
  return out;
}

const char* ErrorName(ConversionError error) {
  switch (error) {
    case ConversionError::Overflow:
      return "Overflow";
    case ConversionError::TypeMismatch:
      return "TypeMismatch";
    case ConversionError::None:
      break;
  }
  return "none";
}

bool Matches(const ConversionResult& r, const Outcome& expected) {
  if (r.error != expected.error) return false;
  return r.error != ConversionError::None ||
         (std::bit_cast<uint32_t>(r.value) == expected.bits && r.next == expected.next &&
          r.position == expected.position);
}

// Both ways through the conversion: ConvertField (with its short way for plain numbers) and the
// full reading alone.
void Check(const std::string& line, int start, const Outcome& expected, Category& category) {
  ++category.cases;
  const uint8_t* text = reinterpret_cast<const uint8_t*>(line.c_str());
  const std::pair<const char*, ConversionResult> kResults[] = {
      {"ConvertField", ConvertField(text, start)},
      {"ConvertFieldInFull", ConvertFieldInFull(text, start)}};
  for (const auto& [name, r] : kResults) {
    if (Matches(r, expected) || ++category.failures > 10) continue;
    ADD_FAILURE() << name << ", " << category.name << ": \"" << Printable(line) << "\" from "
                  << start << ": got error " << ErrorName(r.error) << " bits " << std::hex
                  << std::bit_cast<uint32_t>(r.value) << " next " << std::dec << int{r.next}
                  << " position " << r.position << "; expected error " << ErrorName(expected.error)
                  << " bits " << std::hex << expected.bits << " next " << std::dec
                  << int{expected.next} << " position " << expected.position;
  }
}

// Puts the field behind another one ("7,") now and then, so that the start position varies.
int AddLeadingField(std::string& line, Rng& rng) {
  if (!rng.Chance(20)) return 0;
  line.insert(0, "7,");
  return 2;
}

void CompareWithExact(const ModelDigits& m, const ModelResult& model, Category& category) {
  if (!m.significant || std::abs(m.exponent) > 1000) return;
  ++category.compared_exactly;
  uint32_t magnitude = model.single_bits & 0x7FFFFFFF;
  ModelResult exact = ExactTwoRoundings(m);
  if (exact.double_bits != model.double_bits) ++category.double_differs;
  if (exact.single_bits != magnitude) ++category.differs_from_exact_two_roundings;
  if (ExactOneRounding(m) != magnitude) ++category.differs_from_exact_value;
}

void RunDecimalCase(const DecimalParts& parts, int blank_percent, Rng& rng, Category& category) {
  Rendered rendered = RenderDecimal(parts, blank_percent, rng);
  bool has_suffix = rng.Chance(40);
  char suffix = rng.Pick(kSuffixes);
  std::string line = rendered.text;
  if (has_suffix) {
    // Behind a number that consumed nothing, a carriage return would itself be consumed by the
    // decimal reading and make the number non-empty; only the field blanks keep it empty.
    bool consumed_nothing = rendered.text.find_first_not_of(" \t\n") == std::string::npos;
    AddBlanks(line, blank_percent, rng, consumed_nothing ? kFieldBlanksAndSpace : kNumberBlanks);
    line += suffix;
  }
  line += rng.Pick(kDecimalTrailers);
  Outcome expected;
  ModelDigits m = ModelMantissa(parts);
  ModelResult model = ModelConversion(m, parts.negative);
  uint32_t bits = model.single_bits;
  if (has_suffix && !ModelAcceptsDecimalSuffix(parts, suffix)) {
    expected.error = ConversionError::TypeMismatch;
  } else if ((bits & 0x7FFFFFFF) == 0x7F800000) {
    expected.error = ConversionError::Overflow;
  }
  expected.bits = bits;
  ModelNext(line, rendered.number_end, true, has_suffix, expected);
  ASSERT_LT(line.size(), 250U) << "the corpus keeps within the text limit";
  int start = AddLeadingField(line, rng);
  expected.position += start;
  Check(line, start, expected, category);
  CompareWithExact(m, model, category);
}

// A value for a number written with "&": boundaries of the suffix ranges, any 32-bit value, or
// digits that need more than 32 bits.
uint64_t RadixValue(Rng& rng) {
  const uint64_t kEdges[] = {0,       1,          0x7FFF,     0x8000,     0x8001,    0xFFFF,
                             0x10000, 0x7FFFFFFF, 0x80000000, 0x80000001, 0xFFFFFFFF};
  switch (rng.Uniform(0, 3)) {
    case 0:
      return rng.Pick(kEdges);
    case 1:
      return rng.Bits() & 0xFFFF;
    case 2:
      return rng.Bits() & 0xFFFFFFFF;
    default:
      return (rng.Bits() >> rng.Uniform(0, 31)) | 0x100000000ULL;
  }
}

std::string DigitsInBase(uint64_t value, int base, bool lower_case) {
  const char* digits = lower_case ? "0123456789abcdef" : "0123456789ABCDEF";
  std::string out;
  for (; value != 0; value /= static_cast<uint64_t>(base))
    out.insert(out.begin(), digits[value % static_cast<uint64_t>(base)]);
  return out;
}

Outcome ModelRadix(uint64_t digits, bool negative, bool has_suffix, char suffix) {
  Outcome out;
  if (digits > 0xFFFFFFFFULL) {
    out.error = ConversionError::Overflow;
    return out;
  }
  bool fits16 = digits <= (negative ? 0x8000U : 0xFFFFU);
  bool fits32 = digits <= (negative ? 0x80000000ULL : 0x7FFFFFFFULL);
  if (has_suffix && ((suffix == '%' && !fits16) || (suffix == '&' && !fits32)))
    out.error = ConversionError::TypeMismatch;
  uint32_t pattern =
      negative ? static_cast<uint32_t>(0x100000000ULL - digits) : static_cast<uint32_t>(digits);
  int64_t value = pattern <= 0xFFFF ? int64_t{static_cast<int16_t>(pattern)}
                                    : int64_t{static_cast<int32_t>(pattern)};
  uint64_t magnitude = static_cast<uint64_t>(value < 0 ? -value : value);
  out.bits = static_cast<uint32_t>(ModelRoundToFormat(magnitude, 0, kSingleFormat)) |
             (value < 0 ? 0x80000000U : 0);
  return out;
}

void RunRadixCase(Rng& rng, Category& category) {
  const char* kPrefixes[] = {"&H", "&h", "&O", "&o", "&"};
  const char* prefix = rng.Pick(kPrefixes);
  int base = prefix[1] == 'H' || prefix[1] == 'h' ? 16 : 8;
  bool negative = rng.Chance(30);
  bool empty = rng.Chance(5);
  uint64_t value = empty ? 0 : RadixValue(rng);
  std::string line = rng.Chance(15) ? " \t" : "";
  line += prefix;
  if (negative || rng.Chance(10)) line += negative ? '-' : '+';
  if (!empty) {
    line += Zeros(rng.Chance(15) ? rng.Uniform(1, 12) : 0);
    line += DigitsInBase(value, base, rng.Chance(30));
  }
  if (!empty && value == 0) line += '0';
  size_t number_end = line.size();
  bool has_suffix = rng.Chance(40);
  char suffix = rng.Pick(kSuffixes);
  if (has_suffix) line += suffix;
  line += rng.Pick(kRadixTrailers);
  Outcome expected = ModelRadix(value, negative, has_suffix, suffix);
  ModelNext(line, number_end, false, has_suffix, expected);
  int start = AddLeadingField(line, rng);
  expected.position += start;
  Check(line, start, expected, category);
}

void PrintStatistics(const Category& c) {
  std::printf("  %-24s %6d %6d %6d %6d %6d\n", c.name, c.cases, c.compared_exactly,
              c.double_differs, c.differs_from_exact_two_roundings, c.differs_from_exact_value);
}

using ValueGenerator = DecimalText (*)(Rng&);

struct ValueCategory {
  const char* name;
  ValueGenerator generate;
  int cases;
  int blank_percent;
};

TEST(ConvertFieldCorpus, DecimalTextsMatchTheModelOfTheArithmetic) {
  const ValueCategory kCategories[] = {
      {"plain numbers", PlainNumber, 3000, 0},
      {"wide range", WideNumber, 3000, 0},
      {"blanks inside", WideNumber, 1500, 40},
      {"19+ digit mantissas", LongMantissa, 3000, 0},
      {"near Single overflow", NearSingleOverflow, 3000, 5},
      {"near underflow", NearUnderflow, 3000, 5},
      {"ties at the 24th bit", SingleTie, 4000, 5},
      {"double rounding", DoubleRoundingTie, 4000, 5},
      {"Double midpoints", DoubleMidpoint, 3000, 0},
      {"Double ties at Single ties", DoubleTieAtSingleTie, 3000, 0},
  };
  Rng rng(20261222);
  std::printf(
      "ConvertField against the model of its arithmetic, and the model against exact arithmetic.\n"
      "Columns: cases, compared exactly, Double differs from D*10^N exactly rounded, Single "
      "differs from the\n"
      "two exact roundings, Single differs from the typed value exactly rounded once.\n");
  for (const ValueCategory& vc : kCategories) {
    Category category{vc.name};
    for (int i = 0; i < vc.cases * CorpusScale(); ++i)
      RunDecimalCase(LayOut(vc.generate(rng), rng), vc.blank_percent, rng, category);
    PrintStatistics(category);
    // The two exact roundings can differ from the Extended arithmetic only where the scaled
    // value falls within a few units of its 64th bit of a Double midpoint.
    EXPECT_LE(category.differs_from_exact_two_roundings * 50, category.compared_exactly) << vc.name;
  }
}

void RunPartsCategory(const char* name, DecimalParts (*generate)(Rng&), int cases, uint64_t seed) {
  Rng rng(seed);
  Category category{name};
  for (int i = 0; i < cases * CorpusScale(); ++i) RunDecimalCase(generate(rng), 5, rng, category);
  PrintStatistics(category);
}

TEST(ConvertFieldCorpus, ExponentsThatSaturateOrCancelLeadingZeros) {
  RunPartsCategory("extreme exponents", ExtremeExponent, 3000, 7);
}

TEST(ConvertFieldCorpus, WholeNumbersAndAmountsAtTheSuffixRangeEdges) {
  RunPartsCategory("suffix range edges", SuffixRangeEdge, 2000, 8);
}

TEST(ConvertFieldCorpus, TextsWithoutDigits) {
  RunPartsCategory("without digits", WithoutDigits, 1000, 9);
}

TEST(ConvertFieldCorpus, NumbersWrittenWithAmpersandMatchTheModel) {
  Rng rng(16);
  Category category{"&H, &O and &"};
  for (int i = 0; i < 5000 * CorpusScale(); ++i) RunRadixCase(rng, category);
  PrintStatistics(category);
}

}  // namespace
}  // namespace kestrel
