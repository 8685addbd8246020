// SPDX-License-Identifier: MIT
// Bad input and bad streams end to end: no crash, no hang, flat memory, the right exit code.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <random>
#include <string>
#include <tuple>
#include <utility>

#include "e2e/process_runner.h"
#include "support/big_file.h"
#include "support/dialogue_texts.h"

namespace kestrel::testing {
namespace {

const std::string kEarlyEnd = ReportLine(kFirstEntryAddress);
const std::string kGoodInput = "3\r\n7\r\n5\r\n";

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

struct InputCase {
  const char* name;
  InputKind kind;
};

class UnreadableInput : public ::testing::TestWithParam<InputCase> {};

// A closed, empty or unreadable standard input is the end of the input before the first answer.
TEST_P(UnreadableInput, EndsWithTheReportOfTheFirstQuestion) {
  RunSetup setup;
  setup.input_kind = GetParam().kind;
  RunResult run = RunKestrel(setup);
  EXPECT_EQ(run.output, kTitleLine + kFirst + kEarlyEnd);
  EXPECT_EQ(run.exit_code, 255);
}

const InputCase kInputCases[] = {
    {"Closed", InputKind::Closed},
    {"Directory", InputKind::Directory},
    {"DevNull", InputKind::DevNull},
    {"EmptyFile", InputKind::File},
};

INSTANTIATE_TEST_SUITE_P(Streams, UnreadableInput, ::testing::ValuesIn(kInputCases),
                         [](const auto& info) { return std::string(info.param.name); });

// 3,000 rejected answers: about 140 KB of output, more than a pipe holds. The inputs of the
// tables are made when a test runs: the program's peak memory counts this process's own, which
// it shares until exec (see HundredMegabyteLineKeepsMemoryFlat).
std::string ManyRejected() {
  std::string input;
  for (int i = 0; i < 3000; ++i) input += "12X\r\n";
  return input;
}
std::string LongRun() { return ManyRejected() + kGoodInput; }
std::string Good() { return kGoodInput; }

const std::string kBadDescriptor = "kestrel: standard output: Bad file descriptor\n";
const std::string kNoSpace = "kestrel: standard output: No space left on device\n";

struct OutputCase {
  const char* name;
  OutputKind kind;
  size_t read_before_close;
  std::string (*input)();
  int exit_code;
  std::string error_output;
  bool all_delivered;        // the reader gets every byte, as when it reads at once
  bool interrupted = false;  // its system calls interrupted and cut short (interrupted_calls)
};

class StandardOutput : public ::testing::TestWithParam<OutputCase> {};

// Output that is lost makes the run fail, with one line that says why, except when the reader
// went away; a reader that is slow or a pipe that is full only makes the program wait.
TEST_P(StandardOutput, EndsWithTheStatusOfWhatWasDelivered) {
  const OutputCase& c = GetParam();
  RunSetup setup;
  setup.input = c.input();
  setup.output_kind = c.kind;
  setup.read_before_close = c.read_before_close;
  if (c.interrupted) {
    if (std::string(INTERRUPTED_CALLS).empty())
      GTEST_SKIP() << "nothing is preloaded in this build";
    setup.preload = {INTERRUPTED_CALLS};
  }
  RunResult run = RunKestrel(setup);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_code, c.exit_code);
  EXPECT_EQ(run.error_output, c.error_output);
  if (c.all_delivered) {
    RunSetup reference;
    reference.input = setup.input;
    EXPECT_EQ(run.output, RunKestrel(reference).output);
  }
}

const OutputCase kOutputCases[] = {
    {"ClosedAfterGoodRun", OutputKind::Closed, 0, Good, 1, kBadDescriptor, false},
    {"ClosedAfterError", OutputKind::Closed, 0, [] { return std::string("1\r\n"); }, 255,
     kBadDescriptor, false},
    {"ClosedAfterBreak", OutputKind::Closed, 0, [] { return std::string("1\x03"); }, 1,
     kBadDescriptor, false},
    {"DevFull", OutputKind::DevFull, 0, Good, 1, kNoSpace, false},
    {"DevFullAfterError", OutputKind::DevFull, 0, [] { return std::string(); }, 255, kNoSpace,
     false},
    {"DevFullLongRun", OutputKind::DevFull, 0, LongRun, 1, kNoSpace, false},
    {"ReaderGoneBeforeStart", OutputKind::PipeClosedAfter, 0, Good, 1, "", false},
    {"ReaderQuitsEarly", OutputKind::PipeClosedAfter, 10, LongRun, 1, "", false},
    {"ReaderQuitsEarlyAfterError", OutputKind::PipeClosedAfter, 10, ManyRejected, 255, "", false},
    {"NonBlockingSlowReader", OutputKind::NonBlockingSlowReader, 0, LongRun, 0, "", true},
    {"NonBlockingFullPipe", OutputKind::NonBlockingFull, 0, LongRun, 0, "", true},
    {"NonBlockingFullPipeAfterError", OutputKind::NonBlockingFull, 0, ManyRejected, 255, "", true},
    {"InterruptedAndCutShort", OutputKind::Capture, 0, LongRun, 0, "", true, true},
    {"DevFullInterrupted", OutputKind::DevFull, 0, Good, 1, kNoSpace, false, true},
    {"NonBlockingFullPipeInterrupted", OutputKind::NonBlockingFull, 0, LongRun, 0, "", true, true},
};

INSTANTIATE_TEST_SUITE_P(Streams, StandardOutput, ::testing::ValuesIn(kOutputCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Whatever the bytes, the run ends by itself with one of the program's exit codes.
TEST(BadInput, BinaryGarbageNeverCrashesOrHangs) {
  std::mt19937 random(20261222);
  for (int round = 0; round < 20; ++round) {
    std::string input(4096, '\0');
    for (char& c : input) c = static_cast<char>(random());
    RunSetup setup;
    setup.input = input;
    RunResult run = RunKestrel(setup);
    ASSERT_FALSE(run.timed_out) << round;
    ASSERT_EQ(run.signal, 0) << round;
    ASSERT_TRUE(run.exit_code == 0 || run.exit_code == 255) << round << ": " << run.exit_code;
    ASSERT_EQ(run.output.compare(0, kTitleLine.size(), kTitleLine), 0) << round;
  }
}

// The line is put in by groups of 16: fifteen fit, every later full group is refused with a
// bell, and the last 9 characters (the 7 among them) still fit behind the 240.
TEST(BadInput, LinesFarOverTheLimitAreCutAndStillAnswer) {
  std::string line(5000, ' ');
  line += "7\r\n";
  RunSetup setup;
  setup.input = line + line + line;
  RunResult run = RunKestrel(setup);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\a'), 3 * 297);
  EXPECT_TRUE(EndsWith(run.output, std::string(248, ' ') + "7\r\nEN BUYUK DEGER = 7 \r\n"));
}

// A 100 MB line without a carriage return: read to its end in flat memory, then the report.
TEST(BadInput, HundredMegabyteLineKeepsMemoryFlat) {
  // The child's peak counts what it shared with this process before exec, so the baseline is
  // taken with this process as it is for the big run.
  std::string path = MakeBigFile(100u << 20, "1234567");
  ASSERT_FALSE(path.empty());
  RunSetup small;
  small.input = kGoodInput;
  long baseline = RunKestrel(small).max_rss_kb;

  RunSetup setup;
  setup.input_path = path;
  setup.timeout_seconds = 120;
  RunResult run = RunKestrel(setup);
  unlink(path.c_str());
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_code, 255);
  EXPECT_TRUE(EndsWith(run.output, kEarlyEnd));
  EXPECT_LT(run.max_rss_kb, baseline + 2048);
}

// Many short rejected lines: every one answered, memory flat, and the program finishes.
TEST(BadInput, ManyRejectedLinesKeepMemoryFlat) {
  // Measured against a short run from this same process, as above: the child's peak counts
  // what it shared with this process before exec, which a sanitizer build makes large.
  std::string path = MakeBigFile(128u << 10, "x\r\n");
  ASSERT_FALSE(path.empty());
  RunSetup small;
  small.input = kGoodInput;
  long baseline = RunKestrel(small).max_rss_kb;

  RunSetup setup;
  setup.input_path = path;
  setup.output_kind = OutputKind::File;
  setup.timeout_seconds = 120;
  RunResult run = RunKestrel(setup);
  unlink(path.c_str());
  EXPECT_EQ(run.exit_code, 255);
  EXPECT_TRUE(EndsWith(run.output, kEarlyEnd));
  EXPECT_LT(run.max_rss_kb, baseline + 2048);
}

// What the program does not take of a file is left for whoever reads it next.
TEST(Input, UnreadRestOfAFileIsLeftForTheNextReader) {
  char path[] = "/tmp/kestrel-rest-XXXXXX";
  int fd = mkstemp(path);
  std::string contents = kGoodInput + "REST\n";
  ASSERT_EQ(write(fd, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
  close(fd);
  std::string command = std::string("\"") + KESTREL_BINARY + "\" >/dev/null; cat";
  std::string full = "sh -c '" + command + "' < " + path;
  FILE* pipe = popen(full.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[64] = {};
  size_t got = fread(buffer, 1, sizeof buffer - 1, pipe);
  pclose(pipe);
  unlink(path);
  EXPECT_EQ(std::string(buffer, got), "\nREST\n");
}

// ---- The rest of the input, for whoever reads it next ---------------------------------------

// 90 KB of rejected lines first: the program then stops in its second block of input.
std::string PastFirstBlock() {
  std::string lines;
  for (int i = 0; i < 30000; ++i) lines += "x\r\n";
  return lines;
}
// Behind the program's last byte: more than a pipe holds, so the writer waits for the reader.
std::string Rest() {
  std::string rest = "REST";
  for (int i = 0; i < 20000; ++i) rest += "12345\n";
  return rest;
}

struct HandOverCase {
  const char* name;
  const char* taken;  // what the program reads up to its last byte
  bool past_first_block = false;
  bool input_ends = false;  // the input ends there, in the middle of the dialogue
};

// A Break byte ends the run at each question; after the third answer the program stops at its
// carriage return, before the line feed; an input that ends early leaves nothing behind.
const HandOverCase kHandOverCases[] = {
    {"FirstQuestion", "1\x03"},
    {"SecondQuestion", "1\r\n2\x03"},
    {"ThirdQuestion", "1\r\n2\r\n3\x03"},
    {"AfterTheThird", "1\r\n2\r\n3\r"},
    {"AfterTheThirdPastTheFirstBlock", "1\r\n2\r\n3\r", true},
    {"InputEndsAtTheThird", "1\r\n2\r\n", false, true},
};

struct InputKindCase {
  const char* name;
  InputKind kind;
  bool interrupted = false;  // the program's system calls interrupted and cut short
};
const InputKindCase kHandOverKinds[] = {{"File", InputKind::File},
                                        {"Pipe", InputKind::Pipe},
                                        {"Fifo", InputKind::Fifo},
                                        {"Socket", InputKind::Socket},
                                        {"FileInterrupted", InputKind::File, true},
                                        {"PipeInterrupted", InputKind::Pipe, true}};

class HandOver : public ::testing::TestWithParam<std::tuple<InputKindCase, HandOverCase>> {};

TEST_P(HandOver, LeavesExactlyTheRestToTheNextReader) {
  const auto& [kind, ending] = GetParam();
  RunSetup setup;
  setup.input_kind = kind.kind;
  const std::string rest = ending.input_ends ? "" : "\n" + Rest();
  setup.input = (ending.past_first_block ? PastFirstBlock() : "") + ending.taken + rest;
  if (kind.interrupted && std::string(INTERRUPTED_CALLS).empty())
    GTEST_SKIP() << "nothing is preloaded in this build";
  const std::string preload =
      kind.interrupted ? std::string("LD_PRELOAD=") + INTERRUPTED_CALLS : "";
  setup.shell = preload + " \"$KESTREL\" >/dev/null; echo \"status $?\"; cat";
  RunResult run = RunKestrel(setup);
  const std::string status = ending.input_ends ? "status 255\n" : "status 0\n";
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output.substr(0, status.size()), status);
  EXPECT_TRUE(run.output.substr(status.size()) == rest)
      << "handed over " << run.output.size() - status.size() << " bytes, starting \""
      << run.output.substr(status.size(), 20) << "\"";
}

INSTANTIATE_TEST_SUITE_P(Input, HandOver,
                         ::testing::Combine(::testing::ValuesIn(kHandOverKinds),
                                            ::testing::ValuesIn(kHandOverCases)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

// No data yet on a non-blocking standard input (a pipe, or a socket, read a byte at a time) is
// a wait, not the end of the input.
TEST(Input, NonBlockingInputWaitsForTheAnswers) {
  for (InputKind kind : {InputKind::NonBlockingPipe, InputKind::NonBlockingSocket}) {
    RunSetup setup;
    setup.input_kind = kind;
    setup.input = kGoodInput;
    setup.input_delay_ms = 300;
    RunResult run = RunKestrel(setup);
    EXPECT_EQ(run.output, kTitleLine + kFirst + "3\r\n" + kSecond + "7\r\n" + kThird + "5\r\n" +
                              "EN BUYUK DEGER = 7 \r\n")
        << static_cast<int>(kind);
    EXPECT_EQ(run.exit_code, 0) << static_cast<int>(kind);
  }
}

// The program between two pipes, as a co-process that the test talks to.
struct CoProcess {
  pid_t pid = -1;
  int to_program = -1;
  int from_program = -1;
  std::string seen;  // what the program has written so far

  // Starts the program with an empty environment; `ignored_signal`, unless 0, ignored as by
  // whoever started it.
  explicit CoProcess(int ignored_signal = 0) {
    int in[2];
    int out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid = fork();
    if (pid == 0) {
      if (ignored_signal != 0) signal(ignored_signal, SIG_IGN);
      dup2(in[0], 0);
      dup2(out[1], 1);
      for (int fd = 3; fd < 1024; ++fd) close(fd);
      char* argv[] = {const_cast<char*>(KESTREL_BINARY), nullptr};
      char* envp[] = {nullptr};
      execve(KESTREL_BINARY, argv, envp);
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_program = in[1];
    from_program = out[0];
  }

  // Reads until the output ends with `tail`; false when it does not come within 10 s.
  bool ReadUntil(const std::string& tail) {
    for (;;) {
      if (EndsWith(seen, tail)) return true;
      pollfd ready{from_program, POLLIN, 0};
      if (poll(&ready, 1, 10000) <= 0) return false;
      char block[4096];
      ssize_t n = read(from_program, block, sizeof block);
      if (n <= 0) return false;
      seen.append(block, static_cast<size_t>(n));
    }
  }

  // Closes the program's input, waits for its end and reads the rest of its output; the status.
  int Finish() {
    close(to_program);
    int status = 0;
    waitpid(pid, &status, 0);
    for (char block[4096];;) {
      ssize_t n = read(from_program, block, sizeof block);
      if (n <= 0) break;
      seen.append(block, static_cast<size_t>(n));
    }
    close(from_program);
    return status;
  }
};

// Each question must have reached the reader before the program waits for its answer, or
// neither side would ever go on.
TEST(Output, EachQuestionArrivesBeforeTheProgramWaitsForItsAnswer) {
  CoProcess program;
  ASSERT_GT(program.pid, 0);
  for (auto [question, answer] :
       {std::pair{kFirst, "3\r\n"}, {kSecond, "7\r\n"}, {kThird, "5\r\n"}}) {
    ASSERT_TRUE(program.ReadUntil(question)) << "waiting for \"" << question << "\" after:\n"
                                             << program.seen;
    ASSERT_EQ(write(program.to_program, answer, 3), 3);
  }
  EXPECT_TRUE(program.ReadUntil("EN BUYUK DEGER = 7 \r\n")) << program.seen;
  int status = program.Finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A request to end that whoever started the program ignored (as nohup does) stays ignored;
// one that was not ignored ends the program of that signal.
struct IgnoredRequestCase {
  const char* name;
  int signal_number;
  bool ignored_at_start;
};

class IgnoredRequest : public ::testing::TestWithParam<IgnoredRequestCase> {};

TEST_P(IgnoredRequest, StaysIgnoredAndOnlyThen) {
  const IgnoredRequestCase& c = GetParam();
  CoProcess program(c.ignored_at_start ? c.signal_number : 0);
  ASSERT_GT(program.pid, 0);
  // The first question is out once the program waits for its answer, its handlers in place.
  ASSERT_TRUE(program.ReadUntil(kFirst)) << program.seen;
  kill(program.pid, c.signal_number);
  usleep(20000);
  // The pipe is gone when the signal ended the program: its write fails, and must not end us.
  auto previous = signal(SIGPIPE, SIG_IGN);
  ssize_t answers = write(program.to_program, "3\r\n7\r\n5\r\n", 9);
  (void)answers;
  signal(SIGPIPE, previous);
  int status = program.Finish();
  if (c.ignored_at_start) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_TRUE(EndsWith(program.seen, "EN BUYUK DEGER = 7 \r\n")) << program.seen;
  } else {
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal_number) << "status " << status;
    EXPECT_TRUE(EndsWith(program.seen, kFirst)) << program.seen;
  }
}

constexpr IgnoredRequestCase kIgnoredRequestCases[] = {
    {"HangUpIgnored", SIGHUP, true},     {"HangUp", SIGHUP, false},
    {"TerminateIgnored", SIGTERM, true}, {"Terminate", SIGTERM, false},
    {"QuitIgnored", SIGQUIT, true},
};
INSTANTIATE_TEST_SUITE_P(EndingSignal, IgnoredRequest, ::testing::ValuesIn(kIgnoredRequestCases),
                         [](const auto& info) { return std::string(info.param.name); });

long CountAllocations(const std::string& input) {
  char path[] = "/tmp/kestrel-count-XXXXXX";
  int fd = mkstemp(path);
  long zero = 0;
  EXPECT_EQ(write(fd, &zero, sizeof zero), static_cast<ssize_t>(sizeof zero));
  RunSetup setup;
  setup.input = input;
  setup.preload = {MALLOC_COUNTER};
  setup.environment = {std::string("KESTREL_ALLOCATION_COUNT=") + path};
  RunResult run = RunKestrel(setup);
  long count = -1;
  EXPECT_EQ(pread(fd, &count, sizeof count, 0), static_cast<ssize_t>(sizeof count));
  close(fd);
  unlink(path);
  EXPECT_TRUE(run.exit_code == 0 || run.exit_code == 255);
  return count;
}

// Nothing allocates, start-up included, however long the run and however it ends.
TEST(Allocation, CountDoesNotGrowWithTheAnswers) {
  if (std::string(MALLOC_COUNTER).empty()) GTEST_SKIP() << "no allocation counter in this build";
  std::string many;
  for (int i = 0; i < 300; ++i)
    many += (i % 3 == 0 ? "1E39\r\n" : i % 3 == 1 ? "12X\r\n" : "1.5%\r\n");
  long plain = CountAllocations(kGoodInput);
  EXPECT_EQ(plain, 0);
  EXPECT_EQ(CountAllocations(many + kGoodInput), plain);
  EXPECT_EQ(CountAllocations(many), plain);
  EXPECT_EQ(CountAllocations(many + "1\r\n\x03"), plain);
}

// Runs the program on `input_path` with its output into `output_path`; the child's pid.
pid_t StartIntoFile(const std::string& input_path, const std::string& output_path) {
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(input_path.c_str(), O_RDONLY);
    int out = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    execl(KESTREL_BINARY, KESTREL_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// SIGTERM in the middle of a long redirected run: what was gathered is written out before the
// program ends of the signal, so the file holds exactly the start of the dialogue, with nothing
// lost, doubled or torn in between.
TEST(EndingSignal, LeavesExactlyTheStartOfTheOutput) {
  const std::string answer = "12X\r\n";
  // 40 million answers: seconds of work, so the signal comes long before the input ends.
  std::string input_path = MakeBigFile(answer.size() * 40000000, answer);
  ASSERT_FALSE(input_path.empty());
  char output_path[] = "/tmp/kestrel-term-XXXXXX";
  close(mkstemp(output_path));
  pid_t pid = StartIntoFile(input_path, output_path);
  ASSERT_GT(pid, 0);
  // Once a few blocks are out the program is busy with the rest: end it then.
  struct stat written {};
  for (int i = 0; i < 10000; ++i) {
    if (stat(output_path, &written) == 0 && written.st_size >= 3 * 65536) break;
    usleep(1000);
  }
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  std::string killed = ReadFile(output_path);
  unlink(output_path);
  unlink(input_path.c_str());
  ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before the signal; status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);

  // The same answers, enough of them to cover what the killed run wrote, run to their end.
  RunSetup reference;
  for (size_t written = 0; written < killed.size() + 4096; written += 40) reference.input += answer;
  RunResult whole = RunKestrel(reference);
  ASSERT_GE(whole.output.size(), killed.size());
  EXPECT_TRUE(whole.output.compare(0, killed.size(), killed) == 0)
      << "the killed run's " << killed.size() << " bytes are not the start of the dialogue";
}

}  // namespace
}  // namespace kestrel::testing
