// The other side of a pseudo-terminal for the benchmarks: a thread reads everything the program
// writes, answers its cursor position query, and, when asked to, types each of the dialogue's
// answers once its prompt has appeared.
#pragma once

#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <iterator>
#include <string>
#include <string_view>
#include <thread>

namespace kestrel::bench {

class TerminalPeer {
 public:
  explicit TerminalPeer(bool answer_prompts) : answer_prompts_(answer_prompts) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    openpty(&master_, &slave_, nullptr, nullptr, &size);
    reader_ = std::thread([this] { Drain(); });
  }
  ~TerminalPeer() {
    close(slave_);  // the reader's next read fails, and it ends
    reader_.join();
    close(master_);
  }
  TerminalPeer(const TerminalPeer&) = delete;
  TerminalPeer& operator=(const TerminalPeer&) = delete;

  int slave() const { return slave_; }

 private:
  void Answer(std::string_view bytes) { (void)!write(master_, bytes.data(), bytes.size()); }

  void Drain() {
    static constexpr std::string_view kAnswers[] = {"3\r", "7\r", "5\r"};
    static constexpr size_t kKept = 16;  // longer than anything looked for, split across reads
    size_t answered = 0;
    std::string seen;
    char buffer[65536];
    for (;;) {
      ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) return;
      seen.append(buffer, static_cast<size_t>(got));
      if (seen.find("\x1b[6n") != std::string::npos) {
        Answer("\x1b[1;1R");
        seen.clear();
      }
      if (answer_prompts_ && answered < std::size(kAnswers) &&
          seen.find("GIRIN? ") != std::string::npos) {
        Answer(kAnswers[answered++]);
        seen.clear();
      }
      if (seen.size() > kKept) seen.erase(0, seen.size() - kKept);
    }
  }

  bool answer_prompts_;
  int master_ = -1;
  int slave_ = -1;
  std::thread reader_;
};

}  // namespace kestrel::bench
