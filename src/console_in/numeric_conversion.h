// Numeric text conversion: one number of a typed line as a Single.
#pragma once

#include <cstdint>

#include "program/messages.h"

namespace kestrel {

struct ConversionResult {
  float value;      // valid when error is 0
  uint8_t next;     // the character behind the number and its blanks, upper-cased; 0 at the end
  int position;     // just after `next`
  MessageId error;  // 0, message::kOverflow or message::kTypeMismatch
};

// Reads the number that starts at line[position]; the line ends with a zero byte.
ConversionResult ConvertField(const uint8_t* line, int position);

// The full reading that ConvertField shortens for plain decimal numbers: the same result for
// every text (the tests and the fuzz target compare the two).
ConversionResult ConvertFieldInFull(const uint8_t* line, int position);

}  // namespace kestrel
