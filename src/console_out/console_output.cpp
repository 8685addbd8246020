#include "console_out/console_output.h"

#include <cstring>

#include "console_out/screen_driver.h"
#include "numeric/number_format.h"
#include "program/runtime.h"

namespace kestrel {
namespace {

// Redirected output does not wrap; only line ends, tabs and the page controls move the column.
void WriteStreamChar(Runtime& rt, uint8_t c) {
  uint8_t& column = rt.print.stream_column;
  switch (c) {
    case '\n':
    case '\r': {
      static constexpr uint8_t kLineEnd[] = {'\r', '\n'};
      rt.standard_output->PutRun(kLineEnd, 2);
      column = 1;
      return;
    }
    case 0x0B:
    case 0x0C:
      rt.standard_output->Put(c);
      column = 1;
      return;
    case '\t':
      rt.standard_output->Put(c);
      column = static_cast<uint8_t>((column + 7) / 8 * 8 + 1);  // the next 8k + 1 past column
      return;
    default:
      rt.standard_output->Put(c);
      ++column;
      return;
  }
}

// The bytes that only move the column by one, written as a run.
bool AdvancesByOne(uint8_t c) { return c < '\t' || c > '\r'; }  // tab, LF, VT, FF, CR

// True when one of 8 bytes is one of those, that is lies between 8 and 14 (the word-at-a-time
// test for a byte between m and n, exact for m and n up to 128).
bool HasColumnControl(uint64_t word) {
  constexpr uint64_t kOnes = ~uint64_t{0} / 255;
  uint64_t low7 = word & (kOnes * 127);
  return ((kOnes * (127 + 14) - low7) & ~word & (low7 + kOnes * (127 - 8)) & (kOnes * 128)) != 0;
}

// How far from `from` the bytes only advance the column, eight at a time while they can.
size_t EndOfPlainRun(const uint8_t* chars, size_t from, size_t count) {
  size_t end = from;
  for (uint64_t word; end + 8 <= count; end += 8) {
    std::memcpy(&word, chars + end, 8);
    if (HasColumnControl(word)) break;
  }
  while (end < count && AdvancesByOne(chars[end])) ++end;
  return end;
}

void WriteStreamText(Runtime& rt, const uint8_t* chars, size_t count) {
  size_t i = 0;
  while (i < count) {
    size_t end = EndOfPlainRun(chars, i, count);
    if (end > i) {
      rt.standard_output->PutRun(chars + i, end - i);
      rt.print.stream_column = static_cast<uint8_t>(rt.print.stream_column + (end - i));
    }
    if (end < count) WriteStreamChar(rt, chars[end++]);
    i = end;
  }
}

void EndItem(Runtime& rt, PrintSeparator separator) {
  if (separator == PrintSeparator::EndLine) {
    WriteLineEnd(rt);
    ResetPrintState(rt);
  }
  FlushScreen(rt);
}

}  // namespace

int GetPrintColumn(const Runtime& rt) {
  return rt.output_redirected ? rt.print.stream_column - 1 : rt.screen.cursor_column - 1;
}

int GetLineWidth(const Runtime& rt) { return rt.print.line_width; }

void ResetPrintState(Runtime&) {
  // The program never changes its output device or item routines, so there is nothing to undo.
}

void WriteChar(Runtime& rt, uint8_t c) {
  if (rt.output_redirected) {
    WriteStreamChar(rt, c);
  } else {
    ScreenPutChar(rt, c);
  }
}

void WriteLineEnd(Runtime& rt) { WriteChar(rt, '\r'); }

void WriteText(Runtime& rt, std::string_view text) {
  const auto* chars = reinterpret_cast<const uint8_t*>(text.data());
  if (!rt.output_redirected) {
    ScreenWriteRun(rt, chars, text.size());
    return;
  }
  WriteStreamText(rt, chars, text.size());
}

void FlushStandardOutput(Runtime& rt) {
  if (rt.standard_output != nullptr) rt.standard_output->Flush();
}

void FitItem(Runtime& rt, size_t length) {
  int column = GetPrintColumn(rt);
  int room = GetLineWidth(rt) - column;
  bool fits = length < 256 && static_cast<int>(length) <= room;
  if (!fits && column > 0) WriteLineEnd(rt);
}

void PrintString(Runtime& rt, std::string_view text, PrintSeparator separator) {
  FitItem(rt, text.size());
  WriteText(rt, text);
  EndItem(rt, separator);
}

void PrintSingle(Runtime& rt, float value, PrintSeparator separator) {
  NumberText number = FormatSingle(value);
  char item[kMaxNumberText + 1];
  for (int i = 0; i < number.length; ++i) item[i] = number.chars[i];
  item[number.length] = ' ';
  std::string_view text(item, number.length + 1u);
  FitItem(rt, text.size());
  WriteText(rt, text);
  EndItem(rt, separator);
}

}  // namespace kestrel
