// SPDX-License-Identifier: MIT
#include "console_in/key_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/runtime_rig.h"
#include "support/timed_keys.h"

namespace kestrel {
namespace {

using testing::TimedKeySource;

// C and E build the expected events: C wraps a plain character byte, E an editing key's code. The
// same number can appear under both, and they are different keys: C(16) is what byte 0x10 gives on
// the terminal, E(16) what a zero byte gives in redirected input.
constexpr KeyEvent C(uint8_t c) { return CharacterKey(c); }
constexpr KeyEvent E(uint8_t code) { return EditKey(code); }

// Key input alone, on the terminal's keys.
struct TerminalFixture {
  // input holds pointers to two members of this same object, so the fixture has to outlive its
  // reads and stay where it was built. Tests set options such as utf8 or erase_character on input
  // afterwards, before the first ReadKey.
  TerminalFixture() {
    input.keyboard = &keys;
    input.routing = &routing;
  }
  // Every key up to the end of the script.
  std::vector<KeyEvent> ReadAll() {
    std::vector<KeyEvent> events;
    // The end-of-input event stops the loop and is left out of the list, so expected lists don't
    // mention it.
    for (KeyEvent key = ReadKey(input); key.kind != KeyKind::EndOfInput; key = ReadKey(input)) {
      events.push_back(key);
    }
    return events;
  }

  TimedKeySource keys;
  // The first argument is what separates the two fixtures: false here, true for redirected input.
  // It has to agree with the source that the constructor connects.
  Routing routing = DecideRouting(false, true);
  KeyInput input;
};

// Key input alone, on the bytes of redirected standard input.
struct RedirectedFixture {
  // Takes a std::string so that a caller can pass zero bytes by giving an explicit length. This
  // constructor connects stream where TerminalFixture connects keyboard.
  explicit RedirectedFixture(std::string bytes) : stream(std::move(bytes)) {
    input.stream = &stream;
    input.routing = &routing;
  }
  testing::StringSource stream;
  Routing routing = DecideRouting(true, true);
  KeyInput input;
};

struct SequenceCase {
  // Shown when a row fails, as the loop's failure message has nothing else to tell the rows apart.
  const char* name;
  // A std::string and not a char pointer, because one row has a zero byte inside its bytes and is
  // built with a length of 5.
  std::string bytes;
  std::vector<KeyEvent> keys;
};

// What xterm, VTE, Konsole, kitty, rxvt, tmux, screen and the Linux console send, each sequence
// followed by a plain 'x' so that a sequence read too short or too long shows as a stray key.
const SequenceCase kSequences[] = {
    {"arrows CSI", "\x1b[A\x1b[B\x1b[C\x1b[Dx", {E(30), E(31), E(28), E(29), C('x')}},
    {"arrows SS3", "\x1bOA\x1bOB\x1bOC\x1bODx", {E(30), E(31), E(28), E(29), C('x')}},
    {"home end CSI H F", "\x1b[H\x1b[Fx", {E(11), E(14), C('x')}},
    {"home end SS3 H F", "\x1bOH\x1bOFx", {E(11), E(14), C('x')}},
    {"home end 1~ 4~", "\x1b[1~\x1b[4~x", {E(11), E(14), C('x')}},
    {"home end 7~ 8~", "\x1b[7~\x1b[8~x", {E(11), E(14), C('x')}},
    {"insert delete", "\x1b[2~\x1b[3~x", {E(18), E(127), C('x')}},
    {"page up and down have no code", "\x1b[5~\x1b[6~x", {E(128), E(128), C('x')}},
    {"F1-F4 SS3", "\x1bOP\x1bOQ\x1bOR\x1bOSx", {E(32), E(33), E(34), E(35), C('x')}},
    {"F1-F5 CSI ~",
     "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~x",
     {E(32), E(33), E(34), E(35), E(36), C('x')}},
    {"F6-F12 CSI ~",
     "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~x",
     {E(37), E(38), E(39), E(40), E(41), E(42), E(43), C('x')}},
    {"Linux console F1-F5", "\x1b[[A\x1b[[E\x1b[[Zx", {E(32), E(36), E(128), C('x')}},
    {"ctrl arrows xterm",
     "\x1b[1;5D\x1b[1;5C\x1b[1;5A\x1b[1;5Bx",
     {E(2), E(6), E(128), E(128), C('x')}},
    {"ctrl home end pgdn",
     "\x1b[1;5H\x1b[1;5F\x1b[6;5~\x1b[5;5~x",
     {E(12), E(5), E(26), E(128), C('x')}},
    {"ctrl forms of 1~ 4~ 7~ 8~",
     "\x1b[1;5~\x1b[4;5~\x1b[7;5~\x1b[8;5~x",
     {E(12), E(5), E(12), E(5), C('x')}},
    {"old xterm modifier only", "\x1b[5D\x1bO5Cx", {E(2), E(6), C('x')}},
    {"rxvt ctrl forms",
     "\x1bOd\x1bOc\x1b[7^\x1b[8^\x1b[6^x",
     {E(2), E(6), E(12), E(5), E(26), C('x')}},
    {"shift keeps cursor keys",
     "\x1b[1;2D\x1b[d\x1b[2;2~\x1b[3$x",
     {E(29), E(29), E(18), E(127), C('x')}},
    {"shift and ctrl F keys have no code",
     "\x1b[1;2P\x1b[15;5~\x1b[24;2~x",
     {E(128), E(128), E(128), C('x')}},
    {"alt and meta forms have no code",
     "\x1b[1;3D\x1b[1;9C\x1b[3;3~x",
     {E(128), E(128), E(128), C('x')}},
    {"shift tab", "\x1b[Zx", {E(128), C('x')}},
    {"keypad application mode",
     "\x1bOp\x1bOy\x1bOn\x1bOk\x1bOm\x1bOM",
     {C('0'), C('9'), C('.'), C('+'), C('-'), E(13)}},
    {"alt letter",
     "\x1b"
     "ax",
     {E(128), C('x')}},
    {"alt before a sequence", "\x1b\x1b[Dx", {E(128), C('x')}},
    {"unknown final", "\x1b[1;5Yx\x1b[99~x", {E(128), C('x'), E(128), C('x')}},
    {"the lowest and the highest final byte",
     "\x1b[@x\x1b[1~x\x1b[1;5~x",
     {E(128), C('x'), E(11), C('x'), E(12), C('x')}},
    {"the first parameter left out", "\x1b[;5Dx\x1b[;3~x", {E(2), C('x'), E(128), C('x')}},
    {"F1 to F4 after CSI", "\x1b[P\x1b[Q\x1b[R\x1b[Sx", {E(32), E(33), E(34), E(35), C('x')}},
    {"the Linux console's prefix before a printable byte",
     "\x1b[[~x\x1b[[Fx",
     {E(128), C('x'), E(128), C('x')}},
    {"the Linux console's prefix before a zero byte, which stays",
     std::string("\x1b[[\0x", 5),
     {E(128), E(128), C('x')}},
    {"private and intermediate",
     "\x1b[?1;2c\x1b[>0;95;0c\x1b[1 qx",
     {E(128), E(128), E(128), C('x')}},
    {"private and intermediate after SS3", "\x1bO?p\x1bO Mx", {E(128), E(128), C('x')}},
    {"too many parameters", "\x1b[1;2;3Dx", {E(128), C('x')}},
    {"huge parameter", "\x1b[99999999999999999999~x", {E(128), C('x')}},
    {"a byte that cannot continue ends the sequence and stays",
     "\x1b[1\r\x1b[12\x1b[Dx",
     {E(128), E(13), E(128), E(29), C('x')}},
};

// E(128) stands for a sequence that was consumed but has no code, so unknown input still yields
// one visible event. In the last row "\x1b[1" is cut short by a carriage return: the start gives
// E(128), and the carriage return is kept and gives E(13). Likewise "\x1b[12" gives E(128) and the
// ESC after it begins a new sequence, E(29).
TEST(KeyDecoder, TranslatesTerminalSequences) {
  for (const SequenceCase& c : kSequences) {
    // A new fixture for each row, so that bytes or look-ahead left by a failing row can't disturb
    // the next one.
    TerminalFixture t;
    t.keys.Bytes(c.bytes);
    EXPECT_EQ(t.ReadAll(), c.keys) << c.name;
  }
}

// Every key a terminal reports by a sequence, plain and with Shift, Alt and Ctrl (xterm's
// modifier parameters 2, 3 and 5), against the keyboard's table of extended keys: a shifted
// key acts as the plain one, and a combination the table does not list has no code (128).
TEST(KeyDecoder, EveryKeyWithEachModifierGivesItsCode) {
  struct KeyCase {
    const char* name;
    const char* number;  // the sequence's first parameter; empty for the letter forms
    char final_byte;
    // Expected codes in the order in which the sequences are sent below: no modifier, then
    // parameters 2, 3 and 5.
    uint8_t plain, shift, alt, ctrl;
  };
  const KeyCase keys[] = {
      {"up", "", 'A', 30, 30, 128, 128},
      {"down", "", 'B', 31, 31, 128, 128},
      {"right", "", 'C', 28, 28, 128, 6},
      {"left", "", 'D', 29, 29, 128, 2},
      {"home", "", 'H', 11, 11, 128, 12},
      {"end", "", 'F', 14, 14, 128, 5},
      {"keypad centre", "", 'E', 128, 128, 128, 128},
      {"insert", "2", '~', 18, 18, 128, 128},
      {"delete", "3", '~', 127, 127, 128, 128},
      {"page up", "5", '~', 128, 128, 128, 128},
      {"page down", "6", '~', 128, 128, 128, 26},
      {"F1", "", 'P', 32, 128, 128, 128},
      {"F2", "", 'Q', 33, 128, 128, 128},
      {"F3", "", 'R', 34, 128, 128, 128},
      {"F4", "", 'S', 35, 128, 128, 128},
      {"F5", "15", '~', 36, 128, 128, 128},
      {"F6", "17", '~', 37, 128, 128, 128},
      {"F7", "18", '~', 38, 128, 128, 128},
      {"F8", "19", '~', 39, 128, 128, 128},
      {"F9", "20", '~', 40, 128, 128, 128},
      {"F10", "21", '~', 41, 128, 128, 128},
      {"F11", "23", '~', 42, 128, 128, 128},
      {"F12", "24", '~', 43, 128, 128, 128},
  };
  for (const KeyCase& k : keys) {
    // A modifier is the second parameter, so the letter forms need a first one to hold its place:
    // "up" is "\x1b[A" alone but "\x1b[1;5A" with Ctrl. The tilde forms use their own number, as
    // in "\x1b[3;5~".
    const std::string first = k.number[0] != '\0' ? k.number : "1";
    // Among the letter forms, finals from 'P' on (F1 to F4) are sent after ESC O, the lower ones,
    // 'A' to 'H', after ESC [.
    const std::string plain =
        k.number[0] != '\0' ? std::string("\x1b[") + k.number + k.final_byte
                            : std::string(k.final_byte >= 'P' ? "\x1bO" : "\x1b[") + k.final_byte;
    TerminalFixture t;
    // All four forms run together with no gap, so a wrong length in one spoils the next. For
    // "delete" the bytes are "\x1b[3~\x1b[3;2~\x1b[3;3~\x1b[3;5~x" and the codes 127, 127, 128,
    // 128, then the 'x'.
    t.keys.Bytes(plain + "\x1b[" + first + ";2" + k.final_byte + "\x1b[" + first + ";3" +
                 k.final_byte + "\x1b[" + first + ";5" + k.final_byte + "x");
    EXPECT_EQ(t.ReadAll(),
              (std::vector<KeyEvent>{E(k.plain), E(k.shift), E(k.alt), E(k.ctrl), C('x')}))
        << k.name;
  }
}

TEST(KeyDecoder, SequenceBytesArrivingApartAreReadWhole) {
  TerminalFixture t;
  // Two different patiences are at work. After a bare ESC the gap must be short: 90 still joins
  // here, while 150 makes it a lone ESC in the next test. Once "[" or "O" has come, gaps of 500
  // and 900 are still bridged.
  t.keys.Byte(0x1b).Pause(90).Bytes("[").Pause(500).Bytes("1;").Pause(900).Bytes("5D");
  t.keys.Byte(0x1b).Pause(50).Bytes("O").Pause(300).Bytes("H");
  EXPECT_EQ(t.ReadAll(), (std::vector<KeyEvent>{E(2), E(11)}));
}

TEST(KeyDecoder, LoneEscIsEraseLineOnceNothingFollows) {
  TerminalFixture t;
  // The "1" arrives after the gap and is a key of its own, not part of a sequence. The closing
  // Pause gives the second ESC the same silence before the script ends.
  t.keys.Byte(0x1b).Pause(150).Bytes("1").Byte(0x1b).Pause(150);
  EXPECT_EQ(t.ReadAll(), (std::vector<KeyEvent>{E(21), C('1'), E(21)}));
}

TEST(KeyDecoder, SequenceThatStopsIsConsumedWithoutLeaking) {
  TerminalFixture t;
  // A gap of 5000 is past the wait that bridged 900 above, so the sequence is given up.
  t.keys.Bytes("\x1b[1;").Pause(5000).Bytes("5Dx");
  // The broken-off start gives no code; what comes after the pause is typed text.
  EXPECT_EQ(t.ReadAll(), (std::vector<KeyEvent>{E(128), C('5'), C('D'), C('x')}));
}

// Control bytes split two ways: some stay characters (0x01, 0x04, 0x0f), others become editing
// keys and share codes with special keys. Thus 0x1c gives E(28) like the right arrow, 0x12 gives
// E(18) like Insert, and 0x15 gives E(21) like a lone ESC. Both 0x7f and 0x08 give E(8) with the
// erase character left at its default.
TEST(KeyDecoder, EraseCharacterIsBackspaceAndControlBytesFollowTheTable) {
  TerminalFixture t;
  t.keys.Bytes(
      std::string("\x7f\x08\x03\x01\x04\x0f\x10\x11\x13\x16\x1a\x07\x0a\x0c\x1c\x1d\x1e\x1f\x15\x12"
                  "\x14\x09\x0d",
                  23));
  // A zero byte from the terminal is a key without a code, E(128).
  t.keys.Byte(0);
  // With utf8 not set, 0xe0 and 0xff are ordinary characters and 0xe0 does not swallow the byte
  // after it.
  t.keys.Bytes("\xe0\xff ~");
  EXPECT_EQ(t.ReadAll(),
            (std::vector<KeyEvent>{E(8),  E(8),  E(3),   C(1),    C(4),    C(15),  C(16),
                                   C(17), C(19), C(22),  C(26),   E(7),    E(10),  E(12),
                                   E(28), E(29), E(30),  E(31),   E(21),   E(18),  E(20),
                                   E(9),  E(13), E(128), C(0xE0), C(0xFF), C(' '), C('~')}));
}

TEST(KeyDecoder, EraseCharacterComesFromTheTerminal) {
  TerminalFixture t;
  // Once the terminal names 0x08 as its erase character, 0x7f loses that role and comes through as
  // a character.
  t.input.erase_character = 0x08;
  t.keys.Bytes("\x7f\x08");
  EXPECT_EQ(t.ReadAll(), (std::vector<KeyEvent>{C(0x7F), E(8)}));
}

// On a UTF-8 terminal a character is its code page byte, or no code (the bell) as a whole.
TEST(KeyDecoder, Utf8CharactersAreTheirCodePageBytes) {
  const SequenceCase cases[] = {
      {"e acute", "\xc3\xa9x", {C(0x82), C('x')}},
      {"u diaeresis", "\xc3\xbcx", {C(0x81), C('x')}},
      {"sharp s", "\xc3\x9fx", {C(0xE1), C('x')}},
      {"one half", "\xc2\xbdx", {C(0xAB), C('x')}},
      {"box drawing", "\xe2\x94\x80\xe2\x95\xac\xe2\x96\x88x", {C(0xC4), C(0xCE), C(0xDB), C('x')}},
      {"house and no-break space", "\xe2\x8c\x82\xc2\xa0x", {C(0x7F), C(0xFF), C('x')}},
      {"outside the code page", "\xe2\x82\xac\xf0\x9f\x98\x80x", {E(128), E(128), C('x')}},
      {"drawn like a control code", "\xe2\x97\x98\xe2\x99\xaax", {E(128), E(128), C('x')}},
      {"a byte that cannot continue stays",
       "\xc3x\xe2\x94\x1b[Dx",
       {E(128), C('x'), E(128), E(29), C('x')}},
      {"lone continuation and bad leads",
       "\xa9\xc0\xaf\xf5x",
       {E(128), E(128), E(128), E(128), C('x')}},
      {"overlong form", "\xe0\x80\xafx", {E(128), C('x')}},
      {"the highest leads of two, three and four bytes",
       "\xdf\xbf\xbfx\xef\xbf\xbf\xf4\x8f\xbf\xbfx",
       {E(128), E(128), C('x'), E(128), E(128), C('x')}},
  };
  for (const SequenceCase& c : cases) {
    TerminalFixture t;
    t.input.utf8 = true;
    t.keys.Bytes(c.bytes);
    EXPECT_EQ(t.ReadAll(), c.keys) << c.name;
  }
}

TEST(KeyDecoder, Utf8CharacterSplitAcrossReadsIsReadWhole) {
  TerminalFixture t;
  t.input.utf8 = true;
  // Gaps inside a character are bridged like those inside a sequence, here 300 and 900.
  t.keys.Byte(0xe2).Pause(300).Byte(0x94).Pause(900).Byte(0x80);
  t.keys.Byte(0xc3).Pause(5000).Bytes("x");  // broken off: no code, and the x is typed text
  EXPECT_EQ(t.ReadAll(), (std::vector<KeyEvent>{C(0xC4), E(128), C('x')}));
}

TEST(KeyDecoder, Utf8OffOrRedirectedTheBytesStayBytes) {
  TerminalFixture t;
  t.keys.Bytes("\xc3\xa9");
  EXPECT_EQ(t.ReadAll(), (std::vector<KeyEvent>{C(0xC3), C(0xA9)}));
  RedirectedFixture r("\xc3\xa9");
  // Setting utf8 has no effect on redirected input: the two bytes still come out as two
  // characters.
  r.input.utf8 = true;
  EXPECT_EQ(ReadKey(r.input), C(0xC3));
  EXPECT_EQ(ReadKey(r.input), C(0xA9));
}

TEST(KeyDecoder, GoneTerminalEndsTheInputEvenInsideASequence) {
  TerminalFixture t;
  t.keys.Bytes("\x1b[1");
  // The unfinished sequence is dropped without an E(128), unlike one broken off by a pause: the
  // first read already reports the end.
  EXPECT_EQ(ReadKey(t.input), kEndOfInput);
}

TEST(RedirectedKeys, BytesGoThroughTheControlTableAsTheyAre) {
  // The length of 7 is needed because the zero byte would otherwise end the string after four
  // bytes.
  RedirectedFixture r(std::string("\x7f\x1b[A\x00\x03\x0a", 7));
  std::vector<KeyEvent> events;
  for (KeyEvent key = ReadKey(r.input); key.kind != KeyKind::EndOfInput; key = ReadKey(r.input))
    events.push_back(key);
  // Terminal rules don't apply here: 0x7f is a character and not Backspace, ESC is E(21) at once
  // with '[' and 'A' read separately, and the zero byte is E(16) where the terminal gives E(128).
  EXPECT_EQ(events, (std::vector<KeyEvent>{C(0x7F), E(21), C('['), C('A'), E(16), E(3), E(10)}));
  EXPECT_FALSE(KeyWaiting(r.input));
}

TEST(KeyWaiting, AnswersWithoutTakingTheKeyAway) {
  TerminalFixture t;
  t.keys.Byte(0).Bytes("a").Pause(10).Bytes("\x1b[D");
  EXPECT_TRUE(KeyWaiting(t.input));  // a zero byte (Ctrl+@) is a key like any other
  EXPECT_EQ(ReadKey(t.input), E(128));
  EXPECT_TRUE(KeyWaiting(t.input));
  // Asked twice in a row, to show that a key already seen is kept and neither lost nor doubled.
  EXPECT_TRUE(KeyWaiting(t.input));
  EXPECT_EQ(ReadKey(t.input), C('a'));
  EXPECT_FALSE(KeyWaiting(t.input));  // the gap: nothing typed yet
  // Unlike KeyWaiting, ReadKey waits through the gap and returns the arrow that follows it.
  EXPECT_EQ(ReadKey(t.input), E(29));
  EXPECT_FALSE(KeyWaiting(t.input));
}

TEST(DiscardTypedAhead, DropsTheLookAheadAndTheTerminalsBytes) {
  TerminalFixture t;
  t.keys.Bytes("ab").Pause(10).Bytes("c");
  // Looking first matters: it leaves a key seen but not yet read, so the discard has both that and
  // the source's remaining bytes to drop.
  EXPECT_TRUE(KeyWaiting(t.input));
  DiscardTypedAhead(t.input);
  // The source must be told to discard too, and just once; clearing the look-ahead alone would
  // leave the 'b'.
  EXPECT_EQ(t.keys.discards(), 1);
  // The 'c' comes after the pause, so it had not been typed at the time of the discard and
  // survives it.
  EXPECT_EQ(ReadKey(t.input), C('c'));
}

TEST(ExtendedKeyTable, EveryEntryAndNothingElse) {
  // Pairs of scan code and expected code. From 0x3B (32) to 0x44 (41) only the two ends are
  // listed.
  const std::pair<uint8_t, uint8_t> entries[] = {
      {0x3B, 32}, {0x44, 41}, {0x85, 42}, {0x86, 43}, {0x73, 2},  {0x75, 5},
      {0x74, 6},  {0x47, 11}, {0x77, 12}, {0x4F, 14}, {0x52, 18}, {0x76, 26},
      {0x4D, 28}, {0x4B, 29}, {0x48, 30}, {0x50, 31}, {0x53, 127}};
  // The scan code is converted to int because a uint8_t would be printed as a character.
  for (auto [scan, code] : entries) EXPECT_EQ(LookUpExtendedKey(scan), code) << int(scan);
  int known = 0;
  // The counter is an int, since a uint8_t would wrap to 0 after 255 and the loop would not end.
  for (int scan = 0; scan < 256; ++scan)
    known += LookUpExtendedKey(static_cast<uint8_t>(scan)) != 128;
  // The 17 pairs above plus 8 more, as many as the scan codes between 0x3B and 0x44. An entry
  // added to the table or removed from it changes this count.
  EXPECT_EQ(known, 25);
}

}  // namespace
}  // namespace kestrel
