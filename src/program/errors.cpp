// SPDX-License-Identifier: MIT
#include "program/errors.h"

#include "console_in/key_input.h"
#include "console_out/report_channel.h"
#include "program/runtime.h"
#include "program/startup_shutdown.h"

namespace kestrel {
namespace {

// The program has no code segment on this system; the report names this fixed one.
constexpr uint16_t kCodeSegment = 0x0F5C;

void PrintHexWord(Runtime& rt, uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4)
    DirectConsoleOut(rt.out, kDigits[(value >> shift) & 0xF]);
}

// " in module KESTREL  at address SSSS:AAAA"; this module has no line table.
void PrintLocation(Runtime& rt, MessageId id) {
  if (ClassOf(id) < message_class::kMissingLineNumber) PrintMessage(rt.out, message::kIn);
  PrintMessage(rt.out, message::kModule);
  for (char c : kDialogueModule.name) DirectConsoleOut(rt.out, static_cast<uint8_t>(c));
  PrintMessage(rt.out, message::kAtAddress);
  PrintHexWord(rt, kCodeSegment);
  DirectConsoleOut(rt.out, ':');
  PrintHexWord(rt, rt.statement_address);
}

// A failure before the run is ready prints its text alone, or with the run-time error prefix
// for the lowest level, and ends with 255 or 1: a run that could not start has failed.
// Unreachable on Linux: start-up checks only the dialogue's constant record, which passes (a
// static assertion in startup_shutdown.cpp), and has no memory or stack sizing of its own, so
// "Error during run-time initialization", "Out of memory" and "Out of stack space" are never
// raised here; the reports stay for a platform whose start-up can fail.
constexpr int kStartUpFailureExitCode = 1;
constexpr int kLowestStartUpExitCode = 255;

[[noreturn]] void FailStartUp(Runtime& rt, MessageId id) {
  bool lowest_level = ClassOf(id) == message_class::kLowestStartUp;
  if (lowest_level) PrintMessage(rt.out, message::kRuntimeErrorPrefix);
  PrintMessage(rt.out, id);
  ShutDown(rt, lowest_level ? kLowestStartUpExitCode : kStartUpFailureExitCode);
}

}  // namespace

void RaiseError(Runtime& rt, MessageId id) {
  if (!rt.run.ready) FailStartUp(rt, id);
  id = WithStatementClass(id);
  rt.pending_error = id;
  ResetPrintState(rt.out);
  if (id != message::kStop) rt.exit_code = 255;
  DirectConsoleLineEnd(rt.out);
  rt.out.print.stream_column = 1;
  PrintMessage(rt.out, id);
  if (ClassOf(id) < message_class::kInitialization) PrintLocation(rt, id);
  DirectConsoleLineEnd(rt.out);
  ShutDown(rt, rt.exit_code);
}

void HandleBreak(Runtime& rt) {
  DiscardTypedAhead(rt.keys);
  rt.pending_error = message::kBreak;
  PrintMessage(rt.out, message::kBreak);
  ShutDown(rt, rt.exit_code);
}

}  // namespace kestrel
