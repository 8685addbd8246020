// SPDX-License-Identifier: MIT
// What Debian's emscripten C++ library lacks of C++20 and the program or its tests use, from
// the compiler's own built-ins; put ahead of every source of the WebAssembly build only.
#pragma once

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <compare>
#include <cstdlib>
#include <cstring>

namespace std {
#if !defined(__cpp_lib_bit_cast)
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
#endif
#if !defined(__cpp_lib_three_way_comparison)
template <class First, class Second>
constexpr auto lexicographical_compare_three_way(First a, First a_end, Second b, Second b_end)
    -> decltype(*a <=> *b) {
  for (; a != a_end && b != b_end; ++a, ++b) {
    if (auto order = *a <=> *b; order != 0) return order;
  }
  return a != a_end ? strong_ordering::greater
                    : b != b_end ? strong_ordering::less : strong_ordering::equal;
}
#endif
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 170000
// Decimal texts to floating point, from the C library's strtof and strtod, which are correctly
// rounded in musl; texts longer than 511 characters are cut there.
template <class Float, Float (*kConvert)(const char*, char**)>
from_chars_result FromCharsByC(const char* first, const char* last, Float& value) {
  char text[512];
  size_t length = std::min<size_t>(last - first, sizeof text - 1);
  std::memcpy(text, first, length);
  text[length] = '\0';
  char* end = nullptr;
  errno = 0;
  Float converted = kConvert(text, &end);
  if (end == text) return {first, errc::invalid_argument};
  if (errno == ERANGE) return {first + (end - text), errc::result_out_of_range};
  value = converted;
  return {first + (end - text), errc{}};
}
inline from_chars_result from_chars(const char* first, const char* last, float& value) {
  return FromCharsByC<float, std::strtof>(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value) {
  return FromCharsByC<double, std::strtod>(first, last, value);
}
#endif
}  // namespace std
