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
// and a reader that went away makes a write fail (EPIPE) rather than end the program.
void IgnoreInterruptAndLostReader();

// From now on a request to end the program, or a crash, writes out the gathered standard output
// (and puts the terminal back, once it is taken) before the process ends as it would have
// ended. Later calls do nothing.
void CatchEndingSignals();

// A fault of the program's own arithmetic instructions.
enum class ArithmeticFault { DivisionByZero, Overflow };

// From now on such a fault calls on_fault, which ends the run while one is under way and
// returns outside a run; the fault then has its usual effect. A fault sent by another process
// is not the program's and keeps its usual effect.
void CatchArithmeticFaults(void (*on_fault)(ArithmeticFault fault));

// Waits ns nanoseconds (nothing for 0), resuming after signals.
void PauseNs(long ns);

}  // namespace kestrel
