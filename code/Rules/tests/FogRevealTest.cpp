// What a player sees: the square with cut corners seen from a rectangle, its clamping to the map,
// how the cells reach the fog grid, and the fog rebuilt or covered from what a player owns.
#include "Rules/FogReveal.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorvastMapFog.h"
#include "ScenLib/Common/iterator_omap.h"
#include "StackRulesFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

int32_t FogOpenCount(const CNorvastMapFog& fog) {
    int32_t open = 0;
    for (int32_t y = 0; y < fog.GetSide(); ++y)
        for (int32_t x = 0; x < fog.GetSide(); ++x) {
            bool fogged = true;
            fog.GetFog(fogged, CKyPoint(x, y));
            if (!fogged) ++open;
        }
    return open;
}

bool FogHas(const MapPointSet& cells, int32_t x, int32_t y) {
    return cells.find(CKyPoint(x, y)) != cells.end();
}

struct RevealSquareCase {
    const char* name;
    CKyRect rect;
    int32_t radius;
    size_t count;
    std::vector<CKyPoint> in, out;
};

// A map of side 48.
const RevealSquareCase kRevealSquareCases[] = {
    {"scout 2 at (10, 10)",
     CKyRect(10, 10, 11, 11),
     2,
     21,
     {{8, 9}, {9, 8}, {12, 11}, {11, 12}, {10, 10}},
     {{8, 8}, {12, 8}, {8, 12}, {12, 12}, {7, 10}, {13, 10}}},
    {"a 2 x 2 element with radius 1",
     CKyRect(4, 6, 6, 8),
     1,
     12,
     {{3, 6}, {6, 7}, {4, 5}},
     {{3, 5}, {6, 5}, {3, 8}, {6, 8}}},
    // Below half the side nothing is clamped: the cells outside the map stay.
    {"small radius at the corner",
     CKyRect(0, 0, 1, 1),
     2,
     21,
     {{-2, -1}, {-1, -2}, {2, 1}, {1, 2}, {0, 0}},
     {{-2, -2}, {2, 2}, {2, -2}, {-2, 2}}},
    {"radius 23 keeps outside cells",
     CKyRect(0, 0, 1, 1),
     23,
     47 * 47 - 4,
     {{-23, 0}, {0, -23}},
     {{-23, -23}}},
    // From half the side on the square is clamped first, and a corner on the map's corner stays.
    {"radius 24 clamped at the top left",
     CKyRect(10, 10, 11, 11),
     24,
     35 * 35 - 3,
     {{0, 0}, {1, 34}, {34, 1}},
     {{0, 34}, {34, 0}, {34, 34}, {-1, 0}}},
    {"radius 24 clamped at the bottom right",
     CKyRect(30, 30, 31, 31),
     24,
     42 * 42 - 3,
     {{47, 47}, {6, 7}},
     {{6, 6}, {47, 6}, {6, 47}, {48, 47}}},
    {"whole map", CKyRect(20, 20, 21, 21), 30, 48 * 48, {{0, 0}, {47, 0}, {0, 47}, {47, 47}}, {}},
};

TEST(FogRevealTest, RevealSquareCutsItsCornersAndClampsOnlyLargeRadii) {
    for (const RevealSquareCase& c : kRevealSquareCases) {
        SCOPED_TRACE(c.name);
        MapPointSet cells;
        AddRevealSquare(cells, c.rect, c.radius, 48);
        EXPECT_EQ(cells.size(), c.count);
        for (const CKyPoint& cell : c.in)
            EXPECT_TRUE(FogHas(cells, cell.x, cell.y)) << cell.x << ", " << cell.y;
        for (const CKyPoint& cell : c.out)
            EXPECT_FALSE(FogHas(cells, cell.x, cell.y)) << cell.x << ", " << cell.y;
    }
}

TEST(FogRevealTest, CellsOutsideTheGridAreSkippedAndOnlyChangedCellsAreListed) {
    CNorvastMapFog fog(StackRulesGid("S001FG0001"), 48, true);
    MapPointSet cells;
    AddRevealSquare(cells, CKyRect(0, 0, 1, 1), 2, 48);
    MapPointSet changed;
    ApplyCellsToFog(false, fog, cells, &changed);
    // The 3 x 3 cells inside the map without the cut corner (2, 2).
    EXPECT_EQ(changed.size(), 8u);
    EXPECT_EQ(FogOpenCount(fog), 8);
    EXPECT_TRUE(FogHas(changed, 2, 1));
    EXPECT_FALSE(FogHas(changed, 2, 2));

    // The same cells again change nothing; a larger square lists only its new cells.
    changed.clear();
    ApplyCellsToFog(false, fog, cells, &changed);
    EXPECT_TRUE(changed.empty());
    MapPointSet larger;
    AddRevealSquare(larger, CKyRect(0, 0, 1, 1), 3, 48);
    ApplyCellsToFog(false, fog, larger, &changed);
    EXPECT_EQ(changed.size(), 15u - 8u);
    EXPECT_FALSE(FogHas(changed, 1, 1));

    // Covering without a changed set writes every cell inside the grid.
    ApplyCellsToFog(true, fog, larger);
    EXPECT_EQ(FogOpenCount(fog), 0);
}

TEST(FogRevealTest, AStackWithScout2At10x10Reveals21Cells) {
    StackRulesWorld w;
    w.world.Set("GUnits.dbf", "UNIT_ID", "G000UU0040", "SCOUT", "2");
    ASSERT_TRUE(w.Build());
    CNorvastMapFog* fog = GetPlayerFogForChange(w.map.get(), w.ids.heretic);
    ASSERT_NE(fog, nullptr);
    fog->SetFog(true, CKyRect(0, 0, fog->GetSide(), fog->GetSide()));
    MapPointSet changed;
    ASSERT_TRUE(RevealAroundStackOf(w.map.get(), w.ids.hereticStack, CKyPoint(10, 10), &changed));
    EXPECT_EQ(changed.size(), 21u);
    EXPECT_TRUE(FogHas(changed, 8, 9));
    EXPECT_FALSE(FogHas(changed, 8, 8));
    EXPECT_EQ(FogOpenCount(*fog), 21);

    // At its own position, (-1, -1): the same square around (33, 24).
    const CKyPoint at = GetStack(w.map.get(), w.ids.hereticStack)->GetPosition();
    changed.clear();
    RevealAroundStack(w.map.get(), *fog, w.ids.hereticStack, CKyPoint(-1, -1), &changed);
    EXPECT_EQ(changed.size(), 21u);
    EXPECT_TRUE(FogHas(changed, at.x - 2, at.y - 1));

    // A stack inside a fortification sees nothing of its own; neither do ids of no stack.
    changed.clear();
    for (const CNorvastID& id : {w.ids.humanStack, w.ids.capital, CNorvastID(), CNorvastID::MakeInvalid()})
        RevealAroundStack(w.map.get(), *fog, id, CKyPoint(20, 20), &changed);
    EXPECT_TRUE(changed.empty());
}

TEST(FogRevealTest, PlayerFogIsRebuiltFromWhatThePlayerOwns) {
    StackRulesWorld w;
    ASSERT_TRUE(w.Build());
    CNorvastMapFog* fog = GetPlayerFogForChange(w.map.get(), w.ids.human);
    ASSERT_NE(fog, nullptr);
    fog->SetFog(false, CKyRect(0, 0, fog->GetSide(), fog->GetSide()));
    EXPECT_TRUE(RefreshPlayerFog(w.map.get(), w.ids.human));
    const CFortification* capital = GetFortification(w.map.get(), w.ids.capital);
    ASSERT_NE(capital, nullptr);
    EXPECT_FALSE(GetFogAt(w.map.get(), w.ids.human, capital->GetPosition()));
    EXPECT_TRUE(GetFogAt(w.map.get(), w.ids.human, CKyPoint(47, 0)));
    const int32_t open = FogOpenCount(*fog);
    EXPECT_GT(open, 0);

    // The rebuilt fog equals the union of what each fortification and stack of the player sees.
    CNorvastMapFog expected(StackRulesGid("S001FG0009"), fog->GetSide(), true);
    for (iterator_omap it(w.map.get(), CFortification::kType); !it.IsEnd(); it.Next())
        if (GetFortification(w.map.get(), *it.GetId())->GetOwner() == w.ids.human)
            RevealAroundFortification(w.map.get(), expected, *it.GetId());
    for (iterator_omap it(w.map.get(), CNorStack::kType); !it.IsEnd(); it.Next())
        if (GetStack(w.map.get(), *it.GetId())->GetOwner() == w.ids.human)
            RevealAroundStack(w.map.get(), expected, *it.GetId(), CKyPoint(-1, -1));
    EXPECT_EQ(fog->GetBits(), expected.GetBits());

    // A neutral player's fog is all open.
    if (CNorvastMapFog* neutral = GetPlayerFogForChange(w.map.get(), w.ids.neutral)) {
        neutral->SetFog(true, CKyRect(0, 0, neutral->GetSide(), neutral->GetSide()));
        EXPECT_TRUE(RefreshPlayerFog(w.map.get(), w.ids.neutral));
        EXPECT_EQ(FogOpenCount(*neutral), neutral->GetSide() * neutral->GetSide());
    }
    // Ids of no player change nothing.
    for (const CNorvastID& id : {CNorvastID(), CNorvastID::MakeInvalid(), w.ids.capital})
        EXPECT_TRUE(RefreshPlayerFog(w.map.get(), id));
    EXPECT_EQ(FogOpenCount(*fog), open);
}

TEST(FogRevealTest, CoveringAnAreaRevealsAgainWhatThePlayerSees) {
    StackRulesWorld w;
    ASSERT_TRUE(w.Build());
    ASSERT_TRUE(RefreshPlayerFog(w.map.get(), w.ids.heretic));
    CNorvastMapFog* fog = GetPlayerFogForChange(w.map.get(), w.ids.heretic);
    ASSERT_NE(fog, nullptr);
    const CKyPoint at = GetStack(w.map.get(), w.ids.hereticStack)->GetPosition();
    const KyVector<uint8_t> before = fog->GetBits();

    // Covering around the heretic stack: its own sight is revealed again at once.
    EXPECT_TRUE(SetAreaFog(w.map.get(), w.ids.heretic, true, CKyRect(at.x, at.y, at.x + 1, at.y + 1), 6));
    EXPECT_EQ(fog->GetBits(), before);
    EXPECT_FALSE(GetFogAt(w.map.get(), w.ids.heretic, at));

    // Uncovering opens the square; covering a far corner hides it.
    EXPECT_TRUE(SetAreaFog(w.map.get(), w.ids.heretic, false, CKyRect(0, 40, 1, 41), 1));
    EXPECT_FALSE(GetFogAt(w.map.get(), w.ids.heretic, CKyPoint(0, 40)));
    EXPECT_TRUE(SetAreaFog(w.map.get(), w.ids.heretic, true, CKyRect(0, 40, 1, 41), 1));
    EXPECT_EQ(fog->GetBits(), before);

    // A neutral player is left alone; so is the owner of a neutral stack.
    if (CNorvastMapFog* neutral = GetPlayerFogForChange(w.map.get(), w.ids.neutral)) {
        const KyVector<uint8_t> neutralBits = neutral->GetBits();
        EXPECT_TRUE(SetAreaFog(w.map.get(), w.ids.neutral, true, CKyRect(0, 0, 10, 10), 2));
        EXPECT_TRUE(RevealAroundStackOf(w.map.get(), w.ids.neutral, CKyPoint(-1, -1)));
        EXPECT_EQ(neutral->GetBits(), neutralBits);
    }
}

TEST(FogRevealTest, ACapturedFortificationRevealsThroughItsOwnersFog) {
    StackRulesWorld w;
    ASSERT_TRUE(w.Build());
    CNorvastMapFog* fog = GetPlayerFogForChange(w.map.get(), w.ids.human);
    ASSERT_NE(fog, nullptr);
    fog->SetFog(true, CKyRect(0, 0, fog->GetSide(), fog->GetSide()));
    EXPECT_TRUE(RevealAroundFortificationOf(w.map.get(), w.ids.kelsewatch));
    const CFortification* town = GetFortification(w.map.get(), w.ids.kelsewatch);
    ASSERT_NE(town, nullptr);
    const int32_t r = town->GetScoutRange(w.map.get());
    const int32_t side = r * 2 + town->GetSize().x;
    EXPECT_EQ(FogOpenCount(*fog), side * side - 4);
    EXPECT_FALSE(GetFogAt(w.map.get(), w.ids.human, town->GetPosition()));
    // Ids of no fortification change nothing.
    for (const CNorvastID& id : {CNorvastID(), CNorvastID::MakeInvalid(), w.ids.humanStack})
        EXPECT_TRUE(RevealAroundFortificationOf(w.map.get(), id));
    EXPECT_EQ(FogOpenCount(*fog), side * side - 4);
}

} // namespace
