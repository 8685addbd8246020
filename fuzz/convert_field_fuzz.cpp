// SPDX-License-Identifier: MIT
// libFuzzer target for ConvertField: any typed line, converted field by field as number entry
// does, with the invariants that every conversion must keep, and the same result from the full
// reading alone (without the short way for plain numbers).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "numeric/convert_field.h"

namespace {

constexpr size_t kMaxLine = 255;  // what line entry can hold
constexpr int kMaxFields = 64;

void Check(bool condition) {
  if (!condition) std::abort();
}

uint8_t UpperCase(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

void CheckResult(const uint8_t* line, int length, int start, const kestrel::ConversionResult& r) {
  using kestrel::ConversionError;
  Check(r.error == ConversionError::None || r.error == ConversionError::Overflow ||
        r.error == ConversionError::TypeMismatch);
  if (r.error != ConversionError::None) return;
  Check(!std::isinf(r.value) && !std::isnan(r.value));
  Check(r.position >= start && r.position <= length);
  Check(r.next < 'a' || r.next > 'z');
  if (r.next == 0) {
    Check(r.position == length);
  } else {
    Check(r.position > start && r.next == UpperCase(line[r.position - 1]));
  }
}

// The line in a heap block of exactly its size plus the terminating zero, so that the address
// sanitizer sees any read beyond it.
std::unique_ptr<uint8_t[]> MakeLine(const uint8_t* data, size_t size, int prefix_blanks,
                                    int& length) {
  size_t used = 0;
  while (used < size && used < kMaxLine && data[used] != 0) ++used;
  length = static_cast<int>(used) + prefix_blanks;
  auto line = std::make_unique<uint8_t[]>(static_cast<size_t>(length) + 1);
  std::memset(line.get(), ' ', static_cast<size_t>(prefix_blanks));
  std::memcpy(line.get() + prefix_blanks, data, used);
  line[static_cast<size_t>(length)] = 0;
  return line;
}

bool SameResult(const kestrel::ConversionResult& a, const kestrel::ConversionResult& b) {
  if (a.error != b.error) return false;
  return a.error != kestrel::ConversionError::None ||
         (std::memcmp(&a.value, &b.value, sizeof a.value) == 0 && a.next == b.next &&
          a.position == b.position);
}

}  // namespace

// A blank in front of the line changes nothing but the position.
void CheckBlankInFront(const uint8_t* data, size_t size, const kestrel::ConversionResult& first) {
  int length = 0;
  std::unique_ptr<uint8_t[]> blanked = MakeLine(data, size, 1, length);
  kestrel::ConversionResult b = kestrel::ConvertField(blanked.get(), 0);
  if (first.error == kestrel::ConversionError::None) b.position -= 1;
  Check(SameResult(b, first));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int length = 0;
  std::unique_ptr<uint8_t[]> line = MakeLine(data, size, 0, length);
  int position = 0;
  for (int field = 0; field < kMaxFields; ++field) {
    kestrel::ConversionResult r = kestrel::ConvertField(line.get(), position);
    CheckResult(line.get(), length, position, r);
    Check(SameResult(r, kestrel::ConvertFieldInFull(line.get(), position)));
    if (field == 0) CheckBlankInFront(data, size, r);
    if (r.error != kestrel::ConversionError::None || r.next != ',') break;
    position = r.position;
  }
  return 0;
}
