// The item, potion and bag rules on the sample scenario: one table per check (every code in its
// order of tests, each row also meeting a later code's condition, so that a wrong order fails),
// equipping across stacks, potions and bags, and the faults of the plain algorithm that the rules
// avoid.
#include "GlobalData/CNorvastID.h"
#include "Rules/ItemRules.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorSpellEffects.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ItemTradeFixture.h"
#include "TestSupport/KyTestCaseName.h"
#include "TestSupport/KyTestWorld/KyAllOrNothing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace itemtrade {
namespace {

// Adds the table runner and a few readers to the item fixture. The members are public because the
// rows reach them through a reference to this class from within the generated test classes, where
// C++ would refuse access to protected ones.
class ItemRulesTest : public ItemTradeSuite {
public:
    // A row builds its case on a fresh sample and answers the check to run.
    struct Row {
        const char* name;
        int expected;
        // Works in two stages: the outer function prepares the case on the map and returns an
        // inner one that runs just the check. The split lets RunRows record the state between the
        // two.
        std::function<std::function<int()>(ItemRulesTest& t)> build;
    };
    // Every row on a fresh map: the code, and the scenario's file and identifier counters as the
    // check found them.
    void RunRows(const std::vector<Row>& rows) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            // A fresh scenario for each row, so that units killed or items given by one row cannot
            // influence the next.
            Reload();
            const std::function<int()> check = row.build(*this);
            // Recorded after the case is built, because building it creates stacks, gives items
            // and kills units. Taken earlier, it would differ from the later state even when the
            // check changes nothing.
            const MapState before = State();
            EXPECT_EQ(check(), row.expected);
            EXPECT_TRUE(State() == before) << "the check changed the scenario";
        }
    }

    // The slot of the stack that holds the item, -1 for none.
    int32_t SlotOf(const CNorvastID& stack, const CNorvastID& item) {
        // A missing stack gives a null object; the loop condition then fails at once and the
        // answer is -1, the same as for an item that is not worn.
        const CNorStack* object = GetStack(Map(), stack);
        for (int32_t slot = 0; object && slot < CNorStack::kSlotCount; ++slot)
            if (object->GetEquippedItem(slot) == item) return slot;
        return -1;
    }
    // Turns the rule's negative answer round. An item worn in a slot counts as held as well, so
    // Holds alone does not tell worn from carried; SlotOf does.
    bool Holds(const CNorvastID& holder, const CNorvastID& item) {
        return !IsItemNotInHolder(Map(), holder, item);
    }
    // The unit must exist, as the pointer is used without a test. A dead unit is still an object
    // and can be asked.
    int32_t Hp(const CNorvastID& unit) { return GetUnit(Map(), unit)->GetHitPoints(); }
    // The human stack's leader type lacks the jewel, orb, talisman, travel and wand abilities.
    CNorvastID Armoured() { return NewStack(kArmouredLeader); }
};

// The rows fix this order: not equipment 9, no living leader 8, a missing ability 2 to 7, travel
// gear that adds nothing 11, a wrong slot 9. Code 9 thus stands at both ends, and a row that
// expects it must exclude the other cause.
TEST_F(ItemRulesTest, CheckEquipItemAnswersItsCodesInOrder) {
    using R = ItemRulesTest&;
    RunRows({
        {"not equipment, the leader dead", 9,
         [](R t) {
             const CNorvastID stack = t.NewStack(kWandLeader);
             // A valuable cannot be worn at all, and the leader is killed as well. The answer 9
             // and not 8 shows that the item's kind is looked at before the leader's life.
             const CNorvastID item = t.Give(stack, kValuable);
             t.Kill(t.LeaderOf(stack));
             return [&t, item, stack] { return CheckEquipItem(t.Map(), item, stack, 4, true); };
         }},
        {"the leader dead and without the armour ability", 8,
         [](R t) {
             const CNorvastID stack = t.NewStack(kWandLeader);
             const CNorvastID item = t.Give(stack, kArmour);
             // This leader type lacks the ability too, so 8 shows that a dead leader is reported
             // before a missing ability.
             t.Kill(t.LeaderOf(stack));
             return [&t, item, stack] { return CheckEquipItem(t.Map(), item, stack, 4, true); };
         }},
        {"a weapon without the ability, in a wrong slot", 2,
         [](R t) {
             const CNorvastID stack = t.NewStack(kWandLeader);
             const CNorvastID item = t.Give(stack, kWeapon);
             // Slot 0 is the banner's, so the weapon would be refused with 9 for its slot as well;
             // the missing ability has to win.
             return [&t, item, stack] { return CheckEquipItem(t.Map(), item, stack, 0, true); };
         }},
        {"a jewel without the ability, in a wrong slot", 3,
         [](R t) {
             const CNorvastID stack = t.Armoured();
             const CNorvastID item = t.Give(stack, kJewel);
             return [&t, item, stack] { return CheckEquipItem(t.Map(), item, stack, 0, true); };
         }},
        {"a banner without the ability, in a wrong slot", 4,
         [](R t) {
             const CNorvastID stack = t.NewStack(kWandLeader);
             const CNorvastID item = t.Give(stack, kBanner);
             // A banner belongs in slot 0, so slot 5 is the wrong one here, while the other
             // ability rows use 0 for that purpose.
             return [&t, item, stack] { return CheckEquipItem(t.Map(), item, stack, 5, true); };
         }},
        {"an orb without the ability, in a wrong slot", 5,
         [](R t) {
             const CNorvastID stack = t.Armoured();
             const CNorvastID item = t.Give(stack, kOrb);
             return [&t, item, stack] { return CheckEquipItem(t.Map(), item, stack, 0, true); };
         }},
        {"a talisman without the ability, in a wrong slot", 6,
         [](R t) {
             const CNorvastID stack = t.Armoured();
             const CNorvastID item = t.Give(stack, kTalisman);
             return [&t, item, stack] { return CheckEquipItem(t.Map(), item, stack, 0, true); };
         }},
        {"a travel item without the ability, in a wrong slot", 7,
         [](R t) {
             const CNorvastID stack = t.Armoured();
             const CNorvastID item = t.Give(stack, kTravel);
             return [&t, item, stack] { return CheckEquipItem(t.Map(), item, stack, 0, true); };
         }},
        {"boots that add nothing, in a wrong slot", 11,
         [](R t) {
             // This leader moves through forest already, which is all the boots give.
             const CNorvastID stack = t.NewStack("G000UU0013");
             const CNorvastID item = t.Give(stack, kTravel);
             // The leader can wear travel items, so no ability code applies. Slot 0 is wrong for
             // boots as well, and 11 rather than 9 shows that the useless gain is found first.
             return [&t, item, stack] { return CheckEquipItem(t.Map(), item, stack, 0, true); };
         }},
        {"armour in the banner slot", 9,
         [](R t) {
             const CNorvastID stack = t.Armoured();
             const CNorvastID item = t.Give(stack, kArmour);
             // Leader and item are both fine here, which leaves the slot as the only cause of the
             // 9. The next row differs from it in the slot alone and passes.
             return [&t, item, stack] { return CheckEquipItem(t.Map(), item, stack, 0, true); };
         }},
        {"armour in an artifact slot", 0,
         [](R t) {
             const CNorvastID stack = t.Armoured();
             const CNorvastID item = t.Give(stack, kArmour);
             return [&t, item, stack] { return CheckEquipItem(t.Map(), item, stack, 4, true); };
         }},
        {"boots that add nothing, taken as a plain move", 0,
         [](R t) {
             const CNorvastID stack = t.NewStack("G000UU0013");
             const CNorvastID item = t.Give(stack, kTravel);
             // Same leader type and boots as in the row that answers 11. With false as the last
             // argument, the question whether the boots add anything is not asked, and slot 6
             // accepts them.
             return [&t, item, stack] { return CheckEquipItem(t.Map(), item, stack, 6, false); };
         }},
        {"a potion into a battle slot, no ability needed", 0,
         [](R t) {
             const CNorvastID stack = t.NewStack(kWandLeader);
             const CNorvastID item = t.Give(stack, kBoostPotion);
             // The leader lacks the armour ability, yet a potion goes into slot 2: battle slots
             // ask for no ability in the case of potions.
             return [&t, item, stack] { return CheckEquipItem(t.Map(), item, stack, 2, true); };
         }},
        // Identifiers that name nothing, or another class, are refused before anything is read.
        {"a missing item", 9,
         [](R t) {
             const CNorvastID stack = t.Armoured();
             return
                 [&t, stack] { return CheckEquipItem(t.Map(), ItemTradeId("G000IM9999"), stack, 4, true); };
         }},
        {"a stack as the item", 9,
         [](R t) {
             const CNorvastID stack = t.Armoured();
             // The id names an existing object of another class, so it is not enough for the check
             // to find something under the id; it must be an item.
             return [&t, stack] { return CheckEquipItem(t.Map(), stack, stack, 4, true); };
         }},
        {"a missing stack", 8,
         [](R t) {
             const CNorvastID item = t.Give(t.m_humanStack, kArmour);
             // A missing stack gets the same 8 as a dead leader, so the code alone does not tell a
             // caller which of the two it met.
             return [&t, item] { return CheckEquipItem(t.Map(), item, ItemTradeId("G000KC9999"), 4, true); };
         }},
        {"the item as the stack", 8,
         [](R t) {
             const CNorvastID item = t.Give(t.m_humanStack, kArmour);
             return [&t, item] { return CheckEquipItem(t.Map(), item, item, 4, true); };
         }},
    });
}

// The filter has two answers, 0 and 12. In slots 2 and 3 it accepts heal and revive potions,
// talismans and orbs; in the other slots tried it lets any existing item through, even a valuable
// in slot 1.
TEST_F(ItemRulesTest, CheckBattleSlotItemTakesOnlyBattleItemsInSlotsTwoAndThree) {
    struct Case {
        const char* type;
        int32_t slot;
        int expected;
    };
    // The boost and permanent potions fit the battle slots of a stack, yet this filter turns them away.
    const Case cases[] = {
        {kBoostPotion, 2, 12}, {kPermanentPotion, 3, 12}, {kArmour, 3, 12}, {kHealPotion, 2, 0},
        {kRevivePotion, 3, 0}, {kTalisman, 2, 0},         {kOrb, 3, 0},     {kBoostPotion, 4, 0},
        {kArmour, 5, 0},       {kValuable, 1, 0},
    };
    // One stack can serve all the cases, because the filter is given only the item and the slot
    // number, not the stack.
    const CNorvastID stack = Armoured();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " in slot " + std::to_string(c.slot));
        const CNorvastID item = Give(stack, c.type);
        // Taken anew for each case after the item has been given, since Give itself changes the
        // scenario.
        const MapState before = State();
        EXPECT_EQ(CheckBattleSlotItem(Map(), item, c.slot), c.expected);
        EXPECT_TRUE(State() == before);
    }
    // An id without an item is refused with 12 rather than let through.
    EXPECT_EQ(CheckBattleSlotItem(Map(), ItemTradeId("G000IM9999"), 2), 12);
    // Slot 4 accepts real items of any type tried above, so the 12 here shows that the item is
    // looked up before the slot number matters.
    EXPECT_EQ(CheckBattleSlotItem(Map(), stack, 4), 12);
}

// Code 1 for an item outside the holder comes first, then 8 for an item that is no potion. After
// that the codes depend on the kind: 9 and 10 for boosts, 10 for permanent potions, 11 and 3 for
// healing, 5 for reviving.
TEST_F(ItemRulesTest, CheckUsePotionAnswersItsCodesInOrder) {
    using R = ItemRulesTest&;
    RunRows({
        {"not in the holder, not a potion", 1,
         [](R t) {
             const CNorvastID other = t.Armoured();
             // The armour lies in another stack and is no potion either, so both 1 and 8 would
             // fit; the holder is tested first.
             const CNorvastID item = t.Give(other, kArmour);
             const CNorvastID unit = t.LeaderOf(t.m_humanStack);
             return [&t, unit, item] { return CheckUsePotion(t.Map(), unit, t.m_humanStack, item); };
         }},
        {"not a potion, on a dead unit", 8,
         [](R t) {
             const CNorvastID stack = t.Armoured();
             const CNorvastID item = t.Give(stack, kArmour);
             const CNorvastID unit = t.LeaderOf(stack);
             // Killing the unit adds a second reason for refusal; 8 shows that the kind of item is
             // settled before the unit's state.
             t.Kill(unit);
             return [&t, unit, stack, item] { return CheckUsePotion(t.Map(), unit, stack, item); };
         }},
        {"a boost the living unit carries, at full hit points", 9,
         [](R t) {
             const CNorvastID stack = t.Armoured();
             const CNorvastID unit = t.LeaderOf(stack);
             const CNorvastID first = t.Give(stack, kBoostPotion);
             const CNorvastID item = t.Give(stack, kBoostPotion);
             // The first potion is drunk during the set-up, so that the unit carries the boost
             // when the second one of the same type is checked. The drink changes the scenario,
             // but before RunRows records its state.
             EXPECT_TRUE(ApplyStackUsePotion(t.Map(), t.m_human, unit, stack, first, true));
             return [&t, unit, stack, item] { return CheckUsePotion(t.Map(), unit, stack, item); };
         }},
        {"a boost on a dead unit", 10,
         [](R t) {
             const CNorvastID stack = t.Armoured();
             const CNorvastID unit = t.LeaderOf(stack);
             const CNorvastID item = t.Give(stack, kBoostPotion);
             t.Kill(unit);
             return [&t, unit, stack, item] { return CheckUsePotion(t.Map(), unit, stack, item); };
         }},
        {"a permanent potion on a dead unit", 10,
         [](R t) {
             const CNorvastID stack = t.Armoured();
             const CNorvastID unit = t.LeaderOf(stack);
             const CNorvastID item = t.Give(stack, kPermanentPotion);
             t.Kill(unit);
             return [&t, unit, stack, item] { return CheckUsePotion(t.Map(), unit, stack, item); };
         }},
        {"a heal potion on a dead unit, below its hit points", 11,
         [](R t) {
             const CNorvastID stack = t.Armoured();
             const CNorvastID unit = t.LeaderOf(stack);
             const CNorvastID item = t.Give(stack, kHealPotion);
             // A dead unit is below its full hit points, so the test for full health would not
             // stop the potion. It takes the separate code 11 to keep healing from raising the
             // dead.
             t.Kill(unit);
             return [&t, unit, stack, item] { return CheckUsePotion(t.Map(), unit, stack, item); };
         }},
        {"a heal potion at full hit points", 3,
         [](R t) {
             const CNorvastID stack = t.Armoured();
             const CNorvastID unit = t.LeaderOf(stack);
             const CNorvastID item = t.Give(stack, kHealPotion);
             // Nothing was done to the new leader, so it is at full hit points and the potion
             // would be wasted.
             return [&t, unit, stack, item] { return CheckUsePotion(t.Map(), unit, stack, item); };
         }},
        {"a revive potion on a living unit", 5,
         [](R t) {
             const CNorvastID stack = t.Armoured();
             const CNorvastID unit = t.LeaderOf(stack);
             const CNorvastID item = t.Give(stack, kRevivePotion);
             return [&t, unit, stack, item] { return CheckUsePotion(t.Map(), unit, stack, item); };
         }},
        {"a heal potion on a wounded unit", 0,
         [](R t) {
             const CNorvastID stack = t.Armoured();
             const CNorvastID unit = t.LeaderOf(stack);
             const CNorvastID item = t.Give(stack, kHealPotion);
             // The wound is what separates this row from the one that answers 3.
             t.Wound(unit, 10);
             return [&t, unit, stack, item] { return CheckUsePotion(t.Map(), unit, stack, item); };
         }},
        {"a revive potion on a dead unit, from the capital", 0,
         [](R t) {
             const CNorvastID stack = t.Armoured();
             const CNorvastID unit = t.LeaderOf(stack);
             const CNorvastID item = t.Give(t.m_capital, kRevivePotion);
             t.Kill(unit);
             // The holder named is the capital, not the stack of the drinker: the potion has to
             // lie in the holder given, which need not be where the unit stands.
             return [&t, unit, item] { return CheckUsePotion(t.Map(), unit, t.m_capital, item); };
         }},
        {"a boost on a unit without it", 0,
         [](R t) {
             const CNorvastID stack = t.Armoured();
             const CNorvastID item = t.Give(stack, kBoostPotion);
             return [&t, stack, item] { return CheckUsePotion(t.Map(), t.LeaderOf(stack), stack, item); };
         }},
        {"a missing unit", 1,
         [](R t) {
             const CNorvastID item = t.Give(t.m_humanStack, kHealPotion);
             return [&t, item] {
                 // A unit that does not exist is answered with 1, the same code as for an item
                 // that is not in the holder.
                 return CheckUsePotion(t.Map(), ItemTradeId("G000UN9999"), t.m_humanStack, item);
             };
         }},
        {"a bag as the unit", 1,
         [](R t) {
             const CNorvastID item = t.Give(t.m_humanStack, kHealPotion);
             return [&t, item] { return CheckUsePotion(t.Map(), t.m_bag, t.m_humanStack, item); };
         }},
        {"a missing holder", 1,
         [](R t) {
             const CNorvastID item = t.Give(t.m_humanStack, kHealPotion);
             return [&t, item] {
                 // Here the holder is missing while the unit and the potion are real, and the
                 // potion does lie in another holder. The check goes by the holder it is given and
                 // answers 1.
                 return CheckUsePotion(t.Map(), t.LeaderOf(t.m_humanStack), ItemTradeId("G000KC9999"), item);
             };
         }},
    });
}

// First come the holder (1), the kind of item (8) and whether the user is the leader (1 again).
// The codes for a leader depend on life, ability and item: living without the ability 15 for a
// wand and 14 for a scroll, dead with it 13 and 12, and a scroll with a dead leader who lacks it
// 16.
TEST_F(ItemRulesTest, CheckUseWandScrollAnswersItsCodesInOrder) {
    using R = ItemRulesTest&;
    // The soldier of a stack, for the cases of a unit that is no leader.
    auto soldierOf = [](R t, const CNorvastID& stack) {
        // Takes the first unit of the group that is not the leader. A stack with nobody but its
        // leader gives the empty id, which the check would refuse as a missing unit with the same
        // code 1; the rows use the sample's human stack for this reason.
        for (const CNorvastID& unit : GetStack(t.Map(), stack)->GetGroup().GetUnits())
            if (unit != t.LeaderOf(stack)) return unit;
        return CNorvastID();
    };
    RunRows({
        {"not in the holder, not a wand", 1,
         [](R t) {
             // The armour goes to a new stack while the check is asked about the human one, so the
             // item is both absent from the holder and of the wrong kind.
             const CNorvastID item = t.Give(t.Armoured(), kArmour);
             return [&t, item] {
                 return CheckUseWandScroll(t.Map(), t.LeaderOf(t.m_humanStack), t.m_humanStack, item);
             };
         }},
        {"not a wand, used by a soldier", 8,
         [soldierOf](R t) {
             // The user is no leader and the item no wand, which would give 1 and 8; the answer 8
             // puts the kind of item before the rank of the user.
             const CNorvastID item = t.Give(t.m_humanStack, kArmour);
             const CNorvastID soldier = soldierOf(t, t.m_humanStack);
             return
                 [&t, item, soldier] { return CheckUseWandScroll(t.Map(), soldier, t.m_humanStack, item); };
         }},
        {"a wand used by a dead soldier", 1,
         [soldierOf](R t) {
             const CNorvastID item = t.Give(t.m_humanStack, kWand);
             const CNorvastID soldier = soldierOf(t, t.m_humanStack);
             // The soldier is dead as well, but the codes for the dead apply to leaders; a unit
             // that is not the leader ends at 1 before that.
             t.Kill(soldier);
             return
                 [&t, item, soldier] { return CheckUseWandScroll(t.Map(), soldier, t.m_humanStack, item); };
         }},
        {"a wand, a living leader without the ability", 15,
         [](R t) {
             const CNorvastID stack = t.Armoured();
             const CNorvastID item = t.Give(stack, kWand);
             return [&t, item, stack] { return CheckUseWandScroll(t.Map(), t.LeaderOf(stack), stack, item); };
         }},
        {"a scroll, a living leader without the ability", 14,
         [](R t) {
             const CNorvastID stack = t.Armoured();
             const CNorvastID item = t.Give(stack, kScroll);
             return [&t, item, stack] { return CheckUseWandScroll(t.Map(), t.LeaderOf(stack), stack, item); };
         }},
        {"a wand, a dead leader with the ability", 13,
         [](R t) {
             const CNorvastID stack = t.NewStack(kWandLeader);
             const CNorvastID item = t.Give(stack, kWand);
             // Differs from the accepted wand row further down only by this kill, so the 13 comes
             // from the death and not from the ability.
             t.Kill(t.LeaderOf(stack));
             return [&t, item, stack] { return CheckUseWandScroll(t.Map(), t.LeaderOf(stack), stack, item); };
         }},
        {"a scroll, a dead leader with the ability", 12,
         [](R t) {
             const CNorvastID stack = t.NewStack(kWandLeader);
             const CNorvastID item = t.Give(stack, kScroll);
             t.Kill(t.LeaderOf(stack));
             return [&t, item, stack] { return CheckUseWandScroll(t.Map(), t.LeaderOf(stack), stack, item); };
         }},
        {"a scroll, a dead leader without the ability", 16,
         [](R t) {
             const CNorvastID stack = t.Armoured();
             const CNorvastID item = t.Give(stack, kScroll);
             // Both faults together have a code of their own: a dead leader with the ability gives
             // 12 for a scroll, a living one without it 14, and this one 16.
             t.Kill(t.LeaderOf(stack));
             return [&t, item, stack] { return CheckUseWandScroll(t.Map(), t.LeaderOf(stack), stack, item); };
         }},
        {"a wand, a living leader with the ability", 0,
         [](R t) {
             const CNorvastID stack = t.NewStack(kWandLeader);
             const CNorvastID item = t.Give(stack, kWand);
             return [&t, item, stack] { return CheckUseWandScroll(t.Map(), t.LeaderOf(stack), stack, item); };
         }},
        {"a scroll kept in the capital", 0,
         [](R t) {
             const CNorvastID stack = t.NewStack(kWandLeader);
             const CNorvastID item = t.Give(t.m_capital, kScroll);
             return [&t, item, stack] {
                 // The leader reads a scroll that lies in the capital, so the holder does not have
                 // to be the reader's own stack.
                 return CheckUseWandScroll(t.Map(), t.LeaderOf(stack), t.m_capital, item);
             };
         }},
        {"a missing unit", 1,
         [](R t) {
             const CNorvastID item = t.Give(t.m_humanStack, kWand);
             return [&t, item] {
                 return CheckUseWandScroll(t.Map(), ItemTradeId("G000UN9999"), t.m_humanStack, item);
             };
         }},
    });
}

// The source and the target both wear something in slot 5. The displaced armour must land in the
// slot the new item came from, and the effect of the armour on its wearer must follow it.
TEST_F(ItemRulesTest, EquippingFromAnotherStacksSlotSwapsTheItems) {
    // Stack A wears plain armour in slot 5, stack B armour with a modifier in the same slot.
    const CNorvastID a = Armoured();
    const CNorvastID b = Armoured();
    const CNorvastID newItem = Wear(a, kPlainArmour, 5);
    const CNorvastID oldArmour = Wear(b, kArmour, 5);
    // Read while the leader of the second stack still wears the armour. Losing its modifier may
    // lower the hit points or leave them alone, but must not raise them, hence the comparison by
    // less or equal below.
    const int32_t hpWithArmour = Hp(LeaderOf(b));

    ASSERT_TRUE(ApplyStackEquipItem(Map(), a, b, newItem, 5, true));
    EXPECT_EQ(SlotOf(b, newItem), 5);
    EXPECT_EQ(SlotOf(a, oldArmour), 5);
    // Slots and inventories are checked separately: an item in the right slot could still be
    // listed by both stacks.
    EXPECT_TRUE(Holds(a, oldArmour) && !Holds(a, newItem));
    EXPECT_TRUE(Holds(b, newItem) && !Holds(b, oldArmour));
    // The armour's modifier went with it.
    EXPECT_FALSE(UnitHasModifier(Map(), LeaderOf(b), ItemTradeId("G000UM0001")));
    EXPECT_TRUE(UnitHasModifier(Map(), LeaderOf(a), ItemTradeId("G000UM0001")));
    EXPECT_LE(Hp(LeaderOf(b)), hpWithArmour);
}

// The call names a source that does not own the item, and a third stack does. All three must come
// out as they went in.
TEST_F(ItemRulesTest, EquippingFromAHolderThatLacksTheItemChangesNothing) {
    // The check reads the item and the target only; the source does not list the item, so it
    // cannot move, and the armour it would displace must not go to that source.
    const CNorvastID a = Armoured();
    const CNorvastID b = Armoured();
    const CNorvastID elsewhere = Armoured();
    // The item exists and would fit the target's slot, so the check of item and target has no
    // ground to refuse; the refusal has to come from the move itself.
    const CNorvastID newItem = Give(elsewhere, kPlainArmour);
    const CNorvastID oldArmour = Wear(b, kArmour, 5);

    EXPECT_FALSE(ApplyStackEquipItem(Map(), a, b, newItem, 5, true));
    EXPECT_EQ(SlotOf(b, oldArmour), 5);
    EXPECT_TRUE(Holds(b, oldArmour));
    // The displaced armour is looked for in the named source too, because that is where a swap
    // would send it.
    EXPECT_FALSE(Holds(a, oldArmour));
    EXPECT_TRUE(Holds(elsewhere, newItem));
}

TEST_F(ItemRulesTest, TakingOffLeavesTheItemInTheInventory) {
    const CNorvastID stack = Armoured();
    const CNorvastID armour = Wear(stack, kArmour, 4);
    // With false as the last argument the call takes the item off. The stack is named as both
    // source and target, as the item does not change its holder.
    ASSERT_TRUE(ApplyStackEquipItem(Map(), stack, stack, armour, 4, false));
    // Empty slot and kept item are separate facts: taking off clears the slot and the modifier,
    // but leaves the inventory entry.
    EXPECT_EQ(SlotOf(stack, armour), -1);
    EXPECT_TRUE(Holds(stack, armour));
    EXPECT_FALSE(UnitHasModifier(Map(), LeaderOf(stack), ItemTradeId("G000UM0001")));
}

TEST_F(ItemRulesTest, EquippingFromTheCapitalMovesTheItemIntoTheStack) {
    const CNorvastID stack = m_humanStack;
    const CNorvastID potion = Give(m_capital, kHealPotion);
    ASSERT_TRUE(ApplyStackEquipItem(Map(), m_capital, stack, potion, 3, true));
    // One call does two things: it moves the potion out of the capital's inventory and puts it
    // into the battle slot.
    EXPECT_EQ(SlotOf(stack, potion), 3);
    EXPECT_FALSE(Holds(m_capital, potion));
    // A leader without the armour ability is refused before anything moves.
    const CNorvastID wandStack = NewStack(kWandLeader);
    const CNorvastID sword = Give(m_capital, kWeapon);
    // The slot is a proper one for equipment, so it is the missing ability that stops the call.
    // The sword must still lie in the capital, which shows that the check runs before the move.
    EXPECT_FALSE(ApplyStackEquipItem(Map(), m_capital, wandStack, sword, 4, true));
    EXPECT_TRUE(Holds(m_capital, sword));
}

// For a target that is neither stack nor fortification the call answers true and moves nothing, so
// a true answer does not by itself mean that the items have gone.
TEST_F(ItemRulesTest, MoveAllItemsMovesOnlyIntoStacksAndFortifications) {
    const CNorvastID stack = Armoured();
    const CNorvastID worn = Wear(stack, kArmour, 4);
    const CNorvastID carried = Give(stack, kHealPotion);
    for (const CNorvastID& target : {m_bag, CNorvastID()}) {
        EXPECT_TRUE(MoveAllItems(Map(), stack, target));
        EXPECT_TRUE(Holds(stack, worn) && Holds(stack, carried));
    }
    // Worn items go along with the carried ones; the count of 0 below shows that nothing stayed
    // listed in the stack.
    ASSERT_TRUE(MoveAllItems(Map(), stack, m_capital));
    EXPECT_TRUE(Holds(m_capital, worn) && Holds(m_capital, carried));
    EXPECT_EQ(GetStack(Map(), stack)->GetInventory().GetItemCount(), 0);
}

// Uses one leader for all four kinds in turn, so the order matters: each potion needs the leader
// in the state its kind accepts, and the killing comes last.
TEST_F(ItemRulesTest, PotionsWorkByKind) {
    const CNorvastID stack = Armoured();
    const CNorvastID leader = LeaderOf(stack);
    const int32_t turn = GetScenarioInfo(Map())->GetCurrentTurn().Get();

    const CNorvastID boost = Give(stack, kBoostPotion);
    ASSERT_TRUE(ApplyStackUsePotion(Map(), m_human, leader, stack, boost, true));
    // The boost works through a modifier on the unit, and the drunk item is destroyed, as the next
    // line shows.
    EXPECT_TRUE(UnitHasModifier(Map(), leader, ItemTradeId("G000UM0009")));
    EXPECT_EQ(GetItem(Map(), boost), nullptr);
    const CNorSpellEffects* effects = GetSpellEffects(Map());
    ASSERT_NE(effects, nullptr);
    // The effect is recorded under the unit and the potion's type, not under the item, which no
    // longer exists at this point.
    const auto effect = effects->FindSpellEffect(leader, ItemTradeId(kBoostPotion));
    ASSERT_NE(effect, effects->End());
    // The boost is recorded to stop at the next turn: drunk on turn 3, it would carry the stop
    // turn 4.
    EXPECT_EQ(effect->turnStop.Get(), turn + 1);

    const CNorvastID heal = Give(stack, kHealPotion);
    // Wounded first, because at full hit points the check would refuse the potion with code 3.
    Wound(leader, 70);
    const int32_t wounded = Hp(leader);
    ASSERT_TRUE(ApplyStackUsePotion(Map(), m_human, leader, stack, heal, true));
    // The potion restores a fixed 50 points, counted from the value read after the wound.
    EXPECT_EQ(Hp(leader), wounded + 50);

    const CNorvastID permanent = Give(stack, kPermanentPotion);
    // The last argument decides whether the item is used up. False leaves it with the stack
    // although the modifier has been applied; the boost above was drunk with true and is gone.
    ASSERT_TRUE(ApplyStackUsePotion(Map(), m_human, leader, stack, permanent, false));
    EXPECT_TRUE(UnitHasModifier(Map(), leader, ItemTradeId("G000UM0001")));
    // The battle removes the item itself.
    EXPECT_TRUE(Holds(stack, permanent));

    const CNorvastID revive = Give(stack, kRevivePotion);
    Kill(leader);
    ASSERT_TRUE(ApplyStackUsePotion(Map(), m_human, leader, stack, revive, true));
    // Reviving brings the unit back with a single hit point, not with those it had before.
    EXPECT_EQ(Hp(leader), 1);
}

// Three potential drinks are refused for different reasons: healing at full hit points (code 3),
// reviving the living (5) and an item that is no potion (8). In none of them may the item be lost,
// although the call asks for it to be used up.
TEST_F(ItemRulesTest, APotionTheCheckRefusesIsNeitherDrunkNorDestroyed) {
    // The server's request reaches the action directly: the check must run inside it.
    const CNorvastID stack = Armoured();
    const CNorvastID leader = LeaderOf(stack);
    const CNorvastID heal = Give(stack, kHealPotion);
    // Recorded after the potion has been given, so the comparison covers nothing but the refused
    // drink.
    const MapState before = State();
    EXPECT_FALSE(ApplyStackUsePotion(Map(), m_human, leader, stack, heal, true));
    EXPECT_TRUE(State() == before);
    EXPECT_TRUE(Holds(stack, heal));

    const CNorvastID revive = Give(stack, kRevivePotion);
    EXPECT_FALSE(ApplyStackUsePotion(Map(), m_human, leader, stack, revive, true));
    EXPECT_TRUE(Holds(stack, revive));
    const CNorvastID armour = Give(stack, kArmour);
    EXPECT_FALSE(ApplyStackUsePotion(Map(), m_human, leader, stack, armour, true));
    EXPECT_TRUE(Holds(stack, armour));
}

// Places stacks around the sample's bag to test how far a stack can reach and what happens to the
// bag afterwards.
class ItemBagTest : public ItemRulesTest {
public:
    // Puts the stack `dx`, `dy` cells from the bag; false when it cannot stand there.
    bool StandBesideBag(const CNorvastID& stack, int32_t dx, int32_t dy) {
        const CKyPoint bag = GetBag(Map(), m_bag)->GetPosition();
        // The offsets are counted from the bag: 1 and 1 is the diagonal neighbour, 2 and 1 already
        // lies beyond it.
        return VisitorMoveStack(stack, CKyPoint(bag.x + dx, bag.y + dy), Map(), kVisitorApply);
    }
    // Returns a list of its own, so items read before a take can still be looked up once the bag
    // has been erased.
    KyVector<CNorvastID> BagItems() { return GetBag(Map(), m_bag)->GetInventory().GetItems(); }
};

TEST_F(ItemBagTest, TakingABagFromADiagonalCellMovesEveryItemAndErasesIt) {
    const CNorvastID stack = Armoured();
    // Read before the take, as the bag and its list are gone afterwards.
    const KyVector<CNorvastID> items = BagItems();
    ASSERT_EQ(items.size(), 2u);
    ASSERT_TRUE(StandBesideBag(stack, 1, 1));
    ASSERT_TRUE(ApplyTakeBag(Map(), stack, m_bag));
    for (const CNorvastID& item : items)
        EXPECT_TRUE(Holds(stack, item));
    EXPECT_EQ(GetBag(Map(), m_bag), nullptr);
}

TEST_F(ItemBagTest, ABagOutOfReachStays) {
    const CNorvastID stack = Armoured();
    // One step on one axis is not enough: the other distance is 2, and both have to be at most 1
    // for the bag to be taken.
    ASSERT_TRUE(StandBesideBag(stack, 2, 1));
    const MapState before = State();
    EXPECT_FALSE(ApplyTakeBag(Map(), stack, m_bag));
    EXPECT_TRUE(State() == before);
    // Each id is given once in the role of the other class: a bag cannot take, and a stack cannot
    // be taken.
    EXPECT_FALSE(ApplyTakeBag(Map(), m_bag, m_bag));
    EXPECT_FALSE(ApplyTakeBag(Map(), stack, stack));
}

TEST_F(ItemBagTest, ABagThatCannotBeEmptiedIsNotErased) {
    // A bag from a broken save lists an item that no longer exists: it cannot move, and erasing
    // the bag would destroy what it still holds. The take is refused as a whole: the items that
    // could move stay in the bag too.
    const CNorvastID stack = Armoured();
    // The stack does stand within reach, so the distance cannot be the reason for the refusal
    // below.
    ASSERT_TRUE(StandBesideBag(stack, 0, 1));
    const KyVector<CNorvastID> items = BagItems();
    // Erasing the object leaves its id in the bag's list. As the sample bag lists two items, one
    // can still move and one cannot, which is the mixed case the rule must refuse.
    ASSERT_TRUE(Scenario().EraseObject(items.front()));
    EXPECT_FALSE(ApplyTakeBag(Map(), stack, m_bag));
    ASSERT_NE(GetBag(Map(), m_bag), nullptr);
    // The list must be unchanged in content and order, the dangling id included.
    EXPECT_TRUE(BagItems() == items);
}

// Follows a bag through its life: refused on a far cell, created on a neighbouring one, found
// again by a second call, kept while it holds something, and erased once it is empty.
TEST_F(ItemBagTest, DroppingAndClosingBags) {
    const CNorvastID stack = Armoured();
    const CKyPoint at = GetStack(Map(), stack)->GetPosition();
    EXPECT_FALSE(PrepareDropBag(Map(), stack, CKyPoint(at.x + 2, at.y)));
    // A cell from a client's request may lie anywhere, even where the distance overflows an int.
    EXPECT_FALSE(PrepareDropBag(Map(), stack, CKyPoint(INT32_MIN, INT32_MIN)));
    const CKyPoint cell = FreeCell(at);
    // Makes sure the free cell really is next to the stack. Otherwise a refusal of the next call
    // would only repeat the case of the far cell.
    ASSERT_LE(std::abs(cell.x - at.x), 1);
    ASSERT_LE(std::abs(cell.y - at.y), 1);
    ASSERT_TRUE(PrepareDropBag(Map(), stack, cell));
    // The preparation answers only true or false, so the new bag's id is looked up on the plan by
    // its cell.
    const CNorvastID bag = GetNorvastPlan(Map())->GetObjectAt(cell, kIdTypeBag);
    ASSERT_FALSE(bag.IsEmpty());
    // A second call finds the bag there.
    const int32_t counter = Scenario().GetIdCounter(kIdTypeBag);
    ASSERT_TRUE(PrepareDropBag(Map(), stack, cell));
    // The counter of bag ids stands still, which also rules out a second bag that was created and
    // then removed.
    EXPECT_EQ(Scenario().GetIdCounter(kIdTypeBag), counter);

    const CNorvastID potion = Give(stack, kHealPotion);
    ASSERT_TRUE(MoveItem(Map(), stack, bag, potion));
    // Closing answers true whether or not the bag goes; the object has to be looked up to learn
    // which. With the potion inside it stays.
    EXPECT_TRUE(ApplyCloseBag(Map(), bag));
    EXPECT_NE(GetBag(Map(), bag), nullptr);
    // Emptying the bag does not remove it, so the close that follows still has a bag to act on.
    ASSERT_TRUE(MoveItem(Map(), bag, stack, potion));
    EXPECT_TRUE(ApplyCloseBag(Map(), bag));
    EXPECT_EQ(GetBag(Map(), bag), nullptr);
}

// Every item action of several steps refused at each of its fetches in turn: a refused action leaves
// the scenario as it was. Once the item has moved, equipping answers true whatever the slot and the
// putting back of the other items answer; putting every item back on answers true whatever each slot
// answers.
using ItemCase = kytest::AllOrNothingCase<ItemTradeSuite>;

// The state a leader must be in before a kind of potion is accepted: wounded for healing, killed
// for reviving, unharmed for the permanent one.
enum class ItemHarm { kNone, kWound, kKill };

// The leader of a new stack, harmed first, drinks a potion of the type that the stack carries.
kytest::RuleAction ItemDrink(ItemTradeSuite& t, const char* potionType, ItemHarm harm) {
    const CNorvastID stack = t.NewStack(kArmouredLeader);
    const CNorvastID leader = t.LeaderOf(stack);
    const CNorvastID potion = t.Give(stack, potionType);
    if (harm == ItemHarm::kWound) t.Wound(leader, 70);
    if (harm == ItemHarm::kKill) t.Kill(leader);
    // The ids are copied into the action, while the suite is held by reference; it outlives the
    // action, which runs within the same test.
    return [&t, stack, leader, potion](INorvastObjectMap* m) {
        return ApplyStackUsePotion(m, t.m_human, leader, stack, potion, true);
    };
}

// A row gives its name, the function that prepares the case, and a closing true for the actions
// that may answer true despite a refused step. Rows without it leave that value at its default.
const ItemCase kItemAllOrNothingCases[] = {
    {"move a worn item",
     [](ItemTradeSuite& t) -> kytest::RuleAction {
         const CNorvastID stack = t.NewStack(kArmouredLeader);
         // The armour is worn and not just carried, so the move has to take it off as well as
         // change its holder.
         const CNorvastID armour = t.Wear(stack, kArmour, CNorStack::kSlotArtifact1);
         return [&t, stack, armour](INorvastObjectMap* m) { return MoveItem(m, stack, t.m_capital, armour); };
     }},
    {"move all items",
     [](ItemTradeSuite& t) -> kytest::RuleAction {
         const CNorvastID stack = t.NewStack(kArmouredLeader);
         // One worn item and two carried ones, so that a refusal partway through would show as
         // items split between stack and capital.
         t.Wear(stack, kArmour, CNorStack::kSlotArtifact1);
         t.Give(stack, kHealPotion);
         t.Give(stack, kWeapon);
         return [&t, stack](INorvastObjectMap* m) { return MoveAllItems(m, stack, t.m_capital); };
     }},
    {"put every item back on",
     [](ItemTradeSuite& t) -> kytest::RuleAction {
         const CNorvastID stack = t.NewStack(kArmouredLeader);
         t.Wear(stack, kArmour, CNorStack::kSlotArtifact1);
         // Two different slots are filled, which gives the action more than one item to put back
         // on.
         t.Wear(stack, kBanner, CNorStack::kSlotBanner);
         return [stack](INorvastObjectMap* m) { return ReEquipAll(m, stack); };
     },
     true},
    {"take off an item",
     [](ItemTradeSuite& t) -> kytest::RuleAction {
         const CNorvastID stack = t.NewStack(kArmouredLeader);
         const CNorvastID armour = t.Wear(stack, kArmour, CNorStack::kSlotArtifact1);
         return [stack, armour](INorvastObjectMap* m) {
             return ApplyStackEquipItem(m, stack, stack, armour, CNorStack::kSlotArtifact1, false);
         };
     }},
    {"equip from the capital",
     [](ItemTradeSuite& t) -> kytest::RuleAction {
         const CNorvastID potion = t.Give(t.m_capital, kHealPotion);
         return [&t, potion](INorvastObjectMap* m) {
             // The potion starts in the capital, so the action has to move it before it can fill
             // the battle slot.
             return ApplyStackEquipItem(m, t.m_capital, t.m_humanStack, potion, CNorStack::kSlotBattle2,
                                        true);
         };
     },
     true},
    {"drink a heal potion", [](ItemTradeSuite& t) { return ItemDrink(t, kHealPotion, ItemHarm::kWound); }},
    {"drink a revive potion", [](ItemTradeSuite& t) { return ItemDrink(t, kRevivePotion, ItemHarm::kKill); }},
    {"drink a permanent potion",
     [](ItemTradeSuite& t) { return ItemDrink(t, kPermanentPotion, ItemHarm::kNone); }},
};

class ItemAllOrNothingTest : public ItemTradeSuite, public ::testing::WithParamInterface<ItemCase> {};

// The action is made from the row on a fresh suite, then handed to the shared helper along with
// the answer the row allows.
TEST_P(ItemAllOrNothingTest, ARefusedStepLeavesNothing) {
    const kytest::RuleAction action = GetParam().make(*this);
    kytest::ExpectAllOrNothingRow(Scenario(), action, GetParam().answersTrue);
}

INSTANTIATE_TEST_SUITE_P(Cases, ItemAllOrNothingTest, testing::ValuesIn(kItemAllOrNothingCases),
                         kytest::CaseName());

} // namespace
} // namespace itemtrade
