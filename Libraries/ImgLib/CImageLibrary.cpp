/*
 * Opens the image packs of one folder into numbered slots and creates pictures from them by slot
 * and name. ImageLibraryCreate sets the context and water switch first, then runs Open, which
 * walks the pack table and builds the two tile sets from their record packs. The finished library
 * is published in a process-wide counted handle, from which callers take copies.
 */
#include "ImgLib/CImageLibrary.h"

#include "FFImgFactory/CFFImgFactory.h"
#include "ImgLib/CGroundTiles.h"
#include "ImgLib/GroundBorderTiles.h"
#include "KyBase/KyRandom.h"
#include "KyPack/CNamedRecordDb.h"

#include <array>
#include <utility>

namespace {

refcount_ptr<CImageLibrary>& ImageLibraryHandle() {
    static refcount_ptr<CImageLibrary> handle;
    return handle;
}

// Adds a slash only when the folder ends in neither kind of separator. A null or empty folder
// leaves the bare file name, a path relative to the current directory.
b_s ImageLibraryPath(const char* folder, const char* file) {
    b_s path(folder ? folder : "");
    if (!path.empty() && path[path.size() - 1] != '/' && path[path.size() - 1] != '\\') path += "/";
    path += file;
    return path;
}

struct ImageLibraryPackRow {
    LImageSlot slot;
    const char* file;
    bool ff;
};

// The list macro expands to one row per pack. The kind is turned into text and its first letter
// tested: "FF" gives true, "Records" gives false, so a new kind starting with F would count as an
// image pack.
constexpr ImageLibraryPackRow kImageLibraryPacks[] = {
#define KY_IMAGE_SLOT_ROW(slot, file, kind, name, loader) {kImageSlot##name, file, #kind[0] == 'F'},
    KY_IMAGE_LIBRARY_PACKS(KY_IMAGE_SLOT_ROW)
#undef KY_IMAGE_SLOT_ROW
};

} // namespace

// Slots 1 to 23; each holds at most one of its kinds. Released from 23 down to 1.
struct CImageLibrary::Slots {
    // Indexed directly by slot number, so entries 0, 5 and 6 stay null in both arrays.
    std::array<std::unique_ptr<CFFImgFactory>, kImageSlotCount> packs;
    std::array<std::unique_ptr<CNamedRecordDb>, kImageSlotCount> records;
    std::unique_ptr<CGroundTiles> groundTiles;
    std::unique_ptr<GroundBorderTiles> borderTiles;

    ~Slots() {
        // The explicit loop keeps the order by slot across all four members; default destruction
        // would go member by member instead. The tile sets in 6 and 5 go before the packs in 4 and
        // 3 they were built from.
        for (int32_t slot = kImageSlotCount - 1; slot >= 1; --slot) {
            packs[slot].reset();
            records[slot].reset();
            if (slot == kImageSlotGroundTiles) groundTiles.reset();
            if (slot == kImageSlotBorderTiles) borderTiles.reset();
        }
    }
};

CImageLibrary::CImageLibrary() : m_slots(std::make_unique<Slots>()) {}

CImageLibrary::~CImageLibrary() = default;

bool CImageLibrary::Open(const char* folder, b_s* failedPath) {
    for (const ImageLibraryPackRow& row : kImageLibraryPacks) {
        const b_s path = ImageLibraryPath(folder, row.file);
        bool ok = false;
        if (row.ff) {
            m_slots->packs[row.slot] = CFFImgFactory::Create(path.c_str(), true);
            ok = m_slots->packs[row.slot] != nullptr;
        } else {
            m_slots->records[row.slot].reset(CNamedRecordDb::Open(path.c_str()));
            CNamedRecordDb* db = m_slots->records[row.slot].get();
            ok = db != nullptr;
            // Runs as soon as the ground pack is open and reads the water switch and context, so
            // both must be set before Open is called.
            if (ok && row.slot == kImageSlotGround)
                ok = CreateGroundTiles(CGroundTilesFilter(IsAnimatedWater()), *db, m_context,
                                       m_slots->groundTiles);
            if (ok && row.slot == kImageSlotGrBorder)
                ok = GroundBorderTiles::Load(*db, m_context, m_slots->borderTiles);
        }
        if (!ok) {
            // A tile set that fails to build reports the path of its pack, just like a pack that
            // fails to open.
            if (failedPath) *failedPath = path;
            return false;
        }
    }
    return true;
}

CFFImgFactory* CImageLibrary::GetPack(LImageSlot slot) const {
    // The range check protects the array index. A records slot passes it but holds null here, so
    // asking for the wrong kind is harmless.
    return slot > 0 && slot < kImageSlotCount ? m_slots->packs[slot].get() : nullptr;
}

CNamedRecordDb* CImageLibrary::GetRecords(LImageSlot slot) const {
    return slot > 0 && slot < kImageSlotCount ? m_slots->records[slot].get() : nullptr;
}

CGroundTiles* CImageLibrary::GetGroundTiles() const {
    return m_slots->groundTiles.get();
}

GroundBorderTiles* CImageLibrary::GetBorderTiles() const {
    return m_slots->borderTiles.get();
}

IKyImage2* CImageLibrary::LoadImage(LImageSlot slot, const char* name, bool mirrored,
                                    bool randomFrame) const {
    CFFImgFactory* pack = GetPack(slot);
    return pack ? ImageLibraryLoadImage(pack, name, mirrored, randomFrame) : nullptr;
}

bool CImageLibrary::SetAnimatedWater(bool on) {
    if (IsAnimatedWater() == on) return true;
    // Stored before the tiles are filtered, so the new value stays even when this call returns
    // false; repeating the call with the same value then returns true without filtering again.
    m_animatedWater = on ? 1 : 0;
    CNamedRecordDb* ground = GetGround();
    CGroundTiles* tiles = GetGroundTiles();
    if (!ground || !tiles) return false;
    return tiles->Refilter(CGroundTilesFilter(on), *ground, m_context);
}

IKyImage2* ImageLibraryLoadImage(CFFImgFactory* pack, const char* name, bool mirrored, bool randomFrame) {
    std::unique_ptr<IKyImage2> image;
    if (!pack || !name || !pack->CreateImage(name, mirrored, image) || !image) return nullptr;
    if (randomFrame) image->SetFrame(RandomModulo(image->GetFrameCount()));
    // The raw pointer passes ownership to the caller, who must delete the picture.
    return image.release();
}

bool ImageLibraryCreate(const char* folder, bool animatedWater, const void* context, b_s* failedPath) {
    refcount_ptr<CImageLibrary>& handle = ImageLibraryHandle();
    // An existing library is left alone, and failedPath is not written in this case.
    if (handle) return false;
    refcount_ptr<CImageLibrary> library(new CImageLibrary());
    library->m_context = context;
    library->m_animatedWater = animatedWater ? 1 : 0;
    // On failure the new library goes with everything it opened.
    if (!library->Open(folder, failedPath)) return false;
    // Published only after every pack has opened, so no caller can obtain a half-filled library.
    handle = library;
    return true;
}

void ImageLibraryAcquire(refcount_ptr<CImageLibrary>& out) {
    out = ImageLibraryHandle();
}

void ImageLibraryRelease() {
    // Clears the slot, so ImageLibraryCreate can make a new library even while old copies are
    // still held.
    ImageLibraryHandle().reset();
}
