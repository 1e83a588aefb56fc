#include "ImgLib/Images/ObjectImg/MapObjectImages.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/TRaceType.h"
#include "ImgLib/CImageLibrary.h"
#include "ImgLib/Images/UnitImageId.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorCrystal.h"
#include "ScenLib/CNorLandmark.h"
#include "ScenLib/CNorMountains.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRoad.h"
#include "ScenLib/CNorRod.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorSubRace.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/Common/INorvastObjectMap.h"

#include <cstdio>
#include <cstring>

namespace {

// The leader types whose map pictures have a second layer of their own.
constexpr const char* kSecondLayerLeaders[] = {
    "G000UU6001", "G000UU6009", "G000UU6019", "G000UU0101", "G000UU5289", "G000UU5124", "G000UU5130",
    "G000UU0023", "G000UU0074", "G000UU0100", "G000UU5258", "G000UU0075", "G000UU0105", "G000UU5367"};

constexpr const char kDeadLeaderLayer[] = "ICNDEADL";

// Two decimal digits ("%02d"); false for a value outside 0..99, which no picture name holds.
bool ObjectImgTwoDigits(b_s& name, int32_t value) {
    if (value < 0 || value > 99) return false;
    char text[4];
    std::snprintf(text, sizeof text, "%02d", static_cast<int>(value));
    name += text;
    return true;
}

void ObjectImgDigit(b_s& name, int32_t value) {
    const char text[2] = {static_cast<char>('0' + value), '\0'};
    name += text;
}

bool ObjectImgIsWater(const INorvastObjectMap* map, const CKyPoint& cell) {
    const CNorvastMap* grid = GetNorvastMap(map);
    LGroundCategory ground;
    return grid && grid->GetGround(ground, cell, map) && ground == LGroundCategory::L_WATER;
}

// The cells right, below and right-below of the cell, which a boat's shadow falls on.
bool ObjectImgWaterAround(const INorvastObjectMap* map, const CKyPoint& cell) {
    return ObjectImgIsWater(map, CKyPoint(cell.x + 1, cell.y)) &&
           ObjectImgIsWater(map, CKyPoint(cell.x, cell.y + 1)) &&
           ObjectImgIsWater(map, CKyPoint(cell.x + 1, cell.y + 1));
}

b_s ObjectImgRaceTypeText(const LRaceCategory& category) {
    const CGlobalData* data = GlobalDataGet();
    const CGlobalObjectTable* races = data ? data->GetRaces() : nullptr;
    const TRaceType* race = races ? races->FindRaceByCategory(category) : nullptr;
    return race ? race->GetId().ToString() : b_s();
}

// What the stack rules read of a stack.
struct StackFacts {
    const CNorUnit* leader = nullptr;
    const IUsUnit* leaderType = nullptr; // before any transformation
    bool water = false;
    bool leaderAlive = false;
    bool boat = false;
    bool movesEverywhere = false;
    int32_t facing = 0;
    b_s imageId;
};

bool StackHasLivingUnit(const CNorStack& stack, const INorvastObjectMap* map) {
    for (const CNorvastID& id : stack.GetGroup().GetUnits()) {
        const CNorUnit* unit = GetUnit(map, id);
        if (unit && unit->IsAlive()) return true;
    }
    return false;
}

StackFacts ReadStackFacts(const CNorStack& stack, const INorvastObjectMap* map, bool moving) {
    StackFacts f;
    f.water = ObjectImgIsWater(map, stack.GetPosition());
    f.leaderAlive = stack.IsLeaderAlive();
    f.facing = stack.GetFacing() >= 0 && stack.GetFacing() <= CNorStack::kMaxFacing ? stack.GetFacing() : 0;
    f.leader = GetUnit(map, stack.GetLeader());
    const IUsStackLeader* view = f.leader ? QueryIUsStackLeader(f.leader->GetType()) : nullptr;
    const bool entersWater = view && view->CanMoveOn(LGroundCategory::L_WATER);
    f.movesEverywhere = LeaderMovesOnAllGrounds(map, stack.GetId());
    if (moving)
        f.boat = f.water && (!entersWater || !f.leaderAlive);
    else
        f.boat = f.water && (!entersWater || (!f.leaderAlive && StackHasLivingUnit(stack, map)));
    f.leaderType = f.leader ? f.leader->GetOriginalType() : nullptr;
    if (f.leaderType) f.imageId = GetUnitImageId(f.leaderType->GetId()).ToString();
    return f;
}

// The owner's race type identifier, L_NEUTRAL's for a neutral race: the start of a boat's names.
b_s BoatOwnerText(const CNorStack& stack, const INorvastObjectMap* map) {
    const TRaceType* race = GetOwnerRaceType(map, &stack);
    if (!race) return b_s();
    if (IsNeutralRace(race->GetCategory())) return ObjectImgRaceTypeText(LRaceCategory::L_NEUTRAL);
    return race->GetId().ToString();
}

bool HasSecondLayer(const IUsUnit* type) {
    if (!type) return false;
    const b_s id = type->GetId().ToString();
    for (const char* each : kSecondLayerLeaders)
        if (std::strcmp(each, id.c_str()) == 0) return true;
    return false;
}

b_s WithFacing(b_s name, const char* word, int32_t facing) {
    if (name.empty()) return name;
    name += word;
    ObjectImgDigit(name, facing);
    return name;
}

IKyImage2* CommonOne(const b_s& name, bool randomFrame, ImageNames* chosen) {
    return PickOneImage(ImageLibraryPack(kImageSlotIsoCmon), name, 0, randomFrame, chosen);
}

} // namespace

const char* RaceTag(const LRaceCategory& race) {
    if (race == LRaceCategory::L_HUMAN) return "HU";
    if (race == LRaceCategory::L_DWARF) return "DW";
    if (race == LRaceCategory::L_HERETIC) return "HE";
    if (race == LRaceCategory::L_UNDEAD) return "UN";
    if (race == LRaceCategory::L_NEUTRAL) return "NE";
    return "";
}

b_s CapitalImageName(const CFortification& capital, const INorvastObjectMap* map, bool shadow) {
    const TRaceType* race = GetFortificationOwnerRaceType(&capital, map);
    const char* tag = race ? RaceTag(race->GetCategory()) : "";
    if (!*tag) return b_s();
    b_s name("G000FT0000");
    name += tag;
    const CNorPlayer* owner = GetPlayer(map, capital.GetOwner());
    if (owner && owner->IsCaptured()) name += "C";
    name += "0";
    if (shadow) name += "S";
    return name;
}

IKyImage2* GetCapitalImage(const CFortification& capital, const INorvastObjectMap* map, bool shadow,
                           ImageNames* chosen) {
    return PickTwoPackImage(CapitalImageName(capital, map, shadow), chosen);
}

b_s VillageImageName(const CNorVillage& village, bool shadow) {
    b_s name("G000FT0000NE");
    if (village.GetSize() < 0 || village.GetSize() > 9) return b_s();
    ObjectImgDigit(name, village.GetSize());
    if (shadow) name += "S";
    return name;
}

IKyImage2* GetVillageImage(const CNorVillage& village, bool shadow, ImageNames* chosen) {
    return PickTwoPackImage(VillageImageName(village, shadow), chosen);
}

IKyImage2* GetRiotImage(ImageNames* chosen) {
    return CommonOne(b_s("G000FT0000RIOT"), true, chosen);
}

namespace {

// The race type identifier of the race + the suffix, one picture of the common pack.
IKyImage2* RaceCommonImage(const LRaceCategory& race, const char* suffix, ImageNames* chosen) {
    b_s name = ObjectImgRaceTypeText(race);
    if (name.empty()) return nullptr;
    name += suffix;
    return CommonOne(name, true, chosen);
}

} // namespace

IKyImage2* GetFlagImage(const LRaceCategory& race, ImageNames* chosen) {
    return RaceCommonImage(race, "FLAG8", chosen);
}

IKyImage2* GetShieldImage(const LRaceCategory& race, bool capital, ImageNames* chosen) {
    if (!capital && IsNeutralRace(race)) return CommonOne(b_s("G000RR8888SHLV8"), true, chosen);
    return RaceCommonImage(race, capital ? "SHLC8" : "SHLV8", chosen);
}

IKyImage2* GetRodImage(const CNorRod& rod, const INorvastObjectMap* map, ImageNames* chosen) {
    const CNorPlayer* owner = GetPlayer(map, rod.GetOwner());
    return owner ? RaceCommonImage(owner->GetRaceCategory(), "RROD8", chosen) : nullptr;
}

namespace {

// The names of the stack's picture with the boat's word given (a moving boat falls back on the
// standing boat's word).
void StackNamesWith(ImageNames& names, const StackFacts& f, const CNorStack& stack,
                    const INorvastObjectMap* map, bool moving, const char* boatWord) {
    names.clear();
    if (f.boat) {
        const b_s owner = BoatOwnerText(stack, map);
        if (owner.empty()) return;
        names.push_back(WithFacing(owner, boatWord, f.facing));
        if (!f.leaderAlive) names.push_back(b_s(kDeadLeaderLayer));
        return;
    }
    if (f.imageId.empty()) return;
    const bool move = moving || f.movesEverywhere;
    names.push_back(WithFacing(f.imageId, move ? "MOVE" : "STOP", f.facing));
    if (HasSecondLayer(f.leaderType))
        names.push_back(WithFacing(f.imageId, move ? "MOV2" : "STO2", f.facing));
    if (!f.leaderAlive) names.push_back(b_s(kDeadLeaderLayer));
}

b_s StackShadowWith(const StackFacts& f, const CNorStack& stack, const INorvastObjectMap* map, bool moving,
                    const char* boatWord) {
    if (f.boat) {
        if (!moving && !ObjectImgWaterAround(map, stack.GetPosition())) return b_s();
        return WithFacing(BoatOwnerText(stack, map), boatWord, f.facing);
    }
    if (f.imageId.empty()) return b_s();
    const IUsSoldier* soldier = QueryIUsSoldier(f.leaderType);
    if (!moving && soldier && soldier->IsWaterOnly() && !ObjectImgWaterAround(map, stack.GetPosition()))
        return b_s();
    return WithFacing(f.imageId, moving || f.movesEverywhere ? "SMOV" : "SSTO", f.facing);
}

bool UnitPackHas(const b_s& name) {
    ImageNames found;
    MatchImageNames(found, ImageLibraryPack(kImageSlotIsoUnit), name, 0);
    return !found.empty();
}

} // namespace

void StackImageNames(ImageNames& names, const CNorStack& stack, const INorvastObjectMap* map, bool moving) {
    const StackFacts f = ReadStackFacts(stack, map, moving);
    StackNamesWith(names, f, stack, map, moving, moving ? "BTMV" : "BOAT");
    if (moving && f.boat && !names.empty() && !UnitPackHas(names.front()))
        StackNamesWith(names, f, stack, map, moving, "BOAT");
}

IKyImage2* GetStackImage(const CNorStack& stack, const INorvastObjectMap* map, bool moving,
                         ImageNames* chosen) {
    ImageNames names;
    StackImageNames(names, stack, map, moving);
    return PickLayeredImage(ImageLibraryPack(kImageSlotIsoUnit), names, true, chosen);
}

b_s StackShadowName(const CNorStack& stack, const INorvastObjectMap* map, bool moving) {
    const StackFacts f = ReadStackFacts(stack, map, moving);
    const b_s name = StackShadowWith(f, stack, map, moving, moving ? "SBTM" : "SBOA");
    if (moving && f.boat && !UnitPackHas(name)) return StackShadowWith(f, stack, map, moving, "SBOA");
    return name;
}

IKyImage2* GetStackShadowImage(const CNorStack& stack, const INorvastObjectMap* map, bool moving,
                               ImageNames* chosen) {
    return PickFirstImage(ImageLibraryPack(kImageSlotIsoUnit), StackShadowName(stack, map, moving), 0, true,
                          chosen);
}

IKyImage2* GetStackBannerImage(const CNorStack& stack, const INorvastObjectMap* map, ImageNames* chosen) {
    const auto* subRace =
        map ? dynamic_cast<const CNorSubRace*>(map->FindObject(stack.GetSubRace())) : nullptr;
    b_s name("STACK_BANNER_");
    if (!subRace || !ObjectImgTwoDigits(name, subRace->GetBanner())) return nullptr;
    return PickSortedImage(ImageLibraryPack(kImageSlotIsoCmon), name, 2,
                           static_cast<uint32_t>(stack.GetId().GetCounter()), true, chosen);
}

IKyImage2* GetStackCreationImage(ImageNames* chosen) {
    return CommonOne(b_s("G000UU9999CREA8"), false, chosen);
}

IKyImage2* GetStackDeathImage(bool summonedLeader, ImageNames* chosen) {
    return CommonOne(b_s(summonedLeader ? "G000UU9998DYIN8" : "G000UU9999DYIN8"), false, chosen);
}

IKyImage2* GetOwnerChangeImage(bool sameOwner, ImageNames* chosen) {
    return CommonOne(b_s(sameOwner ? "G000UU9999COWNF" : "G000UU9999COWNE"), false, chosen);
}

IKyImage2* GetRoadImage(const CNorRoad& road, ImageNames* chosen) {
    b_s name("ROAD");
    if (!ObjectImgTwoDigits(name, road.GetIndex())) return nullptr;
    return PickSortedImage(ImageLibraryPack(kImageSlotIsoTerrn), name, 2, road.GetVariant(), false, chosen);
}

IKyImage2* GetLandmarkImage(const CNorLandmark& landmark, bool shadow, ImageNames* chosen) {
    if (landmark.GetLandmarkType().IsEmpty()) return nullptr;
    b_s name = landmark.GetLandmarkType().ToString();
    if (shadow) name += "S";
    return PickTwoPackImage(name, chosen);
}

b_s BagImageName(const CNorBag& bag, const INorvastObjectMap* map) {
    b_s name("G000BG0000");
    name += ObjectImgIsWater(map, bag.GetPosition()) ? "0" : "1";
    if (bag.GetImage() != -1 && !ObjectImgTwoDigits(name, bag.GetImage())) return b_s();
    return name;
}

IKyImage2* GetBagImage(const CNorBag& bag, const INorvastObjectMap* map, ImageNames* chosen) {
    return CommonOne(BagImageName(bag, map), true, chosen);
}

namespace {

const char* SiteTag(const CNorSite& site) {
    const LSiteCategory& category = site.GetCategory();
    if (category == LSiteCategory::L_MERCHANT) return "MERH";
    if (category == LSiteCategory::L_MERCENARIES) return "MERC";
    if (category == LSiteCategory::L_MAGE_TOWER) return "MAGE";
    return "TRAI";
}

const char* ResourceTag(const LResourceType& resource) {
    if (resource == LResourceType::L_GOLD) return "GL";
    if (resource == LResourceType::L_RED) return "RD";
    if (resource == LResourceType::L_ORANGE) return "RG";
    if (resource == LResourceType::L_YELLOW) return "YE";
    return "WH";
}

} // namespace

IKyImage2* GetSiteImage(const CNorSite& site, ImageNames* chosen) {
    b_s name("G000SI0000");
    name += SiteTag(site);
    if (!ObjectImgTwoDigits(name, site.GetIsoImage())) return nullptr;
    return PickTwoPackImage(name, chosen);
}

IKyImage2* GetSiteIconImage(const CNorSite& site, ImageNames* chosen) {
    b_s name("SITE_ICON_");
    name += SiteTag(site);
    return PickFirstImage(ImageLibraryPack(kImageSlotIsoCmon), name, 0, true, chosen);
}

IKyImage2* GetRuinImage(const CNorRuin& ruin, ImageNames* chosen) {
    b_s name("G000RU0000");
    name += ruin.GetLooter().IsEmpty() ? "0" : "1";
    if (!ObjectImgTwoDigits(name, ruin.GetImage())) return nullptr;
    return PickTwoPackImage(name, chosen);
}

IKyImage2* GetRuinIconImage(const CNorRuin& ruin, ImageNames* chosen) {
    const b_s name(ruin.GetLooter().IsEmpty() ? "RUIN_ICON_0" : "RUIN_ICON_1");
    return PickFirstImage(ImageLibraryPack(kImageSlotIsoCmon), name, 0, true, chosen);
}

IKyImage2* GetCrystalImage(const CNorCrystal& crystal, ImageNames* chosen) {
    b_s name("G000CR0000");
    name += ResourceTag(crystal.GetResource());
    return PickTwoPackImage(name, chosen);
}

IKyImage2* GetMountainImage(const CMountainPiece& mountain, ImageNames* chosen) {
    const char* tag = RaceTag(mountain.race);
    b_s name("MOM");
    name += *tag ? tag : "NE";
    if (!ObjectImgTwoDigits(name, mountain.size.width) || !ObjectImgTwoDigits(name, mountain.image))
        return nullptr;
    return PickOneImage(ImageLibraryPack(kImageSlotIsoTerrn), name, 0, false, chosen);
}

IKyImage2* GetWaterBackgroundImage(ImageNames* chosen) {
    CFFImgFactory* anim = ImageLibraryPack(kImageSlotIsoAnim);
    ImageNames found;
    MatchImageNamesOfLength(found, anim, b_s("WATERBKGND"), 1);
    return PickRandomImage(anim, found, true, chosen);
}

void MatchCloudNames(ImageNames& result, bool images) {
    MatchImageNamesOfLength(result, ImageLibraryPack(kImageSlotIsoCmon), b_s(images ? "CLOUDI" : "CLOUDS"),
                            2);
}

IKyImage2* GetMountainRemovalImage(int32_t size, ImageNames* chosen) {
    const char* name = size >= 1 && size <= 3   ? "RMVMOUNTAIN3"
                       : size == 4 || size == 5 ? "RMVMOUNTAIN5"
                                                : "RMVMOUNTAIN7";
    IKyImage2* image = ImageLibraryLoadImage(ImageLibraryPack(kImageSlotIsoCmon), name, false, false);
    if (image && chosen) chosen->push_back(b_s(name));
    return image;
}
