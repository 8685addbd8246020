// SPDX-License-Identifier: MIT
#include "console_out/report_channel.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace kestrel {

// Sends message text, line ends and bells either to the sink or to the screen, asking
// routing->text_to_stream on each call; text goes through DirectConsoleOut a byte at a time.
void DirectConsoleOut(ConsoleOutput& out, uint8_t byte) {
  if (out.routing->text_to_stream) {
    out.sink->Put(byte);
  } else {
    ScreenDirectChar(*out.screen, byte);
  }
}

void DirectConsoleLineEnd(ConsoleOutput& out) {
  DirectConsoleOut(out, '\r');
  DirectConsoleOut(out, '\n');
}

void PrintMessage(ConsoleOutput& out, MessageId id) {
  // An id without a class, such as 0x0006, is looked up as 0x1006.
  std::optional<std::string_view> text = LookUpMessage(WithStatementClass(id));
  if (!text) text = LookUpMessage(message::kUnprintableError);
  for (char c : *text) DirectConsoleOut(out, static_cast<uint8_t>(c));
}

void SoundBell(ConsoleOutput& out) {
  if (out.routing->text_to_stream) {
    DirectConsoleOut(out, 7);
  } else {
    // Unlike ScreenDirectChar with byte 7, ScreenBell does not mark the screen used, so a bell
    // alone sets no scroll region.
    ScreenBell(*out.screen);
  }
}

void SoundBells(ConsoleOutput& out, int count) {
  static constexpr uint8_t kBells[] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
                                       7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
  if (!out.routing->text_to_stream) {
    for (int i = 0; i < count; ++i) SoundBell(out);
    return;
  }
  // 70 bells go out as runs of 32, 32 and 6; a count of zero or less writes nothing.
  for (int left = count; left > 0; left -= static_cast<int>(sizeof kBells)) {
    out.sink->PutRun(kBells, std::min<size_t>(static_cast<size_t>(left), sizeof kBells));
  }
}

}  // namespace kestrel
