// SPDX-License-Identifier: MIT
// Which sequences a terminal understands, as its type name says.
#pragma once

namespace kestrel {

// Xterm: the ECMA-48 sequences of xterm and its kind, the cursor-style question included. The
// Linux console takes the same sequences but would show the style question's text.
enum class TerminalKind { Xterm, LinuxConsole };

// The kind of a terminal of type `term` (the value of TERM; null when it is not set).
TerminalKind TerminalKindOf(const char* term);

}  // namespace kestrel
