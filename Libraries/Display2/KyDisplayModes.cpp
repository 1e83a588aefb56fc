/*
 * Builds the 16-bit mode list of a device from the sizes of the matching window system display,
 * appending to what the caller's list already holds.
 */
#include "Display2/KyDisplayModes.h"

#include "PlatformWindow/KyDisplays.h"

#include <algorithm>

int DisplayIndexOfDevice(const CDisplayDeviceInfo& device) {
    return device.driver ? static_cast<int>(device.driver->words[0]) : 0;
}

void ListDisplayModes16(CDisplayModeList* modes, const CDisplayDeviceInfo& device) {
    if (!modes) return;
    for (const ky::DisplayModeInfo& m : ky::DisplayModes(DisplayIndexOfDevice(device))) {
        if (m.width < 640 || m.height < 480) continue;
        // Height comes first here: 800 x 600 becomes {600, 800, 16}.
        const CDisplayMode mode{m.height, m.width, 16};
        // A size the display offers at several refresh rates is listed once.
        if (std::find(modes->begin(), modes->end(), mode) == modes->end()) modes->push_back(mode);
    }
}
