// SPDX-License-Identifier: MIT
// Keys typed on the terminal after the last answer belong to whoever reads the terminal next
// (the shell): the program takes no key that the dialogue does not use, however fast they come.
#include <fcntl.h>
#include <poll.h>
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

using Clock = std::chrono::steady_clock;

// The program with both standard handles on the pseudo-terminal, as from a shell.
pid_t StartOnTerminal(const PtyPeer& pty) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  setsid();
  int tty = open(pty.slave_name().c_str(), O_RDWR);
  dup2(tty, 0);
  dup2(tty, 1);
  for (int fd = 3; fd < 1024; ++fd) close(fd);
  char* argv[] = {const_cast<char*>(KESTREL_BINARY), nullptr};
  char* envp[] = {const_cast<char*>("TERM=xterm"), nullptr};
  execve(KESTREL_BINARY, argv, envp);
  _exit(127);
}

// Plays the terminal until `text` has come: the cursor question is answered at once.
bool ReadUntil(PtyPeer& pty, const std::string& text) {
  auto deadline = Clock::now() + std::chrono::seconds(20);
  std::string seen;
  while (seen.find(text) == std::string::npos) {
    if (Clock::now() > deadline || !pty.ReadAvailable(std::chrono::milliseconds(50))) return false;
    seen += pty.Take();
    for (size_t at; (at = seen.find("\x1b[6n")) != std::string::npos;) {
      seen.erase(at, 4);
      pty.Type("\x1b[1;1R");
    }
  }
  return true;
}

// What the terminal still holds for its next reader.
std::string QueuedInput(const PtyPeer& pty) {
  int fd = pty.slave();
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::string queued;
  char block[256];
  for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;)
    queued.append(block, static_cast<size_t>(n));
  return queued;
}

// The three answers and the shell's next command typed in one go, as a fast typist or a paste
// does: the command is still there when the program has ended.
TEST(TypedAhead, AFourthLineStaysInTheTerminal) {
  PtyPeer pty;
  ASSERT_TRUE(pty.ok());
  pid_t pid = StartOnTerminal(pty);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(ReadUntil(pty, "GIRIN? "));
  ASSERT_TRUE(pty.Type("3\r7\r5\rls\r"));
  bool result_shown = ReadUntil(pty, "EN BUYUK DEGER");
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(result_shown);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  // Received while raw mode was on, its Enter is still a carriage return (the shell's Enter).
  EXPECT_EQ(QueuedInput(pty), "ls\r");
}

}  // namespace
}  // namespace kestrel::testing
