// SPDX-License-Identifier: MIT
// The line editor on a real terminal backend: the time to handle one key (decode, edit, redraw
// into the output buffer and hand it to the terminal) and the bytes the terminal gets per key,
// in a line of up to 255 characters, beside the bytes of the smallest redraw that shows the
// same change. The terminal is a pseudo-terminal drained by a thread; the keys come from a
// generator that is asked for one key per benchmark iteration.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "console_in/line_editor.h"
#include "platform/terminal.h"
#include "ports/key_source.h"
#include "program/runtime.h"
#include "support/pty_peer.h"
#include "support/runtime_rig.h"

namespace {

using namespace kestrel;

using kestrel::testing::AnsweringPeer;

constexpr int kRows = 25;
constexpr int kColumns = 80;

int Digits(int value) { return value >= 100 ? 3 : value >= 10 ? 2 : 1; }

// The shortest way a cursor at (row, column) gets to (to_row, to_column): carriage return,
// backspaces, rewriting the cells on the way, CUB, CUF, CHA or CUP. An unknown position (after
// the last column was written) takes CUP.
int MoveBytes(bool known, int row, int column, int to_row, int to_column) {
  if (known && row == to_row && column == to_column) return 0;
  int cup = 4 + Digits(to_row) + Digits(to_column);
  if (!known || row != to_row) return cup;
  int n = std::abs(to_column - column);
  int relative = n == 1 ? 3 : 3 + Digits(n);  // CUB or CUF, the count left out for one
  int best = std::min({relative, n, 3 + Digits(to_column), cup});  // n: backspaces or the cells
  return to_column == 1 ? std::min(best, 1) : best;
}

// A screen backend that passes everything to the terminal and keeps the cells and the cursor,
// so that the bench can tell what each key changed on the screen.
class ModelScreen final : public ScreenBackend {
 public:
  explicit ModelScreen(Terminal& terminal) : terminal_(terminal) {
    std::memset(cells_, ' ', sizeof cells_);
  }
  TerminalInfo Query() override { return terminal_.encoder().Query(); }
  bool TakeResize(TerminalInfo& now) override { return terminal_.encoder().TakeResize(now); }
  void SetScrollRegion(int top, int bottom) override {
    terminal_.encoder().SetScrollRegion(top, bottom);
  }
  void PutCells(int row, int column, const uint8_t* chars, size_t count) override {
    for (size_t i = 0; i < count && column - 1 + static_cast<int>(i) < kColumns; ++i)
      cells_[row - 1][column - 1 + i] = static_cast<char>(chars[i]);
    terminal_.encoder().PutCells(row, column, chars, count);
  }
  void ScrollUp(int top, int bottom) override { terminal_.encoder().ScrollUp(top, bottom); }
  void BlankRect(int top, int left, int bottom, int right) override {
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c) cells_[r - 1][c - 1] = ' ';
    terminal_.encoder().BlankRect(top, left, bottom, right);
  }
  void PlaceCursor(int row, int column) override {
    row_ = row;
    column_ = column;
    terminal_.encoder().PlaceCursor(row, column);
  }
  void SetCursorShape(CursorShape shape) override {
    if (shape != CursorShape::Hidden && shape != shown_shape_) {
      shown_shape_ = shape;
      ++shape_changes_;
    }
    terminal_.encoder().SetCursorShape(shape);
  }
  void Bell() override { terminal_.encoder().Bell(); }
  void Flush() override { terminal_.encoder().Flush(); }
  void Release() override { terminal_.encoder().Release(); }

  // The smallest redraw since the last call: the cursor hidden, each changed cell written
  // (reached by the shortest move), the cursor moved to its new place, shaped and shown.
  long MinimalRedrawBytes() {
    constexpr int kHideAndShow = 12;  // ESC [ ? 25 l and ESC [ ? 25 h
    constexpr int kShapeBytes = 5;    // ESC [ n SP q
    long bytes = kHideAndShow + kShapeBytes * shape_changes_;
    bool known = true;
    int row = before_row_;
    int column = before_column_;
    for (int r = 1; r <= kRows; ++r) {
      for (int c = 1; c <= kColumns; ++c) {
        if (cells_[r - 1][c - 1] == before_[r - 1][c - 1]) continue;
        bytes += MoveBytes(known, row, column, r, c) + 1;
        row = r;
        column = c + 1;
        known = column <= kColumns;
      }
    }
    bytes += MoveBytes(known, row, column, row_, column_);
    Mark();
    return bytes;
  }
  // From here on changes count.
  void Mark() {
    std::memcpy(before_, cells_, sizeof cells_);
    before_row_ = row_;
    before_column_ = column_;
    shape_changes_ = 0;
  }

 private:
  Terminal& terminal_;
  char cells_[kRows][kColumns];
  char before_[kRows][kColumns] = {};
  int row_ = 1;
  int column_ = 1;
  int before_row_ = 1;
  int before_column_ = 1;
  CursorShape shown_shape_ = CursorShape::Saved;
  int shape_changes_ = 0;
};

// The keys of one benchmark: a set-up text (not timed), then the bytes of `cycle` over and over,
// one key per iteration, then Enter once the benchmark has enough.
class GeneratedKeys final : public KeySource {
 public:
  GeneratedKeys(benchmark::State& state, const Terminal& terminal, ModelScreen& model,
                std::string setup, std::vector<std::string> cycle)
      : state_(state),
        ahead_(state.range(0) != 0),
        terminal_(terminal),
        model_(model),
        pending_(std::move(setup)),
        cycle_(std::move(cycle)) {}

  // What the terminal got from the timed keys.
  TerminalStats Timed() const {
    return {at_end_.writes - at_start_.writes, at_end_.bytes - at_start_.bytes};
  }
  // The bytes of the smallest redraws of the same changes.
  long minimal_bytes() const { return minimal_bytes_; }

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
  // The last key's bytes beside its smallest redraw, and by its place in the cycle.
  void TakeKeyFigures() {
    long minimal = model_.MinimalRedrawBytes();
    long bytes = terminal_.stats().bytes - bytes_before_key_;
    minimal_bytes_ += minimal;
    worst_ = std::max(worst_, static_cast<double>(bytes) / static_cast<double>(minimal));
    size_t place = (position_ + cycle_.size() - 1) % cycle_.size();
    if (place < kPlaces) {
      place_bytes_[place] += bytes;
      ++place_keys_[place];
    }
  }

 public:
  static constexpr size_t kPlaces = 4;
  double worst_over_minimal() const { return worst_; }
  // The mean bytes of the key at place i of the cycle.
  double place_bytes(size_t i) const {
    return place_keys_[i] > 0 ? static_cast<double>(place_bytes_[i]) / place_keys_[i] : 0;
  }
  size_t cycle_size() const { return cycle_.size(); }

 private:
  std::string NextKey() {
    if (!started_) {
      started_ = true;
      at_start_ = terminal_.stats();
      model_.Mark();
    } else {
      TakeKeyFigures();
    }
    bytes_before_key_ = terminal_.stats().bytes;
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
  ModelScreen& model_;
  bool started_ = false;
  TerminalStats at_start_;
  TerminalStats at_end_;
  long minimal_bytes_ = 0;
  long bytes_before_key_ = 0;
  double worst_ = 0;
  long place_bytes_[kPlaces] = {};
  long place_keys_[kPlaces] = {};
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

bool keys_ahead(const benchmark::State& state) { return state.range(0) != 0; }

// The set-up arrives typed ahead; the cycle's keys are typed one by one and timed.
void RunEditor(benchmark::State& state, const std::string& setup,
               const std::vector<std::string>& cycle, bool stays_full = true) {
  AnsweringPeer pty(false);
  Terminal terminal;
  terminal.Open(pty.slave());
  ModelScreen model(terminal);
  GeneratedKeys keys(state, terminal, model, setup, cycle);
  testing::RuntimeRig rig;
  Runtime& rt = rig.rt;
  rig.TypeOn(keys);
  rig.StartScreen(model);
  ReadLine(rt.editor, rt.keys, rt.out);
  TerminalStats timed = keys.Timed();
  if (stays_full && rt.editor.length < 254) state.SkipWithError("the line did not stay full");
  state.counters["bytes_per_key"] =
      benchmark::Counter(static_cast<double>(timed.bytes), benchmark::Counter::kAvgIterations);
  state.counters["writes_per_key"] =
      benchmark::Counter(static_cast<double>(timed.writes), benchmark::Counter::kAvgIterations);
  // Typed one by one, each key is one redraw, and its bytes compare with the smallest one.
  if (!keys_ahead(state)) {
    state.counters["minimal_bytes_per_key"] = benchmark::Counter(
        static_cast<double>(keys.minimal_bytes()), benchmark::Counter::kAvgIterations);
    state.counters["over_minimal"] =
        static_cast<double>(timed.bytes) / static_cast<double>(std::max(1L, keys.minimal_bytes()));
    state.counters["worst_key_over_minimal"] = keys.worst_over_minimal();
    for (size_t i = 0; keys.cycle_size() <= GeneratedKeys::kPlaces && i < keys.cycle_size(); ++i)
      state.counters["bytes_key" + std::to_string(i + 1)] = keys.place_bytes(i);
  }
  terminal.encoder().Release();
}

const std::string kLeft = "\x1b[D";
const std::string kRight = "\x1b[C";
const std::string kHome = "\x1b[H";
const std::string kDel = "\x1b[3~";
const std::string kIns = "\x1b[2~";
const std::string kBackspace = "\x7f";
// Erase line: Ctrl+U, which acts as Esc does; a lone Esc waits to see whether a sequence
// follows, and the generator would hand it the next key as one.
const std::string kEraseLine = "\x15";

// A full line of 255 characters that differ from their neighbours, as typed text does, so that
// moving part of it by one cell changes every cell of that part.
std::string VariedLine() {
  std::string line;
  for (int i = 0; i < 255; ++i) line += static_cast<char>('a' + (i * 7) % 26);
  return line;
}

// Typing at the end of the line up to 255 characters, then erasing the line and again.
void BM_TypeAtEnd(benchmark::State& state) {
  RunEditor(state, "", Joined(Repeat("7", 255), {kEraseLine}), false);
}

// Overwriting a full line from its start, each key with a character that differs from the one
// under the cursor: a key changes one cell, however long the tail behind it.
void BM_OverwriteFullLine(benchmark::State& state) {
  RunEditor(state, VariedLine() + kHome,
            Joined(Joined(Repeat("0", 255), {kHome}), Joined(Repeat("1", 255), {kHome})));
}

// Left to the start and Right back to the end of a full line.
void BM_MoveLeftRight(benchmark::State& state) {
  RunEditor(state, VariedLine(), Joined(Repeat(kLeft, 255), Repeat(kRight, 255)));
}

// In the middle of a full line: Delete, then Ins and the character typed back, and Left (which
// ends insert mode again). Delete and the insertion each rewrite the line's second half.
void BM_DeleteAndInsertMiddle(benchmark::State& state) {
  std::string setup = VariedLine() + kHome;
  for (int i = 0; i < 128; ++i) setup += kRight;
  RunEditor(state, setup, {kDel, kIns, "b", kLeft});
}

// Backspace at the end of a full line and the character typed again.
void BM_BackspaceAtEnd(benchmark::State& state) {
  RunEditor(state, VariedLine(), {kBackspace, "b"});
}

BENCHMARK(BM_TypeAtEnd)->ArgName("ahead")->Arg(0)->Arg(1);
BENCHMARK(BM_OverwriteFullLine)->ArgName("ahead")->Arg(0)->Arg(1);
BENCHMARK(BM_MoveLeftRight)->ArgName("ahead")->Arg(0)->Arg(1);
BENCHMARK(BM_DeleteAndInsertMiddle)->ArgName("ahead")->Arg(0)->Arg(1);
BENCHMARK(BM_BackspaceAtEnd)->ArgName("ahead")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
