/*
 * Reads one number of a typed line with strtod, passing over blanks on both sides, and hands back
 * its value, the upper-cased character behind it and the index where the next field starts.
 */
#include "console_in/numeric_conversion.h"

#include <cctype>
#include <cstdlib>

namespace kestrel {

// Placeholder until the exact conversion lands: decimal numbers only.
ConversionResult ConvertField(const uint8_t* line, int position) {
  const char* start = reinterpret_cast<const char*>(line) + position;
  while (*start == ' ' || *start == '\t') ++start;
  char* end = nullptr;
  double value = std::strtod(start, &end);
  if (end == start) value = 0;
  while (*end == ' ' || *end == '\t') ++end;
  ConversionResult result{static_cast<float>(value), static_cast<uint8_t>(std::toupper(*end)), 0, 0};
  // Steps past a separator but stays on the terminating zero: "12,5" read from 0 gives position 3,
  // then 4.
  result.position = static_cast<int>(end - reinterpret_cast<const char*>(line)) + (*end ? 1 : 0);
  if (value > 3.4e38 || value < -3.4e38) result.error = message::kOverflow;
  return result;
}

}  // namespace kestrel
