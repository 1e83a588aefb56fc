#pragma once
// Texts travel through the engine as bytes in the data's 8-bit code page; the display system
// shows UTF-8. This makes a text showable without ever failing on it.
#include <string>
#include <string_view>

namespace ky {

// The text unchanged when it is valid UTF-8; otherwise every byte read as Latin-1.
std::string DisplayText(std::string_view bytes);

} // namespace ky
