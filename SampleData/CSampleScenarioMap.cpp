/*
 * Holds the fixed layouts of two sample maps and the step that turns such a layout into objects of
 * a scenario map. A layout is plain data: SampleMap and SecondMap fill a content value, and AddMap
 * reads it without changing it. AddMap checks the content, inserts the map, mountains and plan,
 * seeds the generators, lays lands, grounds and mountain pieces, and ends with the fogs. The
 * players must be in the scenario map before AddMap runs, because the fogs are found through them.
 * A keeper object on the stack restores the generators whichever way the drawing part is left.
 */
#include "SampleData/CSampleScenarioMap.h"

#include "KyBase/KyRandom.h"
#include "ScenLib/CNorMountains.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastMapFog.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/MapVisitors.h"
#include "ScenLib/MountainFill.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace {

using MapT = LTerrainCategory;
using MapG = LGroundCategory;

// Lists the cells row by row, x running fastest, with x2 and y2 left out: the rectangle 3, 28, 9,
// 34 gives 6 x 6 = 36 cells, from 3:28 to 8:33. A rectangle without width or height gives an empty
// list.
KyVector<CKyPoint> SampleMapCells(const CKyRect& rect) {
    KyVector<CKyPoint> cells;
    for (int32_t y = rect.y1; y < rect.y2; ++y)
        for (int32_t x = rect.x1; x < rect.x2; ++x)
            cells.push_back(CKyPoint(x, y));
    return cells;
}

// For error texts; the second corner is printed as stored, so it lies one past the last cell.
std::string SampleMapRectText(const CKyRect& rect) {
    return std::to_string(rect.x1) + ":" + std::to_string(rect.y1) + " to " + std::to_string(rect.x2) + ":" +
           std::to_string(rect.y2);
}

// Puts the game's generators back as they were when the map step began.
class SampleGameRandomKeeper {
public:
    SampleGameRandomKeeper() : m_modulo(GetRandomModuloState()) { GetRandomState(&m_position, m_words); }
    // Runs on every return after the keeper is made, so a refused land or fog also leaves the
    // generators restored.
    ~SampleGameRandomKeeper() {
        SetRandomState(m_position, m_words);
        SetRandomModuloState(m_modulo);
    }
    // A copy would write the saved states back a second time when it is destroyed, perhaps in the
    // middle of the drawing.
    SampleGameRandomKeeper(const SampleGameRandomKeeper&) = delete;
    SampleGameRandomKeeper& operator=(const SampleGameRandomKeeper&) = delete;

private:
    uint32_t m_position = 0;
    uint32_t m_words[kR250Words] = {};
    RandomModuloState m_modulo;
};

} // namespace

CSampleMapContent CSampleScenarioMap::SampleMap() {
    CSampleMapContent content;
    content.side = 48;
    // The lands cover columns 0 to 17 and 30 to 47; the 12 columns between them get no land and
    // stay neutral.
    content.lands = {{MapT::L_HU, CKyRect(0, 0, 18, 48)}, {MapT::L_HE, CKyRect(30, 0, 48, 48)}};
    content.grounds = {
        {MapG::L_WATER, CKyRect(20, 18, 28, 26)},    // the lake between the fords
        {MapG::L_FOREST, CKyRect(3, 28, 9, 34)},     // human
        {MapG::L_FOREST, CKyRect(38, 6, 44, 11)},    // heretic
        {MapG::L_FOREST, CKyRect(20, 36, 27, 41)},   // neutral
        {MapG::L_MOUNTAIN, CKyRect(5, 5, 9, 9)},     // human: one piece of 3 and seven of 1
        {MapG::L_MOUNTAIN, CKyRect(36, 36, 41, 41)}, // heretic: one piece of 5
        {MapG::L_MOUNTAIN, CKyRect(22, 4, 24, 6)},   // neutral: one piece of 2
    };
    // The first number is a player's counter, matched in AddMap against the counter in the
    // player's identifier; an opening whose counter fits no player has no effect.
    content.openings = {
        {1, CKyRect(0, 0, 22, 30)}, {2, CKyRect(26, 10, 48, 48)}, {3, CKyRect(16, 14, 32, 30)}};
    content.runtimeSeed = 1048;
    content.gameSeed = 48;
    return content;
}

CSampleMapContent CSampleScenarioMap::SecondMap() {
    CSampleMapContent content;
    content.side = 72;
    content.lands = {{MapT::L_DW, CKyRect(0, 0, 36, 36)}, {MapT::L_UN, CKyRect(36, 36, 72, 72)}};
    content.grounds = {
        {MapG::L_WATER, CKyRect(44, 8, 60, 20)},     // a lake in the neutral north-east
        {MapG::L_WATER, CKyRect(10, 46, 30, 49)},    // a long lake in the neutral south-west
        {MapG::L_FOREST, CKyRect(20, 4, 30, 14)},    // dwarf
        {MapG::L_FOREST, CKyRect(44, 44, 56, 52)},   // undead
        {MapG::L_FOREST, CKyRect(4, 56, 16, 66)},    // neutral
        {MapG::L_MOUNTAIN, CKyRect(2, 20, 30, 23)},  // a dwarf ridge with a pass west of it
        {MapG::L_MOUNTAIN, CKyRect(6, 6, 11, 11)},   // dwarf
        {MapG::L_MOUNTAIN, CKyRect(60, 40, 64, 44)}, // undead
        {MapG::L_MOUNTAIN, CKyRect(38, 24, 41, 34)}, // a neutral ridge
        {MapG::L_MOUNTAIN, CKyRect(40, 60, 66, 62)}, // an undead ridge
    };
    // Each opening reaches 4 cells past its player's 36-cell land, so both players see the 8 x 8
    // cells from 32:32 to 39:39.
    content.openings = {{1, CKyRect(0, 0, 40, 40)}, {2, CKyRect(32, 32, 72, 72)}};
    content.runtimeSeed = 7272;
    content.gameSeed = 72;
    return content;
}

// Everything that can be judged from the content alone is checked before the first insertion, so
// those failures leave the map untouched. A later failure returns false with the objects inserted
// so far still in the map.
bool CSampleScenarioMap::AddMap(const CSampleMapContent& content, CNorvastScenarioMap& map,
                                std::string& error) {
    if (content.side == 0) return true;
    if (!CNorvastMap::IsValidSide(content.side)) {
        error = "the map side " + std::to_string(content.side) + " is no map side";
        return false;
    }
    const CScenarioInfo* info = GetScenarioInfo(&map);
    // The sizes are compared only when the scenario information is already in the map; without it
    // the content's side stands.
    if (info && info->GetData().mapSize != content.side) {
        error = "the map side " + std::to_string(content.side) + " differs from the scenario information's " +
                std::to_string(info->GetData().mapSize);
        return false;
    }
    // The categories were copied when the content was made, so loading the global data afterwards
    // does not give them values.
    for (const CSampleLand& land : content.lands)
        if (!land.terrain.IsResolved()) {
            error = "a land's terrain has no value: make the content once the global data is loaded";
            return false;
        }
    for (const CSampleGround& ground : content.grounds)
        if (!ground.ground.IsResolved()) {
            error = "a ground has no value: make the content once the global data is loaded";
            return false;
        }
    if (!InsertNewNorvastMap(&map, content.side, MapT::L_NE, MapG::L_PLAIN)) {
        error = "the map cannot be made";
        return false;
    }
    std::unique_ptr<CNorMountains> mountains(new CNorMountains(GetMountainsId(map.GetId())));
    std::unique_ptr<CNorvastPlan> plan(new CNorvastPlan(GetNorvastPlanId(map.GetId()), content.side));
    // The pointer keeps ownership until the insertion succeeds and is released only then: a
    // refused object is deleted here, an accepted one belongs to the map.
    if (!map.InsertObject(mountains.get())) {
        error = "the mountains are there already";
        return false;
    }
    mountains.release();
    if (!map.InsertObject(plan.get())) {
        error = "the element plan is there already";
        return false;
    }
    plan.release();

    // Must come before the two seeding calls, or it would save the seeded states instead of the
    // caller's.
    const SampleGameRandomKeeper keeper;
    SeedRandomModulo(content.runtimeSeed);
    SetRandomState(content.gameSeed, R250StartWords());
    MapPointSet changed;
    for (const CSampleLand& land : content.lands)
        if (!VisitorMapTerrain(land.terrain, SampleMapCells(land.rect), &changed, &map, kVisitorApply)) {
            error = "the land " + SampleMapRectText(land.rect) + " cannot be laid";
            return false;
        }
    for (const CSampleGround& ground : content.grounds)
        if (!VisitorMapGround(ground.ground, SampleMapCells(ground.rect), &changed, &map, kVisitorApply)) {
            error = "the ground " + SampleMapRectText(ground.rect) + " cannot be laid";
            return false;
        }
    // Runs after all grounds are laid, since the pieces go on the mountain ground, and covers the
    // whole side in one call.
    if (!FillMountains(CKyRect(0, 0, content.side, content.side), &map, nullptr)) {
        error = "the mountains cannot be laid";
        return false;
    }

    // A fog for every player that names one, in the players' order.
    std::vector<const CNorPlayer*> players;
    // The players are gathered before any fog is inserted, so the table does not change while it
    // is being walked.
    for (const CScenarioObjectTable::Node* node = map.GetTable().First(); node;
         node = map.GetTable().Next(node))
        if (const auto* player = dynamic_cast<const CNorPlayer*>(node->object.get()))
            if (!player->GetFogId().IsEmpty()) players.push_back(player);
    // Sorting by identifier makes the order of insertion independent of the table's own order.
    std::sort(players.begin(), players.end(),
              [](const CNorPlayer* a, const CNorPlayer* b) { return a->GetId() < b->GetId(); });
    for (const CNorPlayer* player : players) {
        auto fog = std::make_unique<CNorvastMapFog>(player->GetFogId(), content.side, true);
        // A player may have several openings, or none, in which case its fog stays closed
        // everywhere.
        for (const CSampleFogOpening& opening : content.openings)
            if (opening.player == player->GetId().GetCounter() && !fog->SetFog(false, opening.rect)) {
                error = "the fog of player " + std::to_string(opening.player) + " cannot open " +
                        SampleMapRectText(opening.rect);
                return false;
            }
        if (!map.InsertObject(fog.get())) {
            error = "the fog of player " + std::to_string(player->GetId().GetCounter()) + " is there already";
            return false;
        }
        fog.release();
    }
    return true;
}
