// SPDX-License-Identifier: MIT
// Which sequences a terminal understands, as its type name says, and how each kind is told the
// cursor's shape.
#pragma once

#include <cstddef>

namespace kestrel {

// Xterm: the ECMA-48 sequences of xterm and its kind, the cursor-style question included. The
// Linux console takes the same sequences but would show the style question's text, and has
// a cursor-shape sequence of its own. A dumb terminal takes no control sequence at all.
enum class TerminalKind { Xterm, LinuxConsole, Dumb };

// The kind of a terminal of type `term` (the value of TERM; null when it is not set).
TerminalKind TerminalKindOf(const char* term);

// The cursor styles of a kind: the underline shown while overwriting, the block while
// inserting. Neither is 0, which stands for the style as found.
struct CursorStyles {
  int underline;
  int block;
};
CursorStyles CursorStylesOf(TerminalKind kind);

// The sequence that sets cursor style `style` (0: the terminal's default) on a terminal of
// this kind, into out (room for 16); returns its length, 0 where the kind has none.
// Async-signal-safe.
size_t WriteCursorStyle(TerminalKind kind, int style, char* out);

}  // namespace kestrel
