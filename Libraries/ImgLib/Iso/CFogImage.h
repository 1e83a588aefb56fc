#pragma once
// A map image behind the viewing player's fog: it draws its inner image only while the fog-visibility
// registry says one of the cells it covers is open; size, frames and animation always answer. UI
// thread only.
#include "ImgLib/Iso/CImage2Decorator.h"
#include "ImgLib/Iso/FogVisibilityRegistry.h"

class CNorvastMapFog;

class CFogImage : public CImage2Decorator {
public:
    // Owns `inner` and registers with the registry (a null registry leaves the image always visible);
    // the registry lives at least as long as the image.
    CFogImage(IKyImage2* inner, const refcount_ptr<FogVisibilityRegistry>& registry,
              const CNorvastMapFog* fog, const CKyPoint& cell, const CKyPoint& size);
    ~CFogImage() override;

    void Draw(IKyRenderer2* target, const CKyPoint* position, const CKyPoint* srcOffset, const CKyPoint* size,
              const CKyRect* clip) override;

    bool IsVisible() const { return !m_visible || *m_visible != 0; }

private:
    refcount_ptr<FogVisibilityRegistry> m_registry;
    refcount_ptr<uint8_t> m_visible;
};
