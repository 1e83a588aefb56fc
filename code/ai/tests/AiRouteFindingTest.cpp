// The blocking-stack record and the route search of the move actions, on small fixtures in an open
// corner of the sample scenario: the heretics move, human stacks are in their way, the wild folk are
// their allies.
#include "ai/AiRouteFinding.h"
#include "ai/AiSharedEvaluations.h"
#include "ai/AiTargetFinder.h"
#include "ai/CAiBlockingStacks.h"
#include "ai/tests/AiSharedFixture.h"

#include "GlobalData/LEnumerations.h"
#include "Rules/CStackMovePath.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/DiplomacyVisitors.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/InfoVisitors.h"
#include "ScenLib/MapVisitors.h"
#include "ScenLib/StackPlaceVisitors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kytest::Id;

namespace {

// A heretic leader for the movers, a human one for the stacks in their way.
constexpr const char kLeader[] = "G000UU0040";
constexpr const char kFoe[] = "G000UU0011";
constexpr const char kRouteSeaLeader[] = "G000UU0069"; // moves on water only

// The test framework builds a new fixture object for each test, so the record and the finder start
// empty every time. Within one test they keep their contents, and a loop over rows must reset them
// by hand if its rows are to be independent.
class AiRouteTest : public aiworld::AiSharedSuite {
public:
    // The cells are copied into a KyVector, the list type handed to the visitor. A failed
    // assertion here leaves only this helper; the calling test goes on unless it checks for the
    // failure itself.
    void Ground(const LGroundCategory& ground, const std::vector<CKyPoint>& cells) {
        KyVector<CKyPoint> list;
        for (const CKyPoint& cell : cells)
            list.push_back(cell);
        MapPointSet changed;
        ASSERT_TRUE(VisitorMapGround(ground, list, &changed, Map(), kVisitorApply));
    }
    // The cell's eight neighbours, but `gate`.
    std::vector<CKyPoint> RingBut(const CKyPoint& centre, const CKyPoint& gate) {
        // With the gate next to the centre the ring has seven cells; a gate elsewhere would leave
        // all eight and close the ring.
        std::vector<CKyPoint> ring;
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx) {
                const CKyPoint cell(centre.x + dx, centre.y + dy);
                if ((dx != 0 || dy != 0) && !(cell == gate)) ring.push_back(cell);
            }
        return ring;
    }
    CAiBlockingStacks m_blockers;
    AiTargetFinder m_finder;
};

TEST_F(AiRouteTest, BlockersCountOtherOwnStacksAndKeepTheirTurn) {
    const CNorvastID own1 = NewStack(kLeader, m_heretic, CKyPoint(30, 40));
    const CNorvastID own2 = NewStack(kLeader, m_heretic, CKyPoint(30, 40));
    const CNorvastID foe1 = NewStack(kFoe, m_human, CKyPoint(34, 40));
    const CNorvastID foe2 = NewStack(kFoe, m_human, CKyPoint(34, 40));
    const int32_t turn = GetScenarioInfo(Map())->GetCurrentTurn().Get();
    struct Row {
        const char* what;
        CNorvastID own;
        CNorvastID blocker;
        std::vector<std::pair<CNorvastID, int32_t>> records; // blocker and count, in order
    };
    // The rows run in order on one record, and each expects what the rows before it left behind.
    // Moving or dropping a row changes the expectations of those after it.
    const std::vector<Row> rows = {
        {"a first block counts 1", own1, foe1, {{foe1, 1}}},
        {"the same own stack again keeps the count", own1, foe1, {{foe1, 1}}},
        {"a second blocker goes before the older record of equal count", own2, foe2, {{foe2, 1}, {foe1, 1}}},
        {"another own stack raises the count", own2, foe1, {{foe1, 2}, {foe2, 1}}},
        {"an id that names no stack is not kept", own1, CNorvastID(), {{foe1, 2}, {foe2, 1}}},
    };
    for (const Row& row : rows) {
        m_blockers.RecordBlocker(Map(), row.own, row.blocker);
        std::vector<std::pair<CNorvastID, int32_t>> records;
        for (const CAiBlockingStacks::Record& record : m_blockers.GetRecords()) {
            records.emplace_back(record.blocker, record.count);
            // Nothing in the loop advances the turn, so every record must carry the one read at
            // the start.
            EXPECT_EQ(record.turn, turn) << row.what;
        }
        EXPECT_EQ(records, row.records) << row.what;
    }
    // The record of foe1 was opened for own1 and raised to 2 by own2; it names the later of the
    // two as the blocked stack.
    EXPECT_EQ(m_blockers.GetRecords().front().blocked, own2);
    EXPECT_EQ(m_blockers.TopBlocker(), foe1);
    EXPECT_EQ(m_blockers.CountFor(foe2), 1);
    // own1 was blocked but never stood in anyone's way, so it has no count of its own.
    EXPECT_EQ(m_blockers.CountFor(own1), 0);
    m_blockers.Forget(foe1);
    m_blockers.Forget(foe2);
    // With both records forgotten the list is empty, and the answer is then an empty id.
    EXPECT_TRUE(m_blockers.TopBlocker().IsEmpty());
}

TEST_F(AiRouteTest, ABlockerInsideACityIsNeverKept) {
    const CNorvastID own = NewStack(kLeader, m_heretic, CKyPoint(30, 40));
    CNorvastID inside;
    // The search ends at the first human city with no visitor, as the id filled in below also
    // stops the loop.
    for (iterator_omap it(Map(), CFortification::kType); !it.IsEnd() && inside.IsEmpty(); it.Next()) {
        const CFortification* city = GetFortification(Map(), *it.GetId());
        if (city->GetOwner() != m_human || !city->GetVisitingStack().IsEmpty()) continue;
        ASSERT_TRUE(VisitorCreateStackInside(Id(kLeader), *it.GetId(), 1, Map(), kVisitorApply));
        // The city is fetched again by its id, so that the visitor is read from the map as it
        // stands after the change.
        inside = GetFortification(Map(), *it.GetId())->GetVisitingStack();
    }
    // Without a suitable city the id stays empty, and the check at the end would pass without
    // having tested a stack inside.
    ASSERT_FALSE(inside.IsEmpty());
    ASSERT_TRUE(GetStack(Map(), inside)->IsInside());
    m_blockers.RecordBlocker(Map(), own, inside);
    EXPECT_TRUE(m_blockers.GetRecords().empty());
}

TEST_F(AiRouteTest, ARouteFoundIsCutShortAsAsked) {
    const CNorvastID own = NewStack(kLeader, m_heretic, CKyPoint(30, 40));
    // The cell is read back from the stack, so the target's offset holds wherever the stack was
    // really placed.
    const CKyPoint start = At(own);
    const CKyPoint target(start.x + 4, start.y);
    struct Row {
        int32_t stopShort;
        // Cells missing from the end compared with the uncut path. A value of 1 removes nothing,
        // and from there each further step removes one more: 3 removes 2.
        size_t removed;
    };
    size_t whole = 0;
    // The row with 0 must come first: it measures the whole path, which the other rows are
    // compared with.
    for (const Row& row : std::vector<Row>{{0, 0}, {1, 0}, {2, 1}, {3, 2}}) {
        AiRouteResult result;
        ASSERT_TRUE(FindRoute(Map(), m_blockers, m_finder, own, target, CStackMovePath::kModePlain,
                              row.stopShort, result))
            << row.stopShort;
        // The end stays the target even when the path itself stops before it.
        EXPECT_EQ(result.end, target) << row.stopShort;
        ASSERT_FALSE(result.path.empty());
        EXPECT_EQ(result.path.front(), start) << row.stopShort;
        if (row.stopShort == 0) whole = result.path.size();
        EXPECT_EQ(result.path.size(), whole - row.removed) << row.stopShort;
        EXPECT_TRUE(result.near) << row.stopShort;
        if (row.removed > 0) {
            // The cut takes cells from the target's side: with 3 asked, two cells go and the path
            // ends two cells away from the target.
            EXPECT_EQ(AiCellDistance(result.path.back(), target), int32_t(row.removed));
        }
    }
    EXPECT_TRUE(m_blockers.GetRecords().empty());
    EXPECT_EQ(m_finder.ExcludedCount(), 0u);
}

// The target lies in a ring of mountains with one gap; a human stack stands in the gap or on the target.
TEST_F(AiRouteTest, NoRouteRecordsTheBlockerAndExcludesTheTargetCell) {
    const CNorvastID own = NewStack(kLeader, m_heretic, CKyPoint(30, 40));
    const CKyPoint start = At(own);
    const CKyPoint target(start.x + 5, start.y);
    const CKyPoint gate(target.x - 1, target.y);
    // The gap faces the mover. For a start at (30, 40) the target is (35, 40), the gap (34, 40),
    // and the other seven neighbours become mountains.
    Ground(LGroundCategory::L_MOUNTAIN, RingBut(target, gate));
    struct Row {
        const char* what;
        const char* leader; // of the human stack
        CKyPoint at;        // where it stands
        bool closed;        // the gap closed by a mountain too
        bool allied;        // the humans allied with the heretics
        int32_t mode;
        // Serves both as the blocker's count and as the number of records, which works because no
        // row expects more than one.
        int32_t count;
        bool excluded;
    };
    const std::vector<Row> rows = {
        {"on the closed target, no-attack mode", kFoe, target, true, false, CStackMovePath::kModeNoAttack, 1,
         true},
        {"in the gap, keep-away mode", kFoe, gate, false, false, CStackMovePath::kModeKeepAway, 1, false},
        {"an ally in the gap: the plain mode searches again", kFoe, gate, false, true,
         CStackMovePath::kModePlain, 1, false},
        {"an ally in the gap: the keep-away mode does not", kFoe, gate, false, true,
         CStackMovePath::kModeKeepAway, 0, false},
    };
    for (const Row& row : rows) {
        // Clears what the row before recorded and excluded, so that each row is judged by its own
        // search.
        m_blockers = CAiBlockingStacks();
        m_finder.Clear();
        const CNorvastID foe = NewStack(row.leader, m_human, row.at);
        // The exact cell matters: a stack put down beside the gap would leave the way to the
        // target open.
        ASSERT_EQ(At(foe), row.at) << row.what;
        if (row.closed) Ground(LGroundCategory::L_MOUNTAIN, {gate});
        // Set in every row, also to false, so that a row does not depend on the relations left by
        // an earlier one.
        ASSERT_TRUE(VisitorDiploAlliance(m_human, m_heretic, row.allied, 1, false, Map(), kVisitorApply));
        AiRouteResult result;
        EXPECT_FALSE(FindRoute(Map(), m_blockers, m_finder, own, target, row.mode, 0, result)) << row.what;
        EXPECT_FALSE(result.near) << row.what;
        EXPECT_EQ(m_blockers.CountFor(foe), row.count) << row.what;
        EXPECT_EQ(m_blockers.GetRecords().size(), size_t(row.count)) << row.what;
        // A stack standing on the target is excluded as a target; one that merely stands in the
        // gap is recorded at most.
        EXPECT_EQ(m_finder.IsExcluded(foe), row.excluded) << row.what;
        EXPECT_EQ(m_finder.ExcludedCount(), row.excluded ? 1u : 0u) << row.what;
        // Opens the gap again, since the later rows need a passable cell there for their stack.
        if (row.closed) Ground(LGroundCategory::L_PLAIN, {gate});
        // The cell must be free again, because the next row may put its own stack on the same one.
        ASSERT_TRUE(VisitorEraseStack(foe, Map(), kVisitorApply));
    }
}

TEST_F(AiRouteTest, AWaterOnlyLeaderStandsOnWaterOnly) {
    const CKyPoint wet(35, 40);
    const CKyPoint dry(30, 44);
    std::vector<CKyPoint> lake;
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
            lake.emplace_back(wet.x + dx, wet.y + dy);
    // The lake covers columns 34 to 36 and rows 39 to 41, with the tested cell in its middle.
    Ground(LGroundCategory::L_WATER, lake);
    Ground(LGroundCategory::L_PLAIN, {dry});
    const CNorvastID sea = NewStack(kRouteSeaLeader, m_neutral, wet);
    const CNorvastID land = NewStack(kLeader, m_heretic, CKyPoint(30, 40));
    EXPECT_TRUE(CanStandOn(Map(), sea, wet));
    EXPECT_FALSE(CanStandOn(Map(), sea, dry));
    // The limit works one way: the heretic leader may stand on water as well as on land.
    EXPECT_TRUE(CanStandOn(Map(), land, wet));
    EXPECT_TRUE(CanStandOn(Map(), land, dry));
    // An empty id names no leader that could bring the water limit, so the plain cell is accepted.
    EXPECT_TRUE(CanStandOn(Map(), CNorvastID(), dry));
}

} // namespace
