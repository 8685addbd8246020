// SPDX-License-Identifier: MIT
// The system services of ports/system_services.h on Windows: the console's
// events, the program's arithmetic faults and crashes, and the pause. An event
// that ends the process (the console window closed, the session ended,
// Ctrl+Break while the console's keys are not read) and a crash first write out
// the gathered standard output and put the console back.
#include "ports/system_services.h"

#include <windows.h>

#include "windows/process_end.h"

namespace kestrel {
namespace {

using windows::AbruptEnd;

bool ending_events_caught = false;
void (*arithmetic_fault_taker)(ArithmeticFault) = nullptr;

// Ctrl+C is a key of the line editor, or ignored; Ctrl+Break too while the
// program reads the console's keys (the key itself is the editor's Break).
// Everything else that ends the process ends it once the output is out and the
// console is put back.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event == CTRL_C_EVENT) return TRUE;
  if (event == CTRL_BREAK_EVENT && windows::ConsoleKeysRead()) return TRUE;
  AbruptEnd(ending_events_caught);
  return FALSE;  // the system's own handling ends the process
}

bool IsArithmeticFault(DWORD code, ArithmeticFault& fault) {
  switch (code) {
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
      fault = ArithmeticFault::DivisionByZero;
      return true;
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_INVALID_OPERATION:
      fault = ArithmeticFault::Overflow;
      return true;
    default:
      return false;
  }
}

// A fault of the program's own arithmetic ends the run with its error report;
// outside a run the taker returns and the fault goes on as a crash.
LONG WINAPI OnException(EXCEPTION_POINTERS* pointers) {
  ArithmeticFault fault{};
  if (arithmetic_fault_taker != nullptr &&
      IsArithmeticFault(pointers->ExceptionRecord->ExceptionCode, fault))
    arithmetic_fault_taker(fault);
  return EXCEPTION_CONTINUE_SEARCH;
}

// A crash: the output written and the console put back before the system ends
// the process.
LONG WINAPI OnCrash(EXCEPTION_POINTERS*) {
  AbruptEnd(true);
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void ReportStreamFailure(const char* stream, int error) {
  windows::WriteStreamFailure(stream, error);
}

void IgnoreInterruptAndLostReader() {
  // A reader gone makes a write fail on Windows anyway; only the console's
  // events are taken.
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  SetUnhandledExceptionFilter(OnCrash);
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
}

void CatchEndingSignals() { ending_events_caught = true; }

void CatchArithmeticFaults(void (*on_fault)(ArithmeticFault fault)) {
  if (arithmetic_fault_taker == nullptr) AddVectoredExceptionHandler(1, OnException);
  arithmetic_fault_taker = on_fault;
}

void StopTakingArithmeticFaults() { arithmetic_fault_taker = nullptr; }

void PauseNs(long ns) {
  if (ns > 0) Sleep(static_cast<DWORD>((ns + 999'999) / 1'000'000));
}

}  // namespace kestrel
