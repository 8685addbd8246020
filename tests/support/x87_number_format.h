// SPDX-License-Identifier: MIT
// A second implementation of the number display format on the x87's own 80-bit arithmetic, for
// checking FormatSingle. Only on x86-64, where long double is the x87 format with a 64-bit
// significand and the control word rounds to nearest at full precision.
#pragma once

#include <cstdint>
#include <string_view>

namespace kestrel::test_support {

#if defined(__x86_64__)
inline constexpr bool kHaveX87Reference = true;
#else
inline constexpr bool kHaveX87Reference = false;
#endif

struct ReferenceText {
  char chars[16];
  int length;
  std::string_view View() const { return {chars, static_cast<size_t>(length)}; }
};

// The number text of the Single with these bits; only where kHaveX87Reference holds.
ReferenceText X87FormatSingle(uint32_t bits);

}  // namespace kestrel::test_support
