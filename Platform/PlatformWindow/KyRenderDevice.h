#pragma once
// Drawing through the main window's display-system (SDL2) renderer: textures of a few 16- and 32-bit
// formats, render-target textures, copies with the blend modes every renderer has (SDL's software
// renderer, the headless one, has no custom blend modes), reading a target back and showing one.
// Textures die with the window's renderer: once the main window is destroyed they are empty and every
// operation fails, so nothing above ever reaches a renderer that has gone.
#include "PlatformWindow/KyMsg.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ky {

class MainWindow;
struct RenderShared;

enum class TexelFormat { Argb1555, Argb4444, Argb8888 };

// How a copy meets what is under it: Replace copies colour and alpha; Blend mixes by the source alpha
// times the copy's alpha; Add adds the colour weighted by that alpha; Modulate multiplies the
// destination's colour by the source's.
enum class DrawBlend { Replace, Blend, Add, Modulate };

struct RenderDeviceInfo {
    std::string name;
    bool accelerated = false;
    // 0: the renderer sets no limit.
    int maxTextureWidth = 0;
    int maxTextureHeight = 0;
};

class RenderTexture {
public:
    ~RenderTexture();
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool IsTarget() const { return m_target; }
    // Writes pixels of the texture's format (rows `pitch` bytes apart) into the area. False for an
    // area outside the texture, a render target, or once the renderer has gone.
    bool Update(const Rect& area, const void* pixels, int pitch);

private:
    friend class RenderDevice;
    RenderTexture(std::shared_ptr<RenderShared> shared, void* texture, int width, int height, bool target);

    std::shared_ptr<RenderShared> m_shared;
    void* m_texture;
    int m_width, m_height;
    bool m_target;
};

class RenderDevice {
public:
    // The device over the main window's renderer, made when missing; null without a window or when
    // the renderer cannot draw into textures. The window's thread only, like everything below.
    static std::unique_ptr<RenderDevice> Open(MainWindow& window);
    // What the main window's renderer is, made when missing; false without one.
    static bool Describe(MainWindow& window, RenderDeviceInfo* info);
    ~RenderDevice();
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    // False once the window's renderer has gone.
    bool IsAlive() const;
    RenderDeviceInfo Info() const;

    // A texture of that size, or null. A target is always 32-bit ARGB; `dynamic` textures are
    // written often.
    std::unique_ptr<RenderTexture> CreateTexture(int width, int height, TexelFormat format, bool target,
                                                 bool dynamic);
    // Where the following copies and clears go; null: the window.
    bool SetTarget(RenderTexture* target);
    // Fills the whole target with colour 0 (black, alpha 0).
    bool Clear();
    // Copies `src` of the texture onto `dst` of the target (scaled when the sizes differ, linearly
    // when `linear`), `alpha` weighting Blend and Add.
    bool Draw(RenderTexture& texture, const Rect& src, const Rect& dst, DrawBlend blend, uint8_t alpha,
              bool linear);
    // Reads the area of a target as 24-bit pixels, bytes blue, green, red, rows `pitch` bytes apart.
    bool ReadBgr24(RenderTexture& target, const Rect& area, void* pixels, int pitch);
    // Shows the target, scaled to the window's client area; mouse positions are then reported in its
    // pixels.
    bool Present(RenderTexture& target);

private:
    explicit RenderDevice(std::shared_ptr<RenderShared> shared) : m_shared(std::move(shared)) {}

    std::shared_ptr<RenderShared> m_shared;
};

} // namespace ky
