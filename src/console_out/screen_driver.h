// The screen driver: the logical cursor, the text window and the bottom row of the terminal.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrel {

struct Runtime;

enum class CursorShape { Hidden, Normal, Insert };

struct ScreenDriver {
  bool present = false;  // a terminal is there to draw on
  bool used = false;     // ScreenUsed: the first-use step has run
  int cursor_row = 1;
  int cursor_column = 1;  // line_width + 1 marks a pending wrap
};

// Learns the terminal's size and cursor; writes nothing.
void StartScreen(Runtime& rt);
void RestoreScreen(Runtime& rt);
void ScreenPutChar(Runtime& rt, uint8_t c);
void ScreenWriteRun(Runtime& rt, const uint8_t* chars, size_t count);
void ScreenNewLine(Runtime& rt);
// Direct console output to the screen: carriage return, line feed and bell as a teletype does.
void ScreenDirectChar(Runtime& rt, uint8_t c);
// Hands what has been gathered for the terminal to it, in one write.
void FlushScreen(Runtime& rt);
// Shut-down's key wait: pending input dropped, one raw read, pending input dropped again.
void WaitForAnyKey(Runtime& rt);

}  // namespace kestrel
