// SPDX-License-Identifier: MIT
// Standard input read while a terminal shows the screen.
#pragma once

#include "ports/byte_stream.h"
#include "ports/screen_backend.h"

namespace kestrel {

// What has been gathered for the screen is written out before each read of the input, which
// may wait. A byte the input has already read ahead is taken without one.
class FlushingSource final : public ByteSource {
 public:
  FlushingSource(ByteSource& input, ScreenBackend& screen) : input_(input), screen_(screen) {}
  int Get() override {
    if (input_.ReadAhead() == input_.ReadAheadEnd()) screen_.Flush();
    return input_.Next();
  }
  void GiveBackUnread() override { input_.GiveBackUnread(); }

 private:
  ByteSource& input_;
  ScreenBackend& screen_;
};

}  // namespace kestrel
