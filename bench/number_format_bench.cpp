// SPDX-License-Identifier: MIT
// FormatSingle against snprintf("%.7G") and std::to_chars(general, 7) on the same inputs.
#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <cstdio>
#include <random>
#include <vector>

#include "numeric/number_format.h"

namespace {

// Number of values in each input set, so one benchmark iteration formats 4096 numbers.
constexpr size_t kInputs = 4096;

// Bit patterns drawn uniformly over all finite Singles: every binary exponent equally often.
std::vector<float> AllFinite() {
  // The fixed seed makes each run format the same bit patterns, so timings from different builds
  // can be compared.
  std::mt19937 random(2026);
  std::vector<float> values;
  while (values.size() < kInputs) {
    const float value = std::bit_cast<float>(static_cast<uint32_t>(random()));
    // NaN fails the first test because it is unequal to itself; infinity fails the second because
    // infinity minus infinity is NaN, not 0. A rejected draw adds nothing, and the loop goes on
    // until the set is full.
    if (value == value && value - value == 0) values.push_back(value);
  }
  return values;
}

// What the dialogue prints: numbers typed by hand, whole or with a few decimals.
std::vector<float> Typed() {
  std::mt19937 random(1009);
  std::uniform_int_distribution<int> digits(1, 9999999);
  std::uniform_int_distribution<int> scale(0, 6);
  std::vector<float> values;
  for (size_t i = 0; i < kInputs; ++i) {
    const float value = static_cast<float>(digits(random));
    float divisor = 1;
    // The scale is drawn once, in the loop's initialiser: 1234567 with scale 3 is divided by 1000
    // and gives about 1234.567.
    for (int s = scale(random); s > 0; --s) divisor *= 10;
    values.push_back((i % 3 == 0 ? -value : value) / divisor);
  }
  return values;
}

// Both sets are built on the first call, which Run makes before its timed loop, so generating them
// is not measured.
const std::vector<float>& Inputs(int64_t set) {
  static const std::vector<float> all_finite = AllFinite();
  static const std::vector<float> typed = Typed();
  return set == 0 ? all_finite : typed;
}

template <typename Format>
void Run(benchmark::State& state, Format format) {
  const std::vector<float>& values = Inputs(state.range(0));
  state.SetLabel(state.range(0) == 0 ? "all finite" : "typed");
  for (auto _ : state) {
    for (float value : values) benchmark::DoNotOptimize(format(value));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
}

void BM_FormatSingle(benchmark::State& state) {
  Run(state, [](float value) { return kestrel::FormatSingle(value); });
}

void BM_Snprintf(benchmark::State& state) {
  Run(state, [](float value) {
    char buffer[32];
    // Mixing the length with a character of the text makes the result depend on both.
    return std::snprintf(buffer, sizeof buffer, "%.7G", static_cast<double>(value)) + buffer[1];
  });
}

void BM_ToChars(benchmark::State& state) {
  Run(state, [](float value) {
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 7);
    return (result.ptr - buffer) + buffer[1];
  });
}

BENCHMARK(BM_FormatSingle)->Arg(0)->Arg(1);
BENCHMARK(BM_Snprintf)->Arg(0)->Arg(1);
BENCHMARK(BM_ToChars)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
