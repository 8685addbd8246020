// SPDX-License-Identifier: MIT
// Run-time errors: raising them, reporting them, and the Break key.
#pragma once

#include "console_out/messages.h"

namespace kestrel {

struct Runtime;

inline constexpr MessageId kErrorInputPastEnd = 62;  // redirected input ended before Enter

// Reports id (or, before the program is ready, prints the start-up failure) and ends the run.
[[noreturn]] void RaiseError(Runtime& rt, MessageId id);

// The Break key during line entry: "*Break*" and the end of the run.
[[noreturn]] void HandleBreak(Runtime& rt);

}  // namespace kestrel
