#pragma once
// The process-wide set of opened image packs from which the game's pictures outside the interface
// screens are taken. Each pack sits in a fixed slot of the images folder; two slots hold the ground
// tile sets built from the two ground packs. The library is made once by the start-up step that
// loads the image data and lives until the program ends; everything else asks it for a picture by
// slot and name.
#include "Display2/IKyImage2.h"
#include "KyBase/b_s.h"
#include "KyBase/refcount_ptr.h"

#include <cstdint>
#include <memory>

class CFFImgFactory;
class CGroundTiles;
class CNamedRecordDb;
class GroundBorderTiles;

// The packs of the library, in slot order, which is also the order they are opened in:
// X(slot, file name, kind, accessor name, loader).
// Kinds: FF an image pack, Records a pack of named PNG records. Loaders of FF packs: Plain (no
// random frame, not mirrored), RandomFrame (the caller chooses a random start frame), AlwaysRandom,
// Mirrored (the caller chooses a mirrored picture), None for the record packs.
#define KY_IMAGE_LIBRARY_PACKS(X)                                                                            \
    X(1, "Thief.ff", FF, Thief, Plain)                                                                       \
    X(2, "Lords.ff", FF, Lords, Plain)                                                                       \
    X(3, "Ground.ff", Records, Ground, None)                                                                 \
    X(4, "GrBorder.ff", Records, GrBorder, None)                                                             \
    X(7, "Faces.ff", Records, Faces, None)                                                                   \
    X(8, "BatUnits.ff", FF, BatUnits, Plain)                                                                 \
    X(9, "BatItems.ff", FF, BatItems, Plain)                                                                 \
    X(10, "Battle.ff", FF, Battle, Plain)                                                                    \
    X(11, "IsoCursr.ff", FF, IsoCursr, Plain)                                                                \
    X(12, "IsoSpell.ff", FF, IsoSpell, Plain)                                                                \
    X(13, "IsoTerrn.ff", FF, IsoTerrn, Plain)                                                                \
    X(14, "IsoCmon.ff", FF, IsoCmon, RandomFrame)                                                            \
    X(15, "IsoAnim.ff", FF, IsoAnim, RandomFrame)                                                            \
    X(16, "IsoStill.ff", FF, IsoStill, RandomFrame)                                                          \
    X(17, "IsoUnit.ff", FF, IsoUnit, AlwaysRandom)                                                           \
    X(18, "Events.ff", FF, Events, Mirrored)                                                                 \
    X(19, "City.ff", FF, City, Plain)                                                                        \
    X(20, "IconSpel.ff", FF, IconSpel, Plain)                                                                \
    X(21, "IconBld.ff", Records, IconBld, None)                                                              \
    X(22, "IconItem.ff", FF, IconItem, Mirrored)                                                             \
    X(23, "Icons.ff", FF, Icons, Plain)

// The slots of the library: 0 the context word, 5 and 6 the tile sets, the packs as listed above.
enum LImageSlot : int32_t {
    kImageSlotContext = 0,
#define KY_IMAGE_SLOT_ENUM(slot, file, kind, name, loader) kImageSlot##name = slot,
    KY_IMAGE_LIBRARY_PACKS(KY_IMAGE_SLOT_ENUM)
#undef KY_IMAGE_SLOT_ENUM
        kImageSlotGroundTiles = 5,
    kImageSlotBorderTiles = 6,
    kImageSlotCount = 24,
};

class CImageLibrary {
public:
    ~CImageLibrary();
    CImageLibrary(const CImageLibrary&) = delete;
    CImageLibrary& operator=(const CImageLibrary&) = delete;

    // The pack of an FF slot, the database of a records slot; null for any other slot.
    CFFImgFactory* GetPack(LImageSlot slot) const;
    CNamedRecordDb* GetRecords(LImageSlot slot) const;
    CGroundTiles* GetGroundTiles() const;
    GroundBorderTiles* GetBorderTiles() const;
    const void* GetContext() const { return m_context; }

    // One accessor per pack: GetThief() ... GetIcons(), the pack or the database, not counted.
#define KY_IMAGE_SLOT_ACCESSOR_FF(name)                                                                      \
    CFFImgFactory* Get##name() const {                                                                       \
        return GetPack(kImageSlot##name);                                                                    \
    }
#define KY_IMAGE_SLOT_ACCESSOR_Records(name)                                                                 \
    CNamedRecordDb* Get##name() const {                                                                      \
        return GetRecords(kImageSlot##name);                                                                 \
    }
#define KY_IMAGE_SLOT_ACCESSOR(slot, file, kind, name, loader) KY_IMAGE_SLOT_ACCESSOR_##kind(name)
    KY_IMAGE_LIBRARY_PACKS(KY_IMAGE_SLOT_ACCESSOR)
#undef KY_IMAGE_SLOT_ACCESSOR
#undef KY_IMAGE_SLOT_ACCESSOR_Records
#undef KY_IMAGE_SLOT_ACCESSOR_FF

    // One loader per FF pack: LoadThief(name) ... LoadIcons(name), a new picture owned by the caller
    // or null. The loaders of the RandomFrame packs take the random-frame flag, those of the Mirrored
    // packs the mirrored flag; IsoUnit pictures always start at a random frame.
#define KY_IMAGE_SLOT_LOADER_Plain(name)                                                                     \
    IKyImage2* Load##name(const char* image) const {                                                         \
        return LoadImage(kImageSlot##name, image, false, false);                                             \
    }
#define KY_IMAGE_SLOT_LOADER_RandomFrame(name)                                                               \
    IKyImage2* Load##name(const char* image, bool randomFrame) const {                                       \
        return LoadImage(kImageSlot##name, image, false, randomFrame);                                       \
    }
#define KY_IMAGE_SLOT_LOADER_AlwaysRandom(name)                                                              \
    IKyImage2* Load##name(const char* image) const {                                                         \
        return LoadImage(kImageSlot##name, image, false, true);                                              \
    }
#define KY_IMAGE_SLOT_LOADER_Mirrored(name)                                                                  \
    IKyImage2* Load##name(const char* image, bool mirrored) const {                                          \
        return LoadImage(kImageSlot##name, image, mirrored, false);                                          \
    }
#define KY_IMAGE_SLOT_LOADER_None(name)
#define KY_IMAGE_SLOT_LOADER(slot, file, kind, name, loader) KY_IMAGE_SLOT_LOADER_##loader(name)
    KY_IMAGE_LIBRARY_PACKS(KY_IMAGE_SLOT_LOADER)
#undef KY_IMAGE_SLOT_LOADER
#undef KY_IMAGE_SLOT_LOADER_None
#undef KY_IMAGE_SLOT_LOADER_Mirrored
#undef KY_IMAGE_SLOT_LOADER_AlwaysRandom
#undef KY_IMAGE_SLOT_LOADER_RandomFrame
#undef KY_IMAGE_SLOT_LOADER_Plain

    // A picture of an FF slot; null for another slot or a name the pack lacks.
    IKyImage2* LoadImage(LImageSlot slot, const char* name, bool mirrored, bool randomFrame) const;

    // True at once when the switch keeps its value; otherwise stores it and re-filters the ground
    // tiles over the ground pack (water tiles out while the water is animated), answering that.
    bool SetAnimatedWater(bool on);
    bool IsAnimatedWater() const {
        return m_animatedWater != 0;
    }

private:
    friend bool ImageLibraryCreate(const char*, bool, const void*, b_s*);
    CImageLibrary();
    // Opens the packs in slot order, building the tile sets after their packs; the path of the
    // pack that failed goes to `failedPath`.
    bool Open(const char* folder, b_s* failedPath);

    struct Slots;
    const void* m_context = nullptr;
    std::unique_ptr<Slots> m_slots;
    uint8_t m_animatedWater = 0;
};

// A new picture from a pack, owned by the caller, or null when the pack lacks the name; with
// `randomFrame` it starts at a frame drawn by RandomModulo (never the game's generator).
IKyImage2* ImageLibraryLoadImage(CFFImgFactory* pack, const char* name, bool mirrored, bool randomFrame);

// Creates the library over the images folder: false when one exists already, or when a pack cannot
// be opened or built, in which case nothing stays open and, when asked, the failing pack's path
// goes to `failedPath`. No message is written.
bool ImageLibraryCreate(const char* folder, bool animatedWater, const void* context,
                        b_s* failedPath = nullptr);
// A counted copy of the library's handle, empty before creation.
void ImageLibraryAcquire(refcount_ptr<CImageLibrary>& out);
// Drops the process's handle (at exit); the library goes once the last copy is released.
void ImageLibraryRelease();
