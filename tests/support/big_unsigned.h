// SPDX-License-Identifier: MIT
// Exact unsigned integers of any size, for checking the binary roundings against exact values.
#pragma once

#include <algorithm>
#include <compare>
#include <cstdint>
#include <vector>

namespace kestrel::test_support {

// Holds a non-negative integer in 32-bit words with no zero word at the top, so zero is the empty
// vector and each value has exactly one form. Bit length and comparison rely on that form, which
// is why the operations that can leave zero words on top finish with Trim. Divide builds on the
// shift, add, compare and subtract here to produce a quotient one bit at a time.
class BigUnsigned {
 public:
  BigUnsigned() = default;
  explicit BigUnsigned(uint64_t value) {
    for (; value != 0; value >>= 32) words_.push_back(static_cast<uint32_t>(value));
  }

  static BigUnsigned PowerOf(uint32_t base, int exponent) {
    BigUnsigned result(1);
    for (int i = 0; i < exponent; ++i) result.MultiplySmall(base);
    return result;
  }

  bool IsZero() const { return words_.empty(); }
  int BitLength() const {
    if (words_.empty()) return 0;
    // The top word is nonzero, as __builtin_clz requires. For 2^32 the words are {0, 1}, giving 32
    // + 32 - 31 = 33.
    return 32 * static_cast<int>(words_.size() - 1) + 32 - __builtin_clz(words_.back());
  }
  bool Bit(int index) const {
    const size_t word = static_cast<size_t>(index / 32);
    // Bits past the top word read as zero, so Bits64 may reach beyond the value; the index must
    // not be negative.
    return word < words_.size() && ((words_[word] >> (index % 32)) & 1) != 0;
  }
  // Bits [low, low + 64) as an integer.
  uint64_t Bits64(int low) const {
    uint64_t result = 0;
    for (int i = 63; i >= 0; --i) result = (result << 1) | (Bit(low + i) ? 1 : 0);
    return result;
  }

  void MultiplySmall(uint32_t factor) {
    uint64_t carry = 0;
    for (uint32_t& word : words_) {
      // Cannot overflow: (2^32 - 1)^2 + (2^32 - 1) is still below 2^64.
      const uint64_t product = uint64_t{word} * factor + carry;
      word = static_cast<uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) words_.push_back(static_cast<uint32_t>(carry));
    Trim();
  }
  void AddSmall(uint32_t addend) {
    uint64_t carry = addend;
    for (size_t i = 0; carry != 0; ++i) {
      if (i == words_.size()) words_.push_back(0);
      const uint64_t sum = uint64_t{words_[i]} + carry;
      words_[i] = static_cast<uint32_t>(sum);
      carry = sum >> 32;
    }
  }
  void ShiftLeft(int bits) {
    if (IsZero()) return;
    // The extra word takes the bits pushed out of the top one: 2^31 shifted by 33 lands in word 2
    // as 1, which is 2^64.
    std::vector<uint32_t> shifted(words_.size() + static_cast<size_t>(bits / 32) + 1, 0);
    for (size_t i = 0; i < words_.size(); ++i) {
      const uint64_t wide = uint64_t{words_[i]} << (bits % 32);
      shifted[i + static_cast<size_t>(bits / 32)] |= static_cast<uint32_t>(wide);
      shifted[i + static_cast<size_t>(bits / 32) + 1] |= static_cast<uint32_t>(wide >> 32);
    }
    words_ = std::move(shifted);
    Trim();
  }
  // *this -= other; requires *this >= other.
  void Subtract(const BigUnsigned& other) {
    int64_t borrow = 0;
    for (size_t i = 0; i < words_.size(); ++i) {
      int64_t diff = int64_t{words_[i]} - borrow - (i < other.words_.size() ? other.words_[i] : 0);
      borrow = diff < 0 ? 1 : 0;
      words_[i] = static_cast<uint32_t>(diff + (borrow << 32));
    }
    Trim();
  }

  friend std::strong_ordering operator<=>(const BigUnsigned& a, const BigUnsigned& b) {
    // With no zero words on top, more words means a larger value.
    if (a.words_.size() != b.words_.size()) return a.words_.size() <=> b.words_.size();
    return std::lexicographical_compare_three_way(a.words_.rbegin(), a.words_.rend(),
                                                  b.words_.rbegin(), b.words_.rend());
  }
  friend bool operator==(const BigUnsigned& a, const BigUnsigned& b) = default;

 private:
  void Trim() {
    while (!words_.empty() && words_.back() == 0) words_.pop_back();
  }
  std::vector<uint32_t> words_;  // least significant first
};

// The quotient and remainder of numerator / denominator, by binary long division.
struct Division {
  BigUnsigned quotient;
  BigUnsigned remainder;
};
inline Division Divide(const BigUnsigned& numerator, const BigUnsigned& denominator) {
  Division result;
  // After each step the numerator bits read so far equal quotient * denominator + remainder, with
  // remainder < denominator, so one subtraction per bit is enough. For 7 / 2 the remainders are 1,
  // 1, 1 and the quotients 0, 1, 3.
  for (int bit = numerator.BitLength() - 1; bit >= 0; --bit) {
    result.remainder.ShiftLeft(1);
    if (numerator.Bit(bit)) result.remainder.AddSmall(1);
    result.quotient.ShiftLeft(1);
    if (result.remainder >= denominator) {
      result.remainder.Subtract(denominator);
      result.quotient.AddSmall(1);
    }
  }
  return result;
}

}  // namespace kestrel::test_support
