// SPDX-License-Identifier: MIT
// The screen encoder on its own, over a scripted link: the exact bytes of each call, the
// questions asked at start and the answers taken out of the keys, the state noted for an
// abrupt end, and the screen drawn again after a stop. No device and no waiting: the link's
// clock moves only when a read times out.
#include "terminal_encoding/screen_encoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/scripted_link.h"

namespace kestrel {
namespace {

using testing::ScriptedLink;

// An encoder on a scripted link of rows x columns.
struct Encoder {
  explicit Encoder(EncoderOptions options = {}, int rows = 25, int columns = 80) {
    link.rows = rows;
    link.columns = columns;
    screen.Configure(options);
  }
  // Started with the cursor where `answer` says; what the questions wrote is dropped.
  TerminalInfo Start(const std::string& answer = "\x1b[1;1R") {
    if (!answer.empty()) link.input.push_back(answer);
    TerminalInfo info = screen.Query();
    link.TakeWritten();
    link.writes = 0;
    return info;
  }
  // What a flush sends now.
  std::string Sent() {
    screen.Flush();
    return link.TakeWritten();
  }
  void Put(int row, int column, const char* text) {
    screen.PutCells(row, column, reinterpret_cast<const uint8_t*>(text), std::strlen(text));
  }
  std::string Keys(int count) {
    std::string keys;
    for (int i = 0; i < count; ++i) keys += static_cast<char>(screen.ReadByte(1000));
    return keys;
  }

  ScriptedLink link;
  ScreenEncoder screen{link};
};

constexpr char kAskShape[] = "\x1bP$q q\x1b\\";
constexpr char kAskCursor[] = "\x1b[6n";
constexpr char kAskSize[] =
    "\x1b"
    "7\x1b[999;999H\x1b[6n\x1b"
    "8";

TEST(EncoderQuery, AsksTheseQuestionsAndTakesTheAnswers) {
  struct Case {
    const char* what;
    TerminalKind kind;
    int rows, columns;  // as the device knows them; 0 when it does not
    std::string answer;
    std::string asked;
    TerminalInfo want;
    long waited_ms;
  };
  const Case cases[] = {
      {"the style and the position",
       TerminalKind::Xterm,
       25,
       80,
       "\x1bP1$r6 q\x1b\\\x1b[7;12R",
       std::string(kAskShape) + kAskCursor,
       {25, 80, 7, 12},
       0},
      {"the Linux console is not asked the style",
       TerminalKind::LinuxConsole,
       25,
       80,
       "\x1b[7;12R",
       kAskCursor,
       {25, 80, 7, 12},
       0},
      {"a size of 0 is asked",
       TerminalKind::Xterm,
       0,
       0,
       "\x1b[5;7R\x1b[12;40R",
       std::string(kAskShape) + kAskCursor + kAskSize,
       {12, 40, 5, 7},
       0},
      {"a position longer than looked at is an answer, without a place",
       TerminalKind::Xterm,
       25,
       80,
       "\x1b[" + std::string(300, '0') + "7;12R",
       std::string(kAskShape) + kAskCursor,
       {25, 80, 25, 1},
       0},
      {"no answer: the last row, after the whole wait",
       TerminalKind::Xterm,
       30,
       100,
       "",
       std::string(kAskShape) + kAskCursor,
       {30, 100, 30, 1},
       500},
      {"no size: 80 x 25",
       TerminalKind::Xterm,
       0,
       0,
       "\x1b[5;7R",
       std::string(kAskShape) + kAskCursor + kAskSize,
       {25, 80, 5, 7},
       500},
  };
  for (const Case& c : cases) {
    Encoder e({false, c.kind}, c.rows, c.columns);
    if (!c.answer.empty()) e.link.input.push_back(c.answer);
    long before = e.link.now_ms;
    TerminalInfo info = e.screen.Query();
    EXPECT_EQ(e.link.written, c.asked) << c.what;
    EXPECT_EQ(e.link.writes, 1) << c.what;  // all questions in one write
    EXPECT_EQ(e.link.begins, 1) << c.what;
    EXPECT_EQ(info.rows, c.want.rows) << c.what;
    EXPECT_EQ(info.columns, c.want.columns) << c.what;
    EXPECT_EQ(info.cursor_row, c.want.cursor_row) << c.what;
    EXPECT_EQ(info.cursor_column, c.want.cursor_column) << c.what;
    EXPECT_EQ(e.link.now_ms - before, c.waited_ms) << c.what;
  }
}

TEST(EncoderKeys, KeysAroundTheAnswersKeepTheirOrder) {
  Encoder e;
  e.link.input = {"ab\x1b[7;", "12Rc"};  // the answer in two pieces, keys around it
  TerminalInfo info = e.screen.Query();
  EXPECT_EQ(info.cursor_row, 7);
  EXPECT_EQ(info.cursor_column, 12);
  EXPECT_EQ(e.Keys(3), "abc");
  EXPECT_EQ(e.screen.ReadByte(0), -1);
}

TEST(EncoderKeys, ALateAnswerIsNoKeyNorIsOneThatWasNotAskedFor) {
  Encoder e;
  e.Start("");
  e.link.input = {"1\x1bP1$r2 q\x1b\\\x1b[3;", "4R2"};  // the style whole, the position in pieces
  EXPECT_EQ(e.Keys(2), "12");
  e.link.input = {"\x1b[3;4Rz"};  // only one position was asked for: this one is no key either
  EXPECT_EQ(e.screen.ReadByte(1000), 'z');
}

TEST(EncoderKeys, AStyleReportedLateIsNotTheOneRestored) {
  Encoder e;
  e.Start("");
  e.link.input = {"\x1bP1$r6 q\x1b\\\x1b[1;1Rk"};
  EXPECT_EQ(e.screen.ReadByte(1000), 'k');
  e.screen.SetCursorShape(CursorShape::Insert);
  e.screen.SetCursorShape(CursorShape::Saved);
  EXPECT_EQ(e.Sent(), "\x1b[1 q\x1b[0 q");
}

TEST(EncoderKeys, AnInterruptedWaitGoesOnAndAGoneTerminalEndsIt) {
  Encoder e;
  e.Start();
  e.link.interruptions = 2;
  e.link.input = {"x"};
  EXPECT_EQ(e.screen.ReadByte(-1), 'x');
  EXPECT_EQ(e.screen.ReadByte(-1), -2);  // nothing left in the script: the terminal is gone
  e.link.input = {"y"};
  e.screen.DiscardInput();
  EXPECT_EQ(e.link.drops, 1);
  EXPECT_EQ(e.screen.ReadByte(0), -1);
}

// One call or a few: the bytes they send once flushed, from a known cursor at (1, 1), in one
// write.
TEST(EncoderOutput, SendsThesePositionedSequences) {
  struct Case {
    const char* what;
    void (*act)(Encoder&);
    const char* bytes;
  };
  const Case cases[] = {
      {"cells at the cursor", [](Encoder& e) { e.Put(1, 1, "hi"); }, "hi"},
      {"cells elsewhere", [](Encoder& e) { e.Put(3, 5, "hi"); }, "\x1b[3;5Hhi"},
      {"cells further along the row", [](Encoder& e) { e.Put(1, 9, "x"); }, "\x1b[9Gx"},
      {"cells beyond the right edge are cut", [](Encoder& e) { e.Put(2, 79, "abcd"); },
       "\x1b[2;79Hab"},
      {"cells below the screen are dropped", [](Encoder& e) { e.Put(26, 1, "a"); }, ""},
      {"glyphs in UTF-8", [](Encoder& e) { e.Put(1, 1, "\x01\xdb"); }, "\xe2\x98\xba\xe2\x96\x88"},
      {"glyphs without UTF-8",
       [](Encoder& e) {
         e.screen.Configure({false, TerminalKind::Xterm});
         e.Put(1, 1, "\x01\xdb");
       },
       "??"},
      {"scroll the window", [](Encoder& e) { e.screen.ScrollUp(1, 24); }, "\033[24;1H\033D"},
      {"a window of one row is blanked", [](Encoder& e) { e.screen.ScrollUp(1, 1); }, "\x1b[K"},
      {"blank part of a row", [](Encoder& e) { e.screen.BlankRect(4, 3, 4, 40); },
       "\x1b[4;3H\x1b[38X"},
      {"blank to the end of rows", [](Encoder& e) { e.screen.BlankRect(1, 1, 2, 80); },
       "\x1b[K\x1b[2;1H\x1b[K"},
      {"the window's scrolling region", [](Encoder& e) { e.screen.SetScrollRegion(1, 24); },
       "\x1b[m\x1b[1;24r"},
      {"the whole screen scrolls again",
       [](Encoder& e) {
         e.screen.SetScrollRegion(1, 24);
         e.screen.SetScrollRegion(1, 25);
       },
       "\x1b[m\x1b[1;24r\x1b[r"},
      {"hide the cursor", [](Encoder& e) { e.screen.SetCursorShape(CursorShape::Hidden); },
       "\x1b[?25l"},
      {"an underline where it is placed",
       [](Encoder& e) {
         e.screen.PlaceCursor(5, 6);
         e.screen.SetCursorShape(CursorShape::Normal);
       },
       "\x1b[5;6H\x1b[3 q"},
      {"a hidden cursor is placed all the same",
       [](Encoder& e) {
         e.screen.SetCursorShape(CursorShape::Hidden);
         e.screen.PlaceCursor(5, 6);
       },
       "\x1b[?25l\x1b[5;6H"},
      {"a block, shown",
       [](Encoder& e) {
         e.screen.SetCursorShape(CursorShape::Hidden);
         e.screen.SetCursorShape(CursorShape::Insert);
       },
       "\x1b[?25l\x1b[1 q\x1b[?25h"},
      {"the cursor back in its place on row 1 after cells elsewhere",
       [](Encoder& e) {
         e.screen.PlaceCursor(1, 5);
         e.Put(3, 1, "x");
       },
       "\x1b[3;1Hx\x1b[1;5H"},
      {"the bell", [](Encoder& e) { e.screen.Bell(); }, "\a"},
  };
  for (const Case& c : cases) {
    Encoder e({true, TerminalKind::Xterm});
    e.Start();
    c.act(e);
    e.screen.Flush();
    EXPECT_EQ(e.link.written, c.bytes) << c.what;
    EXPECT_EQ(e.link.writes, c.bytes[0] ? 1 : 0) << c.what;
  }
}

// After "hello" at (1, 1), with the cursor behind it: what a later step sends. Cells that
// already show what is drawn are not sent, and the moves in between become one, in its
// shortest form.
TEST(EncoderOutput, SendsOnlyWhatChangesAndTheShortestMove) {
  struct Case {
    const char* what;
    void (*act)(Encoder&);
    const char* bytes;
    bool carriage_return = true;  // a carriage return reaches the terminal as such
  };
  const Case cases[] = {
      {"the same cells again", [](Encoder& e) { e.Put(1, 1, "hello"); }, ""},
      {"one cell changed, a backspace back", [](Encoder& e) { e.Put(1, 1, "hellO"); }, "\bO"},
      {"the first cell, a carriage return", [](Encoder& e) { e.Put(1, 1, "Hello"); }, "\rH"},
      {"no carriage return where the terminal would turn it into a line feed",
       [](Encoder& e) { e.Put(1, 1, "Hello"); }, "\x1b[1GH", false},
      {"two changes, the cells between rewritten", [](Encoder& e) { e.Put(1, 1, "HellO"); },
       "\rHellO"},
      {"moves in a row are one",
       [](Encoder& e) {
         for (int column = 5; column >= 3; --column) e.screen.PlaceCursor(1, column);
       },
       "\b\b\b"},
      {"right over known cells by writing them",
       [](Encoder& e) {
         e.screen.PlaceCursor(1, 3);
         e.screen.Flush();
         e.screen.PlaceCursor(1, 5);
       },
       "\b\b\bll"},
      {"five to the left is a count", [](Encoder& e) { e.screen.PlaceCursor(1, 1); }, "\r"},
      {"far left on the row",
       [](Encoder& e) {
         e.Put(1, 60, "x");
         e.screen.PlaceCursor(1, 3);
       },
       "\x1b[60Gx\x1b[3G"},
      {"a count left and right beyond the shadow's columns",
       [](Encoder& e) {
         e.Put(1, 110, "x");
         e.screen.PlaceCursor(1, 105);
         e.screen.Flush();
         e.screen.PlaceCursor(1, 113);
       },
       "\x1b[110Gx\x1b[6D\x1b[8C"},
      {"another row", [](Encoder& e) { e.screen.PlaceCursor(2, 1); }, "\x1b[2;1H"},
      {"after the last column the place is not known",
       [](Encoder& e) {
         e.Put(1, 120, "z");
         e.screen.PlaceCursor(1, 119);
       },
       "\x1b[120Gz\x1b[1;119H"},
  };
  for (const Case& c : cases) {
    Encoder e({}, 25, 120);
    e.link.start.carriage_return = c.carriage_return;
    e.Start();
    e.Put(1, 1, "hello");
    EXPECT_EQ(e.Sent(), "hello");
    c.act(e);
    EXPECT_EQ(e.Sent(), c.bytes) << c.what;
  }
}

// On a terminal taller than the rows kept: cells in the last row kept are known, those below
// it are sent again.
TEST(EncoderOutput, CellsBelowTheRowsKeptAreSentAgain) {
  Encoder e({}, 300, 80);
  e.Start();
  for (int row : {256, 257}) {
    e.Put(row, 1, "abc");
    e.Sent();
  }
  e.Put(256, 1, "abc");
  e.Put(257, 1, "abc");
  EXPECT_EQ(e.Sent(), "\rabc");
}

// More than the buffer holds between two flushes: what it holds goes out when it is full, and
// nothing is lost or reordered.
TEST(EncoderOutput, AFullBufferIsWrittenAsItStands) {
  Encoder e;
  e.Start();
  std::string want;
  for (int i = 0; i < 200; ++i) {
    std::string row(80, static_cast<char>('a' + i % 2));  // every cell changes every time
    e.Put(1, 1, row.c_str());
    want += (i == 0 ? "" : "\x1b[1;1H") + row;  // behind the last column the place is unknown
  }
  EXPECT_EQ(e.link.writes, 2);
  e.screen.Flush();
  EXPECT_EQ(e.link.writes, 3);
  EXPECT_EQ(e.link.written, want);
}

// What an abrupt end would have to undo, as the link is told of it.
TEST(EncoderNotes, TellTheLinkWhatAnAbruptEndMustUndo) {
  Encoder e;
  e.Start("\x1bP1$r4 q\x1b\\\x1b[1;1R");
  EXPECT_EQ(e.link.notes.saved_style, 4);
  e.screen.SetScrollRegion(1, 24);
  EXPECT_EQ(e.link.notes.region_top, 1);
  EXPECT_EQ(e.link.notes.region_bottom, 24);
  e.screen.SetCursorShape(CursorShape::Insert);
  EXPECT_EQ(e.link.notes.style, 1);
  e.screen.SetCursorShape(CursorShape::Hidden);
  EXPECT_TRUE(e.link.notes.hidden);
  e.Put(25, 1, "keys");
  EXPECT_EQ(e.link.notes.bottom_row, 25);
  e.screen.BlankRect(25, 1, 25, 80);
  EXPECT_EQ(e.link.notes.bottom_row, 0);
  e.screen.SetScrollRegion(1, 25);
  EXPECT_EQ(e.link.notes.region_top, 0);
  e.screen.SetCursorShape(CursorShape::Saved);
  EXPECT_EQ(e.link.notes.style, 0);
  EXPECT_FALSE(e.link.notes.hidden);
}

// The key line is the bottom row of a screen with a window above it, however small; a screen
// of one row is all window.
TEST(EncoderNotes, TheKeyLineOfTheSmallestScreens) {
  for (int rows : {1, 2}) {
    Encoder e({}, rows, 80);
    e.Start();
    e.Put(rows, 1, "keys");
    EXPECT_EQ(e.link.notes.bottom_row, rows == 1 ? 0 : rows) << rows;
  }
}

// Each kind's cursor shapes: an underline while overwriting, a block while inserting, and at
// the end the shape found (the one an xterm reported, or the default).
TEST(EncoderCursor, EachKindSetsTheShapesItsOwnWay) {
  struct Case {
    TerminalKind kind;
    std::string answer;
    const char* bytes;
  };
  const Case cases[] = {
      {TerminalKind::Xterm, "\x1bP1$r4 q\x1b\\\x1b[1;1R", "\x1b[3 q\x1b[1 q\x1b[4 q"},
      {TerminalKind::Xterm, "\x1bP1$r4 q\a\x1b[1;1R", "\x1b[3 q\x1b[1 q\x1b[4 q"},
      {TerminalKind::Xterm, "\x1b[1;1R", "\x1b[3 q\x1b[1 q\x1b[0 q"},
      {TerminalKind::LinuxConsole, "\x1b[1;1R", "\x1b[?2c\x1b[?6c\x1b[?0c"},
  };
  for (const Case& c : cases) {
    Encoder e({false, c.kind});
    e.Start(c.answer);
    e.screen.SetCursorShape(CursorShape::Normal);
    e.screen.SetCursorShape(CursorShape::Insert);
    e.screen.SetCursorShape(CursorShape::Insert);  // once is enough
    e.screen.SetCursorShape(CursorShape::Saved);
    EXPECT_EQ(e.Sent(), c.bytes) << c.answer.substr(1);
    EXPECT_EQ(e.link.notes.kind, c.kind);
  }
}

TEST(EncoderRelease, FlushesAndEndsTheLinkOnce) {
  Encoder e;
  e.Start();
  e.screen.PlaceCursor(3, 1);
  e.screen.SetCursorShape(CursorShape::Normal);
  e.screen.Release();
  e.screen.Release();
  EXPECT_EQ(e.link.written, "\x1b[3;1H\x1b[3 q");
  EXPECT_EQ(e.link.ends, 1);
}

// Continued after a stop: what others wrote behind the cursor and below it is erased, and what
// the program drew is drawn again, with the cursor hidden meanwhile and back in its place.
TEST(EncoderContinue, DrawsTheScreenAgainAsItWas) {
  Encoder e;
  e.Start();
  e.Put(1, 1, "title");
  e.Put(2, 1, "ask? 12");
  e.screen.PlaceCursor(2, 8);
  e.screen.SetCursorShape(CursorShape::Normal);
  e.Sent();
  e.link.continued = true;
  EXPECT_EQ(e.Sent(),
            "\x1b[?25l\x1b[2;8H\x1b[K\x1b[3;1H\x1b[J\x1b[1;1Htitle\x1b[2;1Hask? 12\x1b[?25h");
  TerminalInfo now;
  EXPECT_FALSE(e.screen.TakeResize(now));
}

TEST(EncoderContinue, AtAnotherSizeTheDrawingMovesUpAndTheDriverLearnsOfIt) {
  Encoder e;
  e.Start();
  for (int row = 1; row <= 20; ++row) e.Put(row, 1, "x");
  e.screen.PlaceCursor(20, 2);
  e.Sent();
  e.link.rows = 10;
  e.link.continued = true;
  TerminalInfo now;
  ASSERT_TRUE(e.screen.TakeResize(now));
  EXPECT_EQ(now.rows, 10);
  EXPECT_EQ(now.cursor_row, 9);  // the cursor's row kept above the bottom row
  std::string drawn;
  for (int row = 1; row <= 9; ++row) drawn += "\x1b[" + std::to_string(row) + ";1Hx";
  EXPECT_EQ(e.Sent(), "\x1b[?25l\x1b[9;2H\x1b[K\x1b[10;1H\x1b[J" + drawn + "\x1b[?25h");
}

// Continued on a smaller screen: rows and cells remembered beyond it are neither drawn (the
// terminal would put them on its last row or column) nor taken for drawn cells of the row; on
// one row, that row is the cursor's.
TEST(EncoderContinue, DrawsOnlyWhatASmallerScreenHolds) {
  struct Case {
    const char* what;
    int rows, columns;  // continued at this size
    void (*draw)(Encoder&);
    const char* bytes;
  };
  const Case cases[] = {
      {"narrower and shorter", 2, 4,
       [](Encoder& e) {
         e.Put(1, 1, "ab");
         e.Put(1, 5, "e");
         e.Put(2, 1, "cdefg");
         e.Put(3, 1, "z");
         e.screen.PlaceCursor(1, 3);
       },
       "\x1b[?25l\x1b[1;3H\x1b[K\x1b[2;1H\x1b[J\x1b[1;1Hab\x1b[2;1Hcdef\x1b[1;3H\x1b[?25h"},
      {"one row", 1, 80,
       [](Encoder& e) {
         for (int row = 1; row <= 5; ++row) e.Put(row, 1, ("r" + std::to_string(row)).c_str());
         e.screen.PlaceCursor(5, 3);
       },
       "\x1b[?25l\x1b[1;3H\x1b[K\rr5\x1b[?25h"},
  };
  for (const Case& c : cases) {
    Encoder e;
    e.Start();
    c.draw(e);
    e.Sent();
    e.link.rows = c.rows;
    e.link.columns = c.columns;
    e.link.continued = true;
    EXPECT_EQ(e.Sent(), c.bytes) << c.what;
  }
}

TEST(EncoderResize, AsksWhereTheCursorWent) {
  Encoder e;
  e.Start();
  e.link.resized = true;
  e.link.rows = 40;
  e.link.input = {"\x1b[17;3R"};
  TerminalInfo now;
  ASSERT_TRUE(e.screen.TakeResize(now));
  EXPECT_EQ(e.link.written, kAskCursor);
  EXPECT_EQ(now.rows, 40);
  EXPECT_EQ(now.cursor_row, 17);
  EXPECT_EQ(now.cursor_column, 3);
  EXPECT_FALSE(e.screen.TakeResize(now));
}

// A late answer behind a key read is no answer to the question a resize asks.
TEST(EncoderResize, ALateAnswerIsNotWhereTheCursorWent) {
  Encoder e({false, TerminalKind::LinuxConsole});
  e.Start("");
  e.link.input = {"a\x1b[3;4R"};
  EXPECT_EQ(e.screen.ReadByte(1000), 'a');
  e.link.resized = true;
  e.link.input = {"\x1b[17;3R"};
  TerminalInfo now;
  ASSERT_TRUE(e.screen.TakeResize(now));
  EXPECT_EQ(now.cursor_row, 17);
  EXPECT_EQ(now.cursor_column, 3);
}

// Unasked answers dropped before do not count against the one a resize asked for: that one,
// come after the wait and cut off by a pause, is still no key.
TEST(EncoderResize, ALateAnswerCutOffIsNoKeyAfterUnaskedOnes) {
  Encoder e;
  e.Start();
  e.link.input = {"\x1b[3;4Rk"};
  EXPECT_EQ(e.screen.ReadByte(1000), 'k');
  e.link.resized = true;
  TerminalInfo now;
  ASSERT_TRUE(e.screen.TakeResize(now));  // no answer in time
  e.link.input = {"\x1b[17;3", "", "m"};
  EXPECT_EQ(e.screen.ReadByte(1000), 'm');
}

}  // namespace
}  // namespace kestrel
