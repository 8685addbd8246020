// SPDX-License-Identifier: MIT
// The one runtime of the unit tests and the fuzzers: in-memory standard streams, and on request
// a screen and the terminal's keys. Free of GoogleTest.
#pragma once

#include <csetjmp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "program/runtime.h"

namespace kestrel::testing {

class StringSink final : public ByteSink {
 public:
  void Put(uint8_t byte) override { bytes.push_back(static_cast<char>(byte)); }
  std::string_view View() const { return bytes; }
  std::string bytes;
};

class StringSource final : public ByteSource {
 public:
  explicit StringSource(std::string input = {}) : bytes(std::move(input)) {}
  int Get() override { return next < bytes.size() ? static_cast<uint8_t>(bytes[next++]) : -1; }
  std::string bytes;
  size_t next = 0;
};

// ---- The end of the process ------------------------------------------------------------------
// Shut-down ends the run by calling end_process, which must not return. Under test it jumps back
// to the RunToTheEnd that is running: no exception is thrown, so the code under test is built
// exactly as the program's, without exception support. The frames jumped over are the program's,
// which keep nothing that needs a destructor.

namespace detail {
inline std::jmp_buf* end_of_process = nullptr;
inline int exit_code = 0;
}  // namespace detail

[[noreturn]] inline void JumpToTheEnd(int exit_code) {
  if (detail::end_of_process == nullptr) std::abort();  // the end was reached outside RunToTheEnd
  detail::exit_code = exit_code;
  std::longjmp(*detail::end_of_process, 1);
}

// Runs body; the exit code when the run ended in it, nothing when body returned.
template <typename Body>
std::optional<int> RunToTheEnd(Body&& body) {
  std::jmp_buf here;
  std::jmp_buf* const outer = detail::end_of_process;
  detail::end_of_process = &here;
  if (setjmp(here) != 0) {
    detail::end_of_process = outer;
    return detail::exit_code;
  }
  body();
  detail::end_of_process = outer;
  return std::nullopt;
}

// ---- The runtime -----------------------------------------------------------------------------

// Both standard handles redirected to the in-memory streams, as when the program runs between
// files, until the test says otherwise; ready for the dialogue, and with no pause before the key
// wait, so that no test sleeps.
struct RuntimeRig {
  explicit RuntimeRig(std::string input_bytes = {}) : input(std::move(input_bytes)) {
    rt.out.sink = &output;
    rt.keys.stream = &input;
    rt.end_process = JumpToTheEnd;
    rt.key_wait_pause_ns = 0;
    rt.run.ready = true;
  }
  RuntimeRig(const RuntimeRig&) = delete;
  RuntimeRig& operator=(const RuntimeRig&) = delete;

  void Redirect(bool input_redirected, bool output_redirected) {
    rt.routing = DecideRouting(input_redirected, output_redirected);
  }
  // The screen as the terminal, started as start-up starts it, with console output to it.
  void StartScreen(ScreenBackend& screen) {
    rt.screen.backend = &screen;
    Redirect(rt.routing.keys_from_stream, false);
    kestrel::StartScreen(rt.screen);
  }
  // Keys from the terminal, as this key source sends them.
  void TypeOn(KeySource& keys) {
    rt.keys.keyboard = &keys;
    Redirect(false, rt.routing.text_to_stream);
  }

  StringSink output;
  StringSource input;
  Runtime rt;
};

}  // namespace kestrel::testing
