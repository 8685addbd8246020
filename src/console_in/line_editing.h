// SPDX-License-Identifier: MIT
// Inside the line editor: what its two ways of reading a line share. ReadLineKeyByKey
// (line_editor.cpp) takes every key by itself and is the behaviour; ReadRedirectedLine
// (line_editor_batch.cpp) takes what redirected input has read ahead in runs and must give the
// same line, end, cursor, insert mode, bells and output for every input.
#pragma once

#include <cstdint>

#include "console_in/key_input.h"
#include "console_in/line_editor.h"
#include "console_out/console_output.h"
#include "console_out/screen_driver.h"

namespace kestrel::line_editing {

// What the editing of one line works on.
struct Line {
  LineEditor& editor;
  KeyInput& keys;
  ConsoleOutput& out;
  ScreenDriver& screen;
  const Routing& routing;
};

inline Line LineOf(LineEditor& editor, KeyInput& keys, ConsoleOutput& out) {
  return {editor, keys, out, *out.screen, *out.routing};
}

// A fresh editor state; the line's bytes behind its terminating zero are left as they are.
inline void StartLine(LineEditor& e) {
  static_cast<LineEditState&>(e) = LineEditState{};
  e.buffer[0] = 0;
}

inline void NoteRedrawMarks(LineEditor& e) {
  e.screen_index = e.cursor;
  e.first_changed = e.cursor;
  e.old_length = e.length;
}

// Puts the pending group into the line, or refuses it whole with the bell.
void PutPending(Line& ed);

// A typed character joins the pending group; a full group goes in first.
inline void AddPending(Line& ed, uint8_t c) {
  LineEditor& e = ed.editor;
  if (e.pending_count == kMaxPending) PutPending(ed);
  e.pending[e.pending_count++] = c;
}

// One key, as the editor acts on it.
void HandleKey(Line& ed, const KeyEvent& key);

// The behaviour: one key at a time, with the screen brought up to date before each wait.
LineEnd ReadLineKeyByKey(LineEditor& editor, KeyInput& keys, ConsoleOutput& out);

// Both standard handles redirected: the same outcome, with the bytes the input has read ahead
// taken in runs.
LineEnd ReadRedirectedLine(LineEditor& editor, KeyInput& keys, ConsoleOutput& out);

}  // namespace kestrel::line_editing
