// SPDX-License-Identifier: MIT
#include "web/browser_link.h"

#include "web/host.h"

namespace kestrel::web {

// Forwards the encoder's calls to the page's host functions and keeps no state of its own between
// them.
void BrowserLink::Write(const char* bytes, size_t count) {
  HostWrite(kTerminalStream, reinterpret_cast<const uint8_t*>(bytes), count);
}

InputWait BrowserLink::Read(uint8_t* into, size_t room, int timeout_ms, size_t& got) {
  got = HostReadBytes(into, room, timeout_ms);
  // Zero bytes can only mean the time ran out; Interrupted and Gone never come from here.
  return got > 0 ? InputWait::Got : InputWait::TimedOut;
}

long BrowserLink::NowMs() { return static_cast<long>(HostNowMs()); }

// line_feed_returns stays false: a line feed alone does not return the cursor to column 1.
LinkStart BrowserLink::Begin() { return LinkStart{true, true}; }

bool BrowserLink::ReadSize(int& rows, int& columns) {
  HostSize size = HostTerminalSize();
  rows = size.rows;
  columns = size.columns;
  // On false, rows and columns have already been overwritten.
  return rows > 0 && columns > 0;
}

bool BrowserLink::TakeResizeEvent() { return HostTakeResize(); }

void BrowserLink::DropPendingInput() { HostDiscardInput(); }

}  // namespace kestrel::web
