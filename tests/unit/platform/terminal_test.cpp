// SPDX-License-Identifier: MIT
// The terminal layer on a pseudo-terminal: the cursor question, keys typed around it, the
// bytes and write calls it sends, and the settings it puts back.
#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include "support/pty_peer.h"
#include "terminal_encoding/glyphs.h"

namespace kestrel {
namespace {

using testing::SameSettings;

// A pseudo-terminal (25 x 80 unless told); the test plays the terminal on its master side.
class Pty : public testing::PtyPeer {
 public:
  using PtyPeer::PtyPeer;

  // Everything that arrives until `until` has come or the deadline passes.
  std::string ReadUntil(const std::string& until, int deadline_ms = 5000) {
    PtyPeer::ReadUntil(until, std::chrono::milliseconds(deadline_ms));
    return Take();
  }
  // What arrives within a short while; for checks that something has been sent already.
  std::string Drain() { return ReadUntil(std::string(1, '\0'), 100); }
};

termios SettingsOf(int fd) {
  termios settings{};
  tcgetattr(fd, &settings);
  return settings;
}

// Starts a terminal on the pty; the peer answers the questions with `answer` once `until` has
// come, and keeps in `asked` what came.
TerminalInfo QueryWith(Pty& pty, Terminal& terminal, const std::string& answer,
                       bool reads_keys = true, const std::string& until = "\x1b[6n",
                       std::string* asked = nullptr) {
  terminal.Open(pty.slave(), reads_keys);
  std::thread peer([&] {
    std::string got = pty.ReadUntil(until);
    if (asked != nullptr) *asked = got;
    if (!answer.empty()) pty.Type(answer);
  });
  TerminalInfo info = terminal.encoder().Query();
  peer.join();
  return info;
}

TEST(TerminalQuery, KeepsKeysTypedBeforeAndDuringTheQuestionInOrder) {
  Pty pty;
  Terminal terminal;
  terminal.Open(pty.slave());
  termios raw_before = SettingsOf(pty.slave());
  pty.Type("xy");  // typed before raw mode, still waiting in the line discipline
  std::thread peer([&] {
    pty.ReadUntil("\x1b[6n");
    pty.Type("ab\x1b[7;12Rc");
  });
  TerminalInfo info = terminal.encoder().Query();
  peer.join();
  EXPECT_EQ(info.rows, 25);
  EXPECT_EQ(info.columns, 80);
  EXPECT_EQ(info.cursor_row, 7);
  EXPECT_EQ(info.cursor_column, 12);
  std::string keys;
  for (int i = 0; i < 5; ++i) keys += static_cast<char>(terminal.encoder().ReadByte(1000));
  EXPECT_EQ(keys, "xyabc");
  EXPECT_EQ(terminal.encoder().ReadByte(0), -1);
  terminal.encoder().Release();
  EXPECT_TRUE(SameSettings(SettingsOf(pty.slave()), raw_before));
}

TEST(TerminalQuery, WithoutAnAnswerAssumesTheStartOfTheLastRowAndDoesNotHang) {
  Pty pty(30, 100);
  Terminal terminal;
  auto start = std::chrono::steady_clock::now();
  TerminalInfo info = QueryWith(pty, terminal, "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(info.cursor_row, 30);
  EXPECT_EQ(info.cursor_column, 1);
  EXPECT_EQ(info.columns, 100);
}

TEST(TerminalQuery, ALateAnswerIsNotTakenForKeys) {
  Pty pty;
  Terminal terminal;
  QueryWith(pty, terminal, "");
  pty.Type("1\x1b[3;4R2");
  EXPECT_EQ(terminal.encoder().ReadByte(1000), '1');
  EXPECT_EQ(terminal.encoder().ReadByte(1000), '2');
  pty.Type("\x1b[3;4Rz");  // an answer again, asked for or not, is no key either
  EXPECT_EQ(terminal.encoder().ReadByte(1000), 'z');
}

TEST(TerminalQuery, ALateAnswerInPiecesIsNotTakenForKeys) {
  Pty pty;
  Terminal terminal;
  QueryWith(pty, terminal, "");
  pty.Type("1\x1bP1$r2 q\x1b\\\x1b[3;");  // the shape answer whole, the position in pieces
  EXPECT_EQ(terminal.encoder().ReadByte(1000), '1');
  std::thread rest([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the rest comes apart
    pty.Type("4R2");
  });
  EXPECT_EQ(terminal.encoder().ReadByte(1000), '2');
  rest.join();
}

TEST(TerminalRawMode, TakesKeysAsTheyComeAndPutsTheSettingsBack) {
  Pty pty;
  termios before = SettingsOf(pty.slave());
  Terminal terminal;
  QueryWith(pty, terminal, "\x1b[1;1R");
  termios raw = SettingsOf(pty.slave());
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
  EXPECT_EQ(raw.c_cc[VMIN], 1);  // a read waits for a key
  EXPECT_EQ(raw.c_cc[VTIME], 0);
  pty.Type("\r\x03\x13");  // Enter, Ctrl+C and Ctrl+S arrive as bytes
  EXPECT_EQ(terminal.encoder().ReadByte(1000), '\r');
  EXPECT_EQ(terminal.encoder().ReadByte(1000), 3);
  EXPECT_EQ(terminal.encoder().ReadByte(1000), 0x13);
  terminal.encoder().Release();
  EXPECT_TRUE(SameSettings(SettingsOf(pty.slave()), before));
}

// A terminal may keep some of its settings whatever it is asked (locked, as a console's can be):
// what it then holds is the program's, and the settings found still go back at the end.
TEST(TerminalRawMode, PutsTheSettingsBackWhenTheTerminalKeepsOneOfItsOwn) {
  Pty pty;
  termios locked{};
  locked.c_lflag = ECHO;
  if (ioctl(pty.slave(), TIOCSLCKTRMIOS, &locked) != 0) GTEST_SKIP() << "locking needs root";
  termios before = SettingsOf(pty.slave());
  Terminal terminal;
  QueryWith(pty, terminal, "\x1b[1;1R");
  EXPECT_NE(SettingsOf(pty.slave()).c_lflag & ECHO, 0u);
  terminal.encoder().Release();
  EXPECT_TRUE(SameSettings(SettingsOf(pty.slave()), before));
}

// Typed before raw mode was taken, while the terminal still had its cooked settings: each Enter
// reached the queue as a line feed, and is a carriage return again; the line not yet ended
// stays as typed, and a line feed typed once raw mode is on is Ctrl+J.
TEST(TerminalTypedAhead, EnterTypedBeforeRawModeIsACarriageReturn) {
  Pty pty;
  Terminal terminal;
  pty.Type("3\r7\r5\r4");
  // The pseudo-terminal hands typed bytes on to the input queue a little later; the three
  // ended lines must be queued before raw mode is taken, as keys typed ahead are.
  for (int i = 0; i < 5000; ++i) {
    int queued = 0;
    if (ioctl(pty.slave(), FIONREAD, &queued) == 0 && queued >= 6) break;
    usleep(1000);
  }
  QueryWith(pty, terminal, "\x1b[1;1R\n");
  std::string keys;
  for (int i = 0; i < 8; ++i) keys += static_cast<char>(terminal.encoder().ReadByte(1000));
  EXPECT_EQ(keys, "3\r7\r5\r4\n");
  terminal.encoder().DiscardInput();  // what was typed ahead is gone, and nothing is cooked
  pty.Type("\n");
  EXPECT_EQ(terminal.encoder().ReadByte(1000), '\n');
}

// Found without a cooked Enter (no ICRNL), a line feed is Ctrl+J from the first key on.
TEST(TerminalTypedAhead, WithoutACookedEnterALineFeedIsCtrlJ) {
  Pty pty;
  termios settings = SettingsOf(pty.slave());
  settings.c_iflag &= ~ICRNL;
  tcsetattr(pty.slave(), TCSANOW, &settings);
  Terminal terminal;
  QueryWith(pty, terminal, "\n\x1b[1;1R");
  EXPECT_EQ(terminal.encoder().ReadByte(1000), '\n');
}

// The peer answers the shape question (or not, or too late) and the cursor question.
TEST(TerminalCursorShape, TheShapeReportedIsPutBackAndOnlyThat) {
  struct Case {
    const char* what;
    std::string answer;  // what the terminal answers to the questions
    std::string late;    // what comes after the wait
    const char* restored;
  };
  const Case cases[] = {
      {"a steady bar", "\x1bP1$r6 q\x1b\\\x1b[1;1R", "", "\x1b[6 q"},
      {"an older xterm's valid answer", "\x1bP0$r4 q\x1b\\\x1b[1;1R", "", "\x1b[4 q"},
      {"a question not understood", "\x1bP0$r\x1b\\\x1b[1;1R", "", "\x1b[0 q"},
      {"no answer", "\x1b[1;1R", "", "\x1b[0 q"},
      {"answers that come late", "", "\x1bP1$r6 q\x1b\\\x1b[1;1R", "\x1b[0 q"},
      {"the shape answered but never the position", "\x1bP1$r6 q\x1b\\", "", "\x1b[0 q"},
  };
  for (const Case& c : cases) {
    Pty pty;
    Terminal terminal;
    QueryWith(pty, terminal, c.answer);
    pty.Type(c.late + "k");
    EXPECT_EQ(terminal.encoder().ReadByte(1000), 'k') << c.what;  // no answer is taken for keys
    terminal.encoder().SetCursorShape(CursorShape::Insert);
    terminal.encoder().SetCursorShape(CursorShape::Saved);
    terminal.encoder().Release();
    std::string put_back = std::string("\x1b[1 q") + c.restored;
    EXPECT_NE(pty.ReadUntil(put_back).find(put_back), std::string::npos) << c.what;
  }
}

TEST(TerminalCursorShape, IsAskedBeforeThePosition) {
  Pty pty;
  Terminal terminal;
  std::string asked;
  QueryWith(pty, terminal, "\x1b[1;1R", true, "\x1b[6n", &asked);
  EXPECT_EQ(asked, "\x1bP$q q\x1b\\\x1b[6n");
}

// The Linux console would show the shape question's text: only the position is asked there.
// Its own cursor sequence sets the shape (a block, CSI ? 6 c), and its default (CSI ? 0 c) is
// what goes back.
TEST(TerminalCursorShape, IsNotAskedOfTheLinuxConsole) {
  const char* term = getenv("TERM");
  const std::string saved = term != nullptr ? term : "";
  setenv("TERM", "linux", 1);
  Pty pty;
  Terminal terminal;
  std::string asked;
  QueryWith(pty, terminal, "\x1b[1;1R", true, "\x1b[6n", &asked);
  if (term != nullptr)
    setenv("TERM", saved.c_str(), 1);
  else
    unsetenv("TERM");
  EXPECT_EQ(asked, "\x1b[6n");
  terminal.encoder().SetCursorShape(CursorShape::Insert);
  terminal.encoder().SetCursorShape(CursorShape::Saved);
  terminal.encoder().Release();
  EXPECT_NE(pty.ReadUntil("\x1b[?0c").find("\x1b[?6c\x1b[?0c"), std::string::npos);
}

// A size of 0 (in either direction) is asked of the terminal: a cursor sent to (999, 999)
// stops at the last row and column; then the cursor goes back. 80 x 25 when that fails.
TEST(TerminalZeroSize, IsAskedOfTheTerminal) {
  struct Case {
    int rows, columns;
    std::string answer;
    int want_rows, want_columns, want_cursor_row;
    std::string late;  // the answers that did not come in time, coming after all
  };
  const Case cases[] = {
      {0, 0, "\x1b[5;7R\x1b[12;40R", 12, 40, 5, ""},
      {0, 80, "\x1b[5;7R\x1b[30;100R", 30, 100, 5, ""},
      {25, 0, "\x1b[5;7R\x1b[30;100R", 30, 100, 5, ""},
      {0, 0, "\x1b[5;7R", 25, 80, 5, "\x1b[12;40R"},
      {0, 0, "", 25, 80, 25, "\x1b[5;7R\x1b[12;40R"},
  };
  for (const Case& c : cases) {
    Pty pty(c.rows, c.columns);
    Terminal terminal;
    std::string asked;
    TerminalInfo info = QueryWith(pty, terminal, c.answer, true,
                                  "\x1b"
                                  "8",
                                  &asked);
    EXPECT_NE(asked.find("\x1b[6n\x1b"
                         "7\x1b[999;999H\x1b[6n\x1b"
                         "8"),
              std::string::npos);
    EXPECT_EQ(info.rows, c.want_rows) << c.answer;
    EXPECT_EQ(info.columns, c.want_columns) << c.answer;
    EXPECT_EQ(info.cursor_row, c.want_cursor_row) << c.answer;
    pty.Type(c.late + "k");  // a late answer is no key
    EXPECT_EQ(terminal.encoder().ReadByte(1000), 'k') << c.answer;
  }
}

// Standard input redirected: the terminal only shows the screen, so it echoes nothing and
// edits no line, and its signal keys stay on (without throwing output away).
TEST(TerminalScreenOnly, TakesOnlyWhatDrawingNeedsAndPutsTheSettingsBack) {
  Pty pty;
  termios before = SettingsOf(pty.slave());
  Terminal terminal;
  TerminalInfo info = QueryWith(pty, terminal, "\x1b[4;2R", false);
  EXPECT_EQ(info.cursor_row, 4);
  termios taken = SettingsOf(pty.slave());
  EXPECT_EQ(taken.c_lflag & (ECHO | ICANON), 0u);
  EXPECT_EQ(taken.c_lflag & (ISIG | NOFLSH), ISIG | NOFLSH);
  EXPECT_EQ(taken.c_iflag, before.c_iflag);
  terminal.encoder().Release();
  EXPECT_TRUE(SameSettings(SettingsOf(pty.slave()), before));
}

// One primitive at a time: the bytes it sends once flushed, from a known cursor at (1, 1).
struct OutputCase {
  const char* what;
  void (*act)(Terminal&);
  const char* bytes;
};

TEST(TerminalOutput, SendsThesePositionedSequences) {
  const OutputCase cases[] = {
      {"cells at the cursor",
       [](Terminal& t) { t.encoder().PutCells(1, 1, reinterpret_cast<const uint8_t*>("hi"), 2); },
       "hi"},
      {"cells elsewhere",
       [](Terminal& t) { t.encoder().PutCells(3, 5, reinterpret_cast<const uint8_t*>("hi"), 2); },
       "\x1b[3;5Hhi"},
      {"cells further along the row",
       [](Terminal& t) { t.encoder().PutCells(1, 9, reinterpret_cast<const uint8_t*>("x"), 1); },
       "\x1b[9Gx"},
      {"cells beyond the right edge are cut",
       [](Terminal& t) {
         t.encoder().PutCells(2, 79, reinterpret_cast<const uint8_t*>("abcd"), 4);
       },
       "\x1b[2;79Hab"},
      {"cells below the screen are dropped",
       [](Terminal& t) { t.encoder().PutCells(26, 1, reinterpret_cast<const uint8_t*>("a"), 1); },
       ""},
      {"a glyph",
       [](Terminal& t) {
         t.encoder().PutCells(1, 1, reinterpret_cast<const uint8_t*>("\x01\xdb"), 2);
       },
       "\xe2\x98\xba\xe2\x96\x88"},
      {"scroll the window", [](Terminal& t) { t.encoder().ScrollUp(1, 24); }, "\033[24;1H\033D"},
      {"a window of one row is blanked", [](Terminal& t) { t.encoder().ScrollUp(1, 1); }, "\x1b[K"},
      {"blank part of a row", [](Terminal& t) { t.encoder().BlankRect(4, 3, 4, 40); },
       "\x1b[4;3H\x1b[38X"},
      {"blank to the end of rows", [](Terminal& t) { t.encoder().BlankRect(1, 1, 2, 80); },
       "\x1b[K\x1b[2;1H\x1b[K"},
      {"the window's scrolling region", [](Terminal& t) { t.encoder().SetScrollRegion(1, 24); },
       "\x1b[m\x1b[1;24r"},
      {"the whole screen as the region", [](Terminal& t) { t.encoder().SetScrollRegion(1, 25); },
       "\x1b[m\x1b[r"},
      {"hide the cursor", [](Terminal& t) { t.encoder().SetCursorShape(CursorShape::Hidden); },
       "\x1b[?25l"},
      {"an underline where it is placed",
       [](Terminal& t) {
         t.encoder().PlaceCursor(5, 6);
         t.encoder().SetCursorShape(CursorShape::Normal);
       },
       "\x1b[5;6H\x1b[3 q"},
      {"a hidden cursor shown again on the first row",
       [](Terminal& t) {
         t.encoder().SetCursorShape(CursorShape::Hidden);
         t.encoder().PlaceCursor(1, 6);
         t.encoder().SetCursorShape(CursorShape::Normal);
       },
       "\x1b[?25l\x1b[6G\x1b[3 q\x1b[?25h"},
      {"a hidden cursor is placed all the same",
       [](Terminal& t) {
         t.encoder().SetCursorShape(CursorShape::Hidden);
         t.encoder().PlaceCursor(5, 6);
       },
       "\x1b[?25l\x1b[5;6H"},
      {"a block, shown",
       [](Terminal& t) {
         t.encoder().SetCursorShape(CursorShape::Hidden);
         t.encoder().SetCursorShape(CursorShape::Insert);
       },
       "\x1b[?25l\x1b[1 q\x1b[?25h"},
      {"a control code as its glyph, after which the place is not known",
       [](Terminal& t) {
         t.encoder().PutCells(1, 1, reinterpret_cast<const uint8_t*>("\x1f"), 1);
         t.encoder().PlaceCursor(1, 1);
       },
       "\xe2\x96\xbc\x1b[1;1H"},
      {"the bell", [](Terminal& t) { t.encoder().Bell(); }, "\a"},
  };
  setenv("LC_ALL", "C.UTF-8", 1);
  for (const OutputCase& c : cases) {
    Pty pty;
    Terminal terminal;
    QueryWith(pty, terminal, "\x1b[1;1R");
    long writes = terminal.stats().writes;
    c.act(terminal);
    terminal.encoder().Flush();
    EXPECT_EQ(c.bytes[0] ? pty.ReadUntil(c.bytes) : pty.Drain(), c.bytes) << c.what;
    EXPECT_EQ(terminal.stats().writes - writes, c.bytes[0] ? 1 : 0) << c.what;
  }
  unsetenv("LC_ALL");
}

void Put(Terminal& terminal, int row, int column, const char* text) {
  terminal.encoder().PutCells(row, column, reinterpret_cast<const uint8_t*>(text),
                              std::strlen(text));
}

// After "hello" at (1, 1), with the cursor behind it: what a later step sends. Cells that
// already show what is drawn are not sent, and the moves in between become one, in its
// shortest form.
TEST(TerminalOutput, SendsOnlyWhatChangesAndTheShortestMove) {
  struct Case {
    const char* what;
    void (*act)(Terminal&);
    const char* bytes;
    tcflag_t output_flags = 0;  // added to the terminal's output settings
  };
  const Case cases[] = {
      {"the same cells again", [](Terminal& t) { Put(t, 1, 1, "hello"); }, ""},
      {"one cell changed, a backspace back", [](Terminal& t) { Put(t, 1, 1, "hellO"); }, "\bO"},
      {"the first cell, a carriage return", [](Terminal& t) { Put(t, 1, 1, "Hello"); }, "\rH"},
      {"no carriage return where the terminal would turn it into a line feed",
       [](Terminal& t) { Put(t, 1, 1, "Hello"); }, "\x1b[1GH", OCRNL},
      {"two changes, the cells between rewritten", [](Terminal& t) { Put(t, 1, 1, "HellO"); },
       "\rHellO"},
      {"moves in a row are one",
       [](Terminal& t) {
         for (int column = 5; column >= 3; --column) t.encoder().PlaceCursor(1, column);
       },
       "\b\b\b"},
      {"right over known cells by writing them",
       [](Terminal& t) {
         t.encoder().PlaceCursor(1, 3);
         t.encoder().Flush();
         t.encoder().PlaceCursor(1, 5);
       },
       "\b\b\bll"},
      {"far left on the row",
       [](Terminal& t) {
         Put(t, 1, 60, "x");
         t.encoder().PlaceCursor(1, 3);
       },
       "\x1b[60Gx\x1b[3G"},
      {"a count left and right beyond the shadow's columns",
       [](Terminal& t) {
         Put(t, 1, 110, "x");
         t.encoder().PlaceCursor(1, 105);
         t.encoder().Flush();
         t.encoder().PlaceCursor(1, 113);
       },
       "\x1b[110Gx\x1b[6D\x1b[8C"},
      {"right to just behind the known cells by writing them",
       [](Terminal& t) {
         t.encoder().PlaceCursor(1, 4);
         t.encoder().Flush();
         t.encoder().PlaceCursor(1, 6);
       },
       "\b\blo"},
      {"one column right over a cell not drawn", [](Terminal& t) { t.encoder().PlaceCursor(1, 7); },
       "\x1b[C"},
      {"right over a cell that is not plain text, not by writing it",
       [](Terminal& t) {
         Put(t, 1, 1, "\xc4");
         t.encoder().PlaceCursor(1, 1);
         t.encoder().Flush();
         t.encoder().PlaceCursor(1, 3);
       },
       "\r\xe2\x94\x80\x1b[1;1H\x1b[3G"},
      {"cells blanked are known as blanks, those of the next row are not",
       [](Terminal& t) {
         Put(t, 2, 1, "x");
         t.encoder().BlankRect(1, 1, 1, 120);
         Put(t, 1, 10, " ");
         Put(t, 2, 1, " ");
       },
       "\x1b[2;1Hx\x1b[1;1H\x1b[K\x1b[2;1H "},
      {"another row", [](Terminal& t) { t.encoder().PlaceCursor(2, 1); }, "\x1b[2;1H"},
      {"in the last column the place is known",
       [](Terminal& t) {
         Put(t, 1, 119, "y");
         t.encoder().PlaceCursor(1, 118);
       },
       "\x1b[119Gy\b\b"},
      {"after the last column the place is not known",
       [](Terminal& t) {
         Put(t, 1, 120, "z");
         t.encoder().PlaceCursor(1, 119);
       },
       "\x1b[120Gz\x1b[1;119H"},
      {"the same cells again in the last row and column the terminal keeps",
       [](Terminal& t) {
         Put(t, 256, 1, "abc");
         Put(t, 256, 1, "abc");
         Put(t, 1, 80, "z");
         Put(t, 1, 80, "z");
         t.encoder().Bell();  // the end of what is sent
       },
       "\x1b[256;1Habc\x1b[1;80Hz\a"},
  };
  setenv("LC_ALL", "C.UTF-8", 1);  // the glyphs in UTF-8
  for (const Case& c : cases) {
    Pty pty(256, 120);
    termios settings = SettingsOf(pty.slave());
    settings.c_oflag |= c.output_flags;
    tcsetattr(pty.slave(), TCSANOW, &settings);
    Terminal terminal;
    QueryWith(pty, terminal, "\x1b[1;1R");
    Put(terminal, 1, 1, "hello");
    terminal.encoder().Flush();
    pty.ReadUntil("hello");
    c.act(terminal);
    terminal.encoder().Flush();
    EXPECT_EQ(c.bytes[0] ? pty.ReadUntil(c.bytes) : pty.Drain(), c.bytes) << c.what;
  }
  unsetenv("LC_ALL");
}

TEST(TerminalOutput, WaitsForAFlushAndFlushesBeforeWaitingForAKey) {
  Pty pty;
  Terminal terminal;
  QueryWith(pty, terminal, "\x1b[1;1R");
  terminal.encoder().PutCells(1, 1, reinterpret_cast<const uint8_t*>("abc"), 3);
  EXPECT_EQ(terminal.encoder().ReadByte(0), -1);  // asking whether a key is there does not wait
  EXPECT_EQ(pty.Drain(), "");
  EXPECT_EQ(terminal.encoder().ReadByte(20), -1);
  EXPECT_EQ(pty.ReadUntil("abc"), "abc");
}

volatile sig_atomic_t alarms = 0;
void CountAlarm(int) { alarms = alarms + 1; }

// A write to a terminal that takes nothing for a while, cut short by signals again and again
// (first after part of it, then before a byte went through): it goes on, and every byte
// arrives, once, in order.
TEST(TerminalOutput, AWriteCutShortBySignalsGoesOnToTheLastByte) {
  Pty pty;
  TerminalDevice device;
  ASSERT_TRUE(device.Open(pty.slave()));
  std::string text;
  for (int i = 0; i < 30000; ++i) text += std::to_string(i) + ' ';
  text += "end";
  struct sigaction counting {};
  counting.sa_handler = CountAlarm;  // no SA_RESTART: a blocked write fails with EINTR
  sigemptyset(&counting.sa_mask);
  struct sigaction before {};
  sigaction(SIGALRM, &counting, &before);
  alarms = 0;
  sigset_t alarm_only;
  sigemptyset(&alarm_only);
  sigaddset(&alarm_only, SIGALRM);
  pthread_sigmask(SIG_BLOCK, &alarm_only, nullptr);
  std::string received;
  std::thread reader([&] {  // reads only after the write was cut short many times
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (alarms < 20 && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    received = pty.ReadUntil("end", 5000);
  });
  pthread_sigmask(SIG_UNBLOCK, &alarm_only, nullptr);
  itimerval every{{0, 2000}, {0, 2000}};
  setitimer(ITIMER_REAL, &every, nullptr);
  device.Write(text.data(), text.size());
  itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  reader.join();
  sigaction(SIGALRM, &before, nullptr);
  EXPECT_GE(alarms, 20);
  EXPECT_TRUE(received == text) << received.size() << " of " << text.size();
}

// Another program on the same terminal, as a pager reading the program's output would: it takes
// the terminal with settings of its own while the program runs.
void TakeTheTerminalInAnotherProcess(const Pty& pty) {
  pid_t other = fork();
  if (other == 0) {
    int fd = open(pty.slave_name().c_str(), O_RDWR | O_NOCTTY);
    termios theirs{};
    tcgetattr(fd, &theirs);
    theirs.c_lflag &= ~(ICANON | ECHO);
    theirs.c_lflag |= ISIG;
    theirs.c_cc[VMIN] = 1;
    _exit(tcsetattr(fd, TCSANOW, &theirs) == 0 ? 0 : 1);
  }
  int status = -1;
  waitpid(other, &status, 0);
  ASSERT_EQ(status, 0);
}

// At the end the settings found go back only over the program's own: a program that changed
// them meanwhile keeps its change (`kestrel | less`: less then still reads its keys raw).
TEST(TerminalRelease, LeavesTheSettingsOfAnotherProgramAlone) {
  Pty pty;
  termios before = SettingsOf(pty.slave());
  Terminal terminal;
  QueryWith(pty, terminal, "\x1b[1;1R");
  TakeTheTerminalInAnotherProcess(pty);
  termios theirs = SettingsOf(pty.slave());
  ASSERT_FALSE(SameSettings(theirs, before));
  terminal.encoder().Release();
  EXPECT_TRUE(SameSettings(SettingsOf(pty.slave()), theirs));
}

// The same from a signal: the process ends as the signal ends it, and the settings it finds
// are left as they are when they are not its own.
TEST(TerminalRelease, ASignalLeavesTheSettingsOfAnotherProgramAlone) {
  Pty pty;
  termios before = SettingsOf(pty.slave());
  for (bool changed : {false, true}) {
    pid_t run = fork();
    if (run == 0) {
      Terminal terminal;
      terminal.Open(pty.slave());
      std::thread peer([&] {
        pty.ReadUntil("\x1b[6n");
        pty.Type("\x1b[1;1R");
      });
      terminal.encoder().Query();
      peer.join();
      if (changed) TakeTheTerminalInAnotherProcess(pty);
      raise(SIGTERM);
      _exit(99);
    }
    int status = 0;
    waitpid(run, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << changed;
    termios after = SettingsOf(pty.slave());
    EXPECT_EQ(SameSettings(after, before), !changed) << changed;
    tcsetattr(pty.slave(), TCSANOW, &before);
  }
}

// Once the terminal is put back, a continue (or any signal) takes nothing again: no raw mode,
// no byte of the program's screen state.
TEST(TerminalRelease, AContinueAfterTheEndTakesNothingAgain) {
  Pty pty;
  termios before = SettingsOf(pty.slave());
  Terminal terminal;
  QueryWith(pty, terminal, "\x1b[1;1R");
  terminal.encoder().SetCursorShape(CursorShape::Hidden);
  terminal.encoder().Release();
  pty.ReadUntil("\x1b[?25l");
  raise(SIGCONT);
  EXPECT_TRUE(SameSettings(SettingsOf(pty.slave()), before));
  EXPECT_EQ(pty.Drain(), "");
}

TEST(TerminalRelease, PutsTheShapeBackOnce) {
  Pty pty;
  Terminal terminal;
  QueryWith(pty, terminal, "\x1b[1;1R");
  terminal.encoder().SetCursorShape(CursorShape::Normal);
  terminal.encoder().SetCursorShape(CursorShape::Hidden);
  terminal.encoder().Flush();
  pty.ReadUntil("\x1b[?25l");
  terminal.encoder().PlaceCursor(3, 1);
  terminal.encoder().SetCursorShape(CursorShape::Saved);
  terminal.encoder().Release();
  EXPECT_EQ(pty.ReadUntil("\x1b[?25h"), "\x1b[3;1H\x1b[0 q\x1b[?25h");
  terminal.encoder().Release();
  EXPECT_EQ(pty.Drain(), "");
}

TEST(Glyphs, ShowTheCodePageThroughUtf8OrAStandIn) {
  char out[3];
  const std::pair<uint8_t, std::string> utf8[] = {{'A', "A"},
                                                  {0, " "},
                                                  {1, "\xe2\x98\xba"},
                                                  {8, "\xe2\x97\x98"},
                                                  {0x7f, "\xe2\x8c\x82"},
                                                  {0x80, "\xc3\x87"},
                                                  {0xb0, "\xe2\x96\x91"},
                                                  {0xe1, "\xc3\x9f"},
                                                  {0xff, "\xc2\xa0"}};
  for (auto [byte, text] : utf8)
    EXPECT_EQ(std::string(out, EncodeGlyph(byte, true, out)), text) << int(byte);
  // The whole chart, as its glyphs are printed in the PC's manuals: sixteen bytes a row.
  const char* const chart[16] = {
      " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼",       // 0x00
      "►◄↕‼¶§▬↨↑↓→←∟↔▲▼",       // 0x10
      " !\"#$%&'()*+,-./",      // 0x20
      "0123456789:;<=>?",       // 0x30
      "@ABCDEFGHIJKLMNO",       // 0x40
      "PQRSTUVWXYZ[\\]^_",      // 0x50
      "`abcdefghijklmno",       // 0x60
      "pqrstuvwxyz{|}~⌂",       // 0x70
      "ÇüéâäàåçêëèïîìÄÅ",       // 0x80
      "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",       // 0x90
      "áíóúñÑªº¿⌐¬½¼¡«»",       // 0xa0
      "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",       // 0xb0
      "└┴┬├─┼╞╟╚╔╩╦╠═╬╧",       // 0xc0
      "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",       // 0xd0
      "αßΓπΣσµτΦΘΩδ∞φε∩",       // 0xe0
      "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0",  // 0xf0
  };
  for (int row = 0; row < 16; ++row) {
    std::string_view rest = chart[row];
    for (int column = 0; column < 16; ++column) {
      const size_t length = (rest[0] & 0x80) == 0 ? 1 : (rest[0] & 0xE0) == 0xC0 ? 2 : 3;
      const int byte = row * 16 + column;
      EXPECT_EQ(std::string(out, EncodeGlyph(static_cast<uint8_t>(byte), true, out)),
                rest.substr(0, length))
          << byte;
      rest.remove_prefix(length);
    }
  }
  const std::pair<uint8_t, std::string> plain[] = {
      {'A', "A"}, {' ', " "}, {0, " "}, {1, "?"}, {0x80, "?"}};
  for (auto [byte, text] : plain)
    EXPECT_EQ(std::string(out, EncodeGlyph(byte, false, out)), text) << int(byte);
}

TEST(Glyphs, TheFirstLocaleVariableSetDecides) {
  EXPECT_TRUE(LocaleIsUtf8(nullptr, nullptr, "en_US.UTF-8"));
  EXPECT_TRUE(LocaleIsUtf8("", "tr_TR.utf8", "C"));
  EXPECT_FALSE(LocaleIsUtf8("C", "en_US.UTF-8", "en_US.UTF-8"));
  EXPECT_FALSE(LocaleIsUtf8(nullptr, nullptr, nullptr));
  EXPECT_FALSE(LocaleIsUtf8(nullptr, nullptr, "tr_TR.ISO-8859-9"));
  // Only the first 63 characters of a name count (without its dashes).
  const std::string padding(59, 'x');
  EXPECT_TRUE(LocaleIsUtf8(nullptr, nullptr, (padding.substr(1) + ".UTF-8").c_str()));
  EXPECT_FALSE(LocaleIsUtf8(nullptr, nullptr, (padding + ".UTF-8").c_str()));
}

}  // namespace
}  // namespace kestrel
