// SPDX-License-Identifier: MIT
// The terminal's answers, recognised in the bytes that come from it among the keys: a cursor
// position report (also the answer to the size question), the answer to the cursor-style
// question, and whatever else a terminal sends in the same forms. A terminal may answer late,
// twice, in pieces, at length, garbled or with control bytes inside; none of it is ever a key.
// Pure: it looks only at the bytes it is given.
//
// The forms, at the start of the bytes:
// - a report: ESC [, then digits, semicolons, other parameter and intermediate bytes (0x20 to
//   0x3F) and control bytes in any number, ended by R. A key never ends so (Shift+F3 as some
//   terminals send it, ESC [ 1 ; 2 R, is one, and does nothing here anyway). Cut off by an ESC
//   after at least one digit, it is a report all the same.
// - a string (DCS): ESC P and anything up to ESC \, or up to BEL, or up to an ESC that starts
//   something else.
// Either may be longer than the queue holds: its first kLongestString bytes are an answer that
// is still open, and what follows up to its end belongs to it too (RestOfAnswer).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrel {

enum class AnswerKind : uint8_t {
  None,     // keys: no answer starts here
  Partial,  // the first part of an answer, or of a key sequence: more bytes will tell
  Report,   // a report, which the terminal sends for the cursor's position
  String,   // a string, which the terminal sends for the cursor's style
};

// An answer found at the start of some bytes.
struct Answer {
  AnswerKind kind = AnswerKind::None;
  size_t length = 0;  // of a whole answer; 0 for None and Partial
  // A report's two numbers; both 0 when it does not hold exactly two numbers above 0, which is
  // no position and no size.
  int row = 0;
  int column = 0;
  // A string's style, when it is the answer to the style question ("1 $ r Ps SP q", older
  // xterms say 0 for 1, and either with no text for a question they do not know): -1 for none.
  int style = -1;
  bool open = false;  // cut at kLongestString: what follows up to its end belongs to it
};

// How much of some bytes belongs to an open answer, and whether its end is among them.
struct AnswerRest {
  size_t length = 0;
  bool ended = false;
};

class AnswerParser {
 public:
  // An answer not ended by then is taken in parts.
  static constexpr size_t kLongestString = 256;

  // What stands at the start of the bytes.
  static Answer AnswerAt(const uint8_t* bytes, size_t count);
  // The same when no more bytes are coming (they did not come in time): a string cut off is a
  // string all the same, and a report cut off is one only when a report is owed.
  static Answer FinishedAnswerAt(const uint8_t* bytes, size_t count, bool report_owed);

  // The bytes that still belong to an open answer of `kind`, from the start of the bytes.
  static AnswerRest RestOfAnswer(AnswerKind kind, const uint8_t* bytes, size_t count);

  // A whole report at the start of the bytes (kind Report), else kind None.
  static Answer CursorReportAt(const uint8_t* bytes, size_t count);
  // A whole string at the start of the bytes (kind String), else kind None.
  static Answer StyleReportAt(const uint8_t* bytes, size_t count);
  // Whether the bytes could be the first part of an answer not yet complete.
  static bool MayStartAnswer(const uint8_t* bytes, size_t count) {
    return AnswerAt(bytes, count).kind == AnswerKind::Partial;
  }
};

}  // namespace kestrel
