// SPDX-License-Identifier: MIT
// The whole state of one run, owned by main and handed down by reference: the composition
// root, which gives each subsystem its own parts and wires them together.
#pragma once

#include <cstdint>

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
  // return.
  void (*end_process)(int exit_code) = nullptr;
  long key_wait_pause_ns = kKeyWaitPauseNs;  // tests that reach the key wait make it 0
};

}  // namespace kestrel
