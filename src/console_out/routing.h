// SPDX-License-Identifier: MIT
// Where console text goes and where keys come from, decided once from which standard handles
// are redirected; every choice between the streams and the screen asks here.
#pragma once

namespace kestrel {

struct Routing {
  bool text_to_stream = true;    // console output goes to standard output, not to the screen
  bool keys_from_stream = true;  // keys are the bytes of standard input, not the terminal's keys
  // Both redirected: the screen shows nothing while a line is typed, and the cursor is left alone.
  bool screen_silent = true;
  // Keys typed on the terminal, text to standard output: the screen shows the typing, and the
  // finished line and its end as well.
  bool screen_mirrors_line = false;
  // Both on the terminal: a report that ends the run waits for a key first.
  bool waits_for_key = false;
  bool operator==(const Routing&) const = default;
};

constexpr Routing DecideRouting(bool input_redirected, bool output_redirected) {
  Routing r;
  r.text_to_stream = output_redirected;
  r.keys_from_stream = input_redirected;
  r.screen_silent = input_redirected && output_redirected;
  r.screen_mirrors_line = output_redirected && !input_redirected;
  r.waits_for_key = !input_redirected && !output_redirected;
  return r;
}

}  // namespace kestrel
