// SPDX-License-Identifier: MIT
#include "e2e/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace kestrel::testing {
namespace {

// The program the runs start: the one built beside the tests, or the one that
// KESTREL_PROGRAM_UNDER_TEST names (another build of it, such as the Windows program behind a
// script that runs it under wine), whose output must be the same bytes.
const char* ProgramUnderTest() {
  // The lambda runs once, on the first call, and later calls return the same pointer. A variable
  // that is set but empty counts as not set.
  static const char* const program = [] {
    const char* other = std::getenv("KESTREL_PROGRAM_UNDER_TEST");
    return other != nullptr && *other != '\0' ? other : KESTREL_BINARY;
  }();
  return program;
}

// mkstemp replaces the X's in `path` with a unique name, and the caller must unlink the file. A
// write may take only part of the data, so the loop continues from `done`.
std::string WriteTempFile(const std::string& contents) {
  char path[] = "/tmp/kestrel-e2e-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  size_t done = 0;
  while (done < contents.size()) {
    ssize_t n = write(fd, contents.data() + done, contents.size() - done);
    if (n <= 0) throw std::runtime_error("write failed");
    done += static_cast<size_t>(n);
  }
  close(fd);
  return path;
}

// Returns the program's end of its input, or -1 for none. For pipes, sockets and FIFOs
// `pipe_writer` receives the end that RunKestrel feeds; `temp_path` is set only for what this
// function created and RunKestrel must remove.
int OpenInput(const RunSetup& setup, std::string& temp_path, int& pipe_writer) {
  switch (setup.input_kind) {
    case InputKind::File:
      if (setup.input_path.empty()) temp_path = WriteTempFile(setup.input);
      return open(setup.input_path.empty() ? temp_path.c_str() : setup.input_path.c_str(),
                  O_RDONLY);
    case InputKind::Pipe:
    case InputKind::NonBlockingPipe: {
      int fds[2];
      if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
      pipe_writer = fds[1];
      // The flag belongs to the open file description, so the program inherits it through fork and
      // dup2. The write end has its own description and still blocks, which FeedPipe relies on.
      if (setup.input_kind == InputKind::NonBlockingPipe)
        fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
      return fds[0];
    }
    case InputKind::Socket:
    case InputKind::NonBlockingSocket: {
      int fds[2];
      if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        throw std::runtime_error("socketpair failed");
      pipe_writer = fds[1];
      if (setup.input_kind == InputKind::NonBlockingSocket)
        fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
      return fds[0];
    }
    case InputKind::Fifo: {
      // Both ends open before the program starts, so that it never sees a FIFO without writer.
      char dir[] = "/tmp/kestrel-fifo-XXXXXX";
      if (mkdtemp(dir) == nullptr) throw std::runtime_error("mkdtemp failed");
      temp_path = std::string(dir) + "/fifo";
      if (mkfifo(temp_path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
      // The order matters: a plain read-only open would wait forever for a writer that this same
      // thread opens next. O_NONBLOCK returns at once, the writer then finds a reader, and the
      // flag is cleared so that the program's reads block as usual.
      int reader = open(temp_path.c_str(), O_RDONLY | O_NONBLOCK);
      pipe_writer = open(temp_path.c_str(), O_WRONLY);
      fcntl(reader, F_SETFL, fcntl(reader, F_GETFL) & ~O_NONBLOCK);
      return reader;
    }
    case InputKind::Directory:
      return open("/tmp", O_RDONLY | O_DIRECTORY);
    case InputKind::DevNull:
      return open("/dev/null", O_RDONLY);
    case InputKind::Closed:
      return -1;
  }
  return -1;
}

// Fills a non-blocking pipe to the brim with filler bytes, which the reader drops.
size_t FillPipe(int fd) {
  char block[4096];
  std::memset(block, '~', sizeof block);
  size_t filled = 0;
  for (ssize_t n; (n = write(fd, block, sizeof block)) > 0;) filled += static_cast<size_t>(n);
  // A block of this size goes in whole or not at all, so single bytes take up any space left. With
  // a usual Linux pipe of 65536 bytes, sixteen blocks fit and the result is 65536.
  for (; write(fd, block, 1) == 1;) ++filled;
  return filled;
}

int OpenOutput(const RunSetup& setup, int& capture_reader, std::string& output_path,
               size_t& filler) {
  switch (setup.output_kind) {
    case OutputKind::File:
      // The caller's own file leaves `output_path` empty, so RunKestrel neither reads it back nor
      // deletes it.
      if (!setup.output_path.empty())
        return open(setup.output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      output_path = WriteTempFile("");
      return open(output_path.c_str(), O_WRONLY | O_TRUNC);
    case OutputKind::Capture:
    case OutputKind::PipeClosedAfter:
    case OutputKind::NonBlockingSlowReader:
    case OutputKind::NonBlockingFull: {
      int fds[2];
      if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
      capture_reader = fds[0];
      bool non_blocking = setup.output_kind == OutputKind::NonBlockingSlowReader ||
                          setup.output_kind == OutputKind::NonBlockingFull;
      if (non_blocking) fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
      // Filled before the fork, so that the program's very first write finds no room. The count
      // lets Drain cut off exactly these bytes.
      if (setup.output_kind == OutputKind::NonBlockingFull) filler = FillPipe(fds[1]);
      return fds[1];
    }
    case OutputKind::DevFull:
      return open("/dev/full", O_WRONLY);
    case OutputKind::Closed:
      return -1;
  }
  return -1;
}

// Runs in the forked child and never returns: it becomes the program or ends with 127, the status
// shells use for a command not found. _exit skips the exit handlers and stdio buffers copied from
// the test process.
[[noreturn]] void ExecChild(const RunSetup& setup, int input_fd, int output_fd, int error_fd) {
  // Descriptors 0 and 1 are set up exactly as asked; a closed one stays closed.
  if (input_fd >= 0)
    dup2(input_fd, 0);
  else
    close(0);
  if (output_fd >= 0)
    dup2(output_fd, 1);
  else
    close(1);
  dup2(error_fd, 2);
  // The child also inherited the pipe ends meant for the tests. Were it to keep the writer of its
  // own input, it would never see the end of that input.
  for (int fd = 3; fd < 1024; ++fd) close(fd);
  std::vector<std::string> env = setup.environment;
  if (!setup.preload.empty()) {
    std::string joined = "LD_PRELOAD=";
    for (const std::string& lib : setup.preload) joined += lib + ":";
    // Must come before the pointers are taken below, since growing `env` can move its strings.
    // Libraries a.so and b.so give "LD_PRELOAD=a.so:b.so:".
    env.push_back(joined);
  }
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  // The shell command finds the program as $KESTREL; `arguments` and `program` of the setup play
  // no part here. Preloaded libraries apply to the shell as well.
  if (!setup.shell.empty()) {
    std::string program = std::string("KESTREL=") + ProgramUnderTest();
    envp.insert(envp.begin(), program.data());
    char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"),
                    const_cast<char*>(setup.shell.c_str()), nullptr};
    execve("/bin/sh", argv, envp.data());
    _exit(127);
  }
  std::vector<std::string> arguments = setup.arguments;
  const char* program = setup.program.empty() ? ProgramUnderTest() : setup.program.c_str();
  std::vector<char*> argv{const_cast<char*>(program)};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  execve(program, argv.data(), envp.data());
  _exit(127);
}

void FeedPipe(int fd, const std::string& data, int delay_ms) {
  // The program may exit before reading everything. With the signal ignored, write then returns -1
  // and the loop ends, instead of the whole test process dying.
  signal(SIGPIPE, SIG_IGN);
  std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // Closing gives the program its end of input; empty data comes straight here after the delay.
  close(fd);
}

// Reads the child's output until it closes it, or quits early after `limit` bytes. A slow
// reader takes 512 bytes a millisecond; a full pipe is first drained of its filler.
std::string Drain(int fd, OutputKind kind, size_t limit, size_t filler) {
  bool quit_early = kind == OutputKind::PipeClosedAfter;
  size_t chunk = kind == OutputKind::NonBlockingSlowReader ? 512 : 65536;
  // Leaves the pipe full for a while, so that the program has to wait for room.
  if (kind == OutputKind::NonBlockingFull)
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::string out;
  char buffer[65536];
  for (;;) {
    size_t want = chunk;
    // Never asks for more than the limit still allows: with a limit of 10 and 4 bytes read, the
    // next read asks for 6, and at 10 the loop stops.
    if (quit_early) want = std::min(want, limit - out.size());
    if (want == 0) break;
    ssize_t n = read(fd, buffer, want);
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
    if (kind == OutputKind::NonBlockingSlowReader)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  close(fd);
  // `filler` is 0 for the other kinds. The min keeps substr from throwing when fewer bytes than
  // the filler arrived.
  return out.substr(std::min(filler, out.size()));
}

}  // namespace

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
  std::string contents;
  int fd = open(path.c_str(), O_RDONLY);
  char buffer[65536];
  for (ssize_t n; fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0;)
    contents.append(buffer, static_cast<size_t>(n));
  if (fd >= 0) close(fd);
  return contents;
}

RunResult RunKestrel(const RunSetup& setup) {
  ProgramUnderTest();  // looked up here: the child only reads it
  std::string temp_path;
  int pipe_writer = -1;
  int capture_reader = -1;
  int input_fd = OpenInput(setup, temp_path, pipe_writer);
  std::string output_path;
  size_t filler = 0;
  int output_fd = OpenOutput(setup, capture_reader, output_path, filler);
  int error_pipe[2];
  if (pipe(error_pipe) != 0) throw std::runtime_error("pipe failed");
  // A reader that quits before the program writes at all.
  if (setup.output_kind == OutputKind::PipeClosedAfter && setup.read_before_close == 0) {
    close(capture_reader);
    capture_reader = -1;
  }

  pid_t pid = fork();
  if (pid == 0) ExecChild(setup, input_fd, output_fd, error_pipe[1]);
  // The parent must drop its copies of the child's ends: a write end left open would keep Drain
  // from ever seeing the end, and an input end left open would keep FeedPipe from noticing that
  // the program is gone.
  if (input_fd >= 0) close(input_fd);
  if (output_fd >= 0) close(output_fd);
  close(error_pipe[1]);

  // Input, output and errors each get a thread, because a pipe holds only so much: feeding
  // everything before reading could leave both sides waiting on full pipes. Each drainer writes
  // its own field of `result`, so no lock is needed.
  std::thread feeder;
  if (pipe_writer >= 0)
    feeder = std::thread(FeedPipe, pipe_writer, setup.input, setup.input_delay_ms);
  RunResult result;
  std::thread drainer;
  if (capture_reader >= 0) {
    drainer = std::thread([&result, capture_reader, &setup, filler] {
      result.output = Drain(capture_reader, setup.output_kind, setup.read_before_close, filler);
    });
  }
  std::thread error_drainer([&result, &error_pipe] {
    result.error_output = Drain(error_pipe[0], OutputKind::Capture, 0, 0);
  });

  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(setup.timeout_seconds);
  int status = 0;
  rusage usage{};
  for (;;) {
    // WNOHANG returns 0 while the program runs, which lets the loop check the deadline. wait4 also
    // reports the resources used by this one child.
    pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      result.timed_out = true;
      kill(pid, SIGKILL);
      // Waits for the killed child, so that no zombie stays behind and `status` is filled in for
      // the lines below.
      wait4(pid, &status, 0, &usage);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The threads use locals of this function by reference, so they are joined before it returns and
  // before `result.output` is read or replaced.
  if (drainer.joinable()) drainer.join();
  if (feeder.joinable()) feeder.join();
  error_drainer.join();
  if (!temp_path.empty()) unlink(temp_path.c_str());
  // The FIFO sits in a directory of its own, which can be removed only once the unlink above has
  // emptied it: "/tmp/kestrel-fifo-ab12CD/fifo" is cut to "/tmp/kestrel-fifo-ab12CD".
  if (setup.input_kind == InputKind::Fifo) rmdir(temp_path.substr(0, temp_path.rfind('/')).c_str());
  if (!output_path.empty()) {
    result.output = ReadFile(output_path);
    unlink(output_path.c_str());
  }
  // A program either exits or is killed by a signal, so just one of the two fields is set here.
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.max_rss_kb = usage.ru_maxrss;
  return result;
}

}  // namespace kestrel::testing
