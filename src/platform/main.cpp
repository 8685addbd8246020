// SPDX-License-Identifier: MIT
// kestrel on Linux: finds the largest of three numbers typed at its prompts. The composition of
// the Linux run: the process's objects, the standard handles probed, the terminal when there
// is one, and the runtime wired to them.
#include <unistd.h>

#include <memory>

#include "platform/streams.h"
#include "platform/terminal.h"
#include "program/dialogue.h"
#include "program/options.h"
#include "program/runtime.h"
#include "program/startup_shutdown.h"
#include "terminal_encoding/flushing_source.h"

namespace {

[[noreturn]] void EndProcess(int exit_code) { _exit(exit_code); }

// What the process keeps, all in static storage. Each page of it that a run touches costs a
// page fault, a good part of what a short run costs: the small parts come first, in the page
// the program's small data ends in, then the output buffer and the input block, whose first
// pages are all that a short run uses of them. The terminal, which a redirected run never
// needs, is built only when there is one. Nothing here is ever torn down: the process ends
// with _exit. The release check startup_layout fails when the object no longer starts in the
// page the data ends in.
struct Process {
  // Written out: defaulted, both would be deleted, as the unions' members are not trivial.
  Process() {}   // NOLINT(modernize-use-equals-default)
  ~Process() {}  // NOLINT(modernize-use-equals-default)
  kestrel::Runtime rt;
  kestrel::DescriptorSink standard_output{1};
  kestrel::DescriptorSource standard_input{0, &standard_output};
  union {
    kestrel::FlushingSource flushing_input;
  };
  union {
    kestrel::Terminal terminal;
  };
};
Process process;

// The options' texts go out through the same buffered streams as the dialogue, which resume
// after signals and short writes and wait while a non-blocking descriptor takes nothing. The
// sink of standard error lives on this call's stack: a wrong option is the whole run, and a
// run without options never touches those pages.
[[gnu::noinline]] int AnswerOptions(int argc, char** argv) {
  kestrel::DescriptorSink errors(2);
  return kestrel::HandleOptions(argc, argv, process.standard_output, errors);
}

}  // namespace

int main(int argc, char** argv, char** environment) {
  if (argc > 1) {
    if (int status = AnswerOptions(argc, argv); status >= 0) return status;
  }
  kestrel::Runtime& rt = process.rt;
  kestrel::DescriptorSink& standard_output = process.standard_output;
  kestrel::DescriptorSource& standard_input = process.standard_input;
  standard_output.FlushOnEndingSignals();
  standard_input.SettleOnEndingSignals();
  rt.out.sink = &standard_output;
  rt.keys.stream = &standard_input;
  // The screen is the terminal of standard output, else that of standard input; with neither
  // there is no screen and nothing is ever written to a terminal.
  kestrel::StandardHandles handles = kestrel::ProbeStandardHandles(standard_input);
  kestrel::Terminal* terminal = nullptr;
  if (handles.input_is_terminal || handles.output_is_terminal) {
    terminal = std::construct_at(&process.terminal);
    terminal->Open(handles);
    kestrel::ScreenEncoder& screen = terminal->encoder();
    rt.keys.stream = std::construct_at(&process.flushing_input, standard_input, screen);
    rt.screen.backend = &screen;
    rt.keys.keyboard = &screen;
  }
  rt.end_process = EndProcess;
  kestrel::StartUp(rt, environment, handles);
  if (terminal != nullptr) {
    rt.keys.erase_character = terminal->erase_character();
    rt.keys.utf8 = terminal->utf8();
  }
  kestrel::RunDialogue(rt);
}
