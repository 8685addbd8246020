// SPDX-License-Identifier: MIT
// What the page (or node) gives the program: the only way out of the WebAssembly module. The
// JavaScript side is the object `host` handed to the module when it is created
// (web/kestrel_host.js).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrel::web {

// The host's streams: standard output and error of a redirected run, and the terminal.
inline constexpr int kOutputStream = 1;
inline constexpr int kErrorStream = 2;
inline constexpr int kTerminalStream = 3;

// Hands bytes to a stream of the host. Returns false when the host could not take them.
bool HostWrite(int stream, const uint8_t* bytes, size_t count);

// Up to `room` bytes of the redirected standard input; 0 at its end.
size_t HostRead(uint8_t* into, size_t room);

// Up to `room` bytes the terminal sent (keys, and answers to questions): waits without holding
// the page, at most timeout_ms (for good when negative). 0 when nothing came in time.
size_t HostReadBytes(uint8_t* into, size_t room, int timeout_ms);

// Drops every byte the terminal sent that has not been read.
void HostDiscardInput();

// Lets the page run for ms milliseconds while the program waits.
void HostPause(int ms);

// Milliseconds since some fixed moment, for deadlines.
double HostNowMs();

// The terminal's size now.
struct HostSize {
  int rows;
  int columns;
};
HostSize HostTerminalSize();

// True once after the terminal changed its size.
bool HostTakeResize();

// The value of the setting NO87 into `into` (room bytes, ending with a zero byte); false when it
// is not set.
bool HostSetting(char* into, size_t room);

// Ends the run: the host learns the exit code and the module never returns here.
[[noreturn]] void HostEnd(int exit_code);

}  // namespace kestrel::web
