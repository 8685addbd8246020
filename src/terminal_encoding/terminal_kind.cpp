// SPDX-License-Identifier: MIT
#include "terminal_encoding/terminal_kind.h"

#include <cstring>

#include "terminal_encoding/restore_sequences.h"

namespace kestrel {
namespace {

// How each kind is told the cursor's style n: xterm's DECSCUSR, CSI n SP q, with a blinking
// underline 3 and a blinking block 1; the Linux console's CSI ? n c, whose sizes are 2 for an
// underline and 6 for a block. The texts are held in the table, not pointed to: a pointer
// would be relocated at start-up (bench/README.md).
struct CursorStyleSequence {
  CursorStyles styles;
  char introducer[4];  // empty: the kind has no such sequence
  char final_bytes[3];
};
constexpr CursorStyleSequence kCursorStyleSequences[] = {
    {{3, 1}, "\x1b[", " q"},  // Xterm
    {{2, 6}, "\x1b[?", "c"},  // LinuxConsole
    {{3, 1}, "", ""},         // Dumb
};

const CursorStyleSequence& SequenceOf(TerminalKind kind) {
  return kCursorStyleSequences[static_cast<int>(kind)];
}

}  // namespace

TerminalKind TerminalKindOf(const char* term) {
  if (term == nullptr) return TerminalKind::Xterm;
  if (std::strncmp(term, "linux", 5) == 0) return TerminalKind::LinuxConsole;
  if (std::strcmp(term, "dumb") == 0) return TerminalKind::Dumb;
  return TerminalKind::Xterm;
}

CursorStyles CursorStylesOf(TerminalKind kind) { return SequenceOf(kind).styles; }

size_t WriteCursorStyle(TerminalKind kind, int style, char* out) {
  const CursorStyleSequence& sequence = SequenceOf(kind);
  if (sequence.introducer[0] == '\0') return 0;
  size_t length = 0;
  for (const char* p = sequence.introducer; *p; ++p) out[length++] = *p;
  length += WriteDecimal(style, out + length);
  for (const char* p = sequence.final_bytes; *p; ++p) out[length++] = *p;
  return length;
}

}  // namespace kestrel
