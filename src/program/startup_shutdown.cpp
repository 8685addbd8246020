// SPDX-License-Identifier: MIT
#include "program/startup_shutdown.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "console_out/report_channel.h"
#include "console_out/screen_driver.h"
#include "ports/system_services.h"
#include "program/errors.h"
#include "program/faults.h"
#include "program/runtime.h"
#include "terminal_encoding/glyphs.h"

namespace kestrel {
namespace {

// On a terminal the notice shows as the screen shows text: a control byte other than the
// line's own (carriage return, line feed, backspace, tab, bell) as its glyph, so that none of
// them acts on the terminal (ESC shows as an arrow). Redirected, its bytes stay as they are.
bool ShownAsGlyph(uint8_t c) {
  static constexpr uint8_t kLineControls[] = {'\r', '\n', '\b', '\t', '\a'};
  if (c >= 0x20 && c != 0x7F) return false;
  for (uint8_t control : kLineControls) {
    if (c == control) return false;
  }
  return true;
}

void PutNoticeByte(ByteSink& sink, uint8_t c, bool on_terminal, bool utf8) {
  if (!on_terminal || !ShownAsGlyph(c)) return sink.Put(c);
  char glyph[3];
  size_t length = EncodeGlyph(c, utf8, glyph);
  sink.PutRun(reinterpret_cast<const uint8_t*>(glyph), length);
}

// NO87=value: the value less its leading blanks, and a line end, unless nothing is left.
void PrintStartupNotice(Runtime& rt, char** environment, bool on_terminal) {
  static constexpr char kName[] = "NO87=";
  for (char** entry = environment; entry && *entry; ++entry) {
    if (std::strncmp(*entry, kName, sizeof kName - 1) != 0) continue;
    const char* value = *entry + sizeof kName - 1;
    while (*value == ' ') ++value;
    if (*value == '\0') return;
    bool utf8 = on_terminal &&
                LocaleIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
    for (; *value; ++value)
      PutNoticeByte(*rt.out.sink, static_cast<uint8_t>(*value), on_terminal, utf8);
    rt.out.sink->Put('\r');
    rt.out.sink->Put('\n');
    return;
  }
}

constexpr bool OptionWordAccepted(uint16_t option_word) {
  return (option_word & 0x0004) != 0 && (option_word & 0x0202) == 0;
}

// A run whose output could not be written has failed, whatever it would have ended with: it
// says why once on standard error, except when the reader went away, as common tools do.
int ExitCodeAfterOutput(const Runtime& rt, int exit_code) {
  int error = rt.out.sink->failure();
  if (error == 0) return exit_code;
  if (error != EPIPE) ReportStreamFailure("standard output", error);
  return (exit_code & 0xFF) != 0 ? exit_code : 1;
}

// How long the rest of a key's escape sequence may take to arrive after its first byte.
constexpr int kKeyTailMs = 30;

}  // namespace

void WaitForAnyKey(Runtime& rt) {
  FlushScreen(rt.screen);
  PauseNs(rt.key_wait_pause_ns);
  KeySource* keyboard = rt.keys.keyboard;
  if (keyboard == nullptr) return;
  keyboard->DiscardInput();
  keyboard->ReadByte(-1);
  while (keyboard->ReadByte(kKeyTailMs) >= 0) {
  }
  keyboard->DiscardInput();
}

void StartUp(Runtime& rt, char** environment, const StandardHandles& handles) {
  rt.variables = Variables{};
  rt.pending_error = 0;
  PrintStartupNotice(rt, environment, handles.output_is_terminal);
  rt.out.sink->Flush();  // before the terminal is asked where its cursor is
  // The dialogue's record is a constant that passes: the failure is kept for a record that
  // would not (error_report_test.cpp raises it).
  static_assert(OptionWordAccepted(kDialogueModule.option_word));
  if (!OptionWordAccepted(kDialogueModule.option_word))
    RaiseError(rt, message::kInitializationError);

  // Every signal that would end the program other than those ignored here first puts the
  // terminal and the streams in order, from before raw mode is taken.
  IgnoreInterruptAndLostReader();
  InstallFaultHandlers(rt);
  CatchEndingSignals();

  StartScreen(rt.screen);
  rt.routing = DecideRouting(!handles.input_is_terminal, !handles.output_is_terminal);
  rt.run.ready = true;
}

void EndProgram(Runtime& rt) {
  rt.pending_error = 0;
  ShutDown(rt, rt.exit_code);
}

void ShutDown(Runtime& rt, int exit_code) {
  rt.out.sink->Flush();
  if (rt.pending_error != 0 && rt.routing.waits_for_key) {
    DirectConsoleLineEnd(rt.out);
    PrintMessage(rt.out, message::kHitAnyKey);
    WaitForAnyKey(rt);
    DirectConsoleLineEnd(rt.out);
  }
  RestoreScreen(rt.screen);
  ReleaseScreen(rt.screen);
  RemoveFaultHandlers(rt);
  rt.keys.stream->GiveBackUnread();
  rt.run.ready = false;
  rt.end_process(ExitCodeAfterOutput(rt, exit_code) & 0xFF);
  std::abort();  // end_process returned, which it must never do
}

}  // namespace kestrel
