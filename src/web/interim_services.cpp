// SPDX-License-Identifier: MIT
// The services program/ asks of a platform, as the browser provides them.
#include <cstring>

#include "web/host.h"

namespace kestrel {

void ReportStreamFailure(const char* stream, int) {
  static constexpr char kText[] = ": write error\n";
  web::HostWrite(2, reinterpret_cast<const uint8_t*>("kestrel: "), 9);
  web::HostWrite(2, reinterpret_cast<const uint8_t*>(stream), std::strlen(stream));
  web::HostWrite(2, reinterpret_cast<const uint8_t*>(kText), sizeof kText - 1);
}
// The browser has no signals: nothing ends a run from outside it.
void CatchEndingSignals() {}
bool FlushOutputFromSignal(int) { return true; }
void RestoreTerminalFromSignal() {}

}  // namespace kestrel
