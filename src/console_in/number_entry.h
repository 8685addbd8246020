// Number entry: a prompt, one line, its values, and "Redo from start" until a line is accepted.
#pragma once

#include <cstdint>
#include <string_view>

namespace kestrel {

struct Runtime;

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

void BeginEntry(Runtime& rt, std::string_view prompt, const EntryItemList& items);
void StoreSingle(Runtime& rt, float& target);
void EndEntry(Runtime& rt);

}  // namespace kestrel
