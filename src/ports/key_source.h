// SPDX-License-Identifier: MIT
// The terminal's input bytes, as key input reads them.
#pragma once

namespace kestrel {

class KeySource {
 public:
  virtual ~KeySource() = default;
  // The next byte; waits at most timeout_ms (a negative timeout waits for good). Returns -1
  // when nothing came in time, -2 when the terminal is gone.
  virtual int ReadByte(int timeout_ms) = 0;
  // Drops every byte typed ahead.
  virtual void DiscardInput() = 0;
};

}  // namespace kestrel
