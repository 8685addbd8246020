// SPDX-License-Identifier: MIT
// The program's own statements: the title, three questions, the largest value.
#pragma once

namespace kestrel {

struct Runtime;

[[noreturn]] void RunDialogue(Runtime& rt);

}  // namespace kestrel
