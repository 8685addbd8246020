// SPDX-License-Identifier: MIT
// The sequences an abrupt end writes to put the screen back, and a continue to take it again.
#include "terminal_encoding/restore_sequences.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrel {
namespace {

// Each case gives one set of notes and the exact bytes expected both ways; the two texts need not
// mirror each other, since a key line is erased on restore and has nothing to resume.
TEST(RestoreSequences, UndoAndRedoWhatTheNotesSay) {
  struct Case {
    const char* what;
    ScreenNotes notes;
    const char* restore;
    const char* resume;
  };
  // The notes are filled by position: hidden, style set, style found, region top and bottom,
  // bottom row, kind. Escapes before a digit are split into two literals because \x would
  // otherwise take the 7 or 8 as a further hex digit.
  const Case cases[] = {
      {"nothing changed", {}, "", ""},
      {"a hidden cursor", {true, 0, 0, 0, 0, 0}, "\x1b[?25h", "\x1b[?25l"},
      {"a style over the default", {false, 1, 0, 0, 0, 0}, "\x1b[0 q", "\x1b[1 q"},
      {"a style over the one found", {false, 3, 6, 0, 0, 0}, "\x1b[6 q", "\x1b[3 q"},
      {"the one found, set again", {false, 0, 6, 0, 0, 0}, "", ""},
      {"a scroll region",
       {false, 0, 0, 1, 24, 0},
       "\x1b"
       "7\x1b[r\x1b"
       "8",
       "\x1b"
       "7\x1b[1;24r\x1b"
       "8"},
      {"the key line",
       {false, 0, 0, 0, 0, 25},
       "\x1b"
       "7\x1b[25;1H\x1b[2K\x1b"
       "8",
       ""},
      {"the Linux console's own cursor sequence",
       {false, 2, 0, 0, 0, 0, TerminalKind::LinuxConsole},
       "\x1b[?0c",
       "\x1b[?2c"},
      {"nothing on a dumb terminal", {false, 2, 0, 0, 0, 0, TerminalKind::Dumb}, "", ""},
      {"all of it",
       {true, 1, 2, 1, 299, 300},
       "\x1b"
       "7\x1b[300;1H\x1b[2K\x1b"
       "8\x1b"
       "7\x1b[r\x1b"
       "8\x1b[2 q\x1b[?25h",
       "\x1b"
       "7\x1b[1;299r\x1b"
       "8\x1b[1 q\x1b[?25l"},
  };
  for (const Case& c : cases) {
    SequenceText restore = RestoreSequence(c.notes);
    SequenceText resume = ResumeSequence(c.notes);
    // The string is built from the pointer and length, so the bytes need no terminator and a wrong
    // length fails as well.
    EXPECT_EQ(std::string(restore.bytes, restore.length), c.restore) << c.what;
    EXPECT_EQ(std::string(resume.bytes, resume.length), c.resume) << c.what;
  }
}

TEST(WriteDecimal, WritesTheDigitsOnly) {
  // Zero must still give one digit, and 2147483647 fills all ten characters of the buffer, leaving
  // no room for a terminator.
  const std::pair<int, const char*> cases[] = {
      {0, "0"}, {7, "7"}, {10, "10"}, {999, "999"}, {2147483647, "2147483647"}};
  for (const auto& [value, digits] : cases) {
    char out[10];
    // Both arguments are evaluated before the string is built, so the digits are already in the
    // buffer when it is read.
    EXPECT_EQ(std::string(out, WriteDecimal(value, out)), digits);
  }
}

}  // namespace
}  // namespace kestrel
