// SPDX-License-Identifier: MIT
// The terminal: the Linux terminal device with the screen encoder drawing through it. The
// encoder is the screen backend and the key source of a run on a terminal.
#pragma once

#include <cstdint>

#include "platform/terminal_device.h"
#include "ports/system_services.h"
#include "terminal_encoding/screen_encoder.h"

namespace kestrel {

// Not polymorphic itself: every vtable is relocated data at start-up, and the program's must
// fit in one page (bench/README.md).
class Terminal {
 public:
  Terminal() : encoder_(device_) {}
  ~Terminal() { encoder_.Release(); }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Takes standard output when it is a terminal, else standard input; false when neither is.
  bool Open(const StandardHandles& handles) { return Configured(device_.Open(handles)); }
  // Takes fd, which must be a terminal. Without reads_keys (standard input redirected) the
  // terminal only shows the screen: no echo and no line editing, its signal keys left on.
  bool Open(int fd, bool reads_keys = true) { return Configured(device_.Open(fd, reads_keys)); }

  // The screen backend and key source.
  ScreenEncoder& encoder() { return encoder_; }
  const TerminalStats& stats() const { return device_.stats(); }
  bool utf8() const { return encoder_.utf8(); }
  uint8_t erase_character() const { return device_.erase_character(); }

 private:
  bool Configured(bool opened) {
    if (opened) encoder_.Configure(device_.encoder_options());
    return opened;
  }

  TerminalDevice device_;  // first: the encoder holds it
  ScreenEncoder encoder_;
};

}  // namespace kestrel
