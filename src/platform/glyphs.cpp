/*
 * Turns program bytes into the characters a terminal shows, and maps code points back to bytes.
 * GlyphCodePoint picks a code point from the two tables or passes ASCII through; EncodeGlyph then
 * writes it as UTF-8 or as one ASCII character. CodePageByte searches the upper table in the other
 * direction. LocaleIsUtf8 judges from locale names whether UTF-8 is in use, the choice EncodeGlyph
 * takes as its flag. Nothing here keeps state between calls.
 */
#include "platform/glyphs.h"

#include <cctype>
#include <cstring>
#include <initializer_list>

namespace kestrel {
namespace {

// Shown for a byte the terminal has no glyph for, outside UTF-8.
constexpr char kStandIn = '?';

// The glyphs of bytes 0 to 31 and 127 to 255; 32 to 126 are ASCII.
constexpr uint16_t kLowGlyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 0
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 8
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 16
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 24
};
// Indexed by byte - 127, so byte 225 reads entry 98, 0x00DF; the order of entries is the mapping
// in both directions.
constexpr uint16_t kHighGlyphs[129] = {
    0x2302,                                                          // 127
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 128
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 144
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 160
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 176
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 192
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 208
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 224
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 240
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Writes no terminator; out needs room for three bytes, enough for any 16-bit code point. 0x00E9
// becomes C3 A9, and 0x2588 becomes E2 96 88.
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
  // Stops at 63 kept characters, so the zero-filled last byte still ends the string for strstr.
  for (const char* p = name; *p && length + 1 < sizeof folded; ++p) {
    // Dropping hyphens and case lets "en_US.UTF-8" and "en_US.utf8" both match.
    if (*p != '-')
      folded[length++] = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  }
  return std::strstr(folded, "utf8") != nullptr;
}

}  // namespace

uint16_t GlyphCodePoint(uint8_t byte) {
  if (byte < 32) return kLowGlyphs[byte];
  if (byte < 127) return byte;
  return kHighGlyphs[byte - 127];
}

// Covers bytes 127 to 255 only: 0x00E9 gives 130, while ASCII and the glyphs of bytes 0 to 31 give
// -1.
int CodePageByte(uint32_t code_point) {
  for (int i = 0; i < 129; ++i) {
    if (kHighGlyphs[i] == code_point) return 127 + i;
  }
  return -1;
}

size_t EncodeGlyph(uint8_t byte, bool utf8, char* out) {
  if (utf8) return EncodeUtf8(GlyphCodePoint(byte), out);
  uint16_t code_point = GlyphCodePoint(byte);  // without UTF-8 only the ASCII glyphs show
  out[0] = code_point < 0x80 ? static_cast<char>(code_point) : kStandIn;
  return 1;
}

// The first of the three that is set and not empty decides, as for the C library.
bool LocaleIsUtf8(const char* lc_all, const char* lc_ctype, const char* lang) {
  for (const char* name : {lc_all, lc_ctype, lang}) {
    // Returns even when the answer is no: "C" in lc_all outweighs a UTF-8 name in lang.
    if (name != nullptr && *name != '\0') return NamesUtf8(name);
  }
  return false;
}

}  // namespace kestrel
