// SPDX-License-Identifier: MIT
// No heap allocation at all, start-up included, on the terminal too: the allocation counter is
// preloaded into the program in a tmux pane, and a short session and a long one (many rejected
// answers, every kind of edit, the key line, a resize, Break and the key wait) count the same.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include "support/dialogue_texts.h"
#include "terminal/tmux_harness.h"

namespace kestrel {
namespace {

using tmux::Screen;
using tmux::Session;

const std::string kProgram = KESTREL_BINARY;
const std::string kFirst = Session::TrimRight(testing::kFirst);
const std::string kRedo = "Redo from start";
using tmux::kClear;

int Occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The pane's whole history, the rows scrolled away included.
std::string History(Session& session) { return session.Tmux("capture-pane -p -S - -t main"); }

// Waits until the pane has shown "Redo from start" `count` times.
bool WaitForRedo(Session& session, int count) {
  auto end = std::chrono::steady_clock::now() + tmux::kDefaultDeadline;
  while (Occurrences(History(session), kRedo) < count) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Runs the program with the counter preloaded; `drive` types the session. Returns the count.
template <typename Drive>
long CountAllocations(Drive drive) {
  Session session(80, 25);
  std::string counter = session.PathOf("allocations");
  int fd = open(counter.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  long zero = 0;
  EXPECT_EQ(write(fd, &zero, sizeof zero), static_cast<ssize_t>(sizeof zero));
  session.Start("KESTREL_ALLOCATION_COUNT=" + tmux::Quote(counter) +
                    " LD_PRELOAD=" + tmux::Quote(MALLOC_COUNTER) + " " + kProgram,
                kClear);
  Screen screen = session.WaitForText(kFirst);
  EXPECT_TRUE(Session::Contains(screen, kFirst)) << screen.Dump();
  drive(session);
  EXPECT_TRUE(session.WaitForExit().has_value()) << session.Capture().Dump();
  long count = -1;
  EXPECT_EQ(pread(fd, &count, sizeof count, 0), static_cast<ssize_t>(sizeof count));
  close(fd);
  return count;
}

void AnswerThree(Session& session) {
  for (const char* answer : {"3", "7", "5"}) {
    session.Type(answer);
    session.Press("Enter");
  }
}

// The key wait drops keys pressed during its pause, so the key is pressed until it is taken.
void BreakAndAKey(Session& session) {
  session.Press("C-c");
  session.WaitForText(testing::kHitAnyKey);
  auto end = std::chrono::steady_clock::now() + tmux::kDefaultDeadline;
  while (std::chrono::steady_clock::now() < end) {
    session.Press("q");
    if (session.WaitForExit(std::chrono::milliseconds(250))) return;
  }
}

// Rejected answers with every kind of edit in them, a bell, the key line on and off, and a
// resize.
void ManyRejectedAnswers(Session& session) {
  int redo = 0;
  for (int round = 0; round < 12; ++round) {
    session.Type("45");
    session.Press("Left IC");
    session.Type("6");
    session.Press("Home DC End BSpace Tab C-t C-Left C-Right Up Right");
    session.Type(round % 2 == 0 ? "x" : "E99");
    session.Press("Enter");
    ASSERT_TRUE(WaitForRedo(session, ++redo)) << session.Capture().Dump();
    session.Type("1E39");
    session.Press("Escape");
    session.Type("12X");
    session.Press("Enter");
    ASSERT_TRUE(WaitForRedo(session, ++redo)) << session.Capture().Dump();
    if (round == 5) session.Tmux("resize-window -t main -x 80 -y 20");
  }
}

class TerminalAllocations : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string(MALLOC_COUNTER).empty()) GTEST_SKIP() << "no allocation counter in this build";
  }
};

TEST_F(TerminalAllocations, DoNotGrowWithTheSession) {
  long plain = CountAllocations(AnswerThree);
  EXPECT_EQ(plain, 0);
  EXPECT_EQ(CountAllocations([](Session& s) {
              ManyRejectedAnswers(s);
              AnswerThree(s);
            }),
            plain);
  long broken = CountAllocations(BreakAndAKey);
  EXPECT_EQ(broken, plain);
  EXPECT_EQ(CountAllocations([](Session& s) {
              ManyRejectedAnswers(s);
              BreakAndAKey(s);
            }),
            broken);
}

}  // namespace
}  // namespace kestrel
