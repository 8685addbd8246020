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
  // The answer that the queued bytes start with (AnswerParser::AnswerAt), or with `finished`
  // the one they start with now that no more bytes are coming (FinishedAnswerAt).
  Answer AnswerInFront(bool finished, bool report_owed) const {
    return finished ? AnswerParser::FinishedAnswerAt(bytes_ + start_, end_ - start_, report_owed)
                    : AnswerParser::AnswerAt(bytes_ + start_, end_ - start_);
  }
  // How much of the queued bytes still belongs to an open answer of `kind`.
  AnswerRest RestOfAnswer(AnswerKind kind) const {
    return AnswerParser::RestOfAnswer(kind, bytes_ + start_, end_ - start_);
  }
  // Drops the first count bytes (an answer in front).
  void Drop(size_t count) { start_ += count; }
  // The first report queued, taken out; false when there is none. A report without a
  // position gives 0, 0. `open`, when given, says that its end has not come yet.
  bool TakeCursorReport(int& row, int& column, bool* open = nullptr);
  // The first string queued, taken out; style is the style it reports (-1 for none).
  bool TakeStyleReport(int& style, bool* open = nullptr);
  void Clear() { start_ = end_ = 0; }

 private:
  using Finder = Answer (*)(const uint8_t*, size_t);
  Answer TakeFirst(Finder find);
  Answer TakeOut(Answer answer, size_t from, size_t at);

  uint8_t bytes_[kSize] = {};
  size_t start_ = 0;
  size_t end_ = 0;
};

}  // namespace kestrel
