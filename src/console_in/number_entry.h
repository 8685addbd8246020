// SPDX-License-Identifier: MIT
// Number entry: a prompt, one line, its values, and "Redo from start" until a line is accepted.
#pragma once

#include <cstdint>
#include <string_view>

#include "console_in/key_input.h"
#include "console_in/line_editor.h"
#include "console_out/console_output.h"

namespace kestrel {

inline constexpr int kMaxEntryItems = 8;
inline constexpr uint8_t kItemSingle = 4;

// The constant that describes a question's items, laid out as bytes.
struct EntryItemList {
  uint16_t count;  // the flag byte plus one type byte per item
  uint8_t flags;   // bit 0: no "? "; bit 1: no line end after the typed line
  uint8_t types[kMaxEntryItems];
};

struct EntryState {
  int item_count = 0;
  float values[kMaxEntryItems] = {};
  int next_value = 0;
};

// Asks with prompt until a typed line gives the items' values. Returns Entered then, or how
// the typing ended without a line (Break, the end of input), for the caller to act on.
LineEnd BeginEntry(EntryState& entry, LineEditor& editor, KeyInput& keys, ConsoleOutput& out,
                   std::string_view prompt, const EntryItemList& items);
void StoreSingle(EntryState& entry, float& target);
void EndEntry(EntryState& entry);

}  // namespace kestrel
