// SPDX-License-Identifier: MIT
#include "terminal_encoding/glyphs.h"

#include <cctype>
#include <cstring>
#include <initializer_list>

namespace kestrel {
namespace {

// Shown for a byte the terminal has no glyph for, outside UTF-8.
constexpr char kStandIn = '?';

size_t EncodeUtf8(uint16_t code_point, char* out) {
  if (code_point < 0x80) {
    out[0] = static_cast<char>(code_point);
    return 1;
  }
  if (code_point < 0x800) {
    out[0] = static_cast<char>(0xC0 | (code_point >> 6));
    out[1] = static_cast<char>(0x80 | (code_point & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | (code_point >> 12));
  out[1] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (code_point & 0x3F));
  return 3;
}

bool NamesUtf8(const char* name) {
  char folded[64] = {};
  size_t length = 0;
  for (const char* p = name; *p && length + 1 < sizeof folded; ++p) {
    if (*p != '-')
      folded[length++] = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  }
  return std::strstr(folded, "utf8") != nullptr;
}

}  // namespace

size_t EncodeGlyph(uint8_t byte, bool utf8, char* out) {
  if (utf8) return EncodeUtf8(GlyphCodePoint(byte), out);
  uint16_t code_point = GlyphCodePoint(byte);  // without UTF-8 only the ASCII glyphs show
  out[0] = code_point < 0x80 ? static_cast<char>(code_point) : kStandIn;
  return 1;
}

// The first of the three that is set and not empty decides, as for the C library.
bool LocaleIsUtf8(const char* lc_all, const char* lc_ctype, const char* lang) {
  for (const char* name : {lc_all, lc_ctype, lang}) {
    if (name != nullptr && *name != '\0') return NamesUtf8(name);
  }
  return false;
}

}  // namespace kestrel
