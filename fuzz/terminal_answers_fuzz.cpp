// SPDX-License-Identifier: MIT
// The terminal's answers mixed with typed keys, through the screen encoder's input and the key
// decoder behind it, as the line editor gets them.
//
// Input: a script of items, one byte each and the bytes its item needs: a typed letter, a
// report (ESC [ row ; column R with any number of digits and control bytes among them), a
// string (ESC P, text, then ST, BEL, or nothing before the next answer or a pause), a pause,
// or a break between the pieces the terminal hands over. The encoder first asks its questions
// at start (their answers come from the script like the rest), then the keys are read to the
// end of the script.
//
// Checked: the keys read are exactly the letters typed, in order, and nothing else: no byte of
// an answer reaches the line, whatever its length, form or place; and it ends (the clock of the
// link moves only when a read waits in vain, so a wait that never ends shows as a time-out).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

#include "console_in/key_input.h"
#include "console_out/routing.h"
#include "support/scripted_link.h"
#include "terminal_encoding/screen_encoder.h"
#include "terminal_encoding/terminal_link.h"

namespace {

using namespace kestrel;

[[noreturn]] void Fail(const char* why) {
  std::fprintf(stderr, "terminal_answers: %s\n", why);
  std::abort();
}

// Control bytes an answer may carry inside: neither ESC nor, in a string, BEL.
constexpr char kInsideControls[] = {'\r', '\n', '\b', '\t', '\x01', '\x1f', '\x7f'};

struct Script {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t Next() { return at < size ? data[at++] : 0; }
  bool done() const { return at >= size; }
};

std::string Digits(Script& script) {
  size_t count = 1 + script.Next() % 8;
  if (script.Next() == 0xFF) count = 300;  // longer than an answer is looked at
  std::string digits;
  for (size_t i = 0; i < count; ++i) digits += static_cast<char>('0' + script.Next() % 10);
  return digits;
}

// Some digits with control bytes among them, as a terminal may send them.
std::string WithControls(Script& script, std::string text) {
  uint8_t how = script.Next();
  if ((how & 0x80) != 0) {
    size_t at = how % (text.size() + 1);
    text.insert(at, 1, kInsideControls[how % sizeof kInsideControls]);
  }
  return text;
}

struct Built {
  std::deque<std::string> chunks;  // "" is a pause
  bool new_piece = false;          // the next bytes start a piece of their own
  std::string typed;
  bool open_string = false;  // the last item is a string without its end
};

void Add(Built& built, const std::string& bytes) {
  if (built.new_piece || built.chunks.empty() || built.chunks.back().empty()) {
    built.chunks.push_back(bytes);
  } else {
    built.chunks.back() += bytes;
  }
  built.new_piece = false;
}

// An answer, handed over whole or in two pieces without a pause between them.
void AddAnswer(Built& built, Script& script, const std::string& bytes) {
  uint8_t split = script.Next();
  if ((split & 1) == 0 || bytes.size() < 2) return Add(built, bytes);
  size_t at = 1 + split % (bytes.size() - 1);
  Add(built, bytes.substr(0, at));
  built.new_piece = true;
  Add(built, bytes.substr(at));
}

// A pause first when a string without its end would otherwise run on into typed keys.
void CloseOpenString(Built& built) {
  if (!built.open_string) return;
  built.chunks.emplace_back("");
  built.open_string = false;
}

void AddItem(Built& built, Script& script) {
  uint8_t kind = script.Next();
  switch (kind % 6) {
    case 0:
    case 1: {
      CloseOpenString(built);
      char letter = static_cast<char>('a' + kind / 6 % 26);
      Add(built, std::string(1, letter));
      built.typed += letter;
      break;
    }
    case 2:
      built.open_string = false;
      AddAnswer(built, script,
                "\x1b[" + WithControls(script, Digits(script)) + ";" +
                    WithControls(script, Digits(script)) + "R");
      break;
    case 3: {
      built.open_string = false;
      std::string text = "1$r" + Digits(script) + " q";
      size_t longer = script.Next();
      for (size_t i = 0; i < longer * 3; ++i) text += static_cast<char>(0x20 + script.Next() % 95);
      uint8_t end = script.Next() % 3;
      AddAnswer(built, script,
                "\x1bP" + WithControls(script, text) +
                    (end == 0   ? "\x1b\\"
                     : end == 1 ? "\a"
                                : ""));
      built.open_string = end == 2;
      break;
    }
    case 4:
      built.chunks.emplace_back("");  // a pause
      built.open_string = false;
      break;
    default:
      built.new_piece = true;
      break;
  }
}

void PrintChunks(const Built& built) {
  for (const std::string& chunk : built.chunks) {
    std::fprintf(stderr, "  [");
    for (char c : chunk) std::fprintf(stderr, c >= 0x20 && c < 0x7F ? "%c" : "\\x%02x", c);
    std::fprintf(stderr, "]\n");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Script script{data, size};
  Built built;
  while (!script.done()) AddItem(built, script);
  CloseOpenString(built);

  // What the terminal sends, in the script's chunks; an empty one is a pause (ScriptedLink).
  testing::ScriptedLink link;
  link.input = built.chunks;
  ScreenEncoder screen(link);
  screen.Configure({});
  screen.Query();

  Routing routing;
  routing.keys_from_stream = false;
  KeyInput keys;
  keys.keyboard = &screen;
  keys.routing = &routing;
  std::string read;
  long start = link.NowMs();
  for (;;) {
    KeyEvent key = ReadKey(keys);
    if (key.kind == KeyKind::EndOfInput) break;
    if (key.kind != KeyKind::Character) {
      std::fprintf(stderr, "edit key %d after \"%s\"\n", key.code, read.c_str());
      PrintChunks(built);
      Fail("a byte of an answer reached the line as an editing key");
    }
    read += static_cast<char>(key.code);
    if (read.size() > built.typed.size()) Fail("more keys than were typed");
  }
  if (read != built.typed) {
    std::fprintf(stderr, "typed \"%s\", read \"%s\"\n", built.typed.c_str(), read.c_str());
    PrintChunks(built);
    Fail("the keys read are not the letters typed");
  }
  // Every wait is bounded: the script's pauses, and a few waits of each answer and key.
  if (link.NowMs() - start > 2000L * static_cast<long>(size + 2)) Fail("waited too long");
  return 0;
}
