// SPDX-License-Identifier: MIT
// The program on a dumb terminal (TERM=dumb) that never answers a question: the dialogue as
// plain lines, no control sequence at all, keys edited with backspaces, and Enter as a line
// feed (as Emacs' shell buffer sends it) or a carriage return.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/dialogue_texts.h"
#include "support/pty_peer.h"

namespace kestrel::testing {
namespace {

constexpr std::chrono::seconds kDeadline(10);

pid_t StartOnTerminal(const PtyPeer& pty, const char* term) {
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int tty = open(pty.slave_name().c_str(), O_RDWR);
    dup2(tty, 0);
    dup2(tty, 1);
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    char* argv[] = {const_cast<char*>(KESTREL_BINARY), nullptr};
    char* envp[] = {const_cast<char*>(term), const_cast<char*>("LANG=C.UTF-8"), nullptr};
    execve(KESTREL_BINARY, argv, envp);
    _exit(127);
  }
  return pid;
}

TEST(DumbTerminal, ShowsTheDialogueAsPlainLines) {
  PtyPeer pty;
  termios before = pty.Settings();
  pid_t pid = StartOnTerminal(pty, "TERM=dumb");
  // Each answer once its question shows (typed earlier, the terminal itself would echo it).
  const std::pair<const std::string*, const char*> answers[] = {
      {&kFirst,
       "19\x7f"
       "7\n"},
      {&kSecond, "7\r\n"},
      {&kThird, "5\r"},
  };
  for (const auto& [question, keys] : answers) {
    ASSERT_TRUE(pty.ReadUntil(*question, kDeadline)) << pty.received();
    pty.Type(keys);
  }
  int status = -1;
  pty.ReadUntil("DEGER = 17 \r\n", kDeadline);
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // The terminal's output settings make each line feed a carriage return and line feed.
  EXPECT_EQ(pty.Take(), kTitleLine + kFirst + "19\b \b7\r\n" + kSecond + "7\r\n" + kThird +
                            "5\r\nEN BUYUK DEGER = 17 \r\n");
  EXPECT_TRUE(SameSettings(pty.Settings(), before));
}

}  // namespace
}  // namespace kestrel::testing
