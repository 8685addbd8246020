// Line entry: fills the line buffer with one typed line.
#pragma once

#include <cstdint>

namespace kestrel {

struct Runtime;

inline constexpr int kMaxLineLength = 255;

struct LineEditor {
  uint8_t buffer[kMaxLineLength + 1] = {};  // the line, always followed by a zero byte
  int length = 0;
};

// Returns when Enter ends the line; Break and the end of redirected input end the program.
void ReadLine(Runtime& rt);

}  // namespace kestrel
