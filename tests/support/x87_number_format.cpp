// SPDX-License-Identifier: MIT
#include "support/x87_number_format.h"

#if defined(__x86_64__)

#include <bit>
#include <cmath>
#include <cstring>

namespace kestrel::test_support {
namespace {

using uint128 = unsigned __int128;

// The compiler rounds each literal to the nearest long double, which is what the table holds.
constexpr long double kPositive[3][7] = {
    {1e1L, 1e2L, 1e3L, 1e4L, 1e5L, 1e6L, 1e7L},
    {1e8L, 1e16L, 1e24L, 1e32L, 1e40L, 1e48L, 1e56L},
    {1e64L, 1e128L, 1e192L, 1e256L, 1e320L, 0, 0},
};
constexpr long double kNegative[3][7] = {
    {1e-1L, 1e-2L, 1e-3L, 1e-4L, 1e-5L, 1e-6L, 1e-7L},
    {1e-8L, 1e-16L, 1e-24L, 1e-32L, 1e-40L, 1e-48L, 1e-56L},
    {1e-64L, 1e-128L, 1e-192L, 1e-256L, 1e-320L, 0, 0},
};

// Reads |n| in base eight, one table row per digit, so each nonzero digit costs one rounded
// multiplication. For n = -45 the digits are 5 and 5: x is multiplied by 1e-5, then by 1e-40. The
// last row ends at 320, so |n| must stay below 384.
long double Scale(long double x, int n) {
  const auto& table = n > 0 ? kPositive : kNegative;
  for (int m = std::abs(n), group = 0; m != 0; m /= 8, ++group) {
    if (m % 8 != 0) x *= table[group][m % 8 - 1];
  }
  return x;
}

// The digits as one integer with its count and the decimal exponent of 0.d1d2...
struct Digits {
  uint64_t value;
  int count;
  // 12.5 is value 125, count 3, exponent 2.
  int exponent;
};

Digits SixteenDigits(long double magnitude) {
  int binary_exponent;
  const long double mantissa = std::frexp(magnitude, &binary_exponent);  // [0.5, 1)
  const int64_t e = binary_exponent - 1 + 16383;
  const int64_t top = static_cast<int64_t>(std::ldexp(mantissa, 8));
  // Estimates log10 of the magnitude in units of 1/65536, 19728/65536 being about log10(2). For
  // 1.0, e is 16383 and top 128, so s is 65519 and k is 0; the check on v below then raises k to
  // 1.
  const int64_t s = 19728 * e + 77 * (e / 256) + 154 * top - 323162868;
  // Division truncates toward zero, so negative s needs its own form to round down: -1 gives -1,
  // not 0.
  int k = static_cast<int>(s >= 0 ? s / 65536 : -((-s + 65535) / 65536));
  long double v = Scale(magnitude, -k);
  // 922 * 2^-64 is about half a unit of the sixteenth digit and is added below to round. A v that
  // it would carry to 1 is scaled down first, or the first digit would come out as 10.
  if (v >= 1.0L - std::ldexp(922.0L, -64)) {
    v *= 0.1L;
    ++k;
  }
  uint128 f = static_cast<uint128>(std::ldexp(v, 72)) + (uint128{922} << 8);
  uint64_t digits = 0;
  for (int i = 0; i < 16; ++i) {
    f *= 10;
    digits = digits * 10 + static_cast<uint64_t>(f >> 72);
    f &= (uint128{1} << 72) - 1;
  }
  return {digits, 16, k};
}

void DropTrailingZeros(Digits& d) {
  while (d.count > 1 && d.value % 10 == 0) {
    d.value /= 10;
    --d.count;
  }
}

uint64_t PowerOfTen(int n) {
  uint64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

void RoundToSeven(Digits& d) {
  if (d.count <= 7) return;
  // Only the eighth digit decides the rounding. 0.01 as a Single arrives as 9999999776482582 with
  // exponent -2; eight is 99999997, which rounds up to 10000000 and is stored as 1 with exponent
  // -1.
  const uint64_t eight = d.value / PowerOfTen(d.count - 8);
  d.value = eight / 10 + (eight % 10 >= 5 ? 1 : 0);
  d.count = 7;
  if (d.value == PowerOfTen(7)) {
    d.value = 1;
    d.count = 1;
    ++d.exponent;
  }
  DropTrailingZeros(d);
}

struct Out {
  ReferenceText text{};
  void Add(std::string_view s) {
    std::memcpy(text.chars + text.length, s.data(), s.size());
    text.length += static_cast<int>(s.size());
  }
  // Nothing checks the bounds; the longest text, such as -1.234567E+38, takes 13 of the 16 chars.
  void Add(char c) { text.chars[text.length++] = c; }
};

ReferenceText Compose(char sign, std::string_view digits, int k) {
  const int n = static_cast<int>(digits.size());
  Out out;
  out.Add(sign);
  // Plain notation needs at most seven digits before the point and seven places after it.
  if (k <= 7 && k - n >= -7) {
    if (k <= 0) {
      out.Add('.');
      for (int i = 0; i < -k; ++i) out.Add('0');
      out.Add(digits);
    } else if (k < n) {
      out.Add(digits.substr(0, static_cast<size_t>(k)));
      out.Add('.');
      out.Add(digits.substr(static_cast<size_t>(k)));
    } else {
      out.Add(digits);
      for (int i = 0; i < k - n; ++i) out.Add('0');
    }
    return out.text;
  }
  out.Add(digits[0]);
  if (n > 1) {
    out.Add('.');
    out.Add(digits.substr(1));
  }
  const int x = k - 1;
  out.Add(x < 0 ? "E-" : "E+");
  out.Add(static_cast<char>('0' + std::abs(x) / 10));
  out.Add(static_cast<char>('0' + std::abs(x) % 10));
  return out.text;
}

}  // namespace

ReferenceText X87FormatSingle(uint32_t bits) {
  const char sign = (bits >> 31) != 0 ? '-' : ' ';
  const uint32_t magnitude_bits = bits & 0x7FFFFFFF;
  // Negative zero loses its sign here.
  if (magnitude_bits == 0) return Compose(' ', "0", 1);
  // With k = 1 Compose puts the point after the first character, giving 1.#INF.
  if (magnitude_bits == 0x7F800000) return Compose(sign, "1#INF", 1);
  if (magnitude_bits > 0x7F800000) {
    if (bits == 0xFFC00000) return Compose(sign, "1#IND", 1);
    return Compose(sign, (bits & 0x00400000) != 0 ? "1#QNAN" : "1#SNAN", 1);
  }
  const float value = std::bit_cast<float>(magnitude_bits);
  Digits d = SixteenDigits(static_cast<long double>(value));
  DropTrailingZeros(d);
  RoundToSeven(d);
  char chars[16];
  for (int i = d.count - 1; i >= 0; --i, d.value /= 10) {
    chars[i] = static_cast<char>('0' + d.value % 10);
  }
  return Compose(sign, std::string_view(chars, static_cast<size_t>(d.count)), d.exponent);
}

}  // namespace kestrel::test_support

#else

namespace kestrel::test_support {
ReferenceText X87FormatSingle(uint32_t) { return {}; }  // never called without an x87
}  // namespace kestrel::test_support

#endif
