// SPDX-License-Identifier: MIT
// What Debian's emscripten C++ library lacks of C++20 and the program or its tests use, from
// the compiler's own built-ins; put ahead of every source of the WebAssembly build only.
#pragma once

#include <algorithm>
#include <bit>
#include <compare>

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
}  // namespace std
