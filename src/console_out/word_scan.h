// SPDX-License-Identifier: MIT
// Eight bytes at a time: whether a word of eight bytes holds a byte of a given range. The
// scans of console output (bytes that only advance the column) and of redirected input (bytes
// that are characters for the line) step over whole words with these and then look at the word
// that has such a byte one byte at a time, so a test may say "maybe" only when it is "yes":
// each test below is exact, with no false answer either way, for the ranges it names.
// tests/unit/console_out/word_scan_test.cpp tries every byte value at every place of the word.
#pragma once

#include <cstdint>
#include <cstring>

namespace kestrel::word_scan {

inline constexpr uint64_t kOnes = ~uint64_t{0} / 255;  // 0x0101...01
inline constexpr uint64_t kHighBits = kOnes * 128;     // 0x8080...80

// The eight bytes at p as one word, in the machine's byte order (the tests ask only whether
// some byte matches, which no byte order changes).
inline uint64_t Load(const uint8_t* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// True when a byte of the word is below n, for n from 0 to 128. A byte below n borrows in
// word - n * kOnes and so sets its high bit; a borrow can only reach the bytes above a byte
// that is already below n, and ~word drops the bytes whose own high bit was set.
constexpr bool HasByteBelow(uint64_t word, uint8_t n) {
  return ((word - kOnes * n) & ~word & kHighBits) != 0;
}

// True when a byte of the word lies in [low, high], for low up to 128 and high up to 127. On
// the low seven bits of each byte neither sum carries into the next byte: low7 + 128 - low has
// its high bit set when low7 >= low, 128 + high - low7 when low7 <= high; ~word keeps only the
// bytes below 128.
constexpr bool HasByteInRange(uint64_t word, uint8_t low, uint8_t high) {
  uint64_t low7 = word & (kOnes * 127);
  return ((kOnes * (128 + high) - low7) & (low7 + kOnes * (128 - low)) & ~word & kHighBits) != 0;
}

// The input scan: a byte below 32 may be an editing code, so a word with one ends the run of
// characters that is taken whole.
constexpr bool HasControlByte(uint64_t word) { return HasByteBelow(word, 32); }

// The output scan: tab, line feed, vertical tab, form feed and carriage return (9 to 13) move
// the column of redirected output other than by one.
constexpr bool HasColumnControl(uint64_t word) { return HasByteInRange(word, '\t', '\r'); }

// The first of the bytes [from, end) that lies in a word for which `has` is true, or the start
// of the last part shorter than a word: every whole word before it passed the test.
template <bool (*has)(uint64_t)>
const uint8_t* SkipWordsWithout(const uint8_t* from, const uint8_t* end) {
  while (end - from >= 8 && !has(Load(from))) from += 8;
  return from;
}

}  // namespace kestrel::word_scan
