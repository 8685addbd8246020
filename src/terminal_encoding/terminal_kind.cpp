// SPDX-License-Identifier: MIT
#include "terminal_encoding/terminal_kind.h"

#include <cstring>

namespace kestrel {

TerminalKind TerminalKindOf(const char* term) {
  if (term != nullptr && std::strncmp(term, "linux", 5) == 0) return TerminalKind::LinuxConsole;
  return TerminalKind::Xterm;
}

}  // namespace kestrel
