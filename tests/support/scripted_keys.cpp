/*
 * Plays typed bytes and pauses back in order from one queue, so a test decides what each read
 * finds.
 */
#include "support/scripted_keys.h"

namespace kestrel::testing {

void ScriptedKeys::Type(std::string_view bytes) {
  // Through unsigned char, byte 0xFF becomes 255 and cannot be taken for kPause, which is -1.
  for (char c : bytes) script_.push_back(static_cast<unsigned char>(c));
}

void ScriptedKeys::Pause() { script_.push_back(kPause); }

int ScriptedKeys::ReadByte(int timeout_ms) {
  ++reads;
  while (!script_.empty()) {
    int next = script_.front();
    script_.pop_front();
    if (next != kPause) return next;
    if (timeout_ms >= 0) return -1;
  }
  return timeout_ms >= 0 ? -1 : -2;
}

void ScriptedKeys::DiscardInput() {
  ++discards;
  while (!script_.empty() && script_.front() != kPause) script_.pop_front();
}

}  // namespace kestrel::testing
