// SPDX-License-Identifier: MIT
// Number entry on redirected streams: the typed line and what comes of it, the values accepted,
// the error line before "Redo from start", or "Redo from start" alone.
#include "console_in/number_entry.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "support/dialogue_texts.h"
#include "support/runtime_rig.h"

namespace kestrel {
namespace {

using testing::RuntimeRig;

constexpr std::string_view kPrompt = " BIRINCI SAYIYI GIRIN";
constexpr EntryItemList kOneSingle{2, 0, {kItemSingle}};
constexpr EntryItemList kTwoSingles{3, 0, {kItemSingle, kItemSingle}};

// What a typed line leads to. Redo asks again, with the error line in front when there is one.
struct Outcome {
  bool accepted;
  std::vector<uint32_t> bits;  // the values taken, when accepted
  std::string error_line;      // empty: "Redo from start" alone
};

Outcome Accepted(std::vector<uint32_t> bits) { return {true, std::move(bits), ""}; }
Outcome Redo(std::string error_line = "") { return {false, {}, std::move(error_line)}; }

struct EntryCase {
  const char* typed;
  const EntryItemList* items;
  Outcome outcome;
};

constexpr uint32_t kZero = 0x00000000;
constexpr uint32_t kSeven = 0x40E00000;

// Answers the question with the typed line and, should it be refused, with sevens; then checks
// the bytes written and the values stored.
void ExpectEntry(const EntryCase& c) {
  SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
  const int count = c.items->count - 1;
  const std::string retry = count == 1 ? "7" : "7,7";
  RuntimeRig s(std::string(c.typed) + "\r\n" + retry + "\r\n");
  EXPECT_EQ(BeginEntry(s.rt.entry, s.rt.editor, s.rt.keys, s.rt.out, kPrompt, *c.items),
            LineEnd::Entered);
  std::vector<uint32_t> stored(static_cast<size_t>(count));
  for (uint32_t& bits : stored) {
    float value = 0.0F;
    StoreSingle(s.rt.entry, value);
    bits = std::bit_cast<uint32_t>(value);
  }
  EndEntry(s.rt.entry);

  std::string expected = testing::kFirst + c.typed + "\r\n";
  if (c.outcome.accepted) {
    EXPECT_EQ(stored, c.outcome.bits);
  } else {
    if (!c.outcome.error_line.empty()) expected += "\r\n" + c.outcome.error_line;
    expected += "\r\nRedo from start\r\n" + testing::kFirst + retry + "\r\n";
    EXPECT_EQ(stored, std::vector<uint32_t>(static_cast<size_t>(count), kSeven));
  }
  EXPECT_EQ(s.output.bytes, expected);
}

TEST(NumberEntry, TypedLineIsAcceptedOrAskedAgain) {
  const EntryCase cases[] = {
      // Accepted: one number, blanks around it and inside it passed over.
      {"3", &kOneSingle, Accepted({0x40400000})},
      {"  12  ", &kOneSingle, Accepted({0x41400000})},
      {"1 2", &kOneSingle, Accepted({0x41400000})},
      {"-7", &kOneSingle, Accepted({0xC0E00000})},
      {"1.5D3", &kOneSingle, Accepted({0x44BB8000})},
      {"&HFFFF", &kOneSingle, Accepted({0xBF800000})},
      {"12%", &kOneSingle, Accepted({0x41400000})},
      // An empty line and a line of blanks are 0.
      {"", &kOneSingle, Accepted({kZero})},
      {"   ", &kOneSingle, Accepted({kZero})},
      // Text behind the number, or a field too many: "Redo from start" alone.
      {"12X", &kOneSingle, Redo()},
      {"abc", &kOneSingle, Redo()},
      {"\"5\"", &kOneSingle, Redo()},
      {"12,5", &kOneSingle, Redo()},
      {"12,", &kOneSingle, Redo()},
      {",12", &kOneSingle, Redo()},
      // The conversion's errors: their message first.
      {"1E39", &kOneSingle, Redo("Overflow")},
      {"&H123456789", &kOneSingle, Redo("Overflow")},
      {"32768%", &kOneSingle, Redo("Type mismatch")},
      {"1E400%", &kOneSingle, Redo("Type mismatch")},
      // Two items: one field each, separated by a comma.
      {"1,2", &kTwoSingles, Accepted({0x3F800000, 0x40000000})},
      {" 1 , 2 ", &kTwoSingles, Accepted({0x3F800000, 0x40000000})},
      {",", &kTwoSingles, Accepted({kZero, kZero})},
      {"1", &kTwoSingles, Redo()},
      {"1;2", &kTwoSingles, Redo()},
      {"1,2,3", &kTwoSingles, Redo()},
      {"1,1E39", &kTwoSingles, Redo("Overflow")},
      {"1E39,X", &kTwoSingles, Redo("Overflow")},
  };
  for (const EntryCase& c : cases) ExpectEntry(c);
}

// Bit 0 of the item list's flags drops the "? " behind the prompt, bit 1 the line end behind the
// typed line; each on its own.
TEST(NumberEntry, ItemListFlagsDropTheQuestionMarkAndTheLineEnd) {
  const std::string prompt(kPrompt);
  const struct {
    uint8_t flags;
    std::string expected;
  } cases[] = {
      {0, prompt + "? 3\r\n"},
      {1, prompt + "3\r\n"},
      {2, prompt + "? 3"},
      {3, prompt + "3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.flags));
    RuntimeRig s("3\r\n");
    const EntryItemList items{2, c.flags, {kItemSingle}};
    EXPECT_EQ(BeginEntry(s.rt.entry, s.rt.editor, s.rt.keys, s.rt.out, kPrompt, items),
              LineEnd::Entered);
    EndEntry(s.rt.entry);
    EXPECT_EQ(s.output.bytes, c.expected);
  }
}

}  // namespace
}  // namespace kestrel
