// Unit groups: the formation places of small and big units, the stored places read back, the
// three holder kinds' rules, the place validator and its row arrangement, and the removal visitor
// that empties groups.
#include "ScenPlayerFixture.h"
#include "ScenTestFixture.h"
#include "ScenUnitFixture.h"

#include "ScenLib/CCapital.h"
#include "ScenLib/CNorSpellEffects.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CUnitPosValidator.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/UnitGroupVisitors.h"

#include <gtest/gtest.h>

#include <string>

using namespace scentest;
namespace us = scentest::unitsample;

namespace {

// Each test starts with a freshly built unit world in m_map, so units erased or holders changed in
// one test do not reach the next.
class CNorUnitGroupTest : public ScenGlobalsTest {
protected:
    void SetUp() override {
        // Overriding SetUp replaces the base version, so it has to be called by hand, and it comes
        // before the world is built.
        ScenGlobalsTest::SetUp();
        BuildUnitWorld(m_map);
    }
    // Copies the scenario's data, changes the one flag and puts a new object in the old one's
    // place under the same id. A pointer to the earlier scenario info must not be used after this
    // call.
    void SetFlagO(bool on) {
        CScenarioInfoData data = GetScenarioInfo(&m_map)->GetData();
        data.flagO = on;
        ASSERT_TRUE(m_map.ReplaceObject(
            refcount_ptr<INorScenarioObject>(new CScenarioInfo(CScenarioInfo::MakeId(m_map.GetId()), data))));
    }

    // Declared before m_visitor, which is bound to its address, so the map is made first and
    // destroyed last.
    CNorvastScenarioMap m_map{ScenarioId()};
    kytest::TempDir m_dir;
    CTestVisitor m_visitor{&m_map};
};

} // namespace

TEST_F(CNorUnitGroupTest, ABigUnitTakesAWholeLaneFromItsEvenPlace) {
    CNorUnitGroup group;
    // The six places form the lanes 0/1, 2/3 and 4/5. A big unit is put in by its even place and
    // fills the odd one after it, so place 3 is refused even in an empty group.
    EXPECT_FALSE(group.AddUnit(m_visitor, NewUnit(m_map, us::kBigSoldier), 3, &m_map));
    const CNorvastID big = NewUnit(m_map, us::kBigSoldier);
    ASSERT_TRUE(group.AddUnit(m_visitor, big, 2, &m_map));
    EXPECT_EQ(group.GetUnitIdByPosition(2), big);
    EXPECT_EQ(group.GetUnitIdByPosition(3), big);
    // Both places name the unit, but its position is always reported as the even one.
    EXPECT_EQ(group.GetUnitPosition(big), 2);
    // This counts places and not units, so one big unit counts as two and leaves four of the six
    // free.
    EXPECT_EQ(group.CountOccupiedPositions(), 2);
    EXPECT_EQ(group.FreeCapacity(&m_map), 4);
    // A big unit needs its partner place free; a small one any free place.
    const CNorvastID small = NewUnit(m_map, us::kSoldier);
    ASSERT_TRUE(group.AddUnit(m_visitor, small, 1, &m_map));
    // Place 0 itself is free, but the small unit on 1 holds the other half of the lane.
    EXPECT_FALSE(group.AddUnit(m_visitor, NewUnit(m_map, us::kBigSoldier), 0, &m_map));
    // Place 3 is taken by the back half of the big unit, although that unit was put in at 2.
    EXPECT_FALSE(group.AddUnit(m_visitor, NewUnit(m_map, us::kSoldier), 3, &m_map));
    // Place 4 is free; the refusal comes from the unit being in the group already. The next line
    // asks for place 6, one beyond the last.
    EXPECT_FALSE(group.AddUnit(m_visitor, small, 4, &m_map));
    EXPECT_FALSE(group.AddUnit(m_visitor, NewUnit(m_map, us::kSoldier), 6, &m_map));
    // Taking the big unit out frees both of its places. The count falls to one, and a second
    // removal finds nothing to remove.
    EXPECT_TRUE(group.RemoveUnit(m_visitor, big, &m_map));
    EXPECT_EQ(group.GetUnitIdByPosition(3), CNorvastID());
    EXPECT_EQ(group.GetUnitCount(), 1);
    EXPECT_FALSE(group.RemoveUnit(m_visitor, big, &m_map));
}

TEST_F(CNorUnitGroupTest, StoredPlacesAreReadBackAndBadOnesRefused) {
    // The last argument is the capacity, and 5 leaves room for the four places the three units
    // need.
    CNorVillage* village = NewVillage(m_map, kHumanPlayer, CKyPoint(10, 10), 5);
    CNorUnitGroup& group = village->GetGroup();
    // The order of joining fixes the indices in the stored list: a is 0, b is 1 and c is 2. The
    // stored places refer to these indices.
    const CNorvastID a = JoinGroup(m_map, group, us::kSoldier, 0);
    const CNorvastID b = JoinGroup(m_map, group, us::kBigSoldier, 2);
    const CNorvastID c = JoinGroup(m_map, group, us::kArcher, 5);
    // Joining reports a failure by an empty id, which would otherwise make the comparisons below
    // meaningless.
    ASSERT_FALSE(c.IsEmpty());
    const std::string path = m_dir / "group.sg";
    ASSERT_TRUE(SaveMap(m_map, path));
    CNorvastScenarioMap back(ScenarioId());
    std::string errors;
    ASSERT_TRUE(LoadMap(back, path, &errors)) << errors;
    const CNorUnitGroup& loaded = GetFortification(&back, village->GetId())->GetGroup();
    // The big unit b fills places 2 and 3, so both must name it after loading.
    const CNorvastID places[] = {a, CNorvastID(), b, b, CNorvastID(), c};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(loaded.GetUnitIdByPosition(i), places[i]) << i;
    // An index counts units and a position counts places: b has index 1 but stands on place 2.
    EXPECT_EQ(loaded.GetUnitIdByIndex(1), b);

    // An empty UNIT_1 ends the list: the units after it are not read, and a place naming one of
    // them is out of range.
    std::vector<uint8_t> bytes = kytest::ReadBytes(path);
    // Only a is left in the list, while places 2 and 3 still name index 1 and place 5 still names
    // index 2. The load fails on them instead of dropping the places.
    EditTextField(bytes, "UNIT_1", "G000000000");
    kytest::WriteBytes(m_dir / "short.sg", bytes);
    CNorvastScenarioMap shortened(ScenarioId());
    EXPECT_FALSE(LoadMap(shortened, m_dir / "short.sg", &errors));
    EXPECT_NE(errors.find("StreamUnits: invalid index"), std::string::npos) << errors;
    // POS_4 naming index 3 of three units.
    bytes = kytest::ReadBytes(path);
    // With three units the valid indices are 0 to 2, so 3 is the first one out of range.
    EditIntField(bytes, "POS_4", 3);
    kytest::WriteBytes(m_dir / "pos.sg", bytes);
    CNorvastScenarioMap badPlace(ScenarioId());
    EXPECT_FALSE(LoadMap(badPlace, m_dir / "pos.sg", &errors));
    EXPECT_NE(errors.find("StreamUnits: invalid index"), std::string::npos) << errors;
}

// The list read back ends at the first empty UNIT_k: the ids stored after it are not read, even
// when no place names them, and the group holds the k units before it.
TEST_F(CNorUnitGroupTest, TheUnitsStoredAfterTheFirstEmptySlotAreNotRead) {
    CNorVillage* village = NewVillage(m_map, kHumanPlayer, CKyPoint(10, 10), 5);
    CNorUnitGroup& group = village->GetGroup();
    // The braces are evaluated from left to right, so units[i] is the unit that joined as number i
    // and is stored under UNIT_i.
    const CNorvastID units[] = {
        JoinGroup(m_map, group, us::kSoldier, 0), JoinGroup(m_map, group, us::kSoldier, 1),
        JoinGroup(m_map, group, us::kArcher, 2), JoinGroup(m_map, group, us::kSoldier, 4)};
    // The place of each unit in the same order. The last unit stands on 4 and not on 3, so a
    // mix-up of index and place would show.
    const int32_t placeOf[] = {0, 1, 2, 4};
    for (const CNorvastID& unit : units)
        ASSERT_FALSE(unit.IsEmpty());
    const std::string path = m_dir / "group.sg";
    ASSERT_TRUE(SaveMap(m_map, path));
    // Empties the first slot, one in the middle and the last one. With the first slot empty, the
    // whole group must come back empty.
    for (const int32_t empty : {0, 2, 3}) {
        SCOPED_TRACE("UNIT_" + std::to_string(empty) + " empty");
        // The slot is emptied and the places of the units from it on are freed, so that only the
        // reading of the list can tell.
        std::vector<uint8_t> bytes = kytest::ReadBytes(path);
        // The bytes were read afresh from the saved file, so each round has just one emptied slot.
        EditTextField(bytes, "UNIT_" + std::to_string(empty), "G000000000");
        // The value -1 marks a free place. If a place still named a unit behind the empty slot,
        // the load would be refused and this test would never get to see the list.
        for (int32_t i = empty; i < 4; ++i)
            EditIntField(bytes, "POS_" + std::to_string(placeOf[i]), -1);
        const std::string edited = m_dir / "edited.sg";
        kytest::WriteBytes(edited, bytes);
        CNorvastScenarioMap back(ScenarioId());
        std::string errors;
        ASSERT_TRUE(LoadMap(back, edited, &errors)) << errors;
        const CNorUnitGroup& loaded = GetFortification(&back, village->GetId())->GetGroup();
        // With UNIT_2 empty the group has two units, although UNIT_3 still holds an id in the
        // file.
        ASSERT_EQ(loaded.GetUnitCount(), empty);
        for (int32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(loaded.HasUnit(units[i]), i < empty) << i;
            // The units before the empty slot keep their places, and the places of the others come
            // back empty.
            EXPECT_EQ(loaded.GetUnitIdByPosition(placeOf[i]), i < empty ? units[i] : CNorvastID()) << i;
        }
    }
}

TEST_F(CNorUnitGroupTest, TheStackKindKeepsItsLeaderAndLeavesItLast) {
    CNorStack* stack = NewStack(m_map, us::kLeader, kHumanPlayer, CKyPoint(5, 5));
    CNorUnitGroupStack& group = stack->GetGroup();
    // A stack's group cannot be started with an empty unit id.
    EXPECT_FALSE(group.InitWithUnit(CNorvastID(), 0, &m_map));
    EXPECT_EQ(group.GetCapacity(&m_map), 3); // the leader's leadership
    const CNorvastID soldier = JoinGroup(m_map, group, us::kSoldier, 0);
    const CNorvastID archer = JoinGroup(m_map, group, us::kArcher, 1);
    ASSERT_FALSE(archer.IsEmpty());
    const CNorvastID leader = stack->GetLeader();
    // The leader may not go while other units remain in the stack, though an ordinary unit may.
    EXPECT_FALSE(group.CanRemoveUnit(&m_map, leader, false, false));
    EXPECT_TRUE(group.CanRemoveUnit(&m_map, soldier, false, false));
    // A second leader is refused, and so is a guardian while the flag O is off.
    EXPECT_FALSE(group.CanJoinStack(&m_map, Gid(us::kMageLeader), false));
    EXPECT_FALSE(group.CanJoinStack(&m_map, Gid(us::kGuardian), false));
    SetFlagO(true);
    EXPECT_TRUE(group.CanJoinStack(&m_map, Gid(us::kGuardian), false));
    // A dead leader holds its units unless told otherwise.
    GetUnitForChange(&m_map, leader)->ChangeHitPoints(m_visitor, -1000);
    EXPECT_FALSE(group.CanRemoveUnit(&m_map, soldier, false, false));
    // The third argument lifts the dead leader's hold on its units. CanJoinStack takes the same
    // permission as its last argument, and both ways are blocked without it.
    EXPECT_TRUE(group.CanRemoveUnit(&m_map, soldier, true, false));
    EXPECT_FALSE(group.CanJoinStack(&m_map, Gid(us::kSoldier), false));
    EXPECT_TRUE(group.CanJoinStack(&m_map, Gid(us::kSoldier), true));
    // Holding only its leader, the stack lets it go.
    ASSERT_TRUE(VisitorRmvUnitFromGroup(soldier, stack->GetId(), true, false, &m_map, kVisitorApply));
    ASSERT_TRUE(VisitorRmvUnitFromGroup(archer, stack->GetId(), true, false, &m_map, kVisitorApply));
    EXPECT_TRUE(group.CanRemoveUnit(&m_map, leader, true, false));
    // A forced capacity wins over the leadership.
    ASSERT_TRUE(group.ForceUnitMax(m_visitor, 6));
    EXPECT_EQ(group.GetCapacity(&m_map), 6);
}

TEST_F(CNorUnitGroupTest, AUnitOfALeadersKindLeadsOnlyAStackWithoutALeader) {
    CNorStack* stack = NewStack(m_map, us::kLeader, kHumanPlayer, CKyPoint(5, 5));
    CNorUnitGroupStack& group = stack->GetGroup();
    const CNorvastID leader = stack->GetLeader();
    // A summoned form (a leader's kind) joins the led stack and leaves it again: the leader stays.
    const CNorvastID form = JoinGroup(m_map, group, us::kSummonForm, 0);
    ASSERT_FALSE(form.IsEmpty());
    EXPECT_EQ(stack->GetLeader(), leader);
    // Taking the form out must not be mistaken for taking out the leader, which a check by kind
    // instead of by id would do.
    ASSERT_TRUE(VisitorRmvUnitFromGroup(form, stack->GetId(), true, false, &m_map, kVisitorApply));
    EXPECT_EQ(stack->GetLeader(), leader);
    EXPECT_TRUE(stack->IsValid(&m_map));
    // Without a leader, the joining unit of a leader's kind takes the lead.
    ASSERT_TRUE(VisitorRmvUnitFromGroup(leader, stack->GetId(), true, false, &m_map, kVisitorApply));
    // The stack itself stays on the map without units or leader, ready for the next case.
    EXPECT_TRUE(stack->GetLeader().IsEmpty());
    const CNorvastID next = JoinGroup(m_map, group, us::kMageLeader, 0);
    ASSERT_FALSE(next.IsEmpty());
    // Joining the group alone is enough to change the stack's leader; no separate call names the
    // new one.
    EXPECT_EQ(stack->GetLeader(), next);
}

TEST_F(CNorUnitGroupTest, AGarrisonTakesNoLeaderAndKeepsOneGuardianWhileTheFlagIsOff) {
    CNorVillage* village = NewVillage(m_map, kHumanPlayer, CKyPoint(10, 10), 3);
    CNorUnitGroupFortification& group = village->GetGroup();
    // A garrison's capacity comes from its village, not from a leader as in a stack.
    EXPECT_EQ(group.GetCapacity(&m_map), 3);
    // The same garrison without units counts as empty when asked with false and as not empty when
    // asked with true, so callers have to choose the argument with care.
    EXPECT_TRUE(group.IsEmptyGroup(false, &m_map));
    EXPECT_FALSE(group.IsEmptyGroup(true, &m_map));
    EXPECT_FALSE(group.CanAddUnit(&m_map, Gid(us::kLeader), false));
    // The first guardian is welcome even while the flag is off; only a second one is refused
    // below.
    EXPECT_TRUE(group.CanAddUnit(&m_map, Gid(us::kGuardian), false));
    const CNorvastID guardian = JoinGroup(m_map, group, us::kGuardian, 0);
    ASSERT_FALSE(guardian.IsEmpty());
    EXPECT_FALSE(group.IsEmptyGroup(false, &m_map));
    EXPECT_FALSE(group.CanAddUnit(&m_map, Gid(us::kGuardian), false));
    EXPECT_FALSE(group.CanRemoveUnit(&m_map, guardian, false, false));
    // The last argument lets the guardian go in spite of the rule. It is a different permission
    // from the third one, which concerns a dead leader.
    EXPECT_TRUE(group.CanRemoveUnit(&m_map, guardian, false, true));
    // With the flag on, both limits fall: a second guardian may join and the first may leave.
    SetFlagO(true);
    EXPECT_TRUE(group.CanAddUnit(&m_map, Gid(us::kGuardian), false));
    EXPECT_TRUE(group.CanRemoveUnit(&m_map, guardian, false, false));
    // The ruin's guard takes neither.
    CNorUnitGroupRuin guard;
    EXPECT_FALSE(guard.CanAddUnit(&m_map, Gid(us::kLeader), false));
    EXPECT_FALSE(guard.CanAddUnit(&m_map, Gid(us::kGuardian), false));
    EXPECT_TRUE(guard.CanAddUnit(&m_map, Gid(us::kSoldier), false));
    EXPECT_EQ(guard.GetCapacity(&m_map), 6);
}

TEST_F(CNorUnitGroupTest, RemovingAUnitErasesItAndItsSpellEffects) {
    CNorStack* stack = NewStack(m_map, us::kLeader, kHumanPlayer, CKyPoint(5, 5));
    const CNorvastID soldier = JoinGroup(m_map, stack->GetGroup(), us::kSoldier, 0);
    const CNorvastID other = JoinGroup(m_map, stack->GetGroup(), us::kArcher, 1);
    CNorSpellEffects* effects = GetSpellEffectsForChange(&m_map);
    // The soldier gets two effects and the archer one. A removal that stopped after the first
    // match, or one that cleared the whole list, would leave a wrong number.
    ASSERT_TRUE(effects->AddSpellEffect(m_visitor, soldier, Gid("G000SS0001"), CNorvastID(), TurnValue(3)));
    ASSERT_TRUE(effects->AddSpellEffect(m_visitor, soldier, Gid(us::kPotion), CNorvastID(), TurnValue(3)));
    ASSERT_TRUE(effects->AddSpellEffect(m_visitor, other, Gid(us::kPotion), CNorvastID(), TurnValue(3)));

    // One call takes the unit out of its group, erases it from the map and drops its spell
    // effects. Leaving out one of the three would keep an id that leads to nothing.
    ASSERT_TRUE(VisitorRmvUnitFromGroup(soldier, stack->GetId(), false, false, &m_map, kVisitorApply));
    EXPECT_EQ(m_map.FindObject(soldier), nullptr);
    EXPECT_FALSE(stack->GetGroup().HasUnit(soldier));
    ASSERT_EQ(effects->GetEntries().size(), 1u);
    EXPECT_EQ(effects->GetEntries()[0].unit, other);

    // A missing unit, a missing holder and a holder of another class are refused.
    EXPECT_FALSE(VisitorRmvUnitFromGroup(soldier, stack->GetId(), false, false, &m_map, kVisitorCheck));
    EXPECT_FALSE(
        VisitorRmvUnitFromGroup(other, ObjectId(CNorStack::kType, 99), false, false, &m_map, kVisitorCheck));
    EXPECT_FALSE(VisitorRmvUnitFromGroup(other, PlayerIdsOf(kHumanPlayer).player, false, false, &m_map,
                                         kVisitorCheck));
    // Here the holder is right, but the id given as the unit is the stack's own.
    EXPECT_FALSE(
        VisitorRmvUnitFromGroup(stack->GetId(), stack->GetId(), false, false, &m_map, kVisitorCheck));
}

TEST_F(CNorUnitGroupTest, ClearStopsAtTheFirstUnitThatCannotGo) {
    CCapital* capital = NewCapital(m_map, kHumanPlayer, CKyPoint(20, 20));
    CNorUnitGroup& group = capital->GetGroup();
    const CNorvastID first = JoinGroup(m_map, group, us::kSoldier, 0);
    const CNorvastID second = JoinGroup(m_map, group, us::kArcher, 1);
    const CNorvastID third = JoinGroup(m_map, group, us::kMageSoldier, 3);
    // The second unit leaves the map behind the group's back.
    m_map.EraseObject(second);
    // The first unit goes, the second cannot be found and the third is never reached. A failed
    // clearing is not undone: two of three units stay listed and the first is gone for good.
    EXPECT_FALSE(ClearUnitGroup(capital->GetId(), group, &m_map));
    EXPECT_EQ(m_map.FindObject(first), nullptr);
    EXPECT_EQ(group.GetUnitCount(), 2);
    EXPECT_TRUE(group.HasUnit(third));
    // A listed unit that stands on no place cannot be taken out.
    CNorvastID places[6];
    places[3] = third;
    group.SetPositions(m_visitor, places);
    // Taking the third unit out and putting it back on another place works, because it has a
    // place. This shows that the refusal below is due to the missing place.
    ASSERT_TRUE(group.ExtractUnit(m_visitor, third, &m_map));
    ASSERT_TRUE(group.ReinsertUnit(m_visitor, third, 4, &m_map));
    EXPECT_FALSE(group.ExtractUnit(m_visitor, second, &m_map));
}

// The codes are 0 for a fit, 1 for a big unit whose partner place is taken, 2 for a big unit on an
// odd place, 3 for a taken place and 4 for an id that is not a unit.
TEST_F(CNorUnitGroupTest, TheValidatorAnswersEachCode) {
    const CNorvastID small = NewUnit(m_map, us::kSoldier);
    const CNorvastID big = NewUnit(m_map, us::kBigSoldier);
    const CNorvastID smallType = Gid(us::kSoldier);
    const CNorvastID bigType = Gid(us::kBigSoldier);
    struct Case {
        const char* what;
        int32_t occupied; // a small unit stands here, -1 for none
        bool unit;        // asked for the unit instead of its type
        CNorvastID id;
        int32_t place;
        int32_t code;
    };
    // The first two rows show the order of the checks. A big unit at 1 breaks the rule of even
    // places both times, but with place 0 taken the answer is 1, because the partner is looked at
    // before the place number.
    const Case cases[] = {
        {"big at 1, partner 0 taken", 0, false, bigType, 1, 1},
        {"big at 1, partner free", -1, false, bigType, 1, 2},
        {"big at 0, partner 1 taken", 1, false, bigType, 0, 1},
        {"small on a taken place", 4, false, smallType, 4, 3},
        {"small beside a taken place", 4, false, smallType, 5, 0},
        {"big at 2", -1, true, big, 2, 0},
        {"not a unit", -1, true, PlayerIdsOf(kHumanPlayer).player, 0, 4},
        {"a unit type asked as a unit", -1, true, smallType, 0, 4},
    };
    for (const Case& c : cases) {
        // A new validator for each case, so a unit placed for one row does not block the next.
        CUnitPosValidator validator;
        if (c.occupied >= 0) {
            ASSERT_EQ(validator.PlaceUnit(small, c.occupied, &m_map), 0) << c.what;
        }
        // Asking for a unit needs the map to find it; a type is asked for without one.
        const int32_t code =
            c.unit ? validator.CheckUnitAt(c.id, c.place, &m_map) : validator.CheckTypeAt(c.id, c.place);
        EXPECT_EQ(code, c.code) << c.what;
    }
    CUnitPosValidator validator;
    ASSERT_EQ(validator.PlaceUnit(big, 2, &m_map), 0);
    // Both halves of a big unit carry the same entry.
    EXPECT_EQ(validator.GetEntry(3), validator.GetEntry(2));
    // Clearing the back half clears the front half as well, so clearing place 2 afterwards finds
    // nothing and returns false.
    EXPECT_TRUE(validator.ClearPosition(3));
    EXPECT_EQ(validator.GetEntry(2).second, CNorvastID());
    EXPECT_FALSE(validator.ClearPosition(2));
}

TEST_F(CNorUnitGroupTest, ArrangeRowsCentresBothRows) {
    const CNorvastID a = NewUnit(m_map, us::kSoldier);
    const CNorvastID b = NewUnit(m_map, us::kArcher);
    const CNorvastID c = NewUnit(m_map, us::kMageSoldier);
    CUnitPosValidator validator;
    // The even places 0, 2 and 4 are the front row and the odd ones the back row. So a and b stand
    // in front and c stands behind.
    ASSERT_EQ(validator.PlaceUnit(a, 0, &m_map), 0);
    ASSERT_EQ(validator.PlaceUnit(b, 2, &m_map), 0);
    ASSERT_EQ(validator.PlaceUnit(c, 5, &m_map), 0);
    // Two units in a row go to its outer places and a single one to its middle. In front a stays
    // on 0 and b moves from 2 to 4; behind, c moves from 5 to 3.
    validator.ArrangeRows();
    EXPECT_EQ(validator.GetEntry(0).first, a);
    EXPECT_EQ(validator.GetEntry(4).first, b);
    EXPECT_EQ(validator.GetEntry(3).first, c);
    EXPECT_EQ(validator.GetEntry(2).first, CNorvastID());
    EXPECT_EQ(validator.GetEntry(5).first, CNorvastID());

    // A single big front unit moves with its back half.
    const CNorvastID big = NewUnit(m_map, us::kBigSoldier);
    CUnitPosValidator lone;
    ASSERT_EQ(lone.PlaceUnit(big, 4, &m_map), 0);
    lone.ArrangeRows();
    // The unit moves from the lane 4/5 to the middle lane 2/3. If the rows were centred without
    // regard to each other, its halves could end up in different lanes.
    EXPECT_EQ(lone.GetEntry(2).first, big);
    EXPECT_EQ(lone.GetEntry(3).first, big);
    EXPECT_EQ(lone.GetEntry(4).first, CNorvastID());
    EXPECT_EQ(lone.GetEntry(5).first, CNorvastID());
}

TEST_F(CNorUnitGroupTest, OnlyStacksOutsideDefenceMayRetreat) {
    CNorStack* outside = NewStack(m_map, us::kLeader, kHumanPlayer, CKyPoint(5, 5));
    CNorVillage* village = NewVillage(m_map, kHumanPlayer, CKyPoint(10, 10), 2);
    // The stack is created directly inside the village, which then reports it as its visitor.
    ASSERT_TRUE(VisitorCreateStackInside(Gid(us::kLeader), village->GetId(), 0, &m_map, kVisitorApply));
    const CNorvastID inside = village->GetVisitingStack();
    ASSERT_FALSE(inside.IsEmpty());
    // The two answers are what a group may do as the attacker and as the defender. Being inside a
    // city takes away only the second, while garrisons and ruin guards have neither.
    const struct {
        const char* what;
        CNorvastID holder;
        bool attacking, defending;
    } rows[] = {
        {"a stack in the open", outside->GetId(), true, true},
        {"a stack inside a city", inside, true, false},
        {"a city", village->GetId(), false, false},
        {"a ruin", ObjectId(kIdTypeRuin, 1), false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(CanGroupRetreat(&m_map, row.holder, true), row.attacking);
        EXPECT_EQ(CanGroupRetreat(&m_map, row.holder, false), row.defending);
    }
}

TEST_F(CNorUnitGroupTest, HoldersAreFoundByTheirUnits) {
    CNorStack* stack = NewStack(m_map, us::kLeader, kHumanPlayer, CKyPoint(5, 5));
    CNorVillage* village = NewVillage(m_map, kDwarfPlayer, CKyPoint(10, 10), 2);
    const CNorvastID garrison = JoinGroup(m_map, village->GetGroup(), us::kSoldier, 0);
    EXPECT_EQ(FindUnitHolder(&m_map, stack->GetLeader()), stack->GetId());
    EXPECT_EQ(FindUnitHolder(&m_map, garrison), village->GetId());
    // This unit is on the map but in no group, so the answer is an empty id.
    EXPECT_EQ(FindUnitHolder(&m_map, NewUnit(m_map, us::kSoldier)), CNorvastID());
    // The owner is found through the holder: the garrison belongs to the dwarf player's village.
    EXPECT_EQ(GetUnitOwnerPlayer(&m_map, garrison), PlayerIdsOf(kDwarfPlayer).player);
    // Comparing addresses shows that the look-up returns the village's own group and not a copy,
    // so changes made through it reach the village.
    EXPECT_EQ(GetUnitGroupOf(&m_map, village->GetId()), &village->GetGroup());
    EXPECT_EQ(GetUnitGroupOf(&m_map, PlayerIdsOf(kHumanPlayer).player), nullptr);
    EXPECT_EQ(QueryUnitGroupOf(&m_map, village->GetId()), 1);
    EXPECT_FALSE(IsStackHolderAvailable(&m_map, village->GetId(), true));
    EXPECT_TRUE(IsStackHolderAvailable(&m_map, stack->GetId(), false));
    // The modifier is given to the holder's whole group, and the garrison's only unit shows that
    // it arrived and that it is taken off again.
    EXPECT_TRUE(AddModifierToAllUnits(&m_map, village->GetId(), Gid(us::kStoneskin)));
    EXPECT_TRUE(UnitHasModifier(&m_map, garrison, Gid(us::kStoneskin)));
    EXPECT_TRUE(RemoveModifierFromAllUnits(&m_map, village->GetId(), Gid(us::kStoneskin)));
    EXPECT_FALSE(UnitHasModifier(&m_map, garrison, Gid(us::kStoneskin)));
}
