// kestrel: finds the largest of three numbers typed at its prompts.
#include <unistd.h>

#include "platform/streams.h"
#include "platform/terminal.h"
#include "program/dialogue.h"
#include "program/runtime.h"
#include "program/startup.h"

extern char** environ;

namespace {

[[noreturn]] void EndProcess(int exit_code) { _exit(exit_code); }

}  // namespace

int main() {
  static kestrel::DescriptorSink standard_output(1);
  static kestrel::DescriptorSource standard_input(0, &standard_output);
  standard_output.FlushOnEndingSignals();
  static kestrel::Terminal terminal;
  static kestrel::Runtime rt;
  rt.standard_output = &standard_output;
  rt.standard_input = &standard_input;
  // The screen is the terminal of standard output, else that of standard input; with neither
  // there is no screen and nothing is ever written to a terminal.
  if (terminal.Open()) {
    static kestrel::FlushingSource flushing_input(standard_input, terminal);
    rt.standard_input = &flushing_input;
    rt.screen_backend = &terminal;
    rt.keyboard = &terminal;
  }
  rt.end_process = EndProcess;
  kestrel::StartUp(rt, environ);
  if (rt.keyboard != nullptr) rt.keys.erase_character = terminal.erase_character();
  kestrel::RunDialogue(rt);
}
