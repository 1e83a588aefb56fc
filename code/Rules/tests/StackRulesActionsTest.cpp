// The stack and unit actions on the sample scenario: hiring and naming a leader, dismissing one in a
// city, healing and reviving, spending an upgrade point, and the stack-against-stack test. Each
// refused action leaves the scenario as it was; the actions that the literal rules let run on after a
// refusal are shown to stop there.
#include "GlobalData/CCurrency.h"
#include "GlobalData/IUsUnit.h"
#include "Rules/ItemRules.h"
#include "Rules/StackRules.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorInventory.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/ItemQueries.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/UnitVisitors.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/CNorPlayer.h"
#include "StackRulesFixture.h"

#include "TestSupport/KyTestCaseName.h"
#include "TestSupport/KyTestWorld/KyAllOrNothing.h"
#include "TestSupport/KyTestWorld/KyForwardingMap.h"
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace actions {

using W = StackRulesWorld;

// Returns a reference into the player, so a caller that needs the amount from before an action
// must copy it, as the tests do with their expected sums.
const CCurrency& BankOf(W& w, const CNorvastID& player) {
    return GetPlayer(w.map.get(), player)->GetBank();
}
// A failed ASSERT leaves only this helper, not the test that called it; the failure is still
// reported.
void SetBank(W& w, const CNorvastID& player, const char* amount) {
    ASSERT_TRUE(VisitorChangePlayerBank(player, CCurrency(amount), w.map.get(), kVisitorApply));
}
void AddTemple(W& w) {
    ASSERT_TRUE(VisitorPlayerAddCapitalBuilding(w.ids.human, StackRulesGid("G000BB0002"), 3, false,
                                                w.map.get(), kVisitorApply));
}
const CNorUnit* UnitOf(W& w, const CNorvastID& unit) {
    return GetUnit(w.map.get(), unit);
}
std::string NameOf(W& w, const CNorvastID& unit) {
    return UnitOf(w, unit)->GetNameText().c_str();
}
// The snapshot after a first save has put the lists in their saved order.
W::Snapshot Settled(W& w) {
    // The result of the first save is dropped on purpose: compared with a later one, it could show
    // a mere reordering as a change.
    w.Take();
    return w.Take();
}

TEST(StackRulesActionsTest, HealingPaysForThePointsTheBankAffords) {
    W w;
    ASSERT_TRUE(w.Build());
    AddTemple(w);
    const CNorvastID archer = CSampleStory::UnitOfTypeIn(*w.map, w.ids.capital, "G000UU0023");
    const int32_t max = UnitOf(w, archer)->GetHitPointMax();
    // The archer starts at full strength, so this leaves exactly 10 points missing, more than the
    // bank set below can pay for.
    ASSERT_TRUE(VisitorChangeUnitHP(archer, -10, w.map.get(), kVisitorApply));
    const CCurrency heal = QueryIUsSoldier(UnitOf(w, archer)->GetType())->GetHealCost();
    ASSERT_EQ(heal, CCurrency("G0001:R0000:Y0000:E0000:W0000"));
    // The mana is there to show that healing takes gold only: it must still be 7 when the gold is
    // used up.
    SetBank(w, w.ids.human, "G0003:R0000:Y0000:E0000:W0007");

    // At 1 gold a point, 3 gold buy 3 of the 10 missing points. The hit points go from max - 10 to
    // max - 7, and the bank ends at no gold.
    EXPECT_EQ(GetAffordableHealPoints(w.map.get(), archer, w.ids.human), 3);
    EXPECT_EQ(GetHealCostGold(w.map.get(), archer, w.ids.human), 3);
    EXPECT_TRUE(ApplyStackHealUnit(w.map.get(), archer, w.ids.human));
    EXPECT_EQ(UnitOf(w, archer)->GetHitPoints(), max - 7);
    EXPECT_EQ(BankOf(w, w.ids.human), CCurrency("G0000:R0000:Y0000:E0000:W0007"));

    // Nothing more to pay with: refused, nothing changed.
    const W::Snapshot before = Settled(w);
    // Points are still missing but none can be paid for, which is code 2; a unit with nothing to
    // heal answers 3 further down.
    EXPECT_EQ(CheckHealUnit(w.map.get(), archer, w.ids.human), 2);
    EXPECT_FALSE(ApplyStackHealUnit(w.map.get(), archer, w.ids.human));
    EXPECT_TRUE(w.Take() == before);

    // A full unit: code 3, nothing healed or paid.
    SetBank(w, w.ids.human, "G0100:R0000:Y0000:E0000:W0000");
    // Far more than the 7 missing points is given, and the unit is expected to end exactly full.
    // The bank holds 100 gold, so the zero points and code 3 below cannot come from a lack of
    // money.
    ASSERT_TRUE(VisitorChangeUnitHP(archer, 100, w.map.get(), kVisitorApply));
    EXPECT_EQ(GetAffordableHealPoints(w.map.get(), archer, w.ids.human), 0);
    const W::Snapshot full = Settled(w);
    EXPECT_EQ(CheckHealUnit(w.map.get(), archer, w.ids.human), 3);
    EXPECT_FALSE(ApplyStackHealUnit(w.map.get(), archer, w.ids.human));
    EXPECT_TRUE(w.Take() == full);
}

TEST(StackRulesActionsTest, ReviveAndHealAnswerByWhereTheStackStands) {
    W w;
    ASSERT_TRUE(w.Build());
    AddTemple(w);
    const CNorvastID soldier = w.ids.humanSoldier;
    // Far more damage than the soldier has hit points, so he is dead: healing answers 4, and
    // reviving is allowed with 0.
    ASSERT_TRUE(VisitorChangeUnitHP(soldier, -10000, w.map.get(), kVisitorApply));
    EXPECT_EQ(CheckHealUnit(w.map.get(), soldier, w.ids.human), 4);
    EXPECT_EQ(CheckReviveUnit(w.map.get(), soldier, w.ids.human), 0);

    // Out on the map the stack can neither heal nor revive; back inside it can.
    const CFortification* capital = GetFortification(w.map.get(), w.ids.capital);
    const std::vector<CKyPoint> outside = CSampleStory::FreeCellsAround(*w.map, w.ids.capital);
    ASSERT_FALSE(outside.empty());
    ASSERT_TRUE(VisitorExitFortification(w.ids.humanStack, outside.front(), w.map.get(), kVisitorApply));
    // The soldier and the bank are as before; only the stack's place differs, and the answer goes
    // from 0 to 7.
    EXPECT_EQ(CheckReviveUnit(w.map.get(), soldier, w.ids.human), 7);
    ASSERT_TRUE(VisitorEnterFortification(w.ids.humanStack, w.ids.capital, w.map.get(), kVisitorApply));
    ASSERT_EQ(capital->GetVisitingStack(), w.ids.humanStack);

    const int32_t gold = GetReviveCostGold(w.map.get(), soldier);
    const CCurrency revive = QueryIUsSoldier(UnitOf(w, soldier)->GetType())->GetReviveCost();
    EXPECT_EQ(gold, revive.Get(CCurrency::kGold));
    // A copy and not a reference, as it must keep the sum from before the payment.
    CCurrency expected = BankOf(w, w.ids.human);
    expected -= revive;
    EXPECT_TRUE(ApplyStackReviveUnit(w.map.get(), soldier, w.ids.human));
    EXPECT_TRUE(UnitOf(w, soldier)->IsAlive());
    EXPECT_EQ(BankOf(w, w.ids.human), expected);
    // Once alive the soldier answers 5, and a second revival must not be paid for: the bank stays
    // at the expected sum.
    EXPECT_EQ(CheckReviveUnit(w.map.get(), soldier, w.ids.human), 5);
    EXPECT_FALSE(ApplyStackReviveUnit(w.map.get(), soldier, w.ids.human));
    EXPECT_EQ(BankOf(w, w.ids.human), expected);

    // Ids of no unit or player.
    EXPECT_EQ(GetAffordableHealPoints(w.map.get(), w.ids.capital, w.ids.human), 0);
    EXPECT_EQ(GetAffordableHealPoints(w.map.get(), soldier, w.ids.capital), 0);
    EXPECT_EQ(GetReviveCostGold(w.map.get(), w.ids.human), 0);
    EXPECT_FALSE(ApplyStackHealUnit(w.map.get(), w.ids.human, w.ids.human));
    EXPECT_FALSE(ApplyStackReviveUnit(w.map.get(), CNorvastID::MakeInvalid(), w.ids.human));
}

TEST(StackRulesActionsTest, HiringALeaderPaysCreatesNamesAndOrders) {
    // One world at a time: each loads the process's global data anew.
    std::string createdName;
    LOrderCategory createdAiOrder;
    {
        // This world only creates the stack, without the hiring rule, to learn which name and AI
        // order the creation itself gives. The block ends its life before the next world loads its
        // data.
        W twin;
        ASSERT_TRUE(twin.Build());
        ASSERT_TRUE(VisitorCreateStackInside(StackRulesGid("G000UU0010"), twin.ids.kelsewatch, 3,
                                             twin.map.get(), kVisitorApply));
        const CNorStack* made = GetStack(
            twin.map.get(), GetFortification(twin.map.get(), twin.ids.kelsewatch)->GetVisitingStack());
        ASSERT_NE(made, nullptr);
        createdName = NameOf(twin, made->GetLeader());
        createdAiOrder = made->GetAiOrder();
    }
    // Without a name and with L_NORMAL: the name the creation gave, no order.
    for (const char* name : {static_cast<const char*>(nullptr), ""}) {
        // A null and an empty name must both count as no name, so the leader keeps the created
        // one. The comparison relies on the creation giving the same name in each freshly built
        // world.
        W plain;
        ASSERT_TRUE(plain.Build());
        EXPECT_TRUE(ApplyStackEnrollLeader(plain.map.get(), plain.ids.human, plain.ids.kelsewatch,
                                           StackRulesGid("G000UU0010"), name, LOrderCategory::L_NORMAL,
                                           CNorvastID()));
        const CNorStack* s = GetStack(
            plain.map.get(), GetFortification(plain.map.get(), plain.ids.kelsewatch)->GetVisitingStack());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(NameOf(plain, s->GetLeader()), createdName);
        EXPECT_TRUE(s->GetOrder() == LOrderCategory::L_NORMAL);
        EXPECT_TRUE(s->GetAiOrder() == createdAiOrder);
    }

    W w;
    ASSERT_TRUE(w.Build());
    // The city must be empty, or the creation would be refused, as the next test shows for the
    // capital.
    ASSERT_TRUE(GetFortification(w.map.get(), w.ids.kelsewatch)->GetVisitingStack().IsEmpty());
    CCurrency expected = BankOf(w, w.ids.human);
    // Hiring this leader costs 150 gold and no mana.
    expected -= CCurrency("G0150:R0000:Y0000:E0000:W0000");
    EXPECT_TRUE(ApplyStackEnrollLeader(w.map.get(), w.ids.human, w.ids.kelsewatch,
                                       StackRulesGid("G000UU0010"), "Bran", LOrderCategory::L_STAND,
                                       CNorvastID()));
    EXPECT_EQ(BankOf(w, w.ids.human), expected);
    const CNorvastID stack = GetFortification(w.map.get(), w.ids.kelsewatch)->GetVisitingStack();
    const CNorStack* hired = GetStack(w.map.get(), stack);
    ASSERT_NE(hired, nullptr);
    EXPECT_EQ(UnitOf(w, hired->GetLeader())->GetTypeId(), StackRulesGid("G000UU0010"));
    EXPECT_EQ(NameOf(w, hired->GetLeader()), "Bran");
    // The requested order is found as the AI order of the new stack.
    EXPECT_TRUE(hired->GetAiOrder() == LOrderCategory::L_STAND);
}

// The capital already holds the human stack: the creation is refused, so nothing may be paid and the
// stack already there must keep its name and orders.
TEST(StackRulesActionsTest, HiringIntoAnOccupiedCityChangesNothing) {
    W w;
    ASSERT_TRUE(w.Build());
    // The check takes no city, so it answers 0 although the capital is occupied. That leaves the
    // creation as the step that refuses, after the check has already passed.
    ASSERT_EQ(CheckEnrollLeader(w.map.get(), w.ids.human, StackRulesGid("G000UU0010")), 0);
    const W::Snapshot before = Settled(w);
    EXPECT_FALSE(ApplyStackEnrollLeader(w.map.get(), w.ids.human, w.ids.capital, StackRulesGid("G000UU0010"),
                                        "Bran", LOrderCategory::L_STAND, CNorvastID()));
    EXPECT_TRUE(w.Take() == before);
    // Refused by the check: nothing either.
    EXPECT_FALSE(ApplyStackEnrollLeader(w.map.get(), w.ids.human, w.ids.kelsewatch,
                                        StackRulesGid("G000UU0011"), "Bran", LOrderCategory::L_NORMAL,
                                        CNorvastID()));
    // The human player's id stands in for the city here, so there is no fortification to place the
    // stack in.
    EXPECT_FALSE(ApplyStackEnrollLeader(w.map.get(), w.ids.human, w.ids.human, StackRulesGid("G000UU0010"),
                                        "Bran", LOrderCategory::L_NORMAL, CNorvastID()));
    EXPECT_TRUE(w.Take() == before);
}

TEST(StackRulesActionsTest, RenamingALeader) {
    W w;
    ASSERT_TRUE(w.Build());
    const CNorvastID leader = GetStack(w.map.get(), w.ids.humanStack)->GetLeader();
    const std::string name = NameOf(w, leader);
    // No name, null or empty, is a success that changes nothing, so callers can pass on a missing
    // name without testing it.
    EXPECT_TRUE(ApplyStackChangeLeaderName(w.map.get(), leader, nullptr));
    EXPECT_TRUE(ApplyStackChangeLeaderName(w.map.get(), leader, ""));
    EXPECT_EQ(NameOf(w, leader), name);
    EXPECT_TRUE(ApplyStackChangeLeaderName(w.map.get(), leader, "Osric"));
    EXPECT_EQ(NameOf(w, leader), "Osric");
    // The rule wants the leader's unit id; the id of his stack is refused.
    EXPECT_FALSE(ApplyStackChangeLeaderName(w.map.get(), w.ids.humanStack, "Osric"));
    EXPECT_FALSE(ApplyStackChangeLeaderName(w.map.get(), CNorvastID(), "Osric"));
}

// A new lone leader inside Kelsewatch, carrying the capital's first item.
struct DismissWorld {
    W w;
    CNorvastID stack, item;
    // False as soon as one step fails, so the tests assert it before they use the ids.
    bool Make() {
        if (!w.Build()) return false;
        // Creating the stack answers only true or false, so its id is read beforehand; the lookup
        // at the end of the chain confirms that the new stack really got it.
        stack = w.map->GetNextId(kIdTypeStack);
        const CNorInventory* inventory = GetInventoryOf(w.ids.capital, w.map.get());
        if (!inventory || inventory->GetItemCount() == 0) return false;
        // The id is copied, because the inventory entry it is read from goes away when the item is
        // moved out of the capital.
        item = *inventory->GetItem(0);
        return VisitorCreateStackInside(StackRulesGid("G000UU0010"), w.ids.kelsewatch, 3, w.map.get(),
                                        kVisitorApply) &&
               GetStack(w.map.get(), stack) && MoveItem(w.map.get(), w.ids.capital, stack, item);
    }
};

TEST(StackRulesActionsTest, DismissingALoneLeaderInACityLeavesItsItemsThere) {
    {
        DismissWorld d;
        ASSERT_TRUE(d.Make());
        // Tries the dismissal with refused fetches first. The same stack can be dismissed for real
        // right after, so those tries must have left it and its item in place.
        kytest::ExpectAllOrNothing(*d.w.map,
                                   [&](INorvastObjectMap* m) { return ApplyStackDismissLeader(m, d.stack); });
        EXPECT_TRUE(ApplyStackDismissLeader(d.w.map.get(), d.stack));
        EXPECT_EQ(GetStack(d.w.map.get(), d.stack), nullptr);
        // FindItem gives an index, so 0 or more means that the city now holds the item.
        EXPECT_GE(GetInventoryOf(d.w.ids.kelsewatch, d.w.map.get())->FindItem(d.item), 0);
        EXPECT_TRUE(GetFortification(d.w.map.get(), d.w.ids.kelsewatch)->GetVisitingStack().IsEmpty());
    }

    // Refused: a leader with others (5), ids of no stack; nothing changes.
    W w;
    ASSERT_TRUE(w.Build());
    const W::Snapshot before = Settled(w);
    EXPECT_FALSE(ApplyStackDismissLeader(w.map.get(), w.ids.humanStack));
    EXPECT_FALSE(ApplyStackDismissLeader(w.map.get(), w.ids.capital));
    EXPECT_FALSE(ApplyStackDismissLeader(w.map.get(), CNorvastID()));
    EXPECT_TRUE(w.Take() == before);
}

// The map as it is, except that one item cannot be found: moving it is refused.
class HidingObjectMap : public kytest::CForwardingMap {
public:
    // The base class keeps working on the given map by reference, so that map must outlive this
    // object.
    HidingObjectMap(INorvastObjectMap& map, const CNorvastID& hidden)
        : CForwardingMap(map), m_hidden(hidden) {}
    INorScenarioObject* FindObject(const CNorvastID& id) const override {
        return id == m_hidden ? nullptr : m_map.FindObject(id);
    }
    // Reading and changing go through separate lookups, and both must hide the item; otherwise a
    // rule could still reach it through the other one.
    INorScenarioObject* FindObjectForChange(const CNorvastID& id) override {
        return id == m_hidden ? nullptr : m_map.FindObjectForChange(id);
    }

private:
    CNorvastID m_hidden;
};

// The erase would destroy an item that could not be moved: the stack stays, with the item.
TEST(StackRulesActionsTest, DismissingStopsWhenAnItemCannotBeMoved) {
    DismissWorld d;
    ASSERT_TRUE(d.Make());
    HidingObjectMap hiding(*d.w.map, d.item);
    EXPECT_FALSE(ApplyStackDismissLeader(&hiding, d.stack));
    // Looked up in the real map and not in the hiding one, where the item would seem to be missing
    // whatever the rule did.
    ASSERT_NE(GetStack(d.w.map.get(), d.stack), nullptr);
    EXPECT_GE(GetStack(d.w.map.get(), d.stack)->GetInventory().FindItem(d.item), 0);
    EXPECT_NE(d.w.map->FindObject(d.item), nullptr);
}

// Gives the stack one upgrade point, spends 5 of its MOVE and wounds its leader by 10.
bool ReadyForUpgrade(W& w, const CNorvastID& stack) {
    // The steps are joined so that the first failure stops the rest and makes the answer false.
    // The spent movement and the wound make it visible which of the two an upgrade restores.
    const CNorvastID leader = GetStack(w.map.get(), stack)->GetLeader();
    return VisitorLeaderUpgradeCount(stack, 1, w.map.get(), kVisitorApply) &&
           VisitorChangeStackMoveAllowance(stack, 5, w.map.get(), kVisitorApply) &&
           VisitorChangeUnitHP(leader, -10, w.map.get(), kVisitorApply);
}

// The human leader (level 2) is offered G000UM0007; G000UM0002 (movement +50 %) only from level 3.
// The heretic leader is level 1.
struct UpgradeWorld {
    W w;
    CNorvastID stack, leader;
    // Table changes must be made on w.world before this call, since Build loads them; the upgrade
    // tests rely on that order.
    bool Make(bool heretic = false) {
        if (!w.Build()) return false;
        stack = heretic ? w.ids.hereticStack : w.ids.humanStack;
        leader = GetStack(w.map.get(), stack)->GetLeader();
        return ReadyForUpgrade(w, stack);
    }
    const CNorStack* Stack() { return GetStack(w.map.get(), stack); }
};

TEST(StackRulesActionsTest, AnUpgradeNotOfferedChangesNothing) {
    {
        UpgradeWorld u;
        ASSERT_TRUE(u.Make());
        ASSERT_EQ(u.Stack()->GetUpgradeCount(), 1);
        // With movement missing, a refill would show up in the snapshot; on a rested stack it
        // would leave no trace.
        ASSERT_LT(u.Stack()->GetMove(), u.Stack()->GetLeaderValue(u.w.map.get()));
        const W::Snapshot before = Settled(u.w);
        EXPECT_FALSE(ApplyStackUpgLeaders(u.w.map.get(), u.w.ids.humanStack, StackRulesGid("G000UM0002")));
        // The id of a unit type instead of a modifier is refused like a modifier that is not
        // offered.
        EXPECT_FALSE(ApplyStackUpgLeaders(u.w.map.get(), u.w.ids.humanStack, StackRulesGid("G000UU0010")));
        EXPECT_TRUE(u.w.Take() == before);
    }

    // No point to spend: false, nothing changed, even for an offered modifier.
    W w;
    ASSERT_TRUE(w.Build());
    // The untouched sample stack has no point, so the offered modifier fails for that reason
    // alone.
    ASSERT_EQ(GetStack(w.map.get(), w.ids.humanStack)->GetUpgradeCount(), 0);
    const W::Snapshot none = Settled(w);
    EXPECT_FALSE(ApplyStackUpgLeaders(w.map.get(), w.ids.humanStack, StackRulesGid("G000UM0007")));
    EXPECT_FALSE(ApplyStackUpgLeaders(w.map.get(), w.ids.capital, StackRulesGid("G000UM0007")));
    EXPECT_TRUE(w.Take() == none);
}

TEST(StackRulesActionsTest, AMoveUpgradeRefillsTheNewMovement) {
    UpgradeWorld u;
    // Lowers the required level from 3 to 2, which the human leader has, so that the movement
    // upgrade is offered to him.
    u.w.world.Set("GLeaUpg.dbf", {{"BELONGS_TO", "G000LR0002"}, {"MODIF_ID", "G000UM0002"}},
                  {{"MIN_LEVEL", "2"}});
    ASSERT_TRUE(u.Make());
    const int32_t movement = u.Stack()->GetLeaderValue(u.w.map.get());
    const int32_t hp = UnitOf(u.w, u.leader)->GetHitPoints();
    EXPECT_TRUE(ApplyStackUpgLeaders(u.w.map.get(), u.w.ids.humanStack, StackRulesGid("G000UM0002")));
    EXPECT_EQ(u.Stack()->GetUpgradeCount(), 0);
    // The upgrade adds half of the old movement in whole numbers: 20 would become 30 and 21 would
    // become 31.
    EXPECT_EQ(u.Stack()->GetLeaderValue(u.w.map.get()), movement + movement / 2);
    // The refill goes up to the raised value, so the upgrade must take effect before the movement
    // is filled; in the other order the stack would stop at the old value.
    EXPECT_EQ(u.Stack()->GetMove(), u.Stack()->GetLeaderValue(u.w.map.get()));
    // The wound of 10 stays, as this upgrade does not touch the hit points.
    EXPECT_EQ(UnitOf(u.w, u.leader)->GetHitPoints(), hp);
}

TEST(StackRulesActionsTest, AHitPointUpgradeHealsTheLeaderToHisNewMaximum) {
    UpgradeWorld u;
    u.w.world.Set("GLeaUpg.dbf", {{"BELONGS_TO", "G000LR0007"}, {"MODIF_ID", "G000UM0001"}},
                  {{"MIN_LEVEL", "1"}});
    ASSERT_TRUE(u.Make(true));
    // The sample's leader carries G000UM0001 (hit points +25 %) already: take it off first.
    RemoveModifierFromAllUnits(u.w.map.get(), u.stack, StackRulesGid("G000UM0001"));
    const int32_t move = u.Stack()->GetMove();
    // Read after the modifier has been taken off, so that the growth below comes from the upgrade
    // alone.
    const int32_t max = UnitOf(u.w, u.leader)->GetHitPointMax();
    EXPECT_TRUE(ApplyStackUpgLeaders(u.w.map.get(), u.stack, StackRulesGid("G000UM0001")));
    EXPECT_GT(UnitOf(u.w, u.leader)->GetHitPointMax(), max);
    EXPECT_EQ(UnitOf(u.w, u.leader)->GetHitPoints(), UnitOf(u.w, u.leader)->GetHitPointMax());
    // The 5 spent points of movement are not given back, as this upgrade does not raise the
    // movement.
    EXPECT_EQ(u.Stack()->GetMove(), move);
}

TEST(StackRulesActionsTest, MoveIsClampedToTheLeadersMovement) {
    W w;
    ASSERT_TRUE(w.Build());
    const CNorvastID stack = w.ids.humanStack;
    ASSERT_TRUE(VisitorLeaderUpgrade(stack, StackRulesGid("G000UM0002"), true, w.map.get(), kVisitorApply));
    // A positive amount spends movement, so a negative one gives it back; this large one fills the
    // stack while the higher limit is in force.
    ASSERT_TRUE(VisitorChangeStackMoveAllowance(stack, -1000, w.map.get(), kVisitorApply));
    const CNorStack* object = GetStack(w.map.get(), stack);
    const int32_t high = object->GetMove();
    // Taking the modifier off lowers the limit but leaves the stack's own movement as it was,
    // which gives the excess that the clamp has to remove.
    RemoveModifierFromAllUnits(w.map.get(), stack, StackRulesGid("G000UM0002"));
    const int32_t movement = object->GetLeaderValue(w.map.get());
    ASSERT_GT(high, movement);
    EXPECT_TRUE(ClampStackMoveToLeader(w.map.get(), stack));
    EXPECT_EQ(GetStack(w.map.get(), stack)->GetMove(), movement);
    // At or below the movement nothing changes; ids of no stack are fine.
    const W::Snapshot before = Settled(w);
    EXPECT_TRUE(ClampStackMoveToLeader(w.map.get(), stack));
    EXPECT_TRUE(ClampStackMoveToLeader(w.map.get(), w.ids.capital));
    EXPECT_TRUE(w.Take() == before);
}

TEST(StackRulesActionsTest, BattleNumbersAndIllusions) {
    W w;
    ASSERT_TRUE(w.Build());
    const int32_t count = GetStack(w.map.get(), w.ids.hereticStack)->GetBattleCount();
    EXPECT_TRUE(ApplyIncrementBattleNumber(w.ids.hereticStack, w.map.get()));
    EXPECT_EQ(GetStack(w.map.get(), w.ids.hereticStack)->GetBattleCount(), count + 1);
    // An id of no stack is accepted with true and nothing to count, while the illusion question
    // below answers false for the same id.
    EXPECT_TRUE(ApplyIncrementBattleNumber(w.ids.capital, w.map.get()));
    EXPECT_TRUE(IsLeaderNotIllusion(w.map.get(), w.ids.hereticStack));
    EXPECT_FALSE(IsLeaderNotIllusion(w.map.get(), w.ids.capital));
}

TEST(StackRulesActionsTest, WhoMayAttackWhom) {
    W w;
    ASSERT_TRUE(w.Build());
    const CNorvastID human = w.ids.humanStack, heretic = w.ids.hereticStack;
    CNorvastID neutral;
    // A neutral stack in the field (the sample also keeps one inside a town).
    for (iterator_omap it(w.map.get(), kIdTypeStack); !it.IsEnd(); it.Next())
        if (const CNorStack* stack = GetStack(w.map.get(), *it.GetId());
            stack->GetOwner() == w.ids.neutral && !stack->IsInside())
            neutral = *it.GetId();
    // The search runs over all stacks and keeps the last one that fits; an empty id here would
    // make the answers below meaningless.
    ASSERT_FALSE(neutral.IsEmpty());
    // Asks the same question in three ways and fails if they differ, so each line below covers the
    // plain function and both forms of the prepared test.
    auto attack = [&](const CNorvastID& a, const CNorvastID& b, bool see, bool inside, bool race) {
        const bool answer = IsAttackableStack(w.map.get(), a, b, see, inside, race);
        // The test made once for the attacker answers the same, the target looked up or handed over.
        const CAttackableStackTest test(w.map.get(), a);
        EXPECT_EQ(test(b, see, inside, race), answer);
        EXPECT_EQ(test(b, GetStack(w.map.get(), b), see, inside, race), answer);
        return answer;
    };
    // A stack cannot attack itself, whatever the flags allow.
    EXPECT_FALSE(attack(heretic, heretic, true, true, true));
    EXPECT_TRUE(attack(heretic, neutral, false, false, false));
    // The human stack stands inside its capital.
    EXPECT_FALSE(attack(heretic, human, true, false, true));
    // The same pair as above with the inside flag turned on: that flag alone decides about a
    // target standing in a city, even with the other two off.
    EXPECT_TRUE(attack(heretic, human, false, true, false));
    EXPECT_FALSE(attack(heretic, w.ids.capital, true, true, true));
    EXPECT_FALSE(attack(CNorvastID(), heretic, true, true, true));

    // Once the target is invisible the see flag decides: false refuses it, and true allows the
    // attack as before.
    ASSERT_TRUE(VisitorInvisibleStack(neutral, true, w.map.get(), kVisitorApply));
    EXPECT_FALSE(attack(heretic, neutral, false, true, true));
    EXPECT_TRUE(attack(heretic, neutral, true, true, true));

    // Two stacks of the neutral sub-race may fight each other; two of one player's may not.
    const std::vector<CKyPoint> cells = CSampleStory::FreeCellsAround(*w.map, w.ids.kelsewatch);
    // Two stacks are created around the city, each on a cell of its own.
    ASSERT_GE(cells.size(), 2u);
    const CNorvastID second = w.map->GetNextId(kIdTypeStack);
    ASSERT_TRUE(VisitorCreateStack(StackRulesGid("G000UU0060"), cells[0], 3, w.map.get(), kVisitorApply));
    EXPECT_EQ(GetStack(w.map.get(), second)->GetSubRace(), GetStack(w.map.get(), neutral)->GetSubRace());
    EXPECT_TRUE(attack(second, neutral, true, true, true));
    const CNorvastID third = w.map->GetNextId(kIdTypeStack);
    ASSERT_TRUE(VisitorCreateStack(StackRulesGid("G000UU0040"), cells[1], 3, w.map.get(), kVisitorApply));
    // The new stack is handed to the heretic together with his stack's sub-race, so that both
    // belong to one player and the attack is refused with every flag on.
    ASSERT_TRUE(VisitorChangeStackOwner(third, w.ids.heretic, GetStack(w.map.get(), heretic)->GetSubRace(),
                                        w.map.get(), kVisitorApply));
    EXPECT_FALSE(attack(third, heretic, true, true, true));
}

// Every stack action of several steps refused at each of its fetches in turn: a refused action leaves
// the scenario as it was. Each row builds its own world, as some change the Globals first.
using StackCase = kytest::AllOrNothingCase<W>;

// The world arrives unbuilt, and each row builds it after changing its tables. The returned action
// uses the map it is given, so that refused fetches reach the rule, and captures the world by
// reference or the stack's id by value.
const StackCase kStackAllOrNothingCases[] = {
    {"hire a named leader with an order",
     [](W& w) -> kytest::RuleAction {
         EXPECT_TRUE(w.Build());
         return [&w](INorvastObjectMap* m) {
             return ApplyStackEnrollLeader(m, w.ids.human, w.ids.kelsewatch, StackRulesGid("G000UU0010"),
                                           "Bran", LOrderCategory::L_STAND, CNorvastID());
         };
     }},
    {"dismiss a leader carrying two items",
     [](W& w) -> kytest::RuleAction {
         EXPECT_TRUE(w.Build());
         const CNorvastID stack = w.map->GetNextId(kIdTypeStack);
         EXPECT_TRUE(VisitorCreateStackInside(StackRulesGid("G000UU0010"), w.ids.kelsewatch, 3, w.map.get(),
                                              kVisitorApply));
         // With two items a fetch can be refused when the first has already been moved, and then
         // that first move has to be undone as well.
         for (const char* type : {"G000IG000d", "G000IG000f"})
             EXPECT_TRUE(VisitorCreateItem(stack, StackRulesGid(type), w.map.get(), kVisitorApply)) << type;
         return [stack](INorvastObjectMap* m) { return ApplyStackDismissLeader(m, stack); };
     }},
    {"spend an upgrade on hit points",
     [](W& w) -> kytest::RuleAction {
         w.world.Set("GLeaUpg.dbf", {{"BELONGS_TO", "G000LR0007"}, {"MODIF_ID", "G000UM0001"}},
                     {{"MIN_LEVEL", "1"}});
         EXPECT_TRUE(w.Build());
         const CNorvastID stack = w.ids.hereticStack;
         // The leader carries this modifier in the sample, so it is taken off to let the upgrade
         // add it anew.
         RemoveModifierFromAllUnits(w.map.get(), stack, StackRulesGid("G000UM0001"));
         EXPECT_TRUE(ReadyForUpgrade(w, stack));
         return [stack](INorvastObjectMap* m) {
             return ApplyStackUpgLeaders(m, stack, StackRulesGid("G000UM0001"));
         };
     }},
    {"spend an upgrade on the scouting range",
     [](W& w) -> kytest::RuleAction {
         // Offers this modifier from level 1, the level of the heretic leader; it must be set
         // before Build loads the table.
         w.world.Set("GLeaUpg.dbf", {{"BELONGS_TO", "G000LR0007"}, {"MODIF_ID", "G000UM0006"}},
                     {{"MIN_LEVEL", "1"}});
         EXPECT_TRUE(w.Build());
         const CNorvastID stack = w.ids.hereticStack;
         EXPECT_TRUE(ReadyForUpgrade(w, stack));
         return [stack](INorvastObjectMap* m) {
             return ApplyStackUpgLeaders(m, stack, StackRulesGid("G000UM0006"));
         };
     }},
};

class StackAllOrNothingTest : public ::testing::TestWithParam<StackCase> {};

TEST_P(StackAllOrNothingTest, ARefusedStepLeavesNothing) {
    // Declared before the action, which may hold a reference to it, so the world is destroyed
    // last.
    W w;
    const kytest::RuleAction action = GetParam().make(w);
    // The rows return a value and can use only EXPECT, so a failed build does not stop them. This
    // keeps the next line from using a null map.
    ASSERT_TRUE(w.map);
    kytest::ExpectAllOrNothingRow(*w.map, action, GetParam().answersTrue);
}

INSTANTIATE_TEST_SUITE_P(Cases, StackAllOrNothingTest, testing::ValuesIn(kStackAllOrNothingCases),
                         kytest::CaseName());

} // namespace actions
} // namespace
