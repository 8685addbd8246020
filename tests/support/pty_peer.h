// SPDX-License-Identifier: MIT
// The terminal's side of a pseudo-terminal, for tests and benchmarks that run the program's
// terminal code (or the program itself) on a terminal of their own.
#pragma once

#include <termios.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <thread>

namespace kestrel::testing {

// A pseudo-terminal of `rows` x `columns`. The peer holds the master side, reads what is written
// to the terminal and types into it; it also holds the terminal side open, for code under test
// that takes a descriptor and to read the terminal's settings, and names it for a child process
// that opens it as its controlling terminal.
class PtyPeer {
 public:
  explicit PtyPeer(int rows = 25, int columns = 80);
  ~PtyPeer();
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  bool ok() const { return slave_ >= 0; }
  int master() const { return master_; }
  int slave() const { return slave_; }
  const std::string& slave_name() const { return slave_name_; }
  // Closes the terminal side: a read on the master then fails once no one else holds it.
  void CloseSlave();

  // Types `keys` into the terminal; false if not all of them went in.
  bool Type(std::string_view keys);
  // Reads until `text` is among what has come since the last Take(), or until the deadline or
  // the end of the terminal; true if it came.
  bool ReadUntil(std::string_view text, std::chrono::milliseconds deadline);
  // Reads what is there now, waiting up to `wait` for it (without limit when negative); false
  // at the end of the terminal.
  bool ReadAvailable(std::chrono::milliseconds wait);
  // What has come since the last Take(), handed over and forgotten.
  std::string Take();
  const std::string& received() const { return received_; }
  // Forgets all but the last `count` bytes that have come, for a reader that keeps up forever.
  void KeepLast(size_t count);

  // The terminal's settings as the terminal side reads them now.
  termios Settings() const;

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slave_name_;
  std::string received_;
};

// Two sets of terminal settings that a program would see as the same.
bool SameSettings(const termios& a, const termios& b);

// A pseudo-terminal whose other side a thread plays: it reads everything written, answers the
// cursor position question with row 1, column 1, and, when asked to, types each of the
// dialogue's answers (3, 7, 5) once its prompt has appeared. For runs in this process that need
// a terminal which keeps up and answers, as the benchmarks do.
class AnsweringPeer {
 public:
  explicit AnsweringPeer(bool answer_prompts);
  ~AnsweringPeer();
  AnsweringPeer(const AnsweringPeer&) = delete;
  AnsweringPeer& operator=(const AnsweringPeer&) = delete;

  int slave() const { return pty_.slave(); }

 private:
  void Drain();

  bool answer_prompts_;
  PtyPeer pty_;
  std::thread reader_;
};

}  // namespace kestrel::testing
