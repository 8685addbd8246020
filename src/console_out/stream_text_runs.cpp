// SPDX-License-Identifier: MIT
// The fast way of writing text to redirected output.
//
// Contract: gives the same bytes, in the same order, and leaves the same column as
// WriteStreamChar (console_output.cpp) for each byte in turn, for every text; only the calls
// that hand the bytes to the sink differ. Guarded by tests/unit/console_out/stream_text_test.cpp
// (every byte at every place of a word, runs ending at every offset) and the fast_paths fuzz
// target, which compares the two ways on every input.
#include "console_out/stream_text.h"

#include "console_out/word_scan.h"

namespace kestrel {
namespace {

// The bytes that only move the column by one: all but tab, LF, VT, FF and CR.
bool AdvancesByOne(uint8_t c) { return c < '\t' || c > '\r'; }

// Where the run of bytes from `from` that only advance the column ends, eight at a time while
// no word holds one of the others.
const uint8_t* EndOfPlainRun(const uint8_t* from, const uint8_t* end) {
  from = word_scan::SkipWordsWithout<word_scan::HasColumnControl>(from, end);
  while (from != end && AdvancesByOne(*from)) ++from;
  return from;
}

}  // namespace

void WriteStreamText(ConsoleOutput& out, const uint8_t* chars, size_t count) {
  const uint8_t* const end = chars + count;
  while (chars != end) {
    const uint8_t* run_end = EndOfPlainRun(chars, end);
    if (run_end != chars) {
      auto n = static_cast<size_t>(run_end - chars);
      out.sink->PutRun(chars, n);
      out.print.stream_column = static_cast<uint8_t>(out.print.stream_column + n);
    }
    if (run_end != end) WriteStreamChar(out, *run_end++);
    chars = run_end;
  }
}

}  // namespace kestrel
