// SPDX-License-Identifier: MIT
#include "program/dialogue.h"

#include <cstring>
#include <string_view>

#include "console_in/line_editing.h"
#include "console_in/number_entry.h"
#include "console_in/number_entry_retry.h"
#include "console_out/console_output.h"
#include "numeric/convert_field.h"
#include "numeric/number_format.h"
#include "program/errors.h"
#include "program/runtime.h"
#include "program/startup_shutdown.h"

namespace kestrel {
namespace {

constexpr std::string_view kTitle = " VERILEN UC SAYI ARASINDA EN BUYUK OLANI BULAN PROGRAM";
constexpr std::string_view kFirstPrompt = " BIRINCI SAYIYI GIRIN";
constexpr std::string_view kSecondPrompt = " IKICI SAYIYI GIRIN";
constexpr std::string_view kThirdPrompt = " UCUNCU SAYIYI GIRIN";
constexpr std::string_view kResultLabel = "EN BUYUK DEGER =";

// One Single, with "? " behind the prompt and a line end behind the typed line.
constexpr EntryItemList kOneSingle{2, 0, {kItemSingle}};

// What the frames of a run keep, from here down to the end of the run, which the tests reach by
// a jump (Runtime::end_process).
static_assert(kEndsWithoutUnwinding<EntryState, LineEditor, LineEnd, KeyEvent, ConsoleOutput,
                                    number_entry::PreparedRetry, line_editing::Line,
                                    ConversionResult, NumberText, ScreenCursor>,
              "a frame on the way to the end of a run keeps an object with a destructor");

// The value moves as its four bytes, never converted.
void CopySingle(float& to, const float& from) { std::memcpy(&to, &from, sizeof to); }

// Statement addresses name the running call in an error report.
void Ask(Runtime& rt, std::string_view prompt, float& target, uint16_t address) {
  rt.statement_address = address;
  LineEnd ending = BeginEntry(rt.entry, rt.editor, rt.keys, rt.out, prompt, kOneSingle);
  if (ending == LineEnd::Break) HandleBreak(rt);
  if (ending == LineEnd::EndOfInput) RaiseError(rt, kErrorInputPastEnd);
  rt.statement_address = static_cast<uint16_t>(address + 0x12);
  StoreSingle(rt.entry, target);
  rt.statement_address = static_cast<uint16_t>(address + 0x17);
  EndEntry(rt.entry);
}

}  // namespace

void RunDialogue(Runtime& rt) {
  Variables& v = rt.variables;
  rt.statement_address = 0x0039;
  PrintString(rt.out, kTitle, PrintSeparator::EndLine);
  Ask(rt, kFirstPrompt, v.a, 0x004B);
  Ask(rt, kSecondPrompt, v.b, 0x0074);
  Ask(rt, kThirdPrompt, v.c, 0x009D);

  // The largest value; on equal values the earlier entry is kept, strictly greater replaces.
  CopySingle(v.m, v.a);
  rt.statement_address = 0x00D3;
  if (v.b > v.m) CopySingle(v.m, v.b);
  rt.statement_address = 0x00F4;
  if (v.c > v.m) CopySingle(v.m, v.c);

  rt.statement_address = 0x010D;
  PrintString(rt.out, kResultLabel, PrintSeparator::StayOnLine);
  rt.statement_address = 0x011A;
  PrintSingle(rt.out, v.m, PrintSeparator::EndLine);
  rt.statement_address = 0x011F;
  EndProgram(rt);
}

}  // namespace kestrel
