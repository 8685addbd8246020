// SPDX-License-Identifier: MIT
// The constant Extended powers of ten and multiplication by 10^n through them.
#pragma once

#include "numeric/extended.h"

namespace kestrel {

inline constexpr int kPowerOfTenGroups = 3;
inline constexpr int kPowerOfTenEntries = 7;
inline constexpr int kMaxPowerOfTen = 383;  // octal 577: group 2 has five entries

// Entry d of group i (d from 1, stored at [i][d - 1]) is the Extended nearest to
// 10^(d * 8^i) in `positive` and to 10^-(d * 8^i) in `negative`, ties to even. Group 2 has
// entries 1 to 5 only; its last two slots are zero.
struct PowerOfTenTable {
  Extended positive[kPowerOfTenGroups][kPowerOfTenEntries];
  Extended negative[kPowerOfTenGroups][kPowerOfTenEntries];
};

extern const PowerOfTenTable kPowerOfTenTable;

// x * 10^n for -383 <= n <= 383: one rounded multiplication per nonzero octal digit of |n|,
// lowest digit first, so at most three roundings.
inline Extended ScaleByPowerOfTen(Extended x, int n) {
  if (n == 0) return x;
  const auto& groups = n > 0 ? kPowerOfTenTable.positive : kPowerOfTenTable.negative;
  unsigned m = static_cast<unsigned>(n > 0 ? n : -n);
  for (int group = 0; group < kPowerOfTenGroups; ++group, m >>= 3) {
    const unsigned digit = m & 7;
    if (digit != 0) x = Multiply(x, groups[group][digit - 1]);
  }
  return x;
}

}  // namespace kestrel
