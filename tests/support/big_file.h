// SPDX-License-Identifier: MIT
// Large input files for the tests that read far past anything a line can hold.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrel::testing {

// A new file in /tmp of exactly `size` bytes, `pattern` repeated without a break (also across
// the blocks it is written in); its path, or "" when it could not be made. The caller removes it.
std::string MakeBigFile(size_t size, std::string_view pattern);

}  // namespace kestrel::testing
