// SPDX-License-Identifier: MIT
#include "windows/process_end.h"

#include <atomic>

namespace kestrel::windows {
namespace {

// Atomic because the system runs a console event's handler on a thread of its own, which may read
// these while main is still setting them.
std::atomic<HandleSink*> noted_output{nullptr};
std::atomic<ConsoleLink*> noted_console{nullptr};
std::atomic<bool> keys_from_console{false};

}  // namespace

void NoteStandardOutput(HandleSink* sink) { noted_output.store(sink); }

void NoteConsole(ConsoleLink* console, bool keys_read) {
  // Stored before the pointer, so a thread that sees the console noted also sees this flag's
  // value.
  keys_from_console.store(keys_read);
  noted_console.store(console);
}

bool ConsoleKeysRead() { return keys_from_console.load(); }

void AbruptEnd(bool flush_output) {
  HandleSink* output = noted_output.load();
  if (flush_output && output != nullptr) output->FlushFromEvent();
  ConsoleLink* console = noted_console.load();
  if (console != nullptr) console->RestoreAbruptly();
}

}  // namespace kestrel::windows
