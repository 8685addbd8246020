// SPDX-License-Identifier: MIT
// What the screen encoder needs of the device behind it: bytes both ways, a clock, and the few
// services a terminal device has (its settings, its size, the events of a resize or a stop). A
// platform implements it once for its terminal; the encoder holds no system call of its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "terminal_encoding/terminal_kind.h"

namespace kestrel {

// How a wait for input ended: bytes came, the time ran out, a signal (or the like) cut it
// short, or the terminal takes no more.
enum class InputWait { Got, TimedOut, Interrupted, Gone };

// What the device tells the encoder when it takes the terminal for the run.
struct LinkStart {
  bool taken = false;              // the device's settings are the program's now (raw mode)
  bool carriage_return = true;     // a carriage return reaches the terminal as such
  bool line_feed_returns = false;  // a line feed reaches it as a carriage return and line feed
};

// The part of the screen's state that an abrupt end (a signal, a console event) must undo,
// kept up to date by the encoder for a device that can end abruptly.
struct ScreenNotes {
  bool hidden = false;  // the cursor is hidden
  int style = 0;        // the cursor style set; 0: as found
  int saved_style = 0;  // the style found at start; 0: the terminal's default
  int region_top = 0;   // 0, 0: the whole screen scrolls
  int region_bottom = 0;
  int bottom_row = 0;  // the row of the key line drawn; 0: nothing of ours there
  TerminalKind kind = TerminalKind::Xterm;  // how the cursor style is set
};

class TerminalLink {
 public:
  virtual ~TerminalLink() = default;
  // Hands the bytes to the terminal, all of them unless it is gone.
  virtual void Write(const char* bytes, size_t count) = 0;
  // Waits up to timeout_ms (-1: without limit) for input; on Got, `got` bytes (1 to room) are
  // at `into`.
  virtual InputWait Read(uint8_t* into, size_t room, int timeout_ms, size_t& got) = 0;
  // A monotonic clock in milliseconds, for the deadlines of the terminal's answers.
  virtual long NowMs() = 0;

  // Takes the terminal's settings for the run; later calls do nothing.
  virtual LinkStart Begin() = 0;
  // The size as the device knows it; false when it does not (a size of 0 says so).
  virtual bool ReadSize(int& rows, int& columns) = 0;
  // True once after the terminal changed its size.
  virtual bool TakeResizeEvent() = 0;
  // True once after the program was stopped and continued (others may have drawn meanwhile).
  virtual bool TakeContinueEvent() = 0;
  // Drops the input typed ahead that the device still holds.
  virtual void DropPendingInput() = 0;
  // The screen state to undo should the run end abruptly.
  virtual void NoteScreen(const ScreenNotes& notes) = 0;
  // Puts the device's settings back, once everything has been written; later calls do nothing.
  virtual void End() = 0;
};

}  // namespace kestrel
