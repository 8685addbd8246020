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

Answer InputQueue::TakeFirst(Finder find) {
  for (size_t i = start_; i < end_; ++i) {
    Answer answer = find(bytes_ + i, end_ - i);
    if (answer.length == 0) continue;
    std::memmove(bytes_ + i, bytes_ + i + answer.length, end_ - i - answer.length);
    end_ -= answer.length;
    return answer;
  }
  return {};
}

bool InputQueue::TakeCursorReport(int& row, int& column) {
  Answer answer = TakeFirst(AnswerParser::CursorReportAt);
  if (answer.length == 0) return false;
  row = answer.row;
  column = answer.column;
  return true;
}

bool InputQueue::TakeStyleReport(int& style) {
  Answer answer = TakeFirst(AnswerParser::StyleReportAt);
  style = answer.style;
  return answer.length != 0;
}

}  // namespace kestrel
