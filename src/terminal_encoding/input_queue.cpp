// SPDX-License-Identifier: MIT
#include "terminal_encoding/input_queue.h"

#include <algorithm>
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
// by its own last bytes: R for a report, BEL or ESC \\ for a string.
bool CutOff(AnswerKind kind, const uint8_t* bytes, size_t length) {
  uint8_t last = bytes[length - 1];
  if (kind == AnswerKind::Report) return last != 'R';
  return last != 0x07 && !(length >= 2 && last == '\\' && bytes[length - 2] == 0x1B);
}

}  // namespace

// Answers of other kinds are stepped over whole. Those cut off by the answer taken (one after
// the other) go with it: without what followed them, they would run on into the keys. An
// answer longer than looked at takes what follows of it along, and stays open when its end has
// not come yet; it is taken only when nothing stands before it, since its rest must come next.
Answer InputQueue::TakeFirst(Finder find) {
  size_t cut_from = end_;  // where a run of answers starts, each cut off by the next
  for (size_t i = start_; i < end_;) {
    Answer answer = find(bytes_ + i, end_ - i);
    // One longer than looked at is taken only from the front, where its rest will come next.
    bool takeable = !answer.open || std::min(cut_from, i) == start_;
    if (answer.length != 0 && takeable) return TakeOut(answer, std::min(cut_from, i), i);
    Answer other = AnswerParser::AnswerAt(bytes_ + i, end_ - i);
    if (other.kind != AnswerKind::Report && other.kind != AnswerKind::String) {
      cut_from = end_;
      ++i;
      continue;
    }
    size_t length = other.length;
    if (other.open) {
      length +=
          AnswerParser::RestOfAnswer(other.kind, bytes_ + i + length, end_ - i - length).length;
    }
    bool cut = CutOff(other.kind, bytes_ + i, length);
    if (!cut) cut_from = end_;
    if (cut && cut_from == end_) cut_from = i;
    i += length;
  }
  return {};
}

// Takes out the answer at `at`, with the bytes from `from` before it.
Answer InputQueue::TakeOut(Answer answer, size_t from, size_t at) {
  size_t length = at - from + answer.length;
  if (answer.open) {
    AnswerRest rest =
        AnswerParser::RestOfAnswer(answer.kind, bytes_ + from + length, end_ - from - length);
    length += rest.length;
    answer.open = !rest.ended;
  }
  std::memmove(bytes_ + from, bytes_ + from + length, end_ - from - length);
  end_ -= length;
  return answer;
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
