// SPDX-License-Identifier: MIT
// How the bytes of the screen's character set look on a terminal.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ports/code_page.h"

namespace kestrel {

// Writes the glyph of byte into out (room for 3 bytes): its UTF-8 form when utf8 is set, else
// printable ASCII as itself and a stand-in for everything else. Returns the length.
size_t EncodeGlyph(uint8_t byte, bool utf8, char* out);

// Whether the locale's character set, as LC_ALL, LC_CTYPE or LANG name it, is UTF-8. The
// program's own locale is left alone.
bool LocaleIsUtf8(const char* lc_all, const char* lc_ctype, const char* lang);

}  // namespace kestrel
