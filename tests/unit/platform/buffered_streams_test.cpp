// SPDX-License-Identifier: MIT
// The real standard streams against the one-byte-at-a-time reference: whole dialogues whose
// output goes through the gathering sink into a file, and whose input comes from a file or a
// pipe, give exactly the bytes of the same dialogue on in-memory streams.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/streams.h"
#include "program/dialogue.h"
#include "support/recording_screen.h"
#include "support/runtime_rig.h"
#include "terminal_encoding/flushing_source.h"

namespace kestrel {
namespace {

struct Outcome {
  std::string output;
  int exit_code = -1;
  bool operator==(const Outcome&) const = default;
};

Outcome RunDialogueToTheEnd(Runtime& rt) {
  Outcome outcome;
  outcome.exit_code = testing::RunToTheEnd([&] { RunDialogue(rt); }).value_or(-1);
  return outcome;
}

// Every byte handed on by itself, as the program wrote before output was gathered.
Outcome Reference(const std::string& input) {
  testing::RuntimeRig s(input);
  Outcome outcome = RunDialogueToTheEnd(s.rt);
  outcome.output = s.output.bytes;
  return outcome;
}

std::string ReadAll(int fd) {
  std::string contents;
  char block[65536];
  lseek(fd, 0, SEEK_SET);
  for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;) contents.append(block, n);
  return contents;
}

int TempFile(const std::string& contents) {
  char path[] = "/tmp/kestrel-streams-XXXXXX";
  int fd = mkstemp(path);
  unlink(path);
  EXPECT_EQ(write(fd, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
  lseek(fd, 0, SEEK_SET);
  return fd;
}

enum class Feed { File, Pipe };

// The same dialogue on the descriptors the program uses: output gathered into a file, input
// from a file or from a pipe that a thread fills.
Outcome Buffered(const std::string& input, Feed feed) {
  int output_fd = TempFile("");
  int input_fd = -1;
  std::thread feeder;
  if (feed == Feed::File) {
    input_fd = TempFile(input);
  } else {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    input_fd = fds[0];
    feeder = std::thread([fd = fds[1], &input] {
      for (size_t done = 0; done < input.size();) {
        ssize_t n = write(fd, input.data() + done, input.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      close(fd);
    });
  }
  Outcome outcome;
  {
    DescriptorSink sink(output_fd);
    DescriptorSource source(input_fd, &sink);
    EXPECT_EQ(source.mode(),
              feed == Feed::Pipe ? DescriptorSource::Mode::Peek : DescriptorSource::Mode::File);
    testing::RuntimeRig rig;
    rig.rt.out.sink = &sink;
    rig.rt.keys.stream = &source;
    outcome = RunDialogueToTheEnd(rig.rt);
    EXPECT_EQ(sink.failure(), 0);
  }
  // The rest of the input stays where it was, so the feeder can finish.
  if (feeder.joinable()) {
    char drain[65536];
    while (read(input_fd, drain, sizeof drain) > 0) {
    }
    feeder.join();
  }
  outcome.output = ReadAll(output_fd);
  close(output_fd);
  close(input_fd);
  return outcome;
}

std::string Repeat(const std::string& part, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += part;
  return text;
}

std::string Garbage(unsigned seed, size_t size) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

struct StreamCase {
  const char* name;
  std::string input;
};

const StreamCase kCases[] = {
    {"ThreeAnswers", "3\r\n7\r\n5\r\n"},
    {"EndsEarly", "3\r\n"},
    {"NoInput", ""},
    {"BreakInSecond", "1\r\n2\x03"},
    {"RejectionsAndMessages", "12X\r\n1E39\r\n1.5%\r\n,1\r\n\"2\"\r\n4\r\n5\r\n6\r\n"},
    {"EditingBytes",
     "12\x1d\x1d\x12"
     "9\r\x1b"
     "5\x15"
     "7\r1\t2\x0b\x08\x05\r"},
    {"ZeroBytesAndBells", std::string("1\0\x07"
                                      "2\r\n\x10\r\n3\r\n",
                                      12)},
    {"TabsAndPageControls",
     "\t1\x0c\r\n\x0b"
     "2\r\n3\t\r\n"},
    {"LineFarOverTheLimit", Repeat(" ", 5000) + "7\r\n8\r\n9\r\n"},
    {"OutputOverManyBuffers", Repeat("12X\r\n", 5000) + "1\r\n2\r\n3\r\n"},
    {"InputOverManyBlocks", Repeat("1234567", 40000) + "\r\n2\r\n3\r\n"},
    {"Garbage", Garbage(20261223, 20000)},
    // Runs of characters and line feeds taken from the block at once, the refused groups'
    // bells counted: a line that stops one short of the limit, and insert mode near it.
    {"ShortLinesOverTheLimit", Repeat("12\n", 300) + "\r\n1\r\n2\r\n3\r\n"},
    {"InsertNearTheLimit", Repeat("ab", 120) + "\x1d\x1d\x1d\x12" + Repeat("xyz\n", 10) + "\x12" +
                               Repeat("q", 40) + "\n\x12" + Repeat("\x01r", 30) +
                               "\r\n1\r\n2\r\n3\r\n"},
    // Lines taken whole from the block: empty, one group exactly, one character over it, a bare
    // line end, a control character inside, and insert mode left on by the line before.
    {"WholeLines",
     "\r\n\r\r1234567890123456\r\n12345678901234567\r\n\n\n1\t2\r\n"
     "\x12"
     "1\r\n\x12\r7\r\n8\r\n9\r\n"},
};

class BufferedStreams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(BufferedStreams, GiveTheBytesOfTheOneByteReference) {
  const std::string& input = GetParam().input;
  Outcome reference = Reference(input);
  EXPECT_EQ(Buffered(input, Feed::File), reference) << "from a file";
  EXPECT_EQ(Buffered(input, Feed::Pipe), reference) << "from a pipe";
}

INSTANTIATE_TEST_SUITE_P(Streams, BufferedStreams, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A sink that cannot write keeps the first error and takes everything after it without a word.
TEST(DescriptorSink, KeepsTheFirstErrorAndDropsTheRest) {
  int fd = open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  DescriptorSink sink(fd);
  sink.PutRun(reinterpret_cast<const uint8_t*>("abc"), 3);
  EXPECT_EQ(sink.failure(), 0);  // nothing written yet
  sink.Flush();
  EXPECT_EQ(sink.failure(), ENOSPC);
  close(fd);
  for (int i = 0; i < 200000; ++i) sink.Put('x');  // more than a buffer: no write, no change
  sink.Flush();
  EXPECT_EQ(sink.failure(), ENOSPC);
}

// Whatever is gathered goes out at a flush, a single byte too, and bytes put one at a time and
// in runs of each size the sink moves in its own way come out in order, also when a run ends
// exactly at the end of the buffer or when bytes put one at a time fill it. The runs are
// copied into blocks of their own size, so that a move past a run's end shows under the
// sanitizers.
TEST(DescriptorSink, KeepsEveryByteInOrderAndWritesWhatAFlushFinds) {
  int fd = TempFile("");
  DescriptorSink sink(fd);
  std::string expected;
  uint8_t next = 0;
  auto put_bytes = [&](size_t count) {
    for (size_t i = 0; i < count; ++i, ++next) {
      sink.Put(next);
      expected += static_cast<char>(next);
    }
  };
  auto put_run = [&](size_t count) {
    std::vector<uint8_t> run(count);
    for (uint8_t& byte : run) byte = next++;
    sink.PutRun(run.data(), count);
    expected.append(run.begin(), run.end());
  };
  put_bytes(1);
  sink.Flush();
  EXPECT_EQ(ReadAll(fd), expected);
  for (size_t count : {1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 100}) {
    put_bytes(DescriptorSink::kBufferSize - count);
    put_run(count);
    put_run(count);  // into a buffer just written out
    put_bytes(DescriptorSink::kBufferSize + 1);
    sink.Flush();
    ASSERT_EQ(ReadAll(fd), expected) << count;
  }
  close(fd);
}

// The handler of a signal that ends the run writes out what is gathered, in as many writes as
// it takes, and gives up on a reader that is gone or takes nothing. It comes in with errno as
// the call it interrupted left it.
TEST(DescriptorSink, WritesWhatIsGatheredWhenASignalEndsTheRun) {
  const std::string gathered = Garbage(20261225, 3 * PIPE_BUF + 5);
  auto flush_from_signal = [&](int fd) {
    DescriptorSink sink(fd);
    sink.PutRun(reinterpret_cast<const uint8_t*>(gathered.data()), gathered.size());
    sink.FlushOnEndingSignals();
    errno = EINTR;
    FlushOutputFromSignal();
    // The handlers are left with a sink that outlives the test and has nothing to write.
    static DescriptorSink nothing_gathered(-1);
    nothing_gathered.FlushOnEndingSignals();
  };
  int file = TempFile("");
  flush_from_signal(file);
  EXPECT_EQ(ReadAll(file), gathered);
  close(file);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);  // the reader is gone
  void (*was)(int) = signal(SIGPIPE, SIG_IGN);
  flush_from_signal(fds[1]);
  signal(SIGPIPE, was);
  close(fds[1]);

  ASSERT_EQ(pipe(fds), 0);
  fcntl(fds[1], F_SETFL, O_NONBLOCK);
  while (write(fds[1], gathered.data(), gathered.size()) > 0) {
  }
  fcntl(fds[1], F_SETFL, 0);
  flush_from_signal(fds[1]);  // the reader takes nothing: given up after a while
  close(fds[0]);
  close(fds[1]);
}

// A signal that ends the run leaves standard input as if it had been read a byte at a time:
// a file's offset and a pipe's contents just behind the last byte taken, whatever was read
// ahead.
TEST(DescriptorSource, IsSettledFromASignalJustBehindTheLastByteTaken) {
  const std::string input = "abcdef";
  for (bool pipe_input : {false, true}) {
    for (size_t taken : {1, 3}) {
      int fds[2] = {-1, -1};
      if (pipe_input) {
        ASSERT_EQ(pipe(fds), 0);
        ASSERT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
      } else {
        fds[0] = TempFile(input);
      }
      {
        DescriptorSource source(fds[0]);
        for (size_t i = 0; i < taken; ++i) EXPECT_EQ(source.Get(), input[i]);
        source.SettleOnEndingSignals();
        SettleInputFromSignal();
        // The handlers are left with a source that outlives the test and has nothing read.
        static DescriptorSource nothing_read(-1);
        nothing_read.SettleOnEndingSignals();
      }
      std::string rest(16, '\0');
      if (pipe_input) close(fds[1]);
      rest.resize(static_cast<size_t>(std::max<ssize_t>(read(fds[0], rest.data(), 16), 0)));
      EXPECT_EQ(rest, input.substr(taken)) << (pipe_input ? "pipe, " : "file, ") << taken;
      close(fds[0]);
    }
  }
}

// The screen is written out before a read of the input, which may wait, and not before each
// byte that the input has already read ahead.
TEST(FlushingSource, FlushesTheScreenOnlyBeforeAReadOfTheInput) {
  int fd = TempFile("abc");
  lseek(fd, 0, SEEK_SET);
  DescriptorSource input(fd);
  testing::RecordingScreen screen(25, 80);
  FlushingSource source(input, screen);
  EXPECT_EQ(source.Next(), 'a');
  EXPECT_EQ(screen.flushes, 1);
  EXPECT_EQ(source.Next(), 'b');
  EXPECT_EQ(source.Next(), 'c');
  EXPECT_EQ(screen.flushes, 1);
  EXPECT_EQ(source.Next(), -1);
  EXPECT_EQ(screen.flushes, 2);
  close(fd);
}

}  // namespace
}  // namespace kestrel
