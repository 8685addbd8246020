// SPDX-License-Identifier: MIT
// The console's key events through the key decoder: every key of the extended-key table, the
// control keys, Alt, AltGr and characters of and outside the code page, without a console.
#include "windows/key_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_in/key_input.h"
#include "support/timed_keys.h"

namespace kestrel::windows {
namespace {

namespace ck = control_key;
namespace vk = virtual_key;

constexpr uint32_t kCtrl = ck::kLeftCtrl;
constexpr uint32_t kAlt = ck::kLeftAlt;
constexpr uint32_t kShift = ck::kShift;
// Both bits are set together, so a test for Ctrl or Alt by itself would also match AltGr. The rows
// keep them apart: Alt+A expects the unknown key, AltGr with Q expects '@'.
constexpr uint32_t kAltGr = ck::kRightAlt | ck::kLeftCtrl;  // as Windows reports AltGr

// Only four fields are set here. A test that needs a release or a repeat changes key_down or
// repeat_count on the returned key.
ConsoleKey Key(uint16_t virtual_key, uint16_t scan, uint16_t character, uint32_t control = 0) {
  ConsoleKey key;
  key.virtual_key = virtual_key;
  key.scan_code = scan;
  key.character = character;
  key.control_keys = control;
  return key;
}
// Sets the enhanced flag and no character, so the key can be told only by its virtual key or scan
// code. The keypad rows call Key instead, to leave the flag out.
ConsoleKey Grey(uint16_t virtual_key, uint16_t scan, uint32_t control = 0) {
  return Key(virtual_key, scan, 0, control | ck::kEnhanced);
}
// n must be 1 to 12, as nothing checks it before the array is read. The scan codes need a table
// because they jump after F10: n = 10 gives 0x44, n = 11 gives 0x57.
ConsoleKey Function(int n, uint32_t control = 0) {
  static constexpr uint16_t kScans[] = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40,
                                        0x41, 0x42, 0x43, 0x44, 0x57, 0x58};
  return Key(static_cast<uint16_t>(vk::kF1 + n - 1), kScans[n - 1], 0, control);
}

// The decoder as it reads the Windows console: no erase character (Backspace arrives as byte
// 8) and characters as their code page byte, not UTF-8.
std::vector<KeyEvent> Decode(const std::string& bytes) {
  testing::TimedKeySource source;
  source.Bytes(bytes);
  Routing routing = DecideRouting(false, true);
  KeyInput input;
  // input keeps pointers to source and routing, so both must live until the last ReadKey.
  input.keyboard = &source;
  input.routing = &routing;
  input.erase_character = 0;
  input.utf8 = false;
  std::vector<KeyEvent> events;
  // The end of input stops the loop and is not put in the list, so an empty byte string decodes to
  // an empty vector.
  for (KeyEvent key = ReadKey(input); key.kind != KeyKind::EndOfInput; key = ReadKey(input))
    events.push_back(key);
  return events;
}

// The string is built from the returned count, not up to a terminator, so a zero byte would be
// kept. A key that types nothing gives an empty string.
std::string BytesOf(const ConsoleKey& key) {
  uint8_t out[64];
  size_t count = KeyEventBytes(key, out, sizeof out);
  return std::string(reinterpret_cast<const char*>(out), count);
}

// Takes the code page byte, not the UTF-16 unit the console reports: e acute goes in as 0x00E9 and
// is expected as C(0x82).
constexpr KeyEvent C(uint8_t c) { return CharacterKey(c); }
constexpr KeyEvent E(uint8_t code) { return EditKey(code); }

struct KeyCase {
  const char* name;
  ConsoleKey key;
  // What the key must decode to, in order; empty for an event that types nothing.
  std::vector<KeyEvent> events;
};

// Read by the parameterised test and by the length test at the end, so a new row is checked in
// both. F2 to F11 are expected as the number plus 31, for example F5 as 36.
const KeyCase kKeyCases[] = {
    // The rows of the extended-key table.
    {"F1", Function(1), {E(edit::kFirstFunctionKey)}},
    {"F2", Function(2), {E(33)}},
    {"F3", Function(3), {E(34)}},
    {"F4", Function(4), {E(35)}},
    {"F5", Function(5), {E(36)}},
    {"F6", Function(6), {E(37)}},
    {"F7", Function(7), {E(38)}},
    {"F8", Function(8), {E(39)}},
    {"F9", Function(9), {E(40)}},
    {"F10", Function(10), {E(41)}},
    {"F11", Function(11), {E(42)}},
    {"F12", Function(12), {E(edit::kLastFunctionKey)}},
    {"Ctrl+Left", Grey(vk::kLeft, 0x4B, kCtrl), {E(edit::kWordLeft)}},
    {"Ctrl+End", Grey(vk::kEnd, 0x4F, kCtrl), {E(edit::kEraseToEnd)}},
    {"Ctrl+Right", Grey(vk::kRight, 0x4D, ck::kRightCtrl), {E(edit::kWordRight)}},
    {"Home", Grey(vk::kHome, 0x47), {E(edit::kHome)}},
    {"Ctrl+Home", Grey(vk::kHome, 0x47, kCtrl), {E(edit::kFormFeed)}},
    {"End", Grey(vk::kEnd, 0x4F), {E(edit::kEnd)}},
    {"Ins", Grey(vk::kInsert, 0x52), {E(edit::kSwitchInsert)}},
    {"Ctrl+PgDn", Grey(vk::kPageDown, 0x51, kCtrl), {E(edit::kCtrlPageDown)}},
    {"Right", Grey(vk::kRight, 0x4D), {E(edit::kRight)}},
    {"Left", Grey(vk::kLeft, 0x4B), {E(edit::kLeft)}},
    {"Up", Grey(vk::kUp, 0x48), {E(edit::kUp)}},
    {"Down", Grey(vk::kDown, 0x50), {E(edit::kDown)}},
    {"Del", Grey(vk::kDelete, 0x53), {E(edit::kDelete)}},
    // Keys of the block that the table has no code for, and shifted keys, which are the plain.
    {"PgUp", Grey(vk::kPageUp, 0x49), {E(edit::kUnknownKey)}},
    {"Ctrl+Up", Grey(vk::kUp, 0x48, kCtrl), {E(edit::kUnknownKey)}},
    {"Shift+Left", Grey(vk::kLeft, 0x4B, kShift), {E(edit::kLeft)}},
    {"Shift+F1", Function(1, kShift), {E(edit::kUnknownKey)}},
    {"Ctrl+F5", Function(5, kCtrl), {E(edit::kUnknownKey)}},
    {"keypad Home without NumLock", Key(vk::kHome, 0x47, 0), {E(edit::kHome)}},
    {"keypad centre", Key(vk::kClear, 0x4C, 0), {E(edit::kUnknownKey)}},
    {"named by its scan code only", Grey(0, 0x4B), {E(edit::kLeft)}},
    // The keys that type control characters.
    {"Esc", Key(0x1B, 0x01, 0x1B), {E(edit::kEraseLine)}},
    {"Esc without its character", Key(0x1B, 0x01, 0), {E(edit::kEraseLine)}},
    {"Tab", Key(vk::kTab, 0x0F, '\t'), {E(edit::kTab)}},
    {"Shift+Tab", Key(vk::kTab, 0x0F, '\t', kShift), {E(edit::kUnknownKey)}},
    {"Backspace", Key(0x08, 0x0E, 0x08), {E(edit::kBackspace)}},
    {"Ctrl+Backspace", Key(0x08, 0x0E, 0x7F, kCtrl), {C(0x7F)}},
    {"Enter", Key(0x0D, 0x1C, '\r'), {E(edit::kEnter)}},
    {"keypad Enter", Key(0x0D, 0x1C, '\r', ck::kEnhanced), {E(edit::kEnter)}},
    {"Ctrl+Enter", Key(0x0D, 0x1C, '\n', kCtrl), {E(edit::kLineFeed)}},
    {"Ctrl+C", Key('C', 0x2E, 0x03, kCtrl), {E(edit::kBreak)}},
    {"Ctrl+Break", Key(vk::kCancel, 0x46, 0, kCtrl | ck::kEnhanced), {E(edit::kBreak)}},
    {"Ctrl+R", Key('R', 0x13, 0x12, kCtrl), {E(edit::kSwitchInsert)}},
    {"Ctrl+]", Key(0xDD, 0x1B, 0x1D, kCtrl), {E(edit::kLeft)}},
    {"Ctrl+A is a character", Key('A', 0x1E, 0x01, kCtrl), {C(0x01)}},
    {"Ctrl+@", Key(vk::kDigitTwo, 0x03, 0, kCtrl | kShift), {E(edit::kUnknownKey)}},
    {"Ctrl+1 types nothing", Key('1', 0x02, 0, kCtrl), {}},
    // Alt, AltGr and characters.
    {"Alt+A", Key('A', 0x1E, 'a', kAlt), {E(edit::kUnknownKey)}},
    {"Alt+Enter", Key(0x0D, 0x1C, '\r', kAlt), {E(edit::kUnknownKey)}},
    {"Alt+[ does not start a sequence", Key(0xDB, 0x1A, '[', kAlt), {E(edit::kUnknownKey)}},
    {"Alt+Left", Grey(vk::kLeft, 0x4B, kAlt), {E(edit::kUnknownKey)}},
    {"AltGr types its character", Key('Q', 0x10, '@', kAltGr), {C('@')}},
    {"AltGr+E, a euro sign outside the code page",
     Key('E', 0x12, 0x20AC, kAltGr),
     {E(edit::kUnknownKey)}},
    {"a letter", Key('A', 0x1E, 'a'), {C('a')}},
    {"e acute", Key(0xC0, 0x27, 0x00E9), {C(0x82)}},
    {"sharp s", Key(0xDB, 0x0C, 0x00DF), {C(0xE1)}},
    {"one half", Key(0, 0, 0x00BD), {C(0xAB)}},
    {"a Greek alpha", Key(0, 0, 0x03B1), {C(0xE0)}},
    {"a Cyrillic letter is outside", Key('D', 0x20, 0x0434), {E(edit::kUnknownKey)}},
    {"a smiley, drawn like byte 1, is not byte 1", Key(0, 0, 0x263A), {E(edit::kUnknownKey)}},
    // Events that type nothing.
    {"Shift alone", Key(0x10, 0x2A, 0, kShift), {}},
    {"Ctrl alone", Key(0x11, 0x1D, 0, kCtrl), {}},
    {"Alt alone", Key(vk::kMenu, 0x38, 0, kAlt), {}},
};

// Holds no state. The plain TESTs below share its name but do not use this class, and the rows run
// under the prefix Table/.
class ConsoleKeyEvents : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ConsoleKeyEvents, DecodeToTheKeyOfTheTable) {
  const KeyCase& c = GetParam();
  // A plain 'x' behind the key shows a sequence read too short or too long as a stray key.
  std::string bytes = BytesOf(c.key) + "x";
  // For Left the bytes are ESC, '[', 'D', 'x'. Reading only two of them as the sequence would
  // leave a 'D' before the 'x', and reading four would swallow the 'x'. For a row without events
  // the 'x' must come alone.
  std::vector<KeyEvent> expected = c.events;
  expected.push_back(C('x'));
  EXPECT_EQ(Decode(bytes), expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ConsoleKeyEvents, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, and each must be unique. "Ctrl+]" and "Ctrl+@" both turn into
                           // "Ctrl__", so the row's index is added; the first row becomes "F1_0".
                           std::string name;
                           for (const char* p = info.param.name; *p != '\0'; ++p) {
                             bool plain = (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') ||
                                          (*p >= '0' && *p <= '9');
                             name += plain ? *p : '_';
                           }
                           return name + "_" + std::to_string(info.index);
                         });

TEST(ConsoleKeyEvents, ReleasedKeysTypeNothingButTheCharacterOfAnAltNumberEntry) {
  // The release still carries the character 'a', so it is key_down that must keep it from being
  // typed.
  ConsoleKey released = Key('A', 0x1E, 'a');
  released.key_down = false;
  EXPECT_EQ(BytesOf(released), "");
  // Alt held while digits are typed on the keypad: the character comes with Alt's release.
  ConsoleKey alt_released = Key(vk::kMenu, 0x38, 0x00E9);
  // The row "Alt alone" covers the press, which has no character and types nothing. Here the
  // release has one, and it must go through the code page like a typed character: 0x00E9 becomes
  // 0x82.
  alt_released.key_down = false;
  EXPECT_EQ(Decode(BytesOf(alt_released)), std::vector<KeyEvent>{C(0x82)});
}

TEST(ConsoleKeyEvents, ARepeatedKeyGivesItsBytesForEachRepeatAsFarAsTheyFit) {
  ConsoleKey left = Grey(vk::kLeft, 0x4B);
  left.repeat_count = 3;
  // 29 is the code of Left. The parentheses keep the macro from taking the commas in the braces as
  // separators of its arguments.
  EXPECT_EQ(Decode(BytesOf(left)), (std::vector<KeyEvent>{E(29), E(29), E(29)}));
  uint8_t out[7];
  // Each repeat takes three bytes, so the third would need nine. The count stops at six and the
  // seventh byte stays unused.
  EXPECT_EQ(KeyEventBytes(left, out, sizeof out), 6u);  // two whole sequences, never a part
  left.repeat_count = 0;                                // taken as one
  EXPECT_EQ(BytesOf(left), "\x1b[D");
}

TEST(ConsoleKeyEvents, ACharacterBeyondTheBasicPlaneRingsOnce) {
  // 0xD83D and 0xDE00 are the surrogate halves of U+1F600, which the console delivers as two
  // events. Each half goes through its own call, yet the two together must give one unknown key,
  // not two.
  std::string bytes = BytesOf(Key(0, 0, 0xD83D)) + BytesOf(Key(0, 0, 0xDE00));
  EXPECT_EQ(Decode(bytes), std::vector<KeyEvent>{E(edit::kUnknownKey)});
}

// Encodes each row into a buffer of kMaxKeyBytes and into a roomy one. A sequence that does not
// fit is left out whole, so a limit that is too small shows as a lower count in the first.
TEST(ConsoleKeyEvents, NoPressIsLongerThanTheLongestSequence) {
  for (const KeyCase& c : kKeyCases) {
    uint8_t out[kMaxKeyBytes];
    ConsoleKey key = c.key;
    // The limit is for one press; repeats would multiply the bytes and could overrun it rightly.
    key.repeat_count = 1;
    uint8_t wide[64];
    EXPECT_EQ(KeyEventBytes(key, out, sizeof out), KeyEventBytes(key, wide, sizeof wide)) << c.name;
  }
}

}  // namespace
}  // namespace kestrel::windows
