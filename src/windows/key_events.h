// SPDX-License-Identifier: MIT
// The console's key events as the bytes a terminal sends for the same keys, so that the one key
// decoder of console_in reads the keys of the Windows console as it reads those of a terminal.
// Pure: no console is needed to turn an event into bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrel::windows {

// What a key event of the console says, in the console's own numbers (the values of the
// Windows headers; key_source.cpp checks them against those).
struct ConsoleKey {
  bool key_down = true;
  uint16_t repeat_count = 1;
  uint16_t virtual_key = 0;
  uint16_t scan_code = 0;     // the keyboard's scan code, without the extended prefix
  uint16_t character = 0;     // UTF-16 code unit, 0 when the key types none
  uint32_t control_keys = 0;  // the state of Shift, Ctrl, Alt and the lock keys
};

namespace control_key {
inline constexpr uint32_t kRightAlt = 0x0001;
inline constexpr uint32_t kLeftAlt = 0x0002;
inline constexpr uint32_t kRightCtrl = 0x0004;
inline constexpr uint32_t kLeftCtrl = 0x0008;
inline constexpr uint32_t kShift = 0x0010;
inline constexpr uint32_t kEnhanced = 0x0100;  // a key of the extended (grey) block
}  // namespace control_key

namespace virtual_key {
inline constexpr uint16_t kCancel = 0x03;  // Ctrl+Break
inline constexpr uint16_t kTab = 0x09;
inline constexpr uint16_t kClear = 0x0C;  // the keypad's centre without NumLock
inline constexpr uint16_t kMenu = 0x12;   // Alt
inline constexpr uint16_t kEscape = 0x1B;
inline constexpr uint16_t kPageUp = 0x21;
inline constexpr uint16_t kPageDown = 0x22;
inline constexpr uint16_t kEnd = 0x23;
inline constexpr uint16_t kHome = 0x24;
inline constexpr uint16_t kLeft = 0x25;
inline constexpr uint16_t kUp = 0x26;
inline constexpr uint16_t kRight = 0x27;
inline constexpr uint16_t kDown = 0x28;
inline constexpr uint16_t kInsert = 0x2D;
inline constexpr uint16_t kDelete = 0x2E;
inline constexpr uint16_t kDigitTwo = 0x32;
inline constexpr uint16_t kF1 = 0x70;  // F1 to F12 follow in order
inline constexpr uint16_t kF12 = 0x7B;
}  // namespace virtual_key

// The most bytes one press (repeat count 1) becomes.
inline constexpr size_t kMaxKeyBytes = 8;

// Appends the bytes of one key event to `out` (at most `capacity`) and returns how many; a key
// repeated n times gives its bytes n times, as far as they fit. Keys released, Shift, Ctrl or
// Alt alone and keys without a meaning give none.
size_t KeyEventBytes(const ConsoleKey& key, uint8_t* out, size_t capacity);

}  // namespace kestrel::windows
