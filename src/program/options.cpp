// SPDX-License-Identifier: MIT
#include "program/options.h"

#include <cstring>
#include <initializer_list>

#include "ports/system_services.h"

namespace kestrel {
namespace {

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

void WriteText(ByteSink& sink, const char* text) {
  sink.PutRun(reinterpret_cast<const uint8_t*>(text), strlen(text));
}

// Prints the text of --help or --version: exit status 0, or 1 with the same line on standard
// error as a dialogue whose output was lost.
int PrintAndExit(ByteSink& out, const char* text) {
  WriteText(out, text);
  out.Flush();
  if (out.failure() == 0) return 0;
  ReportStreamFailure("standard output", out.failure());
  return 1;
}

// One line naming what is wrong, then the hint: exit status 2.
int Refuse(ByteSink& errors, const char* what, const char* argument, const char* closing) {
  for (const char* part : {"kestrel: ", what, argument, closing, kHint}) WriteText(errors, part);
  errors.Flush();
  return 2;
}

// True when the first `length` characters of `text` are a non-empty start of `name` (GNU lets a
// long option be shortened while it stays unambiguous; "help" and "version" share no letter).
bool IsStartOf(const char* text, size_t length, const char* name) {
  return length > 0 && length <= strlen(name) && strncmp(text, name, length) == 0;
}

}  // namespace

// They act in order: the first help, version or error wins.
int HandleOptions(int argc, char** argv, ByteSink& out, ByteSink& errors) {
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (options_ended || argument[0] != '-' || argument[1] == '\0')
      return Refuse(errors, "extra operand '", argument, "'\n");
    if (strcmp(argument, "--") == 0) {
      options_ended = true;
    } else if (argument[1] == '-') {
      const char* name = argument + 2;
      const char* equals = strchr(name, '=');
      size_t length = equals == nullptr ? strlen(name) : static_cast<size_t>(equals - name);
      bool help = IsStartOf(name, length, "help");
      bool version = IsStartOf(name, length, "version");
      if ((help || version) && equals != nullptr) {
        return Refuse(errors, "option '", help ? "--help" : "--version",
                      "' doesn't allow an argument\n");
      }
      if (help) return PrintAndExit(out, kUsage);
      if (version) return PrintAndExit(out, kVersion);
      return Refuse(errors, "unrecognized option '", argument, "'\n");
    } else {
      // A group of short options ("-hV") acts on its first letter; help and version both end.
      if (argument[1] == 'h') return PrintAndExit(out, kUsage);
      if (argument[1] == 'V') return PrintAndExit(out, kVersion);
      const char letter[2] = {argument[1], '\0'};
      return Refuse(errors, "invalid option -- '", letter, "'\n");
    }
  }
  return -1;
}

}  // namespace kestrel
