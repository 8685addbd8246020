#include "program/errors.h"

#include "console_in/key_input.h"
#include "program/runtime.h"
#include "program/startup.h"

namespace kestrel {
namespace {

// The program has no code segment on this system; the report names this fixed one.
constexpr uint16_t kCodeSegment = 0x0F5C;

void PrintHexWord(Runtime& rt, uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4)
    DirectConsoleOut(rt, kDigits[(value >> shift) & 0xF]);
}

// " in module KESTREL  at address SSSS:AAAA"; this module has no line table.
void PrintLocation(Runtime& rt, MessageId id) {
  if (id < 0x9400) PrintMessage(rt, message::kIn);
  PrintMessage(rt, message::kModule);
  for (char c : kDialogueModule.name) DirectConsoleOut(rt, static_cast<uint8_t>(c));
  PrintMessage(rt, message::kAtAddress);
  PrintHexWord(rt, kCodeSegment);
  DirectConsoleOut(rt, ':');
  PrintHexWord(rt, rt.statement_address);
}

[[noreturn]] void FailStartUp(Runtime& rt, MessageId id) {
  bool lowest_level = (id >> 8) == 0x9A;
  if (lowest_level) PrintMessage(rt, message::kRuntimeErrorPrefix);
  PrintMessage(rt, id);
  ShutDown(rt, lowest_level ? 255 : rt.exit_code);
}

}  // namespace

void RaiseError(Runtime& rt, MessageId id) {
  if (!rt.run.ready) FailStartUp(rt, id);
  id = WithStatementClass(id);
  rt.pending_error = id;
  ResetPrintState(rt);
  if (id != message::kStop) rt.exit_code = 255;
  DirectConsoleLineEnd(rt);
  rt.print.stream_column = 1;
  PrintMessage(rt, id);
  if (id < 0x9800) PrintLocation(rt, id);
  DirectConsoleLineEnd(rt);
  ShutDown(rt, rt.exit_code);
}

void HandleBreak(Runtime& rt) {
  DiscardTypedAhead(rt);
  rt.pending_error = message::kBreak;
  PrintMessage(rt, message::kBreak);
  ShutDown(rt, rt.exit_code);
}

}  // namespace kestrel
