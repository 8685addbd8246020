// SPDX-License-Identifier: MIT
#include "program/errors.h"

#include "console_in/key_input.h"
#include "console_out/report_channel.h"
#include "program/runtime.h"
#include "program/startup.h"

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
  if (id < 0x9400) PrintMessage(rt.out, message::kIn);
  PrintMessage(rt.out, message::kModule);
  for (char c : kDialogueModule.name) DirectConsoleOut(rt.out, static_cast<uint8_t>(c));
  PrintMessage(rt.out, message::kAtAddress);
  PrintHexWord(rt, kCodeSegment);
  DirectConsoleOut(rt.out, ':');
  PrintHexWord(rt, rt.statement_address);
}

[[noreturn]] void FailStartUp(Runtime& rt, MessageId id) {
  bool lowest_level = (id >> 8) == 0x9A;
  if (lowest_level) PrintMessage(rt.out, message::kRuntimeErrorPrefix);
  PrintMessage(rt.out, id);
  ShutDown(rt, lowest_level ? 255 : rt.exit_code);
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
  if (id < 0x9800) PrintLocation(rt, id);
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
