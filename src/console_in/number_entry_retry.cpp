// SPDX-License-Identifier: MIT
// Number entry's fast way after a refused line, on redirected output.
//
// Contract: WriteRetryPrepared writes the same bytes to standard output, in the same order, and
// leaves the same print state as WriteRetryText (number_entry.cpp) for every error, prompt,
// item list and print state before it. It rests on this: the text starts with a line end, so
// neither its bytes nor the column behind it depend on what came before; for one question they
// depend only on the error. Guarded by tests/unit/console_in/number_entry_retry_test.cpp (both
// ways for every error, after every column, one refusal after another).
#include <type_traits>

#include "console_in/number_entry_retry.h"

namespace kestrel::number_entry {
namespace {

// Gathers what console output writes to standard output, as far as it fits; `length` counts
// every byte, so a text too long to keep shows.
class RunRecorder final : public ByteSink {
 public:
  explicit RunRecorder(PreparedRetry& retry) : retry_(retry) {}
  void Put(uint8_t byte) override {
    if (retry_.length < PreparedRetry::kCapacity) retry_.bytes[retry_.length] = byte;
    ++retry_.length;
  }

 private:
  PreparedRetry& retry_;
};

// The recording lies on a frame that a fault's error report may leave by a jump at the end of
// the run: it needs no destructor (program/runtime.h).
static_assert(std::is_trivially_destructible_v<RunRecorder>);

bool Kept(const PreparedRetry& retry) {
  return retry.length != 0 && retry.length <= PreparedRetry::kCapacity;
}

// Makes the text for `error` by the plain calls, into the recording; true when it was kept.
bool Prepare(const ConsoleOutput& out, MessageId error, std::string_view prompt,
             const EntryItemList& items, PreparedRetry& retry) {
  retry.error = error;
  retry.length = 0;
  RunRecorder recorder(retry);
  ConsoleOutput recording = out;
  recording.sink = &recorder;
  WriteRetryText(recording, error, prompt, items);
  retry.print_after = recording.print;
  return Kept(retry);
}

}  // namespace

void WriteRetryPrepared(ConsoleOutput& out, MessageId error, std::string_view prompt,
                        const EntryItemList& items, PreparedRetry& retry) {
  bool ready = Kept(retry) && retry.error == error;
  if (!out.routing->text_to_stream || (!ready && !Prepare(out, error, prompt, items, retry))) {
    WriteRetryText(out, error, prompt, items);
    return;
  }
  out.sink->PutRun(retry.bytes, retry.length);
  out.print = retry.print_after;
}

}  // namespace kestrel::number_entry
