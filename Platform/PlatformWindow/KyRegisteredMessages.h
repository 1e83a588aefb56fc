#pragma once
// Named window messages: every name gets one message number from 0xC000 up, the same for every
// caller in the process, so that threads and libraries agree on a message by its name alone.
#include <cstdint>
#include <string_view>

namespace ky {

// The number of the named message, registering the name on first use. Names compare without
// regard to ASCII letter case, as on Windows. 0 for an empty name or when every
// number up to 0xFFFF is taken. Safe from any thread.
uint32_t RegisterWindowMessage(std::string_view name);

} // namespace ky
