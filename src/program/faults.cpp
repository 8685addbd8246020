// SPDX-License-Identifier: MIT
#include "program/faults.h"

#include <csignal>

#include "platform/streams.h"
#include "platform/terminal_signals.h"
#include "program/errors.h"
#include "program/runtime.h"

namespace kestrel {
namespace {

// The one runtime a fault can belong to; set while a run is under way.
Runtime* faulting_runtime = nullptr;

MessageId ErrorForArithmeticFault(int code) {
  switch (code) {
    case FPE_INTDIV:
    case FPE_FLTDIV:
      return message::kDivisionByZero;
    default:
      return message::kOverflow;  // for an invalid operation too
  }
}

// Only a fault of the program's own instructions during a run is a run-time error. The signal
// sent by another process keeps its usual effect, and so does a fault outside a run: with the
// default action back, the faulting instruction runs again and ends the process.
void OnArithmeticFault(int signal_number, siginfo_t* info, void*) {
  bool sent = info->si_code <= 0;
  if (!sent && faulting_runtime != nullptr) {
    RaiseError(*faulting_runtime, ErrorForArithmeticFault(info->si_code));
  }
  // A sent one that comes while the program writes its output is raised again after the write.
  if (!FlushOutputFromSignal(signal_number) && sent) return;
  RestoreTerminalFromSignal();
  std::signal(signal_number, SIG_DFL);
  if (sent) std::raise(signal_number);
}

}  // namespace

void InstallFaultHandlers(Runtime& rt) {
  faulting_runtime = &rt;
  struct sigaction action {};
  action.sa_sigaction = OnArithmeticFault;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  sigaction(SIGFPE, &action, nullptr);
}

void RemoveFaultHandlers(Runtime&) { faulting_runtime = nullptr; }

}  // namespace kestrel
