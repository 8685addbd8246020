// SPDX-License-Identifier: MIT
// Random keys through the decoder and the line editor, with the screen driver drawing on a
// checked grid behind them.
//
// Input: one byte of settings (bit 0: standard input redirected, bit 1: standard output
// redirected, bit 2: 40 columns, bits 3-7: the row the cursor starts on, modulo 25, and a
// UTF-8 terminal from 25 up), then the bytes the terminal or the redirected input delivers. On
// the terminal, 0xFF n is a pause of n * 10 ms (0xFF 0xFF is the byte 0xFF itself), so that
// lone Escs, split sequences and typed-ahead groups all occur.
//
// After every key and after every line: the line is at most 255 characters with a zero behind
// it and no carriage return or line feed in it, the cursor is within the line, at most 16
// characters are pending, the logical cursor is on the screen, and nothing was drawn outside it.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "console_in/key_input.h"
#include "console_in/line_editor.h"
#include "console_out/console_output.h"
#include "console_out/screen_driver.h"
#include "platform/streams.h"
#include "ports/key_source.h"
#include "program/runtime.h"
#include "support/runtime_rig.h"

namespace {

using namespace kestrel;

constexpr int kRows = 25;

[[noreturn]] void Fail() { std::abort(); }

// The terminal: cells are not kept, only whether every operation stays on the screen.
class CheckedScreen final : public ScreenBackend {
 public:
  int columns = 80;
  int start_row = 1;
  TerminalInfo Query() override { return {kRows, columns, start_row, 1}; }
  bool TakeResize(TerminalInfo&) override { return false; }
  void SetScrollRegion(int top, int bottom) override { CheckRows(top, bottom); }
  void PutCells(int row, int column, const uint8_t*, size_t count) override {
    CheckCell(row, column);
    CheckCell(row, column + static_cast<int>(count) - 1);
  }
  void ScrollUp(int top, int bottom) override { CheckRows(top, bottom); }
  void BlankRect(int top, int left, int bottom, int right) override {
    CheckCell(top, left);
    CheckCell(bottom, right);
  }
  void PlaceCursor(int row, int column) override { CheckCell(row, column); }
  void SetCursorShape(CursorShape) override {}
  void Bell() override {}
  void Flush() override {}
  void Release() override {}

 private:
  void CheckRows(int top, int bottom) const {
    if (top < 1 || bottom > kRows || top > bottom) Fail();
  }
  void CheckCell(int row, int column) const {
    if (row < 1 || row > kRows || column < 1 || column > columns) Fail();
  }
};

struct Sink final : ByteSink {
  void Put(uint8_t) override {}
};

// The script is over: the run ends as the program's would.
[[noreturn]] void ScriptOver() { testing::JumpToTheEnd(0); }

void CheckEditor(const Runtime& rt) {
  const LineEditor& e = rt.editor;
  if (e.length < 0 || e.length > kMaxLineLength || e.buffer[e.length] != 0) Fail();
  if (e.cursor < 0 || e.cursor > e.length) Fail();
  if (e.pending_count < 0 || e.pending_count > kMaxPending) Fail();
  if (std::memchr(e.buffer, '\r', e.length) || std::memchr(e.buffer, '\n', e.length)) Fail();
  const ScreenDriver& s = rt.screen;
  if (s.cursor_row < 1 || s.cursor_row > s.rows) Fail();
  if (s.cursor_column < 1 || s.cursor_column > GetLineWidth(rt.out) + 1) Fail();
}

// Plays the input; every read is also a moment to check the editor.
class Script final : public KeySource, public ByteSource {
 public:
  Script(const Runtime& rt, const uint8_t* data, size_t size) : rt_(rt), data_(data), size_(size) {}

  int ReadByte(int timeout_ms) override {
    CheckEditor(rt_);
    for (;;) {
      if (gap_ms_ > 0) {
        if (timeout_ms >= 0 && gap_ms_ > timeout_ms) {
          gap_ms_ -= timeout_ms;
          return -1;
        }
        gap_ms_ = 0;
      }
      if (next_ >= size_) ScriptOver();  // no Hit-any-key wait in a fuzzer
      uint8_t byte = data_[next_++];
      if (byte != 0xFF || next_ >= size_) return byte;
      uint8_t pause = data_[next_++];
      if (pause == 0xFF) return byte;
      gap_ms_ = pause * 10;
    }
  }
  void DiscardInput() override {}

  int Get() override {
    CheckEditor(rt_);
    return next_ < size_ ? data_[next_++] : -1;
  }

 private:
  const Runtime& rt_;
  const uint8_t* data_;
  size_t size_;
  size_t next_ = 0;
  int gap_ms_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint8_t settings = data[0];
  testing::RuntimeRig rig;
  Runtime& rt = rig.rt;
  CheckedScreen screen;
  screen.columns = (settings & 4) ? 40 : 80;
  screen.start_row = 1 + (settings >> 3) % kRows;
  Sink output;
  Script script(rt, data + 1, size - 1);
  rt.out.sink = &output;
  rt.keys.stream = &script;
  rig.TypeOn(script);
  rig.StartScreen(screen);
  rig.Redirect((settings & 1) != 0, (settings & 2) != 0);
  rt.keys.utf8 = (settings >> 3) >= kRows;
  // Lines until Break, the end of the input or the end of the script.
  testing::RunToTheEnd([&] {
    for (;;) {
      WriteText(rt.out, " BIRINCI SAYIYI GIRIN? ");
      LineEnd ending = ReadLine(rt.editor, rt.keys, rt.out);
      CheckEditor(rt);
      if (ending != LineEnd::Entered) return;
      WriteLineEnd(rt.out);
    }
  });
  CheckEditor(rt);
  return 0;
}
