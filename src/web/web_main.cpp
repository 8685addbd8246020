// SPDX-License-Identifier: MIT
// kestrel in the browser: the run the page (or node) starts, wired to the host's streams and
// terminal. Every run is a fresh module instance; it ends through HostEnd and never returns.
#include <emscripten.h>

#include <cstring>
#include <ctime>
#include <memory>

#include "platform/streams.h"
#include "program/dialogue.h"
#include "program/runtime.h"
#include "program/startup.h"
#include "web/host.h"
#include "web/host_streams.h"

namespace {

// What a run keeps, in static storage as on Linux.
struct Process {
  kestrel::Runtime rt;
  kestrel::web::HostSink standard_output{1};
  kestrel::web::HostSource standard_input;
  // "NO87=" and its value, the run's only environment variable.
  char setting[4096] = {};
  char* environment[2] = {nullptr, nullptr};
};
Process process;

[[noreturn]] void EndProcess(int exit_code) { kestrel::web::HostEnd(exit_code); }

// The environment as the host gives it: NO87 when the page's address sets it, nothing else.
char** TakeEnvironment(Process& p) {
  static constexpr char kName[] = "NO87=";
  std::memcpy(p.setting, kName, sizeof kName - 1);
  if (kestrel::web::HostSetting(p.setting + sizeof kName - 1, sizeof p.setting - sizeof kName))
    p.environment[0] = p.setting;
  return p.environment;
}

}  // namespace

// The pause before the key wait, and any other sleep, lets the page run meanwhile.
extern "C" int __wrap_nanosleep(const timespec* wanted, timespec* left) {
  long ms = wanted->tv_sec * 1000 + wanted->tv_nsec / 1'000'000;
  kestrel::web::HostPause(static_cast<int>(ms));
  if (left != nullptr) *left = timespec{0, 0};
  return 0;
}

// Runs the dialogue once: on the host's terminal when `on_terminal` is set, else with the
// host's bytes as standard input and output (the page's "Answers from a file").
extern "C" EMSCRIPTEN_KEEPALIVE void kestrel_run(int on_terminal) {
  Process& p = process;
  kestrel::Runtime& rt = p.rt;
  rt.out.sink = &p.standard_output;
  rt.keys.stream = &p.standard_input;
  kestrel::StandardHandles handles;
  handles.input_is_terminal = on_terminal != 0;
  handles.output_is_terminal = on_terminal != 0;
  rt.end_process = EndProcess;
  kestrel::StartUp(rt, TakeEnvironment(p), handles);
  kestrel::RunDialogue(rt);
}
