// SPDX-License-Identifier: MIT
#include "console_in/key_input.h"

#include <array>

#include "ports/code_page.h"

namespace kestrel {
namespace {

constexpr int kEsc = 0x1B;
constexpr int kNoByte = -1;    // nothing came in time
constexpr int kGoneByte = -2;  // the terminal is gone

// How long a lone Esc waits for a byte that could continue a sequence, and how long each further
// byte of a begun sequence may take (bytes of one key can arrive apart over a slow link).
constexpr int kEscapeWaitMs = 100;
constexpr int kSequenceByteWaitMs = 1000;

// A key as a PC keyboard reports it: a character code, and a scan code that names the key.
// Character 0 marks an extended key, whose scan code picks the editing code.
struct TerminalKey {
  uint8_t character = 0;
  uint8_t scan = 0;
  bool gone = false;  // the terminal went away; no key will come any more
};

// A scan code that stands for no key of the extended-key table: Alt+letter, unknown sequences.
constexpr uint8_t kNoTableScan = 0xFF;

// ---- The tables of the keyboard ------------------------------------------------------------

struct ExtendedKeyEntry {
  uint8_t scan;
  uint8_t code;
};

// The editing code of function key Fn.
constexpr uint8_t FunctionKeyCode(int n) {
  return static_cast<uint8_t>(edit::kFirstFunctionKey + n - 1);
}

// Searched in this order; the first matching scan code gives the editing code. F1 to F10 have
// the scan codes 0x3B to 0x44, F11 and F12 0x85 and 0x86.
constexpr ExtendedKeyEntry kExtendedKeys[] = {
    {0x3B, FunctionKeyCode(1)},  {0x3C, FunctionKeyCode(2)},  {0x3D, FunctionKeyCode(3)},
    {0x3E, FunctionKeyCode(4)},  {0x3F, FunctionKeyCode(5)},  {0x40, FunctionKeyCode(6)},
    {0x41, FunctionKeyCode(7)},  {0x42, FunctionKeyCode(8)},  {0x43, FunctionKeyCode(9)},
    {0x44, FunctionKeyCode(10)}, {0x85, FunctionKeyCode(11)}, {0x86, FunctionKeyCode(12)},
    {0x73, edit::kWordLeft},      // Ctrl+Left
    {0x75, edit::kEraseToEnd},    // Ctrl+End
    {0x74, edit::kWordRight},     // Ctrl+Right
    {0x47, edit::kHome},          // Home
    {0x77, edit::kFormFeed},      // Ctrl+Home
    {0x4F, edit::kEnd},           // End
    {0x52, edit::kSwitchInsert},  // Ins
    {0x76, edit::kCtrlPageDown},  // Ctrl+PgDn
    {0x4D, edit::kRight},        {0x4B, edit::kLeft},         {0x48, edit::kUp},
    {0x50, edit::kDown},         {0x53, edit::kDelete},
};
static_assert(FunctionKeyCode(12) == edit::kLastFunctionKey);

// What a code below 32 becomes, from the terminal and from redirected input alike.
constexpr std::array<KeyEvent, 32> MakeControlTable() {
  std::array<KeyEvent, 32> table{};
  for (int code = 0; code < 32; ++code) table[code] = EditKey(static_cast<uint8_t>(code));
  for (int code = 0; code < 32; ++code) {
    if (IsCharacterByte(static_cast<uint8_t>(code)))
      table[code] = CharacterKey(static_cast<uint8_t>(code));
  }
  table[0] = EditKey(edit::kZeroByte);
  table[kEsc] = EditKey(edit::kEraseLine);  // Esc acts like Ctrl+U
  return table;
}
constexpr std::array<KeyEvent, 32> kControlTable = MakeControlTable();

// ---- What terminals send -------------------------------------------------------------------

// The scan codes a PC keyboard gives for one key, plain and with each modifier. A shifted
// cursor key reports the plain key; a zero means the combination has no code.
struct KeyScans {
  uint8_t plain, shift, ctrl, alt;
};

constexpr KeyScans kUp{0x48, 0x48, 0x8D, 0x98};
constexpr KeyScans kDown{0x50, 0x50, 0x91, 0xA0};
constexpr KeyScans kRight{0x4D, 0x4D, 0x74, 0x9D};
constexpr KeyScans kLeft{0x4B, 0x4B, 0x73, 0x9B};
constexpr KeyScans kHome{0x47, 0x47, 0x77, 0x97};
constexpr KeyScans kEnd{0x4F, 0x4F, 0x75, 0x9F};
constexpr KeyScans kPageUp{0x49, 0x49, 0x84, 0x99};
constexpr KeyScans kPageDown{0x51, 0x51, 0x76, 0xA1};
constexpr KeyScans kInsert{0x52, 0x52, 0x92, 0xA2};
constexpr KeyScans kDelete{0x53, 0x53, 0x93, 0xA3};
constexpr KeyScans kKeypadCentre{0x4C, 0x4C, 0x8F, 0};
constexpr KeyScans kBackTab{0x0F, 0x0F, 0x94, 0xA5};

constexpr KeyScans FunctionKey(int n) {  // F1 to F12
  if (n <= 10) {
    auto i = static_cast<uint8_t>(n - 1);
    return {static_cast<uint8_t>(0x3B + i), static_cast<uint8_t>(0x54 + i),
            static_cast<uint8_t>(0x5E + i), static_cast<uint8_t>(0x68 + i)};
  }
  auto i = static_cast<uint8_t>(n - 11);
  return {static_cast<uint8_t>(0x85 + i), static_cast<uint8_t>(0x87 + i),
          static_cast<uint8_t>(0x89 + i), static_cast<uint8_t>(0x8B + i)};
}

// Modifier bits as xterm counts them in its modifier parameter (parameter = 1 + bits).
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;
constexpr int kMeta = 8;

// Keys named by the final byte of CSI or SS3: arrows, Home/End, keypad centre, F1-F4,
// Shift+Tab. The modifiers are added to what the sequence says: rxvt's lower-case forms are
// Shift+arrows after CSI and Ctrl+arrows after SS3.
struct FinalKey {
  uint8_t final;
  KeyScans key;
  int csi_modifiers;
  int ss3_modifiers;
};

constexpr FinalKey kFinalKeys[] = {
    {'A', kUp, 0, 0},
    {'B', kDown, 0, 0},
    {'C', kRight, 0, 0},
    {'D', kLeft, 0, 0},
    {'H', kHome, 0, 0},
    {'F', kEnd, 0, 0},
    {'E', kKeypadCentre, 0, 0},
    {'P', FunctionKey(1), 0, 0},
    {'Q', FunctionKey(2), 0, 0},
    {'R', FunctionKey(3), 0, 0},
    {'S', FunctionKey(4), 0, 0},
    {'Z', kBackTab, 0, 0},
    {'a', kUp, kShift, kCtrl},
    {'b', kDown, kShift, kCtrl},
    {'c', kRight, kShift, kCtrl},
    {'d', kLeft, kShift, kCtrl},
};

// Keys of the form CSI n ~ (VT220 and xterm; 1/4 and 7/8 are the two Home/End numberings).
struct NumberedKey {
  int number;
  KeyScans key;
};

constexpr NumberedKey kNumberedKeys[] = {
    {1, kHome},
    {2, kInsert},
    {3, kDelete},
    {4, kEnd},
    {5, kPageUp},
    {6, kPageDown},
    {7, kHome},
    {8, kEnd},
    {11, FunctionKey(1)},
    {12, FunctionKey(2)},
    {13, FunctionKey(3)},
    {14, FunctionKey(4)},
    {15, FunctionKey(5)},
    {17, FunctionKey(6)},
    {18, FunctionKey(7)},
    {19, FunctionKey(8)},
    {20, FunctionKey(9)},
    {21, FunctionKey(10)},
    {23, FunctionKey(11)},
    {24, FunctionKey(12)},
};

// rxvt marks the modifiers of a numbered key by its final byte instead of a parameter.
struct NumberedFinal {
  uint8_t final;
  int modifiers;
};

constexpr NumberedFinal kNumberedFinals[] = {
    {'~', 0}, {'$', kShift}, {'^', kCtrl}, {'@', kCtrl | kShift}};

// The keypad in application mode sends SS3 and a letter for what its keys type.
struct KeypadKey {
  uint8_t final;
  uint8_t character;
};

constexpr KeypadKey kKeypadKeys[] = {
    {'p', '0'}, {'q', '1'}, {'r', '2'}, {'s', '3'}, {'t', '4'}, {'u', '5'},
    {'v', '6'}, {'w', '7'}, {'x', '8'}, {'y', '9'}, {'n', '.'}, {'j', '*'},
    {'k', '+'}, {'l', ','}, {'m', '-'}, {'o', '/'}, {'X', '='}, {'M', '\r'},
};

// ---- Reading the bytes ----------------------------------------------------------------------

int NextByte(KeySource& source, KeyInput& state, int timeout_ms) {
  if (state.held_byte >= 0) {
    int byte = state.held_byte;
    state.held_byte = -1;
    return byte;
  }
  return source.ReadByte(timeout_ms);
}

constexpr TerminalKey ExtendedScan(uint8_t scan) { return {0, scan, false}; }
constexpr TerminalKey kUnknownSequence = ExtendedScan(kNoTableScan);
constexpr TerminalKey kGone{0, 0, true};

// One escape sequence after its introducer, as far as the tables need it: up to two numeric
// parameters and the final byte.
struct EscapeSequence {
  int params[2] = {0, 0};
  int param_count = 0;   // parameters seen, counting empty ones
  bool foreign = false;  // private markers, intermediates, sub-parameters or too many parameters
  uint8_t final = 0;     // 0: the sequence broke off
  bool gone = false;
};

// Takes one parameter, intermediate or private byte into the sequence.
void AddSequenceByte(EscapeSequence& seq, int byte) {
  if (byte >= '0' && byte <= '9') {
    if (seq.param_count == 0) seq.param_count = 1;
    int& param = seq.params[seq.param_count - 1];
    if (param < 10000) param = param * 10 + (byte - '0');
  } else if (byte == ';') {
    if (seq.param_count == 0) seq.param_count = 1;
    if (seq.param_count == 2) {
      seq.foreign = true;
    } else {
      ++seq.param_count;
    }
  } else {
    seq.foreign = true;  // ':', '<' to '?', and intermediates 0x20 to 0x2F
  }
}

// Reads parameters up to the final byte; `first` is the byte after the introducer. A byte that
// cannot belong to a sequence ends it unfinished and is kept for the next key, so that a broken
// sequence never swallows the key after it.
EscapeSequence ReadSequenceBody(KeySource& source, KeyInput& state, int first) {
  EscapeSequence seq;
  for (int byte = first;; byte = NextByte(source, state, kSequenceByteWaitMs)) {
    if (byte == kGoneByte) {
      seq.gone = true;
      return seq;
    }
    if (byte == kNoByte) return seq;
    // rxvt ends its shifted numbered keys with '$', otherwise an intermediate byte.
    bool rxvt_final = byte == '$' && seq.param_count == 1 && !seq.foreign;
    if ((byte >= 0x40 && byte <= 0x7E) || rxvt_final) {
      seq.final = static_cast<uint8_t>(byte);
      return seq;
    }
    if (byte < 0x20 || byte > 0x7E) {
      state.held_byte = byte;
      return seq;
    }
    AddSequenceByte(seq, byte);
  }
}

uint8_t ScanWithModifiers(const KeyScans& key, int modifiers) {
  if (modifiers & (kAlt | kMeta)) return key.alt;
  if (modifiers & kCtrl) return key.ctrl;
  if (modifiers & kShift) return key.shift;
  return key.plain;
}

// xterm's modifier parameter: 1 + the modifier bits; absent or 0 means none.
int ModifierBits(int parameter) { return parameter > 1 ? parameter - 1 : 0; }

TerminalKey KeyOf(const KeyScans& key, int modifiers) {
  uint8_t scan = ScanWithModifiers(key, modifiers);
  return scan == 0 ? kUnknownSequence : ExtendedScan(scan);
}

// CSI A, CSI 1;5D, SS3 P, and the older CSI 5D form with the modifier as the only parameter.
TerminalKey FinalLetterKey(const EscapeSequence& seq, bool ss3) {
  for (const FinalKey& entry : kFinalKeys) {
    if (entry.final != seq.final) continue;
    int parameter = seq.param_count == 2 ? seq.params[1] : seq.params[0];
    if (seq.param_count == 2 && seq.params[0] > 1) return kUnknownSequence;
    int added = ss3 ? entry.ss3_modifiers : entry.csi_modifiers;
    return KeyOf(entry.key, ModifierBits(parameter) | added);
  }
  return kUnknownSequence;
}

// CSI n ~ and CSI n;m ~, and rxvt's CSI n ^ / $ / @.
TerminalKey NumberedSequenceKey(const EscapeSequence& seq) {
  for (const NumberedFinal& form : kNumberedFinals) {
    if (form.final != seq.final) continue;
    for (const NumberedKey& entry : kNumberedKeys) {
      if (entry.number != seq.params[0]) continue;
      return KeyOf(entry.key, ModifierBits(seq.params[1]) | form.modifiers);
    }
    return kUnknownSequence;
  }
  return {};
}

TerminalKey KeypadKeyOf(const EscapeSequence& seq) {
  for (const KeypadKey& entry : kKeypadKeys) {
    if (entry.final == seq.final) return {entry.character, 0, false};
  }
  return {};
}

// The Linux console's F1 to F5: CSI [ A to CSI [ E.
TerminalKey ReadLinuxConsoleFunctionKey(KeySource& source, KeyInput& state) {
  int byte = NextByte(source, state, kSequenceByteWaitMs);
  if (byte == kGoneByte) return kGone;
  if (byte >= 'A' && byte <= 'E') return ExtendedScan(FunctionKey(byte - 'A' + 1).plain);
  if (byte >= 0 && (byte < 0x20 || byte > 0x7E)) state.held_byte = byte;
  return kUnknownSequence;
}

TerminalKey ReadCsiKey(KeySource& source, KeyInput& state) {
  int first = NextByte(source, state, kSequenceByteWaitMs);
  if (first == '[') return ReadLinuxConsoleFunctionKey(source, state);
  EscapeSequence seq = ReadSequenceBody(source, state, first);
  if (seq.gone) return kGone;
  if (seq.final == 0 || seq.foreign) return kUnknownSequence;
  TerminalKey numbered = NumberedSequenceKey(seq);
  if (numbered.scan != 0) return numbered;
  return FinalLetterKey(seq, false);
}

TerminalKey ReadSs3Key(KeySource& source, KeyInput& state) {
  int first = NextByte(source, state, kSequenceByteWaitMs);
  EscapeSequence seq = ReadSequenceBody(source, state, first);
  if (seq.gone) return kGone;
  if (seq.final == 0 || seq.foreign) return kUnknownSequence;
  if (seq.param_count == 0) {
    TerminalKey keypad = KeypadKeyOf(seq);
    if (keypad.character != 0) return keypad;
  }
  return FinalLetterKey(seq, true);
}

// After an Esc: a lone Esc when nothing follows in time, else a sequence or an Alt
// combination. Alt+anything (Esc and a byte, or Esc before a whole sequence) has no code.
TerminalKey ReadEscapeKey(KeySource& source, KeyInput& state) {
  int byte = NextByte(source, state, kEscapeWaitMs);
  bool alt = false;
  while (byte == kEsc) {
    alt = true;
    byte = NextByte(source, state, kEscapeWaitMs);
  }
  if (byte == kGoneByte) return kGone;
  if (byte == kNoByte) return alt ? kUnknownSequence : TerminalKey{kEsc, 0x01, false};
  TerminalKey key = kUnknownSequence;
  if (byte == '[') key = ReadCsiKey(source, state);
  if (byte == 'O') key = ReadSs3Key(source, state);
  if (key.gone) return kGone;
  return alt ? kUnknownSequence : key;
}

// A key of the PC keyboard that the terminal sends as one plain byte.
TerminalKey PlainByteKey(uint8_t byte, uint8_t erase_character) {
  if (erase_character != 0 && byte == erase_character) return {8, 0x0E, false};  // Backspace
  if (byte == 0) return ExtendedScan(0x03);  // Ctrl+@, an extended key without an action
  return {byte, 0, false};
}

// The length of the UTF-8 sequence that a lead byte starts and the smallest code point it may
// carry (a smaller one is an overlong form); 0 for a byte that starts none.
struct Utf8Lead {
  int length;
  uint32_t smallest;
};

constexpr Utf8Lead LeadOf(uint8_t byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return {2, 0x80};
  if (byte >= 0xE0 && byte <= 0xEF) return {3, 0x800};
  if (byte >= 0xF0 && byte <= 0xF4) return {4, 0x10000};
  return {0, 0};
}

// A UTF-8 character, read whole from its lead byte: its code page byte when it has one (127 to
// 255; a character drawn like a control code is not taken for that code), else no code, which
// rings the bell. A broken sequence gives no code either, and the byte that broke it stays
// for the next key; each byte may come in a read of its own.
TerminalKey ReadUtf8Key(KeySource& source, KeyInput& state, uint8_t lead) {
  Utf8Lead form = LeadOf(lead);
  if (form.length == 0) return kUnknownSequence;
  uint32_t code_point = lead & (0x7FU >> form.length);
  for (int i = 1; i < form.length; ++i) {
    int byte = NextByte(source, state, kSequenceByteWaitMs);
    if (byte == kGoneByte) return kGone;
    if (byte == kNoByte) return kUnknownSequence;
    if ((byte & 0xC0) != 0x80) {
      state.held_byte = byte;
      return kUnknownSequence;
    }
    code_point = (code_point << 6) | static_cast<uint32_t>(byte & 0x3F);
  }
  int code_page_byte = code_point < form.smallest ? -1 : CodePageByte(code_point);
  if (code_page_byte < 0) return kUnknownSequence;
  return {static_cast<uint8_t>(code_page_byte), 0, false};
}

// Reads one key from the terminal's bytes, a whole escape sequence or UTF-8 character at a
// time, waiting for good for its first byte.
TerminalKey ReadTerminalKey(KeySource& source, KeyInput& state) {
  int byte = NextByte(source, state, -1);
  if (byte < 0) return kGone;
  if (byte == kEsc) return ReadEscapeKey(source, state);
  if (byte >= 0x80 && state.utf8) return ReadUtf8Key(source, state, static_cast<uint8_t>(byte));
  return PlainByteKey(static_cast<uint8_t>(byte), state.erase_character);
}

// A character code as the editor sees it: below 32 through the control table.
KeyEvent KeyFromCode(uint8_t code) { return code < 32 ? kControlTable[code] : CharacterKey(code); }

KeyEvent ConsoleKeyEvent(const TerminalKey& key) {
  if (key.gone) return kEndOfInput;
  if (key.character != 0) return KeyFromCode(key.character);
  if (key.scan == 0) return EditKey(edit::kBreak);  // what the keyboard gives for Ctrl+Break
  return EditKey(LookUpExtendedKey(key.scan));
}

// Kept out of ReadKey, so that a byte of redirected input, taken hundreds of millions of times
// from a big input, costs no more than it needs.
[[gnu::noinline]] KeyEvent ReadConsoleKey(KeyInput& keys) {
  if (keys.keyboard == nullptr) return kEndOfInput;
  return ConsoleKeyEvent(ReadTerminalKey(*keys.keyboard, keys));
}

}  // namespace

uint8_t LookUpExtendedKey(uint8_t scan) {
  for (const ExtendedKeyEntry& entry : kExtendedKeys) {
    if (entry.scan == scan) return entry.code;
  }
  return edit::kUnknownKey;
}

KeyEvent ReadKey(KeyInput& keys) {
  if (keys.routing->keys_from_stream) {
    int byte = keys.stream->Next();
    return byte < 0 ? kEndOfInput : KeyFromCode(static_cast<uint8_t>(byte));
  }
  return ReadConsoleKey(keys);
}

bool KeyWaiting(KeyInput& keys) {
  if (keys.routing->keys_from_stream || keys.keyboard == nullptr) return false;
  if (keys.held_byte >= 0) return true;
  int byte = keys.keyboard->ReadByte(0);
  if (byte < 0) return false;
  keys.held_byte = byte;
  return true;
}

void DiscardTypedAhead(KeyInput& keys) {
  keys.held_byte = -1;
  if (keys.keyboard != nullptr) keys.keyboard->DiscardInput();
}

}  // namespace kestrel
