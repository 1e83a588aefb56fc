#pragma once
// The settings file "Kelvorn.ini" of the sample game folder, written through the profile writer:
// a windowed start without the intro video, a default player name, the data folders where the
// builder puts them.
#include <string>

// Writes the file anew into the game folder; false with the reason in `error`.
bool WriteSampleSettings(const std::string& gameDir, std::string& error);
