// SPDX-License-Identifier: MIT
// The whole state of one run, owned by main and handed down by reference: the composition
// root, which gives each subsystem its own parts and wires them together.
#pragma once

#include <cstdint>
#include <type_traits>

#include "console_in/key_input.h"
#include "console_in/line_editor.h"
#include "console_in/number_entry.h"
#include "console_out/console_output.h"
#include "console_out/messages.h"
#include "console_out/routing.h"
#include "console_out/screen_driver.h"

namespace kestrel {

struct RunState {
  bool ready = false;  // errors get the full report
};

// The dialogue's variables, +0.0 when it starts.
struct Variables {
  float a = 0.0f;
  float b = 0.0f;
  float c = 0.0f;
  float m = 0.0f;
};

// The pause before shut-down's key wait, so that a key still held down is not taken.
inline constexpr long kKeyWaitPauseNs = 300'000'000;

struct Runtime {
  Runtime() {
    out.screen = &screen;
    out.routing = &routing;
    keys.routing = &routing;
  }
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  RunState run;
  MessageId pending_error = 0;
  uint8_t exit_code = 0;
  uint16_t statement_address = 0;  // of the dialogue's running call, for the error report
  Variables variables;

  Routing routing;      // set by start-up from the standard handles
  ScreenDriver screen;  // .backend: the terminal, null when there is none
  ConsoleOutput out;    // .sink: standard output
  KeyInput keys;        // .stream: standard input; .keyboard: the terminal's keys
  LineEditor editor;
  EntryState entry;

  // Ends the process once shut-down has put everything back; tests replace it. It must not
  // return. The unit tests and the fuzz targets end a run by jumping back to where they started
  // it (longjmp, tests/support/runtime_rig.h), which runs no destructor of the frames in
  // between: the frames from StartUp and RunDialogue down to end_process (the dialogue, number
  // entry, the line editor, console output, the error report, shut-down, and the fault handler
  // that raises an error from wherever the fault came) keep only objects that need no
  // destructor, and hold nothing that must be given back. kEndsWithoutUnwinding checks the
  // types those frames keep (dialogue.cpp); the layers are built without exceptions, so there
  // is no unwinding to count on either.
  void (*end_process)(int exit_code) = nullptr;
  long key_wait_pause_ns = kKeyWaitPauseNs;  // tests that reach the key wait make it 0
};

// True when every type needs no destructor: objects of them may lie on a frame that the end of
// a run leaves by a jump (see Runtime::end_process).
template <typename... Types>
inline constexpr bool kEndsWithoutUnwinding = (std::is_trivially_destructible_v<Types> && ...);

}  // namespace kestrel
