// SPDX-License-Identifier: MIT
// The table of signal trials: every signal whose default action ends the program, sent once or
// twice in a row, while the program waits at a question or while it writes to a slow reader,
// with its keys on a pseudo-terminal or its input from a file or a pipe (and from a file with its
// system calls interrupted and cut short, which the handler's own writes must weather too). Every
// row checks the same things: the program died of that signal, the terminal's settings are as they
// were, the output that arrived is the start of what a whole run prints and holds everything
// produced for the input taken, and the rest of the input is left exactly for whoever reads it
// next.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <tuple>

#include "e2e/process_runner.h"
#include "support/dialogue_texts.h"
#include "support/pty_peer.h"

namespace kestrel::testing {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

enum class Keys { Terminal, File, Pipe };
enum class When { AtQuestion, WritingToSlowReader };

struct SignalCase {
  const char* name;
  int number;
};

const SignalCase kSignals[] = {
    {"TERM", SIGTERM},
    {"HUP", SIGHUP},
    {"QUIT", SIGQUIT},
    {"USR1", SIGUSR1},
    {"USR2", SIGUSR2},
    {"ALRM", SIGALRM},
    {"XCPU", SIGXCPU},
    {"VTALRM", SIGVTALRM},
    {"PROF", SIGPROF},
    {"SYS", SIGSYS},
    {"TRAP", SIGTRAP},
    {"PWR", SIGPWR},
    {"IO", SIGIO},
    {"SEGV", SIGSEGV},
    {"FPE", SIGFPE},
    {"ABRT", SIGABRT},
    {"RTMIN", 0 /* SIGRTMIN, not a constant */},
};

int NumberOf(const SignalCase& c) { return c.number != 0 ? c.number : SIGRTMIN; }

// Rejected answers: each is answered with the line, "Redo from start" and the question again,
// about 45 bytes of output for 5 of input, so that 3,000 of them fill the pipe and the
// program's buffer many times over.
std::string Rejected(const char* line_end) {
  std::string input;
  for (int i = 0; i < 3000; ++i) input += std::string("12X") + line_end;
  return input;
}

const std::string kRest = "REST 1\r\nREST 2\r\n";

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

void WriteAll(int fd, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

std::string ReadToEnd(int fd) {
  std::string all;
  char block[4096];
  for (;;) {
    ssize_t n = read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return all;
    all.append(block, static_cast<size_t>(n));
  }
}

// One trial: the program between the test's pipes (or file) and, for typed keys, a
// pseudo-terminal whose other side the test plays.
class Trial {
 public:
  Trial(Keys keys, const std::string& file_input) : keys_(keys) {
    int out[2];
    if (pipe(out) != 0) return;
    from_program_ = out[0];
    program_out_ = out[1];
    if (keys == Keys::File) {
      char path[] = "/tmp/kestrel-signal-XXXXXX";
      int fd = mkstemp(path);
      WriteAll(fd, file_input);
      close(fd);
      program_in_ = open(path, O_RDONLY | O_CLOEXEC);
      unlink(path);
      rest_from_ = dup(program_in_);  // the same open file: the program's offset is ours
    } else if (keys == Keys::Pipe) {
      int in[2];
      if (pipe(in) != 0) return;
      program_in_ = in[0];
      to_program_ = in[1];
      rest_from_ = dup(in[0]);
    } else {
      fcntl(pty_.master(), F_SETFL, fcntl(pty_.master(), F_GETFL) | O_NONBLOCK);
      settings_before_ = pty_.Settings();
    }
  }

  ~Trial() {
    StopTyping();
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int fd : {from_program_, program_out_, program_in_, to_program_, rest_from_})
      if (fd >= 0) close(fd);
  }

  // Starts the program with an empty environment (but for `preload`, a library put into it),
  // every signal at its default, no core files.
  bool Start(const std::string& preload = "") {
    pid_ = fork();
    if (pid_ != 0) {
      close(program_out_);
      program_out_ = -1;
      return pid_ > 0;
    }
    int in = program_in_;
    if (keys_ == Keys::Terminal) {
      setsid();
      in = open(pty_.slave_name().c_str(), O_RDWR);  // the controlling terminal
    }
    dup2(in, 0);
    dup2(program_out_, 1);
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    char* argv[] = {const_cast<char*>(KESTREL_BINARY), nullptr};
    std::string preloaded = "LD_PRELOAD=" + preload;
    char* envp[] = {preload.empty() ? nullptr : preloaded.data(), nullptr};
    execve(KESTREL_BINARY, argv, envp);
    _exit(127);
  }

  // Types (or writes into the pipe) `keys` from a thread, as fast as they are taken.
  void Feed(const std::string& keys) {
    if (keys_ == Keys::Pipe) {
      typist_ = std::thread([this, keys] { WriteAll(to_program_, keys); });
      return;
    }
    typist_ = std::thread([this, keys] {
      while (typed_ < keys.size() && !stop_typing_) {
        pollfd ready{pty_.master(), POLLOUT, 0};
        if (poll(&ready, 1, 10) <= 0) continue;
        ssize_t n = write(pty_.master(), keys.data() + typed_, keys.size() - typed_);
        if (n > 0) typed_ += static_cast<size_t>(n);
      }
    });
  }
  void StopTyping() {
    stop_typing_ = true;
    if (typist_.joinable()) typist_.join();
  }

  // Reads the output (at most `per_turn` bytes every 5 ms when slow) and plays the terminal,
  // until `done` holds or the program has ended and its output is all read, or the deadline.
  template <typename Done>
  bool Pump(size_t per_turn, Done done, milliseconds limit = milliseconds(20000)) {
    auto deadline = Clock::now() + limit;
    while (!done()) {
      if (Clock::now() > deadline) return done();
      pollfd ready[2] = {{output_ended_ ? -1 : from_program_, POLLIN, 0},
                         {pty_.master(), POLLIN, 0}};
      nfds_t count = keys_ == Keys::Terminal ? 2 : 1;
      if (poll(ready, count, 5) < 0) continue;
      if (ready[0].revents != 0) ReadOutput(per_turn);
      if (count == 2 && ready[1].revents != 0) PlayTerminal();
      if (per_turn > 0) std::this_thread::sleep_for(milliseconds(5));
      Reap();
    }
    return true;
  }

  void Signal(int number) { kill(pid_, number); }

  // Waits for the end, reading at the same pace; the status, -1 when it did not end.
  int Finish(size_t per_turn) {
    Pump(per_turn, [this] { return ended_ && output_ended_; });
    if (!ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status_, 0);
      ended_ = true;
      return -1;
    }
    StopTyping();
    return status_;
  }

  // What whoever reads the input next gets.
  std::string RestOfInput() {
    if (keys_ == Keys::File) return ReadToEnd(rest_from_);
    if (keys_ == Keys::Pipe) {
      StopTyping();
      WriteAll(to_program_, kRest);
      close(to_program_);
      to_program_ = -1;
      close(program_in_);
      program_in_ = -1;
      return ReadToEnd(rest_from_);
    }
    // What the terminal still holds, once the typing has stopped.
    StopTyping();
    int fd = pty_.slave();
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return ReadToEnd(fd);
  }
  // How much of what was fed the terminal took in (all of it for a pipe).
  size_t typed() const { return typed_; }

  bool SettingsAsFound() const { return SameSettings(settings_before_, pty_.Settings()); }
  const std::string& output() const { return output_; }
  void Answer(const std::string& keys) {
    if (keys_ == Keys::Terminal) {
      WriteAll(pty_.master(), keys);
    } else {
      WriteAll(to_program_, keys);
    }
  }

 private:
  void ReadOutput(size_t per_turn) {
    char block[65536];
    size_t want = per_turn > 0 ? std::min(per_turn, sizeof block) : sizeof block;
    ssize_t n = read(from_program_, block, want);
    if (n > 0) {
      output_.append(block, static_cast<size_t>(n));
    } else if (n == 0) {
      output_ended_ = true;
    }
  }

  // Answers the cursor question at once, so that no run waits for it; drains the rest.
  void PlayTerminal() {
    char block[4096];
    ssize_t n = read(pty_.master(), block, sizeof block);
    if (n <= 0) return;
    screen_.append(block, static_cast<size_t>(n));
    for (size_t at; (at = screen_.find("\x1b[6n")) != std::string::npos;) {
      screen_.erase(0, at + 4);
      WriteAll(pty_.master(), "\x1b[1;1R");
    }
    if (screen_.size() > 8) screen_.erase(0, screen_.size() - 8);
  }

  void Reap() {
    if (ended_ || pid_ <= 0) return;
    if (waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
  }

  Keys keys_;
  PtyPeer pty_;
  termios settings_before_{};
  pid_t pid_ = -1;
  int from_program_ = -1;
  int program_out_ = -1;
  int program_in_ = -1;
  int to_program_ = -1;
  int rest_from_ = -1;
  int status_ = 0;
  bool ended_ = false;
  bool output_ended_ = false;
  std::string output_;
  std::string screen_;
  std::thread typist_;
  std::atomic<bool> stop_typing_{false};
  std::atomic<size_t> typed_{0};
};

struct KeysCase {
  const char* name;
  Keys keys;
  bool interrupted = false;  // the program's system calls interrupted and cut short
};
const KeysCase kKeys[] = {{"Terminal", Keys::Terminal},
                          {"File", Keys::File},
                          {"Pipe", Keys::Pipe},
                          {"FileInterrupted", Keys::File, true}};

struct TimesCase {
  const char* name;
  int times;
};
const TimesCase kTimes[] = {{"Once", 1}, {"Twice", 2}};

using Row = std::tuple<SignalCase, TimesCase, KeysCase>;

void SendSignal(Trial& trial, int number, int times) {
  trial.Signal(number);
  // The second one comes while the handler of the first is still at work.
  if (times == 2) {
    std::this_thread::sleep_for(milliseconds(50));
    trial.Signal(number);
  }
}

::testing::AssertionResult DiedOf(int status, int number) {
  if (WIFSIGNALED(status) && WTERMSIG(status) == number) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "status " << status << ", not death by " << number;
}

class AtQuestion : public ::testing::TestWithParam<Row> {};

// At the second question the first answer is taken and the pipe or the terminal is empty: the
// output is the dialogue up to that question, and the rest of the input is all still there.
TEST_P(AtQuestion, PutsEverythingBackAndEndsBySignal) {
  const auto& [signal_case, times, keys] = GetParam();
  int number = NumberOf(signal_case);
  Trial trial(keys.keys, "");
  ASSERT_TRUE(trial.Start());
  ASSERT_TRUE(trial.Pump(0, [&] { return trial.output().find(kFirst) != std::string::npos; }))
      << trial.output();
  trial.Answer(keys.keys == Keys::Terminal ? "3\r" : "3\r\n");
  std::string before = kTitleLine + kFirst + "3\r\n" + kSecond;
  ASSERT_TRUE(trial.Pump(0, [&] { return trial.output() == before; })) << trial.output();
  SendSignal(trial, number, times.times);
  int status = trial.Finish(0);
  EXPECT_TRUE(DiedOf(status, number));
  EXPECT_EQ(trial.output(), before);
  if (keys.keys == Keys::Terminal) {
    EXPECT_TRUE(trial.SettingsAsFound());
    EXPECT_EQ(trial.RestOfInput(), "");  // only the first answer was typed, and taken
  }
  if (keys.keys == Keys::Pipe) {
    EXPECT_EQ(trial.RestOfInput(), kRest);
  }
}

class WritingToSlowReader : public ::testing::TestWithParam<Row> {};

// The program is held up by a reader that takes 4 KB every 5 ms. What arrives must be the start
// of a whole run's output and hold, for every line taken (k carriage returns), its answer: the
// question asked k or k + 1 times. The input is then left just behind a carriage return, in the
// file, the pipe or the terminal.
TEST_P(WritingToSlowReader, WritesOutWhatItProducedAndLeavesTheRest) {
  const auto& [signal_case, times, keys] = GetParam();
  int number = NumberOf(signal_case);
  const char* line_end = keys.keys == Keys::Terminal ? "\r" : "\r\n";
  std::string input = Rejected(line_end);
  if (keys.interrupted && std::string(INTERRUPTED_CALLS).empty())
    GTEST_SKIP() << "nothing is preloaded in this build";
  Trial trial(keys.keys, input);
  ASSERT_TRUE(trial.Start(keys.interrupted ? INTERRUPTED_CALLS : ""));
  constexpr size_t kSlow = 4096;
  if (keys.keys != Keys::File) {
    // Typed once the program reads keys, so that none is taken under the cooked settings.
    ASSERT_TRUE(
        trial.Pump(kSlow, [&] { return trial.output().find(kFirst) != std::string::npos; }));
    trial.Feed(input);
  }
  ASSERT_TRUE(trial.Pump(kSlow, [&] { return trial.output().size() >= 16384; }));
  // Typing stops first: keys typed once the terminal is put back would be cooked.
  if (keys.keys == Keys::Terminal) trial.StopTyping();
  SendSignal(trial, number, times.times);
  int status = trial.Finish(kSlow);
  EXPECT_TRUE(DiedOf(status, number));
  if (keys.keys == Keys::Terminal) {
    EXPECT_TRUE(trial.SettingsAsFound());
  }

  RunSetup whole;
  whole.input = input;
  std::string full = RunKestrel(whole).output;
  const std::string& got = trial.output();
  ASSERT_LE(got.size(), full.size());
  auto differ = std::mismatch(got.begin(), got.end(), full.begin()).first;
  EXPECT_TRUE(differ == got.end())
      << "the " << got.size() << " bytes that arrived differ from the dialogue's at "
      << differ - got.begin() << ": \"" << got.substr(differ - got.begin(), 40) << "\"";
  std::string rest = trial.RestOfInput();
  // On the terminal, the input is what the typing got into it before the end; what the terminal
  // had not yet passed on when its settings were put back has had its Enter made a line feed
  // (ICRNL), which the shell takes for Enter all the same.
  if (keys.keys == Keys::Terminal) {
    input.resize(trial.typed());
    std::replace(rest.begin(), rest.end(), '\n', '\r');
  }
  std::string expected_tail = keys.keys == Keys::Pipe ? kRest : "";
  ASSERT_GE(rest.size(), expected_tail.size());
  ASSERT_EQ(rest.substr(rest.size() - expected_tail.size()), expected_tail);
  size_t left = rest.size() - expected_tail.size();
  ASSERT_LE(left, input.size());
  std::string taken = input.substr(0, input.size() - left);
  EXPECT_TRUE(input.compare(taken.size(), left, rest, 0, left) == 0)
      << "the " << left << " bytes left are not the rest of the input";
  ASSERT_FALSE(taken.empty());
  // The typing may have stopped inside a line, which the program then waits to see ended; so
  // may input read a few bytes at a time, whose line's first bytes are taken already.
  if (keys.keys != Keys::Terminal && !keys.interrupted) {
    EXPECT_EQ(taken.back(), '\r') << "the input was left inside a line";
  }
  size_t lines = Count(taken, "\r");
  size_t questions = Count(got, kFirst);
  EXPECT_TRUE(questions == lines || questions == lines + 1)
      << lines << " lines taken, the question asked " << questions << " times in " << got.size()
      << " bytes";
}

// A crash in the middle of a write (tests/e2e/fault_in_write.cpp) ends the run by its signal at
// once: only a signal another process sent waits for the write to be counted, and a fault put
// off would only come again.
TEST(Crash, InTheMiddleOfAWriteEndsTheRunAtOnce) {
  if (std::string(FAULT_IN_WRITE).empty()) GTEST_SKIP() << "nothing is preloaded in this build";
  RunSetup setup;
  setup.input = "3\r\n7\r\n5\r\n";
  setup.preload = {FAULT_IN_WRITE};
  setup.timeout_seconds = 20;
  RunResult run = RunKestrel(setup);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.signal, SIGSEGV);
}

// A file-size limit reached is a write that fails (EFBIG) like any other: the dialogue goes on,
// one line says why, and the run ends with 1. The file holds the start of the output.
TEST(FileSizeLimit, IsAFailedWriteRatherThanAnEnd) {
  char path[] = "/tmp/kestrel-limit-XXXXXX";
  close(mkstemp(path));
  RunSetup setup;
  setup.input = Rejected("\r\n") + "3\r\n7\r\n5\r\n";
  setup.shell = std::string("ulimit -f 2; \"$KESTREL\" > ") + path + "; echo \"status $?\"";
  RunResult run = RunKestrel(setup);
  std::string written = ReadFile(path);
  unlink(path);
  EXPECT_EQ(run.output, "status 1\n");
  EXPECT_EQ(run.error_output, "kestrel: standard output: File too large\n");
  RunSetup whole;
  whole.input = setup.input;
  std::string full = RunKestrel(whole).output;
  EXPECT_GT(written.size(), 0u);
  EXPECT_LT(written.size(), full.size());
  EXPECT_EQ(written, full.substr(0, written.size()));
}

std::string RowName(const ::testing::TestParamInfo<Row>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name + "_" +
         std::get<2>(info.param).name;
}

// A file never keeps the program waiting: there is no question to wait at with keys from one.
const KeysCase kWaitingKeys[] = {{"Terminal", Keys::Terminal}, {"Pipe", Keys::Pipe}};

INSTANTIATE_TEST_SUITE_P(Signals, AtQuestion,
                         ::testing::Combine(::testing::ValuesIn(kSignals),
                                            ::testing::ValuesIn(kTimes),
                                            ::testing::ValuesIn(kWaitingKeys)),
                         RowName);
INSTANTIATE_TEST_SUITE_P(Signals, WritingToSlowReader,
                         ::testing::Combine(::testing::ValuesIn(kSignals),
                                            ::testing::ValuesIn(kTimes),
                                            ::testing::ValuesIn(kKeys)),
                         RowName);

}  // namespace
}  // namespace kestrel::testing
