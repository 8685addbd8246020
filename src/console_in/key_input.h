// Key input: keys of the terminal and bytes of redirected input as characters and editing codes.
#pragma once

namespace kestrel {

struct Runtime;

// Drops every key typed ahead on the terminal.
void DiscardTypedAhead(Runtime& rt);

}  // namespace kestrel
