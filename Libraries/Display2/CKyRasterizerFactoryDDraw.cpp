/*
 * Lists the window system's displays as DirectDraw devices and makes a display object for a chosen
 * one. Unlike the Direct3D factory it asks no renderer: each device is marked both hardware and
 * windowed, and none is left out. CreateRasterizer ignores the minimum size and options A and D,
 * and returns null unless the window exists and the display's Create succeeds.
 */
#include "Display2/CKyRasterizerFactoryDDraw.h"

#include "Display2/KyDisplayModes.h"
#include "Display2/impl/CDisplayDDraw.h"
#include "KyFile/CLogFile.h"
#include "PlatformWindow/KyDisplays.h"
#include "PlatformWindow/KyMainWindow.h"
#include "PlatformWindow/KyWindow.h"

#include <cstdio>
#include <memory>

IKyRasterizer* CKyRasterizerFactoryDDraw::CreateRasterizer(CLogFile* log, ky::MainWindow* window,
                                                           const CDisplayDeviceInfo& device,
                                                           const CDisplayMode* mode, const CKyPoint&,
                                                           int32_t refreshRate, uint8_t, bool optionB,
                                                           bool optionC, bool) {
    // EnumerateDevices marks each of its devices windowed, so a null mode passes this test for
    // them.
    if (!window || !ky::IsWindow(window) || (!mode && !device.windowed)) return nullptr;
    if (log) {
        char line[512];
        // A long device name is cut off so that the line, with its closing zero, fits the 512
        // characters.
        std::snprintf(line, sizeof line, "Display2 - Using DirectDraw display device \"%s\" (%s)",
                      device.name.c_str(), device.hardware ? "hardware" : "software");
        log->Write(line);
    }
    auto display =
        std::make_unique<CDisplayDDraw>(log, window, device, mode, refreshRate, optionB, optionC, m_options);
    // A display that fails here is destroyed with the unique_ptr; otherwise the caller owns it.
    if (!display->Create()) return nullptr;
    return display.release();
}

bool CKyRasterizerFactoryDDraw::IsDirectDraw7Available() {
    return ky::DisplaySystemStarts();
}

void CKyRasterizerFactoryDDraw::EnumerateDevices(CDisplayDeviceList* devices) {
    if (!devices) return;
    const std::vector<std::string> names = ky::DisplayNames();
    for (size_t i = 0; i < names.size(); ++i) {
        CDisplayDeviceInfo d;
        d.name = b_s(names[i]);
        d.windowed = true;
        d.hardware = true;
        // The primary display needs no identifier; the others carry their index.
        if (i > 0) {
            d.driver = refcount_ptr<CKyGuid>(new CKyGuid);
            // The position in the DisplayNames list, so the second display carries 1.
            d.driver->words[0] = static_cast<uint32_t>(i);
        }
        devices->push_back(d);
    }
}

void CKyRasterizerFactoryDDraw::EnumerateModes(CDisplayModeList* modes, const CDisplayDeviceInfo& device) {
    ListDisplayModes16(modes, device);
}
