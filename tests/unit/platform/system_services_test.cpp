// SPDX-License-Identifier: MIT
// The services of the whole run on Linux: the pause, whole however a signal breaks into it, and
// the arithmetic faults of the program's own instructions handed to their taker by kind and
// reported as the run-time error of that kind.
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csetjmp>
#include <csignal>
#include <string>
#include <utility>

#include "ports/system_services.h"
#include "program/faults.h"
#include "support/runtime_rig.h"

namespace kestrel {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

void Ignore(int) {}

// The pause before the key wait lasts its time: not cut short by a signal that breaks into the
// sleep (a resize, a child's end), and not longer than it should by anything like a second,
// which would drop the keys typed after it.
TEST(Pause, LastsItsTimeAlsoWhenASignalBreaksIn) {
  struct sigaction action {};
  action.sa_handler = Ignore;  // no SA_RESTART: the sleep is broken off
  struct sigaction before {};
  sigaction(SIGALRM, &action, &before);
  itimerval every_50ms{{0, 50'000}, {0, 50'000}};
  setitimer(ITIMER_REAL, &every_50ms, nullptr);
  auto start = Clock::now();
  PauseNs(300'000'000);
  auto took = Clock::now() - start;
  itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &before, nullptr);
  EXPECT_GE(took, milliseconds(300));
  EXPECT_LT(took, milliseconds(1000));
}

sigjmp_buf back_from_fault;
ArithmeticFault fault_taken;

[[noreturn]] void TakeFault(ArithmeticFault fault) {
  fault_taken = fault;
  siglongjmp(back_from_fault, 1);
}

// A fault as the processor reports it: SIGFPE with the kind of the fault as its code, which
// only the kernel gives (another process can only send codes of its own, at or below zero).
void FaultWithCode(int code) {
  siginfo_t info{};
  info.si_signo = SIGFPE;
  info.si_code = code;
  syscall(SYS_rt_tgsigqueueinfo, getpid(), static_cast<pid_t>(syscall(SYS_gettid)), SIGFPE, &info);
}

struct FaultCase {
  int code;
  ArithmeticFault fault;
};

// Each fault of the program's own instructions reaches the taker as its kind: the run reports
// "Division by zero" or "Overflow" instead of dying of the signal.
TEST(ArithmeticFaults, OfTheProgramsOwnInstructionsGoToTheTakerByKind) {
  constexpr FaultCase kCases[] = {
      {FPE_INTDIV, ArithmeticFault::DivisionByZero}, {FPE_FLTDIV, ArithmeticFault::DivisionByZero},
      {FPE_INTOVF, ArithmeticFault::Overflow},       {FPE_FLTOVF, ArithmeticFault::Overflow},
      {FPE_FLTINV, ArithmeticFault::Overflow},
  };
  struct sigaction before {};
  sigaction(SIGFPE, nullptr, &before);
  for (const FaultCase& c : kCases) {
    CatchArithmeticFaults(TakeFault);
    fault_taken = c.fault == ArithmeticFault::Overflow ? ArithmeticFault::DivisionByZero
                                                       : ArithmeticFault::Overflow;
    if (sigsetjmp(back_from_fault, 1) == 0) {
      FaultWithCode(c.code);
      ADD_FAILURE() << "code " << c.code << ": the fault came back to the faulting code";
    }
    StopTakingArithmeticFaults();
    EXPECT_EQ(fault_taken, c.fault) << "code " << c.code;
  }
  sigaction(SIGFPE, &before, nullptr);
}

// And the run reports it as the run-time error of its kind, at the statement it was in.
TEST(ArithmeticFaults, AreReportedAsTheErrorOfTheirKind) {
  const std::pair<int, std::string> cases[] = {
      {FPE_INTDIV, "\r\nDivision by zero in module KESTREL  at address 0F5C:004B\r\n"},
      {FPE_FLTOVF, "\r\nOverflow in module KESTREL  at address 0F5C:004B\r\n"},
  };
  struct sigaction before {};
  sigaction(SIGFPE, nullptr, &before);
  for (const auto& [code, report] : cases) {
    testing::RuntimeRig s;
    s.rt.run.ready = true;
    s.rt.statement_address = 0x004B;
    InstallFaultHandlers(s.rt);
    int exit_code = testing::RunToTheEnd([&] { FaultWithCode(code); }).value_or(-1);
    RemoveFaultHandlers(s.rt);
    EXPECT_EQ(s.output.bytes, report) << code;
    EXPECT_EQ(exit_code, 255) << code;
  }
  sigaction(SIGFPE, &before, nullptr);
}

}  // namespace
}  // namespace kestrel
