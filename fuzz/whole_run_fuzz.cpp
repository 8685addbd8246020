// SPDX-License-Identifier: MIT
// A whole run of the program on redirected input: the fuzz data is standard input, standard
// output is recorded, there is no terminal. The run goes through start-up, the dialogue and
// shut-down inside this process; the end of the process jumps back here (RunToTheEnd), and the
// recorded output is checked against what a run may print.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "numeric/number_format.h"
#include "platform/streams.h"
#include "program/dialogue.h"
#include "program/runtime.h"
#include "program/startup_shutdown.h"
#include "support/dialogue_texts.h"
#include "support/runtime_rig.h"

namespace {

// More output than any run can print for this input means a loop that prints without reading.
constexpr size_t kOutputPerLine = 512;
constexpr size_t kOutputFixed = 256;

const std::string kTitleLine = kestrel::testing::kTitleLine + kestrel::testing::kFirst;
constexpr std::string_view kResultLabel = "EN BUYUK DEGER =";
constexpr std::string_view kBreakNotice = "*Break*";
// The statement addresses of the three entries' BeginEntry calls.
constexpr std::string_view kEntryAddresses[] = {kestrel::testing::kFirstEntryAddress,
                                                kestrel::testing::kSecondEntryAddress,
                                                kestrel::testing::kThirdEntryAddress};
constexpr kestrel::MessageId kInputPastEnd = 0x103E;

[[noreturn]] void Fail(const char* what, std::string_view output) {
  std::fprintf(stderr, "whole run: %s\noutput (%zu bytes): %.*s\n", what, output.size(),
               static_cast<int>(std::min<size_t>(output.size(), 2000)), output.data());
  std::abort();
}

void Check(bool holds, const char* what, std::string_view output) {
  if (!holds) Fail(what, output);
}

class RecordingSink final : public kestrel::ByteSink {
 public:
  void Reset(size_t limit) {
    size_ = 0;
    limit_ = limit;
  }
  void Put(uint8_t byte) override {
    if (size_ == sizeof bytes_ || size_ == limit_) Fail("output without end", View());
    bytes_[size_++] = byte;
  }
  std::string_view View() const { return {reinterpret_cast<const char*>(bytes_), size_}; }

 private:
  uint8_t bytes_[1 << 20];
  size_t size_ = 0;
  size_t limit_ = 0;
};

class DataSource final : public kestrel::ByteSource {
 public:
  DataSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  int Get() override { return next_ < size_ ? data_[next_++] : -1; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t next_ = 0;
};

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool SameBits(float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; }

// The result is the largest of the three numbers, the earliest of equal ones, and is printed in
// the number format behind the label.
void CheckResult(const kestrel::Runtime& rt, std::string_view output) {
  const kestrel::Variables& v = rt.variables;
  for (float value : {v.a, v.b, v.c}) {
    Check(std::isfinite(value), "a stored value is not a finite number", output);
  }
  float largest = std::max({v.a, v.b, v.c});
  float earliest = v.a == largest ? v.a : v.b == largest ? v.b : v.c;
  Check(SameBits(v.m, earliest), "the result is not the earliest largest value", output);

  kestrel::NumberText number = kestrel::FormatSingle(v.m);
  char line[64];
  int length =
      std::snprintf(line, sizeof line, "%.*s%.*s \r\n", static_cast<int>(kResultLabel.size()),
                    kResultLabel.data(), static_cast<int>(number.length), number.chars);
  Check(EndsWith(output, std::string_view(line, static_cast<size_t>(length))),
        "the output does not end with the result line", output);
}

// Input that ends before the third answer: the report of error 62 naming that entry.
void CheckInputPastEnd(std::string_view output) {
  bool named = false;
  for (std::string_view address : kEntryAddresses) {
    named = named || EndsWith(output, kestrel::testing::ReportLine(address));
  }
  Check(named, "the error report is not the last thing printed", output);
}

void CheckRun(const kestrel::Runtime& rt, int exit_code, std::string_view output) {
  Check(output.substr(0, kTitleLine.size()) == kTitleLine, "the run does not start with the title",
        output);
  switch (rt.pending_error) {
    case 0:
      Check(exit_code == 0, "a normal end with an exit code other than 0", output);
      CheckResult(rt, output);
      return;
    case kestrel::message::kBreak:
      Check(exit_code == 0, "a Break with an exit code other than 0", output);
      Check(EndsWith(output, kBreakNotice), "a Break without the notice at the end", output);
      return;
    case kInputPastEnd:
      Check(exit_code == 255, "an error report with an exit code other than 255", output);
      CheckInputPastEnd(output);
      return;
    default:
      Fail("a run-time error that redirected input cannot cause", output);
  }
}

// Start-up takes over process-wide signal dispositions (the interrupt key, broken pipes,
// arithmetic faults, every signal that would end the program) and shut-down does not hand all
// of them back; the fuzzer's own handlers (its time-out alarm, the interrupt key, its crash
// reports) are put back after each run.
class SavedSignals {
 public:
  SavedSignals() {
    for (int s = 1; s < kCount; ++s) sigaction(s, nullptr, &saved_[s]);
  }
  ~SavedSignals() {
    for (int s = 1; s < kCount; ++s) {
      if (s != SIGKILL && s != SIGSTOP) sigaction(s, &saved_[s], nullptr);
    }
  }
  SavedSignals(const SavedSignals&) = delete;
  SavedSignals& operator=(const SavedSignals&) = delete;

 private:
  static constexpr int kCount = 32;  // the classic signals; the real-time ones stay untouched
  struct sigaction saved_[kCount];
};

}  // namespace

// Start-up asks the system whether the standard handles are terminals; the fuzzer's own must not
// be, so that every run sees redirected input and output as the program does under a pipe. The
// fuzzer writes its reports to standard error, which stays as it is.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  int null = open("/dev/null", O_RDWR);
  if (null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0) std::abort();
  if (null > 1) close(null);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t line_ends = static_cast<size_t>(std::count(data, data + size, '\r'));
  static RecordingSink output;
  output.Reset(kOutputFixed + kOutputPerLine * (line_ends + 1));
  DataSource input(data, size);
  char* no_environment[] = {nullptr};

  SavedSignals signals;
  kestrel::testing::RuntimeRig rig;
  kestrel::Runtime& rt = rig.rt;
  rt.out.sink = &output;
  rt.keys.stream = &input;
  rt.run.ready = false;  // start-up makes it ready
  int exit_code = kestrel::testing::RunToTheEnd([&] {
                    kestrel::StartUp(rt, no_environment, kestrel::StandardHandles{});
                    kestrel::RunDialogue(rt);
                  }).value_or(-1);
  CheckRun(rt, exit_code, output.View());
  return 0;
}
