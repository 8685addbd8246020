// SPDX-License-Identifier: MIT
// The line editor's fast way for redirected input and output.
//
// Contract: with both standard handles redirected, ReadRedirectedLine gives the same line, the
// same end (Enter, Break, the end of input), cursor and insert mode, the same bells and every
// byte of output in the same order as ReadLineKeyByKey (line_editor.cpp) for every input, and
// takes the same bytes of the input. It looks only at the bytes the input has already read
// ahead and leaves every key it does not take whole (Enter but for a short fresh line, the
// editing codes, the end of the read-ahead block) to the key-by-key editor.
// Guarded by tests/unit/console_in/line_editor_batch_test.cpp (both ways on a table of inputs,
// from every block size) and the fast_paths fuzz target (both ways on every input).
#include <algorithm>
#include <cstring>
#include <string_view>

#include "console_in/line_editing.h"
#include "console_out/report_channel.h"
#include "console_out/word_scan.h"

namespace kestrel::line_editing {
namespace {

// True when a group of n characters would be refused: it would make the line longer than the
// limit (overwriting from the cursor, the line ends at least where the group does).
bool RefusesGroup(const LineEditor& e, int n) {
  return n > kMaxLineLength - (e.insert_mode ? e.length : e.cursor);
}

// Where the run of character bytes from `from` ends: eight bytes at a time while no byte is
// below 32, then byte by byte, as some control codes are characters too.
const uint8_t* EndOfCharacters(const uint8_t* from, const uint8_t* end) {
  from = word_scan::SkipWordsWithout<word_scan::HasControlByte>(from, end);
  while (from != end && IsCharacterByte(*from)) ++from;
  return from;
}

// Puts the group that is pending into the line; when the line refuses it, the refusal is only
// counted in `bells`, to be rung with the others. Bells already counted are rung
// before a group goes in, so that the output keeps its order.
void PutPendingOrCount(Line& ed, int& bells) {
  LineEditor& e = ed.editor;
  if (e.pending_count == 0) return;
  if (RefusesGroup(e, e.pending_count)) {
    NoteRedrawMarks(e);  // as the refused group leaves them
    e.pending_count = 0;
    ++bells;
    return;
  }
  SoundBells(ed.out, bells);
  bells = 0;
  PutPending(ed);
}

// n characters joining the pending group one after another, the group going in whenever it is
// full and another character comes. Once the line refuses a full group it refuses every
// further one (a refusal changes nothing), so the outcome is worked out at once: each further
// full group is refused and the last one stays pending.
void AddCharacters(Line& ed, const uint8_t* chars, size_t n, int& bells) {
  LineEditor& e = ed.editor;
  constexpr auto kGroup = static_cast<size_t>(kMaxPending);
  while (n > 0) {
    if (e.pending_count == kMaxPending) {
      if (RefusesGroup(e, kMaxPending)) {
        size_t total = kGroup + n;
        size_t kept = (total - 1) % kGroup + 1;
        bells += static_cast<int>((total - kept) / kGroup);
        NoteRedrawMarks(e);
        std::memcpy(e.pending, chars + n - kept, kept);
        e.pending_count = static_cast<int>(kept);
        return;
      }
      PutPendingOrCount(ed, bells);
    }
    size_t part = std::min(n, kGroup - static_cast<size_t>(e.pending_count));
    uint8_t* to = e.pending + e.pending_count;
    for (size_t i = 0; i < part; ++i) to[i] = chars[i];  // a few bytes: no call
    e.pending_count += static_cast<int>(part);
    chars += part;
    n -= part;
  }
}

// With both handles redirected, takes the characters and line feeds that are already read
// ahead straight from the input's block, with the same outcome as key by key: characters join
// the pending group, which goes into the line when full and before a line feed, which does
// nothing else but end insert mode. The bells of refused groups are rung together, in their
// place in the output: nothing else is output meanwhile. Stops at any other byte and at the
// end of the block.
void TakeReadAheadKeys(Line& ed) {
  ByteSource& input = *ed.keys.stream;
  const uint8_t* next = input.ReadAhead();
  const uint8_t* const end = input.ReadAheadEnd();
  const uint8_t* const start = next;
  int bells = 0;
  LineEditor& e = ed.editor;
  for (;;) {
    const uint8_t* run = next;
    next = EndOfCharacters(next, end);
    auto n = static_cast<size_t>(next - run);
    bool line_feed = next != end && *next == '\n';
    size_t group = static_cast<size_t>(e.pending_count) + n;
    if (line_feed && group > 0 && group <= kMaxPending &&
        RefusesGroup(e, static_cast<int>(group))) {
      // The run joins the pending group, and the line feed puts the group in: refused.
      NoteRedrawMarks(e);
      e.pending_count = 0;
      ++bells;
    } else {
      AddCharacters(ed, run, n, bells);
      if (!line_feed) break;
      PutPendingOrCount(ed, bells);
    }
    e.insert_mode = false;
    ++next;
  }
  if (bells > 0) SoundBells(ed.out, bells);
  input.Skip(static_cast<size_t>(next - start));
}

// With both handles redirected, a fresh line whose read-ahead holds a short run of characters
// and Enter (after the line feed that ended the line before, if any) is taken whole: key by key
// the line feed would only end insert mode, which is off, the run would go in as one group that
// fits, and Enter would write the line out. Leaves everything untouched and returns false for
// any other input.
bool TakeWholeLine(LineEditor& e, KeyInput& keys, ConsoleOutput& out) {
  static_assert(edit::kEnter == '\r' && edit::kLineFeed == '\n');
  static_assert(!IsCharacterByte('\r') && !IsCharacterByte('\n'));
  ByteSource& input = *keys.stream;
  const uint8_t* const start = input.ReadAhead();
  const uint8_t* const end = input.ReadAheadEnd();
  const uint8_t* run = start;
  if (run != end && *run == '\n') ++run;
  const uint8_t* after = EndOfCharacters(run, end);
  auto n = static_cast<int>(after - run);
  if (after == end || *after != '\r' || n > kMaxPending) return false;
  StartLine(e);
  std::memcpy(e.buffer, run, static_cast<size_t>(n));
  e.buffer[n] = 0;
  e.length = n;
  e.cursor = n;
  e.done = true;
  input.Skip(static_cast<size_t>(after + 1 - start));
  WriteText(out, std::string_view(reinterpret_cast<const char*>(e.buffer), e.length));
  return true;
}

// Key by key but for the runs; kept apart from the whole-line check so that its loops, which a
// long input runs through hundreds of millions of times, are compiled as they are on their own.
// Nothing is shown while typing and there is no screen to bring up to date before a wait, so the
// keys are taken as they come: the runs of the read-ahead block, then one key.
[[gnu::noinline]] LineEnd ReadRedirectedKeys(LineEditor& editor, KeyInput& keys,
                                             ConsoleOutput& out) {
  Line ed = LineOf(editor, keys, out);
  LineEditor& e = editor;
  StartLine(e);
  while (!e.done) {
    TakeReadAheadKeys(ed);
    KeyEvent key = ReadKey(ed.keys);
    // Most keys are characters that join the pending group: taken here, inlined.
    if (key.kind == KeyKind::Character && e.pending_count < kMaxPending) {
      AddPending(ed, key.code);
    } else {
      HandleKey(ed, key);
    }
  }
  return e.ending;
}

}  // namespace

LineEnd ReadRedirectedLine(LineEditor& editor, KeyInput& keys, ConsoleOutput& out) {
  if (TakeWholeLine(editor, keys, out)) return editor.ending;
  return ReadRedirectedKeys(editor, keys, out);
}

}  // namespace kestrel::line_editing
