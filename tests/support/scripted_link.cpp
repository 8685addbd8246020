// SPDX-License-Identifier: MIT
#include "support/scripted_link.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kestrel::testing {

void ScriptedLink::Write(const char* bytes, size_t count) {
  written.append(bytes, count);
  ++writes;
}

InputWait ScriptedLink::Read(uint8_t* into, size_t room, int timeout_ms, size_t& got) {
  if (interruptions > 0) {
    --interruptions;
    return InputWait::Interrupted;
  }
  // An empty chunk is a pause of kPauseMs: a wait with a limit ends in it (a wait of 0 leaves it
  // for the next), one without a limit goes past it.
  while (!input.empty() && input.front().empty() && timeout_ms < 0) {
    input.pop_front();
    now_ms += kPauseMs;
  }
  if (input.empty() || input.front().empty()) {
    if (!input.empty() && timeout_ms > 0) input.pop_front();
    if (timeout_ms < 0) return InputWait::Gone;
    now_ms += timeout_ms;
    return InputWait::TimedOut;
  }
  std::string& chunk = input.front();
  got = std::min(room, chunk.size());
  std::memcpy(into, chunk.data(), got);
  chunk.erase(0, got);
  if (chunk.empty()) input.pop_front();
  return InputWait::Got;
}

LinkStart ScriptedLink::Begin() {
  ++begins;
  return start;
}

bool ScriptedLink::ReadSize(int& rows_now, int& columns_now) {
  if (rows == 0 || columns == 0) return false;
  rows_now = rows;
  columns_now = columns;
  return true;
}

void ScriptedLink::DropPendingInput() {
  ++drops;
  input.clear();
}

void ScriptedLink::NoteScreen(const ScreenNotes& notes_now) {
  notes = notes_now;
  ++notes_given;
}

std::string ScriptedLink::TakeWritten() { return std::exchange(written, ""); }

}  // namespace kestrel::testing
