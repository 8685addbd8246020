// Character classes and limits shared by the two readings of a number field.
#pragma once

#include <cstdint>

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

}  // namespace kestrel::numeric_text
