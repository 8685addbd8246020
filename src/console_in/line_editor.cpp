#include "console_in/line_editor.h"

#include "console_out/console_output.h"
#include "program/errors.h"
#include "program/runtime.h"

namespace kestrel {

// The plain line source: a carriage return ends the line, a line feed is skipped, byte 3 is
// Break; the typed line reaches redirected output once, at the end.
void ReadLine(Runtime& rt) {
  LineEditor& editor = rt.editor;
  editor.length = 0;
  editor.buffer[0] = 0;
  for (;;) {
    int byte = rt.standard_input->Get();
    if (byte < 0) RaiseError(rt, kErrorInputPastEnd);
    if (byte == '\r') break;
    if (byte == '\n') continue;
    if (byte == 3) HandleBreak(rt);
    if (editor.length < kMaxLineLength) {
      editor.buffer[editor.length++] = static_cast<uint8_t>(byte);
      editor.buffer[editor.length] = 0;
    }
  }
  for (int i = 0; i < editor.length; ++i) WriteChar(rt, editor.buffer[i]);
}

}  // namespace kestrel
