#pragma once
// The factory of the hardware-blended display: one device per display of the window system, drawn
// by the main window's renderer (hardware when that renderer is accelerated; a software renderer
// serves only the primary display), with the display's modes of at least 640 x 480 at 16, 24 and 32
// bits, and makes a CDisplayD3D.
#include "Display2/CDisplayD3DOptions.h"
#include "Display2/IKyRasterizer.h"

class CKyRasterizerFactoryD3D : public IKyRasterizerFactory {
public:
    explicit CKyRasterizerFactoryD3D(const CDisplayD3DOptions& options = {}) : m_options(options) {}

    // Option D turns the virtual screen of `minimumSize` on; options B and C are ignored.
    IKyRasterizer* CreateRasterizer(CLogFile* log, ky::MainWindow* window, const CDisplayDeviceInfo& device,
                                    const CDisplayMode* mode, const CKyPoint& minimumSize,
                                    int32_t refreshRate, uint8_t optionA, bool optionB, bool optionC,
                                    bool optionD) override;
    bool IsDirectDraw7Available() override;

    void EnumerateDevices(CDisplayDeviceList* devices);
    void EnumerateModes(CDisplayModeList* modes, const CDisplayDeviceInfo& device);

private:
    CDisplayD3DOptions m_options;
};
