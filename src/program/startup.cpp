#include "program/startup.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "console_out/screen_driver.h"
#include "program/errors.h"
#include "program/faults.h"
#include "program/runtime.h"

namespace kestrel {
namespace {

constexpr MessageId kInitializationError = 0x9801;

// NO87=value: the value less its leading blanks, and a line end, unless nothing is left.
void PrintStartupNotice(Runtime& rt, char** environment) {
  static constexpr char kName[] = "NO87=";
  for (char** entry = environment; entry && *entry; ++entry) {
    if (std::strncmp(*entry, kName, sizeof kName - 1) != 0) continue;
    const char* value = *entry + sizeof kName - 1;
    while (*value == ' ') ++value;
    if (*value == '\0') return;
    for (; *value; ++value) rt.standard_output->Put(static_cast<uint8_t>(*value));
    rt.standard_output->Put('\r');
    rt.standard_output->Put('\n');
    return;
  }
}

bool OptionWordAccepted(uint16_t option_word) {
  return (option_word & 0x0004) != 0 && (option_word & 0x0202) == 0;
}

}  // namespace

void StartUp(Runtime& rt, char** environment) {
  rt.variables = Variables{};
  rt.pending_error = 0;
  PrintStartupNotice(rt, environment);
  if (!OptionWordAccepted(kDialogueModule.option_word)) RaiseError(rt, kInitializationError);

  // The interrupt key reaches the program only as a key read by line entry, and a write that
  // nobody reads is lost rather than fatal.
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  InstallFaultHandlers(rt);

  StartScreen(rt);
  rt.output_redirected = !IsTerminal(1);
  rt.input_redirected = !IsTerminal(0);
  rt.run.ready = true;
}

void EndProgram(Runtime& rt) {
  rt.pending_error = 0;
  ShutDown(rt, rt.exit_code);
}

void ShutDown(Runtime& rt, int exit_code) {
  if (rt.pending_error != 0 && !rt.input_redirected && !rt.output_redirected) {
    DirectConsoleLineEnd(rt);
    PrintMessage(rt, message::kHitAnyKey);
    WaitForAnyKey(rt);
    DirectConsoleLineEnd(rt);
  }
  RestoreScreen(rt);
  ReleaseScreen(rt);
  RemoveFaultHandlers(rt);
  rt.standard_input->GiveBackUnread();
  rt.run.ready = false;
  rt.end_process(exit_code & 0xFF);
  std::abort();  // end_process returned, which it must never do
}

}  // namespace kestrel
