// SPDX-License-Identifier: MIT
// A terminal link for tests of the screen encoder, with no device behind it: what is written is
// kept, input comes from a script of chunks, and the clock moves only when a read waits for
// input that the script does not hold, by the whole of its timeout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "terminal_encoding/terminal_link.h"

namespace kestrel::testing {

class ScriptedLink final : public TerminalLink {
 public:
  void Write(const char* bytes, size_t count) override;
  InputWait Read(uint8_t* into, size_t room, int timeout_ms, size_t& got) override;
  long NowMs() override { return now_ms; }
  LinkStart Begin() override;
  bool ReadSize(int& rows_now, int& columns_now) override;
  bool TakeResizeEvent() override { return Take(resized); }
  bool TakeContinueEvent() override { return Take(continued); }
  void DropPendingInput() override;
  void NoteScreen(const ScreenNotes& notes_now) override;
  void End() override { ++ends; }

  // What the encoder wrote, and in how many calls.
  std::string written;
  int writes = 0;
  // Each read takes (up to its room of) the first chunk; an empty script times out, or is
  // the terminal gone for a read without a time limit. An empty chunk is a pause of kPauseMs:
  // a read with a time limit that meets it times out in it, one without goes past it. The
  // first `interruptions` reads are cut short.
  static constexpr long kPauseMs = 1000;
  std::deque<std::string> input;
  int interruptions = 0;
  long now_ms = 1000;
  // The device: its size (0 x 0 when it does not know it), its settings, its events.
  int rows = 25;
  int columns = 80;
  LinkStart start{true, true};
  int begins = 0;
  bool resized = false;
  bool continued = false;
  int drops = 0;
  ScreenNotes notes;
  int notes_given = 0;
  int ends = 0;

  // What was written since the last call.
  std::string TakeWritten();

 private:
  static bool Take(bool& flag) {
    bool was = flag;
    flag = false;
    return was;
  }
};

}  // namespace kestrel::testing
