#include "PalMapLib/PalMap.h"

#include "Display2/CFlatMap.h"
#include "Display2/CKyPresentationManager.h"
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "GlobalData/TLandmark.h"
#include "KyFile/CLogFile.h"
#include "PalMapLib/CIsoScroller.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorCrystal.h"
#include "ScenLib/CNorLandmark.h"
#include "ScenLib/CNorMountains.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/IMapElement.h"
#include "ScenLib/ScenIdTypes.h"

#include <string>

namespace {

struct PalMapMarkRow {
    const char* name;
    int32_t level;
};
// Levels decide which marks share a cell and which is drawn over which: mountains at the bottom,
// fortifications and ruins, crystals, stacks on top.
constexpr PalMapMarkRow kPalMapMarks[kPalMapMarkCount] = {
    {"CAPHU", 2},    {"CAPDW", 2},      {"CAPHE", 2},      {"CAPUN", 2},     {"CITYNE", 1},
    {"CITYHU", 1},   {"CITYDW", 1},     {"CITYHE", 1},     {"CITYUN", 1},    {"STCKNE", 4},
    {"STCKHU", 4},   {"STCKDW", 4},     {"STCKHE", 4},     {"STCKUN", 4},    {"CRYSGOLD", 3},
    {"CRYSRED", 3},  {"CRYSORANGE", 3}, {"CRYSYELLOW", 3}, {"CRYSWHITE", 3}, {"MOUNTNE1", 0},
    {"MOUNTNE2", 0}, {"MOUNTNE3", 0},   {"MOUNTNE4", 0},   {"MOUNTNE5", 0},  {"RUIN", 1},
};
constexpr const char* kPalMapGrounds[kPalMapGroundCount] = {"ISONE", "ISOHU", "ISODW", "ISOUN", "ISOHE",
                                                            "ISOWA", "ISOWB", "ISOMO", "ISOFO"};
// The levels the marks use, each once.
constexpr int32_t kPalMapLevels[] = {0, 1, 2, 3, 4};

refcount_ptr<CPalMapData>& PalMapHolder() {
    static refcount_ptr<CPalMapData> holder;
    return holder;
}

bool s_palMapActive = true;
bool s_palMapInversed = false;

void PalMapLog(const std::string& line) {
    refcount_ptr<CKyPresentationManager> presentation = GetPresentationManager();
    if (CLogFile* log = presentation ? presentation->GetLog() : nullptr) log->Write(line.c_str());
}

bool PalMapRefuse(int32_t n, const char* folder, const char* reason) {
    PalMapLog("Minimap for a map of " + std::to_string(n) + " cells (images folder " +
              (folder ? folder : "none") + ") not made: " + reason);
    return false;
}

// The race of the player the owner id names, unresolved when there is none.
LRaceCategory PalMapOwnerRace(const CNorvastID& owner, const INorvastObjectMap* objectMap) {
    const CNorPlayer* player = objectMap ? GetPlayer(objectMap, owner) : nullptr;
    return player ? player->GetRaceCategory() : LRaceCategory();
}

// The index of the race among human, dwarf, heretic and undead; -1 for any other (or none).
int PalMapRaceIndex(const LRaceCategory& race) {
    if (!race.IsResolved()) return -1;
    if (race == LRaceCategory::L_HUMAN) return 0;
    if (race == LRaceCategory::L_DWARF) return 1;
    if (race == LRaceCategory::L_HERETIC) return 2;
    if (race == LRaceCategory::L_UNDEAD) return 3;
    return -1;
}

int32_t PalMapMountainMark(int32_t width) {
    return width >= 1 && width <= 5 ? kPalMapMountain1 + width - 1 : kPalMapNoMark;
}

CFlatMap* PalMapFlat(const refcount_ptr<CPalMapData>& data) {
    return data ? data->GetFlatMap() : nullptr;
}

} // namespace

const char* PalMapMarkName(int32_t mark) {
    return mark >= 0 && mark < kPalMapMarkCount ? kPalMapMarks[mark].name : nullptr;
}

int32_t PalMapMarkLevel(int32_t mark) {
    return mark >= 0 && mark < kPalMapMarkCount ? kPalMapMarks[mark].level : -1;
}

const char* PalMapGroundName(int32_t tile) {
    return tile >= 0 && tile < kPalMapGroundCount ? kPalMapGrounds[tile] : nullptr;
}

CPalMapData::CPalMapData(int32_t n) : m_flatMap(std::make_unique<CFlatMap>(CKyPoint(n, n))), m_size(n) {}

CPalMapData::~CPalMapData() {
    // The scroller leaves the iso engine before the flat map it points at goes.
    m_scroller.reset();
    m_flatMap.reset();
}

int32_t CPalMapData::GetIcon(int32_t mark) const {
    return mark >= 0 && static_cast<size_t>(mark) < m_icons.size() ? m_icons[mark] : -1;
}

bool CPalMapData::LoadImages(const char* folder) {
    m_icons.clear();
    return LoadPalMapImages(*m_flatMap, folder, m_icons);
}

void CPalMapData::FollowIsoView() {
    m_scroller = std::make_unique<CIsoScroller>(m_flatMap.get());
    CKyPoint centre;
    IsoEngineGetCenterCell(centre, nullptr, nullptr);
    refcount_ptr<CIsoEngine> engine;
    IsoEngineAcquire(engine);
    m_scroller->OnScroll(centre, engine.get());
}

bool PalMapCreate(int32_t n, const char* folder) {
    if (PalMapHolder()) return PalMapRefuse(n, folder, "a minimap exists");
    if (n < kPalMapMinSize || n > kPalMapMaxSize) return PalMapRefuse(n, folder, "the size is not 48 to 144");
    if (!folder) return PalMapRefuse(n, folder, "no images folder");
    refcount_ptr<CPalMapData> data(new CPalMapData(n));
    if (!data->LoadImages(folder))
        return PalMapRefuse(n, folder,
                            "PalMap.ff is missing or holds a picture that is missing or unreadable");
    // Clear works on the process-wide minimap: the data is put there for it, and taken back out
    // should anything below fail.
    PalMapHolder() = data;
    PalMapClear();
    data->FollowIsoView();
    return true;
}

refcount_ptr<CPalMapData> GetIsoViewHolder() {
    return PalMapHolder();
}

void PalMapReset() {
    PalMapHolder() = refcount_ptr<CPalMapData>();
}

void PalMapClear() {
    refcount_ptr<CPalMapData> data = GetIsoViewHolder();
    CFlatMap* flat = PalMapFlat(data);
    if (!flat) return;
    flat->SetHiddenTile(kPalMapTileFog);
    flat->SetSpecialTiles(kPalMapTileWater, kPalMapTileWaterEdge);
    const int32_t n = data->GetSize();
    for (int32_t x = 0; x < n; ++x)
        for (int32_t y = 0; y < n; ++y) {
            const CKyPoint cell(x, y);
            for (int32_t level : kPalMapLevels)
                flat->RemoveObject(cell, level);
            flat->SetCellTile(cell, kPalMapTileNeutral);
            flat->SetCellHidden(cell, false);
        }
}

int32_t PalMapCellTile(const LGroundCategory& ground, const LTerrainCategory& terrain) {
    if (ground.IsResolved() && ground == LGroundCategory::L_WATER) return kPalMapTileWater;
    if (ground.IsResolved() && ground == LGroundCategory::L_MOUNTAIN) return kPalMapTileMountain;
    if (!terrain.IsResolved()) return kPalMapTileNeutral;
    if (terrain == LTerrainCategory::L_HE) return kPalMapTileHeretic;
    if (terrain == LTerrainCategory::L_HU) return kPalMapTileHuman;
    if (terrain == LTerrainCategory::L_DW) return kPalMapTileDwarf;
    if (terrain == LTerrainCategory::L_UN) return kPalMapTileUndead;
    return kPalMapTileNeutral;
}

void PalMapSetCellGround(const CKyPoint& cell, const CNorvastMap* map, const INorvastObjectMap* objectMap) {
    refcount_ptr<CPalMapData> data = GetIsoViewHolder();
    CFlatMap* flat = PalMapFlat(data);
    if (!flat || !map) return;
    LGroundCategory ground;
    LTerrainCategory terrain;
    if (!map->GetGround(ground, cell, objectMap) || !map->GetTerrain(terrain, cell, objectMap)) return;
    flat->SetCellTile(cell, PalMapCellTile(ground, terrain));
}

void PalMapSetCellFog(const CKyPoint& cell, bool fogged) {
    refcount_ptr<CPalMapData> data = GetIsoViewHolder();
    if (CFlatMap* flat = PalMapFlat(data)) flat->SetCellHidden(cell, fogged);
}

int32_t PalMapObjectMark(const INorScenarioObject* object, const INorvastObjectMap* objectMap) {
    if (!object) return kPalMapNoMark;
    const int type = object->GetId().GetType();
    if (type == kIdTypeFortification) {
        const auto* fortification = dynamic_cast<const CFortification*>(object);
        if (!fortification) return kPalMapNoMark;
        const int race = PalMapRaceIndex(PalMapOwnerRace(fortification->GetOwner(), objectMap));
        // Only the four races have capital marks: any other owner's capital shows as a neutral city.
        if (race < 0) return kPalMapCityNeutral;
        const bool capital = fortification->GetCategory() == LFortCategory::L_CAPITAL;
        return capital ? kPalMapCapitalHuman + race : kPalMapCityHuman + race;
    }
    if (type == kIdTypeStack) {
        const auto* stack = dynamic_cast<const CNorStack*>(object);
        if (!stack) return kPalMapNoMark;
        const int race = PalMapRaceIndex(PalMapOwnerRace(stack->GetOwner(), objectMap));
        return race < 0 ? kPalMapStackNeutral : kPalMapStackHuman + race;
    }
    if (type == kIdTypeLandmark) {
        const auto* landmark = dynamic_cast<const CNorLandmark*>(object);
        return landmark ? PalMapMountainMark(landmark->GetSize().x) : kPalMapNoMark;
    }
    if (type == kIdTypeRuin) return dynamic_cast<const CNorRuin*>(object) ? kPalMapRuin : kPalMapNoMark;
    if (type == kIdTypeCrystal) {
        const auto* crystal = dynamic_cast<const CNorCrystal*>(object);
        if (!crystal || !crystal->GetResource().IsResolved()) return kPalMapNoMark;
        const LResourceType& resource = crystal->GetResource();
        if (resource == LResourceType::L_GOLD) return kPalMapCrystalGold;
        if (resource == LResourceType::L_RED) return kPalMapCrystalRed;
        if (resource == LResourceType::L_WHITE) return kPalMapCrystalWhite;
        if (resource == LResourceType::L_ORANGE) return kPalMapCrystalOrange;
        if (resource == LResourceType::L_YELLOW) return kPalMapCrystalYellow;
        return kPalMapNoMark;
    }
    return kPalMapNoMark;
}

void PalMapUpdateMark(int32_t mark, const CKyPoint& cell, bool show) {
    if (mark < 0 || mark >= kPalMapMarkCount) return;
    refcount_ptr<CPalMapData> data = GetIsoViewHolder();
    CFlatMap* flat = PalMapFlat(data);
    if (!flat) return;
    const int32_t z = kPalMapMarks[mark].level;
    int32_t current = -1;
    const bool present = flat->FindObject(cell, z, &current);
    if (!show) {
        if (present) flat->RemoveObject(cell, z);
        return;
    }
    const int32_t icon = data->GetIcon(mark);
    if (present && current == icon) return;
    if (present) flat->RemoveObject(cell, z);
    flat->AddObject(cell, z, icon);
}

namespace {

// The position of an object that stands on the map; null for any other.
const IMapElement* PalMapElement(const INorScenarioObject* object) {
    return dynamic_cast<const IMapElement*>(object);
}

} // namespace

void PalMapUpdateObject(const INorScenarioObject* object, const CNorvastID*,
                        const INorvastObjectMap* objectMap, bool show) {
    const IMapElement* element = PalMapElement(object);
    if (!element) return;
    PalMapUpdateMark(PalMapObjectMark(object, objectMap), element->GetPosition(), show);
}

void PalMapUpdateStackAt(const CKyPoint& position, const CNorStack* stack, const CNorvastID* playerId,
                         const INorvastObjectMap* objectMap, bool show) {
    // A stack inside a fortification is shown by the fortification's mark.
    if (!stack || stack->IsInside()) return;
    if (stack->IsInvisible() && !CNorvastID::PtrEqual(&stack->GetOwner(), playerId)) show = false;
    PalMapUpdateMark(PalMapObjectMark(stack, objectMap), position, show);
}

void PalMapUpdateStack(const CNorStack* stack, const CNorvastID* playerId, const INorvastObjectMap* objectMap,
                       bool show) {
    if (stack) PalMapUpdateStackAt(stack->GetPosition(), stack, playerId, objectMap, show);
}

void PalMapUpdateLandmark(const CNorLandmark* landmark, const CNorvastID* playerId,
                          const INorvastObjectMap* objectMap, bool show) {
    if (!landmark) return;
    const TLandmark* type = FindLandmarkType(landmark->GetLandmarkType());
    if (!type || !type->IsMountain()) return;
    PalMapUpdateObject(landmark, playerId, objectMap, show);
}

void PalMapUpdateRuin(const CNorRuin* ruin, const CNorvastID* playerId, const INorvastObjectMap* objectMap,
                      bool show) {
    if (!ruin) return;
    if (!ruin->GetLooter().IsEmpty()) show = false;
    PalMapUpdateObject(ruin, playerId, objectMap, show);
}

void PalMapUpdateMountain(const CMountainPiece& element, bool show) {
    PalMapUpdateMark(PalMapMountainMark(element.size.width), element.position, show);
}

void SetPalMapActive(bool on) {
    s_palMapActive = on;
}

bool IsPalMapActive() {
    return s_palMapActive;
}

void SetPalMapInversed(bool on) {
    s_palMapInversed = on;
}

bool IsPalMapInversed() {
    return s_palMapInversed;
}
