// SPDX-License-Identifier: MIT
// What the screen costs the terminal: write calls and bytes for one character typed at the end
// of a line, and for a whole run of the dialogue on an 80 x 25 screen. The terminal is a
// pseudo-terminal whose other side a thread drains; it answers the cursor question and types
// each answer when its prompt has appeared.
#include <benchmark/benchmark.h>

#include <string>

#include "console_out/console_output.h"
#include "console_out/screen_driver.h"
#include "platform/terminal.h"
#include "program/dialogue.h"
#include "program/runtime.h"
#include "support/pty_peer.h"
#include "support/runtime_rig.h"

namespace {

using namespace kestrel;

using kestrel::testing::AnsweringPeer;

// Keys for whichever line source is built in: the plain one reads standard input.
class KeyboardSource final : public ByteSource {
 public:
  explicit KeyboardSource(KeySource& keys) : keys_(keys) {}
  int Get() override {
    int byte = keys_.ReadByte(-1);
    return byte < 0 ? -1 : byte;
  }

 private:
  KeySource& keys_;
};

class NullSink final : public ByteSink {
 public:
  void Put(uint8_t) override {}
};

void StartOn(testing::RuntimeRig& rig, Terminal& terminal) {
  rig.TypeOn(terminal.encoder());
  rig.StartScreen(terminal.encoder());
}

// The editor's work for one key at the end of the line: the cursor hidden while the key is
// handled, the echo, the cursor shown again, and the flush before the next key wait.
void BM_OneCharacterAtTheEndOfALine(benchmark::State& state) {
  AnsweringPeer peer(false);
  Terminal terminal;
  terminal.Open(peer.slave());
  testing::RuntimeRig rig;
  Runtime& rt = rig.rt;
  StartOn(rig, terminal);
  WriteText(rt.out, " BIRINCI SAYIYI GIRIN? ");
  ShowCursor(rt.screen, CursorShape::Normal);
  FlushScreen(rt.screen);
  long writes = 0;
  long bytes = 0;
  for (auto _ : state) {
    if (rt.screen.cursor_column > 70) {
      state.PauseTiming();
      SetCursorPosition(rt.screen, rt.screen.cursor_row, 24);
      ShowCursor(rt.screen, CursorShape::Normal);
      FlushScreen(rt.screen);
      state.ResumeTiming();
    }
    TerminalStats before = terminal.stats();
    HideCursor(rt.screen);
    ScreenPutChar(rt.screen, '7');
    ShowCursor(rt.screen, CursorShape::Normal);
    FlushScreen(rt.screen);
    writes += terminal.stats().writes - before.writes;
    bytes += terminal.stats().bytes - before.bytes;
  }
  state.counters["writes_per_key"] =
      benchmark::Counter(static_cast<double>(writes), benchmark::Counter::kAvgIterations);
  state.counters["bytes_per_key"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
  terminal.encoder().Release();
}
BENCHMARK(BM_OneCharacterAtTheEndOfALine);

// The whole dialogue, 3, 7 and 5 typed at the prompts, on a screen cleared before it.
void BM_WholeRunOnTheScreen(benchmark::State& state) {
  long writes = 0;
  long bytes = 0;
  for (auto _ : state) {
    AnsweringPeer peer(true);
    Terminal terminal;
    terminal.Open(peer.slave());
    KeyboardSource keys(terminal.encoder());
    NullSink output;
    testing::RuntimeRig rig;
    StartOn(rig, terminal);
    rig.rt.keys.stream = &keys;
    rig.rt.out.sink = &output;
    TerminalStats before = terminal.stats();  // after the cursor question
    testing::RunToTheEnd([&] { RunDialogue(rig.rt); });
    writes += terminal.stats().writes - before.writes;
    bytes += terminal.stats().bytes - before.bytes;
  }
  state.counters["writes_per_run"] =
      benchmark::Counter(static_cast<double>(writes), benchmark::Counter::kAvgIterations);
  state.counters["bytes_per_run"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WholeRunOnTheScreen)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
