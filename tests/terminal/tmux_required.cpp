// SPDX-License-Identifier: MIT
// The terminal tests need tmux. Without it the test binary says why and ends with status 77,
// which CTest counts as skipped (SKIP_RETURN_CODE), so that a plain `ctest` on a machine
// without tmux still runs everything else. With KESTREL_REQUIRE_TMUX set (the test command sets
// it) a missing tmux is a failure instead.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "terminal/tmux_harness.h"

namespace {

constexpr int kSkipped = 77;

class TmuxRequired : public ::testing::Environment {
 public:
  void SetUp() override {
    int status = -1;
    kestrel::tmux::RunShell("command -v tmux >/dev/null 2>&1", &status);
    if (status == 0) return;
    if (std::getenv("KESTREL_REQUIRE_TMUX") != nullptr)
      FAIL() << "tmux is not installed, and KESTREL_REQUIRE_TMUX asks for the terminal tests";
    // The same two lines as a skipped test's, so that the test command's list of reasons has it.
    std::printf("%s:%d: Skipped\ntmux is not installed: the terminal tests need it\n", __FILE__,
                __LINE__);
    std::fflush(stdout);
    std::_Exit(kSkipped);
  }
};

const auto* const kTmuxRequired = ::testing::AddGlobalTestEnvironment(new TmuxRequired);

}  // namespace
