// Stacks: the leader's place, equipment and the reach of its modifiers, the slots' rules and the
// answers for a bad slot or a leaderless stack, the counted fields' bounds, stored values that stop
// a load, and the validity checks against the rest of the scenario.
#include "ScenPlayerFixture.h"
#include "ScenTestFixture.h"
#include "ScenUnitFixture.h"

#include "ScenLib/CFortification.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/UnitGroupVisitors.h"

#include <gtest/gtest.h>

#include <string>

using namespace scentest;
namespace us = scentest::unitsample;

namespace {

// The tests build a small world of units and put stacks into it, then drive a stack through its
// own methods, its group and its inventory. Equipment ties these together: a slot names an item
// the inventory carries, and the item's modifiers are read back from the units. Most calls answer
// with a bool, so a refused change is checked beside the state it leaves. Some rules need an order
// of calls, as with a town, where the town and the stack must each name the other. Stored values
// are tested by saving the map, changing a byte and loading it into a second map.
class CNorStackTest : public ScenGlobalsTest {
protected:
    void SetUp() override {
        ScenGlobalsTest::SetUp();
        BuildUnitWorld(m_map);
    }
    // Makes a new item and puts it into the stack's inventory without equipping it. EXPECT is used
    // since ASSERT cannot return from a function with a result; the id comes back even if adding
    // failed.
    CNorvastID Carry(CNorStack* stack, const char* type) {
        const CNorvastID item = NewItem(m_map, type);
        EXPECT_TRUE(stack->GetInventory().AddItem(m_visitor, item, &m_map));
        return item;
    }
    // Asks the unit itself, so it shows whether equipping reached that unit and not just whether
    // the slot is filled.
    bool Has(const CNorvastID& unit, const char* modifier) {
        return UnitHasModifier(&m_map, unit, Gid(modifier));
    }
    // The error of loading the save after `edit`; "" when it loads.
    std::string LoadError(const std::function<void(std::vector<uint8_t>&)>& edit) {
        // Editing the saved bytes brings in values the setters would refuse or cut. The file is
        // written anew from m_map on each call, so edits from earlier calls do not add up.
        const std::string path = m_dir / "stack.sg";
        EXPECT_TRUE(SaveMap(m_map, path));
        std::vector<uint8_t> bytes = kytest::ReadBytes(path);
        edit(bytes);
        kytest::WriteBytes(path, bytes);
        // A separate map takes the load, so a failed one cannot disturb m_map or the stack the
        // test still points to.
        CNorvastScenarioMap back(ScenarioId());
        std::string errors;
        return LoadMap(back, path, &errors) ? "" : errors;
    }

    CNorvastScenarioMap m_map{ScenarioId()};
    kytest::TempDir m_dir;
    CTestVisitor m_visitor{&m_map};
};

} // namespace

TEST_F(CNorStackTest, ANewStackStandsItsLeaderAndTakesItsOrders) {
    CNorStack* melee = NewStack(m_map, us::kLeader, kHumanPlayer, CKyPoint(3, 4));
    // The leader's type decides its starting place: 2 for this leader, 3 for the mage below.
    EXPECT_EQ(melee->GetGroup().GetUnitPosition(melee->GetLeader()), 2);
    CNorStack* mage = NewStack(m_map, us::kMageLeader, kHumanPlayer, CKyPoint(6, 4));
    EXPECT_EQ(mage->GetGroup().GetUnitPosition(mage->GetLeader()), 3);
    EXPECT_EQ(melee->GetPosition(), CKyPoint(3, 4));
    // A new stack starts with its full movement, the same 20 that its leader gives.
    EXPECT_EQ(melee->GetMove(), 20);
    EXPECT_EQ(melee->GetLeaderValue(&m_map), 20);
    EXPECT_EQ(melee->GetOrder(), LOrderCategory::L_NORMAL);
    EXPECT_EQ(melee->GetCreationLevel(), 1);
    // The owner decides the first order: a neutral stack stands, a player's has the normal one.
    CNorStack* neutral = NewStack(m_map, us::kLeader, kNeutralPlayer, CKyPoint(9, 4));
    EXPECT_EQ(neutral->GetOrder(), LOrderCategory::L_STAND);
    // Refused: a soldier as leader, a cell off the map, an owner that is no player.
    CNorStack refused(ObjectId(CNorStack::kType, 90));
    // Each of the three refused stacks has one wrong argument, so a refusal points at that
    // argument.
    EXPECT_FALSE(refused.Initialize(&m_map, NewUnit(m_map, us::kSoldier), PlayerIdsOf(kHumanPlayer).player,
                                    CNorvastID(), CKyPoint(1, 1)));
    CNorStack offMap(ObjectId(CNorStack::kType, 91));
    EXPECT_FALSE(offMap.Initialize(&m_map, NewUnit(m_map, us::kLeader), PlayerIdsOf(kHumanPlayer).player,
                                   CNorvastID(), CKyPoint(48, 1)));
    CNorStack noOwner(ObjectId(CNorStack::kType, 92));
    // The owner here is a well-formed id, but of the stack kind.
    EXPECT_FALSE(noOwner.Initialize(&m_map, NewUnit(m_map, us::kLeader), ObjectId(CNorStack::kType, 1),
                                    CNorvastID(), CKyPoint(1, 1)));
}

TEST_F(CNorStackTest, ABannerReachesEveryUnitAndArmourOnlyTheLeader) {
    CNorStack* stack = NewStack(m_map, us::kLeader, kHumanPlayer, CKyPoint(5, 5));
    // Room for six: the leader and the five soldiers that join in two steps.
    ASSERT_TRUE(stack->GetGroup().ForceUnitMax(m_visitor, 6));
    // The order matters further down: index 0 is the leader and index 5 the soldier who joins
    // last.
    std::vector<CNorvastID> units = {stack->GetLeader()};
    // Place 2 is left out because the leader already stands there.
    for (int32_t place : {0, 1, 3, 4})
        units.push_back(JoinGroup(m_map, stack->GetGroup(), us::kSoldier, place));
    const CNorvastID banner = Carry(stack, us::kBanner);
    const CNorvastID armor = Carry(stack, us::kArmor);
    ASSERT_TRUE(stack->CanEquipItem(&m_map, banner, CNorStack::kSlotBanner, true));
    ASSERT_TRUE(stack->EquipItem(&m_map, m_visitor, banner, CNorStack::kSlotBanner));
    ASSERT_TRUE(stack->EquipItem(&m_map, m_visitor, armor, CNorStack::kSlotArtifact1));
    // The sixth unit joins after the banner was raised.
    units.push_back(JoinGroup(m_map, stack->GetGroup(), us::kSoldier, 5));
    ASSERT_EQ(stack->GetGroup().GetUnitCount(), 6);
    // The banner's modifier must be on all six, which means that joining applies what is already
    // equipped. The armour's must be on the leader and on nobody else, so the second check
    // compares two bools.
    for (const CNorvastID& unit : units) {
        EXPECT_TRUE(Has(unit, us::kKeenBlade)) << Text(unit);
        EXPECT_EQ(Has(unit, us::kStoneskin), unit == stack->GetLeader()) << Text(unit);
    }
    EXPECT_EQ(stack->GetEquippedItem(CNorStack::kSlotBanner), banner);
    EXPECT_TRUE(stack->IsItemEquipped(armor));
    // An equipped item cannot leave the inventory.
    EXPECT_FALSE(stack->GetInventory().RemoveItem(m_visitor, banner, &m_map));
    // A unit that leaves takes the banner's modifier off; unequipping takes it off the rest.
    ASSERT_TRUE(VisitorRmvUnitFromGroup(units[5], stack->GetId(), false, false, &m_map, kVisitorApply));
    ASSERT_TRUE(stack->UnequipItem(&m_map, m_visitor, CNorStack::kSlotBanner));
    ASSERT_TRUE(stack->UnequipItem(&m_map, m_visitor, CNorStack::kSlotArtifact1));
    // Indices 0 to 4 are the leader and the four soldiers still in the group.
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_FALSE(Has(units[i], us::kKeenBlade)) << i;
        EXPECT_FALSE(Has(units[i], us::kStoneskin)) << i;
    }
    // Unequipping is not repeatable: an empty slot answers false.
    EXPECT_FALSE(stack->UnequipItem(&m_map, m_visitor, CNorStack::kSlotBanner));
}

TEST_F(CNorStackTest, SlotsAcceptTheirCategoriesOnly) {
    CNorStack* stack = NewStack(m_map, us::kLeader, kHumanPlayer, CKyPoint(5, 5));
    const CNorvastID banner = Carry(stack, us::kBanner);
    const CNorvastID armor = Carry(stack, us::kArmor);
    const CNorvastID potion = Carry(stack, us::kPotion);
    struct Case {
        CNorvastID item;
        int32_t slot;
        bool accepted;
    };
    // Raw slot numbers let the table go past both ends. The banner fits 0 but not 1 or 4, the
    // armour 4 and 5 but not 6, the potion 2 and 3 but not 0. Slots 7 and -1 are refused.
    const Case cases[] = {
        {banner, 0, true},  {banner, 1, false}, {banner, 4, false},  {armor, 4, true},
        {armor, 5, true},   {armor, 6, false},  {potion, 2, true},   {potion, 3, true},
        {potion, 0, false}, {banner, 7, false}, {banner, -1, false}, {armor, 7, false},
    };
    // All three items are carried, so a refusal comes from the slot. Nothing is equipped between
    // rows, which lets one armour be accepted for both 4 and 5.
    for (const Case& c : cases)
        EXPECT_EQ(stack->CanEquipItem(&m_map, c.item, c.slot, true), c.accepted)
            << Text(c.item) << " " << c.slot;
    // A slot outside 0..6 names no item and equips nothing.
    EXPECT_EQ(stack->GetEquippedItem(7), CNorvastID());
    EXPECT_EQ(stack->GetEquippedItem(-1), CNorvastID());
    // The item is a carried banner that slot 0 would take, so only the slot number is at fault.
    EXPECT_FALSE(stack->EquipItem(&m_map, m_visitor, banner, 7));
    EXPECT_FALSE(stack->UnequipItem(&m_map, m_visitor, 7));
    // An item the stack does not carry is not equipped.
    EXPECT_FALSE(stack->EquipItem(&m_map, m_visitor, NewItem(m_map, us::kBanner), CNorStack::kSlotBanner));
}

TEST_F(CNorStackTest, ALeaderlessStackEquipsNothingAndCannotMove) {
    CNorStack* stack = NewStack(m_map, us::kLeader, kHumanPlayer, CKyPoint(5, 5));
    const CNorvastID banner = Carry(stack, us::kBanner);
    const CNorvastID travel = Carry(stack, "G000IG0006");
    // This takes the id of the item's type, not of the carried item, and is asked while the leader
    // is still there.
    EXPECT_TRUE(stack->ItemAddsToLeader(&m_map, Gid("G000IG0006")));
    // An empty id is a valid argument and takes the leadership away.
    ASSERT_TRUE(stack->SetLeader(&m_map, CNorvastID()));
    EXPECT_FALSE(stack->CanEquipItem(&m_map, banner, CNorStack::kSlotBanner, true));
    EXPECT_FALSE(stack->CanEquipItem(&m_map, banner, CNorStack::kSlotBanner, false));
    EXPECT_FALSE(stack->ItemAddsToLeader(&m_map, Gid(us::kBanner)));
    EXPECT_FALSE(stack->EquipItem(&m_map, m_visitor, travel, CNorStack::kSlotBoots));
    // The call succeeds even though nothing is gained: movement is held to the leader's value,
    // which is 0 without a leader.
    EXPECT_TRUE(stack->ChangeMoveAllowance(&m_map, m_visitor, 5));
    EXPECT_EQ(stack->GetMove(), 0);
    EXPECT_EQ(stack->GetLeaderValue(&m_map), 0);
}

TEST_F(CNorStackTest, AnItemThatLeftTheInventoryReadsAsNotEquipped) {
    CNorStack* stack = NewStack(m_map, us::kLeader, kHumanPlayer, CKyPoint(5, 5));
    const CNorvastID armor = Carry(stack, us::kArmor);
    ASSERT_TRUE(stack->EquipItem(&m_map, m_visitor, armor, CNorStack::kSlotArtifact2));
    // The slot still names the item after it left through the base inventory's removal.
    CNorInventory& inventory = stack->GetInventory();
    // The qualified name calls the base version directly and so passes by the stack's own rule
    // that an equipped item cannot be removed.
    ASSERT_TRUE(inventory.CNorInventory::RemoveItem(m_visitor, armor, &m_map));
    // GetSlot returns what is stored, while GetEquippedItem also needs the item to be in the
    // inventory. Code that acts on the item should ask the second, since the slot may name one
    // that has gone.
    EXPECT_EQ(stack->GetSlot(CNorStack::kSlotArtifact2), armor);
    EXPECT_EQ(stack->GetEquippedItem(CNorStack::kSlotArtifact2), CNorvastID());
}

TEST_F(CNorStackTest, CountedFieldsKeepTheirBounds) {
    CNorStack* stack = NewStack(m_map, us::kLeader, kHumanPlayer, CKyPoint(5, 5));
    // A new stack has no upgrades, so there is nothing to take back.
    EXPECT_FALSE(stack->ChangeUpgradeCount(&m_map, m_visitor, false));
    int32_t steps = 0;
    // Only successful steps are counted, and the seventh try is the one refused. The limit of 100
    // ends the loop should the bound ever fail to hold.
    while (stack->ChangeUpgradeCount(&m_map, m_visitor, true) && steps < 100)
        ++steps;
    EXPECT_EQ(steps, 6); // LDRMAXABIL of the sample
    EXPECT_EQ(stack->GetUpgradeCount(), 6);
    EXPECT_TRUE(stack->ChangeUpgradeCount(&m_map, m_visitor, false));
    // The level must lie in 1..99. Values outside are refused, not moved to the nearest bound.
    EXPECT_FALSE(stack->ChangeCreationLevel(m_visitor, 0));
    EXPECT_FALSE(stack->ChangeCreationLevel(m_visitor, 100));
    EXPECT_TRUE(stack->ChangeCreationLevel(m_visitor, 99));
    // Movement behaves differently from the level: the sum is cut to the range and the call still
    // succeeds. 20 + 500 gives 20, and 20 - 500 gives 0.
    EXPECT_TRUE(stack->ChangeMoveAllowance(&m_map, m_visitor, 500));
    EXPECT_EQ(stack->GetMove(), 20);
    EXPECT_TRUE(stack->ChangeMoveAllowance(&m_map, m_visitor, -500));
    EXPECT_EQ(stack->GetMove(), 0);
    EXPECT_TRUE(stack->ChangeAiOrder(&m_map, m_visitor, LOrderCategory::L_ROAM, CNorvastID()));
    EXPECT_EQ(stack->GetAiOrder(), LOrderCategory::L_ROAM);
    // The stack's own order matters for the AI order: L_ROAM was accepted under the normal order
    // and is refused once the stack guards.
    ASSERT_TRUE(stack->ChangeOrder(&m_map, m_visitor, LOrderCategory::L_GUARD, CNorvastID()));
    EXPECT_FALSE(stack->ChangeAiOrder(&m_map, m_visitor, LOrderCategory::L_ROAM, CNorvastID()));
    // The facing follows the direction of the step: (+1, +1) gives 7, (-1, 0) gives 2 and (0, -1)
    // gives 4.
    EXPECT_EQ(FacingTowards(CKyPoint(5, 5), CKyPoint(6, 6)), 7);
    EXPECT_EQ(FacingTowards(CKyPoint(5, 5), CKyPoint(4, 5)), 2);
    EXPECT_EQ(FacingTowards(CKyPoint(5, 5), CKyPoint(5, 4)), 4);
}

TEST_F(CNorStackTest, StoredMovementAndFacingBeyondTheirRangeStopTheLoad) {
    CNorStack* stack = NewStack(m_map, us::kLeader, kHumanPlayer, CKyPoint(5, 5));
    const std::string id = Text(stack->GetId());
    struct Case {
        const char* field;
        uint8_t value;
        std::string error;
    };
    // Each field is tried at its highest accepted value and one above. The load accepts a movement
    // of 100 although this leader gives only 20, so it checks a fixed bound and not the leader's.
    const Case cases[] = {
        {"MOVE", 100, ""},
        {"MOVE", 101, "NorStack: Invalid movement '101' for '" + id + "'"},
        {"FACING", 7, ""},
        {"FACING", 8, "NorStack: Invalid facing '8' for '" + id + "'"},
    };
    for (const Case& c : cases) {
        const std::string error = LoadError([&](std::vector<uint8_t>& bytes) {
            // The field is found by its name in the raw bytes. A failed ASSERT leaves only this
            // lambda, not the whole test.
            const size_t at = Find(bytes, c.field, 2743);
            ASSERT_NE(at, std::string::npos);
            // The value starts right after the name, 4 bytes on for MOVE and 6 for FACING. One
            // byte is enough for the values tried.
            bytes[at + std::string(c.field).size()] = c.value;
        });
        // A load that must fail is matched by part of its text, since the collected errors may
        // hold more than this message.
        if (c.error.empty())
            EXPECT_EQ(error, "") << c.field << c.value;
        else
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST_F(CNorStackTest, ValidityFollowsThePlanTheOwnerAndTheFortification) {
    CNorStack* stack = NewStack(m_map, us::kLeader, kHumanPlayer, CKyPoint(5, 5));
    EXPECT_TRUE(stack->IsValid(&m_map));
    EXPECT_TRUE(m_map.RebuildIdCounters());
    // Out of the plan.
    ASSERT_TRUE(GetNorvastPlanForChange(&m_map)->RemoveElement(stack, false));
    EXPECT_FALSE(stack->IsValid(&m_map));
    ASSERT_TRUE(GetNorvastPlanForChange(&m_map)->AddElement(stack, false));
    // A dead group.
    GetUnitForChange(&m_map, stack->GetLeader())->ChangeHitPoints(m_visitor, -1000);
    // The leader is the only unit here, so its death leaves the group without a living one.
    // Reviving it is enough to make the stack valid again.
    EXPECT_FALSE(stack->IsValid(&m_map));
    GetUnitForChange(&m_map, stack->GetLeader())->Revive(m_visitor);
    EXPECT_TRUE(stack->IsValid(&m_map));

    // Entering a town: the town names the stack first, then the stack the town.
    CNorVillage* village = NewVillage(m_map, kHumanPlayer, CKyPoint(20, 20), 2);
    // Refused because the town does not name the stack yet.
    EXPECT_FALSE(stack->EnterFortification(&m_map, m_visitor, village->GetId()));
    ASSERT_TRUE(village->SetVisitingStack(&m_map, m_visitor, stack->GetId()));
    // A town that already has a visitor refuses another call, even for the same stack.
    EXPECT_FALSE(village->SetVisitingStack(&m_map, m_visitor, stack->GetId()));
    ASSERT_TRUE(stack->EnterFortification(&m_map, m_visitor, village->GetId()));
    EXPECT_FALSE(stack->IsValid(&m_map)); // not yet on the town's cell
    // The stack leaves the plan before its cell changes and is added again afterwards, so the plan
    // takes it up at the new position.
    ASSERT_TRUE(GetNorvastPlanForChange(&m_map)->RemoveElement(stack, false));
    ASSERT_TRUE(stack->Move(&m_map, m_visitor, village->GetPosition(), false));
    ASSERT_TRUE(GetNorvastPlanForChange(&m_map)->AddElement(stack, false));
    EXPECT_TRUE(stack->IsValid(&m_map));
    EXPECT_TRUE(village->IsValid(&m_map));
    // For a stack in a town this gives a cell 3 further on each axis than the town's (20, 20), not
    // the stack's own position.
    EXPECT_EQ(GetStackPosition(&m_map, stack->GetId()), CKyPoint(23, 23));
    // Inside a town the stack cannot move away to another cell; it has to leave the town first.
    EXPECT_FALSE(stack->Move(&m_map, m_visitor, CKyPoint(1, 1), false));
    // Leaving has the same order as entering: while the town still names the stack, the exit is
    // refused. Once the town has let go, it succeeds.
    EXPECT_FALSE(stack->ExitFortification(&m_map, m_visitor));
    ASSERT_TRUE(village->ClearVisitingStack());
    EXPECT_FALSE(village->ClearVisitingStack());
    ASSERT_TRUE(stack->ExitFortification(&m_map, m_visitor));
}

TEST_F(CNorStackTest, ClearErasesTheUnitsAndDestroysTheItems) {
    CNorStack* stack = NewStack(m_map, us::kLeader, kHumanPlayer, CKyPoint(5, 5));
    // The ids are kept in locals because the stack forgets them when it is cleared, and the checks
    // below need them to search the map.
    const CNorvastID leader = stack->GetLeader();
    const CNorvastID soldier = JoinGroup(m_map, stack->GetGroup(), us::kSoldier, 0);
    const CNorvastID banner = Carry(stack, us::kBanner);
    ASSERT_TRUE(stack->EquipItem(&m_map, m_visitor, banner, CNorStack::kSlotBanner));
    ASSERT_TRUE(ClearStack(*stack, &m_map));
    // The objects must be gone from the map itself and not just from the stack's lists, or they
    // would stay in the scenario with no holder.
    EXPECT_EQ(m_map.FindObject(leader), nullptr);
    EXPECT_EQ(m_map.FindObject(soldier), nullptr);
    EXPECT_EQ(m_map.FindObject(banner), nullptr);
    EXPECT_EQ(stack->GetInventory().GetItemCount(), 0);
    // The stored slot is read on purpose: GetEquippedItem would return an empty id for a missing
    // item even if the slot still named it.
    EXPECT_EQ(stack->GetSlot(CNorStack::kSlotBanner), CNorvastID());
    EXPECT_EQ(stack->GetGroup().GetUnitCount(), 0);
    EXPECT_EQ(stack->GetLeader(), CNorvastID());
    // The stack object outlives the call but has no owner or leader any more.
    EXPECT_EQ(stack->GetOwner(), CNorvastID());
}
