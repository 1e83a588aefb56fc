/*
 * Finds a building's icon in the pack, decodes it to 16-bit pixels and keeps that untinted copy
 * for later redraws. Changing the state only marks the surface dirty; the tint is mixed in when
 * the pixels are next written. The lookup returns null instead of a partial icon when a step
 * fails.
 */
#include "ImgLib/Images/BuildingImg/CBuildingImg.h"

#include "Display2/CColorConversion.h"
#include "Display2/CLockedSurface.h"
#include "ImgLib/CImageLibrary.h"
#include "ImgLib/CImgMatcher.h"
#include "ImgLib/ImgFiles/ImgFiles.h"
#include "KyBase/KyList.h"
#include "KyBase/RawBuffer.h"
#include "KyPack/CNamedRecordDb.h"

#include <cstring>
#include <utility>

namespace {

constexpr int32_t kIconTextureHint = 2;
constexpr uint16_t kIconOpaque = 255;
constexpr uint32_t kIconAlpha = 128;

} // namespace

CIconImgImpl::CIconImgImpl(std::vector<uint16_t> pixels, int32_t width, int32_t height)
    : CKyImage2Surface16(width, height, kIconTextureHint, kIconOpaque), m_pixels(std::move(pixels)),
      m_width(width), m_height(height) {}

void CIconImgImpl::SetState(int32_t state) {
    if (state == m_state) return;
    m_state = state;
    SetDirty(true);
}

void CIconImgImpl::WritePixels(CLockedSurface& surface) {
    SetDirty(false);
    if (surface.GetKind() != CLockedSurface::Kind16) return;
    // The key is converted to the surface's own format, so it can be compared directly with the
    // stored pixels.
    const uint32_t key = surface.ConvertColor(0xFF00FF);
    surface.SetTransparentColor(key);
    surface.FillRect(key, surface.GetArea());
    // The tints as red, green and blue.
    bool tinted = true;
    uint8_t r = 0, g = 0, b = 0;
    switch (m_state) {
    case 1:
        b = 0xC4;
        break;
    case 2:
        r = 0xFF;
        break;
    case 3:
        // State 3 leaves the three channels at zero but stays tinted, so it darkens towards black.
        break;
    default:
        tinted = false;
    }
    // Tinting a copy keeps the source clean; mixing in place would stack blue under red when the
    // state goes from 1 to 2.
    std::vector<uint16_t> out(m_pixels);
    // Key pixels are skipped, since a tinted one would no longer equal the key and would show.
    for (uint16_t& pixel : out)
        if (pixel != key && tinted) pixel = CColorConversion::BlendColor(pixel, r, g, b, kIconAlpha);
    const CKyRect& area = surface.GetArea();
    surface.BlitKeyed(out.data(), CKyRect(0, 0, m_width, m_height), m_width * 2, key,
                      CKyPoint(area.x1, area.y1));
}

CBuildingImg::IIconImg* GetBuildingIconImage(const CNorvastID& buildingType) {
    refcount_ptr<CImageLibrary> library;
    ImageLibraryAcquire(library);
    CNamedRecordDb* pack = library ? library->GetIconBld() : nullptr;
    if (!pack || buildingType.IsEmpty()) return nullptr;
    const b_s id = buildingType.ToString();
    KyList<b_s> names;
    CImgMatcher().MatchRecords(names, *pack, id.c_str(), id.length(), id.length());
    // No match and several matches are both refused.
    if (names.size() != 1) return nullptr;
    RawBuffer raw(1);
    CKyPoint size;
    if (!LoadImageRecord16(raw, size, library->GetContext(), *pack, names.front().c_str())) return nullptr;
    const size_t count = static_cast<size_t>(size.x) * static_cast<size_t>(size.y);
    // A 10 x 10 icon needs 200 bytes; a shorter buffer must not reach the copy below.
    if (size.x < 1 || size.y < 1 || static_cast<size_t>(raw.Size()) < count * 2) return nullptr;
    std::vector<uint16_t> pixels(count);
    std::memcpy(pixels.data(), raw.Data(), count * 2);
    return new CIconImg(std::make_unique<CIconImgImpl>(std::move(pixels), size.x, size.y));
}
