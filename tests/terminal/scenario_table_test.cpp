// SPDX-License-Identifier: MIT
// The shared terminal scenarios (scenarios.txt) run in tmux: each step typed or waited for on a
// real terminal, the screen compared cell for cell with the cursor, its shape, its visibility
// and the scrolling region, and the terminal's settings as they were found once it has ended.
// The browser driver (tests/browser/run_scenarios.js) runs the same table in the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "terminal/tmux_harness.h"

namespace kestrel {
namespace {

using tmux::Screen;
using tmux::Session;

// The program in the terminal: the one built beside the tests, or the one that
// KESTREL_PROGRAM_UNDER_TEST names (the Windows program under wine, whose console draws into
// the terminal).
const std::string kProgram = [] {
  const char* other = std::getenv("KESTREL_PROGRAM_UNDER_TEST");
  return std::string(other != nullptr && *other != '\0' ? other : KESTREL_BINARY);
}();

// ---- The table ------------------------------------------------------------------------------

struct Step {
  std::string verb;                // the first word of the line
  std::vector<std::string> words;  // the words after it (a quoted text is one word, unquoted)
  std::vector<std::string> rows;   // screen: the rows that follow it
  int line = 0;                    // in the table, for failure messages
};

struct Scenario {
  std::string name;
  int columns = 80;
  int rows = 25;
  std::string prelude;
  std::vector<Step> steps;
};

// What a failure names the scenario by.
void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

// Appends the code point as UTF-8.
void AppendUtf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// A JSON string from its opening quote: the escapes the table uses (\" \\ \n \r \t \uXXXX).
std::string ParseQuoted(const std::string& text, size_t& at) {
  std::string out;
  for (++at; at < text.size() && text[at] != '"'; ++at) {
    if (text[at] != '\\') {
      out += text[at];
      continue;
    }
    char escape = text[++at];
    switch (escape) {
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u':
        AppendUtf8(out, static_cast<unsigned>(std::stoul(text.substr(at + 1, 4), nullptr, 16)));
        at += 4;
        break;
      default:
        out += escape;
    }
  }
  ++at;
  return out;
}

std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < line.size()) {
    if (line[at] == ' ') {
      ++at;
    } else if (line[at] == '"') {
      words.push_back(ParseQuoted(line, at));
    } else {
      size_t end = line.find(' ', at);
      if (end == std::string::npos) end = line.size();
      words.push_back(line.substr(at, end - at));
      at = end;
    }
  }
  return words;
}

std::vector<Scenario> LoadScenarios() {
  std::vector<Scenario> scenarios;
  std::ifstream in(KESTREL_SCENARIOS);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '|') {
      if (!scenarios.empty() && !scenarios.back().steps.empty())
        scenarios.back().steps.back().rows.push_back(line.size() > 2 ? line.substr(2) : "");
      continue;
    }
    std::vector<std::string> words = SplitWords(line);
    Step step{words[0], {words.begin() + 1, words.end()}, {}, number};
    if (step.verb == "scenario") {
      scenarios.emplace_back();
      scenarios.back().name = step.words.at(0);
    } else if (step.verb == "size") {
      scenarios.back().columns = std::stoi(step.words.at(0));
      scenarios.back().rows = std::stoi(step.words.at(1));
    } else if (step.verb == "prelude") {
      scenarios.back().prelude = step.words.at(0);
    } else {
      scenarios.back().steps.push_back(step);
    }
  }
  return scenarios;
}

// ---- What the terminal shows ------------------------------------------------------------------

// The cursor shape the program last set (DECSCUSR in its output): 0 to 2 a block, 3 and 4 an
// underline; a block, the terminal's default, when it has set none.
std::string LastShape(const std::string& output) {
  std::string shape = "block";
  for (size_t at = output.find("\x1b["); at != std::string::npos;
       at = output.find("\x1b[", at + 2)) {
    size_t end = output.find_first_not_of("0123456789", at + 2);
    if (end == std::string::npos || output.compare(end, 2, " q") != 0) continue;
    int style = end > at + 2 ? std::stoi(output.substr(at + 2, end - at - 2)) : 0;
    shape = style <= 2 ? "block" : style <= 4 ? "underline" : "bar";
  }
  return shape;
}

// The words of a screen step: cursor=X,Y shape=... visible=yes|no region=TOP,BOTTOM.
struct ScreenWanted {
  std::vector<std::string> rows;
  std::optional<std::pair<int, int>> cursor;
  std::optional<std::pair<int, int>> region;
  std::string shape;
  std::string visible;
};

std::pair<int, int> ParsePair(const std::string& text) {
  size_t comma = text.find(',');
  return {std::stoi(text.substr(0, comma)), std::stoi(text.substr(comma + 1))};
}

ScreenWanted WantedOf(const Step& step) {
  ScreenWanted wanted{step.rows, {}, {}, "", ""};
  for (const std::string& word : step.words) {
    std::string key = word.substr(0, word.find('='));
    std::string value = word.substr(word.find('=') + 1);
    if (key == "cursor") wanted.cursor = ParsePair(value);
    if (key == "region") wanted.region = ParsePair(value);
    if (key == "shape") wanted.shape = value;
    if (key == "visible") wanted.visible = value;
  }
  return wanted;
}

// The terminal's settings as `stty -a` gives them, less its size, which a resize changes.
std::string WithoutSize(const std::string& settings) {
  std::string rest = settings;
  size_t rows = rest.find("rows ");
  if (rows == std::string::npos) return rest;
  size_t columns = rest.find("columns ", rows);
  size_t end = columns == std::string::npos ? std::string::npos : rest.find(';', columns);
  if (end == std::string::npos) return rest;
  return rest.erase(rows, end + 1 - rows);
}

class ScenarioRun {
 public:
  explicit ScenarioRun(const Scenario& scenario)
      : scenario_(scenario), session_(scenario.columns, scenario.rows) {}

  void Run() {
    for (const Step& step : scenario_.steps) {
      SCOPED_TRACE("scenarios.txt:" + std::to_string(step.line) + ": " + step.verb);
      Do(step);
      if (::testing::Test::HasFatalFailure() || ::testing::Test::HasFailure()) return;
    }
    if (ended_) {
      EXPECT_EQ(WithoutSize(session_.SttyAfter()), WithoutSize(session_.SttyBefore()));
    }
  }

 private:
  std::string Output() { return tmux::ReadFile(session_.PathOf("out.log")); }
  int Bells() {
    std::string output = Output();
    return static_cast<int>(std::count(output.begin(), output.end(), '\a'));
  }

  bool Matches(const Screen& s, const ScreenWanted& wanted) {
    if (!Session::Matches(s, wanted.rows, wanted.cursor)) return false;
    if (wanted.region &&
        (s.scroll_top != wanted.region->first || s.scroll_bottom != wanted.region->second))
      return false;
    if (!wanted.visible.empty() && s.cursor_visible != (wanted.visible == "yes")) return false;
    return wanted.shape.empty() || LastShape(Output()) == wanted.shape;
  }

  // Clears the pane, writes the prelude and starts the program once the output is logged, so
  // that every byte it writes is seen.
  void Start() {
    std::ofstream(session_.PathOf("prelude"), std::ios::binary) << scenario_.prelude;
    session_.Start(kProgram,
                   tmux::kClear + "; cat prelude; while [ ! -e go ]; do sleep 0.02; done");
    session_.LogOutput("out.log");
    tmux::RunShell("touch " + tmux::Quote(session_.PathOf("go")));
  }

  void Do(const Step& step) {
    const std::string& verb = step.verb;
    if (verb == "start") {
      Start();
    } else if (verb == "keys") {
      std::string keys;
      for (const std::string& key : step.words) keys += " " + key;
      session_.Press(keys);
    } else if (verb == "type") {
      session_.Type(step.words.at(0));
    } else if (verb == "screen") {
      ScreenWanted wanted = WantedOf(step);
      Screen s = session_.WaitFor([&](const Screen& now) { return Matches(now, wanted); });
      ASSERT_TRUE(Matches(s, wanted)) << s.Dump() << "shape " << LastShape(Output());
    } else if (verb == "row") {
      int row = std::stoi(step.words.at(0));
      Screen s = session_.WaitFor([&](const Screen& now) { return now.Row(row) == step.words[1]; });
      ASSERT_EQ(s.Row(row), step.words[1]) << s.Dump();
    } else if (verb == "text") {
      Screen s = session_.WaitForText(step.words.at(0));
      ASSERT_TRUE(Session::Contains(s, step.words[0])) << s.Dump();
    } else if (verb == "cursor" || verb == "cursor-in") {
      int low = std::stoi(step.words.at(0));
      int high = verb == "cursor" ? low : std::stoi(step.words.at(1));
      int row = std::stoi(step.words.back());
      auto there = [&](const Screen& s) {
        return s.cursor_y == row && s.cursor_x >= low && s.cursor_x <= high;
      };
      Screen s = session_.WaitFor(there);
      ASSERT_TRUE(there(s)) << s.Dump();
    } else if (verb == "region") {
      std::pair<int, int> region{std::stoi(step.words.at(0)), std::stoi(step.words.at(1))};
      auto there = [&](const Screen& s) {
        return s.scroll_top == region.first && s.scroll_bottom == region.second;
      };
      Screen s = session_.WaitFor(there);
      ASSERT_TRUE(there(s)) << s.Dump();
    } else if (verb == "bells") {
      int bells = std::stoi(step.words.at(0));
      session_.WaitFor([&](const Screen&) { return Bells() >= bells; });
      ASSERT_EQ(Bells(), bells);
    } else if (verb == "resize") {
      int rows = std::stoi(step.words.at(1));
      session_.Tmux("resize-window -t main -x " + step.words.at(0) + " -y " + step.words[1]);
      Screen s = session_.WaitFor(
          [&](const Screen& now) { return static_cast<int>(now.rows.size()) == rows; });
      ASSERT_EQ(static_cast<int>(s.rows.size()), rows);
      WaitForTerminalSize(step.words[0], step.words[1]);
    } else if (verb == "running") {
      ASSERT_FALSE(
          session_.WaitForExit(std::chrono::milliseconds(std::stoi(step.words.at(0)))).has_value())
          << "the program ended";
    } else if (verb == "press-until-exit") {
      auto end = std::chrono::steady_clock::now() + tmux::kDefaultDeadline;
      while (!session_.WaitForExit(std::chrono::milliseconds(250)) &&
             std::chrono::steady_clock::now() < end) {
        session_.Press(step.words.at(0));
      }
    } else if (verb == "exit") {
      ASSERT_EQ(session_.WaitForExit(), std::stoi(step.words.at(0)));
      ended_ = true;
    } else {
      FAIL() << "unknown step " << verb;
    }
  }

  const Scenario& scenario_;
  // tmux shows the pane at its new size a little before it gives the size to the terminal,
  // which is when the program is told: a key typed in between would come first.
  void WaitForTerminalSize(const std::string& columns, const std::string& rows) {
    std::string tty = session_.Tmux("display -p -t main '#{pane_tty}'");
    tty.erase(tty.find_last_not_of('\n') + 1);
    std::string want = rows + " " + columns + "\n";
    std::string size;
    auto end = std::chrono::steady_clock::now() + tmux::kDefaultDeadline;
    while ((size = tmux::RunShell("stty size -F " + tmux::Quote(tty))) != want &&
           std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(size, want);
  }

  Session session_;
  bool ended_ = false;
};

// Why another build of the program cannot show a scenario (KESTREL_SCENARIO_SKIPS names a file
// of lines "NAME reason", such as the Windows build's under wine); empty when it can.
std::string SkipReason(const std::string& name) {
  const char* skips = std::getenv("KESTREL_SCENARIO_SKIPS");
  if (skips == nullptr || *skips == '\0') return "";
  std::ifstream file(skips);
  for (std::string line; std::getline(file, line);) {
    if (line.compare(0, name.size() + 1, name + " ") == 0) return line.substr(name.size() + 1);
  }
  return "";
}

class TerminalScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(TerminalScenario, ShowsTheSameScreensAsTheTable) {
  if (std::string reason = SkipReason(GetParam().name); !reason.empty()) GTEST_SKIP() << reason;
  ScenarioRun(GetParam()).Run();
}

INSTANTIATE_TEST_SUITE_P(Table, TerminalScenario, ::testing::ValuesIn(LoadScenarios()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kestrel
