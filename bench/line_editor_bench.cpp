// The line editor on a real terminal backend: the time to handle one key (decode, edit, redraw
// into the output buffer and hand it to the terminal) and the bytes the terminal gets per key,
// in a line of up to 255 characters. The terminal is a pseudo-terminal drained by a thread; the
// keys come from a generator that is asked for one key per benchmark iteration.
#include <benchmark/benchmark.h>

#include <string>

#include "console_in/line_editor.h"
#include "platform/key_source.h"
#include "platform/terminal.h"
#include "program/runtime.h"
#include "terminal_peer.h"

namespace {

using namespace kestrel;

using bench::TerminalPeer;

// The keys of one benchmark: a set-up text (not timed), then the bytes of `cycle` over and over,
// one key per iteration, then Enter once the benchmark has enough.
class GeneratedKeys final : public KeySource {
 public:
  GeneratedKeys(benchmark::State& state, const Terminal& terminal, std::string setup,
                std::vector<std::string> cycle)
      : state_(state),
        ahead_(state.range(0) != 0),
        terminal_(terminal),
        pending_(std::move(setup)),
        cycle_(std::move(cycle)) {}

  // What the terminal got from the timed keys.
  TerminalStats Timed() const {
    return {at_end_.writes - at_start_.writes, at_end_.bytes - at_start_.bytes};
  }

  // Typed one by one (ahead = false), nothing more is waiting when a key has been handled, so
  // the editor redraws and flushes for every key as it does for a typist; typed ahead, the next
  // key is always there, characters gather in groups and output is written as the terminal's
  // buffer fills. A zero timeout is the is-a-key-waiting question.
  int ReadByte(int timeout_ms) override {
    if (next_ < pending_.size()) return static_cast<uint8_t>(pending_[next_++]);
    if ((timeout_ms == 0 && !ahead_) || finished_) return -1;
    pending_ = NextKey();
    next_ = 0;
    return static_cast<uint8_t>(pending_[next_++]);
  }
  void DiscardInput() override {}

 private:
  std::string NextKey() {
    if (!started_) {
      started_ = true;
      at_start_ = terminal_.stats();
    }
    if (!state_.KeepRunning()) {
      at_end_ = terminal_.stats();
      finished_ = true;
      return "\r";
    }
    std::string key = cycle_[position_];
    position_ = (position_ + 1) % cycle_.size();
    return key;
  }
  benchmark::State& state_;
  bool ahead_;
  const Terminal& terminal_;
  bool started_ = false;
  TerminalStats at_start_;
  TerminalStats at_end_;
  std::string pending_;
  size_t next_ = 0;
  std::vector<std::string> cycle_;
  size_t position_ = 0;
  bool finished_ = false;
};

std::vector<std::string> Repeat(const std::string& key, int times) {
  return std::vector<std::string>(times, key);
}

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The set-up arrives typed ahead; the cycle's keys are typed one by one and timed.
void RunEditor(benchmark::State& state, const std::string& setup,
               const std::vector<std::string>& cycle, bool stays_full = true) {
  TerminalPeer pty(false);
  Terminal terminal;
  terminal.Open(pty.slave());
  GeneratedKeys keys(state, terminal, setup, cycle);
  Runtime rt;
  rt.screen_backend = &terminal;
  rt.keyboard = &keys;
  rt.output_redirected = false;
  rt.input_redirected = false;
  StartScreen(rt);
  ReadLine(rt);
  TerminalStats timed = keys.Timed();
  if (stays_full && rt.editor.length < 254) state.SkipWithError("the line did not stay full");
  state.counters["bytes_per_key"] =
      benchmark::Counter(static_cast<double>(timed.bytes), benchmark::Counter::kAvgIterations);
  state.counters["writes_per_key"] =
      benchmark::Counter(static_cast<double>(timed.writes), benchmark::Counter::kAvgIterations);
  terminal.Release();
}

const std::string kLeft = "\x1b[D";
const std::string kRight = "\x1b[C";
const std::string kHome = "\x1b[H";
const std::string kDel = "\x1b[3~";
const std::string kIns = "\x1b[2~";
const std::string kBackspace = "\x7f";
const std::string kEsc = "\x1b";

// Typing at the end of the line up to 255 characters, then Esc and again.
void BM_TypeAtEnd(benchmark::State& state) {
  RunEditor(state, "", Joined(Repeat("7", 255), {kEsc}), false);
}

// Overwriting a full line from its start: each key rewrites the tail behind it.
void BM_OverwriteFullLine(benchmark::State& state) {
  RunEditor(state, std::string(255, 'a') + kHome, Joined(Repeat("b", 255), {kHome}));
}

// Left to the start and Right back to the end of a full line.
void BM_MoveLeftRight(benchmark::State& state) {
  RunEditor(state, std::string(255, 'a'), Joined(Repeat(kLeft, 255), Repeat(kRight, 255)));
}

// In the middle of a full line: Delete, then Ins and the character typed back, and Left (which
// ends insert mode again). Delete and the insertion each rewrite the line's second half.
void BM_DeleteAndInsertMiddle(benchmark::State& state) {
  std::string setup = std::string(255, 'a') + kHome;
  for (int i = 0; i < 128; ++i) setup += kRight;
  RunEditor(state, setup, {kDel, kIns, "b", kLeft});
}

// Backspace at the end of a full line and the character typed again.
void BM_BackspaceAtEnd(benchmark::State& state) {
  RunEditor(state, std::string(255, 'a'), {kBackspace, "b"});
}

BENCHMARK(BM_TypeAtEnd)->ArgName("ahead")->Arg(0)->Arg(1);
BENCHMARK(BM_OverwriteFullLine)->ArgName("ahead")->Arg(0)->Arg(1);
BENCHMARK(BM_MoveLeftRight)->ArgName("ahead")->Arg(0)->Arg(1);
BENCHMARK(BM_DeleteAndInsertMiddle)->ArgName("ahead")->Arg(0)->Arg(1);
BENCHMARK(BM_BackspaceAtEnd)->ArgName("ahead")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
