// SPDX-License-Identifier: MIT
#include "console_in/number_entry.h"

#include "console_in/number_entry_retry.h"
#include "console_out/messages.h"
#include "console_out/screen_driver.h"
#include "numeric/convert_field.h"

namespace kestrel {
namespace {

constexpr uint8_t kNoQuestionMark = 0x01;
constexpr uint8_t kNoLineEnd = 0x02;

// Writes a message's text through console output; an id without a text writes nothing.
void WriteMessage(ConsoleOutput& out, MessageId id) {
  std::optional<std::string_view> text = LookUpMessage(WithStatementClass(id));
  if (text) WriteText(out, *text);
}

// The one place where a conversion error becomes the message printed before "Redo from start".
MessageId MessageForConversionError(ConversionError error) {
  switch (error) {
    case ConversionError::Overflow:
      return message::kOverflow;
    case ConversionError::TypeMismatch:
      return message::kTypeMismatch;
    case ConversionError::None:
      break;
  }
  return 0;
}

// Converts the typed line into the entry's values. Returns true when the line is accepted.
// The conversion hands its errors back in its result rather than raising them, so this is where
// they are intercepted: one comes back in `error` and never reaches the error report.
bool ConvertLine(EntryState& entry, const LineEditor& editor, MessageId& error) {
  const uint8_t* line = editor.buffer;
  int position = 0;
  for (int item = 0; item < entry.item_count; ++item) {
    ConversionResult field = ConvertField(line, position);
    if (field.error != ConversionError::None) {
      error = MessageForConversionError(field.error);
      return false;
    }
    entry.values[item] = field.value;
    position = field.position;
    bool last = item + 1 == entry.item_count;
    if (last) return field.next == 0;
    if (field.next != ',') return false;
  }
  return true;
}

}  // namespace

namespace number_entry {

void WriteRetryText(ConsoleOutput& out, MessageId error, std::string_view prompt,
                    const EntryItemList& items) {
  if (error != 0) {
    WriteLineEnd(out);
    WriteMessage(out, error);
  }
  WriteLineEnd(out);
  WriteMessage(out, message::kRedoFromStart);
  WriteLineEnd(out);
  WritePrompt(out, prompt, items);
}

void WritePrompt(ConsoleOutput& out, std::string_view prompt, const EntryItemList& items) {
  WriteText(out, prompt);
  if ((items.flags & kNoQuestionMark) == 0) {
    WriteChar(out, '?');
    WriteChar(out, ' ');
  }
}

}  // namespace number_entry

using number_entry::PreparedRetry;
using number_entry::WritePrompt;

LineEnd BeginEntry(EntryState& entry, LineEditor& editor, KeyInput& keys, ConsoleOutput& out,
                   std::string_view prompt, const EntryItemList& items) {
  entry.item_count = items.count - 1;
  entry.next_value = 0;
  // What follows a refusal is prepared on the first and written as one run on the next ones
  // (number_entry_retry.cpp).
  PreparedRetry retry;
  WritePrompt(out, prompt, items);
  for (;;) {
    LineEnd ending = ReadLine(editor, keys, out);
    if (ending != LineEnd::Entered) return ending;
    if ((items.flags & kNoLineEnd) == 0) {
      WriteLineEnd(out);
      // The screen showed the typing, so it moves to a new row as well.
      if (out.routing->screen_mirrors_line) ScreenPutChar(*out.screen, '\r');
    }
    MessageId error = 0;
    if (ConvertLine(entry, editor, error)) {
      FlushScreen(*out.screen);
      return LineEnd::Entered;
    }
    number_entry::WriteRetryPrepared(out, error, prompt, items, retry);
  }
}

void StoreSingle(EntryState& entry, float& target) { target = entry.values[entry.next_value++]; }

void EndEntry(EntryState& entry) { entry = EntryState{}; }

}  // namespace kestrel
