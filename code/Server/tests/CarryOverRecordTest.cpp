// The carry-over between two scenarios of a campaign, from one sample scenario into a fresh one: the
// leader replaces the capital stack's leader with full movement and his counts, the items appear in
// the capital, and the player gets his description; without a leader the capital's stack keeps its
// own.
#include "Server/CarryOverRecord.h"
#include "Server/tests/EffectTextFixture.h"

#include "ScenLib/CFortification.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/UnitVisitors.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace effecttest;

namespace {

constexpr char kCarriedItem[] = "G000IG0005";

// Two maps built from the same sample data stand side by side: `finished` is the source of the
// capture, while the inherited m_map is the scenario the record is applied to. Ids taken from one
// map are looked up in that map, which is why the helpers name the map they read.
class CarryOverRecordTest : public EffectWorldTest {
protected:
    // The finished scenario: the human's capital stack leader renamed and seasoned, his stack with
    // counts, and three items of one type in it.
    void SetUp() override {
        // A fatal assertion in the base SetUp only returns from that function. The wrapper makes
        // this one return as well, before it moves a map that may not have been set up.
        ASSERT_NO_FATAL_FAILURE(EffectWorldTest::SetUp());
        // The base has just filled m_map; its map becomes the finished scenario, and m_map is
        // filled again with a new sample. The changes below go to `finished`, so what a test later
        // finds in m_map must have come through the record.
        finished = std::move(m_map);
        m_map = s_world->SampleScenario();
        ASSERT_NE(m_map, nullptr);
        const CFortification* capital = GetFortification(finished.get(), CapitalIn(*finished));
        stack = capital->GetVisitingStack();
        const CNorStack* object = GetStack(finished.get(), stack);
        ASSERT_NE(object, nullptr);
        leader = object->GetLeader();
        ASSERT_TRUE(VisitorChangeUnitName(leader, "Veteran", finished.get(), kVisitorApply));
        ASSERT_TRUE(VisitorChangeUnitXP(leader, 7, finished.get(), kVisitorApply));
        ASSERT_TRUE(VisitorSetStackBattleNumber(stack, 6, finished.get(), kVisitorApply));
        ASSERT_TRUE(
            VisitorPlayerChangeDescription(Player(1), "Lord of the west", finished.get(), kVisitorApply));
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(VisitorCreateItem(stack, IdOf(kCarriedItem), finished.get(), kVisitorApply));
            // The id of the new item is read from the back of the stack's inventory straight after
            // its creation. This relies on the visitor appending, and on nothing else being added
            // in between.
            items.push_back(GetStack(finished.get(), stack)->GetInventory().GetItems().back());
        }
    }
    // Answers the empty id when the player has no capital. The callers dereference the
    // fortification they find with it, so both maps need a capital for Player(1).
    CNorvastID CapitalIn(const CNorvastScenarioMap& map) const {
        const CFortification* capital = GetPlayerCapital(Player(1), &map);
        return capital ? capital->GetId() : CNorvastID();
    }
    // Counts by item type and not by id, so a test does not depend on the ids that carried items
    // get in the new map.
    int CarriedItemsInCapital() const {
        const CFortification* capital = GetFortification(m_map.get(), CapitalIn(*m_map));
        int count = 0;
        for (const CNorvastID& item : capital->GetInventory().GetItems())
            count += GetItem(m_map.get(), item)->GetItemType() == IdOf(kCarriedItem) ? 1 : 0;
        return count;
    }

    std::unique_ptr<CNorvastScenarioMap> finished;
    CNorvastID stack, leader;
    KyVector<CNorvastID> items;
};

TEST_F(CarryOverRecordTest, TheLeaderAndItemsReachTheNextCapital) {
    CarryOverRecord record;
    record.Capture(*finished, Player(1), leader, items);
    // The record keeps the leader when the finished scenario is gone.
    finished.reset();
    // The baseline is taken before Apply, because the sample's capital may already hold items of
    // this type. The three captured items must then give `before + 3`.
    const int before = CarriedItemsInCapital();
    const CNorvastID next = GetFortification(m_map.get(), CapitalIn(*m_map))->GetVisitingStack();
    ASSERT_FALSE(next.IsEmpty());
    // The move is changed before Apply, so that the later comparison with the leader's value is
    // not simply met by a stack left as the sample made it.
    ASSERT_TRUE(VisitorChangeStackMoveAllowance(next, 1000, m_map.get(), kVisitorApply));
    record.Apply(*m_map);

    // The stack is found again by its id and the unit through the stack's present leader, since
    // Apply puts another leader into the same stack.
    const CNorStack* object = GetStack(m_map.get(), next);
    const CNorUnit* unit = GetUnit(m_map.get(), object->GetLeader());
    EXPECT_STREQ(unit->GetName(), "Veteran");
    EXPECT_EQ(unit->GetExperience(), 7);
    EXPECT_EQ(object->GetMove(), object->GetLeaderValue(m_map.get()));
    // Rules out that the equality above holds merely because both values are zero.
    EXPECT_GT(object->GetMove(), 0);
    EXPECT_EQ(object->GetBattleCount(), 6);
    EXPECT_EQ(CarriedItemsInCapital(), before + 3);
    EXPECT_STREQ(GetPlayer(m_map.get(), Player(1))->GetDescription().c_str(), "Lord of the west");
    // Applying empties the record: leader, items and description are handed over once and are not
    // kept for another map.
    EXPECT_FALSE(record.HasLeader());
    EXPECT_TRUE(record.GetItems().empty());
    EXPECT_TRUE(record.GetDescription().empty());
}

TEST_F(CarryOverRecordTest, WithoutALeaderTheCapitalStackKeepsItsOwn) {
    CarryOverRecord record;
    // The empty leader id means that no leader is carried, while the items and the description are
    // still captured.
    record.Capture(*finished, Player(1), CNorvastID(), items);
    const CNorvastID next = GetFortification(m_map.get(), CapitalIn(*m_map))->GetVisitingStack();
    // A move of its own for the stack: refilling it from the leader, as the test above expects
    // with a carried leader, would show in the move check.
    ASSERT_TRUE(VisitorChangeStackMoveAllowance(next, 1, m_map.get(), kVisitorApply));
    const CNorStack* object = GetStack(m_map.get(), next);
    // Copied into a string before Apply, so the comparison does not read storage that belongs to
    // the unit.
    const std::string name = GetUnit(m_map.get(), object->GetLeader())->GetName();
    const int32_t move = object->GetMove();
    const int32_t battles = object->GetBattleCount();
    const int before = CarriedItemsInCapital();
    record.Apply(*m_map);
    object = GetStack(m_map.get(), next);
    EXPECT_EQ(GetUnit(m_map.get(), object->GetLeader())->GetName(), name);
    EXPECT_EQ(object->GetMove(), move);
    EXPECT_EQ(object->GetBattleCount(), battles);
    EXPECT_EQ(CarriedItemsInCapital(), before + 3);
    EXPECT_STREQ(GetPlayer(m_map.get(), Player(1))->GetDescription().c_str(), "Lord of the west");
}

} // namespace
