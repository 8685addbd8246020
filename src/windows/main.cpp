// SPDX-License-Identifier: MIT
// kestrel on Windows: finds the largest of three numbers typed at its prompts.
// The composition of the Windows run: the process's objects, the standard
// handles probed, the console when there is one, and the runtime wired to them.
#include <windows.h>

#include <cstring>
#include <memory>

#include "ports/system_services.h"
#include "program/dialogue.h"
#include "program/options.h"
#include "program/runtime.h"
#include "program/startup_shutdown.h"
#include "terminal_encoding/flushing_source.h"
#include "terminal_encoding/screen_encoder.h"
#include "windows/console_cells.h"
#include "windows/console_link.h"
#include "windows/handle_streams.h"
#include "windows/process_end.h"

// The arguments reach main as they were typed: no wildcard of them is expanded
// into file names.
int _dowildcard = 0;  // NOLINT(bugprone-reserved-identifier): the C run-time's switch

namespace {

[[noreturn]] void EndProcess(int exit_code) { ExitProcess(static_cast<UINT>(exit_code)); }

// What the process keeps, all in static storage; the console's parts are built
// only when there is a console. Nothing here is ever torn down: the process
// ends with ExitProcess.
struct Process {
  Process() {}   // NOLINT(modernize-use-equals-default)
  ~Process() {}  // NOLINT(modernize-use-equals-default)
  kestrel::Runtime rt;
  kestrel::windows::HandleSink standard_output{GetStdHandle(STD_OUTPUT_HANDLE)};
  kestrel::windows::HandleSource standard_input{GetStdHandle(STD_INPUT_HANDLE), &standard_output};
  union {
    kestrel::FlushingSource flushing_input;
  };
  union {
    kestrel::windows::ConsoleLink console;
  };
  union {
    kestrel::ScreenEncoder screen;
  };
  union {
    kestrel::windows::ConsoleCells cells;
  };
};
Process process;

// The most arguments looked at for "/?"; a longer command line is refused
// anyway.
constexpr int kMaxArguments = 64;

// "/?" asks for the help, as Windows programs take it; every other argument is
// the options'. Returns -1 when the dialogue is to run, else the exit status.
int AnswerOptions(int argc, char** argv) {
  static kestrel::windows::HandleSink errors(GetStdHandle(STD_ERROR_HANDLE));
  char help[] = "--help";
  char* arguments[kMaxArguments + 1] = {};
  int count = argc < kMaxArguments ? argc : kMaxArguments;
  for (int i = 0; i < count; ++i)
    arguments[i] = std::strcmp(argv[i], "/?") == 0 && i > 0 ? help : argv[i];
  return kestrel::HandleOptions(argc < kMaxArguments ? argc : count, arguments,
                                process.standard_output, errors);
}

}  // namespace

int main(int argc, char** argv, char** environment) {
  if (argc > 1) {
    if (int status = AnswerOptions(argc, argv); status >= 0) return status;
  }
  kestrel::Runtime& rt = process.rt;
  rt.out.sink = &process.standard_output;
  rt.keys.stream = &process.standard_input;
  kestrel::windows::NoteStandardOutput(&process.standard_output);
  // The screen is the console of standard output, else that of standard input;
  // with neither there is no screen and nothing is ever written to the console.
  kestrel::windows::ConsoleHandles consoles = kestrel::windows::ProbeConsoleHandles();
  kestrel::StandardHandles handles{consoles.input, consoles.output};
  if (consoles.input || consoles.output) {
    kestrel::windows::ConsoleLink* console = std::construct_at(&process.console);
    if (console->Open(consoles.input)) {
      // The control sequences through the console's virtual-terminal mode, where it takes
      // them; else the console's own calls, cell by cell.
      kestrel::ScreenBackend* screen = nullptr;
      kestrel::KeySource* keys = nullptr;
      if (console->KeepsSequencesAsText()) {
        kestrel::windows::ConsoleCells* cells = std::construct_at(&process.cells, *console);
        screen = cells;
        keys = cells;
      } else {
        kestrel::ScreenEncoder* encoder = std::construct_at(&process.screen, *console);
        encoder->Configure({true, kestrel::TerminalKind::Xterm});
        screen = encoder;
        keys = encoder;
      }
      rt.keys.stream = std::construct_at(&process.flushing_input, process.standard_input, *screen);
      rt.screen.backend = screen;
      rt.keys.keyboard = keys;
      kestrel::windows::NoteConsole(console, consoles.input);
    } else {
      handles = {};
    }
  }
  rt.end_process = EndProcess;
  kestrel::StartUp(rt, environment, handles);
  // Backspace arrives as byte 8 and characters as their code page byte
  // (key_events.h).
  rt.keys.erase_character = 0;
  rt.keys.utf8 = false;
  kestrel::RunDialogue(rt);
}
