#include "console_out/screen_driver.h"

#include "program/runtime.h"

namespace kestrel {

// Without a terminal backend there is no screen: every operation is a no-op.
void StartScreen(Runtime&) {}
void RestoreScreen(Runtime&) {}
void ScreenPutChar(Runtime&, uint8_t) {}
void ScreenWriteRun(Runtime&, const uint8_t*, size_t) {}
void ScreenNewLine(Runtime&) {}
void ScrollWindow(Runtime&) {}
void ClearWindow(Runtime&) {}
void HideCursor(Runtime&) {}
void ShowCursor(Runtime&, CursorShape) {}
void SetCursorPosition(Runtime&, int, int) {}
void SoundBell(Runtime&) {}
void BlankRestOfRow(Runtime&) {}
void ScreenDirectChar(Runtime&, uint8_t) {}
void FlushScreen(Runtime&) {}
void WaitForAnyKey(Runtime&) {}

}  // namespace kestrel
