// SPDX-License-Identifier: MIT
// ConvertField against strtof and std::from_chars<float> on the same texts, one set of inputs per
// benchmark family so that the three stand side by side.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "numeric/convert_field.h"

namespace {

// Texts that all three read the same way: plain decimal numbers without blanks or suffixes.
const char* const kShortTexts[] = {"12", "-12", "7",     "100", "0",
                                   "42", "-1",  "65535", "3",   "1000000"};
// 16777217 is 2^24 + 1, halfway between two Singles, so the nearest-even rule gives 16777216.
const char* const kDecimalTexts[] = {"1.5",       "0.1",           "-3.14159", "2.5E-3",
                                     "123456789", "16777217",      "9.99E+8",  "-1.5E-07",
                                     "0.0123456", "3.4028234E+38", "1E-45",    "99999.99"};
// Several of these lie so close to a rounding boundary that late digits decide:
// 1.00000005960464477539062500001 is just above the midpoint between 1 and the next Single and
// rounds up, while 3.4028235677973364E+38 is just below the point where rounding would overflow.
const char* const kLongTexts[] = {"123456789012345678901234567890",
                                  "3.4028235677973364E+38",
                                  "0.33333333333333333333",
                                  "1.00000005960464477539062500001",
                                  "7.006492321624085354618647916449580656E-46",
                                  "-2.718281828459045235360287"};

// The two vectors run in parallel: lengths[i] belongs to texts[i]. The lengths are measured ahead
// so that BM_FromChars, which needs an end pointer, does not time strlen. The texts are pointers
// to string literals, not copies.
struct Inputs {
  std::vector<const char*> texts;
  std::vector<size_t> lengths;
};

// Taking the array by reference lets n be deduced, so sets of different sizes (10, 12 and 6 texts)
// share this function.
template <size_t n>
Inputs MakeInputs(const char* const (&texts)[n]) {
  Inputs inputs;
  for (const char* text : texts) {
    inputs.texts.push_back(text);
    inputs.lengths.push_back(std::strlen(text));
  }
  return inputs;
}

// The order here must match kNames in SetLabel and the range registered below; the index is not
// checked.
const Inputs& InputSet(int index) {
  static const Inputs kSets[] = {MakeInputs(kShortTexts), MakeInputs(kDecimalTexts),
                                 MakeInputs(kLongTexts)};
  return kSets[index];
}

void SetLabel(benchmark::State& state) {
  static const char* const kNames[] = {"short", "decimal", "long"};
  state.SetLabel(kNames[state.range(0)]);
  // Counts texts, not passes over the set: 1000 iterations of the short set are 10000 items. The
  // callers do this after their loops, when the iteration count is final.
  state.SetItemsProcessed(
      state.iterations() *
      static_cast<int64_t>(InputSet(static_cast<int>(state.range(0))).texts.size()));
}

using Conversion = kestrel::ConversionResult (*)(const uint8_t*, int);

// Both ConvertField variants are called through the same pointer type, so the call costs them
// alike. They get a start position of 0 and no length.
void RunConversion(benchmark::State& state, Conversion convert) {
  const Inputs& inputs = InputSet(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (const char* text : inputs.texts) {
      kestrel::ConversionResult r = convert(reinterpret_cast<const uint8_t*>(text), 0);
      benchmark::DoNotOptimize(r);
    }
  }
  SetLabel(state);
}

void BM_ConvertField(benchmark::State& state) { RunConversion(state, kestrel::ConvertField); }

// The full reading alone, without the short way for plain numbers: what the short way saves.
void BM_ConvertFieldInFull(benchmark::State& state) {
  RunConversion(state, kestrel::ConvertFieldInFull);
}

void BM_Strtof(benchmark::State& state) {
  const Inputs& inputs = InputSet(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (const char* text : inputs.texts) {
      char* end = nullptr;
      float value = std::strtof(text, &end);
      benchmark::DoNotOptimize(value);
      benchmark::DoNotOptimize(end);
    }
  }
  SetLabel(state);
}

void BM_FromChars(benchmark::State& state) {
  const Inputs& inputs = InputSet(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (size_t i = 0; i < inputs.texts.size(); ++i) {
      // from_chars leaves the value untouched when it fails, so it is set beforehand to keep the
      // read below defined.
      float value = 0;
      std::from_chars_result r =
          std::from_chars(inputs.texts[i], inputs.texts[i] + inputs.lengths[i], value);
      benchmark::DoNotOptimize(value);
      benchmark::DoNotOptimize(r);
    }
  }
  SetLabel(state);
}

// DenseRange includes both ends, so each family runs on sets 0, 1 and 2.
BENCHMARK(BM_ConvertField)->DenseRange(0, 2);
BENCHMARK(BM_ConvertFieldInFull)->DenseRange(0, 2);
BENCHMARK(BM_Strtof)->DenseRange(0, 2);
BENCHMARK(BM_FromChars)->DenseRange(0, 2);

}  // namespace

BENCHMARK_MAIN();
