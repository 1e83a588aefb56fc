#pragma once
// The flag banners of map objects: a wrapper that draws its picture only while one of two process-wide
// switches is on (the map views set them), so that turning a switch on shows every banner at the next
// frame without rebuilding any picture.
#include "ImgLib/Iso/CImage2Decorator.h"

#include <cstdint>

// Created zeroed on first use: banners start hidden.
struct BannerSwitches {
    uint8_t first = 0;
    uint8_t second = 0;
};

BannerSwitches* GetBannerSwitches();
// The main map view's switch and the strategic map screen's.
void SetBannerSwitch1(uint8_t on);
void SetBannerSwitch2(uint8_t on);

class CBannerImageWrapper : public CImage2Decorator {
public:
    CBannerImageWrapper(const BannerSwitches* switches, IKyImage2* image)
        : CImage2Decorator(image), m_switches(switches) {}
    void Draw(IKyRenderer2* target, const CKyPoint* position, const CKyPoint* srcOffset, const CKyPoint* size,
              const CKyRect* clip) override;

private:
    const BannerSwitches* m_switches;
};

// A banner over the image, which it takes; null for a null image.
IKyImage2* MakeBannerImage(const BannerSwitches* switches, IKyImage2* image);
