// SPDX-License-Identifier: MIT
// The byte streams the console reads and writes: standard output and standard input as the
// run-time sees them, whatever lies behind them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrel {

// Where redirected output goes, in the order of the calls. What a sink gathers reaches the
// system at the latest when it is flushed.
class ByteSink {
 public:
  virtual void Put(uint8_t byte) = 0;
  virtual void PutRun(const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) Put(bytes[i]);
  }
  // Hands everything gathered to the system; called before the program waits and at the end.
  virtual void Flush() {}
  // The error number of the first write that failed for good, 0 while none has.
  virtual int failure() const { return 0; }

 protected:
  // Never deleted through this interface; a sink on a frame (number entry's recording) then
  // needs no destructor, which a frame that the end of a run jumps over must not have.
  ~ByteSink() = default;
};

// Where redirected input comes from. Get returns the next byte, or -1 at the end of the input.
// Next does the same, taking a byte the source has already read ahead without a call.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  int Next() { return next_ != end_ ? *next_++ : Get(); }
  // The bytes read ahead and not taken yet, [ReadAhead(), ReadAheadEnd()): a caller may look at
  // them and take the first `count` with Skip, without a call per byte.
  const uint8_t* ReadAhead() const { return next_; }
  const uint8_t* ReadAheadEnd() const { return end_; }
  void Skip(size_t count) { next_ += count; }
  virtual int Get() = 0;
  // At the end of the run: hands back what was read ahead but not taken, where that can be done.
  virtual void GiveBackUnread() {}

 protected:
  // The bytes read ahead and not taken yet, for a source that reads ahead.
  const uint8_t* next_ = nullptr;
  const uint8_t* end_ = nullptr;
};

}  // namespace kestrel
