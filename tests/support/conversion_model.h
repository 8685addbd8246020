// SPDX-License-Identifier: MIT
// The numeric conversion's arithmetic redone independently of the program's Extended: products of
// plain 64-bit significands through unsigned __int128, powers of ten rounded from exact values,
// and every rounding done on integers.
#pragma once

#include <cstdint>

#include "support/exact_rounding.h"

namespace kestrel::test_support {

// significand * 2^exponent with the significand's top bit set, or zero.
struct ModelExtended {
  uint64_t significand;
  int exponent;
};

ModelExtended ModelFromUint64(uint64_t value);
ModelExtended ModelMultiply(ModelExtended x, ModelExtended y);
// x * 10^n for |n| <= 383, one multiplication per nonzero octal digit of |n|, lowest first.
ModelExtended ModelScaleByPowerOfTen(ModelExtended x, int n);

// The bits of significand * 2^exponent rounded to nearest, ties to even, with denormals; the
// infinity's bits when it rounds beyond the largest finite value.
uint64_t ModelRoundToFormat(uint64_t significand, int exponent, BinaryFormat format);

}  // namespace kestrel::test_support
