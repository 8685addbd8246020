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
//   byte 0, bits 0 and 1 set to 01: text on redirected output, in runs against byte by byte,
//     from the column in byte 1. Compared: every byte written and the column after.
//   byte 0, bits 0 and 1 set to 11: number entry after refused lines, prepared against the plain
//     calls; bit 2 leaves out "? ", byte 1 is the first column, each of bytes 2 to 9 chooses the
//     error of one refusal (none, Overflow, Type mismatch), the rest is the prompt. Compared:
//     every byte written and the column after each refusal.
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

void CompareRetries(uint8_t setting, std::string_view rest) {
  constexpr kestrel::MessageId kErrors[] = {0, kestrel::message::kOverflow,
                                            kestrel::message::kTypeMismatch};
  if (rest.size() < 9) return;
  std::vector<kestrel::MessageId> errors;
  for (size_t i = 1; i < 9; ++i) errors.push_back(kErrors[static_cast<uint8_t>(rest[i]) % 3]);
  auto flags = static_cast<uint8_t>((setting >> 2) & 1);
  auto column = static_cast<uint8_t>(rest[0]);
  std::string_view prompt = rest.substr(9);
  if (WriteRetries(RetryWay::Prepared, prompt, flags, column, errors) !=
      WriteRetries(RetryWay::Plain, prompt, flags, column, errors)) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  uint8_t setting = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((setting & 1) == 0) {
    size_t block = setting >> 1;
    CompareLines(rest, block == 0 ? rest.size() : block);
  } else if ((setting & 2) == 0) {
    CompareText(rest.substr(1), static_cast<uint8_t>(rest[0]));
  } else {
    CompareRetries(setting, rest);
  }
  return 0;
}
