// SPDX-License-Identifier: MIT
// The report channel: direct console output of the run-time's messages, and the bell.
#pragma once

#include <cstdint>

#include "console_out/console_output.h"
#include "console_out/messages.h"

namespace kestrel {

// Direct console output of one byte: standard output when it is redirected, else the screen.
void DirectConsoleOut(ConsoleOutput& out, uint8_t byte);

// A carriage return and a line feed through direct console output.
void DirectConsoleLineEnd(ConsoleOutput& out);

// Writes the text of id (or "Unprintable error") byte by byte through direct console output.
void PrintMessage(ConsoleOutput& out, MessageId id);

// Direct console output of byte 7: into redirected output when there is one, else the terminal.
void SoundBell(ConsoleOutput& out);

// `count` bells, as one run of output where the output is redirected.
void SoundBells(ConsoleOutput& out, int count);

}  // namespace kestrel
