// The maps of the sample scenarios as their content lays them: every cell's terrain and ground, the
// plain cells each race's land counts, the forests' tile variations and the mountain pieces' images
// drawn from the seeded generators, the fogs each player sees through, the empty plan; both maps
// back from the scenario tables and through a message; and a route the path search finds on them.
#include "GlobalData/CGlobalData.h"
#include "GlobalData/CTileVariation.h"
#include "KyBase/KyList.h"
#include "KyBase/KyRandom.h"
#include "Rules/CPathSearch.h"
#include "SampleData/CSampleMoveCosts.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/CSampleScenarioMap.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/CNorMountains.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastMapFog.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/IMapElement.h"
#include "ScenLib/ScenIdTypes.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using kytest::TestWorld;
using T = LTerrainCategory;
using G = LGroundCategory;

// The cells as the content lays them, kept by the test apart from the map: neutral plain, the lands'
// terrain, the grounds over them; water makes a cell's land neutral.
struct MapModel {
    int32_t side = 0;
    std::vector<T> terrain;
    std::vector<G> ground;

    explicit MapModel(const CSampleMapContent& content)
        : side(content.side), terrain(Cells(), T::L_NE), ground(Cells(), G::L_PLAIN) {
        for (const CSampleLand& land : content.lands)
            ForEach(land.rect, [&](size_t i) { terrain[i] = land.terrain; });
        for (const CSampleGround& laid : content.grounds)
            ForEach(laid.rect, [&](size_t i) {
                ground[i] = laid.ground;
                if (laid.ground == G::L_WATER) terrain[i] = T::L_NE;
            });
    }
    size_t Cells() const { return static_cast<size_t>(side) * static_cast<size_t>(side); }
    size_t Index(int32_t x, int32_t y) const {
        return static_cast<size_t>(y) * static_cast<size_t>(side) + x;
    }
    template <class F>
    void ForEach(const CKyRect& rect, F&& f) const {
        for (int32_t y = rect.y1; y < rect.y2; ++y)
            for (int32_t x = rect.x1; x < rect.x2; ++x)
                f(Index(x, y));
    }
};

LRaceCategory RaceOfLand(const T& terrain) {
    if (terrain == T::L_HU) return LRaceCategory::L_HUMAN;
    if (terrain == T::L_HE) return LRaceCategory::L_HERETIC;
    if (terrain == T::L_DW) return LRaceCategory::L_DWARF;
    if (terrain == T::L_UN) return LRaceCategory::L_UNDEAD;
    return LRaceCategory::L_NEUTRAL;
}

std::string CellName(int32_t x, int32_t y) {
    return std::to_string(x) + ":" + std::to_string(y);
}

class SampleMapTest : public kytest::WorldSuite {
protected:
    static std::unique_ptr<CNorvastScenarioMap> Build(const CSampleScenarioContent& content) {
        std::string error;
        std::unique_ptr<CNorvastScenarioMap> map = CSampleScenarioBuilder(content).Build(error);
        EXPECT_NE(map, nullptr) << error;
        return map;
    }
    // The records of the map's objects of the map itself (map, blocks, fogs, plan, mountains).
    static std::vector<std::string> MapRecords(CNorvastScenarioMap& map) {
        std::vector<std::string> records;
        for (const std::string& record : ObjectRecordSet(map)) {
            const std::string type = record.substr(4, 2);
            if (type == "MP" || type == "MB" || type == "FG" || type == "PN" || type == "ML")
                records.push_back(record);
        }
        return records;
    }

    kytest::TempDir m_dir;
};

} // namespace

// Each cell holds what the content laid on it; CollectFromBlocks gives each race the plain cells of
// its land, for the human (6) and dwarf (7) land of the data's terrain table as for the others.
TEST_F(SampleMapTest, CellsAndLandsAreAsLaid) {
    struct Case {
        CSampleScenarioContent content;
        std::vector<T> races;
    };
    const Case cases[] = {{CSampleScenarioBuilder::SampleContent(), {T::L_HU, T::L_HE, T::L_NE}},
                          {CSampleScenarioBuilder::SecondContent(), {T::L_DW, T::L_UN, T::L_NE}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content.scenarioId.ToString().c_str());
        std::unique_ptr<CNorvastScenarioMap> map = Build(c.content);
        ASSERT_NE(map, nullptr);
        const CNorvastMap* grid = GetNorvastMap(map.get());
        ASSERT_NE(grid, nullptr);
        ASSERT_EQ(grid->GetSide(), c.content.info.mapSize);
        const MapModel model(c.content.map);
        std::map<int32_t, int32_t> plain; // by terrain value
        int32_t plainTotal = 0;
        for (int32_t y = 0; y < model.side; ++y)
            for (int32_t x = 0; x < model.side; ++x) {
                T terrain;
                G ground;
                ASSERT_TRUE(grid->GetTerrain(terrain, CKyPoint(x, y), map.get()));
                ASSERT_TRUE(grid->GetGround(ground, CKyPoint(x, y), map.get()));
                const size_t i = model.Index(x, y);
                ASSERT_EQ(terrain, model.terrain[i]) << CellName(x, y);
                ASSERT_EQ(ground, model.ground[i]) << CellName(x, y);
                if (ground == G::L_PLAIN) {
                    ++plain[terrain.GetValue()];
                    ++plainTotal;
                }
            }

        KyMap<T, int32_t> counts;
        int32_t total = -1;
        ASSERT_TRUE(grid->CollectFromBlocks(counts, total, map.get()));
        EXPECT_EQ(total, plainTotal);
        EXPECT_EQ(counts.size(), c.races.size());
        for (const T& race : c.races) {
            SCOPED_TRACE(race.GetValue());
            EXPECT_GT(plain[race.GetValue()], 0);
            EXPECT_EQ(counts[race], plain[race.GetValue()]);
        }
    }
}

// The forests' tile variations are the modulo generator's draws from the content's seed, cell by
// cell in row order of each forest as laid; every mountain cell lies under exactly one piece, of
// the race of its land, whose image is R250's draw from the content's seed for its size, in the
// pieces' order; both generators are left as they were.
TEST_F(SampleMapTest, VariationsAndMountainImagesAreTheSeededDraws) {
    const CTileVariation* tiles = GlobalDataGet()->GetTileVariations();
    ASSERT_NE(tiles, nullptr);
    for (const CSampleScenarioContent& content :
         {CSampleScenarioBuilder::SampleContent(), CSampleScenarioBuilder::SecondContent()}) {
        SCOPED_TRACE(content.scenarioId.ToString().c_str());
        SetRandomState(3, R250StartWords());
        RandomUniform(10);
        SeedRandomModulo(3);
        RandomModulo(10);
        uint32_t before = 0, after = 0;
        uint32_t wordsBefore[kR250Words], wordsAfter[kR250Words];
        GetRandomState(&before, wordsBefore);
        std::unique_ptr<CNorvastScenarioMap> map = Build(content);
        ASSERT_NE(map, nullptr);
        GetRandomState(&after, wordsAfter);
        EXPECT_EQ(after, before);
        EXPECT_EQ(std::memcmp(wordsBefore, wordsAfter, sizeof wordsBefore), 0);
        EXPECT_EQ(GetRandomModuloState(), (RandomModuloState{3, 1}));
        const CNorvastMap* grid = GetNorvastMap(map.get());
        ASSERT_NE(grid, nullptr);
        const MapModel model(content.map);

        SeedRandomModulo(content.map.runtimeSeed);
        std::vector<int32_t> expected(model.Cells(), -1);
        bool varied = false;
        for (const CSampleGround& laid : content.map.grounds) {
            if (!(laid.ground == G::L_FOREST)) continue;
            model.ForEach(laid.rect, [&](size_t i) {
                const int32_t images = tiles->GetQuantity(0, model.terrain[i], G::L_FOREST);
                ASSERT_GT(images, 0);
                expected[i] = static_cast<int32_t>(RandomModulo(static_cast<uint32_t>(images)));
                varied = varied || expected[i] != 0;
            });
        }
        EXPECT_TRUE(varied);
        for (int32_t y = 0; y < model.side; ++y)
            for (int32_t x = 0; x < model.side; ++x) {
                if (expected[model.Index(x, y)] < 0) continue;
                int32_t variation = -1;
                ASSERT_TRUE(grid->GetTileVariation(variation, CKyPoint(x, y), map.get()));
                EXPECT_EQ(variation, expected[model.Index(x, y)]) << CellName(x, y);
            }

        const CNorMountains* mountains = GetMountains(map.get());
        ASSERT_NE(mountains, nullptr);
        std::vector<int> covered(model.Cells(), 0);
        SetRandomState(content.map.gameSeed, R250StartWords());
        for (const auto& entry : mountains->GetPieces()) {
            const CMountainPiece& piece = entry.second;
            SCOPED_TRACE(piece.number);
            const size_t origin = model.Index(piece.position.x, piece.position.y);
            EXPECT_EQ(piece.race, RaceOfLand(model.terrain[origin]));
            model.ForEach(piece.GetRect(), [&](size_t i) {
                ++covered[i];
                EXPECT_EQ(model.terrain[i], model.terrain[origin]);
            });
            const int32_t images =
                tiles->GetQuantity(piece.size.width, RaceToTerrainCategory(piece.race), G::L_MOUNTAIN);
            EXPECT_EQ(piece.image, static_cast<int32_t>(RandomUniform(static_cast<uint32_t>(images))));
        }
        for (size_t i = 0; i < model.Cells(); ++i)
            ASSERT_EQ(covered[i], model.ground[i] == G::L_MOUNTAIN ? 1 : 0) << i;
    }
}

// The pieces of the first sample's three mountains: 4 x 4 cells are one piece of 3 and seven of 1,
// 5 x 5 one of 5, 2 x 2 one of 2. Each player's fog is open exactly where the content opens it,
// and the plan is empty.
TEST_F(SampleMapTest, PiecesFogsAndPlanOfTheFirstSample) {
    const CSampleScenarioContent content = CSampleScenarioBuilder::SampleContent();
    std::unique_ptr<CNorvastScenarioMap> map = Build(content);
    ASSERT_NE(map, nullptr);
    const CNorMountains* mountains = GetMountains(map.get());
    ASSERT_NE(mountains, nullptr);
    struct Expected {
        CKyRect rect;
        std::vector<int32_t> sizes; // sorted
    };
    const Expected expected[] = {{CKyRect(5, 5, 9, 9), {1, 1, 1, 1, 1, 1, 1, 3}},
                                 {CKyRect(36, 36, 41, 41), {5}},
                                 {CKyRect(22, 4, 24, 6), {2}}};
    size_t pieces = 0;
    for (const Expected& e : expected) {
        KyVector<int32_t> numbers;
        mountains->CollectOverlapping(e.rect, numbers);
        std::vector<int32_t> sizes;
        for (int32_t number : numbers)
            sizes.push_back(mountains->FindMountain(number)->size.width);
        std::sort(sizes.begin(), sizes.end());
        EXPECT_EQ(sizes, e.sizes) << e.rect.x1;
        pieces += sizes.size();
    }
    EXPECT_EQ(mountains->GetPieces().size(), pieces);

    for (const CSamplePlayer& player : content.players) {
        SCOPED_TRACE(player.counter);
        const CNorvastMapFog* fog =
            GetPlayerFog(map.get(), CSampleScenarioBuilder::PlayerId(content.scenarioId, player.counter));
        ASSERT_NE(fog, nullptr);
        ASSERT_EQ(fog->GetSide(), 48);
        int32_t open = 0;
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 48; ++x) {
                bool opened = false;
                for (const CSampleFogOpening& o : content.map.openings)
                    opened = opened || (o.player == player.counter && o.rect.Contains(CKyPoint(x, y)));
                bool fogged = false;
                ASSERT_TRUE(fog->GetFog(fogged, CKyPoint(x, y)));
                ASSERT_EQ(fogged, !opened) << CellName(x, y);
                open += opened ? 1 : 0;
            }
        EXPECT_GT(open, 0);
        EXPECT_LT(open, 48 * 48);
    }

    const CNorvastPlan* plan = GetNorvastPlan(map.get());
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->GetSide(), 48);
    // Every map object stands in the plan on each of its cells, and the plan holds nothing else.
    size_t cells = 0;
    for (const CScenarioObjectTable::Node* node = map->GetTable().First(); node;
         node = map->GetTable().Next(node)) {
        const auto* element = dynamic_cast<const IMapElement*>(node->object.get());
        if (!element || node->id.GetType() == kIdTypeMap || node->id.GetType() == kIdTypeMapBlock) continue;
        SCOPED_TRACE(node->id.ToString().c_str());
        const CKyPoint& at = element->GetPosition();
        for (int32_t y = at.y; y < at.y + element->GetSize().y; ++y)
            for (int32_t x = at.x; x < at.x + element->GetSize().x; ++x, ++cells)
                EXPECT_EQ(plan->GetObjectAt(CKyPoint(x, y), node->id.GetType()), node->id) << CellName(x, y);
    }
    EXPECT_GT(cells, 0u);
    EXPECT_EQ(plan->GetEntries(CNorvastPlan::kAreaIndex).size() +
                  plan->GetEntries(CNorvastPlan::kPointIndex).size(),
              cells);
}

// What a map content can get wrong is refused with its reason.
TEST_F(SampleMapTest, ABrokenMapContentIsRefused) {
    struct Case {
        const char* name;
        void (*change)(CSampleScenarioContent&);
        const char* error;
    };
    const Case cases[] = {
        {"side", [](CSampleScenarioContent& c) { c.map.side = 50; }, "the map side 50 is no map side"},
        {"other side", [](CSampleScenarioContent& c) { c.map.side = 72; },
         "the map side 72 differs from the scenario information's 48"},
        {"unresolved", [](CSampleScenarioContent& c) { c.map.grounds[0].ground = G(); },
         "a ground has no value: make the content once the global data is loaded"},
        {"outside", [](CSampleScenarioContent& c) { c.map.lands[0].rect = CKyRect(40, 40, 49, 44); },
         "the land 40:40 to 49:44 cannot be laid"},
        {"ground outside", [](CSampleScenarioContent& c) { c.map.grounds[1].rect = CKyRect(46, 46, 50, 50); },
         "the ground 46:46 to 50:50 cannot be laid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSampleScenarioContent content = CSampleScenarioBuilder::SampleContent();
        c.change(content);
        std::string error;
        EXPECT_EQ(CSampleScenarioBuilder(content).Build(error), nullptr);
        EXPECT_EQ(error, c.error);
    }
    // Without a map, no map objects.
    CSampleScenarioContent none = CSampleScenarioBuilder::SampleContent();
    none.map = CSampleMapContent();
    std::unique_ptr<CNorvastScenarioMap> map = Build(none);
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(MapRecords(*map).empty());
}

// Both maps come back from the scenario tables the sample-data builder writes, side by side in the
// same tables, and through a message, record for record.
TEST_F(SampleMapTest, BothMapsComeBackFromTheTablesAndThroughAMessage) {
    const std::string scens = s_world->WriteSampleScenarioTables();
    ASSERT_FALSE(scens.empty());
    for (const CSampleScenarioContent& content :
         {CSampleScenarioBuilder::SampleContent(), CSampleScenarioBuilder::SecondContent()}) {
        SCOPED_TRACE(content.scenarioId.ToString().c_str());
        std::unique_ptr<CNorvastScenarioMap> built = Build(content);
        ASSERT_NE(built, nullptr);
        const std::vector<std::string> expected = MapRecords(*built);
        ASSERT_EQ(expected.size(), 1u + static_cast<size_t>(content.map.side / 8 * (content.map.side / 4)) +
                                       content.players.size() + 2u);

        CNorvastScenarioMap fromTables(content.scenarioId);
        std::string error;
        ASSERT_TRUE(LoadScenarioTables(fromTables, scens, error)) << error;
        EXPECT_TRUE(fromTables.RebuildIdCounters());
        EXPECT_EQ(MapRecords(fromTables), expected);

        std::vector<uint8_t> message;
        ASSERT_TRUE(WriteScenarioMessage(fromTables, message, error)) << error;
        CNorvastScenarioMap fromMessage(content.scenarioId);
        ASSERT_TRUE(LoadScenarioMessage(fromMessage, message.data(), message.size(), error)) << error;
        EXPECT_TRUE(fromMessage.RebuildIdCounters());
        EXPECT_EQ(MapRecords(fromMessage), expected);
    }
}

// A route on the first sample map from the human land across the fords to the heretic land: a
// chain of 8-adjacent cells from start to goal that enters no water or mountain, each running cost
// the one before plus the cost of the cell entered.
TEST_F(SampleMapTest, ARouteCrossesTheFirstSampleMap) {
    std::unique_ptr<CNorvastScenarioMap> map = s_world->LoadSampleScenario();
    ASSERT_NE(map, nullptr);
    CSampleMoveCosts costs(*map);
    ASSERT_EQ(costs.GetSide(), 48);
    EXPECT_EQ(costs.GetMoveCost(CKyPoint(-1, 0)), 0);
    EXPECT_EQ(costs.GetMoveCost(CKyPoint(0, 48)), 0);
    EXPECT_EQ(costs.GetMoveCost(CKyPoint(21, 19)), 0);                            // the lake
    EXPECT_EQ(costs.GetMoveCost(CKyPoint(6, 6)), 0);                              // a mountain
    EXPECT_EQ(costs.GetMoveCost(CKyPoint(4, 30)), CSampleMoveCosts::kForestCost); // a forest
    EXPECT_EQ(costs.GetMoveCost(CKyPoint(28, 30)), CSampleMoveCosts::kPlainCost); // the fords

    CPathSearch search;
    KyList<CRoutePoint> route;
    const CKyPoint start(4, 40), goal(44, 20);
    ASSERT_TRUE(search.FindPath(route, costs, start, goal, true, true, false));
    ASSERT_GE(route.size(), 41u);
    EXPECT_EQ(route.front().cell, start);
    EXPECT_EQ(route.back().cell, goal);
    const CRoutePoint* previous = nullptr;
    for (const CRoutePoint& point : route) {
        if (previous) {
            SCOPED_TRACE(CellName(point.cell.x, point.cell.y));
            EXPECT_LE(std::max(std::abs(point.cell.x - previous->cell.x),
                               std::abs(point.cell.y - previous->cell.y)),
                      1);
            EXPECT_GT(costs.GetMoveCost(point.cell), 0);
            EXPECT_EQ(point.cost, previous->cost + costs.GetMoveCost(point.cell));
        }
        previous = &point;
    }
}
