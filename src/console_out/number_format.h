// The number display format: a Single as the text the program prints for it.
#pragma once

#include <cstdint>
#include <string_view>

namespace kestrel {

inline constexpr int kMaxNumberText = 13;

// Sign character ("-" or a blank) and body; 2 to 13 characters, no terminator.
struct NumberText {
  char chars[kMaxNumberText];
  uint8_t length;
  std::string_view View() const { return {chars, length}; }
};

NumberText FormatSingle(float value);

}  // namespace kestrel
