// SPDX-License-Identifier: MIT
#include "console_in/number_entry.h"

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

void AskAgain(ConsoleOutput& out, MessageId error) {
  if (error != 0) {
    WriteLineEnd(out);
    WriteMessage(out, error);
  }
  WriteLineEnd(out);
  WriteMessage(out, message::kRedoFromStart);
  WriteLineEnd(out);
}

void WritePrompt(ConsoleOutput& out, std::string_view prompt, const EntryItemList& items) {
  WriteText(out, prompt);
  if ((items.flags & kNoQuestionMark) == 0) {
    WriteChar(out, '?');
    WriteChar(out, ' ');
  }
}

// Gathers what console output writes to standard output, up to a fixed size.
class RunRecorder final : public ByteSink {
 public:
  void Put(uint8_t byte) override {
    if (length < sizeof bytes) {
      bytes[length] = byte;
    } else {
      overflowed = true;
    }
    ++length;
  }
  uint8_t bytes[240] = {};
  size_t length = 0;
  bool overflowed = false;
};

// What redirected output gets between a refused line's line end and the next typed line: the
// messages and the prompt again. It starts with a line end, so its bytes and the print column
// behind them are the same for every refusal with the same error; they are made once, by the
// same calls, and then written as one run.
struct RetryText {
  bool ready = false;
  MessageId error = 0;
  RunRecorder run;
  PrintState print_after;
};

void AskAgainAndPrompt(ConsoleOutput& out, MessageId error, std::string_view prompt,
                       const EntryItemList& items, RetryText& retry) {
  if (!out.routing->text_to_stream) {
    AskAgain(out, error);
    WritePrompt(out, prompt, items);
    return;
  }
  if (!retry.ready || retry.error != error) {
    retry.run = RunRecorder{};
    ConsoleOutput recording = out;
    recording.sink = &retry.run;
    AskAgain(recording, error);
    WritePrompt(recording, prompt, items);
    retry.print_after = recording.print;
    retry.error = error;
    retry.ready = !retry.run.overflowed;
    if (!retry.ready) {
      AskAgain(out, error);
      WritePrompt(out, prompt, items);
      return;
    }
  }
  out.sink->PutRun(retry.run.bytes, retry.run.length);
  out.print = retry.print_after;
}

}  // namespace

LineEnd BeginEntry(EntryState& entry, LineEditor& editor, KeyInput& keys, ConsoleOutput& out,
                   std::string_view prompt, const EntryItemList& items) {
  entry.item_count = items.count - 1;
  entry.next_value = 0;
  RetryText retry;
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
    AskAgainAndPrompt(out, error, prompt, items, retry);
  }
}

void StoreSingle(EntryState& entry, float& target) { target = entry.values[entry.next_value++]; }

void EndEntry(EntryState& entry) { entry = EntryState{}; }

}  // namespace kestrel
