// SPDX-License-Identifier: MIT
#include "web/host.h"

#include <emscripten.h>

#include <cstdlib>

// Each import calls the host object given to the module (Module.host, web/kestrel_host.js).
// The waits are asynchronous imports: the module's stack is put aside while the page runs, and
// taken up again when the bytes or the time have come.
// clang-format off
EM_JS(int, kestrel_host_write, (int stream, const uint8_t* bytes, size_t count), {
  return Module.host.write(stream, HEAPU8.subarray(bytes, bytes + count)) ? 1 : 0;
});
EM_JS(size_t, kestrel_host_read, (uint8_t* into, size_t room), {
  return Module.host.read(HEAPU8.subarray(into, into + room));
});
EM_ASYNC_JS(size_t, kestrel_host_read_bytes, (uint8_t* into, size_t room, int timeout_ms), {
  const bytes = await Module.host.readBytes(room, timeout_ms);
  HEAPU8.set(bytes, into);
  return bytes.length;
});
EM_JS(void, kestrel_host_discard_input, (), { Module.host.discardInput(); });
EM_ASYNC_JS(void, kestrel_host_pause, (int ms), { await Module.host.pause(ms); });
EM_JS(double, kestrel_host_now_ms, (), { return performance.now(); });
EM_JS(int, kestrel_host_size, (), {
  const size = Module.host.size();
  return size.rows << 16 | size.columns;
});
EM_JS(int, kestrel_host_take_resize, (), { return Module.host.takeResize() ? 1 : 0; });
EM_JS(int, kestrel_host_setting, (char* into, size_t room), {
  const value = Module.host.setting("NO87");
  if (value === null || value === undefined) return 0;
  stringToUTF8(value, into, room);
  return 1;
});
EM_JS(void, kestrel_host_end, (int exit_code), { Module.host.end(exit_code); });
// clang-format on

namespace kestrel::web {

bool HostWrite(int stream, const uint8_t* bytes, size_t count) {
  return kestrel_host_write(stream, bytes, count) != 0;
}

size_t HostRead(uint8_t* into, size_t room) { return kestrel_host_read(into, room); }

size_t HostReadBytes(uint8_t* into, size_t room, int timeout_ms) {
  return kestrel_host_read_bytes(into, room, timeout_ms);
}

void HostDiscardInput() { kestrel_host_discard_input(); }

void HostPause(int ms) { kestrel_host_pause(ms); }

double HostNowMs() { return kestrel_host_now_ms(); }

HostSize HostTerminalSize() {
  int packed = kestrel_host_size();
  return {packed >> 16, packed & 0xFFFF};
}

bool HostTakeResize() { return kestrel_host_take_resize() != 0; }

bool HostSetting(char* into, size_t room) { return kestrel_host_setting(into, room) != 0; }

void HostEnd(int exit_code) {
  kestrel_host_end(exit_code);  // throws in JavaScript: the module's stack is dropped
  std::abort();
}

}  // namespace kestrel::web
