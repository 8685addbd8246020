// SPDX-License-Identifier: MIT
// Faults of the program's own instructions, turned into run-time errors.
#pragma once

namespace kestrel {

struct Runtime;

void InstallFaultHandlers(Runtime& rt);
void RemoveFaultHandlers(Runtime& rt);

}  // namespace kestrel
