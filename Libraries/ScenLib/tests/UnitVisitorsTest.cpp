// The unit and unit-group visitors: hit points, experience and revival with the leader's state,
// names, transformation and its undoing, upgrades, the group's places (adding, taking out and back,
// swapping, reordering, the capacity override), and the leader abilities a leader may still take.
#include "ScenPlayerFixture.h"
#include "ScenTestFixture.h"
#include "ScenUnitFixture.h"

#include "GlobalData/CLordLeaderUpg.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/LeaderUpgradeChoices.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/UnitGroupVisitors.h"
#include "ScenLib/UnitVisitors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace scentest;
namespace us = scentest::unitsample;
using IdSet = CNorvastScenarioMap::IdSet;

namespace {

// Each test starts with a human stack at 10,10 that holds a leader and one fighter at place 0. The
// fixture keeps the units as ids and looks them up again for each check, so the tests read what
// the map holds after a visitor has run.
class UnitVisitorTest : public ScenGlobalsTest {
protected:
    void SetUp() override {
        ScenGlobalsTest::SetUp();
        BuildUnitWorld(m_map);
        m_stack = NewStack(m_map, us::kLeader, kHumanPlayer, CKyPoint(10, 10));
        m_leader = m_stack->GetLeader();
        m_soldier = JoinGroup(m_map, m_stack->GetGroup(), us::kSoldier, 0);
        // An empty id means that the fighter did not join, and nearly all tests below would then
        // fail for a reason of the fixture's own.
        ASSERT_FALSE(m_soldier.IsEmpty());
    }
    // The tests use the pointer without a check, so the id has to name a unit that is in the map.
    CNorUnit* Unit(const CNorvastID& id) { return GetUnit(&m_map, id); }
    // The places of a group as unit ids.
    static std::vector<CNorvastID> Places(const CNorUnitGroup& group) {
        // The list has one element for each place, filled or not: a free place gives an empty id,
        // and a big unit appears twice because it covers two places.
        std::vector<CNorvastID> places;
        for (int32_t place = 0; place < CNorUnitGroup::kPlaceCount; ++place)
            places.push_back(group.GetUnitIdByPosition(place));
        return places;
    }

    CNorvastScenarioMap m_map{ScenarioId()};
    kytest::TempDir m_dir;
    CNorStack* m_stack = nullptr;
    CNorvastID m_leader;
    CNorvastID m_soldier;
};

} // namespace

TEST_F(UnitVisitorTest, HitPointsStayWithinZeroAndTheMaximumAndTheLeadersStateFollows) {
    // 150 hit points at most.
    ASSERT_TRUE(VisitorChangeUnitHP(m_leader, -50, &m_map, kVisitorApply));
    // The leader has 100 hit points after the loss of 50, and adding 500 stops at 150.
    ASSERT_TRUE(VisitorChangeUnitHP(m_leader, 500, &m_map, kVisitorApply));
    EXPECT_EQ(Unit(m_leader)->GetHitPoints(), 150);
    EXPECT_TRUE(m_stack->IsLeaderAlive());

    // The record of changes is cleared so that the set compared below holds the effect of the
    // deadly blow alone.
    m_map.ResetChanges();
    ASSERT_TRUE(VisitorChangeUnitHP(m_leader, -1000, &m_map, kVisitorApply));
    EXPECT_EQ(Unit(m_leader)->GetHitPoints(), 0);
    EXPECT_FALSE(m_stack->IsLeaderAlive());
    // The stack is in the set along with the unit because whether its leader is alive is state of
    // the stack, and the blow changed it too.
    EXPECT_EQ(m_map.GetChangedSet(), (IdSet{m_leader, m_stack->GetId()}));

    // A dead unit is neither healed nor given experience.
    EXPECT_TRUE(VisitorChangeUnitHP(m_leader, 40, &m_map, kVisitorApply));
    // Both calls on the dead unit return true: they are accepted without effect, which is
    // different from a refusal.
    EXPECT_TRUE(VisitorChangeUnitXP(m_leader, 40, &m_map, kVisitorApply));
    EXPECT_EQ(Unit(m_leader)->GetHitPoints(), 0);
    EXPECT_EQ(Unit(m_leader)->GetExperience(), 0);

    // Revival: only the dead, with 1 hit point, and the stack's leader lives again.
    EXPECT_FALSE(VisitorReviveUnit(m_soldier, &m_map, kVisitorApply));
    // The call above was refused because the soldier is alive. The leader is at 0 hit points and
    // can be revived.
    ASSERT_TRUE(VisitorReviveUnit(m_leader, &m_map, kVisitorApply));
    EXPECT_EQ(Unit(m_leader)->GetHitPoints(), 1);
    EXPECT_TRUE(m_stack->IsLeaderAlive());

    // A soldier's death leaves the leader's state alone.
    ASSERT_TRUE(VisitorChangeUnitHP(m_soldier, -1000, &m_map, kVisitorApply));
    EXPECT_TRUE(m_stack->IsLeaderAlive());

    // A leader the battle took out of the group still leads the stack.
    ASSERT_TRUE(VisitorExtractUnitFromGroup(m_stack->GetId(), m_leader, &m_map, kVisitorApply));
    // Revival left the leader with 1 hit point, so a loss of 1 kills. The unit is no longer in the
    // group here, so the visitor cannot depend on the group's places to find the stack it leads.
    ASSERT_TRUE(VisitorChangeUnitHP(m_leader, -1, &m_map, kVisitorApply));
    EXPECT_FALSE(m_stack->IsLeaderAlive());
}

TEST_F(UnitVisitorTest, ExperienceStaysWithinZeroAndTheTypesNextLevel) {
    // The fighter needs 80.
    ASSERT_TRUE(VisitorChangeUnitXP(m_soldier, 500, &m_map, kVisitorApply));
    // The surplus is dropped: 500 points stop at the 80 the next level needs, and the unit does
    // not go up a level by itself.
    EXPECT_EQ(Unit(m_soldier)->GetExperience(), 80);
    // Taking 500 from 80 stops at 0 and does not go negative.
    ASSERT_TRUE(VisitorChangeUnitXP(m_soldier, -500, &m_map, kVisitorApply));
    EXPECT_EQ(Unit(m_soldier)->GetExperience(), 0);
}

TEST_F(UnitVisitorTest, NamesOfOneToThirtyCharactersAreKeptByLeadersOnly) {
    struct Row {
        const char* text;
        bool accepted;
    };
    // Thirty and thirty-one characters lie on the two sides of the limit.
    const std::string thirty(30, 'n');
    const std::string thirtyOne(31, 'n');
    const Row rows[] = {
        {"A", true}, {thirty.c_str(), true}, {thirtyOne.c_str(), false}, {"", false}, {nullptr, false}};
    // The accepted names come first and the refused ones last, so the check after the loop can
    // show that no refusal touched the name set before it.
    for (const Row& row : rows) {
        // A std::string must not be built from a null pointer, so the null row needs a text of its
        // own for the failure message.
        const std::string shown = row.text ? row.text : "(null)";
        EXPECT_EQ(VisitorChangeUnitName(m_leader, row.text, &m_map, kVisitorApply), row.accepted) << shown;
        if (row.accepted) {
            EXPECT_STREQ(Unit(m_leader)->GetName(), row.text);
        }
    }
    // The name of thirty characters has outlived the three refused rows.
    EXPECT_STREQ(Unit(m_leader)->GetName(), thirty.c_str());

    // An ordinary soldier accepts a name and keeps none.
    EXPECT_TRUE(VisitorChangeUnitName(m_soldier, "Brann", &m_map, kVisitorApply));
    // The call above returned true, so the return value alone does not tell whether a name was
    // stored.
    EXPECT_STREQ(Unit(m_soldier)->GetNameText().c_str(), "");
}

TEST_F(UnitVisitorTest, TransformingScalesTheHitPointsAndUndoingRestoresThem) {
    // 55 of the fighter's 110 become 90 of the side show's 180, and back.
    ASSERT_TRUE(VisitorChangeUnitHP(m_soldier, -55, &m_map, kVisitorApply));
    // The experience is set to 30 so that both its reset by the transformation and its return by
    // the undoing can be seen.
    ASSERT_TRUE(VisitorChangeUnitXP(m_soldier, 30, &m_map, kVisitorApply));
    // With false the share of hit points is kept and not their number: 55 of 110 is one half, and
    // half of 180 is 90.
    ASSERT_TRUE(VisitorTransformUnit(m_soldier, Gid(us::kBigSoldier), false, &m_map, kVisitorApply));
    EXPECT_EQ(Unit(m_soldier)->GetHitPoints(), 90);
    EXPECT_EQ(Unit(m_soldier)->GetExperience(), 0);
    EXPECT_EQ(Unit(m_soldier)->GetTypeId(), Gid(us::kBigSoldier));
    ASSERT_TRUE(VisitorUndoTransformUnit(m_soldier, &m_map, kVisitorApply));
    EXPECT_EQ(Unit(m_soldier)->GetHitPoints(), 55);
    EXPECT_EQ(Unit(m_soldier)->GetExperience(), 30);
    EXPECT_EQ(Unit(m_soldier)->GetTypeId(), Gid(us::kSoldier));
    EXPECT_FALSE(Unit(m_soldier)->IsTransformed());
    // Undoing a unit that is not transformed is no change and no refusal.
    EXPECT_TRUE(VisitorUndoTransformUnit(m_soldier, &m_map, kVisitorApply));

    // Keeping the hit points; a soldier turned into a leader type takes its name, and loses it again.
    ASSERT_TRUE(VisitorTransformUnit(m_soldier, Gid(us::kLeader), true, &m_map, kVisitorApply));
    // With true the number itself is kept, so the unit has 55 again although the leader type
    // allows 150.
    EXPECT_EQ(Unit(m_soldier)->GetHitPoints(), 55);
    EXPECT_STRNE(Unit(m_soldier)->GetNameText().c_str(), "");
    ASSERT_TRUE(VisitorUndoTransformUnit(m_soldier, &m_map, kVisitorApply));
    EXPECT_STREQ(Unit(m_soldier)->GetNameText().c_str(), "");
    EXPECT_EQ(Unit(m_soldier)->GetHitPoints(), 55);

    // The id has the kind of a unit but names no type in the global data, so the check already
    // refuses it.
    EXPECT_FALSE(VisitorTransformUnit(m_soldier, ObjectId(kIdTypeUnit, 77), false, &m_map, kVisitorCheck));
}

TEST_F(UnitVisitorTest, OverlayCopiesTheSourceUnitAndNeedsOne) {
    // This unit is a local object that is never inserted into the map; the visitor gets it by
    // pointer and not by id.
    CNorUnit source(ObjectId(kIdTypeUnit, 500));
    ASSERT_TRUE(source.Initialize(&m_map, Gid(us::kArcher), 3));
    // Without a source there is nothing to copy, and the check already says so.
    EXPECT_FALSE(VisitorOverlayUnit(m_soldier, nullptr, &m_map, kVisitorCheck));
    ASSERT_TRUE(VisitorOverlayUnit(m_soldier, &source, &m_map, kVisitorApply));
    EXPECT_EQ(Unit(m_soldier)->GetTypeId(), Gid(us::kArcher));
    // The 60 hit points are those of the source archer; the fighter had 110 before.
    EXPECT_EQ(Unit(m_soldier)->GetHitPoints(), 60);
    EXPECT_EQ(Unit(m_soldier)->GetCreationTurn().Get(), 1);
}

TEST_F(UnitVisitorTest, DynamicLevelIsForcedOnceAndOnlyOnSoldiers) {
    // The guardian needs a garrison to stand in, so the test adds a village next to the fixture's
    // stack.
    CNorVillage* village = NewVillage(m_map, kHumanPlayer, CKyPoint(20, 20), 5);
    const CNorvastID guardian = JoinGroup(m_map, village->GetGroup(), us::kGuardian, 0);
    ASSERT_FALSE(guardian.IsEmpty());
    // The leader and the guardian are both units in the map, so these two refusals come from their
    // category and not from a failed lookup.
    EXPECT_FALSE(VisitorForceDynLevel(m_leader, &m_map, kVisitorCheck));
    EXPECT_FALSE(VisitorForceDynLevel(guardian, &m_map, kVisitorCheck));
    ASSERT_TRUE(VisitorForceDynLevel(m_soldier, &m_map, kVisitorApply));
    EXPECT_TRUE(Unit(m_soldier)->GetDynLevel());
    // Once the flag is set, even a check refuses to force it again.
    EXPECT_FALSE(VisitorForceDynLevel(m_soldier, &m_map, kVisitorCheck));
}

TEST_F(UnitVisitorTest, TheCapacityOverrideAcceptsMinusOneAndOneToSix) {
    struct Row {
        int32_t count;
        bool accepted;
    };
    // The rows stand on both sides of each limit: 0 and 7 lie just outside 1 to 6, and -2 lies
    // just below the single negative value allowed.
    for (const Row& row :
         {Row{-1, true}, Row{1, true}, Row{6, true}, Row{0, false}, Row{7, false}, Row{-2, false}}) {
        EXPECT_EQ(VisitorForceUnitMax(m_stack->GetId(), row.count, &m_map, kVisitorApply), row.accepted)
            << row.count;
        if (row.accepted) {
            EXPECT_EQ(m_stack->GetGroup().GetForcedCapacity(), row.count) << row.count;
        }
    }
    // Six was the last accepted value, and the three refused rows after it have not replaced it.
    EXPECT_EQ(m_stack->GetGroup().GetForcedCapacity(), 6);
}

TEST_F(UnitVisitorTest, AddingCreatesAUnitOnlyWhenTheGroupHasRoomAndThePlaceIsFree) {
    // The leader's leadership 3: leader and fighter leave one unit of room.
    const CNorvastID next = m_map.GetNextId(kIdTypeUnit);
    // A big unit counts as two. Leader and fighter use two of the three points of leadership, and
    // the one left is too little.
    EXPECT_FALSE(
        VisitorAddUnitToGroup(Gid(us::kBigSoldier), m_stack->GetId(), 4, 5, false, &m_map, kVisitorApply));
    struct Row {
        const char* what;
        CNorvastID type;
        CNorvastID holder;
        int32_t place;
        int32_t turn;
    };
    // Each row differs in one argument from the archer at place 4 on turn 5 that is accepted
    // below, so each refusal has a single cause.
    const Row refused[] = {
        {"an occupied place", Gid(us::kArcher), m_stack->GetId(), 0, 5},
        {"a place outside the group", Gid(us::kArcher), m_stack->GetId(), 6, 5},
        {"a type the global data lacks", ObjectId(kIdTypeUnit, 1), m_stack->GetId(), 4, 5},
        {"an invalid turn", Gid(us::kArcher), m_stack->GetId(), 4, 1000},
        {"a holder without a group", Gid(us::kArcher), PlayerIdsOf(kHumanPlayer).player, 4, 5},
        {"a missing holder", Gid(us::kArcher), ObjectId(CNorStack::kType, 90), 4, 5},
    };
    // The rows run in the applying mode, so a visitor that took an id before testing its arguments
    // would be caught by the comparison that follows.
    for (const Row& row : refused)
        EXPECT_FALSE(
            VisitorAddUnitToGroup(row.type, row.holder, row.place, row.turn, false, &m_map, kVisitorApply))
            << row.what;
    // A check consumes no identifier.
    EXPECT_TRUE(
        VisitorAddUnitToGroup(Gid(us::kArcher), m_stack->GetId(), 4, 5, false, &m_map, kVisitorCheck));
    EXPECT_EQ(m_map.GetNextId(kIdTypeUnit), next);

    // The record is cleared so that the two sets show this one addition: the new unit counts as
    // added, and the stack whose group took it counts as changed.
    m_map.ResetChanges();
    ASSERT_TRUE(
        VisitorAddUnitToGroup(Gid(us::kArcher), m_stack->GetId(), 4, 5, false, &m_map, kVisitorApply));
    // The new unit has received the very id that was free at the start of the test.
    EXPECT_EQ(m_stack->GetGroup().GetUnitIdByPosition(4), next);
    EXPECT_EQ(Unit(next)->GetTypeId(), Gid(us::kArcher));
    EXPECT_EQ(Unit(next)->GetCreationTurn().Get(), 5);
    EXPECT_EQ(m_map.GetAddedSet(), (IdSet{next}));
    EXPECT_EQ(m_map.GetChangedSet(), (IdSet{m_stack->GetId()}));
    // Full now.
    EXPECT_FALSE(
        VisitorAddUnitToGroup(Gid(us::kArcher), m_stack->GetId(), 5, 5, false, &m_map, kVisitorCheck));
}

TEST_F(UnitVisitorTest, AUnitTakenOutComesBackAtAnotherPlace) {
    // The old place is remembered so that the end of the test can show it empty after the return
    // to another one.
    const int32_t from = m_stack->GetGroup().GetUnitPosition(m_soldier);
    ASSERT_TRUE(VisitorExtractUnitFromGroup(m_stack->GetId(), m_soldier, &m_map, kVisitorApply));
    EXPECT_FALSE(m_stack->GetGroup().HasUnit(m_soldier));
    // Taking a unit out removes it from the group's places only; the object stays in the map,
    // which is what makes putting it back possible.
    EXPECT_NE(m_map.FindObject(m_soldier), nullptr);
    // The second attempt is refused because the group no longer lists the unit, although the map
    // still holds it.
    EXPECT_FALSE(VisitorExtractUnitFromGroup(m_stack->GetId(), m_soldier, &m_map, kVisitorApply));
    // Places run from 0 to 5, so 6 is the first one outside the group.
    EXPECT_FALSE(VisitorReinsertUnitIntoGroup(m_stack->GetId(), m_soldier, 6, &m_map, kVisitorCheck));
    ASSERT_TRUE(VisitorReinsertUnitIntoGroup(m_stack->GetId(), m_soldier, 5, &m_map, kVisitorApply));
    EXPECT_EQ(m_stack->GetGroup().GetUnitIdByPosition(5), m_soldier);
    EXPECT_TRUE(m_stack->GetGroup().GetUnitIdByPosition(from).IsEmpty());
}

TEST_F(UnitVisitorTest, ReorderingSetsTheSixPlacesAsGiven) {
    // The index in the array is the place: the soldier is to stand at 1, the leader at 4, and the
    // empty ids leave the other four places free.
    const CNorvastID places[6] = {CNorvastID(), m_soldier, CNorvastID(),
                                  CNorvastID(), m_leader,  CNorvastID()};
    // The id given is that of a unit, which holds no group, although it belongs to one.
    EXPECT_FALSE(VisitorReOrderGroup(m_leader, places, &m_map, kVisitorCheck));
    ASSERT_TRUE(VisitorReOrderGroup(m_stack->GetId(), places, &m_map, kVisitorApply));
    EXPECT_EQ(Places(m_stack->GetGroup()), std::vector<CNorvastID>(std::begin(places), std::end(places)));
}

TEST_F(UnitVisitorTest, ASmallUnitSwappedWithABigOneOfTheOtherLineTakesTheSecondLane) {
    // Two garrisons: a fighter at 1; a side show on 2 and 3.
    CNorVillage* first = NewVillage(m_map, kHumanPlayer, CKyPoint(20, 20), 5);
    CNorVillage* second = NewVillage(m_map, kHumanPlayer, CKyPoint(30, 30), 5);
    // Places pair up into lanes, 0 with 1, 2 with 3 and 4 with 5. The fighter takes half a lane
    // and the side show a whole one.
    const CNorvastID small = JoinGroup(m_map, first->GetGroup(), us::kSoldier, 1);
    const CNorvastID big = JoinGroup(m_map, second->GetGroup(), us::kBigSoldier, 2);
    ASSERT_FALSE(small.IsEmpty());
    ASSERT_FALSE(big.IsEmpty());

    m_map.ResetChanges();
    // The check gets the same arguments as the applying run below, and the record of changes,
    // cleared just before, must still be empty after it.
    ASSERT_TRUE(VisitorSwapUnitPosition(1, first->GetId(), 2, second->GetId(), &m_map, kVisitorCheck));
    EXPECT_TRUE(m_map.GetChangedSet().empty());
    ASSERT_TRUE(VisitorSwapUnitPosition(1, first->GetId(), 2, second->GetId(), &m_map, kVisitorApply));
    const CNorvastID none;
    // Only place 1 was named, but the side show needs both places of that lane and so lands on 0
    // and 1.
    EXPECT_EQ(Places(first->GetGroup()), (std::vector<CNorvastID>{big, big, none, none, none, none}));
    // The fighter lands on place 2, as named in the call, which moves it from the odd place of a
    // lane to the even one; place 3 stays free.
    EXPECT_EQ(Places(second->GetGroup()), (std::vector<CNorvastID>{none, none, small, none, none, none}));
    // Only the two holders count as changed. The places belong to the groups, so the units that
    // moved are not in the set.
    EXPECT_EQ(m_map.GetChangedSet(), (IdSet{first->GetId(), second->GetId()}));
}

TEST_F(UnitVisitorTest, SwappingWithinOneGroupMovesLanesWhole) {
    // The stack: fighter at 0, leader at its place; a side show joins at 2 after room is made.
    ASSERT_TRUE(VisitorForceUnitMax(m_stack->GetId(), 6, &m_map, kVisitorApply));
    // The side show covers places 4 and 5. Without the override above, the leadership of 3 would
    // leave room for one small unit only.
    const CNorvastID big = JoinGroup(m_map, m_stack->GetGroup(), us::kBigSoldier, 4);
    ASSERT_FALSE(big.IsEmpty());
    // The test does not fix where the leader stands, so the results are compared with this
    // snapshot and not with written-out places.
    const std::vector<CNorvastID> before = Places(m_stack->GetGroup());

    // The same place: nothing to do.
    ASSERT_TRUE(VisitorSwapUnitPosition(4, m_stack->GetId(), 5, m_stack->GetId(), &m_map, kVisitorApply));
    EXPECT_EQ(Places(m_stack->GetGroup()), before);

    // A front unit given against the side show's back half: the lanes change places, the units
    // of the first lane each going to the other line.
    ASSERT_FALSE(before[0].IsEmpty());
    // The two places named are 0 and 5, but whole lanes move: the side show goes to 0 and 1, while
    // what stood at 0 goes to 5 and what stood at 1 goes to 4.
    ASSERT_TRUE(VisitorSwapUnitPosition(0, m_stack->GetId(), 5, m_stack->GetId(), &m_map, kVisitorApply));
    const std::vector<CNorvastID> after = Places(m_stack->GetGroup());
    EXPECT_EQ(after[0], big);
    EXPECT_EQ(after[1], big);
    EXPECT_EQ(after[4], before[1]);
    EXPECT_EQ(after[5], before[0]);
    // The middle lane takes no part in the exchange.
    EXPECT_EQ(after[2], before[2]);
    EXPECT_EQ(after[3], before[3]);
}

TEST_F(UnitVisitorTest, SwappingIsRefusedForBadPlacesEmptyStartsAndGroupsWithoutRoom) {
    CNorVillage* village = NewVillage(m_map, kHumanPlayer, CKyPoint(20, 20), 5);
    const CNorvastID big = JoinGroup(m_map, village->GetGroup(), us::kBigSoldier, 0);
    ASSERT_FALSE(big.IsEmpty());
    const int32_t soldierPlace = m_stack->GetGroup().GetUnitPosition(m_soldier);
    // The search ends inside the group because the stack has two units for six places.
    int32_t emptyPlace = 0;
    while (!m_stack->GetGroup().GetUnitIdByPosition(emptyPlace).IsEmpty())
        ++emptyPlace;
    // A side show in the stack, and a garrison of one unit of room holding an archer with an empty
    // partner place.
    ASSERT_TRUE(VisitorForceUnitMax(m_stack->GetId(), 6, &m_map, kVisitorApply));
    // The index moves by two and so stays on the first place of a lane. Two small units can occupy
    // two of the three lanes at most, so a free one is found by index 4.
    int32_t lane = 0;
    while (!m_stack->GetGroup().GetUnitIdByPosition(lane).IsEmpty() ||
           !m_stack->GetGroup().GetUnitIdByPosition(lane + 1).IsEmpty())
        lane += 2;
    ASSERT_LT(lane, 6);
    const CNorvastID bigInStack = JoinGroup(m_map, m_stack->GetGroup(), us::kBigSoldier, lane);
    CNorVillage* crowded = NewVillage(m_map, kHumanPlayer, CKyPoint(30, 30), 5);
    const CNorvastID archer = JoinGroup(m_map, crowded->GetGroup(), us::kArcher, 0);
    // The limit is set after the archer has joined. With a capacity of 1 the archer fills the
    // garrison, and exchanging it for a side show would need 2. Both places of the lane could be
    // used, so only the room is lacking.
    ASSERT_TRUE(VisitorForceUnitMax(crowded->GetId(), 1, &m_map, kVisitorApply));
    ASSERT_FALSE(bigInStack.IsEmpty());
    ASSERT_FALSE(archer.IsEmpty());
    struct Row {
        const char* what;
        int32_t a;
        CNorvastID holderA;
        int32_t b;
        CNorvastID holderB;
    };
    // The first place and holder say what is to move, the second pair where to. An empty start is
    // therefore a refusal, while an empty target is not one by itself.
    const Row rows[] = {
        {"a place below 0", -1, m_stack->GetId(), 0, village->GetId()},
        {"a place above 5", soldierPlace, m_stack->GetId(), 6, village->GetId()},
        {"nothing to move", emptyPlace, m_stack->GetId(), 4, village->GetId()},
        {"a holder without a group", soldierPlace, m_leader, 4, village->GetId()},
        {"a missing holder", soldierPlace, m_stack->GetId(), 4, ObjectId(kIdTypeFortification, 90)},
        // The side show does not fit where the archer leaves one unit of room.
        {"no room for a big unit", lane, m_stack->GetId(), 0, crowded->GetId()},
    };
    for (const Row& row : rows)
        EXPECT_FALSE(VisitorSwapUnitPosition(row.a, row.holderA, row.b, row.holderB, &m_map, kVisitorApply))
            << row.what;
    // All the rows ran in the applying mode, so these checks show that no refused exchange got
    // halfway and lost or moved a unit.
    EXPECT_EQ(village->GetGroup().GetUnitIdByPosition(0), big);
    EXPECT_EQ(crowded->GetGroup().GetUnitIdByPosition(0), archer);
    EXPECT_TRUE(m_stack->GetGroup().HasUnit(m_soldier));
    EXPECT_TRUE(m_stack->GetGroup().HasUnit(bigInStack));
}

TEST_F(UnitVisitorTest, UpgradingFollowsTheChainAndGivesTheLeadersStackAPoint) {
    struct Row {
        const char* what;
        CNorvastID unit;
        const char* type;
        CNorvastID holder;
    };
    // The big leader is refused here because it does not follow directly on the leader's present
    // type; another test reaches it by way of the step between. The soldier's rows with a good
    // type fail through the holder or the missing unit.
    const Row refused[] = {
        {"a type that does not grow from it", m_soldier, us::kArcher, m_stack->GetId()},
        {"a type two steps on", m_leader, us::kBigLeader, m_stack->GetId()},
        {"a type of another category", m_soldier, us::kNoble, m_stack->GetId()},
        {"a holder without a group", m_soldier, us::kSoldier2, m_leader},
        {"a missing unit", ObjectId(kIdTypeUnit, 90), us::kSoldier2, m_stack->GetId()},
    };
    for (const Row& row : refused)
        EXPECT_FALSE(VisitorUpgradeUnit(row.unit, Gid(row.type), row.holder, &m_map, kVisitorApply))
            << row.what;
    // This id names no unit type at all, unlike the rows above, whose types exist but do not fit.
    EXPECT_FALSE(
        VisitorUpgradeUnit(m_soldier, ObjectId(kIdTypeUnit, 77), m_stack->GetId(), &m_map, kVisitorCheck));

    // Some experience is given first, as its reset to 0 by the upgrade would otherwise not be
    // visible.
    ASSERT_TRUE(VisitorChangeUnitXP(m_soldier, 50, &m_map, kVisitorApply));
    ASSERT_TRUE(VisitorUpgradeUnit(m_soldier, Gid(us::kSoldier2), m_stack->GetId(), &m_map, kVisitorApply));
    EXPECT_EQ(Unit(m_soldier)->GetTypeId(), Gid(us::kSoldier2));
    // The hit points rise from the old type's 110 to the new type's 150.
    EXPECT_EQ(Unit(m_soldier)->GetHitPoints(), 150);
    EXPECT_EQ(Unit(m_soldier)->GetExperience(), 0);
    // The soldier's upgrade gives the stack no point, so the 1 further down comes from the leader
    // alone.
    EXPECT_EQ(m_stack->GetUpgradeCount(), 0);

    ASSERT_TRUE(VisitorUpgradeUnit(m_leader, Gid(us::kLeader2), m_stack->GetId(), &m_map, kVisitorApply));
    EXPECT_EQ(Unit(m_leader)->GetHitPoints(), 190);
    EXPECT_EQ(m_stack->GetUpgradeCount(), 1);
}

TEST_F(UnitVisitorTest, EveryVisitorRefusesAMissingTargetAndOneOfAnotherClass) {
    const CNorvastID missingUnit = ObjectId(kIdTypeUnit, 90);
    const CNorvastID stack = m_stack->GetId();
    const CNorvastID player = PlayerIdsOf(kHumanPlayer).player;
    CNorUnit source(ObjectId(kIdTypeUnit, 500));
    ASSERT_TRUE(source.Initialize(&m_map, Gid(us::kArcher), 3));
    // Six empty ids are enough here: a check of the reordering accepts them for a stack, as the
    // loop over the holders shows.
    const CNorvastID places[6];
    // Each visitor on a target id, with arguments that pass otherwise; mode 0.
    const std::vector<std::pair<const char*, std::function<bool(const CNorvastID&)>>> visitors = {
        {"ChangeUnitHP", [&](const CNorvastID& id) { return VisitorChangeUnitHP(id, -1, &m_map, 0); }},
        {"ChangeUnitXP", [&](const CNorvastID& id) { return VisitorChangeUnitXP(id, 1, &m_map, 0); }},
        {"ChangeUnitName", [&](const CNorvastID& id) { return VisitorChangeUnitName(id, "N", &m_map, 0); }},
        {"OverlayUnit", [&](const CNorvastID& id) { return VisitorOverlayUnit(id, &source, &m_map, 0); }},
        {"TransformUnit",
         [&](const CNorvastID& id) { return VisitorTransformUnit(id, Gid(us::kArcher), false, &m_map, 0); }},
        {"UndoTransformUnit", [&](const CNorvastID& id) { return VisitorUndoTransformUnit(id, &m_map, 0); }},
        {"ForceDynLevel", [&](const CNorvastID& id) { return VisitorForceDynLevel(id, &m_map, 0); }},
        {"UpgradeUnit",
         [&](const CNorvastID& id) { return VisitorUpgradeUnit(id, Gid(us::kSoldier2), stack, &m_map, 0); }},
        {"RmvUnitFromGroup",
         [&](const CNorvastID& id) { return VisitorRmvUnitFromGroup(id, stack, false, false, &m_map, 0); }},
        {"ExtractUnitFromGroup",
         [&](const CNorvastID& id) { return VisitorExtractUnitFromGroup(stack, id, &m_map, 0); }},
        {"ReinsertUnitIntoGroup",
         [&](const CNorvastID& id) { return VisitorReinsertUnitIntoGroup(stack, id, 5, &m_map, 0); }},
    };
    // The three targets fail in different ways: an id of the unit kind with no object behind it, a
    // stack that exists but is no unit, and a player.
    for (const auto& [name, run] : visitors) {
        EXPECT_FALSE(run(missingUnit)) << name;
        EXPECT_FALSE(run(stack)) << name;
        EXPECT_FALSE(run(player)) << name;
    }
    // The holder visitors, on a unit id, a player id and a missing stack.
    const std::vector<std::pair<const char*, std::function<bool(const CNorvastID&)>>> holders = {
        {"ReOrderGroup", [&](const CNorvastID& id) { return VisitorReOrderGroup(id, places, &m_map, 0); }},
        {"AddUnitToGroup",
         [&](const CNorvastID& id) {
             return VisitorAddUnitToGroup(Gid(us::kArcher), id, 4, 1, false, &m_map, 0);
         }},
        {"ForceUnitMax", [&](const CNorvastID& id) { return VisitorForceUnitMax(id, 4, &m_map, 0); }},
        {"SwapUnitPosition",
         [&](const CNorvastID& id) { return VisitorSwapUnitPosition(0, id, 4, id, &m_map, 0); }},
    };
    // The stack must pass first. That shows the other arguments to be acceptable, so the refusals
    // after it are due to the holder's id.
    for (const auto& [name, run] : holders) {
        EXPECT_TRUE(run(stack)) << name;
        EXPECT_FALSE(run(m_soldier)) << name;
        EXPECT_FALSE(run(player)) << name;
        EXPECT_FALSE(run(ObjectId(CNorStack::kType, 90))) << name;
    }
}

TEST_F(UnitVisitorTest, ChecksChangeNothingAndApplyingRunsRefuseWithoutATrace) {
    // One run of every visitor whose check passes, in mode 0 and in a mode other than 0 and 1; then
    // the failed mode-1 runs of checks that refuse.
    CNorUnit source(ObjectId(kIdTypeUnit, 500));
    ASSERT_TRUE(source.Initialize(&m_map, Gid(us::kArcher), 3));
    CNorVillage* village = NewVillage(m_map, kHumanPlayer, CKyPoint(20, 20), 5);
    // The archer in the village serves as a unit that exists but is not listed in the stack's
    // group.
    const CNorvastID garrisoned = JoinGroup(m_map, village->GetGroup(), us::kArcher, 0);
    const CNorvastID stack = m_stack->GetId();
    // Only the first place is given; the other five ids are empty by default. The check accepts
    // the order although the leader is missing from it.
    const CNorvastID places[6] = {m_soldier};
    // Each entry takes the mode as its argument, so the loop can run the same call twice with
    // nothing else changed. None of them is ever applied, so the entries do not build on each
    // other, and the soldier can be upgraded, removed and moved from the same starting state.
    const std::vector<std::function<bool(int)>> passing = {
        [&](int mode) { return VisitorChangeUnitHP(m_soldier, -10, &m_map, mode); },
        [&](int mode) { return VisitorChangeUnitXP(m_soldier, 10, &m_map, mode); },
        [&](int mode) { return VisitorChangeUnitName(m_leader, "Aldo", &m_map, mode); },
        [&](int mode) { return VisitorOverlayUnit(m_soldier, &source, &m_map, mode); },
        [&](int mode) { return VisitorTransformUnit(m_soldier, Gid(us::kArcher), false, &m_map, mode); },
        [&](int mode) { return VisitorUndoTransformUnit(m_soldier, &m_map, mode); },
        [&](int mode) { return VisitorForceDynLevel(m_soldier, &m_map, mode); },
        [&](int mode) { return VisitorUpgradeUnit(m_soldier, Gid(us::kSoldier2), stack, &m_map, mode); },
        [&](int mode) { return VisitorForceUnitMax(stack, 2, &m_map, mode); },
        [&](int mode) { return VisitorReOrderGroup(stack, places, &m_map, mode); },
        [&](int mode) { return VisitorAddUnitToGroup(Gid(us::kArcher), stack, 4, 1, false, &m_map, mode); },
        [&](int mode) { return VisitorRmvUnitFromGroup(m_soldier, stack, false, false, &m_map, mode); },
        [&](int mode) { return VisitorExtractUnitFromGroup(stack, m_soldier, &m_map, mode); },
        [&](int mode) { return VisitorReinsertUnitIntoGroup(village->GetId(), m_soldier, 5, &m_map, mode); },
        [&](int mode) {
            // The soldier's place is read when the entry runs, and the target is the lane where
            // the village's archer stands.
            return VisitorSwapUnitPosition(m_stack->GetGroup().GetUnitPosition(m_soldier), stack, 0,
                                           village->GetId(), &m_map, mode);
        },
    };
    // These run in the applying mode, with one thing wrong in each: the state of the unit, an
    // argument, or a holder that does not list the unit.
    const std::vector<std::function<bool()>> failing = {
        [&] { return VisitorReviveUnit(m_soldier, &m_map, kVisitorApply); },
        [&] { return VisitorChangeUnitName(m_leader, "", &m_map, kVisitorApply); },
        [&] { return VisitorForceUnitMax(stack, 0, &m_map, kVisitorApply); },
        [&] {
            // The side show needs two points of room and the stack has one left.
            return VisitorAddUnitToGroup(Gid(us::kBigSoldier), stack, 4, 1, false, &m_map, kVisitorApply);
        },
        [&] { return VisitorUpgradeUnit(m_soldier, Gid(us::kArcher), stack, &m_map, kVisitorApply); },
        [&] { return VisitorSwapUnitPosition(0, stack, 6, village->GetId(), &m_map, kVisitorApply); },
        // A unit named with a holder whose group does not list it.
        [&] { return VisitorRmvUnitFromGroup(garrisoned, stack, false, false, &m_map, kVisitorApply); },
        [&] { return VisitorExtractUnitFromGroup(stack, garrisoned, &m_map, kVisitorApply); },
        [&] {
            // The upgrade itself would be allowed, but the soldier belongs to the stack and not to
            // the village named as its holder.
            return VisitorUpgradeUnit(m_soldier, Gid(us::kSoldier2), village->GetId(), &m_map, kVisitorApply);
        },
    };
    // With an empty id the entries about the garrisoned archer would be refused for the wrong
    // reason.
    ASSERT_FALSE(garrisoned.IsEmpty());
    // The village, its archer and both lists are made before this call, so setting them up does
    // not count as a change.
    ExpectNothingChanges(m_map, m_dir / "scenario.sg", [&] {
        for (size_t index = 0; index < passing.size(); ++index) {
            EXPECT_TRUE(passing[index](kVisitorCheck)) << index;
            // The same call has just passed as a check, so the unknown mode alone makes it return
            // false.
            EXPECT_FALSE(passing[index](2)) << index;
        }
        // The entries carry no names, so a failure is reported by its index in the list.
        for (size_t index = 0; index < failing.size(); ++index)
            EXPECT_FALSE(failing[index]()) << index;
    });
}

TEST_F(UnitVisitorTest, ALeaderIsOfferedTheLordsUpgradesHisLevelAllowsAndHeLacks) {
    // The human player's lord offers the modifier 7 from level 2 and the modifier 2 from level 3.
    const CNorvastID player = PlayerIdsOf(kHumanPlayer).player;
    // The modifiers are listed in the order of the choices, so the comparisons below check that
    // order too.
    const auto modifiersOf = [](const KyVector<const LeaderUpgrade*>& list) {
        std::vector<std::string> texts;
        for (const LeaderUpgrade* upgrade : list)
            texts.push_back(Text(upgrade->modifier));
        return texts;
    };
    KyVector<const LeaderUpgrade*> choices;
    // At the first level the call succeeds with an empty list: having nothing to offer is not a
    // refusal.
    ASSERT_TRUE(CollectLeaderUpgradeChoices(&m_map, choices, m_leader, player));
    EXPECT_TRUE(choices.empty());

    // Each upgrade takes the leader one level further along the chain. The second level opens
    // modifier 7, and the third adds modifier 2.
    ASSERT_TRUE(VisitorUpgradeUnit(m_leader, Gid(us::kLeader2), m_stack->GetId(), &m_map, kVisitorApply));
    ASSERT_TRUE(CollectLeaderUpgradeChoices(&m_map, choices, m_leader, player));
    EXPECT_EQ(modifiersOf(choices), (std::vector<std::string>{"G000UM0007"}));

    ASSERT_TRUE(VisitorUpgradeUnit(m_leader, Gid(us::kBigLeader), m_stack->GetId(), &m_map, kVisitorApply));
    // The list still holds modifier 7 from the call before. Finding it once and not twice shows
    // that the list is refilled and not extended.
    ASSERT_TRUE(CollectLeaderUpgradeChoices(&m_map, choices, m_leader, player));
    EXPECT_EQ(modifiersOf(choices), (std::vector<std::string>{"G000UM0007", "G000UM0002"}));
    // A modifier that the leader already has is no longer offered, so only 7 remains.
    ASSERT_TRUE(AddModifierToUnit(&m_map, m_leader, Gid("G000UM0002")));
    ASSERT_TRUE(CollectLeaderUpgradeChoices(&m_map, choices, m_leader, player));
    EXPECT_EQ(modifiersOf(choices), (std::vector<std::string>{"G000UM0007"}));

    // Refusals leave the list empty.
    struct Row {
        const char* what;
        CNorvastID unit;
        CNorvastID player;
    };
    // The list still holds one choice when the first row runs, so that row shows a refusal
    // clearing it; for the later rows it must stay empty.
    const Row refused[] = {
        {"a neutral player", m_leader, PlayerIdsOf(kNeutralPlayer).player},
        {"a missing player", m_leader, PlayerIdsOf(9).player},
        {"a soldier", m_soldier, player},
        {"a missing unit", ObjectId(kIdTypeUnit, 90), player},
        {"a stack id", m_stack->GetId(), player},
    };
    // The soldier is refused for not being a leader, and the stack's id for not being a unit, even
    // though a leader heads that stack.
    for (const Row& row : refused) {
        EXPECT_FALSE(CollectLeaderUpgradeChoices(&m_map, choices, row.unit, row.player)) << row.what;
        EXPECT_TRUE(choices.empty()) << row.what;
    }
}
