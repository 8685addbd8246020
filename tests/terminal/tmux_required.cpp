// SPDX-License-Identifier: MIT
// The terminal tests need tmux. Without it they are skipped, with the reason, so that a plain
// `ctest` on a machine without tmux still runs everything else; with KESTREL_REQUIRE_TMUX set
// (the test command sets it) a missing tmux is a failure instead.
#include <gtest/gtest.h>

#include <cstdlib>

#include "terminal/tmux_harness.h"

namespace {

class TmuxRequired : public ::testing::Environment {
 public:
  void SetUp() override {
    int status = -1;
    kestrel::tmux::RunShell("command -v tmux >/dev/null 2>&1", &status);
    if (status == 0) return;
    if (std::getenv("KESTREL_REQUIRE_TMUX") != nullptr)
      FAIL() << "tmux is not installed, and KESTREL_REQUIRE_TMUX asks for the terminal tests";
    GTEST_SKIP() << "tmux is not installed: the terminal tests need it (apt-get install tmux)";
  }
};

const auto* const kTmuxRequired = ::testing::AddGlobalTestEnvironment(new TmuxRequired);

}  // namespace
