// SPDX-License-Identifier: MIT
// The screen encoder on a dumb terminal, over a scripted link: plain text and line ends, the
// line edited with carriage returns, backspaces and its own cells, no question and no wait,
// and Enter as such terminals send it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/scripted_link.h"
#include "terminal_encoding/restore_sequences.h"
#include "terminal_encoding/screen_encoder.h"

namespace kestrel {
namespace {

using testing::ScriptedLink;

struct DumbTerminal {
  DumbTerminal() { screen.Configure({false, TerminalKind::Dumb}); }
  void Put(int row, int column, const char* text) {
    screen.PutCells(row, column, reinterpret_cast<const uint8_t*>(text), std::strlen(text));
  }
  std::string Sent() {
    screen.Flush();
    return link.TakeWritten();
  }

  ScriptedLink link;
  ScreenEncoder screen{link};
};

TEST(DumbTerminal, AsksNothingAndWaitsForNothing) {
  DumbTerminal t;
  t.link.input = {"k"};
  long before = t.link.now_ms;
  TerminalInfo info = t.screen.Query();
  EXPECT_EQ(t.link.written, "");
  EXPECT_EQ(t.link.now_ms, before);
  EXPECT_EQ(t.link.begins, 1);  // the keys are still read raw
  // The cursor is taken to be at the start of the window's last row.
  EXPECT_EQ(info.rows, 25);
  EXPECT_EQ(info.columns, 80);
  EXPECT_EQ(info.cursor_row, 24);
  EXPECT_EQ(info.cursor_column, 1);
  EXPECT_EQ(t.screen.ReadByte(1000), 'k');  // a typed key is no late answer
}

// After a start on row 24: what each step sends once flushed. Never an escape character.
TEST(DumbTerminal, DrawsWithPlainTextAndLineEnds) {
  struct Case {
    const char* what;
    void (*act)(DumbTerminal&);
    const char* bytes;
    bool line_feed_returns = false;  // the terminal's output settings add the CR
  };
  const Case cases[] = {
      {"cells at the cursor", [](DumbTerminal& t) { t.Put(24, 1, "hi"); }, "hi"},
      {"a window of one row is blanked from its first cell",
       [](DumbTerminal& t) {
         t.Put(24, 1, "ab");
         t.screen.ScrollUp(24, 24);
       },
       "ab\r  "},
      {"a new line when the window scrolls",
       [](DumbTerminal& t) {
         t.Put(24, 1, "ab");
         t.screen.ScrollUp(1, 24);
         t.Put(24, 1, "cd");
       },
       "ab\r\ncd"},
      {"a line feed alone where the terminal adds the carriage return",
       [](DumbTerminal& t) {
         t.Put(24, 1, "ab");
         t.screen.ScrollUp(1, 24);
         t.Put(24, 1, "cd");
       },
       "ab\ncd", true},
      {"an empty line between",
       [](DumbTerminal& t) {
         t.Put(24, 1, "ab");
         t.screen.ScrollUp(1, 24);
         t.screen.ScrollUp(1, 24);
         t.Put(24, 1, "cd");
       },
       "ab\r\n\r\ncd"},
      {"a cursor placed on a row below begins a line",
       [](DumbTerminal& t) {
         t.Put(24, 1, "ab");
         t.screen.ScrollUp(1, 24);
         t.screen.PlaceCursor(24, 1);
       },
       "ab\r\n"},
      {"a few cells back by backspaces",
       [](DumbTerminal& t) {
         t.Put(24, 1, "hello");
         t.screen.PlaceCursor(24, 3);
       },
       "hello\b\b\b"},
      {"far back by a carriage return and the cells before",
       [](DumbTerminal& t) {
         t.Put(24, 1, "hello world");
         t.screen.PlaceCursor(24, 3);
       },
       "hello world\rhe"},
      {"right by writing the cells passed over",
       [](DumbTerminal& t) {
         t.Put(24, 1, "hello");
         t.screen.PlaceCursor(24, 2);
         t.screen.Flush();
         t.screen.PlaceCursor(24, 5);
       },
       "hello\rhell"},  // a return and one cell is shorter than four backspaces
      {"a character erased behind the cursor",
       [](DumbTerminal& t) {
         t.Put(24, 1, "ab");
         t.screen.PlaceCursor(24, 2);
         t.Put(24, 2, " ");
         t.screen.PlaceCursor(24, 2);
       },
       "ab\b \b"},
      {"the rest of the line blanked, as far as it shows",
       [](DumbTerminal& t) {
         t.Put(24, 1, "hello");
         t.screen.BlankRect(24, 3, 24, 80);
         t.screen.PlaceCursor(24, 3);
       },
       "hello\b\b\b   \b\b\b"},
      {"blanked to the end of what shows, the line is that much shorter",
       [](DumbTerminal& t) {
         t.Put(24, 1, "hello");
         t.screen.BlankRect(24, 3, 24, 5);
         t.screen.Flush();
         t.link.continued = true;
       },
       "hello\b\b\b   \rhe"},
      {"a rectangle of several rows blanks the line in it",
       [](DumbTerminal& t) {
         t.Put(24, 1, "hello");
         t.screen.BlankRect(1, 1, 24, 80);
         t.screen.PlaceCursor(24, 1);
       },
       "hello\r     \r"},
      {"a scroll above the line leaves it where it is",
       [](DumbTerminal& t) {
         t.Put(24, 1, "ab");
         t.screen.ScrollUp(1, 10);
         t.Put(24, 3, "cd");
       },
       "abcd"},
      {"blanked cells are written again as blanks",
       [](DumbTerminal& t) {
         t.Put(24, 1, "hello");
         t.screen.BlankRect(24, 3, 24, 80);
         t.screen.PlaceCursor(24, 1);
         t.screen.Flush();
         t.screen.PlaceCursor(24, 5);
       },
       "hello\b\b\b   \rhe  "},
      {"a rectangle from column 0 is no rectangle",
       [](DumbTerminal& t) {
         t.Put(24, 1, "hello");
         t.screen.BlankRect(24, 0, 24, 80);
       },
       "hello"},
      {"a glyph as its stand-in", [](DumbTerminal& t) { t.Put(24, 1, "\x01"); }, "?"},
      {"rows above the line and the bottom row are out of reach",
       [](DumbTerminal& t) {
         t.Put(23, 1, "x");
         t.Put(25, 1, "keys");
         t.screen.PlaceCursor(23, 5);
       },
       ""},
      {"a hidden cursor stays where the output left it",
       [](DumbTerminal& t) {
         t.screen.PlaceCursor(24, 1);
         t.screen.SetCursorShape(CursorShape::Hidden);
         t.Put(24, 1, "hello");
       },
       "hello"},
      {"shapes and scroll regions send nothing, the bell its byte",
       [](DumbTerminal& t) {
         t.screen.SetScrollRegion(1, 24);
         t.screen.SetCursorShape(CursorShape::Insert);
         t.screen.SetCursorShape(CursorShape::Saved);
         t.screen.Bell();
       },
       "\a"},
      {"after a stop the line is written again",
       [](DumbTerminal& t) {
         t.Put(24, 1, "ask? 12");
         t.screen.Flush();
         t.link.continued = true;
       },
       "ask? 12\rask? 12"},
  };
  for (const Case& c : cases) {
    DumbTerminal t;
    t.link.start.line_feed_returns = c.line_feed_returns;
    t.screen.Query();
    c.act(t);
    EXPECT_EQ(t.Sent(), c.bytes) << c.what;
    t.screen.Release();
    EXPECT_EQ(t.link.written.find('\x1b'), std::string::npos) << c.what;
    // Nothing for an abrupt end to put back either.
    SequenceText restore = RestoreSequence(t.link.notes);
    EXPECT_EQ(restore.length, 0u) << c.what;
  }
}

// A resize asks nothing either: the line stays the window's last row at most, and the driver
// goes on from its start.
TEST(DumbTerminal, AResizeKeepsTheLineAboveTheBottomRow) {
  DumbTerminal t;
  t.screen.Query();
  t.link.resized = true;
  t.link.rows = 10;
  t.link.columns = 40;
  TerminalInfo now;
  ASSERT_TRUE(t.screen.TakeResize(now));
  EXPECT_EQ(now.rows, 10);
  EXPECT_EQ(now.columns, 40);
  EXPECT_EQ(now.cursor_row, 9);
  EXPECT_EQ(now.cursor_column, 1);
  EXPECT_EQ(t.Sent(), "");
  EXPECT_FALSE(t.screen.TakeResize(now));
}

// The bottom row is the key line's, out of reach, on any screen with a window above it; a
// screen of one row is all window.
TEST(DumbTerminal, TheBottomRowOfTheSmallestScreens) {
  struct Case {
    int rows;
    const char* bytes;
  };
  const Case cases[] = {{1, "ab\b"}, {2, "ab"}};
  for (const Case& c : cases) {
    DumbTerminal t;
    t.link.rows = c.rows;
    t.screen.Query();
    t.Put(1, 1, "ab");
    t.Put(2, 1, "keys");
    t.screen.PlaceCursor(c.rows, 2);
    EXPECT_EQ(t.Sent(), c.bytes) << c.rows;
  }
}

// On a terminal wider than the cells kept, the last column kept is written again as it shows,
// also once blanked, when the line is written again after a stop; the cells beyond it are
// written again as blanks.
TEST(DumbTerminal, TheLastColumnKeptIsWrittenAgainAsItShows) {
  DumbTerminal t;
  t.link.columns = 120;
  t.screen.Query();
  t.Put(24, 1, std::string(85, 'x').c_str());
  t.Sent();
  t.link.continued = true;
  EXPECT_EQ(t.Sent(), "\r" + std::string(80, 'x') + std::string(5, ' '));
  t.screen.BlankRect(24, 80, 24, 80);
  t.Sent();
  t.link.continued = true;
  EXPECT_EQ(t.Sent(), "\r" + std::string(79, 'x') + std::string(6, ' '));
}

// Enter as a dumb terminal sends it: a line feed (Emacs' shell buffer sends the line and one),
// a carriage return, or both together as one Enter, also when they come apart.
TEST(DumbTerminal, TakesALineFeedForEnter) {
  DumbTerminal t;
  t.screen.Query();
  t.link.input = {"3\n7\r\n5\r", "\nx\n\n"};
  std::string keys;
  for (int i = 0; i < 12; ++i) {
    int key = t.screen.ReadByte(1000);
    if (key < 0) break;
    keys += static_cast<char>(key);
  }
  EXPECT_EQ(keys, "3\r7\r5\rx\r\r");
}

}  // namespace
}  // namespace kestrel
