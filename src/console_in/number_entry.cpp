#include "console_in/number_entry.h"

#include "console_in/line_editor.h"
#include "console_out/console_output.h"
#include "console_out/screen_driver.h"
#include "numeric/convert_field.h"
#include "program/runtime.h"

namespace kestrel {
namespace {

constexpr uint8_t kNoQuestionMark = 0x01;
constexpr uint8_t kNoLineEnd = 0x02;

// Writes a message's text through console output; an id without a text writes nothing.
void WriteMessage(Runtime& rt, MessageId id) {
  std::optional<std::string_view> text = LookUpMessage(WithStatementClass(id));
  if (text) WriteText(rt, *text);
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
bool ConvertLine(Runtime& rt, MessageId& error) {
  const uint8_t* line = rt.editor.buffer;
  int position = 0;
  for (int item = 0; item < rt.entry.item_count; ++item) {
    ConversionResult field = ConvertField(line, position);
    if (field.error != ConversionError::None) {
      error = MessageForConversionError(field.error);
      return false;
    }
    rt.entry.values[item] = field.value;
    position = field.position;
    bool last = item + 1 == rt.entry.item_count;
    if (last) return field.next == 0;
    if (field.next != ',') return false;
  }
  return true;
}

void AskAgain(Runtime& rt, MessageId error) {
  if (error != 0) {
    WriteLineEnd(rt);
    WriteMessage(rt, error);
  }
  WriteLineEnd(rt);
  WriteMessage(rt, message::kRedoFromStart);
  WriteLineEnd(rt);
}

}  // namespace

void BeginEntry(Runtime& rt, std::string_view prompt, const EntryItemList& items) {
  EntryState& entry = rt.entry;
  entry.item_count = items.count - 1;
  entry.next_value = 0;
  for (;;) {
    WriteText(rt, prompt);
    if ((items.flags & kNoQuestionMark) == 0) {
      WriteChar(rt, '?');
      WriteChar(rt, ' ');
    }
    ReadLine(rt);
    if ((items.flags & kNoLineEnd) == 0) {
      WriteLineEnd(rt);
      // The screen showed the typing, so it moves to a new row as well.
      if (rt.output_redirected && !rt.input_redirected) ScreenPutChar(rt, '\r');
    }
    MessageId error = 0;
    if (ConvertLine(rt, error)) {
      FlushScreen(rt);
      return;
    }
    AskAgain(rt, error);
  }
}

void StoreSingle(Runtime& rt, float& target) {
  EntryState& entry = rt.entry;
  target = entry.values[entry.next_value++];
}

void EndEntry(Runtime& rt) { rt.entry = EntryState{}; }

}  // namespace kestrel
