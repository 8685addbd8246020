// SPDX-License-Identifier: MIT
#include "program/faults.h"

#include <ucontext.h>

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

// Only a fault of the program's own instructions during a run is a run-time error; its report
// runs with the signals let through again that this handler blocks. The signal sent by another
// process ends the program as every ending signal does (after a write under way, when one is),
// and so does a fault outside a run.
void OnArithmeticFault(int signal_number, siginfo_t* info, void* context) {
  bool sent = info->si_code <= 0;
  if (!sent && faulting_runtime != nullptr) {
    sigprocmask(SIG_SETMASK, &static_cast<ucontext_t*>(context)->uc_sigmask, nullptr);
    RaiseError(*faulting_runtime, ErrorForArithmeticFault(info->si_code));
  }
  if (sent && StreamsDeferSignal(signal_number)) return;
  EndFromSignal(signal_number);
}

}  // namespace

void InstallFaultHandlers(Runtime& rt) {
  faulting_runtime = &rt;
  struct sigaction action {};
  action.sa_sigaction = OnArithmeticFault;
  action.sa_flags = SA_SIGINFO;
  EndingSignalMask(&action.sa_mask);
  sigaction(SIGFPE, &action, nullptr);
}

void RemoveFaultHandlers(Runtime&) { faulting_runtime = nullptr; }

}  // namespace kestrel
