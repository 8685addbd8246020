// SPDX-License-Identifier: MIT
// The NO87 notice on a terminal: control bytes show as their glyphs, as on the screen, rather
// than acting on the terminal; the line's own controls act. (Redirected, the notice keeps its
// bytes: dialogue_e2e_test.cpp.)
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>

#include "support/dialogue_texts.h"
#include "support/pty_peer.h"

namespace kestrel::testing {
namespace {

// What the terminal receives before the title, with the program on it and `environment`.
std::string NoticeOnTerminal(const char* no87, const char* lang) {
  PtyPeer pty;
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int tty = open(pty.slave_name().c_str(), O_RDWR);
    dup2(tty, 0);
    dup2(tty, 1);
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    std::string notice = std::string("NO87=") + no87;
    std::string locale = std::string("LANG=") + lang;
    char* argv[] = {const_cast<char*>(KESTREL_BINARY), nullptr};
    char* envp[] = {notice.data(), locale.data(), const_cast<char*>("TERM=xterm"), nullptr};
    execve(KESTREL_BINARY, argv, envp);
    _exit(127);
  }
  // The notice comes first, then the program asks where the cursor is: its bytes are all there.
  pty.ReadUntil("\x1b[6n", std::chrono::seconds(10));
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  std::string seen = pty.Take();
  return seen.substr(0, seen.find("\x1b"
                                  "P$q"));  // up to the first question
}

struct NoticeCase {
  const char* name;
  const char* value;
  const char* lang;
  std::string shown;
};

class TerminalNotice : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(TerminalNotice, ShowsControlBytesAsGlyphs) {
  const NoticeCase& c = GetParam();
  EXPECT_EQ(NoticeOnTerminal(c.value, c.lang), c.shown);
}

// The notice's line end arrives as CR CR LF: the terminal's output settings add a CR to the LF.
const NoticeCase kNoticeCases[] = {
    {"EscapeAsArrow", "a\x1b[2Jb", "C.UTF-8", "a\u2190[2Jb\r\r\n"},
    {"LineControlsAct", "a\tb\bc\ad\re", "C.UTF-8", "a\tb\bc\ad\re\r\r\n"},
    {"OtherControlsAsGlyphs", "\x01\x0c\x1f\x7f", "C.UTF-8", "\u263a\u2640\u25bc\u2302\r\r\n"},
    {"StandInWithoutUtf8",
     "a\x1b"
     "b",
     "C", "a?b\r\r\n"},
    {"PlainTextAsItIs", "no coprocessor", "C", "no coprocessor\r\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Startup, TerminalNotice, ::testing::ValuesIn(kNoticeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrel::testing
