#pragma once
// The map objects that give off an ambient sound: a region per object, with the name of its sound
// in the ambient wave store, its centre cell and its sound point (in 1/64 cell along x and 1/32
// cell along y). CreateAudioRegion picks the kind by the object's identifier type and answers null
// for objects without a sound.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"
#include "KyBase/b_s.h"

#include <cstdint>

class IMapElement;
class INorvastObjectMap;

class IAudioRegion {
public:
    virtual ~IAudioRegion() = default;
    virtual int32_t GetPriority() const = 0;
    // sqrt(dx * dx + dy * dy) between the sound points, truncated toward zero.
    virtual int32_t GetDistance(const CKyPoint& soundPoint) const = 0;
    virtual CKyPoint GetCentreCell() const = 0;
    virtual CKyPoint GetSoundPoint() const = 0;
    virtual const char* GetSoundName() const = 0;
};

class CAudioRgn : public IAudioRegion {
public:
    int32_t GetDistance(const CKyPoint& soundPoint) const override;
    CKyPoint GetCentreCell() const override { return m_centreCell; }
    CKyPoint GetSoundPoint() const override { return m_soundPoint; }
    const char* GetSoundName() const override { return m_soundName.c_str(); }
    // (x + w / 2, y + h / 2).
    virtual CKyPoint CalcCentreCell(const IMapElement& element) const;
    // (x * 64 + (w * 64) / 2, y * 32 + (h * 32) / 2).
    virtual CKyPoint CalcSoundPoint(const IMapElement& element) const;

    void SetSoundName(const char* name) { m_soundName = name ? name : ""; }
    void SetPlace(const CKyPoint& cell, const CKyPoint& soundPoint) {
        m_centreCell = cell;
        m_soundPoint = soundPoint;
    }
    // Whether the kind's constructor found its object and its sound.
    bool IsMade() const { return !m_soundName.empty(); }

protected:
    // The name and the place from an element; nothing for null.
    void Place(const IMapElement* element, const char* name);

private:
    b_s m_soundName;
    CKyPoint m_centreCell{-1, -1};
    CKyPoint m_soundPoint{-1, -1};
};

// The six kinds; each is made for one object and answers priority 4.
class CAudioRgnKind : public CAudioRgn {
public:
    int32_t GetPriority() const override { return 4; }
};

// A capital: "CAPHU", "CAPHE", "CAPUN" by its owner's race, "CAPDW" for any other.
class CAudioRgnCapital : public CAudioRgnKind {
public:
    CAudioRgnCapital(const INorvastObjectMap* map, const CNorvastID& id);
};
class CAudioRgnCity : public CAudioRgnKind {
public:
    CAudioRgnCity(const INorvastObjectMap* map, const CNorvastID& id);
};
// A landmark whose type's counter stands in LandmarkSoundTable.
class CAudioRgnLandmark : public CAudioRgnKind {
public:
    CAudioRgnLandmark(const INorvastObjectMap* map, const CNorvastID& id);
};
// A mage tower, a trainer, or a merchant with the iso picture 0.
class CAudioRgnSite : public CAudioRgnKind {
public:
    CAudioRgnSite(const INorvastObjectMap* map, const CNorvastID& id);
};
class CAudioRgnRuin : public CAudioRgnKind {
public:
    CAudioRgnRuin(const INorvastObjectMap* map, const CNorvastID& id);
};
// A crystal of gold.
class CAudioRgnResource : public CAudioRgnKind {
public:
    CAudioRgnResource(const INorvastObjectMap* map, const CNorvastID& id);
};

struct LandmarkSound {
    int32_t counter;
    const char* name;
};
inline constexpr int32_t kLandmarkSoundCount = 17;
extern const LandmarkSound LandmarkSoundTable[kLandmarkSoundCount];
// The index of the first pair with the counter; -1 when none.
int32_t FindLandmarkSound(int32_t counter);

// The object's region, owned by the caller; null for other types and when the kind's condition
// fails (or the object is missing).
IAudioRegion* CreateAudioRegion(const INorvastObjectMap* map, const CNorvastID& id);
