// A key source for tests: bytes typed ahead in batches, with pauses between them.
#pragma once

#include <deque>
#include <string_view>

#include "ports/key_source.h"

namespace kestrel::testing {

class ScriptedKeys final : public KeySource {
 public:
  // Appends bytes that arrive together, as one burst of typing or a pasted text.
  void Type(std::string_view bytes);
  // Appends a pause: a read that would not wait (or waits briefly) sees nothing there once;
  // a read that waits for good goes past it.
  void Pause();

  // The next byte; -1 at a pause when timeout_ms >= 0; when nothing is left, -1 for a read
  // with a timeout and -2 (the terminal is gone) for one that would wait for good.
  int ReadByte(int timeout_ms) override;
  // Drops every byte up to the next pause (the ones typed ahead).
  void DiscardInput() override;

  bool Empty() const { return script_.empty(); }
  int reads = 0;
  int discards = 0;

 private:
  static constexpr int kPause = -1;
  std::deque<int> script_;
};

}  // namespace kestrel::testing
