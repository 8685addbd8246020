// SPDX-License-Identifier: MIT
// The Windows console as the link of the screen encoder: the same control
// sequences as on a Linux terminal, drawn by the console's virtual-terminal
// mode and written as UTF-16, so the glyphs show whatever the console's code
// page; keys read as console key events and handed on as the bytes a terminal
// sends for them. The size and the cursor come from the console's screen
// buffer: the link answers the encoder's questions itself, the console is never
// asked.
#pragma once

#include <cstddef>
#include <cstdint>

#include "terminal_encoding/terminal_link.h"
#include "windows/handle_streams.h"

namespace kestrel::windows {

// The console's settings as found, put back at the end of the run.
struct SavedConsole {
  bool saved = false;
  uint32_t input_mode = 0;
  uint32_t output_mode = 0;
  uint32_t cursor_size = 25;  // percent of the cell
  bool cursor_visible = true;
};

class ConsoleLink final : public TerminalLink {
 public:
  ConsoleLink() = default;
  ConsoleLink(const ConsoleLink&) = delete;
  ConsoleLink& operator=(const ConsoleLink&) = delete;

  // Opens the console the process is attached to; false when it has none.
  // Without reads_keys (standard input redirected) the console only shows the
  // screen: its input is left alone.
  bool Open(bool reads_keys);

  void Write(const char* bytes, size_t count) override;
  InputWait Read(uint8_t* into, size_t room, int timeout_ms, size_t& got) override;
  long NowMs() override;
  LinkStart Begin() override { return Begin(true); }
  // The console's settings for the run; with sequences, the virtual-terminal mode.
  LinkStart Begin(bool sequences);
  bool ReadSize(int& rows, int& columns) override;
  bool TakeResizeEvent() override;
  bool TakeContinueEvent() override { return false; }  // a Windows process is never stopped
  void DropPendingInput() override;
  void NoteScreen(const ScreenNotes& notes) override { notes_ = notes; }
  void End() override;

  // True when the console shows the control sequences it is sent, or keeps them in its screen
  // buffer, as text: wine's console passes them on to its terminal but counts them as text,
  // so its own picture of the screen, which it draws again, goes wrong. Asked with a sequence
  // that changes nothing on a console that takes it (the colours reset); where it came out as
  // text, the cells it took are written back and the cursor put back.
  bool KeepsSequencesAsText();
  // The user's cursor as found at the start, again.
  void PutBackCursor();
  Handle output() const { return output_; }

  // For a console event or a crash that ends the process, from whatever thread:
  // the screen's state undone and the console's settings put back. Later calls
  // do nothing.
  void RestoreAbruptly();

 private:
  static constexpr size_t kPendingSize = 512;

  void WriteText(const char* bytes, size_t count);
  void WriteWide(const wchar_t* text, size_t count);
  void QueueCursorReport();
  void Queue(const uint8_t* bytes, size_t count);
  void TakeEvents();
  void PutBack();

  Handle input_ = nullptr;
  Handle output_ = nullptr;
  bool reads_keys_ = true;
  bool sequences_ = false;  // the screen is drawn with control sequences
  bool ended_ = false;
  bool resized_ = false;
  volatile long restoring_ = 0;
  SavedConsole saved_;
  ScreenNotes notes_;
  // Bytes for the encoder that are already known: answers, and keys that did
  // not fit.
  uint8_t pending_[kPendingSize] = {};
  size_t pending_start_ = 0;
  size_t pending_end_ = 0;
  // The start of a UTF-8 character that the last write cut off.
  char carried_[4] = {};
  size_t carried_length_ = 0;
};

}  // namespace kestrel::windows
