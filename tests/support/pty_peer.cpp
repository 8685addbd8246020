// SPDX-License-Identifier: MIT
#include "support/pty_peer.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>
#include <iterator>

namespace kestrel::testing {

PtyPeer::PtyPeer(int rows, int columns) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  // Any early return leaves slave_ at -1, which is how ok() reports the failure; the destructor
  // still closes a master that was opened.
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
  const char* name = ptsname(master_);
  if (name == nullptr) return;
  slave_name_ = name;
  slave_ = open(name, O_RDWR | O_NOCTTY);
  if (slave_ < 0) return;
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(slave_, TIOCSWINSZ, &size);
}

PtyPeer::~PtyPeer() {
  CloseSlave();
  if (master_ >= 0) close(master_);
}

void PtyPeer::CloseSlave() {
  if (slave_ >= 0) close(slave_);
  slave_ = -1;
}

bool PtyPeer::Type(std::string_view keys) {
  while (!keys.empty()) {
    // A write may take only part of the keys; the loop goes on with the rest, and repeats a call
    // that a signal cut short.
    ssize_t done = write(master_, keys.data(), keys.size());
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    keys.remove_prefix(static_cast<size_t>(done));
  }
  return true;
}

// Makes at most one read, of up to 65536 bytes. True means only that the terminal is still there:
// a timeout or an interrupted call also returns true with nothing added.
bool PtyPeer::ReadAvailable(std::chrono::milliseconds wait) {
  pollfd ready{master_, POLLIN, 0};
  int polled = poll(&ready, 1, static_cast<int>(wait.count()));
  if (polled < 0) return errno == EINTR;
  if (polled == 0) return true;
  char buffer[65536];
  ssize_t got = read(master_, buffer, sizeof buffer);
  if (got < 0) return errno == EINTR || errno == EAGAIN;
  if (got == 0) return false;
  received_.append(buffer, static_cast<size_t>(got));
  return true;
}

// Searches before looking at the clock, so text that has already come is found even with a
// deadline of 0. Searching all of received_ also finds text split across reads.
bool PtyPeer::ReadUntil(std::string_view text, std::chrono::milliseconds deadline) {
  auto end = std::chrono::steady_clock::now() + deadline;
  while (received_.find(text) == std::string::npos) {
    // Each wait gets only the time left, so output that keeps trickling in cannot extend the
    // deadline.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (!ReadAvailable(left)) return false;
  }
  return true;
}

std::string PtyPeer::Take() {
  std::string all;
  all.swap(received_);
  return all;
}

void PtyPeer::KeepLast(size_t count) {
  if (received_.size() > count) received_.erase(0, received_.size() - count);
}

termios PtyPeer::Settings() const {
  termios settings{};
  tcgetattr(slave_, &settings);
  return settings;
}

// Compares the flags and control characters field by field; line speeds are not compared.
bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

AnsweringPeer::AnsweringPeer(bool answer_prompts) : answer_prompts_(answer_prompts) {
  // Started in the body, when pty_ and answer_prompts_ are already constructed, because Drain uses
  // both at once.
  reader_ = std::thread([this] { Drain(); });
}

AnsweringPeer::~AnsweringPeer() {
  pty_.CloseSlave();  // the reader's next read fails, and it ends
  // The thread uses pty_, so it must have ended before the members are destroyed.
  reader_.join();
}

void AnsweringPeer::Drain() {
  static constexpr std::string_view kAnswers[] = {"3\r", "7\r", "5\r"};
  static constexpr size_t kKept = 16;  // longer than anything looked for, split across reads
  size_t answered = 0;
  for (;;) {
    if (!pty_.ReadAvailable(std::chrono::milliseconds(-1))) return;
    const std::string& seen = pty_.received();
    if (seen.find("\x1b[6n") != std::string::npos) {
      pty_.Type("\x1b[1;1R");
      pty_.Take();
    }
    if (answer_prompts_ && answered < std::size(kAnswers) &&
        seen.find("GIRIN? ") != std::string::npos) {
      pty_.Type(kAnswers[answered++]);
      // Forgets the answered prompt. Its 7 bytes could otherwise survive in the 16 kept below, be
      // found again after the next read and use up the next answer.
      pty_.Take();
    }
    pty_.KeepLast(kKept);
  }
}

}  // namespace kestrel::testing
