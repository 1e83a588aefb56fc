#pragma once
// The source of a texture's pixels: the renderer asks it to write them whenever the texture must be
// uploaded to the display.
class CLockedSurface;

class IKyTexture {
public:
    virtual ~IKyTexture() = default;
    // Writes every pixel into the staging surface, which has the texture's size and format; a
    // source that keeps a change mark clears it here.
    virtual void WritePixels(CLockedSurface& surface) = 0;
    // True when the pixels changed since they were last written.
    virtual bool NeedsUpload() = 0;
};
