#pragma once
// Screenshots: the screen as a 24-bit bitmap in the game folder's "ScreenShots", numbered one past
// the highest number there ("ScreenShot000.bmp", ..., "ScreenShot999.bmp", "ScreenShot1000.bmp").
// The file is written under a temporary name and then given its own, which must not exist yet, so no
// screenshot is ever replaced and a failed write leaves nothing behind.
#include <cstdint>
#include <string>

// The folder `name` in the game folder, made when it does not exist (one level), without a trailing
// '/'; an existing folder of that name in another letter case is taken as it is.
std::string GetProgramSubfolder(const char* name);

// The number after the highest of the folder's "ScreenShot<digits>.bmp" (letter case ignored;
// other names, such as "ScreenShotabc.bmp", do not count); 0 when there is none.
int64_t NextScreenShotNumber(const std::string& folder);

// Saves what the presentation manager's renderer shows; outside a frame only. The path written, or
// empty when nothing was written (a failure is one line in the manager's log).
std::string TakeScreenShot();
