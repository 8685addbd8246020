// SPDX-License-Identifier: MIT
// The 128-bit powers of ten of the plain-number reading, against exact big integers.
#include "numeric/power_of_ten_128.h"

#include <gtest/gtest.h>

#include "support/big_unsigned.h"

namespace kestrel {
namespace {

using test_support::BigUnsigned;

BigUnsigned Significand(const PowerOfTen128& t, uint32_t add) {
  BigUnsigned s(t.high);
  s.ShiftLeft(32);
  s.AddSmall(static_cast<uint32_t>(t.low >> 32));
  s.ShiftLeft(32);
  s.AddSmall(static_cast<uint32_t>(t.low));
  s.AddSmall(add);
  return s;
}

// s * 2^x * 5^a against 5^b * 2^0, with 10^e = 2^e * 5^e moved to integers on both sides.
std::strong_ordering CompareWithPower(BigUnsigned s, int x, int e) {
  BigUnsigned power(1);
  for (int i = 0; i < (e < 0 ? -e : e); ++i) (e < 0 ? s : power).MultiplySmall(5);
  int twos = x - e;
  if (twos >= 0) {
    s.ShiftLeft(twos);
  } else {
    power.ShiftLeft(-twos);
  }
  return s <=> power;
}

// Each entry is 10^e cut off after 128 bits: s * 2^x <= 10^e < (s + 1) * 2^x, s in [2^127, 2^128).
TEST(PowerOfTen128, EveryEntryIsThePowerCutOffAfter128Bits) {
  for (int e = kMinPowerOfTen128; e <= kMaxPowerOfTen128; ++e) {
    SCOPED_TRACE(e);
    const PowerOfTen128& t = kPowersOfTen128[e - kMinPowerOfTen128];
    EXPECT_NE(t.high >> 63, 0U);
    EXPECT_TRUE(CompareWithPower(Significand(t, 0), t.exponent, e) <= 0);
    EXPECT_TRUE(CompareWithPower(Significand(t, 1), t.exponent, e) > 0);
  }
}

}  // namespace
}  // namespace kestrel
