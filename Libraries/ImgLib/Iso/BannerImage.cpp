/*
 * Keeps the two banner switches in one shared record, whose address wrappers hold and read again
 * at each draw.
 */
#include "ImgLib/Iso/BannerImage.h"

BannerSwitches* GetBannerSwitches() {
    static BannerSwitches switches;
    return &switches;
}

void SetBannerSwitch1(uint8_t on) {
    GetBannerSwitches()->first = on;
}

void SetBannerSwitch2(uint8_t on) {
    GetBannerSwitches()->second = on;
}

void CBannerImageWrapper::Draw(IKyRenderer2* target, const CKyPoint* position, const CKyPoint* srcOffset,
                               const CKyPoint* size, const CKyRect* clip) {
    // Either switch is enough to show the banner; with a null record nothing is drawn.
    if (m_switches && (m_switches->first != 0 || m_switches->second != 0))
        CImage2Decorator::Draw(target, position, srcOffset, size, clip);
}

IKyImage2* MakeBannerImage(const BannerSwitches* switches, IKyImage2* image) {
    return image ? new CBannerImageWrapper(switches, image) : nullptr;
}
