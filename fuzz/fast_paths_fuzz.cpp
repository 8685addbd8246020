// SPDX-License-Identifier: MIT
// Every fast way of the program against the plain way it must equal, in this process, on the
// same input; the first difference aborts.
//
// Input: one byte that chooses the way and its setting, then the data.
//   byte 0, bit 0 clear: the line editor with both handles redirected. Bits 1-7 give the size
//     of the input's blocks (1 to 127; 0 is one block for the whole input). The data is the
//     input; lines are read one after another as number entry asks for them. Compared after
//     every line: the line's bytes, how it ended, the cursor, insert mode, the pending group,
//     every byte written (bells included), the output column and the bytes of input taken.
//   byte 0, bit 0 set: text on redirected output, in runs against byte by byte, from the column
//     in byte 1. Compared: every byte written and the column after.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "support/fast_path_runs.h"

namespace {

using namespace kestrel::testing;

void CompareLines(std::string_view input, size_t block_size) {
  std::vector<LineOutcome> plain = ReadLines(LineWay::KeyByKey, input, 1);
  std::vector<LineOutcome> fast = ReadLines(LineWay::Redirected, input, block_size);
  if (fast != plain) std::abort();
}

void CompareText(std::string_view text, uint8_t column) {
  TextOutcome plain = WriteTextOnStream(TextWay::ByteByByte, text, column);
  TextOutcome runs = WriteTextOnStream(TextWay::Runs, text, column);
  if (runs.output != plain.output || runs.column != plain.column) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  uint8_t setting = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((setting & 1) == 0) {
    size_t block = setting >> 1;
    CompareLines(rest, block == 0 ? rest.size() : block);
  } else {
    CompareText(rest.substr(1), static_cast<uint8_t>(rest[0]));
  }
  return 0;
}
