// SPDX-License-Identifier: MIT
// The redirected streams on real pipes and files of the system (under wine in the tests): no
// byte past the last one taken is consumed, output waits for nothing and loses nothing, and a
// reader gone is reported as such.
#include "windows/handle_streams.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace kestrel::windows {
namespace {

// Owns both ends of an anonymous pipe; a test may close either end early, and the destructor
// closes what is left.
struct Pipe {
  Pipe() { EXPECT_TRUE(CreatePipe(&read, &write, nullptr, 0)); }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  void Send(const std::string& bytes) const {
    DWORD written = 0;
    ASSERT_TRUE(
        WriteFile(write, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    ASSERT_EQ(written, bytes.size());
  }
  std::string ReadAll() {
    // ReadFile reports the end of a pipe only once its write end is closed; with it still open,
    // the loop below would block after the last byte.
    CloseWrite();
    std::string all;
    char part[4096];
    DWORD got = 0;
    while (ReadFile(read, part, sizeof part, &got, nullptr) && got > 0) all.append(part, got);
    return all;
  }
  void CloseRead() {
    if (read != nullptr) CloseHandle(read);
    // Cleared so that a later call, or the destructor, does not close the handle twice.
    read = nullptr;
  }
  void CloseWrite() {
    if (write != nullptr) CloseHandle(write);
    write = nullptr;
  }
  HANDLE read = nullptr;
  HANDLE write = nullptr;
};

// Takes bytes up to and with the n-th carriage return and line feed, as the dialogue takes its
// answers.
std::string TakeLines(HandleSource& source, int n) {
  std::string taken;
  while (n > 0) {
    int byte = source.Next();
    // A negative value is the end of the input, so fewer than n lines may come back.
    if (byte < 0) break;
    taken += static_cast<char>(byte);
    if (byte == '\n') --n;
  }
  return taken;
}

class CountingSink final : public ByteSink {
 public:
  void Put(uint8_t) override {}
  void Flush() override { ++flushes; }
  // Atomic because the reader thread counts while the test thread polls.
  std::atomic<int> flushes{0};
};

TEST(HandleSource, APipeIsPeekedAndKeepsWhatWasNotTaken) {
  Pipe pipe;
  pipe.Send("3\r\n7\r\nthe rest\r\n");
  HandleSource source(pipe.read);
  ASSERT_EQ(source.mode(), HandleSource::Mode::Peek);
  EXPECT_EQ(TakeLines(source, 2), "3\r\n7\r\n");
  // The mode is checked again after reading, since a source may change it on the way; the bytes
  // alone would not show that.
  EXPECT_EQ(source.mode(), HandleSource::Mode::Peek) << "read one byte at a time instead";
  // Must come before the pipe is read directly, so that anything the source still holds is handed
  // back first.
  source.GiveBackUnread();
  EXPECT_EQ(pipe.ReadAll(), "the rest\r\n");
}

// The output is flushed before the reader waits: only once it has been does the writer write,
// so the reader must have waited for it.
TEST(HandleSource, AnEmptyPipeIsWaitedForWithTheOutputFlushedFirst) {
  Pipe pipe;
  CountingSink output;
  HandleSource source(pipe.read, &output);
  std::string taken;
  std::thread reader([&] { taken = TakeLines(source, 1); });
  // Bounded to 10000 sleeps, so a source that never flushes fails the check below instead of
  // hanging the test.
  for (int i = 0; i < 10000 && output.flushes.load() == 0; ++i) Sleep(1);
  // Not an ASSERT: returning here would destroy a thread not yet joined, which terminates the
  // program.
  EXPECT_GE(output.flushes.load(), 1);
  pipe.Send("5\r\nafter");
  pipe.CloseWrite();
  reader.join();
  EXPECT_EQ(taken, "5\r\n");
  source.GiveBackUnread();
  std::string rest;
  char part[16];
  DWORD got = 0;
  while (ReadFile(pipe.read, part, sizeof part, &got, nullptr) && got > 0) rest.append(part, got);
  EXPECT_EQ(rest, "after");
}

TEST(HandleSource, APipeEndsWhenItsWriterIsGone) {
  Pipe pipe;
  pipe.Send("12");
  pipe.CloseWrite();
  HandleSource source(pipe.read);
  EXPECT_EQ(source.Next(), '1');
  EXPECT_EQ(source.Next(), '2');
  EXPECT_EQ(source.Next(), -1);
  // Asked a second time because the end has to stay the end.
  EXPECT_EQ(source.Next(), -1);
}

TEST(HandleSource, AFileIsReadInBlocksAndItsPositionPutBack) {
  char directory[MAX_PATH];
  char path[MAX_PATH];
  ASSERT_NE(GetTempPathA(sizeof directory, directory), 0u);
  ASSERT_NE(GetTempFileNameA(directory, "kst", 0, path), 0u);
  // GetTempFileNameA has already created the file, hence CREATE_ALWAYS; closing the handle deletes
  // it.
  HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const std::string content = "1\r\n2\r\nXYZ";
  DWORD written = 0;
  ASSERT_TRUE(
      WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr));
  // Writing left the position behind the last byte, where the source would find nothing to read.
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  HandleSource source(file);
  ASSERT_EQ(source.mode(), HandleSource::Mode::File);
  EXPECT_EQ(TakeLines(source, 2), "1\r\n2\r\n");
  source.GiveBackUnread();
  LARGE_INTEGER zero{};
  LARGE_INTEGER position{};
  ASSERT_TRUE(SetFilePointerEx(file, zero, &position, FILE_CURRENT));
  // Two answers of three bytes each were taken, so the position is 6, at the X, although the file
  // has 9 bytes.
  EXPECT_EQ(position.QuadPart, 6);
  CloseHandle(file);
}

TEST(HandleSink, WritesEveryByteInOrderThroughAFullPipe) {
  Pipe pipe;
  std::string expected;
  for (int i = 0; i < 300000; ++i) expected += static_cast<char>('A' + i % 26);
  std::string received;
  // The reader has to run alongside the writer: a pipe holds a limited amount, and a write to a
  // full one blocks until someone reads.
  std::thread reader([&] {
    char part[1000];
    DWORD got = 0;
    while (ReadFile(pipe.read, part, sizeof part, &got, nullptr) && got > 0)
      received.append(part, got);
  });
  {
    HandleSink sink(pipe.write);
    // The first 1000 bytes go as one run and the rest singly, so the order between the two ways of
    // writing is checked too.
    sink.PutRun(reinterpret_cast<const uint8_t*>(expected.data()), 1000);
    for (size_t i = 1000; i < expected.size(); ++i) sink.Put(static_cast<uint8_t>(expected[i]));
    sink.Flush();
    EXPECT_EQ(sink.failure(), 0);
  }
  // The reader's loop ends only when the write end closes; joining first would wait forever.
  pipe.CloseWrite();
  reader.join();
  EXPECT_EQ(received, expected);
}

TEST(HandleSink, AReaderGoneIsThatFailureAndLaterOutputIsDropped) {
  Pipe pipe;
  pipe.CloseRead();
  HandleSink sink(pipe.write);
  sink.PutRun(reinterpret_cast<const uint8_t*>("12345"), 5);
  sink.Flush();
  EXPECT_EQ(sink.failure(), ReaderGoneFailure());
  // Output after the failure must leave the first code in place.
  sink.Put('6');
  sink.Flush();
  EXPECT_EQ(sink.failure(), ReaderGoneFailure());
}

TEST(HandleSink, AnInvalidHandleFailsWithTheSystemsCode) {
  HandleSink sink(INVALID_HANDLE_VALUE);
  sink.Put('x');
  sink.Flush();
  EXPECT_EQ(sink.failure(), static_cast<int>(ERROR_INVALID_HANDLE));
}

}  // namespace
}  // namespace kestrel::windows
