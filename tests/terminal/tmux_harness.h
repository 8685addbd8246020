// SPDX-License-Identifier: MIT
// Runs a command in a real terminal (a tmux pane of a fixed size) for the terminal tests: types
// keys into it, reads its screen and cursor, and reads the command's exit code.
//
// Every session has its own tmux server (`tmux -L NAME -f /dev/null`) and its own scratch
// directory, and kills only that server. Waiting is by polling up to a deadline, never by a
// fixed sleep. Type only once the program shows that it is reading (WaitForText on a prompt):
// keys typed before it has put the terminal in raw mode are echoed by the terminal itself.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kestrel::tmux {

// The shell command that clears the pane and homes its cursor, run before a program starts.
inline const std::string kClear = "printf '\\033[H\\033[2J'";

inline constexpr std::chrono::milliseconds kDefaultDeadline{15000};

// What the pane shows: every row (trailing blanks removed), the cursor (0-based, as tmux
// counts) and whether it is shown.
struct Screen {
  std::vector<std::string> rows;
  int cursor_x = 0;
  int cursor_y = 0;
  bool cursor_visible = true;
  int scroll_top = 0;  // the pane's scrolling region, 0-based rows
  int scroll_bottom = 0;

  std::string Row(int r) const {
    return r >= 0 && r < static_cast<int>(rows.size()) ? rows[r] : std::string();
  }
  // For failure messages: the screen with row numbers and the cursor.
  std::string Dump() const {
    std::ostringstream out;
    for (size_t r = 0; r < rows.size(); ++r)
      out << (r < 10 ? " " : "") << r << "|" << rows[r] << "\n";
    out << "cursor " << cursor_x << "," << cursor_y << (cursor_visible ? " shown" : " hidden")
        << ", scroll region " << scroll_top << ".." << scroll_bottom << "\n";
    return out.str();
  }
};

// Quotes text for the shell.
inline std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs a shell command; returns its standard output.
inline std::string RunShell(const std::string& command, int* status = nullptr) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  int result = pclose(pipe);
  if (status != nullptr) *status = result;
  return output;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

class Session {
 public:
  Session(int columns, int rows) : columns_(columns), rows_(rows) {
    static int count = 0;
    name_ = "kestrel-test-" + std::to_string(getpid()) + "-" + std::to_string(++count);
    char pattern[] = "/tmp/kestrel-tmux-XXXXXX";
    directory_ = mkdtemp(pattern) ? pattern : "/tmp";
  }
  ~Session() {
    if (started_) Tmux("kill-server");
    RunShell("rm -rf " + Quote(directory_));
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The scratch directory: the command runs there, and its files can go there.
  const std::string& directory() const { return directory_; }
  std::string PathOf(const std::string& file) const { return directory_ + "/" + file; }

  // Starts `command` (a shell command line) in a fresh pane. `prelude` runs first, in the
  // same shell, to set the screen up (for example to print text or move the cursor). The
  // terminal settings are recorded before and after the command; the pane stays open after
  // it ends (for ten minutes at most, should a test leave it behind), so that its last screen
  // can be read. The locale is UTF-8 unless `lang` says else.
  void Start(const std::string& command, const std::string& prelude = "",
             const std::string& lang = "C.UTF-8") {
    std::string script =
        "cd " + Quote(directory_) + "; export LANG=" + Quote(lang) + "; " + prelude +
        "\nstty -a > stty.before; " + command +
        "\ncode=$?; stty -a > stty.after; echo $code > rc.tmp; mv rc.tmp rc; exec sleep 600";
    std::ofstream(PathOf("run.sh")) << script;
    Tmux("-f /dev/null new-session -d -x " + std::to_string(columns_) + " -y " +
         std::to_string(rows_) + " -s main " + Quote("sh " + PathOf("run.sh")));
    started_ = true;
  }

  // The process id of the program called `name` that the pane's shell runs; 0 when none.
  int CommandPid(const std::string& name) {
    std::string shell = Tmux("display -p -t main '#{pane_pid}'");
    std::string child =
        RunShell("pgrep -P " + TrimRight(shell.substr(0, shell.find('\n'))) + " -x " + Quote(name));
    return child.empty() ? 0 : std::stoi(child);
  }

  // Records every byte the program writes to the pane, from now on, in the file `file`.
  void LogOutput(const std::string& file) {
    Tmux("pipe-pane -O -t main " + Quote("cat >> " + PathOf(file)));
  }

  // Types text as it stands (no key names).
  void Type(const std::string& text) { Tmux("send-keys -t main -l " + Quote(text)); }
  // Presses keys by tmux's names: "Enter", "Left", "C-c", "Escape", "F5", ...
  void Press(const std::string& keys) { Tmux("send-keys -t main " + keys); }
  // Sends raw bytes, given as hexadecimal pairs separated by blanks ("1b 5b 41").
  void SendHex(const std::string& hex) { Tmux("send-keys -t main -H " + hex); }

  Screen Capture() {
    Screen screen;
    std::string text = Tmux("capture-pane -p -t main");
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) screen.rows.push_back(TrimRight(line));
    std::istringstream cursor(
        Tmux("display -p -t main '#{cursor_x} #{cursor_y} #{cursor_flag} "
             "#{scroll_region_upper} #{scroll_region_lower} #{pane_height}'"));
    int visible = 1;
    int height = rows_;
    cursor >> screen.cursor_x >> screen.cursor_y >> visible >> screen.scroll_top >>
        screen.scroll_bottom >> height;
    screen.rows.resize(height);
    screen.cursor_visible = visible != 0;
    return screen;
  }

  // Polls until `done` holds for the screen or the deadline passes; returns the last screen.
  // Check the result with `done` again (or compare it) in the test.
  Screen WaitFor(const std::function<bool(const Screen&)>& done,
                 std::chrono::milliseconds deadline = kDefaultDeadline) {
    auto end = std::chrono::steady_clock::now() + deadline;
    Screen screen = Capture();
    while (!done(screen) && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      screen = Capture();
    }
    return screen;
  }

  // Until some row contains text.
  Screen WaitForText(const std::string& text,
                     std::chrono::milliseconds deadline = kDefaultDeadline) {
    return WaitFor([&](const Screen& s) { return Contains(s, text); }, deadline);
  }

  // Until the whole screen equals `expected` (rows compared without trailing blanks; rows
  // missing from `expected` must be empty) and, when given, the cursor stands at (x, y).
  Screen WaitForScreen(const std::vector<std::string>& expected,
                       std::optional<std::pair<int, int>> cursor = {},
                       std::chrono::milliseconds deadline = kDefaultDeadline) {
    return WaitFor([&](const Screen& s) { return Matches(s, expected, cursor); }, deadline);
  }

  static bool Contains(const Screen& screen, const std::string& text) {
    for (const std::string& row : screen.rows) {
      if (row.find(text) != std::string::npos) return true;
    }
    return false;
  }

  static bool Matches(const Screen& screen, const std::vector<std::string>& expected,
                      std::optional<std::pair<int, int>> cursor = {}) {
    for (size_t r = 0; r < screen.rows.size(); ++r) {
      std::string want = r < expected.size() ? TrimRight(expected[r]) : std::string();
      if (screen.rows[r] != want) return false;
    }
    return !cursor || (screen.cursor_x == cursor->first && screen.cursor_y == cursor->second);
  }

  // The command's exit code once it has ended, polling up to the deadline; nothing if it is
  // still running then.
  std::optional<int> WaitForExit(std::chrono::milliseconds deadline = kDefaultDeadline) {
    auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
      std::string code = ReadFile(PathOf("rc"));
      if (!code.empty()) return std::stoi(code);
      if (std::chrono::steady_clock::now() >= end) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // `stty -a` in the pane before the command and after it (after only once it has ended).
  std::string SttyBefore() const { return ReadFile(PathOf("stty.before")); }
  std::string SttyAfter() const { return ReadFile(PathOf("stty.after")); }

  // Runs a tmux command on this session's own server; returns its output.
  std::string Tmux(const std::string& arguments) {
    return RunShell("tmux -u -L " + name_ + " " + arguments + " 2>/dev/null");
  }

  static std::string TrimRight(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

 private:
  int columns_;
  int rows_;
  std::string name_;
  std::string directory_;
  bool started_ = false;
};

}  // namespace kestrel::tmux
