// SPDX-License-Identifier: MIT
// Key input: keys of the terminal and bytes of redirected input as characters and editing codes.
#pragma once

#include <cstdint>

#include "console_out/routing.h"
#include "ports/byte_stream.h"
#include "ports/key_source.h"

namespace kestrel {

enum class KeyKind : uint8_t { Character, Edit, EndOfInput };

// One key for the line editor: a character for the line, an editing code (0 to 128), or the
// end of redirected input.
struct KeyEvent {
  KeyKind kind = KeyKind::EndOfInput;
  uint8_t code = 0;
  bool operator==(const KeyEvent&) const = default;
};

constexpr KeyEvent CharacterKey(uint8_t c) { return {KeyKind::Character, c}; }
constexpr KeyEvent EditKey(uint8_t code) { return {KeyKind::Edit, code}; }
inline constexpr KeyEvent kEndOfInput{KeyKind::EndOfInput, 0};

namespace edit {
inline constexpr uint8_t kWordLeft = 2;
inline constexpr uint8_t kBreak = 3;
inline constexpr uint8_t kEraseToEnd = 5;
inline constexpr uint8_t kWordRight = 6;
inline constexpr uint8_t kBell = 7;  // Ctrl+G
inline constexpr uint8_t kBackspace = 8;
inline constexpr uint8_t kTab = 9;
inline constexpr uint8_t kLineFeed = 10;
inline constexpr uint8_t kHome = 11;
inline constexpr uint8_t kFormFeed = 12;  // Ctrl+L, Ctrl+Home
inline constexpr uint8_t kEnter = 13;
inline constexpr uint8_t kEnd = 14;
inline constexpr uint8_t kZeroByte = 16;
inline constexpr uint8_t kSwitchInsert = 18;
inline constexpr uint8_t kSwitchKeyLine = 20;
inline constexpr uint8_t kEraseLine = 21;
inline constexpr uint8_t kCtrlPageDown = 26;  // only the key: byte 26 is a character
inline constexpr uint8_t kRight = 28;
inline constexpr uint8_t kLeft = 29;
inline constexpr uint8_t kUp = 30;                // also Ctrl+^
inline constexpr uint8_t kDown = 31;              // also Ctrl+_
inline constexpr uint8_t kFirstFunctionKey = 32;  // F1
inline constexpr uint8_t kLastFunctionKey = 43;   // F12
inline constexpr uint8_t kDelete = 127;
inline constexpr uint8_t kUnknownKey = 128;
}  // namespace edit

// The codes below 32 that are characters for the line, from the terminal and from redirected
// input alike: 1, 4, 15 to 17, 19 and 22 to 26.
inline constexpr uint32_t kCharacterControlCodes =
    (1U << 1) | (1U << 4) | (1U << 15) | (1U << 16) | (1U << 17) | (1U << 19) | (0x1FU << 22);

// True when a byte of redirected input is a character for the line, not an editing code.
constexpr bool IsCharacterByte(uint8_t byte) {
  return byte >= 32 || ((kCharacterControlCodes >> byte) & 1U) != 0;
}

// Key input's state and where its keys come from.
struct KeyInput {
  KeySource* keyboard = nullptr;  // the terminal's input; null when there is none
  ByteSource* stream = nullptr;   // standard input
  const Routing* routing = nullptr;
  int held_byte = -1;  // a terminal byte already read (by KeyWaiting) that the next key starts with
  // The terminal's erase character, which its Backspace key sends; set from the terminal's
  // settings at start-up. 0 means the terminal has none.
  uint8_t erase_character = 0x7F;
  // The terminal sends its characters in UTF-8 (its locale is UTF-8, as for the glyphs shown):
  // a character then arrives as its code page byte.
  bool utf8 = false;
};

// The editing code of an extended key's scan code, 128 when the table has none.
uint8_t LookUpExtendedKey(uint8_t scan);

// The next key, waiting for it when none is ready.
KeyEvent ReadKey(KeyInput& keys);

// For the terminal only: true when a key can be read without waiting. Never blocks.
bool KeyWaiting(KeyInput& keys);

// Drops every key typed ahead on the terminal.
void DiscardTypedAhead(KeyInput& keys);

}  // namespace kestrel
