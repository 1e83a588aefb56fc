/*
 * Lists the displays and their modes and makes a Direct3D display for a chosen one.
 * EnumerateDevices asks the current main window's renderer whether it is accelerated; that answer
 * decides both the hardware flag and how many displays are listed. CreateRasterizer takes a device
 * description and returns a display only once its Create has succeeded.
 */
#include "Display2/CKyRasterizerFactoryD3D.h"

#include "Display2/KyDisplayModes.h"
#include "Display2/impl/CDisplayD3D.h"
#include "KyFile/CLogFile.h"
#include "PlatformWindow/KyDisplays.h"
#include "PlatformWindow/KyMainWindow.h"
#include "PlatformWindow/KyRenderDevice.h"
#include "PlatformWindow/KyWindow.h"

#include <cstdio>
#include <memory>

IKyRasterizer* CKyRasterizerFactoryD3D::CreateRasterizer(CLogFile* log, ky::MainWindow* window,
                                                         const CDisplayDeviceInfo& device,
                                                         const CDisplayMode* mode,
                                                         const CKyPoint& minimumSize, int32_t refreshRate,
                                                         uint8_t optionA, bool, bool, bool optionD) {
    // A null mode is accepted only for a device marked windowed, which EnumerateDevices sets on
    // the first display alone.
    if (!window || !ky::IsWindow(window) || (!mode && !device.windowed)) return nullptr;
    if (log) {
        char line[512];
        std::snprintf(line, sizeof line, "Display2 - Using Direct3D display device \"%s\" (%s)",
                      device.name.c_str(), device.hardware ? "hardware" : "software");
        log->Write(line);
    }
    auto display = std::make_unique<CDisplayD3D>(log, window, device, mode, minimumSize, refreshRate, optionA,
                                                 optionD, m_options);
    // On failure the unique_ptr destroys the display; on success release hands it to the caller,
    // who then owns it.
    if (!display->Create()) return nullptr;
    return display.release();
}

bool CKyRasterizerFactoryD3D::IsDirectDraw7Available() {
    return ky::DisplaySystemStarts();
}

void CKyRasterizerFactoryD3D::EnumerateDevices(CDisplayDeviceList* devices) {
    if (!devices) return;
    ky::RenderDeviceInfo info;
    ky::MainWindow* window = ky::MainWindow::Current();
    const bool described = window && ky::RenderDevice::Describe(*window, &info);
    const std::vector<std::string> names = ky::DisplayNames();
    for (size_t i = 0; i < names.size(); ++i) {
        if (!info.accelerated && i > 0) break;
        CDisplayDeviceInfo d;
        // A software device goes by its renderer's name.
        d.name = b_s(info.accelerated || !described ? names[i] : info.name);
        d.windowed = i == 0;
        d.hardware = info.accelerated;
        // The first display gets no driver here; with three accelerated displays the other two
        // carry 1 and 2 in words[0].
        if (i > 0) {
            d.driver = refcount_ptr<CKyGuid>(new CKyGuid);
            d.driver->words[0] = static_cast<uint32_t>(i);
        }
        devices->push_back(d);
    }
}

void CKyRasterizerFactoryD3D::EnumerateModes(CDisplayModeList* modes, const CDisplayDeviceInfo& device) {
    ListDisplayModesD3D(modes, device);
}
