/*
 * Turns a map object into the region that carries its ambient sound. CreateAudioRegion picks a
 * kind from the identifier type, and that kind's constructor looks its object up and chooses a
 * sound name. Place then stores the name together with the centre cell and the sound point. A
 * constructor that finds no object or no name leaves the name empty; AudioRgnMake reads that as
 * failure and deletes the region, so callers receive either a complete region or null.
 */
#include "ImgLib/AudioRgn/AudioRgn.h"

#include "ScenLib/CFortification.h"
#include "ScenLib/CNorCrystal.h"
#include "ScenLib/CNorLandmark.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/IMapElement.h"
#include "ScenLib/ScenIdTypes.h"

#include <cmath>
#include <memory>

// The initializer must hold exactly kLandmarkSoundCount pairs: an extra one does not compile,
// while a missing one leaves a pair of counter 0 and a null name at the end. Counter 115 is found
// at index 13 and gives "WHIRL".
const LandmarkSound LandmarkSoundTable[kLandmarkSoundCount] = {
    {6, "WATRFALL"},   {7, "WATRFALL"},  {121, "WATRFALL"}, {129, "WATRFALL"}, {128, "WATRFALL"},
    {130, "WATRFALL"}, {37, "CEMETARY"}, {38, "CEMETARY"},  {39, "CEMETARY"},  {35, "LAVA"},
    {36, "LAVA"},      {4, "TORCH"},     {5, "TORCH"},      {115, "WHIRL"},    {85, "FLAMECTY"},
    {119, "GATECLSD"}, {120, "GATEOPEN"}};

int32_t FindLandmarkSound(int32_t counter) {
    for (int32_t i = 0; i < kLandmarkSoundCount; ++i)
        if (LandmarkSoundTable[i].counter == counter) return i;
    return -1;
}

int32_t CAudioRgn::GetDistance(const CKyPoint& soundPoint) const {
    // The differences are taken as doubles because the squares of large coordinates could overflow
    // 32 bits. Offsets of 500 and 600 give 781.02, which becomes 781.
    const double dx = double(soundPoint.x) - double(m_soundPoint.x);
    const double dy = double(soundPoint.y) - double(m_soundPoint.y);
    return static_cast<int32_t>(std::sqrt(dx * dx + dy * dy));
}

CKyPoint CAudioRgn::CalcCentreCell(const IMapElement& element) const {
    const CKyPoint& p = element.GetPosition();
    const CKyPoint& s = element.GetSize();
    // Integer halves round down: a 5 by 5 object at (10, 20) has its centre cell at (12, 22).
    return CKyPoint(p.x + s.x / 2, p.y + s.y / 2);
}

CKyPoint CAudioRgn::CalcSoundPoint(const IMapElement& element) const {
    const CKyPoint& p = element.GetPosition();
    const CKyPoint& s = element.GetSize();
    // Scaling before halving keeps the half cell that the centre cell loses: the same 5 by 5
    // object at (10, 20) gives (640 + 160, 640 + 80) = (800, 720).
    return CKyPoint(p.x * 64 + (s.x * 64) / 2, p.y * 32 + (s.y * 32) / 2);
}

void CAudioRgn::Place(const IMapElement* element, const char* name) {
    // Constructors pass lookup results and sound names straight in and rely on this test: a null
    // of either kind leaves the region unmade.
    if (!element || !name) return;
    SetSoundName(name);
    SetPlace(CalcCentreCell(*element), CalcSoundPoint(*element));
}

CAudioRgnCapital::CAudioRgnCapital(const INorvastObjectMap* map, const CNorvastID& id) {
    const CFortification* fort = GetFortification(map, id);
    if (!fort) return;
    const CNorPlayer* owner = GetPlayer(map, fort->GetOwner());
    // An owner that is not found leaves a default-constructed race, which goes through the same
    // choice as a real one.
    const LRaceCategory race = owner ? owner->GetRaceCategory() : LRaceCategory();
    const char* name = race == LRaceCategory::L_HUMAN     ? "CAPHU"
                       : race == LRaceCategory::L_HERETIC ? "CAPHE"
                       : race == LRaceCategory::L_UNDEAD  ? "CAPUN"
                                                          : "CAPDW";
    Place(fort, name);
}

CAudioRgnCity::CAudioRgnCity(const INorvastObjectMap* map, const CNorvastID& id) {
    Place(GetFortification(map, id), "CITY");
}

CAudioRgnLandmark::CAudioRgnLandmark(const INorvastObjectMap* map, const CNorvastID& id) {
    const CNorLandmark* landmark = GetLandmark(map, id);
    if (!landmark) return;
    const int32_t index = FindLandmarkSound(landmark->GetLandmarkType().GetCounter());
    if (index >= 0) Place(landmark, LandmarkSoundTable[index].name);
}

namespace {

const char* AudioRgnSiteSound(const CNorSite& site) {
    const LSiteCategory& category = site.GetCategory();
    if (category == LSiteCategory::L_MAGE_TOWER) return "MAGICTW";
    if (category == LSiteCategory::L_TRAINER) return "TRAINCMP";
    // Merchants with another picture fall through to null, so they get no region.
    if (category == LSiteCategory::L_MERCHANT && site.GetIsoImage() == 0) return "WINDMILL";
    return nullptr;
}

} // namespace

CAudioRgnSite::CAudioRgnSite(const INorvastObjectMap* map, const CNorvastID& id) {
    const CNorSite* site = GetSite(map, id);
    if (site) Place(site, AudioRgnSiteSound(*site));
}

CAudioRgnRuin::CAudioRgnRuin(const INorvastObjectMap* map, const CNorvastID& id) {
    Place(GetRuin(map, id), "RUIN");
}

CAudioRgnResource::CAudioRgnResource(const INorvastObjectMap* map, const CNorvastID& id) {
    const CNorCrystal* crystal = GetCrystal(map, id);
    if (crystal && crystal->GetResource() == LResourceType::L_GOLD) Place(crystal, "GOLDMINE");
}

namespace {

// The kind's region when its constructor found the object and a sound; else null.
template <class Kind>
IAudioRegion* AudioRgnMake(const INorvastObjectMap* map, const CNorvastID& id) {
    // The unique_ptr deletes a region that was not made; release hands a made one to the caller.
    auto region = std::make_unique<Kind>(map, id);
    return region->IsMade() ? region.release() : nullptr;
}

} // namespace

IAudioRegion* CreateAudioRegion(const INorvastObjectMap* map, const CNorvastID& id) {
    if (!map) return nullptr;
    switch (id.GetType()) {
    case kIdTypeFortification: {
        const CFortification* fort = GetFortification(map, id);
        if (!fort) return nullptr;
        // Every fortification that is not a capital is treated as a city.
        return fort->GetCategory() == LFortCategory::L_CAPITAL ? AudioRgnMake<CAudioRgnCapital>(map, id)
                                                               : AudioRgnMake<CAudioRgnCity>(map, id);
    }
    case kIdTypeLandmark:
        return AudioRgnMake<CAudioRgnLandmark>(map, id);
    case kIdTypeSite:
        return AudioRgnMake<CAudioRgnSite>(map, id);
    case kIdTypeRuin:
        return AudioRgnMake<CAudioRgnRuin>(map, id);
    case kIdTypeCrystal:
        return AudioRgnMake<CAudioRgnResource>(map, id);
    default:
        return nullptr;
    }
}
