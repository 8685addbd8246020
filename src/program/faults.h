// SPDX-License-Identifier: MIT
// Faults of the program's own instructions, turned into run-time errors.
#pragma once

namespace kestrel {

struct Runtime;

// The handler stays installed once the run is over (the process ends then, so putting the old
// one back would only cost a call); outside a run a fault has its usual effect.
void InstallFaultHandlers(Runtime& rt);
void RemoveFaultHandlers(Runtime& rt);

}  // namespace kestrel
