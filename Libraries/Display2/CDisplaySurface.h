#pragma once
// A display surface: a block of 8- or 16-bit pixels in memory with a pitch, the channel masks of its
// format (none for 8 bits, which carry a palette), a source colour key of our own and a lock flag.
// Back, staging and texture surfaces are all of this kind. A surface made against a video-memory
// budget takes its bytes from the budget and gives them back when it goes; such a surface reports
// that it lies in local video memory. Surfaces are never lost.
#include "KyBase/KyGeometry.h"
#include "KyBase/refcount_ptr.h"

#include <cstdint>
#include <memory>

// A 256-colour palette object of the display: 1024 bytes, four per entry (red, green, blue, unused).
class CDisplayPalette {
public:
    explicit CDisplayPalette(const uint8_t* entries);
    const uint8_t* GetEntries() const { return m_entries; }

private:
    uint8_t m_entries[1024] = {};
};

// The bytes of "video memory" a display may hand out; shared by the display and its surfaces.
class CVideoMemoryBudget {
public:
    explicit CVideoMemoryBudget(int64_t limit) : m_limit(limit) {}
    bool Take(int64_t bytes);
    void Give(int64_t bytes) { m_used -= bytes; }
    int64_t GetUsed() const { return m_used; }
    int64_t GetLimit() const { return m_limit; }

private:
    int64_t m_limit;
    int64_t m_used = 0;
};

class CDisplaySurface {
public:
    // The channel masks of a 16-bit format: red, green, blue, alpha.
    struct CMasks {
        uint32_t red = 0, green = 0, blue = 0, alpha = 0;
    };

    // A new surface of 8 or 16 bits, cleared to 0, or empty for a size below 1, other bits, or a
    // budget (when given) that cannot take its bytes.
    static refcount_ptr<CDisplaySurface> Create(int32_t width, int32_t height, int32_t bits,
                                                const CMasks& masks,
                                                const refcount_ptr<CVideoMemoryBudget>& budget = {});
    ~CDisplaySurface();
    CDisplaySurface(const CDisplaySurface&) = delete;
    CDisplaySurface& operator=(const CDisplaySurface&) = delete;

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    CKyPoint GetSize() const { return {m_width, m_height}; }
    int32_t GetBits() const { return m_bits; }
    int32_t GetPitch() const { return m_pitch; }
    const CMasks& GetMasks() const { return m_masks; }
    bool IsInLocalVideoMemory() const { return !m_budget.empty(); }
    int64_t GetByteSize() const { return int64_t{m_pitch} * m_height; }

    // Pixels may be read and written only while locked; a second lock fails until the unlock.
    bool Lock();
    void Unlock() { m_locked = false; }
    bool IsLocked() const { return m_locked; }
    uint8_t* GetPixels() { return m_pixels.get(); }
    const uint8_t* GetPixels() const { return m_pixels.get(); }

    // The source colour key (low and high value); false when the surface has none.
    bool GetColorKey(uint32_t* low, uint32_t* high) const;
    void SetColorKey(uint32_t low, uint32_t high);
    void RemoveColorKey() { m_hasKey = false; }

    // What a display keeps with a surface it made (a device texture); it goes with the surface.
    class CDeviceLink {
    public:
        virtual ~CDeviceLink() = default;
    };
    void SetDeviceLink(std::unique_ptr<CDeviceLink> link) { m_link = std::move(link); }
    CDeviceLink* GetDeviceLink() const { return m_link.get(); }

    // The palette of an 8-bit surface (none until one is attached).
    void SetPalette(const refcount_ptr<CDisplayPalette>& palette) { m_palette = palette; }
    // Copies the 1024 palette bytes; zeros without a palette.
    void GetPaletteEntries(uint8_t* entries) const;

private:
    CDisplaySurface(int32_t width, int32_t height, int32_t bits, const CMasks& masks);

    int32_t m_width, m_height, m_bits, m_pitch;
    CMasks m_masks;
    std::unique_ptr<uint8_t[]> m_pixels;
    bool m_locked = false;
    bool m_hasKey = false;
    uint32_t m_keyLow = 0, m_keyHigh = 0;
    refcount_ptr<CDisplayPalette> m_palette;
    refcount_ptr<CVideoMemoryBudget> m_budget;
    std::unique_ptr<CDeviceLink> m_link;
};
