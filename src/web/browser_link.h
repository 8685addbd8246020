// SPDX-License-Identifier: MIT
// The terminal widget of the page (xterm.js) as the screen encoder's link: the encoder's bytes
// go to the widget as they would go to a Linux terminal, and what the widget sends (keys and
// its answers to the encoder's questions) comes back the same way.
#pragma once

#include "terminal_encoding/terminal_link.h"

namespace kestrel::web {

class BrowserLink final : public TerminalLink {
 public:
  void Write(const char* bytes, size_t count) override;
  InputWait Read(uint8_t* into, size_t room, int timeout_ms, size_t& got) override;
  long NowMs() override;
  // The widget has no settings to take: it sends each key as it is typed, without echo.
  LinkStart Begin() override;
  bool ReadSize(int& rows, int& columns) override;
  bool TakeResizeEvent() override;
  // A page is never stopped and continued.
  bool TakeContinueEvent() override { return false; }
  void DropPendingInput() override;
  // Nothing ends a run in the page abruptly: there is nothing to undo then.
  void NoteScreen(const ScreenNotes&) override {}
  void End() override {}
};

}  // namespace kestrel::web
