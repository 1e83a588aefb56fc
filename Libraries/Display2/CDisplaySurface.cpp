/*
 * Creates display surfaces and keeps their memory accounting, lock flag, colour key and palette.
 * Create is the only way to get a surface: it checks the format, charges the budget if there is
 * one, then allocates the pixels, and the destructor returns the charge. Pitch and height never
 * change after construction, so the amount returned equals the amount taken.
 */
#include "Display2/CDisplaySurface.h"

#include <cstring>

CDisplayPalette::CDisplayPalette(const uint8_t* entries) {
    if (entries) std::memcpy(m_entries, entries, sizeof m_entries);
}

bool CVideoMemoryBudget::Take(int64_t bytes) {
    // Subtracting from the limit avoids overflowing a sum; a request for exactly the remaining
    // bytes succeeds.
    if (bytes > m_limit - m_used) return false;
    m_used += bytes;
    return true;
}

CDisplaySurface::CDisplaySurface(int32_t width, int32_t height, int32_t bits, const CMasks& masks)
    : m_width(width), m_height(height), m_bits(bits),
      // Rows start on four-byte boundaries, so the pitch of an odd 16-bit or 8-bit width exceeds it.
      m_pitch(static_cast<int32_t>((int64_t{width} * (bits / 8) + 3) & ~int64_t{3})),
      m_masks(bits == 16 ? masks : CMasks{}) {}

refcount_ptr<CDisplaySurface> CDisplaySurface::Create(int32_t width, int32_t height, int32_t bits,
                                                      const CMasks& masks,
                                                      const refcount_ptr<CVideoMemoryBudget>& budget) {
    // The sides stay far below what a 32-bit pitch times height could overflow.
    if (width < 1 || height < 1 || width > 16384 || height > 16384 || (bits != 8 && bits != 16)) return {};
    std::unique_ptr<CDisplaySurface> s(new CDisplaySurface(width, height, bits, masks));
    if (!budget.empty() && !budget->Take(s->GetByteSize())) return {};
    // Set only after Take succeeds, so a refused surface gives nothing back when destroyed, and
    // before the allocation, so a throwing `new` still returns the bytes.
    s->m_budget = budget;
    s->m_pixels.reset(new uint8_t[static_cast<size_t>(s->GetByteSize())]());
    return refcount_ptr<CDisplaySurface>(s.release());
}

CDisplaySurface::~CDisplaySurface() {
    if (!m_budget.empty()) m_budget->Give(GetByteSize());
}

// A flag, not a counter: one Unlock releases it, and GetPixels does not check it.
bool CDisplaySurface::Lock() {
    if (m_locked) return false;
    m_locked = true;
    return true;
}

bool CDisplaySurface::GetColorKey(uint32_t* low, uint32_t* high) const {
    if (!m_hasKey) return false;
    if (low) *low = m_keyLow;
    if (high) *high = m_keyHigh;
    return true;
}

void CDisplaySurface::SetColorKey(uint32_t low, uint32_t high) {
    m_hasKey = true;
    m_keyLow = low;
    m_keyHigh = high;
}

void CDisplaySurface::GetPaletteEntries(uint8_t* entries) const {
    if (!entries) return;
    if (m_palette.empty())
        std::memset(entries, 0, 1024);
    else
        std::memcpy(entries, m_palette->GetEntries(), 1024);
}
