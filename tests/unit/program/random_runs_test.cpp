// SPDX-License-Identifier: MIT
// Ten thousand whole runs of the dialogue on random redirected input, in this
// process: their output and exit codes digested together. The digest was
// recorded with the Linux build; the Windows build runs the same test under
// wine, so both print the very same bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ports/system_services.h"
#include "program/dialogue.h"
#include "program/runtime.h"
#include "program/startup_shutdown.h"
#include "support/random_answers.h"
#include "support/runtime_rig.h"

namespace kestrel {
namespace {

constexpr uint64_t kSeed = 19;
constexpr int kRuns = 10000;
constexpr uint64_t kRecordedDigest = 0x5c95a196e63bca64;

// FNV-1a over the bytes.
struct Digest {
  uint64_t value = 0xcbf29ce484222325;
  void Add(const std::string& bytes) {
    for (char c : bytes) value = (value ^ static_cast<uint8_t>(c)) * 0x100000001b3;
  }
};

TEST(RandomRuns, OutputAndExitCodesOfTenThousandRunsMatchTheRecordedDigest) {
  testing::RandomAnswers answers(kSeed);
  Digest digest;
  size_t bytes = 0;
  int results = 0;  // runs that printed the largest value
  int reports = 0;  // runs that ended with an error report
  for (int i = 0; i < kRuns; ++i) {
    testing::RuntimeRig rig(answers.Next());
    char* no_environment[] = {nullptr};
    int exit_code = testing::RunToTheEnd([&] {
                      StartUp(rig.rt, no_environment, StandardHandles{});
                      RunDialogue(rig.rt);
                    }).value_or(-1);
    digest.Add(rig.output.bytes);
    digest.Add(std::to_string(exit_code) + "\n");
    bytes += rig.output.bytes.size();
    results += rig.output.bytes.find("EN BUYUK DEGER") != std::string::npos ? 1 : 0;
    reports += exit_code == 255 ? 1 : 0;
  }
  // The inputs reach every end of a run, not only one of them.
  EXPECT_GT(results, kRuns / 10);
  EXPECT_GT(reports, kRuns / 10);
  EXPECT_EQ(digest.value, kRecordedDigest)
      << std::hex << digest.value << std::dec << " over " << bytes << " bytes of output";
}

}  // namespace
}  // namespace kestrel
