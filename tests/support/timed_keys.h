// SPDX-License-Identifier: MIT
// The one key source of the tests: a terminal's input bytes played from a script, with gaps in
// simulated time, so that no test sleeps.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string_view>

#include "ports/key_source.h"

namespace kestrel::testing {

class TimedKeySource final : public KeySource {
 public:
  // A gap of ms before the next byte.
  struct Gap {
    int ms;
  };

  TimedKeySource& Bytes(std::string_view bytes) {
    for (char c : bytes) steps_.push_back({static_cast<uint8_t>(c), 0});
    return *this;
  }
  TimedKeySource& Byte(uint8_t byte) {
    steps_.push_back({byte, 0});
    return *this;
  }
  TimedKeySource& Pause(int ms) {
    steps_.push_back({-1, ms});
    return *this;
  }

  // A negative timeout waits out any gap; a timeout of 0 never gets past one. At the end of the
  // script the terminal is gone, so a test that reads too far ends instead of hanging.
  int ReadByte(int timeout_ms) override {
    ++reads_;
    while (!steps_.empty() && steps_.front().byte < 0) {
      Step& gap = steps_.front();
      if (timeout_ms >= 0 && gap.gap_ms > timeout_ms) {
        gap.gap_ms -= timeout_ms;
        return -1;
      }
      steps_.pop_front();
    }
    if (steps_.empty()) return -2;
    int byte = steps_.front().byte;
    steps_.pop_front();
    return byte;
  }

  // Drops what has arrived: the bytes before the next gap.
  void DiscardInput() override {
    ++discards_;
    while (!steps_.empty() && steps_.front().byte >= 0) steps_.pop_front();
  }

  bool Exhausted() const { return steps_.empty(); }
  int reads() const { return reads_; }
  int discards() const { return discards_; }

 private:
  struct Step {
    int byte;
    int gap_ms;
  };
  std::deque<Step> steps_;
  int reads_ = 0;
  int discards_ = 0;
};

}  // namespace kestrel::testing
