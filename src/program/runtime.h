// The whole state of one run, owned by main and handed down by reference.
#pragma once

#include <cstdint>

#include "console_in/key_input.h"
#include "console_in/line_editor.h"
#include "console_in/number_entry.h"
#include "console_out/console_output.h"
#include "console_out/screen_driver.h"
#include "platform/streams.h"
#include "ports/key_source.h"
#include "program/messages.h"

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

struct Runtime {
  RunState run;
  MessageId pending_error = 0;
  uint8_t exit_code = 0;
  bool input_redirected = true;
  bool output_redirected = true;
  uint16_t statement_address = 0;  // of the dialogue's running call, for the error report
  Variables variables;

  PrintState print;
  ScreenDriver screen;
  LineEditor editor;
  KeyInput keys;
  EntryState entry;

  ByteSink* standard_output = nullptr;
  ByteSource* standard_input = nullptr;
  ScreenBackend* screen_backend = nullptr;  // null when there is no terminal
  KeySource* keyboard = nullptr;            // the terminal's input; null when there is none
  // Ends the process once shut-down has put everything back; tests replace it. It must not
  // return (it may throw back into a test).
  void (*end_process)(int exit_code) = nullptr;
};

}  // namespace kestrel
