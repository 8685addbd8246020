#include "program/startup.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "console_out/screen_driver.h"
#include "platform/terminal_signals.h"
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

// A run whose output could not be written has failed, whatever it would have ended with: it
// says why once on standard error, except when the reader went away, as common tools do.
int ExitCodeAfterOutput(const Runtime& rt, int exit_code) {
  int error = rt.standard_output->failure();
  if (error == 0) return exit_code;
  if (error != EPIPE) ReportStreamFailure("standard output", error);
  return (exit_code & 0xFF) != 0 ? exit_code : 1;
}

}  // namespace

void StartUp(Runtime& rt, char** environment) {
  rt.variables = Variables{};
  rt.pending_error = 0;
  PrintStartupNotice(rt, environment);
  rt.standard_output->Flush();  // before the terminal is asked where its cursor is
  if (!OptionWordAccepted(kDialogueModule.option_word)) RaiseError(rt, kInitializationError);

  // The interrupt key reaches the program only as a key read by line entry, and a reader that
  // went away makes a write fail (EPIPE) rather than end the program.
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  InstallFaultHandlers(rt);

  StartScreen(rt);
  rt.output_redirected = !IsTerminal(1);
  rt.input_redirected = !IsTerminal(0);
  // Gathered output is written out however the run ends, also when a signal ends it.
  if (rt.output_redirected) CatchEndingSignals();
  rt.run.ready = true;
}

void EndProgram(Runtime& rt) {
  rt.pending_error = 0;
  ShutDown(rt, rt.exit_code);
}

void ShutDown(Runtime& rt, int exit_code) {
  rt.standard_output->Flush();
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
  rt.end_process(ExitCodeAfterOutput(rt, exit_code) & 0xFF);
  std::abort();  // end_process returned, which it must never do
}

}  // namespace kestrel
