#pragma once
// The modes of a display device as the software display lists them: every size of at least
// 640 x 480 the window system's display offers, once, at 16 bits.
#include "Display2/IKyRasterizer.h"

// The window system's display a device record stands for (0, the primary one, without a driver).
int DisplayIndexOfDevice(const CDisplayDeviceInfo& device);
void ListDisplayModes16(CDisplayModeList* modes, const CDisplayDeviceInfo& device);
