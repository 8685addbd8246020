// SPDX-License-Identifier: MIT
// Console text output: the print position, the fit rule, and the redirected output stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console_out/routing.h"
#include "console_out/screen_driver.h"
#include "ports/byte_stream.h"

namespace kestrel {

enum class PrintSeparator { StayOnLine, EndLine };

// LineWidth is the screen driver's, which sets it at start.
struct PrintState {
  uint8_t stream_column = 1;  // 1-based column of redirected output, counted modulo 256
};

// What console output works on: the print state, standard output and the screen, and the
// routing that says which of the two shows the text.
struct ConsoleOutput {
  PrintState print;
  ByteSink* sink = nullptr;  // standard output
  ScreenDriver* screen = nullptr;
  const Routing* routing = nullptr;
};

void PrintString(ConsoleOutput& out, std::string_view text, PrintSeparator separator);
void PrintSingle(ConsoleOutput& out, float value, PrintSeparator separator);
void WriteText(ConsoleOutput& out, std::string_view text);
void WriteChar(ConsoleOutput& out, uint8_t c);
void WriteLineEnd(ConsoleOutput& out);
// Hands what standard output has gathered to the system: before the program waits for a key
// or a byte, and at the end.
void FlushStandardOutput(ConsoleOutput& out);
// Starts a new line first when an item of `length` characters does not fit on this one.
void FitItem(ConsoleOutput& out, size_t length);
int GetPrintColumn(const ConsoleOutput& out);
int GetLineWidth(const ConsoleOutput& out);
void ResetPrintState(ConsoleOutput& out);

}  // namespace kestrel
