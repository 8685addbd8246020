// Console text output: the print position, the fit rule, and the redirected output stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kestrel {

struct Runtime;

enum class PrintSeparator { StayOnLine, EndLine };

struct PrintState {
  uint8_t line_width = 80;    // positions in a line; the screen's start may make it 40
  uint8_t stream_column = 1;  // 1-based column of redirected output, counted modulo 256
};

void PrintString(Runtime& rt, std::string_view text, PrintSeparator separator);
void PrintSingle(Runtime& rt, float value, PrintSeparator separator);
void WriteText(Runtime& rt, std::string_view text);
void WriteChar(Runtime& rt, uint8_t c);
void WriteLineEnd(Runtime& rt);
// Hands what standard output has gathered to the system: before the program waits for a key
// or a byte, and at the end.
void FlushStandardOutput(Runtime& rt);
// Starts a new line first when an item of `length` characters does not fit on this one.
void FitItem(Runtime& rt, size_t length);
int GetPrintColumn(const Runtime& rt);
int GetLineWidth(const Runtime& rt);
void ResetPrintState(Runtime& rt);

}  // namespace kestrel
