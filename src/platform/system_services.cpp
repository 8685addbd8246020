// SPDX-License-Identifier: MIT
// The system services of ports/system_services.h on Linux that belong to no stream and no
// terminal: the signals of the whole run and the pause.
#include "ports/system_services.h"

#include <cerrno>
#include <csignal>
#include <ctime>

#include "platform/streams.h"
#include "platform/terminal_signals.h"

namespace kestrel {
namespace {

// What the fault handler hands a fault of the program's own instructions to; set once.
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

// Only a fault of the program's own instructions is handed on. The signal sent by another
// process keeps its usual effect, and so does a fault that the taker returns from (outside a
// run): with the default action back, the faulting instruction runs again and ends the process.
void OnArithmeticFault(int signal_number, siginfo_t* info, void*) {
  bool sent = info->si_code <= 0;
  if (!sent && arithmetic_fault_taker != nullptr) arithmetic_fault_taker(FaultOfCode(info->si_code));
  // A sent one that comes while the program writes its output is raised again after the write.
  if (!FlushOutputFromSignal(signal_number) && sent) return;
  RestoreTerminalFromSignal();
  std::signal(signal_number, SIG_DFL);
  if (sent) std::raise(signal_number);
}

}  // namespace

void IgnoreInterruptAndLostReader() {
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
}

void CatchArithmeticFaults(void (*on_fault)(ArithmeticFault fault)) {
  arithmetic_fault_taker = on_fault;
  struct sigaction action {};
  action.sa_sigaction = OnArithmeticFault;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  sigaction(SIGFPE, &action, nullptr);
}

void PauseNs(long ns) {
  timespec left{0, ns};
  while (ns > 0 && nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace kestrel
