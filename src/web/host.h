// SPDX-License-Identifier: MIT
// What the page (or node) gives the program: the only way out of the WebAssembly module. The
// JavaScript side is the object `host` handed to the module when it is created (web/host.js).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrel::web {

// Hands bytes to a stream of the host: 1 the standard output of a redirected run, 2 its
// standard error, 3 the terminal. Returns false when the host could not take them.
bool HostWrite(int stream, const uint8_t* bytes, size_t count);

// Up to `room` bytes of the redirected standard input; 0 at its end.
size_t HostRead(uint8_t* into, size_t room);

// The next byte the terminal sent (a key, or an answer to a question): waits without blocking
// the page, at most timeout_ms (for good when negative). -1 when nothing came in time.
int HostReadByte(int timeout_ms);

// Drops every byte the terminal sent that has not been read.
void HostDiscardInput();

// Lets the page run for ms milliseconds while the program waits.
void HostPause(int ms);

// Milliseconds since some fixed moment, for deadlines.
double HostNowMs();

// The terminal's size now, and whether it changed since the last call.
struct HostSize {
  int rows;
  int columns;
  bool changed;
};
HostSize HostTerminalSize();

// The value of the setting NO87 into `into` (room bytes, ending with a zero byte); false when it
// is not set.
bool HostSetting(char* into, size_t room);

// Ends the run: the host learns the exit code and the module never returns here.
[[noreturn]] void HostEnd(int exit_code);

}  // namespace kestrel::web
