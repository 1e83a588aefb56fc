#pragma once
// The texture of a flat map: 4 x 2 pixels a cell of the map's larger side, rendered from the model
// whenever the model changed (ground, then object icons, then hidden cells), with magenta as the
// transparent colour of everything outside the map's diamond.
#include "Display2/CKyImage2Surface16.h"

class CFlatMap;

class CFlatMapTexture : public CKyImage2Surface16 {
public:
    // The map is not owned and outlives the texture.
    explicit CFlatMapTexture(CFlatMap& map);
    ~CFlatMapTexture() override;

    void WritePixels(CLockedSurface& surface) override;
    bool NeedsUpload() override;

private:
    CFlatMap& m_map;
};
