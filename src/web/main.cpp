// SPDX-License-Identifier: MIT
// kestrel in the browser: the run the page (or node) starts, wired to the host's streams and
// to the page's terminal widget. Every run is a fresh module instance; it ends through HostEnd
// and never returns.
#include <emscripten.h>

#include <cstring>
#include <memory>

#include "ports/code_page.h"
#include "ports/system_services.h"
#include "program/dialogue.h"
#include "program/runtime.h"
#include "program/startup_shutdown.h"
#include "terminal_encoding/screen_encoder.h"
#include "web/browser_link.h"
#include "web/host.h"
#include "web/host_streams.h"

namespace {

// What xterm.js's Backspace key sends.
constexpr uint8_t kWidgetErase = 0x7F;

// What a run keeps, in static storage as on Linux.
struct Process {
  kestrel::Runtime rt;
  // Standard output: the page's output of a redirected run; a run on the terminal writes its
  // standard output to the terminal, as a Linux program whose output is the terminal does.
  kestrel::web::HostSink standard_output{kestrel::web::kOutputStream};
  kestrel::web::HostSink terminal_output{kestrel::web::kTerminalStream};
  kestrel::web::HostSource standard_input;
  kestrel::web::BrowserLink link;
  kestrel::ScreenEncoder screen{link};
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

// Runs the dialogue once: on the page's terminal when `on_terminal` is set (keys from it, the
// screen on it), else with the host's bytes as standard input and output (the page's "Answers
// from a file", and node).
extern "C" EMSCRIPTEN_KEEPALIVE void kestrel_run(int on_terminal) {
  Process& p = process;
  kestrel::Runtime& rt = p.rt;
  rt.out.sink = on_terminal != 0 ? &p.terminal_output : &p.standard_output;
  rt.keys.stream = &p.standard_input;
  kestrel::StandardHandles handles;
  handles.input_is_terminal = on_terminal != 0;
  handles.output_is_terminal = on_terminal != 0;
  if (on_terminal != 0) {
    p.screen.Configure({true, kestrel::TerminalKind::Xterm});  // the widget takes UTF-8
    rt.screen.backend = &p.screen;
    rt.keys.keyboard = &p.screen;
  }
  rt.end_process = EndProcess;
  kestrel::StartUp(rt, TakeEnvironment(p), handles);
  if (on_terminal != 0) {
    rt.keys.erase_character = kWidgetErase;
    rt.keys.utf8 = true;
  }
  kestrel::RunDialogue(rt);
}

// The PC character set for the page's own use (the text of "Answers from a file" and its
// output shown as glyphs): the Unicode glyph of a byte, and the byte of a glyph (-1: none).
extern "C" EMSCRIPTEN_KEEPALIVE int kestrel_glyph_of(int byte) {
  return kestrel::GlyphCodePoint(static_cast<uint8_t>(byte));
}
extern "C" EMSCRIPTEN_KEEPALIVE int kestrel_byte_of(int code_point) {
  if (code_point >= 0 && code_point < 127) return code_point;
  return kestrel::CodePageByte(static_cast<uint32_t>(code_point));
}
