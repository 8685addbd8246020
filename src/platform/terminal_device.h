// SPDX-License-Identifier: MIT
// The terminal device on Linux: its descriptor, its termios settings, the reads and writes,
// and the signals that tell of a resize or a stop. It is the link the screen encoder draws and
// reads keys through.
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>

#include "ports/system_services.h"
#include "terminal_encoding/screen_encoder.h"
#include "terminal_encoding/terminal_link.h"

namespace kestrel {

// How much the terminal was asked to take: write calls and bytes.
struct TerminalStats {
  long writes = 0;
  long bytes = 0;
};

class TerminalDevice final : public TerminalLink {
 public:
  TerminalDevice() = default;
  ~TerminalDevice() override = default;
  TerminalDevice(const TerminalDevice&) = delete;
  TerminalDevice& operator=(const TerminalDevice&) = delete;

  // Takes standard output when it is a terminal, else standard input; false when neither is.
  bool Open(const StandardHandles& handles);
  // Takes fd, which must be a terminal. Without reads_keys (standard input redirected) the
  // terminal only shows the screen: no echo and no line editing, its signal keys left on.
  bool Open(int fd, bool reads_keys = true);

  void Write(const char* bytes, size_t count) override;
  InputWait Read(uint8_t* into, size_t room, int timeout_ms, size_t& got) override;
  long NowMs() override;
  LinkStart Begin() override;
  bool ReadSize(int& rows, int& columns) override;
  bool TakeResizeEvent() override;
  bool TakeContinueEvent() override;
  void DropPendingInput() override;
  void NoteScreen(const ScreenNotes& notes) override;
  void End() override;

  const TerminalStats& stats() const { return stats_; }
  // What the screen encoder must know of this terminal: its character set (from the locale)
  // and its kind (from TERM), as found when it was opened.
  const EncoderOptions& encoder_options() const { return options_; }
  // The terminal's erase character as found before raw mode (what its Backspace key sends);
  // 0 when it has none, 0x7F (the usual one) when raw mode was never entered.
  uint8_t erase_character() const { return raw_ ? saved_.c_cc[VERASE] : 0x7F; }

 private:
  void Take(int fd, bool reads_keys);
  void UndoCookedEnter(uint8_t* bytes, size_t count);

  int opened_fd_ = -1;  // the standard handle the terminal was found on
  int fd_ = -1;         // that handle, or the same terminal opened again both ways
  bool raw_ = false;
  bool reads_keys_ = true;
  bool ended_ = false;
  EncoderOptions options_;
  termios saved_{};
  termios ours_{};          // the settings of the run, as the terminal holds them
  size_t cooked_left_ = 0;  // bytes still to read that were queued under the cooked settings
  size_t ready_ = 0;        // bytes the terminal said it holds and that are not read yet
  TerminalStats stats_;
};

}  // namespace kestrel
