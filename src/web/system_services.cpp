// SPDX-License-Identifier: MIT
// The system services of ports/system_services.h in the browser: a page has no signals and
// its arithmetic raises no faults, so most of them have nothing to do; the pause lets the page
// run meanwhile.
#include "ports/system_services.h"

#include <cstring>

#include "web/host.h"

namespace kestrel {
namespace {

void WriteError(const char* text) {
  web::HostWrite(2, reinterpret_cast<const uint8_t*>(text), std::strlen(text));
}

}  // namespace

void ReportStreamFailure(const char* stream, int error) {
  WriteError("kestrel: ");
  WriteError(stream);
  WriteError(": ");
  WriteError(std::strerror(error));
  WriteError("\n");
}

// Nothing interrupts a run in the page from outside, and no reader goes away.
void IgnoreInterruptAndLostReader() {}
void CatchEndingSignals() {}

// WebAssembly's floating point arithmetic has no traps: nothing to catch.
void CatchArithmeticFaults(void (*)(ArithmeticFault)) {}
void StopTakingArithmeticFaults() {}

void PauseNs(long ns) {
  if (ns > 0) web::HostPause(static_cast<int>(ns / 1'000'000));
}

}  // namespace kestrel
