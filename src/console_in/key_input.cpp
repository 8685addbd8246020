#include "console_in/key_input.h"

#include "program/runtime.h"

namespace kestrel {

void DiscardTypedAhead(Runtime&) {}

}  // namespace kestrel
