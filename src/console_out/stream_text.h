// SPDX-License-Identifier: MIT
// Text on redirected output, the plain way and the fast way, which must give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console_out/console_output.h"

namespace kestrel {

// One byte and the column it leaves (console_output.cpp).
void WriteStreamChar(ConsoleOutput& out, uint8_t c);

// The same bytes through the sink, in the same order, and the same column as WriteStreamChar
// for each byte in turn; the bytes that only advance the column go to the sink as runs
// (stream_text_runs.cpp).
void WriteStreamText(ConsoleOutput& out, const uint8_t* chars, size_t count);

}  // namespace kestrel
