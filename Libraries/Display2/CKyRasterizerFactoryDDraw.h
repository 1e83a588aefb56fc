#pragma once
// The factory of the software display: lists the window system's displays (the primary one first)
// and their modes of at least 640 x 480, each at 16 bits, and makes a CDisplayDDraw with its options.
#include "Display2/CDisplayDDrawOptions.h"
#include "Display2/IKyRasterizer.h"

class CKyRasterizerFactoryDDraw : public IKyRasterizerFactory {
public:
    explicit CKyRasterizerFactoryDDraw(const CDisplayDDrawOptions& options = {}) : m_options(options) {}

    IKyRasterizer* CreateRasterizer(CLogFile* log, ky::MainWindow* window, const CDisplayDeviceInfo& device,
                                    const CDisplayMode* mode, const CKyPoint& minimumSize,
                                    int32_t refreshRate, uint8_t optionA, bool optionB, bool optionC,
                                    bool optionD) override;
    // Whether the display system starts.
    bool IsDirectDraw7Available() override;

    // One record per display; nothing when the display system does not start.
    void EnumerateDevices(CDisplayDeviceList* devices);
    // The device's modes of at least 640 x 480, each once, at 16 bits.
    void EnumerateModes(CDisplayModeList* modes, const CDisplayDeviceInfo& device);

private:
    CDisplayDDrawOptions m_options;
};
