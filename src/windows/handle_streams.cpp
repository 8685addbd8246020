// SPDX-License-Identifier: MIT
#include "windows/handle_streams.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kestrel::windows {

int ReaderGoneFailure() { return EPIPE; }

namespace {

// A write that found the pipe's reader gone (Windows says the pipe is being closed; wine, for a
// pipe of the host, that it is not connected); every other error is the system's own code.
int FailureOf(DWORD error) {
  if (error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED)
    return ReaderGoneFailure();
  return error == 0 ? static_cast<int>(ERROR_WRITE_FAULT) : static_cast<int>(error);
}

// A pipe in the non-blocking mode takes nothing now and says so by a write of 0 bytes: the
// writer waits a little and tries again, as it waits for room on Linux.
constexpr DWORD kFullPipeWaitMs = 1;

}  // namespace

// ---- Standard output ------------------------------------------------------------------------

void HandleSink::Put(uint8_t byte) {
  size_t length = length_.load(std::memory_order_relaxed);
  if (length == kBufferSize) {
    WriteOut();
    length = 0;
  }
  buffer_[length] = byte;
  length_.store(length + 1, std::memory_order_release);
}

void HandleSink::PutRun(const uint8_t* bytes, size_t count) {
  while (count > 0) {
    size_t length = length_.load(std::memory_order_relaxed);
    if (length == kBufferSize) {
      WriteOut();
      length = 0;
    }
    size_t part = std::min(count, kBufferSize - length);
    std::memcpy(buffer_ + length, bytes, part);
    length_.store(length + part, std::memory_order_release);
    bytes += part;
    count -= part;
  }
}

void HandleSink::Flush() {
  if (length_.load(std::memory_order_relaxed) > 0) WriteOut();
}

void HandleSink::WriteOut() {
  writing_.store(true, std::memory_order_release);
  size_t length = length_.load(std::memory_order_relaxed);
  for (size_t done = 0; done < length && failure_ == 0;) {
    DWORD written = 0;
    DWORD part = static_cast<DWORD>(std::min<size_t>(length - done, 1U << 30));
    if (!WriteFile(handle_, buffer_ + done, part, &written, nullptr)) {
      failure_ = FailureOf(GetLastError());
    } else if (written == 0) {
      Sleep(kFullPipeWaitMs);
    }
    done += written;
  }
  length_.store(0, std::memory_order_release);
  writing_.store(false, std::memory_order_release);
}

void HandleSink::FlushFromEvent() {
  if (writing_.load(std::memory_order_acquire)) return;
  Flush();
}

// ---- Standard input -------------------------------------------------------------------------

HandleSource::HandleSource(Handle handle, ByteSink* before_wait)
    : handle_(handle), before_wait_(before_wait) {
  next_ = end_ = block_;
  DWORD type = GetFileType(handle);
  if (type == FILE_TYPE_DISK) mode_ = Mode::File;
  if (type == FILE_TYPE_PIPE) mode_ = Mode::Peek;
}

namespace {

// One read of up to `count` bytes; 0 at the end of the input or after an error (a pipe whose
// writer is gone ends it too).
size_t ReadSome(Handle handle, uint8_t* into, size_t count) {
  DWORD got = 0;
  if (!ReadFile(handle, into, static_cast<DWORD>(count), &got, nullptr)) return 0;
  return got;
}

}  // namespace

int HandleSource::Get() {
  if (next_ == end_ && Refill() == 0) return -1;
  return *next_++;
}

size_t HandleSource::Refill() {
  if (at_end_) return 0;
  size_t got = 0;
  switch (mode_) {
    case Mode::File:
      got = ReadFileBlock();
      break;
    case Mode::Peek:
      got = PeekPipeBlock();
      break;
    case Mode::Bytes:
      got = ReadOneByte();
      break;
  }
  next_ = block_;
  end_ = block_ + got;
  if (got == 0) at_end_ = true;  // the end stays the end, also for a file that grows
  return got;
}

// A file never keeps the reader waiting.
size_t HandleSource::ReadFileBlock() { return ReadSome(handle_, block_, kBlockSize); }

size_t HandleSource::ReadOneByte() {
  if (before_wait_ != nullptr) before_wait_->Flush();
  return ReadSome(handle_, block_, 1);
}

// Takes `count` bytes out of the pipe that were peeked and have been used; they are there, so
// this never waits for a writer.
bool HandleSource::Consume(size_t count) {
  uint8_t scrap[4096];
  while (count > 0) {
    size_t got = ReadSome(handle_, scrap, std::min(count, sizeof scrap));
    if (got == 0) return false;
    count -= got;
  }
  return true;
}

// The bytes of the block before are all used by now and leave the pipe. With bytes waiting,
// they are peeked without leaving it; with none, one byte is read, which waits for the writer,
// and those that came with it are peeked. A pipe that cannot be peeked (one that is not the
// system's own, as under some emulations) is read one byte per read from then on.
size_t HandleSource::PeekPipeBlock() {
  bool consumed = Consume(static_cast<size_t>(end_ - block_) - consumed_);
  next_ = end_ = block_;
  consumed_ = 0;
  if (!consumed) return 0;
  DWORD waiting = 0;
  if (!PeekNamedPipe(handle_, nullptr, 0, nullptr, &waiting, nullptr)) {
    if (GetLastError() == ERROR_BROKEN_PIPE) return 0;
    mode_ = Mode::Bytes;
    return ReadOneByte();
  }
  size_t start = 0;
  if (waiting == 0) {
    start = consumed_ = ReadOneByte();
    if (start == 0) return 0;
    if (!PeekNamedPipe(handle_, nullptr, 0, nullptr, &waiting, nullptr)) waiting = 0;
  }
  DWORD peeked = 0;
  DWORD room = static_cast<DWORD>(std::min<size_t>(waiting, kBlockSize - start));
  if (room > 0 && !PeekNamedPipe(handle_, block_ + start, room, &peeked, nullptr, nullptr))
    peeked = 0;
  return start + peeked;
}

void HandleSource::GiveBackUnread() {
  if (mode_ == Mode::File && end_ > next_) {
    LARGE_INTEGER back;
    back.QuadPart = -static_cast<LONGLONG>(end_ - next_);
    SetFilePointerEx(handle_, back, nullptr, FILE_CURRENT);
  }
  if (mode_ == Mode::Peek) {
    size_t taken = static_cast<size_t>(next_ - block_);
    if (taken > consumed_) Consume(taken - consumed_);
  }
  next_ = end_ = block_;
  consumed_ = 0;
}

ConsoleHandles ProbeConsoleHandles() {
  DWORD mode = 0;
  ConsoleHandles handles;
  handles.input = GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
  handles.output = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
  return handles;
}

void WriteStreamFailure(const char* stream, int error) {
  char message[256] = {};
  DWORD length = 0;
  if (error == ReaderGoneFailure()) error = ERROR_NO_DATA;
  length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                          static_cast<DWORD>(error), 0, message, sizeof message, nullptr);
  // The system's messages end with a line end (and often a full stop) of their own.
  while (length > 0 && (message[length - 1] == '\n' || message[length - 1] == '\r' ||
                        message[length - 1] == ' ' || message[length - 1] == '.'))
    --length;
  char line[384];
  size_t used = 0;
  for (const char* part : {"kestrel: ", stream, ": "}) {
    for (; *part != '\0' && used < sizeof line - 2; ++part) line[used++] = *part;
  }
  for (DWORD i = 0; i < length && used < sizeof line - 2; ++i) line[used++] = message[i];
  if (length == 0) {
    for (const char* p = "error "; *p != '\0'; ++p) line[used++] = *p;
    char digits[12];
    int count = 0;
    for (unsigned value = static_cast<unsigned>(error); count == 0 || value > 0; value /= 10)
      digits[count++] = static_cast<char>('0' + value % 10);
    while (count > 0 && used < sizeof line - 2) line[used++] = digits[--count];
  }
  line[used++] = '\n';
  Handle errors = GetStdHandle(STD_ERROR_HANDLE);
  for (size_t done = 0; done < used;) {
    DWORD written = 0;
    if (!WriteFile(errors, line + done, static_cast<DWORD>(used - done), &written, nullptr) ||
        written == 0)
      return;
    done += written;
  }
}

}  // namespace kestrel::windows
