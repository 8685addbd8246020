// SPDX-License-Identifier: MIT
// The services of the system that a run needs beyond its streams and its terminal: declared
// here, defined once by each platform, so that the program's own code is the same everywhere.
#pragma once

namespace kestrel {

// Which standard handles are the console (a terminal), asked once at start-up.
struct StandardHandles {
  bool input_is_terminal = false;
  bool output_is_terminal = false;
};

// One line on standard error for a stream that could not be written: "kestrel: <stream>:
// <the system's message for error>".
void ReportStreamFailure(const char* stream, int error);

// For the whole run: the interrupt key reaches the program only as a key read by line entry,
// and a reader that went away (EPIPE) or a file-size limit reached (EFBIG) makes a write fail
// rather than end the program.
void IgnoreInterruptAndLostReader();

// From now on everything that would end the process abruptly (a request to end it, a crash; a
// request that was ignored at start stays ignored) puts the terminal back once it is taken,
// writes out the gathered standard output and settles standard input before the process ends
// as it would have ended. Called at start-up, before raw mode is taken; later calls do nothing.
void CatchEndingSignals();

// A fault of the program's own arithmetic instructions.
enum class ArithmeticFault { DivisionByZero, Overflow };

// From now on such a fault calls on_fault, which must end the run. A fault sent by another
// process is not the program's, and ends the program as a request to end it does.
void CatchArithmeticFaults(void (*on_fault)(ArithmeticFault fault));
// Outside a run a fault has its usual effect again (the handler stays, without a system call).
void StopTakingArithmeticFaults();

// Waits ns nanoseconds (nothing for 0), resuming after signals.
void PauseNs(long ns);

}  // namespace kestrel
