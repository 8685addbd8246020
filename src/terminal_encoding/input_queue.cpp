// SPDX-License-Identifier: MIT
#include "terminal_encoding/input_queue.h"

#include <cstring>

namespace kestrel {

uint8_t* InputQueue::Tail(size_t& room) {
  if (start_ > 0) {
    std::memmove(bytes_, bytes_ + start_, end_ - start_);
    end_ -= start_;
    start_ = 0;
  }
  room = kSize - end_;
  return bytes_ + end_;
}

namespace {

// Whether an answer of `length` bytes was cut off by what follows it (an ESC) rather than ended
// by its own last byte.
bool CutOff(const uint8_t* bytes, size_t length) {
  uint8_t last = bytes[length - 1];
  return last != 'R' && last != 0x07 && !(length >= 2 && last == '\\' && bytes[length - 2] == 0x1B);
}

}  // namespace

// Answers of other kinds are stepped over whole. One cut off by the answer taken goes with it:
// without that answer after it, it would run on into the keys. An answer longer than looked at
// takes what follows of it along; it stays open when its end has not come yet and nothing
// stands before it (its rest then comes first).
Answer InputQueue::TakeFirst(Finder find) {
  size_t cut_from = end_;  // where an answer starts that the next one cut off
  for (size_t i = start_; i < end_; ++i) {
    Answer answer = find(bytes_ + i, end_ - i);
    if (answer.length == 0) {
      Answer other = AnswerParser::AnswerAt(bytes_ + i, end_ - i);
      if (other.kind != AnswerKind::Report && other.kind != AnswerKind::String) continue;
      cut_from = !other.open && CutOff(bytes_ + i, other.length) ? i : end_;
      i += other.length - 1;
      continue;
    }
    size_t from = cut_from < i ? cut_from : i;
    size_t length = i - from + answer.length;
    if (answer.open) {
      AnswerRest rest =
          AnswerParser::RestOfAnswer(answer.kind, bytes_ + from + length, end_ - from - length);
      length += rest.length;
      answer.open = !rest.ended && from == start_;
    }
    std::memmove(bytes_ + from, bytes_ + from + length, end_ - from - length);
    end_ -= length;
    return answer;
  }
  return {};
}

bool InputQueue::TakeCursorReport(int& row, int& column, bool* open) {
  Answer answer = TakeFirst(AnswerParser::CursorReportAt);
  if (answer.length == 0) return false;
  row = answer.row;
  column = answer.column;
  if (open != nullptr) *open = answer.open;
  return true;
}

bool InputQueue::TakeStyleReport(int& style, bool* open) {
  Answer answer = TakeFirst(AnswerParser::StyleReportAt);
  style = answer.style;
  if (open != nullptr) *open = answer.open;
  return answer.length != 0;
}

}  // namespace kestrel
