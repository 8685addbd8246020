// SPDX-License-Identifier: MIT
// Faults tried end to end on a real terminal, one row of a table each: the program runs in a
// tmux pane under a job-control shell (so that a stop is a stop the shell sees), a row drives it
// into its fault, and every row then checks the same things: the run ended by itself (no hang),
// as the row says (an exit code, or death by the signal), the answers it had accepted are still
// on the screen, and the terminal is as it was found: the same `stty -a`, the cursor shown, and
// the whole screen scrolling again (lines printed after the end scroll the bottom row).
//
// The rows for files and pipes (standard input closed, empty, a directory, /dev/null; standard
// output closed, /dev/full, a pipe closed early) are in tests/e2e/streams_e2e_test.cpp, and
// the 1 GB inputs in tests/e2e/slow/.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/dialogue_texts.h"
#include "support/pty_peer.h"
#include "terminal/tmux_harness.h"

namespace kestrel {
namespace {

using tmux::Screen;
using tmux::Session;

const std::string kProgram = KESTREL_BINARY;
using testing::kFirst;
using testing::kHitAnyKey;
using testing::kSecond;
using testing::kThird;
using tmux::kClear;

constexpr int kRows = 25;
constexpr int kAfterLines = kRows + 5;  // printed after the end: more than a screen

// The shell's status for a death by a signal.
constexpr int DiedOf(int signal_number) { return 128 + signal_number; }

// The pane's command: the program as a job of bash with job control; while it is stopped the
// shell says so (writing over the screen, as an interactive shell would) and waits for the
// test's word to continue it with `fg`. Afterwards, lines enough to scroll the whole screen.
std::string RowScript(const std::string& program_command) {
  return "ulimit -c 0\nset -m\n" + program_command +
         "\ncode=$?\n"
         "while [ $code = 148 ]; do printf '\\n[1]+  Stopped   kestrel\\n'; "
         "read -r _ < continue.fifo; fg %1; code=$?; done\n"
         "i=1; while [ $i -lt " +
         std::to_string(kAfterLines) +
         " ]; do printf 'after %d\\n' $i; i=$((i+1)); done; printf 'after " +
         std::to_string(kAfterLines) + "'\nexit $code\n";
}

struct Pane {
  std::string target;  // tmux target
  std::string tty;     // its terminal device
};

class FaultRun {
 public:
  explicit FaultRun(int columns = 80) : session(columns, kRows) {}

  // Starts the program (with `prefix` before it on its command line, `suffix` behind).
  void Start(const std::string& prefix = "", const std::string& suffix = "",
             const std::string& prelude = kClear) {
    mkfifo(session.PathOf("continue.fifo").c_str(), 0600);
    // The shell runs the program by a short name in its own folder: `fg` writes the job's
    // command line on the screen, which must not depend on where the build tree lies.
    symlink(kProgram.c_str(), session.PathOf("kestrel").c_str());
    std::ofstream(session.PathOf("row.sh")) << RowScript(prefix + "./kestrel" + suffix);
    session.Start("bash row.sh", prelude);
    main_pane = {"main", Tty("main")};
  }

  // A second terminal, on the same tmux server, made before the program starts; its settings
  // as found.
  Pane OpenSecondPane() {
    session.Tmux("-f /dev/null new-session -d -s other -x 80 -y " + std::to_string(kRows) +
                 " 'exec sleep 600'");
    Pane pane{"other", ""};
    auto end = std::chrono::steady_clock::now() + tmux::kDefaultDeadline;
    while (pane.tty.empty() && std::chrono::steady_clock::now() < end) pane.tty = Tty(pane.target);
    second_before = Settings(pane);
    return pane;
  }

  std::string Tty(const std::string& target) {
    return Session::TrimRight(Trim(session.Tmux("display -p -t " + target + " '#{pane_tty}'")));
  }
  static std::string Trim(std::string text) {
    text.erase(text.find_last_not_of("\n") + 1);
    return text;
  }
  static std::string Settings(const Pane& pane) {
    return tmux::RunShell("stty -a -F " + tmux::Quote(pane.tty));
  }

  // The program's process id, found by its controlling terminal; 0 when it is not running.
  int ProgramPid() {
    std::string found = tmux::RunShell(
        "pgrep -x kestrel -t " + tmux::Quote(main_pane.tty.substr(std::string("/dev/").size())));
    return found.empty() ? 0 : std::stoi(found);
  }

  // Waits until the pane (main unless told) shows `text` with the cursor right behind it on
  // that row: the program is then reading keys.
  ::testing::AssertionResult AtText(const std::string& text, const std::string& target = "main") {
    auto done = [&](const Screen& s) {
      for (size_t r = 0; r < s.rows.size(); ++r) {
        if (s.rows[r] == Session::TrimRight(text) && s.cursor_y == static_cast<int>(r) &&
            s.cursor_x == static_cast<int>(text.size()))
          return true;
      }
      return false;
    };
    Screen screen = WaitOn(target, done);
    if (done(screen)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no \"" << text << "\" to type behind\n"
                                         << screen.Dump();
  }

  // The screen of another pane than main, polled like Session::WaitFor.
  Screen WaitOn(const std::string& target, const std::function<bool(const Screen&)>& done) {
    if (target == "main") return session.WaitFor(done);
    auto end = std::chrono::steady_clock::now() + tmux::kDefaultDeadline;
    Screen screen = CaptureOf(target);
    while (!done(screen) && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      screen = CaptureOf(target);
    }
    return screen;
  }
  Screen CaptureOf(const std::string& target) {
    Screen screen;
    std::istringstream lines(session.Tmux("capture-pane -p -t " + target));
    for (std::string line; std::getline(lines, line);)
      screen.rows.push_back(Session::TrimRight(line));
    std::istringstream cursor(session.Tmux(
        "display -p -t " + target +
        " '#{cursor_x} #{cursor_y} #{cursor_flag} #{scroll_region_upper} #{scroll_region_lower}'"));
    int visible = 1;
    cursor >> screen.cursor_x >> screen.cursor_y >> visible >> screen.scroll_top >>
        screen.scroll_bottom;
    screen.cursor_visible = visible != 0;
    return screen;
  }

  // Types an answer into a pane once the prompt waits for it.
  void Answer(const std::string& prompt, const std::string& answer,
              const std::string& target = "main") {
    ASSERT_TRUE(AtText(prompt, target));
    session.Tmux("send-keys -t " + target + " -l " + tmux::Quote(answer));
    session.Tmux("send-keys -t " + target + " Enter");
  }
  void Type(const std::string& text, const std::string& target = "main") {
    session.Tmux("send-keys -t " + target + " -l " + tmux::Quote(text));
  }

  // Everything the pane has shown, the rows scrolled away included.
  std::string History(const std::string& target = "main") {
    std::istringstream lines(session.Tmux("capture-pane -p -S - -t " + target));
    std::string history;
    for (std::string line; std::getline(lines, line);) history += Session::TrimRight(line) + "\n";
    return history;
  }

  // Lets the stopped program go on: the shell continues it with fg.
  void Continue() {
    tmux::RunShell("timeout 10 sh -c 'echo > " + session.PathOf("continue.fifo") + "'");
  }

  Session session;
  Pane main_pane;
  std::string second_before;
};

// What every row leaves behind: it ends by itself as the row says, and the terminal is as found.
void ExpectPutBack(FaultRun& run, int status) {
  std::optional<int> code = run.session.WaitForExit();
  ASSERT_TRUE(code.has_value()) << "still running\n" << run.session.Capture().Dump();
  EXPECT_EQ(*code, status);
  EXPECT_EQ(run.session.SttyAfter(), run.session.SttyBefore());
  std::string last = "after " + std::to_string(kAfterLines);
  Screen screen = run.session.WaitFor([&](const Screen& s) { return s.Row(kRows - 1) == last; });
  EXPECT_EQ(screen.Row(kRows - 1), last) << "the bottom row does not scroll\n" << screen.Dump();
  EXPECT_EQ(screen.Row(kRows - 2), "after " + std::to_string(kAfterLines - 1)) << screen.Dump();
  EXPECT_TRUE(screen.cursor_visible);
  EXPECT_EQ(screen.scroll_top, 0);
  EXPECT_EQ(screen.scroll_bottom, kRows - 1);
}

void ExpectShown(FaultRun& run, const std::string& text, const std::string& target = "main") {
  std::string history = run.History(target);
  EXPECT_NE(history.find(text), std::string::npos) << "\"" << text << "\" lost:\n" << history;
}

// A death by a signal: the shell's status 128 + n, and the shell's notice of the job's death,
// which it gives only for a process that a signal ended ("Terminated", "Hangup", "Quit").
void ExpectDiedOf(FaultRun& run, int signal_number) {
  ExpectPutBack(run, DiedOf(signal_number));
  ExpectShown(run, strsignal(signal_number));
}

void SendSignal(FaultRun& run, int signal_number) {
  int pid = run.ProgramPid();
  ASSERT_GT(pid, 0) << "the program is not running";
  kill(pid, signal_number);
}

int Occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// ---- The rows -------------------------------------------------------------------------------

void AnswerAll(FaultRun& run, const std::string& target = "main") {
  run.Answer(kFirst, "3", target);
  run.Answer(kSecond, "7", target);
  run.Answer(kThird, "5", target);
}

void NormalRun(FaultRun& run) {
  run.Start();
  AnswerAll(run);
  ExpectPutBack(run, 0);
  ExpectShown(run, "EN BUYUK DEGER = 7");
}

void RunWithEnvironment(FaultRun& run, const std::string& environment) {
  run.Start(environment + " ");
  AnswerAll(run);
  ExpectPutBack(run, 0);
  ExpectShown(run, kThird + "5\nEN BUYUK DEGER = 7");
}

void TermUnset(FaultRun& run) { RunWithEnvironment(run, "env -u TERM"); }
void TermDumb(FaultRun& run) { RunWithEnvironment(run, "TERM=dumb"); }

// One answer accepted, a second half typed, then the signal.
void SignalDuringLineEntry(FaultRun& run, int signal_number) {
  run.Start();
  run.Answer(kFirst, "3");
  ASSERT_TRUE(run.AtText(kSecond));
  run.Type("12");
  ASSERT_TRUE(run.AtText(kSecond + "12"));
  SendSignal(run, signal_number);
  ExpectDiedOf(run, signal_number);
  ExpectShown(run, kFirst + "3\n" + kSecond + "12");
}

// Break at the second question, then the signal while shut-down waits for a key.
void SignalDuringKeyWait(FaultRun& run, int signal_number) {
  run.Start();
  run.Answer(kFirst, "3");
  ASSERT_TRUE(run.AtText(kSecond));
  run.Type("4");
  run.session.Press("C-c");
  Screen waiting = run.session.WaitForText(kHitAnyKey);
  ASSERT_TRUE(Session::Contains(waiting, kHitAnyKey)) << waiting.Dump();
  SendSignal(run, signal_number);
  ExpectDiedOf(run, signal_number);
  ExpectShown(run, kFirst + "3\n" + kSecond + "4*Break*\n" + kHitAnyKey);
}

void SigtermInLine(FaultRun& run) { SignalDuringLineEntry(run, SIGTERM); }
void SighupInLine(FaultRun& run) { SignalDuringLineEntry(run, SIGHUP); }
void SigquitInLine(FaultRun& run) { SignalDuringLineEntry(run, SIGQUIT); }
void SigtermInKeyWait(FaultRun& run) { SignalDuringKeyWait(run, SIGTERM); }
void SighupInKeyWait(FaultRun& run) { SignalDuringKeyWait(run, SIGHUP); }
void SigquitInKeyWait(FaultRun& run) { SignalDuringKeyWait(run, SIGQUIT); }

// Resizes the window and waits until its terminal has the new size: tmux tells the terminal
// a little after the window has changed.
void ResizeTo(FaultRun& run, int columns, int rows) {
  run.session.Tmux("resize-window -t main -x " + std::to_string(columns) + " -y " +
                   std::to_string(rows));
  std::string want = std::to_string(rows) + " " + std::to_string(columns) + "\n";
  std::string size;
  auto end = std::chrono::steady_clock::now() + tmux::kDefaultDeadline;
  while ((size = tmux::RunShell("stty size -F " + tmux::Quote(run.main_pane.tty))) != want &&
         std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(size, want);
}

// Stopped halfway through a line: while stopped the terminal is as found and the shell writes
// on it; on `fg` raw mode comes back, the screen is drawn again as the program left it, and
// the line goes on where it was. `shrink_to` rows, when given, is the window's height while
// stopped: the program, started low on the screen, then draws its rows higher up so that its
// line stays above the bottom row.
void StopAndContinueAt(FaultRun& run, int shrink_to) {
  run.Start("", "", shrink_to > 0 ? kClear + "; printf '\\033[20;1H'" : kClear);
  run.Answer(kFirst, "3");
  ASSERT_TRUE(run.AtText(kSecond));
  run.Type("12");
  ASSERT_TRUE(run.AtText(kSecond + "12"));
  SendSignal(run, SIGTSTP);
  Screen stopped = run.session.WaitFor([&](const Screen& s) {
    return Session::Contains(s, "Stopped") && s.cursor_visible &&
           FaultRun::Settings(run.main_pane) == run.session.SttyBefore();
  });
  EXPECT_EQ(FaultRun::Settings(run.main_pane), run.session.SttyBefore());
  EXPECT_TRUE(stopped.cursor_visible);
  EXPECT_EQ(stopped.scroll_bottom, kRows - 1) << stopped.Dump();
  if (shrink_to > 0) ResizeTo(run, 70, shrink_to);
  run.Continue();
  ASSERT_TRUE(run.AtText(kSecond + "12"));
  Screen resumed =
      run.session.WaitFor([](const Screen& s) { return !Session::Contains(s, "Stopped"); });
  EXPECT_FALSE(Session::Contains(resumed, "Stopped")) << resumed.Dump();
  EXPECT_LT(resumed.cursor_y, shrink_to > 0 ? shrink_to - 1 : kRows - 1) << resumed.Dump();
  EXPECT_NE(FaultRun::Settings(run.main_pane), run.session.SttyBefore()) << "not raw again";
  run.Type("3");
  run.session.Press("Enter");
  ASSERT_TRUE(run.AtText(kThird));
  if (shrink_to > 0) ResizeTo(run, 80, kRows);
  run.Type("5");
  run.session.Press("Enter");
  ExpectPutBack(run, 0);
  ExpectShown(run, kSecond + "123\n" + kThird + "5\nEN BUYUK DEGER = 123");
}

void StopAndContinue(FaultRun& run) { StopAndContinueAt(run, 0); }
void StopShrinkAndContinue(FaultRun& run) { StopAndContinueAt(run, 12); }

// The window shrinks while a line is typed, and grows again at the next question.
void ResizeWhileTyping(FaultRun& run) {
  run.Start();
  run.Answer(kFirst, "3");
  ASSERT_TRUE(run.AtText(kSecond));
  run.Type("12");
  ASSERT_TRUE(run.AtText(kSecond + "12"));
  ResizeTo(run, 60, 12);
  run.Type("3");
  run.session.Press("Enter");
  ASSERT_TRUE(run.AtText(kThird));
  ResizeTo(run, 80, kRows);
  run.Type("5");
  run.session.Press("Enter");
  ExpectPutBack(run, 0);
  ExpectShown(run, kFirst + "3\n" + kSecond + "123\n" + kThird + "5\nEN BUYUK DEGER = 123");
}

// Standard output to another pane's terminal: that terminal is the screen and its keys are read.
void OutputToAnotherTerminal(FaultRun& run) {
  Pane other = run.OpenSecondPane();
  run.Start("", " > " + other.tty);
  AnswerAll(run, other.target);
  ExpectPutBack(run, 0);
  ExpectShown(run, kThird + "5\nEN BUYUK DEGER = 7", other.target);
  EXPECT_EQ(FaultRun::Settings(other), run.second_before);
  Screen screen = run.CaptureOf(other.target);
  EXPECT_TRUE(screen.cursor_visible);
  EXPECT_EQ(screen.scroll_bottom, kRows - 1);
}

// Standard input from another pane's terminal: the screen is standard output's, and so are the
// keys; the other terminal is left alone.
void InputFromAnotherTerminal(FaultRun& run) {
  Pane other = run.OpenSecondPane();
  run.Start("", " < " + other.tty);
  AnswerAll(run);
  ExpectPutBack(run, 0);
  ExpectShown(run, kThird + "5\nEN BUYUK DEGER = 7");
  EXPECT_EQ(FaultRun::Settings(other), run.second_before);
}

// Standard input closed or empty with the screen on the pane: error 62 reported on the screen,
// no key wait (a handle is redirected).
void InputEndsAtOnce(FaultRun& run, const std::string& redirection) {
  run.Start("", redirection);
  ExpectPutBack(run, 255);
  ExpectShown(run,
              Session::TrimRight(kFirst) + "\n" + testing::ReportText(testing::kFirstEntryAddress));
}

void InputClosed(FaultRun& run) { InputEndsAtOnce(run, " <&-"); }
// The screen's terminal opened again both ways must not take the closed handle's place.
void InputClosedOutputWriteOnly(FaultRun& run) { InputEndsAtOnce(run, " <&- > /dev/tty"); }
void InputFromDevNull(FaultRun& run) { InputEndsAtOnce(run, " < /dev/null"); }

// Standard output closed, keys from the pane: the dialogue's bytes are lost, the typing is
// shown, and the run ends as usual.
void OutputClosedWith(FaultRun& run, const std::string& redirection) {
  run.Start("", redirection);
  // No prompt shows; the program reads keys once it has set the scrolling region of its text
  // window. Keys typed before that meet the terminal's own line discipline, which echoes them
  // and turns Enter into a line feed.
  Screen ready = run.session.WaitFor([](const Screen& s) { return s.scroll_bottom == kRows - 2; });
  ASSERT_EQ(ready.scroll_bottom, kRows - 2) << ready.Dump();
  for (const char* answer : {"3", "7", "5"}) {
    run.Type(answer);
    run.session.Press("Enter");
  }
  // The dialogue went nowhere: the run fails and says why on standard error, the pane.
  ExpectPutBack(run, 1);
  ExpectShown(run, "3\n7\n5\n");
  ExpectShown(run, "kestrel: standard output: Bad file descriptor");
}
void OutputClosed(FaultRun& run) { OutputClosedWith(run, " >&-"); }
void OutputClosedInputReadOnly(FaultRun& run) { OutputClosedWith(run, " >&- < /dev/tty"); }

struct FaultRow {
  const char* name;
  void (*run)(FaultRun&);
};

const FaultRow kFaultRows[] = {
    {"BothHandlesOnThePane", NormalRun},
    {"OutputToAnotherTerminal", OutputToAnotherTerminal},
    {"InputFromAnotherTerminal", InputFromAnotherTerminal},
    {"StandardInputClosed", InputClosed},
    {"StandardInputClosedOutputWriteOnly", InputClosedOutputWriteOnly},
    {"StandardInputFromDevNull", InputFromDevNull},
    {"StandardOutputClosed", OutputClosed},
    {"StandardOutputClosedInputReadOnly", OutputClosedInputReadOnly},
    {"SigtermDuringLineEntry", SigtermInLine},
    {"SighupDuringLineEntry", SighupInLine},
    {"SigquitDuringLineEntry", SigquitInLine},
    {"SigtermDuringKeyWait", SigtermInKeyWait},
    {"SighupDuringKeyWait", SighupInKeyWait},
    {"SigquitDuringKeyWait", SigquitInKeyWait},
    {"StopAndContinue", StopAndContinue},
    {"StopShrinkAndContinue", StopShrinkAndContinue},
    {"ResizeWhileTyping", ResizeWhileTyping},
    {"TermUnset", TermUnset},
    {"TermDumb", TermDumb},
};

class FaultTable : public ::testing::TestWithParam<FaultRow> {};

TEST_P(FaultTable, EndsAsItShouldAndPutsTheTerminalBack) {
  FaultRun run;
  GetParam().run(run);
}

INSTANTIATE_TEST_SUITE_P(Terminal, FaultTable, ::testing::ValuesIn(kFaultRows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A terminal that never answers the cursor question --------------------------------------

// The program on a pseudo-terminal of the test's own, whose other side takes everything the
// program writes and answers nothing.
class SilentTerminal {
 public:
  SilentTerminal() : pty_(kRows, 80) { before_ = pty_.Settings(); }
  ~SilentTerminal() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool ok() const { return pty_.ok(); }

  // The program with the terminal as its controlling terminal and both standard handles.
  void Start() {
    started_ = std::chrono::steady_clock::now();
    pid_ = fork();
    if (pid_ != 0) return;
    setsid();
    int fd = open(pty_.slave_name().c_str(), O_RDWR);
    dup2(fd, 0);
    dup2(fd, 1);
    execl(KESTREL_BINARY, KESTREL_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }

  // Reads what the program writes until `text` has come; false at the deadline.
  bool ReadUntil(const std::string& text) { return pty_.ReadUntil(text, tmux::kDefaultDeadline); }
  void Type(const std::string& keys) { EXPECT_TRUE(pty_.Type(keys)); }
  // The exit code once the program has ended, polling up to the deadline; -1 if it has not.
  int WaitForExit() {
    auto end = std::chrono::steady_clock::now() + tmux::kDefaultDeadline;
    while (std::chrono::steady_clock::now() < end) {
      pty_.ReadAvailable(std::chrono::milliseconds(0));
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }
  bool SettingsAsBefore() const { return testing::SameSettings(pty_.Settings(), before_); }
  std::chrono::milliseconds SinceStart() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 started_);
  }
  const std::string& output() const { return pty_.received(); }

 private:
  testing::PtyPeer pty_;
  termios before_{};
  pid_t pid_ = 0;
  std::chrono::steady_clock::time_point started_;
};

// The program asks once, waits its bounded time, and then runs as usual; at the end the
// terminal has its settings back, the whole screen scrolling and the cursor shown.
TEST(SilentTerminal, TheUnansweredCursorQuestionDoesNotHangTheProgram) {
  SilentTerminal terminal;
  ASSERT_TRUE(terminal.ok());
  terminal.Start();
  ASSERT_TRUE(terminal.ReadUntil(kFirst)) << terminal.output();
  auto waited = terminal.SinceStart();
  RecordProperty("first_prompt_ms", static_cast<int>(waited.count()));
  EXPECT_LT(waited.count(), 5000);
  for (const auto& [answer, next] : {std::pair<std::string, std::string>{"3\r", kSecond},
                                     {"7\r", kThird},
                                     {"5\r", "EN BUYUK DEGER = 7"}}) {
    terminal.Type(answer);
    ASSERT_TRUE(terminal.ReadUntil(next)) << terminal.output();
  }
  EXPECT_EQ(terminal.WaitForExit(), 0);
  const std::string& out = terminal.output();
  EXPECT_EQ(Occurrences(out, "\x1b[6n"), 1) << "asked again for the cursor";
  EXPECT_GT(out.rfind("\x1b[?25h"), out.rfind("\x1b[?25l"));
  EXPECT_GT(out.rfind("\x1b[r"), out.rfind("\x1b[1;24r"));
  EXPECT_TRUE(terminal.SettingsAsBefore());
}

}  // namespace
}  // namespace kestrel
