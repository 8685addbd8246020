// SPDX-License-Identifier: MIT
// Start-up before the dialogue and shut-down after it.
#pragma once

#include <cstdint>

namespace kestrel {

struct Runtime;
struct StandardHandles;

// The constant record that opens the dialogue's code.
struct ModuleRecord {
  char name[8];  // printed by the error report, trailing blanks included
  bool has_line_table;
  uint16_t frame_size;
  uint16_t option_word;
};

inline constexpr ModuleRecord kDialogueModule{
    {'K', 'E', 'S', 'T', 'R', 'E', 'L', ' '}, false, 0, 0x1084};

// Everything before the dialogue's first statement; a failure ends the process. The handles
// decide where console text goes and where keys come from.
void StartUp(Runtime& rt, char** environment, const StandardHandles& handles);

// The dialogue's end statement.
[[noreturn]] void EndProgram(Runtime& rt);

// Shut-down's key wait: pending input dropped, one raw read of a whole key, pending input
// dropped again.
void WaitForAnyKey(Runtime& rt);

// Waits for a key where needed, puts the terminal back and ends the process with exit_code.
[[noreturn]] void ShutDown(Runtime& rt, int exit_code);

}  // namespace kestrel
