// SPDX-License-Identifier: MIT
#include "program/faults.h"

#include <csignal>

#include "platform/streams.h"
#include "platform/terminal_signals.h"
#include "program/errors.h"
#include "program/runtime.h"

namespace kestrel {
namespace {

// The one runtime a fault can belong to; set while the handlers are installed.
Runtime* faulting_runtime = nullptr;
struct sigaction saved_action {};

MessageId ErrorForArithmeticFault(int code) {
  switch (code) {
    case FPE_INTDIV:
    case FPE_FLTDIV:
      return message::kDivisionByZero;
    default:
      return message::kOverflow;  // for an invalid operation too
  }
}

// Only a fault of the program's own instructions is a run-time error; the signal sent by
// another process keeps its usual effect.
void OnArithmeticFault(int signal_number, siginfo_t* info, void*) {
  if (info->si_code <= 0) {
    if (!FlushOutputFromSignal(signal_number)) return;  // raised again after the write
    RestoreTerminalFromSignal();
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
    return;
  }
  RaiseError(*faulting_runtime, ErrorForArithmeticFault(info->si_code));
}

}  // namespace

void InstallFaultHandlers(Runtime& rt) {
  faulting_runtime = &rt;
  struct sigaction action {};
  action.sa_sigaction = OnArithmeticFault;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  sigaction(SIGFPE, &action, &saved_action);
}

void RemoveFaultHandlers(Runtime&) {
  if (faulting_runtime == nullptr) return;
  sigaction(SIGFPE, &saved_action, nullptr);
  faulting_runtime = nullptr;
}

}  // namespace kestrel
