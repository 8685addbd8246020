// A runtime around in-memory streams, for tests of the redirected paths.
#pragma once

#include <string>

#include "program/runtime.h"

namespace kestrel::testing {

class StringSink final : public ByteSink {
 public:
  void Put(uint8_t byte) override { bytes.push_back(static_cast<char>(byte)); }
  std::string bytes;
};

class StringSource final : public ByteSource {
 public:
  explicit StringSource(std::string input = {}) : bytes(std::move(input)) {}
  int Get() override { return next < bytes.size() ? static_cast<uint8_t>(bytes[next++]) : -1; }
  std::string bytes;
  size_t next = 0;
};

// Thrown where the program would end the process.
struct ProcessEnded {
  int exit_code;
};

[[noreturn]] inline void ThrowProcessEnded(int exit_code) { throw ProcessEnded{exit_code}; }

// Both standard handles redirected, as when the program runs between files.
struct StreamRuntime {
  explicit StreamRuntime(std::string input = {}) : input(std::move(input)) {
    rt.standard_output = &output;
    rt.standard_input = &this->input;
    rt.end_process = ThrowProcessEnded;
    rt.run.ready = true;
  }
  StringSink output;
  StringSource input;
  Runtime rt;
};

}  // namespace kestrel::testing
