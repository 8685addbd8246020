// SPDX-License-Identifier: MIT
#include "terminal_encoding/answer_parser.h"

#include <algorithm>

namespace kestrel {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kBel = 0x07;
constexpr int kLastStyle = 6;           // the styles a terminal can report, 0 (its default) to 6
constexpr int kLargestNumber = 100000;  // a report's numbers stop growing there

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

constexpr uint8_t kDel = 0x7F;

// Control bytes, which a terminal may send inside an answer and which say nothing in it. DEL
// counts among them: terminals pass it through a sequence as if it were not there.
bool IsControl(uint8_t c) { return c < 0x20 || c == kDel; }

// Bytes that may stand inside a report: parameters, intermediates and control bytes.
bool InsideReport(uint8_t c) { return (c <= 0x3F || c == kDel) && c != kEsc; }

// The style in the text of a style answer: digits (none for 0), then " q"; -1 for other text.
int StyleInReport(const uint8_t* text, size_t length) {
  if (length < 2 || text[length - 2] != ' ' || text[length - 1] != 'q') return -1;
  int value = 0;
  for (size_t k = 0; k + 2 < length; ++k) {
    if (!IsDigit(text[k]) || value > kLastStyle) return -1;
    value = value * 10 + (text[k] - '0');
  }
  return value <= kLastStyle ? value : -1;
}

// A report's parameters, control bytes left out: exactly two numbers above 0 with one
// semicolon between them, or no position at all (0, 0).
void ReadReportNumbers(const uint8_t* text, size_t length, Answer& answer) {
  int numbers[2] = {0, 0};
  bool digits[2] = {false, false};
  int k = 0;
  for (size_t i = 0; i < length; ++i) {
    uint8_t c = text[i];
    if (IsControl(c)) continue;
    if (c == ';' && k == 0) {
      k = 1;
    } else if (IsDigit(c)) {
      numbers[k] = std::min(numbers[k] * 10 + (c - '0'), kLargestNumber);
      digits[k] = true;
    } else {
      return;
    }
  }
  if (k != 1 || !digits[0] || !digits[1] || numbers[0] == 0 || numbers[1] == 0) return;
  answer.row = numbers[0];
  answer.column = numbers[1];
}

Answer ReportOf(const uint8_t* bytes, size_t length, bool ended_by_r) {
  Answer answer;
  answer.kind = AnswerKind::Report;
  answer.length = length;
  if (ended_by_r) ReadReportNumbers(bytes + 2, length - 3, answer);  // one cut off tells nothing
  return answer;
}

Answer StringOf(const uint8_t* bytes, size_t length, size_t text_end) {
  Answer answer;
  answer.kind = AnswerKind::String;
  answer.length = length;
  const uint8_t* text = bytes + 2;
  size_t text_length = text_end - 2;
  if (text_length >= 3 && (text[0] == '0' || text[0] == '1') && text[1] == '$' && text[2] == 'r')
    answer.style = StyleInReport(text + 3, text_length - 3);
  return answer;
}

Answer OpenAnswer(AnswerKind kind) {
  Answer answer;
  answer.kind = kind;
  answer.length = AnswerParser::kLongestString;
  answer.open = true;
  return answer;
}

// ESC [ at bytes: a report, a key's sequence (None), or not yet known (Partial).
Answer ReportAt(const uint8_t* bytes, size_t count, bool finished, bool owed) {
  bool digit = false;
  for (size_t i = 2; i < count; ++i) {
    if (i == AnswerParser::kLongestString) return OpenAnswer(AnswerKind::Report);
    uint8_t c = bytes[i];
    if (c == 'R') return ReportOf(bytes, i + 1, true);
    if (c == kEsc) return digit ? ReportOf(bytes, i, false) : Answer{};
    if (!InsideReport(c)) return {};
    digit = digit || IsDigit(c);
  }
  if (!finished) return {AnswerKind::Partial};
  return owed && digit ? ReportOf(bytes, count, false) : Answer{};
}

// ESC P at bytes: a string, whole or cut off, or not yet ended (Partial).
Answer StringAt(const uint8_t* bytes, size_t count, bool finished) {
  size_t end = std::min(count, AnswerParser::kLongestString);
  for (size_t i = 2; i < end; ++i) {
    if (bytes[i] == kBel) return StringOf(bytes, i + 1, i);
    if (bytes[i] != kEsc) continue;
    if (i + 1 == count) return finished ? StringOf(bytes, i + 1, i) : Answer{AnswerKind::Partial};
    return StringOf(bytes, bytes[i + 1] == '\\' ? i + 2 : i, i);
  }
  if (end == AnswerParser::kLongestString) return OpenAnswer(AnswerKind::String);
  return finished ? StringOf(bytes, count, count) : Answer{AnswerKind::Partial};
}

Answer Classify(const uint8_t* bytes, size_t count, bool finished, bool owed) {
  if (count == 0 || bytes[0] != kEsc) return {};
  if (count == 1) return finished ? Answer{} : Answer{AnswerKind::Partial};
  if (bytes[1] == '[') return ReportAt(bytes, count, finished, owed);
  if (bytes[1] == 'P') return StringAt(bytes, count, finished);
  return {};
}

}  // namespace

Answer AnswerParser::AnswerAt(const uint8_t* bytes, size_t count) {
  return Classify(bytes, count, false, false);
}

Answer AnswerParser::FinishedAnswerAt(const uint8_t* bytes, size_t count, bool report_owed) {
  return Classify(bytes, count, true, report_owed);
}

// A report goes on up to its R, a string up to its end as above; an ESC at the very end of a
// string may be the start of its end, and is left for more bytes to tell.
AnswerRest AnswerParser::RestOfAnswer(AnswerKind kind, const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    uint8_t c = bytes[i];
    if (kind == AnswerKind::Report) {
      if (c == 'R') return {i + 1, true};
      if (!InsideReport(c)) return {i, true};
      continue;
    }
    if (c == kBel) return {i + 1, true};
    if (c != kEsc) continue;
    if (i + 1 == count) return {i, false};
    return {bytes[i + 1] == '\\' ? i + 2 : i, true};
  }
  return {count, false};
}

Answer AnswerParser::CursorReportAt(const uint8_t* bytes, size_t count) {
  Answer answer = AnswerAt(bytes, count);
  return answer.kind == AnswerKind::Report ? answer : Answer{};
}

Answer AnswerParser::StyleReportAt(const uint8_t* bytes, size_t count) {
  Answer answer = AnswerAt(bytes, count);
  return answer.kind == AnswerKind::String ? answer : Answer{};
}

}  // namespace kestrel
