// SPDX-License-Identifier: MIT
// Random standard input for whole runs of the dialogue, the same bytes from the same seed on
// every machine (the engine's output is fixed by the C++ standard; no distribution is used):
// numbers of every form, near the edges of the format and beyond, text that is refused, the
// editing bytes of redirected input, line ends of every kind, Break, and input that ends early.
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace kestrel::testing {

class RandomAnswers {
 public:
  explicit RandomAnswers(uint64_t seed) : engine_(seed) {}

  // One whole standard input: up to six lines, most of them answers.
  std::string Next() {
    std::string input;
    int lines = 1 + Below(6);
    for (int i = 0; i < lines; ++i) {
      input += Line();
      input += LineEnd(i + 1 == lines);
    }
    return input;
  }

 private:
  int Below(int n) { return static_cast<int>(engine_() % static_cast<uint64_t>(n)); }
  bool Chance(int percent) { return Below(100) < percent; }
  char Pick(const char* set) {
    int length = 0;
    while (set[length] != '\0') ++length;
    return set[Below(length)];
  }

  std::string Digits(int most) {
    std::string digits;
    for (int n = 1 + Below(most); n > 0; --n) digits += static_cast<char>('0' + Below(10));
    return digits;
  }

  std::string Decimal() {
    std::string text;
    if (Chance(30)) text += Pick("+-");
    if (Chance(80)) text += Digits(Chance(10) ? 30 : 9);
    if (Chance(40)) text += "." + Digits(9);
    if (Chance(35)) {
      text += Pick("EeDd");
      if (Chance(50)) text += Pick("+-");
      text += Digits(Chance(20) ? 3 : 2);
    }
    if (Chance(5)) text += Pick("!#%");
    return text;
  }

  std::string Based() {
    std::string text = Chance(50) ? "&H" : (Chance(50) ? "&O" : "&");
    const char* set = text == "&H" ? "0123456789ABCDEFabcdef" : "01234567";
    for (int n = 1 + Below(7); n > 0; --n) text += Pick(set);
    return text;
  }

  // Bytes that are refused, or that edit the line as the keys of the same codes would.
  std::string Odd() {
    std::string text;
    for (int n = 1 + Below(8); n > 0; --n) {
      if (Chance(60)) {
        text += Pick("0123456789 .,E-+&Hxyz\"");
      } else {
        text += static_cast<char>(Pick("\x01\x02\x05\x06\x08\x09\x0b\x0e\x12\x15\x1b\x1c\x1d\x7f"));
      }
    }
    if (Chance(3)) text += '\x03';  // Break
    if (Chance(3)) text += static_cast<char>(0x80 + Below(128));
    return text;
  }

  std::string Line() {
    std::string line;
    if (Chance(15)) line += std::string(static_cast<size_t>(Below(4)), ' ');
    int kind = Below(10);
    if (kind < 6) line += Decimal();
    if (kind == 6) line += Based();
    if (kind >= 7 && kind <= 8) line += Odd();
    if (Chance(10)) line += std::string(static_cast<size_t>(Below(3)), ' ');
    if (Chance(1)) line += std::string(static_cast<size_t>(200 + Below(100)), '9');
    return line;
  }

  // CR LF mostly; CR alone, a line feed alone (skipped), or nothing at the very end.
  std::string LineEnd(bool last) {
    int kind = Below(20);
    if (last && kind == 0) return "";
    if (kind <= 2) return "\r";
    if (kind == 3) return "\n";
    return "\r\n";
  }

  std::mt19937_64 engine_;
};

}  // namespace kestrel::testing
