// SPDX-License-Identifier: MIT
// Character classes and limits shared by the two readings of a number field.
#pragma once

#include <array>
#include <cstdint>

#include "numeric/convert_field.h"

namespace kestrel::numeric_text {

// A number may use at most this many characters from its first non-blank character on.
inline constexpr int kTextLimit = 255;
// Mantissa digits kept; later digits are dropped, not rounded.
inline constexpr int kMantissaDigits = 19;

// Blanks that a decimal number passes over wherever they stand inside it.
constexpr bool IsNumberBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// Blanks passed over before a field and behind it (a carriage return is not one of them).
constexpr bool IsFieldBlank(int c) { return c == ' ' || c == '\t' || c == '\n'; }
constexpr bool IsDigit(int c) { return c >= '0' && c <= '9'; }
constexpr int UpperCase(int c) { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; }
constexpr bool IsTypeSuffix(int c) {
  return c == '!' || c == '#' || c == '%' || c == '&' || c == '@';
}

// 10^0 ... 10^18, every power of ten below 2^64.
inline constexpr auto kPowersOfTen = [] {
  std::array<uint64_t, kMantissaDigits> powers{};
  uint64_t power = 1;
  for (uint64_t& entry : powers) {
    entry = power;
    power *= 10;
  }
  return powers;
}();

// The value with the character behind the blanks that follow the number, and the position
// after that character. The end of the line is not passed, so that the position always stays
// within the line.
inline ConversionResult Deliver(const uint8_t* line, int position, float value) {
  while (IsFieldBlank(line[position])) ++position;
  uint8_t next = static_cast<uint8_t>(UpperCase(line[position]));
  return ConversionResult{value, next, position + (next != 0 ? 1 : 0), ConversionError::None};
}

}  // namespace kestrel::numeric_text
