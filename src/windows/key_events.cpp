// SPDX-License-Identifier: MIT
#include "windows/key_events.h"

#include "ports/code_page.h"

namespace kestrel::windows {
namespace {

constexpr uint8_t kEsc = 0x1B;
// Esc and Ctrl+U have the same editing code; the byte of Ctrl+U cannot be mistaken for the
// start of an escape sequence when keys follow each other closely.
constexpr uint8_t kEraseLineByte = 0x15;
constexpr uint8_t kBreakByte = 0x03;

// How a terminal sends a key of the extended block: CSI and a final letter (SS3 for F1 to F4
// without modifiers), or CSI, a number and '~'. Modifiers go into the parameter xterm's way.
enum class Form : uint8_t { Letter, Ss3Letter, Numbered };

struct ExtendedKey {
  uint16_t virtual_key;
  uint8_t scan_code;  // the same key named by its scan code, when the virtual key is missing
  Form form;
  uint8_t final_or_number;
  bool modified_only;  // plain, the key types its character; with a modifier it is extended
};

constexpr ExtendedKey kExtendedKeys[] = {
    {virtual_key::kUp, 0x48, Form::Letter, 'A', false},
    {virtual_key::kDown, 0x50, Form::Letter, 'B', false},
    {virtual_key::kRight, 0x4D, Form::Letter, 'C', false},
    {virtual_key::kLeft, 0x4B, Form::Letter, 'D', false},
    {virtual_key::kHome, 0x47, Form::Letter, 'H', false},
    {virtual_key::kEnd, 0x4F, Form::Letter, 'F', false},
    {virtual_key::kClear, 0x4C, Form::Letter, 'E', false},
    {virtual_key::kInsert, 0x52, Form::Numbered, 2, false},
    {virtual_key::kDelete, 0x53, Form::Numbered, 3, false},
    {virtual_key::kPageUp, 0x49, Form::Numbered, 5, false},
    {virtual_key::kPageDown, 0x51, Form::Numbered, 6, false},
    {virtual_key::kF1 + 0, 0x3B, Form::Ss3Letter, 'P', false},
    {virtual_key::kF1 + 1, 0x3C, Form::Ss3Letter, 'Q', false},
    {virtual_key::kF1 + 2, 0x3D, Form::Ss3Letter, 'R', false},
    {virtual_key::kF1 + 3, 0x3E, Form::Ss3Letter, 'S', false},
    {virtual_key::kF1 + 4, 0x3F, Form::Numbered, 15, false},
    {virtual_key::kF1 + 5, 0x40, Form::Numbered, 17, false},
    {virtual_key::kF1 + 6, 0x41, Form::Numbered, 18, false},
    {virtual_key::kF1 + 7, 0x42, Form::Numbered, 19, false},
    {virtual_key::kF1 + 8, 0x43, Form::Numbered, 20, false},
    {virtual_key::kF1 + 9, 0x44, Form::Numbered, 21, false},
    {virtual_key::kF1 + 10, 0x57, Form::Numbered, 23, false},
    {virtual_key::kF12, 0x58, Form::Numbered, 24, false},
    {virtual_key::kTab, 0x0F, Form::Letter, 'Z', true},  // Shift+Tab, Ctrl+Tab
};

// A sequence no key table knows: the decoder takes it whole as a key without a code (the bell).
constexpr uint8_t kUnknownKey[] = {kEsc, '[', 'z'};

struct Bytes {
  uint8_t data[kMaxKeyBytes];
  size_t length = 0;
  void Add(uint8_t byte) { data[length++] = byte; }
  void AddNumber(int value) {
    if (value >= 10) Add(static_cast<uint8_t>('0' + value / 10));
    Add(static_cast<uint8_t>('0' + value % 10));
  }
};

bool Has(const ConsoleKey& key, uint32_t mask) { return (key.control_keys & mask) != 0; }
bool AltHeld(const ConsoleKey& key) {
  return Has(key, control_key::kLeftAlt | control_key::kRightAlt);
}
bool CtrlHeld(const ConsoleKey& key) {
  return Has(key, control_key::kLeftCtrl | control_key::kRightCtrl);
}

// xterm's modifier bits: Shift 1, Alt 2, Ctrl 4.
int ModifierBits(const ConsoleKey& key) {
  return (Has(key, control_key::kShift) ? 1 : 0) | (AltHeld(key) ? 2 : 0) | (CtrlHeld(key) ? 4 : 0);
}

const ExtendedKey* FindExtendedKey(const ConsoleKey& key) {
  for (const ExtendedKey& entry : kExtendedKeys) {
    if (entry.virtual_key == key.virtual_key) return &entry;
  }
  if (key.virtual_key != 0) return nullptr;
  for (const ExtendedKey& entry : kExtendedKeys) {
    if (entry.scan_code == key.scan_code && !entry.modified_only) return &entry;
  }
  return nullptr;
}

// ESC [ A, ESC [ 1 ; 5 A, ESC O P, ESC [ 3 ~, ESC [ 3 ; 5 ~.
Bytes ExtendedKeyBytes(const ExtendedKey& entry, int modifiers) {
  Bytes bytes;
  bytes.Add(kEsc);
  if (entry.form == Form::Numbered) {
    bytes.Add('[');
    bytes.AddNumber(entry.final_or_number);
    if (modifiers != 0) {
      bytes.Add(';');
      bytes.AddNumber(1 + modifiers);
    }
    bytes.Add('~');
    return bytes;
  }
  bool ss3 = entry.form == Form::Ss3Letter && modifiers == 0;
  bytes.Add(ss3 ? 'O' : '[');
  if (modifiers != 0) {
    bytes.Add('1');
    bytes.Add(';');
    bytes.AddNumber(1 + modifiers);
  }
  bytes.Add(entry.final_or_number);
  return bytes;
}

Bytes UnknownKeyBytes() {
  Bytes bytes;
  for (uint8_t byte : kUnknownKey) bytes.Add(byte);
  return bytes;
}

Bytes OneByte(uint8_t byte) {
  Bytes bytes;
  bytes.Add(byte);
  return bytes;
}

// A typed character: ASCII as itself, another character as its code page 437 byte, one
// outside the code page (or half of a pair of UTF-16 units) as a key without a code.
Bytes CharacterBytes(uint16_t character) {
  if (character == kEsc) return OneByte(kEraseLineByte);
  if (character < 0x80) return OneByte(static_cast<uint8_t>(character));
  if (character >= 0xDC00 && character <= 0xDFFF) return {};  // the pair rang at its first half
  int byte = CodePageByte(character);
  if (byte < 0) return UnknownKeyBytes();
  return OneByte(static_cast<uint8_t>(byte));
}

// The bytes of one press, or none.
Bytes PressBytes(const ConsoleKey& key) {
  const ExtendedKey* extended = FindExtendedKey(key);
  int modifiers = ModifierBits(key);
  if (extended != nullptr && (!extended->modified_only || modifiers != 0))
    return ExtendedKeyBytes(*extended, modifiers);
  if (key.virtual_key == virtual_key::kCancel) return OneByte(kBreakByte);
  // Esc, also where the console gives it no character (wine's does not).
  if (key.virtual_key == virtual_key::kEscape && !AltHeld(key)) return OneByte(kEraseLineByte);
  if (key.character != 0) {
    // Alt with a character key has no code; Ctrl+Alt is AltGr, which types characters.
    if (AltHeld(key) && !CtrlHeld(key)) return UnknownKeyBytes();
    return CharacterBytes(key.character);
  }
  if (key.virtual_key == virtual_key::kDigitTwo && CtrlHeld(key)) return OneByte(0);  // Ctrl+@
  return {};
}

}  // namespace

size_t KeyEventBytes(const ConsoleKey& key, uint8_t* out, size_t capacity) {
  Bytes bytes;
  if (key.key_down) {
    bytes = PressBytes(key);
  } else if (key.virtual_key == virtual_key::kMenu && key.character != 0) {
    bytes = CharacterBytes(key.character);  // typed as Alt and digits of the keypad
  }
  size_t count = 0;
  int repeat = key.repeat_count == 0 ? 1 : key.repeat_count;
  for (int i = 0; i < repeat && bytes.length > 0 && count + bytes.length <= capacity; ++i) {
    for (size_t j = 0; j < bytes.length; ++j) out[count++] = bytes.data[j];
  }
  return count;
}

}  // namespace kestrel::windows
