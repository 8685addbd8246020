// SPDX-License-Identifier: MIT
#include "console_out/screen_driver.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console_out/console_output.h"
#include "console_out/report_channel.h"
#include "program/runtime.h"
#include "support/dialogue_texts.h"
#include "support/recording_screen.h"
#include "support/runtime_rig.h"

namespace kestrel {
namespace {

using testing::RecordingScreen;

using testing::kTitle;

// A driver started on a blank recorded terminal.
struct Rig {
  // The defaults give a terminal of 25 rows and 80 columns with the cursor at the top left.
  // Starting the driver here means a test body begins after StartScreen but before any output.
  explicit Rig(int rows = 25, int columns = 80, int row = 1, int column = 1)
      : screen(rows, columns, row, column) {
    run.StartScreen(screen);
  }
  // Hands the whole text over in one call, the path that can treat printable characters as a run.
  // Put sends the same bytes singly, so the two can be compared.
  void Write(std::string_view text) {
    ScreenWriteRun(rt.screen, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }
  void Put(std::string_view text) {
    // The cast keeps bytes from 128 up as 128 to 255 where char is signed.
    for (char c : text) ScreenPutChar(rt.screen, static_cast<uint8_t>(c));
  }
  void At(int row, int column) { SetCursorPosition(rt.screen, row, column); }
  // The driver's logical cursor, not the terminal's. Its column can be one past the line width, 81
  // on 80 columns, while a wrap is pending.
  std::pair<int, int> Cursor() const { return {rt.screen.cursor_row, rt.screen.cursor_column}; }

  // The recorded terminal: cells, scroll region and counters of calls. In the tests, rig.screen is
  // this recorder and rig.rt.screen is the driver's own state. It is declared before run, so it is
  // built first and outlives it.
  RecordingScreen screen;
  testing::RuntimeRig run;
  // A reference into run, so run has to stay declared above it.
  Runtime& rt = run.rt;
};

std::string Repeat(char c, int n) { return std::string(n, c); }

// Where the logical cursor ends after output from a starting column of an 80-column row 3.
struct CursorCase {
  const char* what;
  int column;
  // A std::string rather than a C string, so that a case can hold zero bytes, given with an
  // explicit length.
  std::string text;
  int row_after;
  int column_after;
};

TEST(ScreenPutChar, MovesTheCursorAsEachCaseSays) {
  // Two cases traced: a tab at column 73 writes blanks in 73 to 80 and stops at 81, the pending
  // wrap, still on row 3. Eighty characters followed by a return also pass through column 81, and
  // the return then goes to row 4, not to row 5.
  const CursorCase cases[] = {
      {"exact fit leaves a pending wrap", 1, Repeat('x', 80), 3, 81},
      {"a line end after an exact fit moves once", 1, Repeat('x', 80) + "\r", 4, 1},
      {"a character after an exact fit starts the next row", 1, Repeat('x', 80) + "y", 4, 2},
      {"tab at column 1 writes 8 blanks", 1, "\t", 3, 9},
      {"tab at column 8 writes one blank", 8, "\t", 3, 9},
      {"tab at column 73 ends in the pending wrap", 73, "\t", 3, 81},
      {"tab at the pending wrap continues on the next row", 81, "\t", 4, 9},
      {"backspace is a glyph and advances", 5, "\b", 3, 6},
      {"line feed is a line end", 10, "\n", 4, 1},
      {"bell does not move", 10, "\a", 3, 10},
      {"home goes to the window's first row", 10, "\v", 1, 1},
      {"right", 10, "\x1c", 3, 11},
      {"right from the last column goes to the next row", 80, "\x1c", 4, 1},
      {"left", 10, "\x1d", 3, 9},
      {"left from column 2", 2, "\x1d", 3, 1},
      {"left from column 1 goes to the last column above", 1, "\x1d", 2, 80},
      {"left from the pending wrap goes to the last column", 81, "\x1d", 3, 80},
      {"up", 10, "\x1e", 2, 10},
      {"down", 10, "\x1f", 4, 10},
      {"glyph bytes below 32 advance", 1, std::string("\x01\x06\x0e\x1b", 4), 3, 5},
      {"a zero byte is a glyph", 1, std::string(1, '\0'), 3, 2},
  };
  for (const CursorCase& c : cases) {
    // A new rig for each case, so that no cursor position or cell carries over from the one
    // before.
    Rig rig;
    rig.At(3, c.column);
    rig.Put(c.text);
    EXPECT_EQ(rig.Cursor(), std::make_pair(c.row_after, c.column_after)) << c.what;
    // Starting on row 3, no case gets below row 4, so a scroll would mean that a line end was
    // miscounted.
    EXPECT_EQ(rig.screen.scrolls, 0) << c.what;
  }
}

// The moves 28 to 31 stop at the window's edges and do nothing outside it.
TEST(ScreenPutChar, CursorMovesStayInsideTheWindow) {
  // With 25 rows the window is rows 1 to 24, and row 25 is the bottom row outside it. The last two
  // cases show that the moves still work where there is room.
  const CursorCase cases[] = {
      {"right on the window's last row stays in the last column", 80, "\x1c", 24, 80},
      {"left on the window's first row stays in column 1", 1, "\x1d", 1, 1},
      {"up on the first row", 5, "\x1e", 1, 5},
      {"down on the window's last row", 5, "\x1f", 24, 5},
      {"down on the bottom row", 5, "\x1f", 25, 5},
      {"up on the bottom row", 5, "\x1e", 25, 5},
      {"left from column 1 of the bottom row", 1, "\x1d", 25, 1},
      {"right at the end of the bottom row", 80, "\x1c", 25, 80},
      {"down from the window's first row", 5, "\x1f", 2, 5},
      {"right from the end of the window's first row", 80, "\x1c", 2, 1},
  };
  // Start rows matched to the cases by index, since CursorCase has no field for them. The loop is
  // bounded by the size of cases, so a new case needs an entry here too, or the read runs past
  // this array.
  const int start_rows[] = {24, 1, 1, 24, 25, 25, 25, 25, 1, 1};
  for (size_t i = 0; i < std::size(cases); ++i) {
    Rig rig;
    rig.At(start_rows[i], cases[i].column);
    rig.Put(cases[i].text);
    EXPECT_EQ(rig.Cursor(), std::make_pair(cases[i].row_after, cases[i].column_after))
        << cases[i].what;
  }
}

TEST(ScreenPutChar, WritesTheByteItselfIntoTheCell) {
  Rig rig;
  // Backspace and byte 1 land in cells as glyphs, and 0xFF must arrive as one byte without sign
  // trouble. The explicit length fixes the text at four bytes.
  rig.Put(std::string("A\b\x01\xff", 4));
  EXPECT_EQ(rig.screen.Row(1).substr(0, 4), std::string("A\b\x01\xff", 4));
}

TEST(ScreenNewLine, ScrollsOnTheWindowsLastRowAndOnTheBottomRow) {
  // A line end on row 24 and one on row 25 must give the same picture: one scroll of rows 1 to 24
  // and the cursor at the start of row 24.
  for (int row : {24, 25}) {
    Rig rig;
    rig.screen.Preload(1, 1, "first");
    rig.screen.Preload(24, 1, "last of window");
    rig.screen.Preload(25, 1, "bottom");
    rig.At(row, 7);
    rig.Put("\r");
    EXPECT_EQ(rig.Cursor(), std::make_pair(24, 1)) << row;
    EXPECT_EQ(rig.screen.scrolls, 1);
    EXPECT_EQ(rig.screen.TrimmedRow(23), "last of window");
    EXPECT_EQ(rig.screen.TrimmedRow(24), "");
    EXPECT_EQ(rig.screen.TrimmedRow(25), "bottom");
    // "first" has scrolled off the top, and row 1 now holds the blank row that was row 2.
    EXPECT_EQ(rig.screen.TrimmedRow(1), "");
  }
}

TEST(StartScreen, OnTheBottomRowScrollsOnceAtFirstUseAndKeepsTheBottomRow) {
  Rig rig(25, 80, 25, 1);
  rig.screen.Preload(24, 1, "C>KESTREL");
  rig.screen.Preload(25, 1, "MARKER");
  EXPECT_EQ(rig.screen.scrolls, 0);  // nothing happens before the first output
  // Two scrolls follow from this one call: the first output moves the start from row 25 up to row
  // 24, and the line end after the title scrolls again. So the text preloaded on row 24 ends on
  // row 22 and the title on row 23.
  PrintString(rig.rt.out, kTitle, PrintSeparator::EndLine);
  EXPECT_EQ(rig.screen.TrimmedRow(22), "C>KESTREL");
  EXPECT_EQ(rig.screen.TrimmedRow(23), kTitle);
  EXPECT_EQ(rig.screen.TrimmedRow(24), "");
  EXPECT_EQ(rig.screen.TrimmedRow(25), "MARKER");
  EXPECT_EQ(rig.Cursor(), std::make_pair(24, 1));
  EXPECT_EQ(rig.screen.scrolls, 2);
  // The terminal's scroll region leaves out row 25, which is why the marker there survives both
  // scrolls.
  EXPECT_EQ(rig.screen.scroll_top, 1);
  EXPECT_EQ(rig.screen.scroll_bottom, 24);
}

TEST(StartScreen, OnRowFiveWritesThereAndScrollsOnlyAtTheWindowsFoot) {
  Rig rig(25, 80, 5, 1);
  PrintString(rig.rt.out, kTitle, PrintSeparator::EndLine);
  EXPECT_EQ(rig.screen.TrimmedRow(5), kTitle);
  EXPECT_EQ(rig.Cursor(), std::make_pair(6, 1));
  // From row 6, 18 line ends reach row 24, the window's last, without a scroll. The next one
  // scrolls and takes the title from row 5 to row 4.
  for (int i = 0; i < 18; ++i) WriteLineEnd(rig.rt.out);
  EXPECT_EQ(rig.Cursor(), std::make_pair(24, 1));
  EXPECT_EQ(rig.screen.scrolls, 0);
  WriteLineEnd(rig.rt.out);
  EXPECT_EQ(rig.screen.scrolls, 1);
  EXPECT_EQ(rig.screen.TrimmedRow(4), kTitle);
}

TEST(StartScreen, ChoosesTheLineWidthByTheTerminalsWidth) {
  // Pairs of terminal columns and expected line width. From 80 columns up the width is 80, from 40
  // to 79 it is 40, and below 40 it is the terminal's own; 79 and 39 sit just under the two
  // limits.
  const std::pair<int, int> widths[] = {{200, 80}, {80, 80}, {79, 40}, {40, 40}, {39, 39}, {1, 1}};
  for (auto [columns, width] : widths) {
    Rig rig(25, columns);
    EXPECT_EQ(rig.rt.screen.line_width, width) << columns;
  }
}

TEST(StartScreen, WritesNothingAndASecondCallDoesNothing) {
  Rig rig(25, 80, 7, 12);
  // The rig's constructor has already started the screen, so this is the second call.
  StartScreen(rig.rt.screen);
  EXPECT_EQ(rig.Cursor(), std::make_pair(7, 12));
  EXPECT_FALSE(rig.rt.screen.used);
  // A zero sum shows that starting placed no cursor, changed no shape and wrote no cell; that work
  // waits for the first output.
  EXPECT_EQ(rig.screen.placements + rig.screen.shape_changes + rig.screen.cells_written, 0);
}

TEST(PrintString, OnTheScreenFillsTheRowAndEndsTheLine) {
  Rig rig;
  PrintString(rig.rt.out, kTitle, PrintSeparator::EndLine);
  PrintString(rig.rt.out, "EN BUYUK DEGER =", PrintSeparator::StayOnLine);
  PrintSingle(rig.rt.out, 5.0f, PrintSeparator::EndLine);
  EXPECT_EQ(rig.screen.TrimmedRow(1), kTitle);
  // The blank before the 5 comes from the number's own format, as the string ends in "=". Row is
  // used instead of TrimmedRow so that blanks count in the comparison.
  EXPECT_EQ(rig.screen.Row(2).substr(0, 20), "EN BUYUK DEGER = 5  ");
  EXPECT_EQ(rig.Cursor(), std::make_pair(3, 1));
}

// At 40 columns the title is cut at the line width and not at a word: characters 1 to 40 on row 1,
// the rest on row 2.
TEST(PrintString, TheTitleOnFortyColumnsContinuesOnTheNextRow) {
  Rig rig(25, 40);
  PrintString(rig.rt.out, kTitle, PrintSeparator::EndLine);
  EXPECT_EQ(rig.screen.TrimmedRow(1), kTitle.substr(0, 40));
  EXPECT_EQ(rig.screen.TrimmedRow(2), kTitle.substr(40));
  EXPECT_EQ(rig.Cursor(), std::make_pair(3, 1));
}

TEST(PrintString, AnItemThatFitsExactlyIsFollowedByOneLineEnd) {
  Rig rig;
  // The 80 characters leave a wrap pending, and the line end uses it up instead of adding a second
  // move. Otherwise "next" would land on row 3 with an empty row between.
  PrintString(rig.rt.out, Repeat('x', 80), PrintSeparator::EndLine);
  PrintString(rig.rt.out, "next", PrintSeparator::EndLine);
  EXPECT_EQ(rig.screen.TrimmedRow(1), Repeat('x', 80));
  EXPECT_EQ(rig.screen.TrimmedRow(2), "next");
}

TEST(FormFeed, BlanksTheWindowAndTheBottomRowAndGoesHome) {
  Rig rig(25, 80, 10, 10);
  // Fills row 25 as well, because a form feed clears it too, unlike a scroll, which leaves it
  // alone.
  for (int r = 1; r <= 25; ++r) rig.screen.Preload(r, 1, "row text");
  rig.Put("\f");
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(rig.screen.TrimmedRow(r), "") << r;
  EXPECT_EQ(rig.Cursor(), std::make_pair(1, 1));
}

TEST(FormFeed, RedrawsTheKeyLineWhenItIsOn) {
  Rig rig(25, 80, 10, 10);
  // Setting the flag directly draws nothing, so the key line found on row 25 afterwards can have
  // come from the form feed alone.
  rig.rt.screen.key_line_on = true;
  rig.screen.Preload(25, 1, "old bottom row text");
  rig.Put("\f");
  // The labels start eight columns apart: 1 in column 1, 2 in column 9, and 10 in column 73.
  EXPECT_EQ(rig.screen.TrimmedRow(25),
            "1       2       3       4       5       6       7       8       9       10");
  EXPECT_EQ(rig.Cursor(), std::make_pair(1, 1));
}

// Runs of printable characters give the same screen as one character at a time.
TEST(ScreenWriteRun, MatchesCharacterByCharacterOutput) {
  // The fixed seed gives the same texts on every run, so a failing trial number can be reproduced.
  std::mt19937 random(42);
  // The literal has 17 characters; the length of 18 takes in its terminating zero, so zero bytes
  // are drawn as well. A change to the literal needs the length changed with it.
  const std::string alphabet = std::string("abc XYZ\t\r\n\b\x01\x1c\x1d\x1e\x1f\v", 18);
  for (int trial = 0; trial < 200; ++trial) {
    std::string text;
    int length = static_cast<int>(random() % 200);
    for (int i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    // The start column ranges from 1 to 41, and 41 is one past the 40-column line. Eight rows keep
    // the window short, so that long texts also scroll.
    Rig by_run(8, 40, 3, 1 + static_cast<int>(random() % 41));
    // Starts from the cursor by_run's driver settled on, not from a second random draw, so both
    // rigs begin in the same place.
    Rig by_char(8, 40, by_run.rt.screen.cursor_row, by_run.rt.screen.cursor_column);
    by_run.Write(text);
    by_char.Put(text);
    ASSERT_EQ(by_run.screen.Screen(), by_char.screen.Screen()) << trial;
    ASSERT_EQ(by_run.Cursor(), by_char.Cursor()) << trial;
  }
}

TEST(HardwareCursor, IsHiddenWhileOutputRunsAndNotMovedByPrintables) {
  Rig rig;
  rig.Write("hello");
  EXPECT_EQ(rig.screen.shape, CursorShape::Hidden);
  // The count is taken after the first write, since the first output may place the cursor while
  // setting up. From here on, printable text must add no placement.
  int placements = rig.screen.placements;
  rig.Write(" world");
  rig.Put("!");
  EXPECT_EQ(rig.screen.placements, placements);
  ShowCursor(rig.rt.screen, CursorShape::Normal);
  EXPECT_EQ(rig.screen.shape, CursorShape::Normal);
  // ShowCursor brings the terminal's cursor to the logical one: 5 + 6 + 1 characters from column 1
  // end in column 13.
  EXPECT_EQ(std::make_pair(rig.screen.cursor_row, rig.screen.cursor_column), std::make_pair(1, 13));
}

TEST(HardwareCursor, AnEqualShapeIsNotSetAgain) {
  Rig rig;
  ShowCursor(rig.rt.screen, CursorShape::Insert);
  ShowCursor(rig.rt.screen, CursorShape::Insert);
  HideCursor(rig.rt.screen);
  HideCursor(rig.rt.screen);
  rig.Put("x\r");
  // One change to Insert and one to Hidden. The repeated calls add none, and neither does the
  // output, as the cursor is already hidden by then.
  EXPECT_EQ(rig.screen.shape_changes, 2);
}

TEST(HardwareCursor, ShowsAPendingWrapInTheLastColumn) {
  Rig rig;
  rig.Write(Repeat('x', 80));
  ShowCursor(rig.rt.screen, CursorShape::Normal);
  // An 80-column terminal has no column 81, so the cursor is shown in column 80. The logical
  // column has to stay 81, or the next character would overwrite the last one instead of wrapping.
  EXPECT_EQ(rig.screen.cursor_column, 80);
  EXPECT_EQ(rig.rt.screen.cursor_column, 81);
}

TEST(BlankRestOfRow, BlanksFromTheCursorAndLeavesItThere) {
  Rig rig;
  // A full row shows both limits: columns 1 to 8 must survive, and columns 9 to 80 must go, the
  // last one included.
  rig.screen.Preload(25, 1, Repeat('k', 80));
  rig.At(25, 9);
  BlankRestOfRow(rig.rt.screen);
  EXPECT_EQ(rig.screen.TrimmedRow(25), Repeat('k', 8));
  EXPECT_EQ(rig.Cursor(), std::make_pair(25, 9));
}

TEST(ScreenDirectChar, MovesLikeATeletype) {
  Rig rig(25, 80, 24, 30);
  rig.screen.Preload(25, 1, "MARKER");
  // Unlike ScreenPutChar, a return here just goes to column 1 and a line feed just goes down,
  // keeping the column. "ab" stands at columns 30 and 31 of row 24; the first line feed scrolls it
  // to row 23, and the second, after "xy", to row 22. The cursor keeps column 3.
  for (char c : std::string_view("ab\r\nxy\n"))
    ScreenDirectChar(rig.rt.screen, static_cast<uint8_t>(c));
  EXPECT_EQ(rig.screen.TrimmedRow(22), Repeat(' ', 29) + "ab");
  EXPECT_EQ(rig.screen.TrimmedRow(23), "xy");
  EXPECT_EQ(rig.Cursor(), std::make_pair(24, 3));
  EXPECT_EQ(rig.screen.TrimmedRow(25), "MARKER");
  ScreenDirectChar(rig.rt.screen, 7);
  EXPECT_EQ(rig.screen.bells, 1);
}

TEST(SoundBell, GoesIntoRedirectedOutputElseToTheTerminal) {
  Rig rig;
  SoundBell(rig.rt.out);
  EXPECT_EQ(rig.screen.bells, 1);
  testing::StringSink output;
  rig.rt.out.sink = &output;
  // Once output is redirected, the bell travels as byte 7 in the output stream, and the terminal's
  // bell count stays at 1.
  rig.run.Redirect(true, true);
  SoundBell(rig.rt.out);
  EXPECT_EQ(rig.screen.bells, 1);
  EXPECT_EQ(output.bytes, "\a");
}

TEST(RestoreScreen, TurnsTheKeyLineOffAndShowsTheSavedCursorWithWholeScreenScrolling) {
  Rig rig;
  rig.rt.screen.key_line_on = true;
  // The flag was set without drawing, so this text takes the place of a drawn key line that
  // RestoreScreen has to blank.
  rig.screen.Preload(25, 1, "1      2      3");
  // Output is needed here because RestoreScreen leaves a screen that was never drawn on untouched.
  // The return puts the cursor at row 2, column 1, where it is expected at the end.
  rig.Write("done\r");
  RestoreScreen(rig.rt.screen);
  EXPECT_EQ(rig.screen.TrimmedRow(25), "");
  EXPECT_FALSE(rig.rt.screen.key_line_on);
  EXPECT_EQ(rig.screen.scroll_top, 1);
  // The scroll region was rows 1 to 24 during the run; it must cover row 25 again afterwards.
  EXPECT_EQ(rig.screen.scroll_bottom, 25);
  EXPECT_EQ(rig.screen.shape, CursorShape::Saved);
  EXPECT_EQ(std::make_pair(rig.screen.cursor_row, rig.screen.cursor_column), std::make_pair(2, 1));
}

// The end puts back the terminal at the size it has then, also when it changed after the last
// output; a screen the run never drew on is left exactly as found.
TEST(RestoreScreen, UsesTheSizeAtTheEndAndLeavesAnUnusedScreenAlone) {
  Rig rig;
  rig.Write("done\r");
  // No output follows the resize, so RestoreScreen has to find the new size itself. With the old
  // size, the region would end at row 25 instead of 43.
  rig.screen.Resize(43, 80, 2, 1);
  RestoreScreen(rig.rt.screen);
  EXPECT_EQ(rig.screen.scroll_top, 1);
  EXPECT_EQ(rig.screen.scroll_bottom, 43);

  Rig unused;
  unused.screen.Resize(43, 80, 1, 1);
  RestoreScreen(unused.rt.screen);
  EXPECT_EQ(unused.screen.scroll_top, 0);  // never set
  EXPECT_EQ(unused.screen.placements, 0);
  EXPECT_EQ(unused.screen.shape_changes, 0);
  // Not even a flush is allowed for a screen without output.
  EXPECT_EQ(unused.screen.flushes, 0);
}

// Small and odd sizes: output of every kind never reaches outside the screen.
TEST(SmallScreens, NeverWriteOutsideTheScreen) {
  // Covers a single row, a single column, and widths on both sides of 40. With one row there is no
  // separate bottom row to keep out of the window.
  const std::pair<int, int> sizes[] = {{1, 1}, {1, 5}, {2, 1}, {2, 3}, {3, 3}, {25, 7}, {4, 45}};
  // Mixes a long title, cursor moves, a tab, a form feed and line ends, then 100 characters that
  // wrap on each of these widths.
  std::string text = std::string(kTitle) + "\r\t\f\x1c\x1c\x1d\x1e\x1f\v\n" + Repeat('y', 100);
  for (auto [rows, columns] : sizes) {
    for (int start_row = 1; start_row <= rows; ++start_row) {
      // Starts in the last column of each row in turn, where the first characters already meet the
      // right edge.
      Rig rig(rows, columns, start_row, columns);
      rig.Write(text);
      rig.Put(text);
      ShowCursor(rig.rt.screen, CursorShape::Normal);
      for (char c : text) ScreenDirectChar(rig.rt.screen, static_cast<uint8_t>(c));
      // Asks for a position three rows and three columns beyond the screen; the blanking that
      // follows must still write no cell outside it.
      SetCursorPosition(rig.rt.screen, rows + 3, columns + 3);
      BlankRestOfRow(rig.rt.screen);
      RestoreScreen(rig.rt.screen);
      EXPECT_EQ(rig.screen.outside, 0) << rows << "x" << columns << " from row " << start_row;
    }
  }
}

TEST(Resize, TheWindowFollowsTheNewRowCount) {
  Rig rig(25, 80, 20, 1);
  rig.Write("before");
  // The recorder's cursor goes to the new last row, in column 7, behind the six characters of
  // "before". The driver has to notice the new size at its next write.
  rig.screen.Resize(10, 80, 10, 7);
  rig.Write("\rafter");
  EXPECT_EQ(rig.rt.screen.window_bottom, 9);
  EXPECT_EQ(rig.rt.screen.bottom_row, 10);
  EXPECT_EQ(rig.screen.scroll_bottom, 9);
  // The window now ends at row 9, so the line end cannot continue on row 10; "after" is written on
  // row 9 and ends in column 6.
  EXPECT_EQ(rig.Cursor(), std::make_pair(9, 6));
  EXPECT_EQ(rig.screen.outside, 0);
}

// A shrinking terminal that keeps the cursor's line puts it on its new last row: the screen
// moves up a row, so that the line goes on above the bottom row and that row stays blank.
TEST(Resize, ALineLeftOnTheNewBottomRowMovesUpWithTheCursor) {
  Rig rig(25, 80, 23, 1);
  rig.Write("title\r question? ");
  rig.screen.Resize(10, 80, 10, 12);
  // These two preloads put on the smaller screen what the terminal would keep: the question on the
  // last row and the title above it. The question is 11 characters long, which matches the cursor
  // in column 12.
  rig.screen.Preload(9, 1, "title");
  rig.screen.Preload(10, 1, " question? ");
  rig.Write("3");
  // Everything moves up one row before the "3" is written, so the title goes from row 9 to 8 and
  // the question from row 10 to 9, with the answer right behind it.
  EXPECT_EQ(rig.screen.TrimmedRow(8), "title");
  EXPECT_EQ(rig.screen.TrimmedRow(9), " question? 3");
  EXPECT_EQ(rig.screen.TrimmedRow(10), "");
  EXPECT_EQ(rig.Cursor(), std::make_pair(9, 13));
  EXPECT_EQ(rig.screen.scroll_bottom, 9);
  // Two line ends on the window's last row scroll twice, taking the question from row 9 to row 7
  // while row 10 stays blank.
  rig.Write("\r\r");
  EXPECT_EQ(rig.screen.TrimmedRow(7), " question? 3");
  EXPECT_EQ(rig.screen.TrimmedRow(10), "");
  EXPECT_EQ(rig.screen.outside, 0);
}

// Before the first output the cursor on the new last row is a start there: the first output
// moves the window up and is written above the bottom row.
TEST(Resize, BeforeAnyOutputOnTheNewBottomRowIsAStartThere) {
  Rig rig(25, 80, 5, 1);
  // Row 5 was inside the window when the screen started, and becomes the bottom row before
  // anything has been written.
  rig.screen.Resize(5, 80, 5, 1);
  rig.screen.Preload(4, 1, "shell$");
  rig.Write("title");
  // The preloaded line moves from row 4 to row 3 to make room for the title on row 4.
  EXPECT_EQ(rig.screen.TrimmedRow(3), "shell$");
  EXPECT_EQ(rig.screen.TrimmedRow(4), "title");
  EXPECT_EQ(rig.screen.TrimmedRow(5), "");
  EXPECT_EQ(rig.Cursor(), std::make_pair(4, 6));
}

// The key line is drawn again on the new bottom row, of a taller and of a shorter terminal;
// the cursor stays where it was.
TEST(Resize, TheKeyLineGoesToTheNewBottomRow) {
  Rig rig(25, 80, 1, 1);
  rig.Write("question? ");
  SwitchKeyLine(rig.rt.screen);
  std::string key_line = rig.screen.TrimmedRow(25);
  // Stops the test if no key line was drawn; otherwise the later comparisons could pass with two
  // empty rows.
  ASSERT_EQ(key_line.substr(0, 9), "1       2");
  // The cursor is reported in column 11, just behind the ten characters of "question? ", so a
  // redraw that lost the position would misplace the "3".
  rig.screen.Resize(43, 80, 1, 11);
  rig.Write("3");
  EXPECT_EQ(rig.screen.TrimmedRow(43), key_line);
  EXPECT_EQ(rig.screen.TrimmedRow(1), "question? 3");
  EXPECT_EQ(rig.Cursor(), std::make_pair(1, 12));
  // Shorter again: the old bottom row is gone with the rows below the new one.
  rig.screen.Resize(10, 80, 1, 12);
  rig.Write("4");
  EXPECT_EQ(rig.screen.TrimmedRow(10), key_line);
  EXPECT_EQ(rig.screen.TrimmedRow(1), "question? 34");
  EXPECT_EQ(rig.screen.outside, 0);
}

// A terminal of one row is all window: the text goes there and nowhere else.
TEST(Resize, ToOneRowKeepsTheTextOnIt) {
  Rig rig(25, 80, 20, 1);
  rig.screen.Resize(1, 80, 1, 1);
  rig.Write("\rafter\r");
  // Window and bottom row are the same row here, so the usual rule of ending the window one row
  // above the bottom does not apply.
  EXPECT_EQ(rig.rt.screen.window_bottom, 1);
  EXPECT_EQ(rig.rt.screen.bottom_row, 1);
  EXPECT_EQ(rig.Cursor(), std::make_pair(1, 1));
  EXPECT_EQ(rig.screen.outside, 0);
}

TEST(Resize, ToANarrowerTerminalDropsWhatFallsBeyondIt) {
  Rig rig(25, 80, 1, 1);
  rig.screen.Resize(25, 30, 1, 1);
  // Row 1 takes 30 of the 80 characters, as many as the terminal now has columns.
  rig.Write(Repeat('z', 80));
  EXPECT_EQ(rig.screen.TrimmedRow(1), Repeat('z', 30));
}

}  // namespace
}  // namespace kestrel
