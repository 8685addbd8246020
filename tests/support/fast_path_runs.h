// SPDX-License-Identifier: MIT
// The program's fast ways and the plain ways they must equal, run side by side on the same
// input, with everything either leaves behind recorded for comparison. Header only and free of
// GoogleTest: the unit tests and the fuzz targets (each with its own build of the program's
// code) use it alike.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console_in/line_editing.h"
#include "console_in/number_entry_retry.h"
#include "console_out/stream_text.h"
#include "support/runtime_rig.h"

namespace kestrel::testing {

// Redirected input from memory that reads ahead as a descriptor does: in blocks, here of a
// chosen size, so that a block can end at any place of the input.
class BlockSource final : public ByteSource {
 public:
  BlockSource(std::string_view bytes, size_t block_size)
      : bytes_(bytes), block_size_(std::max<size_t>(block_size, 1)) {}
  int Get() override {
    if (taken_ == bytes_.size()) return -1;
    const auto* block = reinterpret_cast<const uint8_t*>(bytes_.data()) + taken_;
    size_t n = std::min(block_size_, bytes_.size() - taken_);
    taken_ += n;
    next_ = block + 1;
    end_ = block + n;
    return block[0];
  }
  // How many bytes of the input have been taken, read-ahead not counted.
  size_t Consumed() const { return taken_ - static_cast<size_t>(end_ - next_); }

 private:
  std::string_view bytes_;
  size_t block_size_;
  size_t taken_ = 0;
};

// Everything one line leaves behind.
struct LineOutcome {
  std::string line;
  LineEnd ending = LineEnd::Entered;
  int cursor = 0;
  bool insert_mode = false;
  int pending_count = 0;
  std::string output;  // every byte written while the line was read, bells included
  uint8_t column = 0;
  size_t consumed = 0;  // bytes of the input taken when the line was done
  bool operator==(const LineOutcome&) const = default;
};

enum class LineWay { KeyByKey, Redirected };

// Reads lines one after another, as number entry asks for them, until one ends other than by
// Enter (at the latest when the input is over) or `max_lines` were read; both handles are
// redirected, the input comes in blocks of `block_size`.
inline std::vector<LineOutcome> ReadLines(LineWay way, std::string_view input, size_t block_size,
                                          int max_lines = 1000) {
  RuntimeRig rig;
  BlockSource source(input, block_size);
  rig.rt.keys.stream = &source;
  std::vector<LineOutcome> lines;
  for (int i = 0; i < max_lines; ++i) {
    size_t written = rig.output.bytes.size();
    LineEditor& e = rig.rt.editor;
    LineEnd ending = way == LineWay::KeyByKey
                         ? line_editing::ReadLineKeyByKey(e, rig.rt.keys, rig.rt.out)
                         : line_editing::ReadRedirectedLine(e, rig.rt.keys, rig.rt.out);
    lines.push_back({std::string(reinterpret_cast<const char*>(e.buffer), e.length), ending,
                     e.cursor, e.insert_mode, e.pending_count, rig.output.bytes.substr(written),
                     rig.rt.out.print.stream_column, source.Consumed()});
    if (ending != LineEnd::Entered) break;
  }
  return lines;
}

// Text on redirected output, the fast way or byte by byte, from a given column.
struct TextOutcome {
  std::string output;
  std::vector<size_t> calls;  // the bytes handed to the sink by each call (not compared)
  uint8_t column = 0;
  bool operator==(const TextOutcome& other) const {
    return output == other.output && column == other.column;
  }
};

class CallRecordingSink final : public ByteSink {
 public:
  void Put(uint8_t byte) override {
    bytes.push_back(static_cast<char>(byte));
    calls.push_back(1);
  }
  void PutRun(const uint8_t* run, size_t count) override {
    bytes.append(reinterpret_cast<const char*>(run), count);
    calls.push_back(count);
  }
  std::string bytes;
  std::vector<size_t> calls;
};

enum class TextWay { ByteByByte, Runs };

inline TextOutcome WriteTextOnStream(TextWay way, std::string_view text, uint8_t column) {
  RuntimeRig rig;
  CallRecordingSink sink;
  rig.rt.out.sink = &sink;
  rig.rt.out.print.stream_column = column;
  const auto* chars = reinterpret_cast<const uint8_t*>(text.data());
  if (way == TextWay::Runs) {
    WriteStreamText(rig.rt.out, chars, text.size());
  } else {
    for (size_t i = 0; i < text.size(); ++i) WriteStreamChar(rig.rt.out, chars[i]);
  }
  return {sink.bytes, sink.calls, rig.rt.out.print.stream_column};
}

// What follows refusals one after another within one question, prepared or by the plain calls,
// each from the column before it: every byte written and the column after each.
enum class RetryWay { Plain, Prepared };

inline std::vector<TextOutcome> WriteRetries(RetryWay way, std::string_view prompt, uint8_t flags,
                                             uint8_t column, const std::vector<MessageId>& errors) {
  const EntryItemList items{2, flags, {kItemSingle}};
  number_entry::PreparedRetry retry;
  std::vector<TextOutcome> outcomes;
  for (MessageId error : errors) {
    RuntimeRig rig;
    rig.rt.out.print.stream_column = column++;
    if (way == RetryWay::Prepared) {
      number_entry::WriteRetryPrepared(rig.rt.out, error, prompt, items, retry);
    } else {
      number_entry::WriteRetryText(rig.rt.out, error, prompt, items);
    }
    outcomes.push_back({rig.output.bytes, {}, rig.rt.out.print.stream_column});
  }
  return outcomes;
}

}  // namespace kestrel::testing
