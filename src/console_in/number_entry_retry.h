// SPDX-License-Identifier: MIT
// Inside number entry: what follows a refused line, the plain way and the prepared way, which
// must write the same bytes and leave the same print state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console_in/number_entry.h"
#include "console_out/console_output.h"
#include "console_out/messages.h"

namespace kestrel::number_entry {

// The prompt and, unless the items say otherwise, "? " (number_entry.cpp).
void WritePrompt(ConsoleOutput& out, std::string_view prompt, const EntryItemList& items);

// After a refused line: the conversion's message (error 0: none), "Redo from start" and the
// prompt again, call by call (number_entry.cpp).
void WriteRetryText(ConsoleOutput& out, MessageId error, std::string_view prompt,
                    const EntryItemList& items);

// What WriteRetryText wrote to redirected output for one error, kept for the next refusal
// with the same error; fresh for every question.
struct PreparedRetry {
  static constexpr size_t kCapacity = 240;
  MessageId error = 0;
  size_t length = 0;  // 0: nothing prepared; over kCapacity: too long to keep
  PrintState print_after;
  uint8_t bytes[kCapacity];
};

// The same bytes and print state as WriteRetryText, written as one run once prepared
// (number_entry_retry.cpp).
void WriteRetryPrepared(ConsoleOutput& out, MessageId error, std::string_view prompt,
                        const EntryItemList& items, PreparedRetry& retry);

}  // namespace kestrel::number_entry
