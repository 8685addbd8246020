// SPDX-License-Identifier: MIT
// kestrel: finds the largest of three numbers typed at its prompts.
#include <unistd.h>

#include <cstring>
#include <memory>

#include "platform/streams.h"
#include "platform/terminal.h"
#include "program/dialogue.h"
#include "program/runtime.h"
#include "program/startup.h"

namespace {

[[noreturn]] void EndProcess(int exit_code) { _exit(exit_code); }

// ---- Command-line options, handled before the run starts ------------------------------------

constexpr char kUsage[] =
    "Usage: kestrel [OPTION]\n"
    "Ask for three numbers and print the largest of them; the dialogue is in Turkish.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and the licence and exit\n"
    "\n"
    "With no option the dialogue runs. With standard input redirected, each answer\n"
    "is one line ended by a carriage return; a line feed alone is ignored, so end\n"
    "the lines with CR LF, as in:  printf '3\\r\\n7\\r\\n5\\r\\n' | kestrel\n"
    "Input that ends before the third answer ends with a run-time error report.\n"
    "\n"
    "Exit status: 0 after the result or Break, 1 if the output could not be\n"
    "written, 2 for a wrong option, 255 after a run-time error report.\n"
    "The manual page kestrel(1) describes the keys and the details.\n";

constexpr char kVersion[] = "kestrel " KESTREL_VERSION
                            "\n"
                            "Copyright (C) 2026 the Kestrel authors\n"
                            "License MIT <https://spdx.org/licenses/MIT.html>.\n"
                            "This is free software: you are free to change and redistribute it.\n"
                            "There is NO WARRANTY, to the extent permitted by law.\n";

constexpr char kHint[] = "Try 'kestrel --help' for more information.\n";

// What the process keeps, all in static storage. Each page of it that a run touches costs a
// page fault, a good part of what a short run costs: the small parts come first, in the page
// the program's small data ends in, then the output buffer and the input block, whose first
// pages are all that a short run uses of them. The terminal, which a redirected run never
// needs, is built only when there is one. Nothing here is ever torn down: the process ends
// with _exit.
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
// after signals and short writes and wait while a non-blocking descriptor takes nothing.
kestrel::DescriptorSink& StandardOutput() { return process.standard_output; }

void WriteText(kestrel::DescriptorSink& sink, const char* text) {
  sink.PutRun(reinterpret_cast<const uint8_t*>(text), strlen(text));
}

// Prints the text of --help or --version: exit status 0, or 1 with the same line on standard
// error as a dialogue whose output was lost.
int PrintAndExit(const char* text) {
  kestrel::DescriptorSink& out = StandardOutput();
  WriteText(out, text);
  out.Flush();
  if (out.failure() == 0) return 0;
  kestrel::ReportStreamFailure("standard output", out.failure());
  return 1;
}

// One line naming what is wrong, then the hint: exit status 2.
int Refuse(const char* what, const char* argument, const char* closing) {
  kestrel::DescriptorSink errors(2);  // on the stack: a wrong option is the whole run
  for (const char* part : {"kestrel: ", what, argument, closing, kHint}) WriteText(errors, part);
  errors.Flush();
  return 2;
}

// True when the first `length` characters of `text` are a non-empty start of `name` (GNU lets a
// long option be shortened while it stays unambiguous; "help" and "version" share no letter).
bool IsStartOf(const char* text, size_t length, const char* name) {
  return length > 0 && length <= strlen(name) && strncmp(text, name, length) == 0;
}

// GNU-style options. Returns -1 when there are none and the dialogue is to run, else the exit
// status after doing what they ask. They act in order: the first help, version or error wins.
int HandleOptions(int argc, char** argv) {
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (options_ended || argument[0] != '-' || argument[1] == '\0')
      return Refuse("extra operand '", argument, "'\n");
    if (strcmp(argument, "--") == 0) {
      options_ended = true;
    } else if (argument[1] == '-') {
      const char* name = argument + 2;
      const char* equals = strchr(name, '=');
      size_t length = equals == nullptr ? strlen(name) : static_cast<size_t>(equals - name);
      bool help = IsStartOf(name, length, "help");
      bool version = IsStartOf(name, length, "version");
      if ((help || version) && equals != nullptr)
        return Refuse("option '", help ? "--help" : "--version", "' doesn't allow an argument\n");
      if (help) return PrintAndExit(kUsage);
      if (version) return PrintAndExit(kVersion);
      return Refuse("unrecognized option '", argument, "'\n");
    } else {
      // A group of short options ("-hV") acts on its first letter; help and version both end.
      if (argument[1] == 'h') return PrintAndExit(kUsage);
      if (argument[1] == 'V') return PrintAndExit(kVersion);
      const char letter[2] = {argument[1], '\0'};
      return Refuse("invalid option -- '", letter, "'\n");
    }
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv, char** environment) {
  if (int status = HandleOptions(argc, argv); status >= 0) return status;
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
    rt.keys.stream = std::construct_at(&process.flushing_input, standard_input, *terminal);
    rt.screen.backend = terminal;
    rt.keys.keyboard = terminal;
  }
  rt.end_process = EndProcess;
  kestrel::StartUp(rt, environment, handles);
  if (terminal != nullptr) {
    rt.keys.erase_character = terminal->erase_character();
    rt.keys.utf8 = terminal->utf8();
  }
  kestrel::RunDialogue(rt);
}
