/*
 * Turns a unit type or a lord into a record name of the faces pack and shows that portrait through
 * a 16-bit texture. Decoded portraits are shared through a cache that counts uses: a face takes
 * one use when it is made and gives it back in its destructor. The setters only store values and
 * mark the face dirty; the mirror, tint, mask and red fill are composed from the shared pixels at
 * the next write. When no single portrait is found the caller gets a face that draws nothing, not
 * null.
 */
#include "ImgLib/Images/FaceImg/CFaceImg.h"

#include "Display2/CColorConversion.h"
#include "Display2/CKyPresentationManager.h"
#include "Display2/CKyTextureHandle.h"
#include "Display2/CLockedSurface.h"
#include "Display2/IKyRenderer2.h"
#include "Display2/IKyTexture.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/CUnitGenerator.h"
#include "GlobalData/CUnitTypeTable.h"
#include "GlobalData/IUsUnit.h"
#include "ImgLib/CImageLibrary.h"
#include "ImgLib/CImgMatcher.h"
#include "ImgLib/ImgFiles/ImgFiles.h"
#include "KyBase/KyList.h"
#include "KyBase/RawBuffer.h"
#include "KyBase/refcount_ptr.h"
#include "KyPack/CNamedRecordDb.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// Colours here are 0xBBGGRR, so the low byte is red.
constexpr uint32_t kFaceRed = 0x0000FF;
constexpr uint32_t kFaceKey = 0xFF00FF;
constexpr int32_t kFaceTextureHint = 2;
constexpr uint16_t kFaceOpaque = 255;
constexpr int32_t kFaceSmallWidth = 70;

// Mixes a pixel with a 0xBBGGRR colour per channel; each product is divided on its own.
uint16_t FaceMix(uint16_t pixel, uint32_t colour, uint32_t alpha) {
    uint8_t r = 0, g = 0, b = 0;
    CColorConversion::UnpackRGB(pixel, r, g, b);
    // With alpha 128 a channel of 200 mixed with 255 gives 99 + 128 = 227. Alpha 0 keeps the pixel
    // and 255 replaces it, and the sum cannot pass 255.
    const auto mix = [alpha](uint32_t p, uint32_t c) {
        return static_cast<uint8_t>(p * (255 - alpha) / 255 + c * alpha / 255);
    };
    return CColorConversion::PackRGB(mix(r, colour & 0xFF), mix(g, (colour >> 8) & 0xFF),
                                     mix(b, (colour >> 16) & 0xFF));
}

// Mixes two pixels the same way (the mask over the face).
uint16_t FaceMixPixel(uint16_t pixel, uint16_t with, uint32_t alpha) {
    uint8_t r = 0, g = 0, b = 0;
    CColorConversion::UnpackRGB(with, r, g, b);
    // The unpacked channels are put back in 0xBBGGRR order, the form FaceMix takes.
    return FaceMix(pixel, r | (g << 8) | (static_cast<uint32_t>(b) << 16), alpha);
}

// The library reference goes out through the parameter so that the library stays held while the
// caller uses the pack pointer.
CNamedRecordDb* FacesPack(refcount_ptr<CImageLibrary>& library) {
    ImageLibraryAcquire(library);
    return library ? library->GetFaces() : nullptr;
}

// A face that draws nothing, of the size of a small portrait.
class CFaceImgImplEmpty : public CFaceImg::IFaceImg {
public:
    CKyPoint* GetSize(CKyPoint* size) override {
        if (size) *size = CKyPoint(70, 85);
        return size;
    }
    void SetFrame(uint32_t) override {}
    uint32_t GetFrame() override { return 0; }
    uint32_t GetFrameCount() override { return 1; }
    void Draw(IKyRenderer2*, const CKyPoint*, const CKyPoint*, const CKyPoint*, const CKyRect*) override {}
    void StopAnimation() override {}
    void StartAnimation() override {}
    void Refresh() override {}
    // Returns the code it replaces, as the drawing face does, so callers can save and restore an
    // effect on either kind.
    int32_t SetEffect(int32_t code) override { return std::exchange(m_effect, code); }
    int32_t GetEffect() override { return m_effect; }
    void SetPercent(int32_t percent) override { m_percent = percent; }
    void SetUnmirrored(bool unmirrored) override { m_unmirrored = unmirrored; }

private:
    int32_t m_effect = 1;
    int32_t m_unmirrored = 1;
    int32_t m_percent = 100;
};

// Serves the screens as an image and the display as the source of its texture. It must be built
// only after the portrait cache has granted a use of `name`, because the destructor releases that
// use.
class CFaceImgImpl : public CFaceImg::IFaceImg, public IKyTexture {
public:
    CFaceImgImpl(const b_s& name, const CFacePictureCache::Picture& picture, bool keyed)
        : m_manager(GetPresentationManager()), m_name(name), m_picture(picture), m_keyed(keyed) {
        IKyTexturer2* texturer = m_manager ? m_manager->GetTexturer() : nullptr;
        // Without a texturer the handle stays empty; Draw, Refresh and the destructor test for
        // that.
        if (!texturer) return;
        // The display takes no texture below 8 a side; the portrait fills its top-left corner.
        const CKyPoint size(std::max(picture.width, 8), std::max(picture.height, 8));
        m_texture = texturer->CreateTexture(this, &size, kFaceTextureHint, kFaceOpaque);
    }
    ~CFaceImgImpl() override {
        IKyTexturer2* texturer = m_manager ? m_manager->GetTexturer() : nullptr;
        // The texture was created with this object as its pixel source, so it is given back before
        // the object goes.
        if (texturer && !m_texture.IsEmpty()) texturer->ReleaseTexture(m_texture);
        GetFacePortraitCache().Release(m_name);
    }
    // A copy would release the same texture and the same cache use a second time.
    CFaceImgImpl(const CFaceImgImpl&) = delete;
    CFaceImgImpl& operator=(const CFaceImgImpl&) = delete;

    CKyPoint* GetSize(CKyPoint* size) override {
        if (size) *size = CKyPoint(m_picture.width, m_picture.height);
        return size;
    }
    void SetFrame(uint32_t) override {}
    uint32_t GetFrame() override { return 0; }
    uint32_t GetFrameCount() override { return 1; }
    void Draw(IKyRenderer2* target, const CKyPoint* position, const CKyPoint* srcOffset, const CKyPoint* size,
              const CKyRect* clip) override {
        if (!target || m_texture.IsEmpty()) return;
        const CKyPoint origin(0, 0);
        // The default window is the portrait's size, not the texture's, so the padding of a
        // portrait under 8 pixels is not drawn.
        const CKyPoint whole(m_picture.width, m_picture.height);
        target->DrawTexture(m_texture, position, srcOffset ? srcOffset : &origin, size ? size : &whole, clip);
    }
    void StopAnimation() override {}
    void StartAnimation() override {}
    void Refresh() override {
        IKyTexturer2* texturer = m_manager ? m_manager->GetTexturer() : nullptr;
        if (texturer && !m_texture.IsEmpty()) texturer->RefreshTexture(m_texture);
    }

    int32_t SetEffect(int32_t code) override {
        // Only a real change asks for new pixels; setting the same code again costs nothing.
        if (code != m_effect) m_dirty = true;
        return std::exchange(m_effect, code);
    }
    int32_t GetEffect() override { return m_effect; }
    void SetPercent(int32_t percent) override {
        // The clamp keeps the first filled row between 0 and the portrait's height.
        percent = std::clamp(percent, 0, 100);
        if (percent != m_percent) m_dirty = true;
        m_percent = percent;
    }
    void SetUnmirrored(bool unmirrored) override {
        // The flag is stored the opposite way round, so equal values mean a change: with
        // m_mirrored false, a call with false marks the face dirty and turns mirroring on.
        if (unmirrored == m_mirrored) m_dirty = true;
        m_mirrored = !unmirrored;
    }

    bool NeedsUpload() override { return m_dirty; }
    void WritePixels(CLockedSurface& surface) override;

private:
    refcount_ptr<CKyPresentationManager> m_manager;
    CKyTextureHandle m_texture;
    b_s m_name;
    CFacePictureCache::Picture m_picture;
    // Code 1 has no case in GetFaceEffect and falls to its default, the portrait unchanged.
    int32_t m_effect = 1;
    int32_t m_percent = 100;
    bool m_mirrored = false;
    // Starts true so that the first check asks for the pixels to be written.
    bool m_dirty = true;
    bool m_keyed;
};

// Composes the picture afresh from the shared pixels, which are never changed, as other faces may
// be showing them. The order for a pixel is mirror, then mask or tint, then red fill.
void CFaceImgImpl::WritePixels(CLockedSurface& surface) {
    m_dirty = false;
    if (surface.GetKind() != CLockedSurface::Kind16 || !m_picture.pixels) return;
    const FaceEffect effect = GetFaceEffect(m_effect);

    CFacePictureCache::Picture mask;
    b_s maskName;
    // Only an unkeyed face with code 10 uses a mask. If the mask cannot be had, the name is
    // cleared and the code's black tint applies instead. A name left set also means that a mask
    // use is held and must be released below.
    if (!m_keyed && m_effect == 10) {
        maskName = m_picture.width == kFaceSmallWidth ? "MASKDEADS.PNG" : "MASKDEADL.PNG";
        if (!GetFaceMaskCache().Acquire(maskName, mask)) maskName.clear();
    }

    const uint32_t key = m_keyed ? surface.ConvertColor(kFaceKey) : CLockedSurface::kNoColor;
    surface.SetTransparentColor(key);
    const CKyRect& area = surface.GetArea();
    // The whole area is filled because the texture may be larger than the portrait.
    surface.FillRect(m_keyed ? key : 0, area);

    const int32_t width = m_picture.width;
    const int32_t height = m_picture.height;
    // The percentage is the part left unfilled from the top: for height 85 and 40 percent, rows 34
    // to 84 turn red, and at 100 none do. Without a fill, 1000 puts the start past the last row of
    // a portrait up to that height.
    const int32_t fillFrom = effect.fill ? height * m_percent / 100 : 1000;
    const std::vector<uint16_t>& source = *m_picture.pixels;
    std::vector<uint16_t> out(source.size());
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // Mirroring reads the row backwards: at width 70, column 0 takes source column 69.
            const int32_t sx = m_mirrored ? width - 1 - x : x;
            uint16_t pixel = source[static_cast<size_t>(y) * width + sx];
            // The key colour keeps a keyed portrait's ground transparent whatever the effect.
            if (!m_keyed || pixel != key) {
                // The mask is mirrored by its own width, so a narrower one can give a negative
                // column: width 60 at x = 65 gives -6, which the next test rejects.
                const int32_t mx = m_mirrored ? mask.width - 1 - x : x;
                if (!maskName.empty() && y < mask.height && mx >= 0 && mx < mask.width)
                    pixel = FaceMixPixel(pixel, (*mask.pixels)[static_cast<size_t>(y) * mask.width + mx],
                                         effect.alpha);
                else if (maskName.empty() && effect.tinted)
                    pixel = FaceMix(pixel, effect.tint, effect.alpha);
                // The fill goes over whatever the tint left, so code 7 gives a grey face whose
                // lower rows are also reddened.
                if (y >= fillFrom) pixel = FaceMix(pixel, kFaceRed, effect.alpha);
            }
            out[static_cast<size_t>(y) * width + x] = pixel;
        }
    }
    // Key pixels are copied as they are; the surface's transparent colour set above is what hides
    // them.
    surface.BlitKeyed(out.data(), CKyRect(0, 0, width, height), width * 2, CLockedSurface::kNoColor,
                      CKyPoint(area.x1, area.y1));
    // The mask is held only during the write; its entry can stay cached for the next one.
    if (!maskName.empty()) GetFaceMaskCache().Release(maskName);
}

// The face of exactly one record matching `prefix`, keyed or not; the empty face otherwise.
CFaceImg::IFaceImg* MakeFace(const b_s& prefix, bool keyed, bool* found = nullptr) {
    // The result is an object either way, so this flag is how a caller tells a real portrait from
    // the empty face.
    if (found) *found = false;
    refcount_ptr<CImageLibrary> library;
    CNamedRecordDb* pack = FacesPack(library);
    if (pack && !prefix.empty()) {
        KyList<b_s> names;
        CImgMatcher().MatchRecords(names, *pack, prefix.c_str(), prefix.length(), prefix.length());
        CFacePictureCache::Picture picture;
        // The count is tested first, so an ambiguous prefix takes no cache use. The use taken here
        // passes to the new face.
        if (names.size() == 1 && GetFacePortraitCache().Acquire(names.front(), picture)) {
            if (found) *found = true;
            return new CFaceImgImpl(names.front(), picture, keyed);
        }
    }
    return new CFaceImgImplEmpty;
}

// The unit type whose face a unit type shows: a generated type's origin, then its base unit type.
CNorvastID FaceUnitType(const CNorvastID& unitType) {
    const CGlobalData* data = GlobalDataGet();
    if (!data) return unitType;
    CNorvastID id = unitType;
    const IUnitGenerator* generator = data->GetUnitGenerator();
    // The generated type is resolved first, because the base unit is then looked up under the
    // resulting identifier. A missing table leaves the identifier found so far.
    if (generator && generator->IsGenerated(id)) id = generator->GetBaseTypeId(id);
    const CUnitTypeTable* units = data->GetUnits();
    const IUsSoldier* soldier = units ? QueryIUsSoldier(units->Find(id)) : nullptr;
    if (soldier && !soldier->GetBaseUnitId().IsEmpty()) id = soldier->GetBaseUnitId();
    return id;
}

b_s FaceName(const CNorvastID& id, const char* suffix) {
    b_s name = id.ToString();
    name += "FACE";
    name += suffix;
    return name;
}

} // namespace

// Maps an effect code to a tint, its strength and whether the lower part is filled red. Unlisted
// codes give the plain portrait.
FaceEffect GetFaceEffect(int32_t code) {
    // Alpha 128 out of 255 is about half portrait and half tint.
    const auto tint = [](uint32_t colour, bool fill, uint32_t alpha = 128) {
        return FaceEffect{true, colour, fill, alpha};
    };
    const auto plain = [](bool fill) { return FaceEffect{false, 0, fill, 128}; };
    switch (code) {
    case 0:
        return plain(true);
    case 2:
        return tint(0x0000FF, false);
    case 3:
        return tint(0x00FFFF, false);
    case 5:
        return tint(0xFF0000, false);
    case 6:
        return tint(0x00FF00, false);
    case 7:
    case 8:
        return tint(0x808080, true);
    case 10:
        // This tint is seen only when WritePixels has no mask for code 10.
        return tint(0x000000, false);
    case 11:
        return tint(0x40FFFF, false);
    case 13:
        return tint(0x000000, false);
    case 14:
        return tint(0xFF00FF, false);
    case 16:
        return tint(0x008080, true);
    case 17:
        return tint(0x800000, true);
    case 18:
    case 19:
        return tint(0xFF0000, false);
    case 20:
        return tint(0xFF00FF, false);
    case 22:
    case 23:
        return plain(true);
    case 24:
    case 25:
    case 26:
        // Full alpha replaces the pixel outright, leaving a black silhouette on a keyed portrait,
        // whose ground is skipped.
        return tint(0x000000, false, 255);
    default:
        return plain(false);
    }
}

CFaceImg::IFaceImg* GetUnitFaceImage(const CNorvastID& unitType, bool big) {
    // The size also decides the keying: big portraits have a transparent magenta ground, the
    // others are opaque and so can take the mask of code 10.
    return MakeFace(FaceName(FaceUnitType(unitType), big ? "B" : ""), big);
}

CFaceImg::IFaceImg* GetUnitSmallFaceImage(const CNorvastID& unitType) {
    const CNorvastID id = FaceUnitType(unitType);
    // Tried in this order: the unit's own small face, its plain face, then the same two names for
    // the empty identifier.
    for (const b_s& name : {FaceName(id, "S"), FaceName(id, ""), FaceName(g_emptyNorvastId, "S"),
                            FaceName(g_emptyNorvastId, "")}) {
        bool found = false;
        CFaceImg::IFaceImg* face = MakeFace(name, false, &found);
        if (found) return face;
        // A miss still allocated an empty face, which must go before the next name is tried.
        delete face;
    }
    return new CFaceImgImplEmpty;
}

CFaceImg::IFaceImg* GetLordFaceImage(const CNorvastID& raceType, int32_t lordIndex) {
    if (lordIndex < 0) return new CFaceImgImplEmpty;
    // Room for the word, ten digits and the ending zero. Names count from 1, so index 0 asks for
    // "LORD1".
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "LORD%d", lordIndex + 1);
    b_s name = raceType.ToString();
    name += suffix;
    return MakeFace(name, true);
}

// Each success adds one use and must be matched by one Release of the same name. A failed load
// adds no entry and leaves `out` alone.
bool CFacePictureCache::Acquire(const b_s& name, Picture& out) {
    for (Entry& e : m_entries)
        if (e.name.compare(name) == 0) {
            ++e.uses;
            out = e.picture;
            return true;
        }
    // Makes room by dropping unused entries, oldest first, until one place is free: at 14 of 14
    // with two unused, only the first of them goes. Entries in use stay, so the cache can grow
    // past its capacity.
    for (auto it = m_entries.begin(); m_entries.size() >= m_capacity && it != m_entries.end();)
        it = it->uses == 0 ? m_entries.erase(it) : it + 1;

    refcount_ptr<CImageLibrary> library;
    CNamedRecordDb* pack = FacesPack(library);
    if (!pack) return false;
    RawBuffer raw(1);
    CKyPoint size;
    if (!LoadImageRecord16(raw, size, library->GetContext(), *pack, name.c_str())) return false;
    const size_t count = static_cast<size_t>(size.x) * static_cast<size_t>(size.y);
    // The buffer must hold two bytes for each pixel before the copy reads it.
    if (size.x < 1 || size.y < 1 || static_cast<size_t>(raw.Size()) < count * 2) return false;
    auto pixels = std::make_shared<std::vector<uint16_t>>(count);
    std::memcpy(pixels->data(), raw.Data(), count * 2);
    // The new entry starts with the caller's use already counted.
    m_entries.push_back({name, {size.x, size.y, std::move(pixels)}, 1});
    out = m_entries.back().picture;
    return true;
}

void CFacePictureCache::Release(const b_s& name) {
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        if (it->name.compare(name) == 0) {
            if (it->uses > 0) --it->uses;
            // An unused entry is kept for the next Acquire unless the cache has outgrown its
            // capacity. Unknown names are ignored.
            if (it->uses == 0 && m_entries.size() > m_capacity) m_entries.erase(it);
            return;
        }
}

void CFacePictureCache::Purge() {
    // Entries in use must stay, since their holders will still release them by name.
    std::erase_if(m_entries, [](const Entry& e) { return e.uses == 0; });
}

std::vector<std::string> CFacePictureCache::GetNames() const {
    std::vector<std::string> names;
    for (const Entry& e : m_entries)
        names.emplace_back(e.name.c_str());
    return names;
}

int32_t CFacePictureCache::GetUseCount(const b_s& name) const {
    for (const Entry& e : m_entries)
        if (e.name.compare(name) == 0) return static_cast<int32_t>(e.uses);
    // -1 means not cached, while 0 means cached with no user.
    return -1;
}

CFacePictureCache& GetFacePortraitCache() {
    // The capacity is a soft limit, passed when more portraits than this are in use at once.
    static CFacePictureCache cache(14);
    return cache;
}

CFacePictureCache& GetFaceMaskCache() {
    // Masks have a cache of their own, so they do not push portraits out.
    static CFacePictureCache cache(24);
    return cache;
}
