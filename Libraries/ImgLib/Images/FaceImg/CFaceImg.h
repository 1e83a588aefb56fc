#pragma once
// Unit portraits ("faces"): 16-bit PNG records of the faces pack drawn into a texture of their own and
// re-coloured on demand to show a unit's state: a tint chosen by an effect code, a red fill from the
// bottom for lost hit points, the "dead" mask, and left-right mirroring. A face that cannot be found
// or loaded is an empty face of 70 x 85 that draws nothing, so callers never handle null.
#include "Display2/IKyImage2.h"
#include "GlobalData/CNorvastID.h"
#include "KyBase/b_s.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CFaceImg {
public:
    class IFaceImg : public IKyImage2 {
    public:
        // Stores the effect code and answers the previous one.
        virtual int32_t SetEffect(int32_t code) = 0;
        virtual int32_t GetEffect() = 0;
        // The share of the height, from the top, left without the red fill (0 to 100).
        virtual void SetPercent(int32_t percent) = 0;
        // True draws the portrait as stored, false mirrors it left-right.
        virtual void SetUnmirrored(bool unmirrored) = 0;
    };
};

// What one effect code does to every pixel: a tint (0xBBGGRR) mixed in at `alpha` out of 255, and
// whether the rows below the percent line are mixed with red as well.
struct FaceEffect {
    bool tinted = false;
    uint32_t tint = 0;
    bool fill = false;
    uint32_t alpha = 128;
};
// The effect of a code; an unknown code changes nothing.
FaceEffect GetFaceEffect(int32_t code);

// The face of a unit type, or of the type a generated unit type was made from; a type naming a base
// unit type shows the base type's face. `big` asks for the large, colour-keyed portrait.
CFaceImg::IFaceImg* GetUnitFaceImage(const CNorvastID& unitType, bool big);
// The small unkeyed portrait of a unit type, falling back to its plain face and then to the face of
// the empty identifier.
CFaceImg::IFaceImg* GetUnitSmallFaceImage(const CNorvastID& unitType);
// The keyed portrait of a race's lord, `lordIndex` from 0.
CFaceImg::IFaceImg* GetLordFaceImage(const CNorvastID& raceType, int32_t lordIndex);

// A process-wide cache of decoded pictures of the faces pack, oldest first. A picture stays while a
// face uses it and, once unused, until the cache needs room for another.
class CFacePictureCache {
public:
    struct Picture {
        int32_t width = 0;
        int32_t height = 0;
        std::shared_ptr<const std::vector<uint16_t>> pixels;
    };

    explicit CFacePictureCache(size_t capacity) : m_capacity(capacity) {}

    // The picture of the record `name` (its full record name), counted as used; false when the
    // faces pack lacks it or it does not decode.
    bool Acquire(const b_s& name, Picture& out);
    // One use of the picture ends; an unused picture beyond the capacity goes at once.
    void Release(const b_s& name);
    // Forgets every unused picture (the faces pack was replaced, for instance).
    void Purge();

    // The names held, oldest first, and the uses of one (-1 when absent).
    std::vector<std::string> GetNames() const;
    int32_t GetUseCount(const b_s& name) const;
    size_t GetCapacity() const { return m_capacity; }

private:
    struct Entry {
        b_s name;
        Picture picture;
        uint32_t uses = 0;
    };
    std::vector<Entry> m_entries;
    size_t m_capacity;
};

// The portrait cache (14 pictures) and the cache of the "dead" masks (24 pictures).
CFacePictureCache& GetFacePortraitCache();
CFacePictureCache& GetFaceMaskCache();
