// SPDX-License-Identifier: MIT
#include "console_out/console_output.h"

#include "console_out/stream_text.h"
#include "numeric/number_format.h"

namespace kestrel {

// Redirected output does not wrap; only line ends, tabs and the page controls move the column.
void WriteStreamChar(ConsoleOutput& out, uint8_t c) {
  uint8_t& column = out.print.stream_column;
  switch (c) {
    case '\n':
    // Either byte alone becomes the full pair, so a text holding CR and LF together ends two
    // lines.
    case '\r': {
      static constexpr uint8_t kLineEnd[] = {'\r', '\n'};
      out.sink->PutRun(kLineEnd, 2);
      column = 1;
      return;
    }
    case 0x0B:
    case 0x0C:
      out.sink->Put(c);
      column = 1;
      return;
    case '\t':
      out.sink->Put(c);
      // Columns 1 to 8 go to 9, and 9 goes to 17; from 250 the sum is 257, which the cast wraps to
      // 1.
      column = static_cast<uint8_t>((column + 7) / 8 * 8 + 1);  // the next 8k + 1 past column
      return;
    default:
      out.sink->Put(c);
      ++column;
      return;
  }
}

namespace {

// The screen is flushed after an item even when the line stays open.
void EndItem(ConsoleOutput& out, PrintSeparator separator) {
  if (separator == PrintSeparator::EndLine) {
    WriteLineEnd(out);
    ResetPrintState(out);
  }
  FlushScreen(*out.screen);
}

}  // namespace

// Zero-based, while both stored columns count from 1, so 0 means the start of a line.
int GetPrintColumn(const ConsoleOutput& out) {
  return out.routing->text_to_stream ? out.print.stream_column - 1
                                     : GetCursor(*out.screen).column - 1;
}

int GetLineWidth(const ConsoleOutput& out) { return out.screen->line_width; }

void ResetPrintState(ConsoleOutput&) {
  // The program never changes its output device or item routines, so there is nothing to undo.
}

void WriteChar(ConsoleOutput& out, uint8_t c) {
  if (out.routing->text_to_stream) {
    WriteStreamChar(out, c);
  } else {
    ScreenPutChar(*out.screen, c);
  }
}

void WriteLineEnd(ConsoleOutput& out) { WriteChar(out, '\r'); }

void WriteText(ConsoleOutput& out, std::string_view text) {
  const auto* chars = reinterpret_cast<const uint8_t*>(text.data());
  if (!out.routing->text_to_stream) {
    ScreenWriteRun(*out.screen, chars, text.size());
    return;
  }
  WriteStreamText(out, chars, text.size());
}

void FlushStandardOutput(ConsoleOutput& out) {
  if (out.sink != nullptr) out.sink->Flush();
}

// With width 80 and column 75 there is room for 5 characters: an item of 5 stays, one of 6 moves
// to a new line. At column 0 no line end is written, since a new line would give no more room, and
// an overlong item simply starts there. A length of 256 or more counts as not fitting at every
// width.
void FitItem(ConsoleOutput& out, size_t length) {
  int column = GetPrintColumn(out);
  int room = GetLineWidth(out) - column;
  bool fits = length < 256 && static_cast<int>(length) <= room;
  if (!fits && column > 0) WriteLineEnd(out);
}

void PrintString(ConsoleOutput& out, std::string_view text, PrintSeparator separator) {
  FitItem(out, text.size());
  WriteText(out, text);
  EndItem(out, separator);
}

// The blank behind the number is part of the item and counts in the fit, so three characters of
// number need four columns. The buffer's extra byte holds that blank.
void PrintSingle(ConsoleOutput& out, float value, PrintSeparator separator) {
  NumberText number = FormatSingle(value);
  char item[kMaxNumberText + 1];
  for (int i = 0; i < number.length; ++i) item[i] = number.chars[i];
  item[number.length] = ' ';
  std::string_view text(item, number.length + 1u);
  FitItem(out, text.size());
  WriteText(out, text);
  EndItem(out, separator);
}

}  // namespace kestrel
