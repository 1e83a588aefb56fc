/*
 * Checks the terrain spread and the conversions built on it against a second implementation and
 * against cases worked by hand. SpreadModel reads from the plan and the grid which cells may be
 * entered, and its plain search gives their distances; SpreadByTheRules adds SpreadReferenceHeap
 * to predict the exact order as well. The random tests fill a map with SpreadRandomise and only
 * then build the model, because the model fixes its source when it is made. The remaining tests
 * set up small fields for blockers, crystals, sources, limits, starts off the map, pool memory and
 * refused conversions.
 */
#include "Rules/TerrainSpread.h"

#include "RodWorldFixture.h"

#include "GlobalData/TLandmark.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorLandmark.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRod.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/Common/iterator_omap.h"
#include "TestSupport/KyTestCaseName.h"
#include "TestSupport/KyTestWorld/KyAllOrNothing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

using rodworld::RodWorld;

namespace {

using SpreadCell = std::pair<int32_t, int32_t>; // (x, y)

// Keeps the order of the list, which several tests compare. Pairs are used because they have both
// equality and an ordering, so they also serve as keys of sets and maps.
std::vector<SpreadCell> SpreadCells(const KyVector<CKyPoint>& cells) {
    std::vector<SpreadCell> out;
    for (const CKyPoint& cell : cells)
        out.emplace_back(cell.x, cell.y);
    return out;
}

// Collects without converting: the tests run several spreads on one world and compare them with
// models that read its terrain, so a spread that wrote to the map would upset the later
// comparisons. The cell put in beforehand lies off the map and would show up in the result if the
// list were not cleared.
std::vector<SpreadCell> SpreadRun(const RodWorld& w, const CKyPoint& start, int32_t limit,
                                  const LTerrainCategory& terrain) {
    KyVector<CKyPoint> cells{CKyPoint(-9, -9)}; // cleared by the spread
    EXPECT_TRUE(RunTerrainSpread(w.map.get(), cells, start, limit, terrain));
    return SpreadCells(cells);
}

bool SpreadHas(const std::vector<SpreadCell>& cells, const CKyPoint& cell) {
    return std::find(cells.begin(), cells.end(), SpreadCell(cell.x, cell.y)) != cells.end();
}

// The eligibility of a cell as the model sees it: read from the element lists of the plan.
class SpreadModel {
public:
    // The source is the fortification on the start cell or, failing that, the rod there. With
    // neither it stays empty, and then no rod and no owned town is excused. Objects placed on the
    // start after this are not noticed, so build the model once the map is complete.
    SpreadModel(const RodWorld& w, const CKyPoint& start)
        : m_map(w.map.get()), m_plan(GetNorvastPlan(m_map)), m_grid(GetNorvastMap(m_map)) {
        m_source = First(start, kIdTypeFortification);
        if (m_source.IsEmpty()) m_source = First(start, kIdTypeRod);
    }

    bool Inside(const CKyPoint& c) const {
        return c.x >= 0 && c.y >= 0 && c.x < m_grid->GetSide() && c.y < m_grid->GetSide();
    }

    // Answers the first element of the type in the plan's own order, and an empty id both when the
    // cell holds none and when the plan refuses the cell.
    CNorvastID First(const CKyPoint& cell, int type) const {
        KyVector<CNorvastID> elements;
        if (!m_plan->GetObjectsAt(elements, cell)) return CNorvastID();
        for (const CNorvastID& id : elements)
            if (id.GetType() == type) return id;
        return CNorvastID();
    }

    // A cell is judged by itself, without regard to the way the spread came to it, so one verdict
    // per cell is enough for a whole search. The bounds come first because the ground query is
    // expected to succeed. After that the cell's own contents are judged, and last the crystals
    // around it.
    bool Eligible(const CKyPoint& cell) const {
        if (!Inside(cell)) return false;
        LGroundCategory ground;
        EXPECT_TRUE(m_grid->GetGround(ground, cell, m_map));
        if (ground == LGroundCategory::L_WATER || ground == LGroundCategory::L_MOUNTAIN) return false;
        KyVector<CNorvastID> elements;
        m_plan->GetObjectsAt(elements, cell);
        for (const CNorvastID& id : elements) {
            if (id.GetType() == kIdTypeCrystal) return false;
            if (id.GetType() == kIdTypeRod && id != m_source) return false;
            // A town blocks when it is neither the source nor neutral. The source town must pass,
            // or a spread from its centre could never leave it.
            if (id.GetType() == kIdTypeFortification && id != m_source &&
                !IsNeutralPlayer(GetFortification(m_map, id)->GetOwner(), m_map))
                return false;
            if (id.GetType() == kIdTypeLandmark &&
                FindLandmarkType(GetLandmark(m_map, id)->GetLandmarkType())->IsMountain())
                return false;
        }
        // The eight neighbours row by row, from the north-west to the south-east, as y grows
        // southward. The same order serves for the crystals round the cell and for the rods round
        // a crystal, and it decides which of several counts as the first.
        const int order[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
        for (const auto& a : order) {
            const CKyPoint crystal(cell.x + a[0], cell.y + a[1]);
            if (!Inside(crystal) || First(crystal, kIdTypeCrystal).IsEmpty()) continue;
            // The first crystal found settles the matter, as both ways out of this loop return.
            // For a cell at (4, 4) with a crystal at (5, 5) and a rod at (6, 6), the crystal is
            // met last of the eight and the rod last round the crystal; the cell is eligible only
            // if that rod is the source.
            for (const auto& b : order) {
                const CKyPoint near(crystal.x + b[0], crystal.y + b[1]);
                if (!Inside(near)) continue;
                const CNorvastID rod = First(near, kIdTypeRod);
                if (!rod.IsEmpty()) return rod == m_source;
            }
            // A crystal with no rod round it guards nothing. Returning here instead of going on to
            // the next neighbour is what leaves a second crystal and its rods out of account.
            return true;
        }
        return true;
    }

    // A plain queue: the distance of every eligible cell 4-connected to the start.
    std::map<SpreadCell, int32_t> Distances(const CKyPoint& start) const {
        // Steps cost one each and the queue is first in, first out, so the first arrival at a cell
        // is by a shortest way. The start is marked as seen from the outset: it gets no distance,
        // and its own eligibility is not asked. From (5, 5) in open land (6, 5) gets 1 and (6, 6)
        // gets 2.
        std::map<SpreadCell, int32_t> distance;
        std::set<SpreadCell> seen{{start.x, start.y}};
        std::deque<std::pair<CKyPoint, int32_t>> queue{{start, 0}};
        while (!queue.empty()) {
            // The binding holds a copy of the front entry, so cell and d stay valid after the pop.
            const auto [cell, d] = queue.front();
            queue.pop_front();
            for (const CKyPoint step : {CKyPoint(1, 0), CKyPoint(-1, 0), CKyPoint(0, 1), CKyPoint(0, -1)}) {
                const CKyPoint next(cell.x + step.x, cell.y + step.y);
                // Marking comes before judging, so an ineligible cell is also looked at just once.
                // It gets no distance and is not queued, which is how it closes the way behind it.
                if (!seen.insert({next.x, next.y}).second || !Eligible(next)) continue;
                distance[{next.x, next.y}] = d + 1;
                queue.push_back({next, d + 1});
            }
        }
        return distance;
    }

    // Those of them not yet of the terrain.
    std::map<SpreadCell, int32_t> Convertible(const CKyPoint& start, const LTerrainCategory& terrain) const {
        // Cells that already have the terrain are dropped here and not in Distances, because the
        // spread walks through them: they still count as steps on the way to the land beyond.
        std::map<SpreadCell, int32_t> out;
        for (const auto& [cell, d] : Distances(start)) {
            LTerrainCategory now;
            EXPECT_TRUE(m_grid->GetTerrain(now, CKyPoint(cell.first, cell.second), m_map));
            if (now != terrain) out[cell] = d;
        }
        return out;
    }

private:
    const INorvastObjectMap* m_map;
    const CNorvastPlan* m_plan;
    const CNorvastMap* m_grid;
    CNorvastID m_source;
};

// A random map on the sample scenario: water, mountains and terrains over it, rods, crystals,
// towns of every owner and landmarks (mountains among them) scattered; answers the starts to try.
std::vector<CKyPoint> SpreadRandomise(RodWorld& w, uint32_t seed) {
    // The draws depend on the seed alone, so a failing seed can be run again. The order of the
    // draws is part of the map: adding or moving one changes everything placed after it.
    std::mt19937 random(seed);
    const int32_t side = GetNorvastMap(w.map.get())->GetSide();
    auto any = [&] {
        return CKyPoint(static_cast<int32_t>(random() % side), static_cast<int32_t>(random() % side));
    };
    std::vector<CKyPoint> water, mountain, human, heretic, neutral;
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            // One roll from 0 to 99 decides the ground: 0 to 9 gives water, 10 to 15 mountain, and
            // from 16 on the cell keeps what the sample had.
            const uint32_t roll = random() % 100;
            if (roll < 10)
                water.push_back(CKyPoint(x, y));
            else if (roll < 16)
                mountain.push_back(CKyPoint(x, y));
            // Drawn for water and mountains as well, so the whole map ends up with the three
            // terrains of kSpreadTerrains and a spread meets both land to convert and land to pass
            // over.
            const uint32_t land = random() % 3;
            (land == 0 ? human : land == 1 ? heretic : neutral).push_back(CKyPoint(x, y));
        }
    w.SetGround(water, LGroundCategory::L_WATER);
    w.SetGround(mountain, LGroundCategory::L_MOUNTAIN);
    w.SetTerrain(human, LTerrainCategory::L_HU);
    w.SetTerrain(heretic, LTerrainCategory::L_HE);
    w.SetTerrain(neutral, LTerrainCategory::L_NE);
    std::vector<CKyPoint> starts;
    for (int i = 0; i < 40; ++i) {
        const CKyPoint cell = any();
        // The rod is added before the index is tested, so all forty attempts are made while at
        // most ten, those at 0, 4, 8 and so on to 36, become starts. A refused rod gives an empty
        // id and no start.
        if (!w.AddRod(1 + static_cast<int>(random() % 2), cell).IsEmpty() && i % 4 == 0)
            starts.push_back(cell);
    }
    // Refusals are ignored here and for the landmarks: a random cell may already be taken, and the
    // map then simply has one object fewer.
    for (int i = 0; i < 40; ++i)
        w.AddCrystal(any());
    for (int i = 0; i < 8; ++i) {
        const CKyPoint cell = any();
        // Owners run from 1 to 3, where 3 is the neutral one, so towns that block and towns that
        // do not are both likely to turn up.
        if (!w.AddTown(1 + static_cast<int>(random() % 3), cell).IsEmpty())
            starts.push_back(CKyPoint(cell.x + 1, cell.y + 1));
    }
    const char* landmarks[] = {"G000MM0001", "G000MM0003", "G000MM0008", "G000MM0009", "G000MM000a"};
    for (int i = 0; i < 12; ++i)
        w.AddLandmark(landmarks[random() % 5], any());
    // Free starts may fall on water, on a mountain or beside a guarded crystal. They are kept,
    // since the spread does not ask whether its start is eligible.
    for (int i = 0; i < 8; ++i)
        starts.push_back(any());
    return starts;
}

// The random tests take these in turn by the index of the start, and they are the terrains that
// SpreadRandomise lays.
const LTerrainCategory kSpreadTerrains[] = {LTerrainCategory::L_HU, LTerrainCategory::L_HE,
                                            LTerrainCategory::L_NE};

} // namespace

TEST(TerrainSpreadTest, LimitThreeTakesTheFrontierOrderOfTheFirstRing) {
    RodWorld w;
    ASSERT_TRUE(w.Build());
    // ClearSquare answers a corner with a negative x when it finds no room, hence the check. The
    // centre of a square of 7 lies 3 cells from its corner, so the rings in question stay on
    // cleared land.
    const CKyPoint corner = w.ClearSquare(7, CKyPoint(7, 7));
    ASSERT_GE(corner.x, 0);
    const CKyPoint c(corner.x + 3, corner.y + 3);
    KyVector<CKyPoint> converted{CKyPoint(0, 0)};
    // The list comes in with a cell in it, because a conversion appends to its list while
    // RunTerrainSpread clears it. The order follows from the ties: south, north, east and west go
    // in with equal keys; taking south moves its right child, east, to the top, and taking east
    // moves west there. North is still waiting when the limit of 3 is reached.
    ASSERT_TRUE(ConvertTerrain(w.map.get(), LTerrainCategory::L_HE, c, 3, &converted));
    // Around (10, 10): (10, 11), (11, 10), (9, 10) change, (10, 9) stays, appended after what the
    // caller's list held. A plain queue would take the north cell second.
    const std::vector<SpreadCell> expected = {{0, 0}, {c.x, c.y + 1}, {c.x + 1, c.y}, {c.x - 1, c.y}};
    EXPECT_EQ(SpreadCells(converted), expected);
    for (const CKyPoint cell : {CKyPoint(c.x, c.y + 1), CKyPoint(c.x + 1, c.y), CKyPoint(c.x - 1, c.y)})
        EXPECT_EQ(w.TerrainAt(cell), LTerrainCategory::L_HE);
    EXPECT_EQ(w.TerrainAt(CKyPoint(c.x, c.y - 1)), LTerrainCategory::L_NE);
    EXPECT_EQ(w.TerrainAt(c), LTerrainCategory::L_NE); // the start is never collected
}

TEST(TerrainSpreadTest, TheSecondRingIsTakenInTheHeapsOrderOfTies) {
    // Rings 1 and 2 of an open field, worked through the frontier's rules by hand: the first ring's
    // pushes meet its remaining entries, and the start's cell comes back as dead entries among the
    // second ring's. A queue, a stack or a heap that broke ties the other way would differ.
    RodWorld w;
    ASSERT_TRUE(w.Build());
    const CKyPoint corner = w.ClearSquare(7, CKyPoint(7, 7));
    ASSERT_GE(corner.x, 0);
    const CKyPoint c(corner.x + 3, corner.y + 3);
    // The first four offsets are one step away and the other eight two steps. The limit of 12 is
    // exactly their sum, so a cell of the third ring taken too early would push one of these out.
    const std::vector<SpreadCell> offsets = {{0, 1},  {1, 0},   {-1, 0}, {0, -1}, {1, 1}, {-2, 0},
                                             {1, -1}, {-1, -1}, {0, -2}, {-1, 1}, {0, 2}, {2, 0}};
    std::vector<SpreadCell> expected;
    for (const SpreadCell& offset : offsets)
        expected.emplace_back(c.x + offset.first, c.y + offset.second);
    EXPECT_EQ(SpreadRun(w, c, 12, LTerrainCategory::L_HE), expected);
}

namespace {

// The frontier as the rules give it, with whole keys: an array-based binary min-heap whose pop
// moves the hole to the smaller child (the right one on equal keys) down to the bottom and lets the
// last entry rise from there.
class SpreadReferenceHeap {
public:
    struct Item {
        uint32_t key;
        CKyPoint cell;
    };

    bool Empty() const { return m_items.empty(); }

    // The new entry rises only past strictly larger keys. On a tie it stays below the older entry,
    // and the order of equal keys depends on that.
    void Push(const Item& item) {
        m_items.push_back(item);
        size_t hole = m_items.size() - 1;
        while (hole > 0 && m_items[(hole - 1) / 2].key > item.key) {
            m_items[hole] = m_items[(hole - 1) / 2];
            hole = (hole - 1) / 2;
        }
        m_items[hole] = item;
    }

    // The heap must not be empty. The last entry is copied out before the array shrinks, and its
    // slot is refilled at the end. If it was the only entry there is no slot left to fill, hence
    // the early return.
    Item Pop() {
        const Item result = m_items.front();
        const Item last = m_items.back();
        m_items.pop_back();
        if (m_items.empty()) return result;
        size_t hole = 0;
        // Goes on while the hole has two children, without comparing them with the last entry.
        // Since the comparison below is strict, equal keys send the hole to the right: entries S,
        // N, E, W of one key become E, N, W once S is popped.
        while (2 * hole + 2 < m_items.size()) {
            const size_t left = 2 * hole + 1;
            const size_t child = m_items[left].key < m_items[left + 1].key ? left : left + 1;
            m_items[hole] = m_items[child];
            hole = child;
        }
        // A left child without a right one can occur only at the very end of the array. With two
        // entries left and the hole at 0, the entry at 1 moves up and the hole ends there.
        if (2 * hole + 1 < m_items.size()) {
            m_items[hole] = m_items[2 * hole + 1];
            hole = 2 * hole + 1;
        }
        // The last entry may come from another branch and be smaller than those the hole has
        // passed, so it has to rise again. Popping from the keys 1, 2, 3, 8, 9, 4 takes the hole
        // below the 8; the 4 climbs over it and leaves 2, 4, 3, 8, 9.
        while (hole > 0 && m_items[(hole - 1) / 2].key > last.key) {
            m_items[hole] = m_items[(hole - 1) / 2];
            hole = (hole - 1) / 2;
        }
        m_items[hole] = last;
        return result;
    }

private:
    std::vector<Item> m_items;
};

// The spread worked by the rules over the model's eligibility, in the order the cells are taken.
std::vector<SpreadCell> SpreadByTheRules(const RodWorld& w, const SpreadModel& model, const CKyPoint& start,
                                         int32_t limit, const LTerrainCategory& terrain) {
    const CNorvastMap* grid = GetNorvastMap(w.map.get());
    // The start counts as visited, so it is dropped whenever a neighbour pushes it back and can
    // never be collected.
    std::set<SpreadCell> visited{{start.x, start.y}};
    std::vector<SpreadCell> out;
    SpreadReferenceHeap frontier;
    auto pushAround = [&](const CKyPoint& cell, uint32_t key) {
        // The order south, north, east, west decides ties and must stay as it is. Cells already
        // visited are pushed too: they are thrown away when popped, but until then they take up
        // places in the heap and so influence which of the equal keys comes next.
        for (const CKyPoint step : {CKyPoint(0, 1), CKyPoint(0, -1), CKyPoint(1, 0), CKyPoint(-1, 0)}) {
            const CKyPoint next(cell.x + step.x, cell.y + step.y);
            if (model.Inside(next)) frontier.Push({key, next});
        }
    };
    // The key is the distance plus one: the first ring has 2, the second 3. As keys rise with the
    // distance, no ring starts before the nearer one is used up.
    pushAround(start, 2);
    while (!frontier.Empty()) {
        const SpreadReferenceHeap::Item item = frontier.Pop();
        // The cell is marked whether or not it is eligible, so its later copies are dropped
        // without asking the model again. An ineligible cell is neither collected nor opened.
        if (!visited.insert({item.cell.x, item.cell.y}).second || !model.Eligible(item.cell)) continue;
        LTerrainCategory now;
        EXPECT_TRUE(grid->GetTerrain(now, item.cell, w.map.get()));
        // Land that already has the terrain does not count towards the limit but is still opened
        // below, so the spread goes on beyond it.
        if (now != terrain) {
            out.emplace_back(item.cell.x, item.cell.y);
            // A limit of zero or less means no limit. The count is compared just after a cell is
            // added, so the spread stops with exactly that many cells.
            if (limit > 0 && static_cast<int32_t>(out.size()) == limit) break;
        }
        pushAround(item.cell, item.key + 1);
    }
    return out;
}

} // namespace

TEST(TerrainSpreadTest, SpreadsOnRandomMapsTakeTheirCellsInTheFrontiersOrder) {
    for (uint32_t seed : {7u, 8u}) {
        SCOPED_TRACE(seed);
        RodWorld w;
        ASSERT_TRUE(w.Build());
        const std::vector<CKyPoint> starts = SpreadRandomise(w, seed);
        for (size_t i = 0; i < starts.size(); ++i) {
            const CKyPoint start = starts[i];
            const LTerrainCategory terrain = kSpreadTerrains[i % 3];
            const SpreadModel model(w, start);
            // Each start is tried without a limit and with one between 1 and 50 that changes with
            // the index: start 3 gets 1 + 21 = 22, start 8 gets 1 + 56 % 50 = 7.
            for (int32_t limit : {0, 1 + static_cast<int32_t>(i * 7 % 50)}) {
                SCOPED_TRACE(testing::Message()
                             << "start " << start.x << ":" << start.y << " limit " << limit);
                EXPECT_EQ(SpreadRun(w, start, limit, terrain),
                          SpreadByTheRules(w, model, start, limit, terrain));
            }
        }
    }
}

TEST(TerrainSpreadTest, UnlimitedSpreadsOnRandomMapsEqualABreadthFirstSearch) {
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        RodWorld w;
        ASSERT_TRUE(w.Build());
        const std::vector<CKyPoint> starts = SpreadRandomise(w, seed);
        size_t reached = 0;
        for (size_t i = 0; i < starts.size(); ++i) {
            const CKyPoint start = starts[i];
            const LTerrainCategory terrain = kSpreadTerrains[i % 3];
            SCOPED_TRACE(testing::Message() << "start " << start.x << ":" << start.y);
            const SpreadModel model(w, start);
            // The order is left out on purpose: the breadth-first search knows nothing of ties, so
            // sets are compared here and the sequence is left to the test against the reference
            // heap.
            std::set<SpreadCell> expected;
            for (const auto& entry : model.Convertible(start, terrain))
                expected.insert(entry.first);
            // Zero and a negative number must both mean that there is no limit.
            for (int32_t limit : {0, -4}) {
                const std::vector<SpreadCell> cells = SpreadRun(w, start, limit, terrain);
                const std::set<SpreadCell> got(cells.begin(), cells.end());
                // A set swallows repeats, so comparing the sets alone would miss a cell collected
                // twice. The sizes show it.
                EXPECT_EQ(got.size(), cells.size()) << "a cell collected twice";
                EXPECT_EQ(got, expected);
            }
            // Summed over the starts of one map. Without this floor the test could pass on maps
            // where all starts are shut in and both sides are empty.
            reached += expected.size();
        }
        EXPECT_GT(reached, 100u) << "the random maps must leave land to spread over";
    }
}

TEST(TerrainSpreadTest, ALimitTakesWholeRingsFirst) {
    for (uint32_t seed : {5u, 6u}) {
        SCOPED_TRACE(seed);
        RodWorld w;
        ASSERT_TRUE(w.Build());
        const std::vector<CKyPoint> starts = SpreadRandomise(w, seed);
        // A generator of its own for the limits, so drawing them does not disturb the map, which
        // is finished by now.
        std::mt19937 random(seed);
        for (size_t i = 0; i < starts.size(); ++i) {
            const CKyPoint start = starts[i];
            const LTerrainCategory terrain = kSpreadTerrains[i % 3];
            const std::map<SpreadCell, int32_t> convertible =
                SpreadModel(w, start).Convertible(start, terrain);
            const int32_t limit = 1 + static_cast<int32_t>(random() % 40);
            SCOPED_TRACE(testing::Message() << "start " << start.x << ":" << start.y << " limit " << limit);
            const std::vector<SpreadCell> cells = SpreadRun(w, start, limit, terrain);
            // Falls short of the limit only when the land runs out. A spread that gave up early,
            // or took one cell too many, fails here.
            ASSERT_EQ(cells.size(), std::min<size_t>(static_cast<size_t>(limit), convertible.size()));
            int32_t ring = 0;
            // The distance of the cells may stay equal or grow along the list but never fall.
            // After the loop ring holds the distance of the last cell taken, or 0 if there was
            // none.
            for (const SpreadCell& cell : cells) {
                ASSERT_TRUE(convertible.count(cell));
                EXPECT_GE(convertible.at(cell), ring) << "rings are taken in order";
                ring = convertible.at(cell);
            }
            // Whatever lies nearer than the last ring must have been taken, while the last ring
            // itself may be cut short. In open land a limit of 6 takes the four cells at distance
            // 1 and two of the eight at distance 2.
            for (const auto& [cell, d] : convertible) {
                if (d < ring) {
                    EXPECT_TRUE(std::find(cells.begin(), cells.end(), cell) != cells.end());
                }
            }
        }
    }
}

TEST(TerrainSpreadTest, WhatStopsTheSpreadAndWhatDoesNot) {
    // Each case puts one thing on the middle of a corridor of plain leading east from the start:
    // an eligible cell is collected and opens the way beyond; an ineligible one does neither.
    struct Case {
        const char* name;
        bool eligible;
        // Returns void because the ASSERT macros need that. A failed one leaves just this step,
        // not the test around it.
        void (*put)(RodWorld& w, const CKyPoint& cell);
    };
    const Case cases[] = {
        {"plain", true, [](RodWorld&, const CKyPoint&) {}},
        {"forest", true, [](RodWorld& w, const CKyPoint& c) { w.SetGround({c}, LGroundCategory::L_FOREST); }},
        {"water", false, [](RodWorld& w, const CKyPoint& c) { w.SetGround({c}, LGroundCategory::L_WATER); }},
        {"mountain ground", false,
         [](RodWorld& w, const CKyPoint& c) { w.SetGround({c}, LGroundCategory::L_MOUNTAIN); }},
        {"a foreign rod", false,
         [](RodWorld& w, const CKyPoint& c) { ASSERT_FALSE(w.AddRod(2, c).IsEmpty()); }},
        {"a crystal", false, [](RodWorld& w, const CKyPoint& c) { ASSERT_FALSE(w.AddCrystal(c).IsEmpty()); }},
        {"an owned town", false,
         [](RodWorld& w, const CKyPoint& c) {
             // The town's corner goes one row north of the corridor, so the case relies on the
             // town being at least two rows high to cover the cell c. The neutral town below is
             // placed the same way, and the two cases differ in the owner alone.
             ASSERT_FALSE(w.AddTown(2, CKyPoint(c.x, c.y - 1)).IsEmpty());
         }},
        {"a neutral town", true,
         [](RodWorld& w, const CKyPoint& c) {
             ASSERT_FALSE(w.AddTown(3, CKyPoint(c.x, c.y - 1)).IsEmpty());
         }},
        {"a mountain landmark", false,
         [](RodWorld& w, const CKyPoint& c) { ASSERT_FALSE(w.AddLandmark("G000MM0008", c).IsEmpty()); }},
        {"another landmark", true,
         [](RodWorld& w, const CKyPoint& c) { ASSERT_FALSE(w.AddLandmark("G000MM0003", c).IsEmpty()); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        RodWorld w;
        ASSERT_TRUE(w.Build());
        const CKyPoint corner = w.ClearSquare(12, CKyPoint(4, 22));
        ASSERT_GE(corner.x, 0);
        // Water all round a corridor of row corner.y + 5 from x + 1 to x + 9, the start at its west end.
        const int32_t row = corner.y + 5;
        std::vector<CKyPoint> water;
        for (int32_t y = corner.y; y < corner.y + 12; ++y)
            for (int32_t x = corner.x; x < corner.x + 12; ++x)
                if (y != row || x == corner.x || x == corner.x + 11) water.push_back(CKyPoint(x, y));
        w.SetGround(water, LGroundCategory::L_WATER);
        const CKyPoint start(corner.x + 1, row);
        // The corridor is one cell wide and the spread takes no diagonal steps, so the far cell,
        // four beyond the blocker, can be reached only through it.
        const CKyPoint blocker(corner.x + 5, row);
        const CKyPoint beyond(corner.x + 9, row);
        // Gives the cell plain ground before the case is applied, so that the thing put there is
        // the one difference between the cases.
        w.SetGround({blocker}, LGroundCategory::L_PLAIN);
        test.put(w, blocker);
        // Cells that already have the terrain are not collected, so the test needs a terrain that
        // the corridor does not have yet. Otherwise a missing cell would not prove that it was
        // blocked.
        const std::vector<SpreadCell> cells = SpreadRun(w, start, 0, LTerrainCategory::L_UN);
        // Shows that the spread did leave the start. Without it the blocked cases would also pass
        // if nothing had run at all.
        EXPECT_TRUE(SpreadHas(cells, CKyPoint(start.x + 1, row)));
        EXPECT_EQ(SpreadHas(cells, blocker), test.eligible);
        EXPECT_EQ(SpreadHas(cells, beyond), test.eligible);
        EXPECT_FALSE(SpreadHas(cells, start));
    }
}

TEST(TerrainSpreadTest, TheSourceFortificationAndRodLetTheSpreadOut) {
    RodWorld w;
    ASSERT_TRUE(w.Build());
    const CKyPoint corner = w.ClearSquare(12, CKyPoint(4, 22));
    ASSERT_GE(corner.x, 0);
    const CKyPoint townCell(corner.x + 2, corner.y + 2);
    const CNorvastID town = w.AddTown(2, townCell);
    ASSERT_FALSE(town.IsEmpty());
    const CFortification* fortification = GetFortification(w.map.get(), town);
    const CKyPoint size = fortification->GetSize();
    // Halves are cut off by integer division: a side of 5 puts the centre 2 cells from the corner,
    // a side of 4 does so too.
    const CKyPoint centre(townCell.x + size.x / 2, townCell.y + size.y / 2);
    // From inside its own town the spread covers the town's cells; from outside it goes round them.
    const std::vector<SpreadCell> inside = SpreadRun(w, centre, 0, LTerrainCategory::L_HE);
    EXPECT_TRUE(SpreadHas(inside, townCell));
    const std::vector<SpreadCell> outside =
        SpreadRun(w, CKyPoint(corner.x + 10, corner.y + 10), 0, LTerrainCategory::L_HE);
    EXPECT_FALSE(SpreadHas(outside, townCell));
    // The corner beyond the town is reached, so the missing town cell is not due to a spread that
    // stopped on the near side.
    EXPECT_TRUE(SpreadHas(outside, CKyPoint(corner.x, corner.y)));

    // ConvertTerrainAroundFort starts at that centre and appends what it converted.
    KyVector<CKyPoint> converted;
    // From here on the map really changes, which is why the two whole-field spreads above had to
    // come first.
    ASSERT_TRUE(ConvertTerrainAroundFort(w.map.get(), LTerrainCategory::L_HE, town, 5, &converted));
    const std::vector<SpreadCell> expected = SpreadCells(converted);
    EXPECT_EQ(expected.size(), 5u);
    for (const SpreadCell& cell : expected)
        EXPECT_EQ(w.TerrainAt(CKyPoint(cell.first, cell.second)), LTerrainCategory::L_HE);

    // A rod's own cell is the source: the spread passes it, and ConvertRodCell changes only it.
    const CKyPoint rodCell(corner.x + 9, corner.y + 2);
    // Added after the spreads from the town, for which it would have been a foreign rod in the
    // way.
    const CNorvastID rod = w.AddRod(1, rodCell);
    ASSERT_FALSE(rod.IsEmpty());
    // Water round the rod and its southern neighbour: the way out leads south.
    w.SetGround({CKyPoint(rodCell.x - 1, rodCell.y), CKyPoint(rodCell.x + 1, rodCell.y),
                 CKyPoint(rodCell.x, rodCell.y - 1), CKyPoint(rodCell.x - 1, rodCell.y + 1),
                 CKyPoint(rodCell.x + 1, rodCell.y + 1)},
                LGroundCategory::L_WATER);
    KyVector<CKyPoint> aroundRod;
    // The five water cells leave a single way out, to (x, y + 1) and then (x, y + 2). A limit of 2
    // therefore has one possible answer, whatever the order of ties.
    ASSERT_TRUE(ConvertTerrainAroundRod(w.map.get(), LTerrainCategory::L_DW, rod, 2, &aroundRod));
    const std::vector<SpreadCell> rodExpected = {{rodCell.x, rodCell.y + 1}, {rodCell.x, rodCell.y + 2}};
    EXPECT_EQ(SpreadCells(aroundRod), rodExpected);
    EXPECT_EQ(w.TerrainAt(rodCell), LTerrainCategory::L_NE);
    KyVector<CKyPoint> rodCellList{CKyPoint(1, 1)};
    ASSERT_TRUE(ConvertRodCell(w.map.get(), LTerrainCategory::L_DW, rod, &rodCellList));
    const std::vector<SpreadCell> rodCellExpected = {{1, 1}, {rodCell.x, rodCell.y}};
    EXPECT_EQ(SpreadCells(rodCellList), rodCellExpected);
    EXPECT_EQ(w.TerrainAt(rodCell), LTerrainCategory::L_DW);

    // Ids naming nothing, or an object of another class, convert nothing and append nothing.
    KyVector<CKyPoint> none;
    // The ids are swapped on purpose: a rod goes to the town's function and a town to the rod's.
    // Both exist on the map, so it is their type that has to be refused.
    EXPECT_FALSE(ConvertTerrainAroundFort(w.map.get(), LTerrainCategory::L_HE, rod, 5, &none));
    EXPECT_FALSE(ConvertTerrainAroundRod(w.map.get(), LTerrainCategory::L_HE, town, 5, &none));
    EXPECT_FALSE(ConvertRodCell(w.map.get(), LTerrainCategory::L_HE, CNorvastID(), &none));
    ListFortificationCells(w.map.get(), rod, &none);
    EXPECT_TRUE(none.empty());
    // There is nothing to compare without a list; the call just has to return.
    ListFortificationCells(w.map.get(), town, nullptr);

    // The town's cells, row by row, each row from the west, after what the list held.
    KyVector<CKyPoint> rect{CKyPoint(0, 0)};
    ListFortificationCells(w.map.get(), town, &rect);
    std::vector<SpreadCell> rectExpected = {{0, 0}};
    for (int32_t y = townCell.y; y < townCell.y + size.y; ++y)
        for (int32_t x = townCell.x; x < townCell.x + size.x; ++x)
            rectExpected.emplace_back(x, y);
    EXPECT_EQ(SpreadCells(rect), rectExpected);
}

TEST(TerrainSpreadTest, CrystalGuards) {
    // The cell east of the start has a crystal beside it (its first crystal in the test's order);
    // what stands beside that crystal decides. Only the first crystal and its first rod count.
    struct Case {
        const char* name;
        bool converts;
        // Offsets from the guarded cell g: crystals, then rods (owner 0: the source rod at the
        // start), in the order they are placed.
        std::vector<CKyPoint> crystals;
        // Offsets count from g and not from the start, so the source rod at the start is written
        // as (-1, 0).
        std::vector<std::pair<CKyPoint, int>> rods;
    };
    // In the case with two rods the crystal stands north of g. Seen from the crystal, the source
    // rod lies south-west, sixth in the order, and the foreign rod south-east, eighth, so the
    // source is met first. Ownership does not matter here: a rod of player 1 away from the start
    // guards just as one of player 2 does.
    const Case cases[] = {
        {"a crystal alone", true, {{1, 1}}, {}},
        {"a foreign rod beside the crystal", false, {{1, 1}}, {{{2, 2}, 2}}},
        {"an own player's rod beside the crystal is foreign too", false, {{1, 1}}, {{{2, 2}, 1}}},
        {"the source rod beside the crystal", true, {{0, -1}}, {{{-1, 0}, 0}}},
        // The first rod round the crystal is the source, a foreign one comes later in the order.
        {"the source rod first, a foreign one later", true, {{0, -1}}, {{{-1, 0}, 0}, {{1, 0}, 2}}},
        // The first crystal (north-west of g) has no rod; a second (south-east) one has a foreign rod.
        {"a second crystal's rod", true, {{-1, -1}, {1, 1}}, {{{2, 2}, 2}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        RodWorld w;
        ASSERT_TRUE(w.Build());
        const CKyPoint corner = w.ClearSquare(9, CKyPoint(4, 22));
        ASSERT_GE(corner.x, 0);
        const CKyPoint start(corner.x + 3, corner.y + 4);
        const CKyPoint g(start.x + 1, start.y);
        for (const CKyPoint& at : test.crystals)
            ASSERT_FALSE(w.AddCrystal(CKyPoint(g.x + at.x, g.y + at.y)).IsEmpty());
        for (const auto& [at, owner] : test.rods) {
            // Owner 0 is not a player but a mark for the source rod, which is then added for
            // player 1. The check that follows catches a table row whose offset does not lead back
            // to the start.
            const CKyPoint cell = owner == 0 ? start : CKyPoint(g.x + at.x, g.y + at.y);
            ASSERT_EQ(cell, CKyPoint(g.x + at.x, g.y + at.y)) << "the source rod stands at the start";
            ASSERT_FALSE(w.AddRod(owner == 0 ? 1 : owner, cell).IsEmpty());
        }
        const std::vector<SpreadCell> cells = SpreadRun(w, start, 0, LTerrainCategory::L_HE);
        // As g touches the start, it is collected whenever it is eligible, and an ineligible g is
        // not collected from any side. The result thus rests on the guard alone.
        EXPECT_EQ(SpreadHas(cells, g), test.converts);
        EXPECT_FALSE(SpreadHas(cells, start));
    }
}

TEST(TerrainSpreadTest, TargetTerrainIsPassedAndABlockedStartConvertsNothing) {
    RodWorld w;
    ASSERT_TRUE(w.Build());
    const CKyPoint corner = w.ClearSquare(9, CKyPoint(4, 22));
    ASSERT_GE(corner.x, 0);
    const CKyPoint c(corner.x + 4, corner.y + 4);
    // The first ring is heretic land already: skipped, but the second ring beyond it is reached.
    w.SetTerrain(
        {CKyPoint(c.x, c.y + 1), CKyPoint(c.x, c.y - 1), CKyPoint(c.x + 1, c.y), CKyPoint(c.x - 1, c.y)},
        LTerrainCategory::L_HE);
    // Had the four heretic cells counted towards the limit of 4, the list would be empty or too
    // short. All four cells collected must lie two steps away.
    const std::vector<SpreadCell> cells = SpreadRun(w, c, 4, LTerrainCategory::L_HE);
    ASSERT_EQ(cells.size(), 4u);
    for (const SpreadCell& cell : cells)
        EXPECT_EQ(std::abs(cell.first - c.x) + std::abs(cell.second - c.y), 2);

    // Water and mountains on every side: nothing converts and the map stays as it was.
    w.SetGround({CKyPoint(c.x, c.y + 1), CKyPoint(c.x + 1, c.y)}, LGroundCategory::L_WATER);
    w.SetGround({CKyPoint(c.x, c.y - 1), CKyPoint(c.x - 1, c.y)}, LGroundCategory::L_MOUNTAIN);
    const int32_t side = GetNorvastMap(w.map.get())->GetSide();
    std::vector<LTerrainCategory> before;
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x)
            before.push_back(w.TerrainAt(CKyPoint(x, y)));
    // Forgets the edits made while setting up, so that whatever is in the changed set afterwards
    // comes from the conversion.
    w.map->ResetChanges();
    KyVector<CKyPoint> converted;
    // True means that the conversion went through, not that it changed something: a start with no
    // way out is a success with an empty list.
    EXPECT_TRUE(ConvertTerrain(w.map.get(), LTerrainCategory::L_UN, c, 0, &converted));
    EXPECT_TRUE(converted.empty());
    EXPECT_TRUE(w.map->GetChangedSet().empty());
    std::vector<LTerrainCategory> after;
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x)
            after.push_back(w.TerrainAt(CKyPoint(x, y)));
    EXPECT_EQ(after, before);
}

TEST(TerrainSpreadTest, SpreadsGiveTheirMemoryBackToThePool) {
    RodWorld w;
    ASSERT_TRUE(w.Build());
    const int32_t side = GetNorvastMap(w.map.get())->GetSide();
    EXPECT_TRUE(TerrainSpreadPool().IsCreated());
    // A whole-map spread and an empty map's both leave no block handed out.
    EXPECT_GT(SpreadRun(w, CKyPoint(12, 24), 0, LTerrainCategory::L_UN).size(), static_cast<size_t>(side));
    // With a limit the spread stops while entries are still waiting in the frontier, so their
    // memory has to come back as well.
    EXPECT_EQ(SpreadRun(w, CKyPoint(12, 24), 7, LTerrainCategory::L_UN).size(), 7u);
    KyVector<CKyPoint> none{CKyPoint(1, 1)};
    // Without a map the spread still succeeds and clears the list it was given.
    EXPECT_TRUE(RunTerrainSpread(nullptr, none, CKyPoint(1, 1), 0, LTerrainCategory::L_UN));
    EXPECT_TRUE(none.empty());
    const PoolHeapStats stats = TerrainSpreadPool().GetStats();
    // The figure is read after all the spreads above, so a block kept by one of them would still
    // be counted.
    EXPECT_EQ(stats.allocs, 0u);
    EXPECT_EQ(stats.pageSize, 4096u);
}

TEST(TerrainSpreadTest, StartsOffTheMap) {
    RodWorld w;
    ASSERT_TRUE(w.Build());
    const int32_t side = GetNorvastMap(w.map.get())->GetSide();
    // Far off: no neighbour lies inside, nothing is collected.
    for (const CKyPoint start : {CKyPoint(INT32_MAX, INT32_MAX), CKyPoint(INT32_MIN, 3),
                                 CKyPoint(3, INT32_MIN), CKyPoint(-2, 5), CKyPoint(side + 1, 5)}) {
        SCOPED_TRACE(testing::Message() << start.x << ":" << start.y);
        EXPECT_TRUE(SpreadRun(w, start, 0, LTerrainCategory::L_UN).empty());
        KyVector<CKyPoint> converted;
        EXPECT_TRUE(ConvertTerrain(w.map.get(), LTerrainCategory::L_UN, start, 0, &converted));
        EXPECT_TRUE(converted.empty());
    }
    // Just beside the map its neighbour inside is the first ring.
    const std::vector<SpreadCell> beside = SpreadRun(w, CKyPoint(-1, 30), 1, LTerrainCategory::L_UN);
    const std::vector<SpreadCell> expected = {{0, 30}};
    EXPECT_EQ(beside, expected);
}

namespace {

// Every terrain conversion refused at each of its fetches in turn: a refused conversion leaves the
// scenario as it was. The sample's human town and its first rod are the sources.
using ConvertCase = kytest::AllOrNothingCase<RodWorld>;

// Uses EXPECT because a function that returns a value cannot use ASSERT. On a scenario without
// rods it hands back an empty id and does not read the iterator at its end.
CNorvastID ConvertFirstRod(const RodWorld& w) {
    iterator_omap it(w.map.get(), CNorRod::kType);
    EXPECT_FALSE(it.IsEnd()) << "the sample has no rod";
    return it.IsEnd() ? CNorvastID() : *it.GetId();
}

// A case looks up its source in the world it is given and returns the action to be run. The action
// must work on the map passed to it and not on w.map, because the refusals are applied to that
// map.
const ConvertCase kConvertAllOrNothingCases[] = {
    {"convert the land around a town",
     [](RodWorld& w) -> kytest::RuleAction {
         // Holds a reference to the world, so the world must outlive the action. The other cases
         // copy the id or the cell they need.
         return [&w](INorvastObjectMap* m) {
             return ConvertTerrainAroundFort(m, LTerrainCategory::L_HE, w.ids.kelsewatch, 5, nullptr);
         };
     }},
    {"convert the land around a rod",
     [](RodWorld& w) -> kytest::RuleAction {
         const CNorvastID rod = ConvertFirstRod(w);
         return [rod](INorvastObjectMap* m) {
             return ConvertTerrainAroundRod(m, LTerrainCategory::L_UN, rod, 5, nullptr);
         };
     }},
    {"convert the land from a cell",
     [](RodWorld& w) -> kytest::RuleAction {
         // The start is the town's own position, so the town is the source of this spread and does
         // not block it.
         const CKyPoint start = GetFortification(w.map.get(), w.ids.kelsewatch)->GetPosition();
         return [start](INorvastObjectMap* m) {
             return ConvertTerrain(m, LTerrainCategory::L_UN, start, 5, nullptr);
         };
     }},
    {"convert a rod's cell",
     [](RodWorld& w) -> kytest::RuleAction {
         const CNorvastID rod = ConvertFirstRod(w);
         return
             [rod](INorvastObjectMap* m) { return ConvertRodCell(m, LTerrainCategory::L_UN, rod, nullptr); };
     }},
};

class ConvertAllOrNothingTest : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertAllOrNothingTest, ARefusedStepLeavesNothing) {
    // Declared before the action and therefore destroyed after it, which keeps the reference held
    // by the first case valid.
    RodWorld w;
    ASSERT_TRUE(w.Build());
    const kytest::RuleAction action = GetParam().make(w);
    kytest::ExpectAllOrNothingRow(*w.map, action, GetParam().answersTrue);
}

// Each row of the table becomes a test of its own with a freshly built world, so a failed
// conversion cannot affect the next one.
INSTANTIATE_TEST_SUITE_P(Cases, ConvertAllOrNothingTest, testing::ValuesIn(kConvertAllOrNothingCases),
                         kytest::CaseName());

} // namespace
