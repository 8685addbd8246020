// SPDX-License-Identifier: MIT
#include "program/startup_shutdown.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "console_out/report_channel.h"
#include "console_out/screen_driver.h"
#include "ports/system_services.h"
#include "program/errors.h"
#include "program/faults.h"
#include "program/runtime.h"

namespace kestrel {
namespace {

// NO87=value: the value less its leading blanks, and a line end, unless nothing is left.
void PrintStartupNotice(Runtime& rt, char** environment) {
  static constexpr char kName[] = "NO87=";
  for (char** entry = environment; entry && *entry; ++entry) {
    if (std::strncmp(*entry, kName, sizeof kName - 1) != 0) continue;
    const char* value = *entry + sizeof kName - 1;
    while (*value == ' ') ++value;
    if (*value == '\0') return;
    for (; *value; ++value) rt.out.sink->Put(static_cast<uint8_t>(*value));
    rt.out.sink->Put('\r');
    rt.out.sink->Put('\n');
    return;
  }
}

constexpr bool OptionWordAccepted(uint16_t option_word) {
  return (option_word & 0x0004) != 0 && (option_word & 0x0202) == 0;
}

// A run whose output could not be written has failed, whatever it would have ended with: it
// says why once on standard error, except when the reader went away, as common tools do.
int ExitCodeAfterOutput(const Runtime& rt, int exit_code) {
  int error = rt.out.sink->failure();
  if (error == 0) return exit_code;
  if (error != EPIPE) ReportStreamFailure("standard output", error);
  return (exit_code & 0xFF) != 0 ? exit_code : 1;
}

// How long the rest of a key's escape sequence may take to arrive after its first byte.
constexpr int kKeyTailMs = 30;

}  // namespace

void WaitForAnyKey(Runtime& rt) {
  FlushScreen(rt.screen);
  PauseNs(rt.key_wait_pause_ns);
  KeySource* keyboard = rt.keys.keyboard;
  if (keyboard == nullptr) return;
  keyboard->DiscardInput();
  keyboard->ReadByte(-1);
  while (keyboard->ReadByte(kKeyTailMs) >= 0) {
  }
  keyboard->DiscardInput();
}

void StartUp(Runtime& rt, char** environment, const StandardHandles& handles) {
  rt.variables = Variables{};
  rt.pending_error = 0;
  PrintStartupNotice(rt, environment);
  rt.out.sink->Flush();  // before the terminal is asked where its cursor is
  // The dialogue's record is a constant that passes: the failure is kept for a record that
  // would not (error_report_test.cpp raises it).
  static_assert(OptionWordAccepted(kDialogueModule.option_word));
  if (!OptionWordAccepted(kDialogueModule.option_word))
    RaiseError(rt, message::kInitializationError);

  IgnoreInterruptAndLostReader();
  InstallFaultHandlers(rt);

  StartScreen(rt.screen);
  rt.routing = DecideRouting(!handles.input_is_terminal, !handles.output_is_terminal);
  // Gathered output is written out however the run ends, also when a signal ends it.
  if (rt.routing.text_to_stream) CatchEndingSignals();
  rt.run.ready = true;
}

void EndProgram(Runtime& rt) {
  rt.pending_error = 0;
  ShutDown(rt, rt.exit_code);
}

void ShutDown(Runtime& rt, int exit_code) {
  rt.out.sink->Flush();
  if (rt.pending_error != 0 && rt.routing.waits_for_key) {
    DirectConsoleLineEnd(rt.out);
    PrintMessage(rt.out, message::kHitAnyKey);
    WaitForAnyKey(rt);
    DirectConsoleLineEnd(rt.out);
  }
  RestoreScreen(rt.screen);
  ReleaseScreen(rt.screen);
  RemoveFaultHandlers(rt);
  rt.keys.stream->GiveBackUnread();
  rt.run.ready = false;
  rt.end_process(ExitCodeAfterOutput(rt, exit_code) & 0xFF);
  std::abort();  // end_process returned, which it must never do
}

}  // namespace kestrel
