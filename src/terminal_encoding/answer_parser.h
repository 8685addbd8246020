// SPDX-License-Identifier: MIT
// The terminal's answers to the questions asked at start, recognised in the bytes that come
// from it: a cursor position report (also the answer to the size question) and the answer to
// the cursor-style question. Pure: it looks only at the bytes it is given.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrel {

// An answer found at the start of some bytes; length 0 when there is none there.
struct Answer {
  size_t length = 0;
  int row = 0;  // of a cursor report
  int column = 0;
  int style = -1;  // of a style answer: the style reported, -1 for none
};

class AnswerParser {
 public:
  // "ESC [ row ; column R" at the start of the bytes.
  static Answer CursorReportAt(const uint8_t* bytes, size_t count);
  // "ESC P 1 $ r Ps SP q ESC \" at the start of the bytes (older xterms say 0 where newer ones
  // say 1, and either for a question they do not know, with no text).
  static Answer StyleReportAt(const uint8_t* bytes, size_t count);
  // Whether the bytes could be the first part of an answer not yet complete: ESC [ digits and
  // one semicolon (a cursor report), or ESC P and what may follow it (a style answer).
  static bool MayStartAnswer(const uint8_t* bytes, size_t count);
};

}  // namespace kestrel
