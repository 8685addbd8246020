// SPDX-License-Identifier: MIT
// The number display format: a Single as the text the program prints for it.
#pragma once

#include <cstdint>
#include <string_view>

namespace kestrel {

inline constexpr int kMaxNumberText = 13;
inline constexpr int kMaxDecimalDigits = 16;

// Sign character ("-" or a blank) and body; 2 to 13 characters, no terminator. Sixteen bytes
// with the padding, so that it is returned and copied as two whole words.
struct alignas(16) NumberText {
  char chars[kMaxNumberText];
  uint8_t length;
  std::string_view View() const { return {chars, length}; }
};

// |value| = 0.d1 d2 ... dn * 10^exponent, d1 not "0", no trailing "0" digits.
struct DigitString {
  char sign;  // "-" or a blank
  uint8_t count;
  int16_t exponent;
  char digits[kMaxDecimalDigits];
  std::string_view View() const { return {digits, count}; }
};

// The sixteen decimal digits of a nonzero finite Double, rounded at the sixteenth. The program
// itself prints through FormatSingle, which takes only the digits it shows from the same
// scaling; this full reading is kept so that the scaling can be checked digit for digit.
DigitString DecimalDigits(double value);

NumberText FormatSingle(float value);

}  // namespace kestrel
