// SPDX-License-Identifier: MIT
// The bytes read from the terminal and not taken yet: keys, and the answers to the questions
// asked of it, which are taken out wherever they stand so that keys typed around them keep
// their order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "terminal_encoding/answer_parser.h"

namespace kestrel {

class InputQueue {
 public:
  static constexpr size_t kSize = 4096;

  bool empty() const { return start_ == end_; }
  // Where the next bytes read go, after what is queued has moved to the front; room is 0 when
  // the queue is full.
  uint8_t* Tail(size_t& room);
  // count bytes were put at Tail.
  void Added(size_t count) { end_ += count; }
  // The first byte; the queue must not be empty.
  int Pop() { return bytes_[start_++]; }
  // Whether the queued bytes could be the start of an answer still coming.
  bool MayStartAnswer() const {
    return AnswerParser::MayStartAnswer(bytes_ + start_, end_ - start_);
  }
  // The first cursor report queued, taken out; false when there is none.
  bool TakeCursorReport(int& row, int& column);
  // The first style answer queued, taken out; style is what it reports (-1 for none).
  bool TakeStyleReport(int& style);
  void Clear() { start_ = end_ = 0; }

 private:
  using Finder = Answer (*)(const uint8_t*, size_t);
  Answer TakeFirst(Finder find);

  uint8_t bytes_[kSize] = {};
  size_t start_ = 0;
  size_t end_ = 0;
};

}  // namespace kestrel
