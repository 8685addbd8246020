// SPDX-License-Identifier: MIT
#include "terminal_encoding/answer_parser.h"

namespace kestrel {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr int kLastStyle = 6;      // the styles a terminal can report, 0 (its default) to 6
constexpr size_t kLongest = 16;    // of a style answer, as far as it is looked for
constexpr size_t kMostDigits = 5;  // of a number in a cursor report

// The style in the text of a style answer: digits (none for 0), then " q"; -1 for other text.
int StyleInReport(const uint8_t* text, size_t length) {
  if (length < 2 || text[length - 2] != ' ' || text[length - 1] != 'q') return -1;
  int value = 0;
  for (size_t k = 0; k + 2 < length; ++k) {
    if (text[k] < '0' || text[k] > '9' || value > kLastStyle) return -1;
    value = value * 10 + (text[k] - '0');
  }
  return value <= kLastStyle ? value : -1;
}

}  // namespace

Answer AnswerParser::CursorReportAt(const uint8_t* bytes, size_t count) {
  size_t i = 0;
  if (count < 6 || bytes[i++] != kEsc || bytes[i++] != '[') return {};
  int numbers[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    size_t first = i;
    while (i < count && bytes[i] >= '0' && bytes[i] <= '9' && i - first < kMostDigits)
      numbers[k] = numbers[k] * 10 + (bytes[i++] - '0');
    uint8_t separator = k == 0 ? ';' : 'R';
    if (i == first || i >= count || bytes[i++] != separator) return {};
  }
  Answer answer;
  answer.length = i;
  answer.row = numbers[0];
  answer.column = numbers[1];
  return answer;
}

Answer AnswerParser::StyleReportAt(const uint8_t* bytes, size_t count) {
  if (count < 7 || bytes[0] != kEsc || bytes[1] != 'P' || (bytes[2] != '0' && bytes[2] != '1') ||
      bytes[3] != '$' || bytes[4] != 'r')
    return {};
  size_t end = 5;
  while (end + 1 < count && end < kLongest && !(bytes[end] == kEsc && bytes[end + 1] == '\\'))
    ++end;
  if (end + 1 >= count || bytes[end] != kEsc || bytes[end + 1] != '\\') return {};
  Answer answer;
  answer.length = end + 2;
  answer.style = StyleInReport(bytes + 5, end - 5);
  return answer;
}

bool AnswerParser::MayStartAnswer(const uint8_t* bytes, size_t count) {
  if (count == 0 || bytes[0] != kEsc) return false;
  if (count == 1) return true;
  if (bytes[1] == 'P') return count < kLongest;
  if (bytes[1] != '[') return false;
  int separators = 0;
  for (size_t i = 2; i < count; ++i) {
    if (bytes[i] == ';' && ++separators == 1) continue;
    if (bytes[i] < '0' || bytes[i] > '9') return false;
  }
  return true;
}

}  // namespace kestrel
