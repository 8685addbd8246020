// SPDX-License-Identifier: MIT
// What an abrupt end of the process (a console event, a crash) must still do,
// and the one place that knows the parts it needs: the standard output and the
// console, set once.
#pragma once

#include "windows/console_link.h"
#include "windows/handle_streams.h"

namespace kestrel::windows {

// The parts an abrupt end writes out and puts back; each may be null.
void NoteStandardOutput(HandleSink* sink);
void NoteConsole(ConsoleLink* console, bool keys_read);

// True when the program reads the console's keys.
bool ConsoleKeysRead();

// Puts the console back and, with flush_output, writes out what standard output
// has gathered.
void AbruptEnd(bool flush_output);

}  // namespace kestrel::windows
