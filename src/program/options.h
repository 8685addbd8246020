// SPDX-License-Identifier: MIT
// The command line: --help, --version and the refusal of anything else, before the run.
#pragma once

#include "ports/byte_stream.h"

namespace kestrel {

// GNU-style options. Returns -1 when there are none and the dialogue is to run, else the exit
// status after doing what they ask: their texts go to out (0, or 1 when it could not be
// written), a refusal to errors (2).
int HandleOptions(int argc, char** argv, ByteSink& out, ByteSink& errors);

}  // namespace kestrel
