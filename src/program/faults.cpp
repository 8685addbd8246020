// SPDX-License-Identifier: MIT
#include "program/faults.h"

#include "ports/system_services.h"
#include "program/errors.h"
#include "program/runtime.h"

namespace kestrel {
namespace {

// The one runtime a fault can belong to; set while a run is under way.
Runtime* faulting_runtime = nullptr;

// A fault of the program's own instructions during a run is a run-time error.
void OnArithmeticFault(ArithmeticFault fault) {
  RaiseError(*faulting_runtime, fault == ArithmeticFault::DivisionByZero ? message::kDivisionByZero
                                                                         : message::kOverflow);
}

}  // namespace

void InstallFaultHandlers(Runtime& rt) {
  faulting_runtime = &rt;
  CatchArithmeticFaults(OnArithmeticFault);
}

void RemoveFaultHandlers(Runtime&) {
  StopTakingArithmeticFaults();
  faulting_runtime = nullptr;
}

}  // namespace kestrel
