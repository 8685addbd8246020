// SPDX-License-Identifier: MIT
// The system services of ports/system_services.h on Linux that belong to no stream and no
// terminal: the signals of the whole run and the pause.
#include "ports/system_services.h"

#include <ucontext.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include "platform/streams.h"
#include "platform/terminal_signals.h"

namespace kestrel {
namespace {

// What the fault handler hands a fault of the program's own instructions to; set while a run
// is under way.
void (*arithmetic_fault_taker)(ArithmeticFault) = nullptr;

ArithmeticFault FaultOfCode(int code) {
  switch (code) {
    case FPE_INTDIV:
    case FPE_FLTDIV:
      return ArithmeticFault::DivisionByZero;
    default:
      return ArithmeticFault::Overflow;  // for an invalid operation too
  }
}

// Only a fault of the program's own instructions during a run is handed on, to a report that
// runs with the signals let through again that this handler blocks. The signal sent by another
// process ends the program as every ending signal does (after a write under way, when one is),
// and so does a fault outside a run.
void OnArithmeticFault(int signal_number, siginfo_t* info, void* context) {
  bool sent = info->si_code <= 0;
  if (!sent && arithmetic_fault_taker != nullptr) {
    sigprocmask(SIG_SETMASK, &static_cast<ucontext_t*>(context)->uc_sigmask, nullptr);
    arithmetic_fault_taker(FaultOfCode(info->si_code));
  }
  if (sent && StreamsDeferSignal(signal_number)) return;
  EndFromSignal(signal_number);
}

}  // namespace

void IgnoreInterruptAndLostReader() {
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

void CatchArithmeticFaults(void (*on_fault)(ArithmeticFault fault)) {
  arithmetic_fault_taker = on_fault;
  struct sigaction action {};
  action.sa_sigaction = OnArithmeticFault;
  action.sa_flags = SA_SIGINFO;
  EndingSignalMask(&action.sa_mask);
  sigaction(SIGFPE, &action, nullptr);
}

void StopTakingArithmeticFaults() { arithmetic_fault_taker = nullptr; }

void PauseNs(long ns) {
  timespec left{0, ns};
  while (ns > 0 && nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace kestrel
