// SPDX-License-Identifier: MIT
// Runs the built program as a child process with chosen standard streams and environment.
#pragma once

#include <string>
#include <vector>

namespace kestrel::testing {

enum class InputKind {
  File,
  Pipe,
  Closed,
  Directory,
  DevNull,
  Fifo,
  NonBlockingPipe,
  Socket,
  NonBlockingSocket
};
// Socket: one end of a Unix stream socket pair, which the system cannot peek into like a pipe.
// NonBlocking*: a pipe whose write end the program gets with O_NONBLOCK set, read slowly or
// found full (the reader starts late).
enum class OutputKind {
  Capture,
  File,
  Closed,
  DevFull,
  PipeClosedAfter,
  NonBlockingSlowReader,
  NonBlockingFull
};

struct RunSetup {
  std::string input;
  InputKind input_kind = InputKind::File;
  OutputKind output_kind = OutputKind::Capture;
  size_t read_before_close = 0;          // PipeClosedAfter: bytes the reader takes before it quits
  std::vector<std::string> environment;  // NAME=value entries; nothing else is passed
  std::vector<std::string> preload;      // LD_PRELOAD libraries
  std::string input_path;                // File input from this path instead of `input`
  std::string output_path;               // File output into this path, left there unread
  std::vector<std::string> arguments;    // after the program's name
  int input_delay_ms = 0;                // Pipe, Fifo, NonBlockingPipe: the input comes this late
  // When set, /bin/sh -c runs this instead of the program, with $KESTREL naming the program.
  std::string shell;
  int timeout_seconds = 60;
  // Runs this program instead of the one under test: the build the other is compared with.
  std::string program;
};

struct RunResult {
  std::string output;
  std::string error_output;  // what the program wrote on standard error
  int exit_code = -1;        // -1 when the child did not exit normally
  int signal = 0;            // the signal that ended it, if any
  long max_rss_kb = 0;
  bool timed_out = false;
};

RunResult RunKestrel(const RunSetup& setup);

// The whole contents of a file (empty when it cannot be read).
std::string ReadFile(const std::string& path);

}  // namespace kestrel::testing
