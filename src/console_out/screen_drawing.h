// SPDX-License-Identifier: MIT
// Inside the screen driver: what its fast way of writing text (screen_driver_runs.cpp) takes
// from the plain way (screen_driver.cpp), which draws one character at a time.
#pragma once

#include <cstdint>

#include "console_out/screen_driver.h"

namespace kestrel::screen_drawing {

// Starts drawing (the screen is present and marked used); false when there is no screen.
bool Begin(ScreenDriver& s);
// One character as ScreenPutChar draws it, once drawing has begun.
void PutOne(ScreenDriver& s, uint8_t c);
// Where the hardware cursor rests after text, as after ScreenPutChar of a printable character.
void RestAfterText(ScreenDriver& s);

}  // namespace kestrel::screen_drawing
