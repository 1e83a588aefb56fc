// The tactical stores: the territory cones of a player's cities on the sample scenario's map (48
// cells a side), with towns placed for the case, and the claims and pairs of a turn.
#include "ai/AiTacticalMemory.h"
#include "ai/tests/AiSharedFixture.h"

#include "ScenLib/CFortification.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/IMapElement.h"
#include "ScenLib/VillageVisitors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kytest::Id;

namespace {

class AiInfluenceTest : public aiworld::AiSharedSuite {
public:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(AiSharedSuite::SetUp());
        // The wild folk (player 3) give their towns to the humans: they start with none.
        for (iterator_omap it(Map(), CFortification::kType); !it.IsEnd(); it.Next()) {
            if (GetFortification(Map(), *it.GetId())->GetOwner() == m_neutral) {
                ASSERT_TRUE(
                    VisitorChangeVillageOwner(*it.GetId(), m_human, CNorvastID(), Map(), kVisitorApply));
            }
        }
    }
    // A town of the wild folk (four cells a side) whose entrance is `entrance`, of the size; the
    // empty id when it does not fit there.
    CNorvastID Town(const CKyPoint& entrance, int32_t size) {
        std::string error;
        aiworld::AiObjectMaker maker(*m_map, error);
        const CNorvastID town = maker.Town(3, entrance - CKyPoint(3, 3));
        if (!town.IsEmpty()) {
            EXPECT_EQ(MapElementLastCell(*GetFortification(Map(), town)), entrance);
            EXPECT_TRUE(VisitorChangeVillageSize(town, size, 1, Map(), kVisitorApply));
        }
        return town;
    }
    AiInfluenceGrid m_grid;
};

TEST_F(AiInfluenceTest, ATownsConeFallsByOneACellAndStopsShortRightAndBelow) {
    const CKyPoint centre(30, 40);
    ASSERT_FALSE(Town(centre, 1).IsEmpty()); // reaches 14 cells
    m_grid.Rebuild(Map(), m_neutral);
    EXPECT_EQ(m_grid.GetMapSide(), 48);
    struct Row {
        CKyPoint cell;
        int32_t value;
    };
    for (const Row& row : std::vector<Row>{{centre, 56},
                                           {{31, 41}, 52},
                                           {{29, 40}, 52},
                                           {{30, 27}, 4},  // 13 above
                                           {{30, 26}, 0},  // 14 above
                                           {{17, 40}, 4},  // 13 left
                                           {{16, 40}, 0},  // 14 left
                                           {{43, 40}, 4},  // 13 right: the last one reached
                                           {{30, 47}, 28}, // 7 below, the map's last row
                                           {{30, 48}, 0},
                                           {{-1, 40}, 0},
                                           {{144, 40}, 0}})
        EXPECT_EQ(m_grid.ValueAt(row.cell), row.value) << row.cell.x << "," << row.cell.y;
    // Rebuilding for a player without cities empties the grid.
    const CNorvastID nobody = CNorvastID();
    m_grid.Rebuild(Map(), nobody);
    EXPECT_EQ(m_grid.ValueAt(centre), 0);
}

TEST_F(AiInfluenceTest, ConesAddUpToTheCap) {
    // Towns of size 5 (18 cells) wherever one fits on a grid of 4 cells.
    int32_t placed = 0;
    for (int32_t y = 3; y < 48; y += 4)
        for (int32_t x = 3; x < 48; x += 4)
            if (!Town(CKyPoint(x, y), 5).IsEmpty()) ++placed;
    ASSERT_GE(placed, 100);
    m_grid.Rebuild(Map(), m_neutral);
    // Dozens of cones reach these cells: their sum stops at 255.
    EXPECT_EQ(m_grid.ValueAt({18, 6}), 1020);
    EXPECT_EQ(m_grid.ValueAt({24, 24}), 1020);
}

TEST(AiTacticalStoresTest, AClaimIsNeverReplaced) {
    const CNorvastID first = Id("S001KC0001"), second = Id("S001KC0002"), target = Id("S001FT0003");
    const CNorvastID other = Id("S001FT0004");
    AiClaimedTargets claims;
    claims.Claim(first, target);
    claims.Claim(second, target);
    EXPECT_FALSE(claims.IsClaimedByOther(first, target));
    EXPECT_TRUE(claims.IsClaimedByOther(second, target));
    EXPECT_FALSE(claims.IsClaimedByOther(first, other)) << "unclaimed";
    EXPECT_FALSE(claims.IsClaimedByOther(second, other)) << "unclaimed";
    claims.ForgetTarget(target);
    claims.Claim(second, target);
    EXPECT_TRUE(claims.IsClaimedByOther(first, target));
    claims.Clear();
    EXPECT_FALSE(claims.IsClaimedByOther(first, target));
}

TEST(AiTacticalStoresTest, PairsAreCountedAndDroppedByStack) {
    const CNorvastID a = Id("S001KC0001"), b = Id("S001KC0002"), target = Id("S001FT0003");
    AiStackTargetPairs pairs;
    pairs.Add(a, target);
    pairs.Add(a, target);
    pairs.Add(b, target);
    EXPECT_EQ(pairs.Count(a, target), 2);
    EXPECT_EQ(pairs.Count(b, target), 1);
    EXPECT_EQ(pairs.Count(target, a), 0);
    pairs.RemoveStack(a);
    EXPECT_EQ(pairs.Count(a, target), 0);
    EXPECT_EQ(pairs.Count(b, target), 1);
}

} // namespace
