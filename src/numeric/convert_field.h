// SPDX-License-Identifier: MIT
// Numeric text conversion: one number of a typed line as a Single.
#pragma once

#include <cstdint>

namespace kestrel {

// What can go wrong in reading a number; the caller decides what to report for it.
enum class ConversionError : uint8_t { None, Overflow, TypeMismatch };

struct ConversionResult {
  float value;   // valid when there is no error
  uint8_t next;  // the character behind the number and its blanks, upper-cased; 0 at the end
  int position;  // just after `next`
  ConversionError error;  // None, Overflow or TypeMismatch
};

// Reads the number that starts at line[position]; the line ends with a zero byte.
ConversionResult ConvertField(const uint8_t* line, int position);

// The full reading that ConvertField shortens for plain decimal numbers: the same result for
// every text (the tests and the fuzz target compare the two).
ConversionResult ConvertFieldInFull(const uint8_t* line, int position);

}  // namespace kestrel
