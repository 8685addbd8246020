#include "console_out/number_format.h"

#include <cstdio>
#include <cstring>

namespace kestrel {

// Placeholder until the exact conversion lands.
NumberText FormatSingle(float value) {
  NumberText text{};
  char buffer[32];
  int n = std::snprintf(buffer, sizeof buffer, "%.7G", static_cast<double>(value));
  const char* body = buffer;
  text.chars[0] = value < 0 ? '-' : ' ';
  if (*body == '-') ++body;
  size_t length = std::strlen(body);
  if (length > 12) length = 12;
  std::memcpy(text.chars + 1, body, length);
  text.length = static_cast<uint8_t>(length + 1);
  (void)n;
  return text;
}

}  // namespace kestrel
