// SPDX-License-Identifier: MIT
#include "terminal_encoding/restore_sequences.h"

namespace kestrel {

// Stops without a word once bytes is full, so a sequence that does not fit is cut short; no
// terminating zero is stored, length alone marks the end.
void SequenceText::Add(const char* text) {
  while (*text && length < sizeof bytes) bytes[length++] = *text++;
}

void SequenceText::AddBytes(const char* from, size_t count) {
  for (size_t i = 0; i < count && length < sizeof bytes; ++i) bytes[length++] = from[i];
}

void SequenceText::AddCursorStyle(TerminalKind kind, int style) {
  char sequence[16];
  size_t count = WriteCursorStyle(kind, style, sequence);
  AddBytes(sequence, count);
}

void SequenceText::AddNumber(int value) {
  // Ten digits hold the largest 32-bit int, 2147483647.
  char digits[10];
  size_t count = WriteDecimal(value, digits);
  AddBytes(digits, count);
}

size_t WriteDecimal(int value, char* out) {
  char reversed[10];
  size_t count = 0;
  // The body runs once even for 0, which gives "0"; 120 is gathered as 0, 2, 1 and turned round
  // below.
  do {
    reversed[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && count < sizeof reversed);
  for (size_t i = 0; i < count; ++i) out[i] = reversed[count - 1 - i];
  return count;
}

// ESC 7 and ESC 8 keep the cursor where it is around what moves it.
SequenceText RestoreSequence(const ScreenNotes& notes) {
  SequenceText text;
  if (notes.bottom_row > 0) {
    // An octal escape takes at most three digits, so \0337 is ESC followed by the character 7.
    text.Add("\0337\033[");
    text.AddNumber(notes.bottom_row);
    text.Add(";1H\033[2K\0338");
  }
  // Resetting the region homes the cursor, hence the save and restore.
  if (notes.region_top > 0) text.Add("\0337\033[r\0338");
  // Style 0 means that the shape found at start is already showing, so nothing needs undoing.
  if (notes.style != 0) text.AddCursorStyle(notes.kind, notes.saved_style);
  if (notes.hidden) text.Add("\033[?25h");
  return text;
}

// The key line's text is not brought back here, only modes are set.
SequenceText ResumeSequence(const ScreenNotes& notes) {
  SequenceText text;
  if (notes.region_top > 0) {
    text.Add("\0337\033[");
    text.AddNumber(notes.region_top);
    text.Add(";");
    text.AddNumber(notes.region_bottom);
    text.Add("r\0338");
  }
  if (notes.style != 0) text.AddCursorStyle(notes.kind, notes.style);
  if (notes.hidden) text.Add("\033[?25l");
  return text;
}

}  // namespace kestrel
