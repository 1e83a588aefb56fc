// The battle items through the engine: an orb that never misses, a talisman that loses a charge and
// goes at 0, an item's extra turn that never goes to the unit using it, potions drunk from the
// stack's equipment and spent when the battle ends, the revival of a dead unit by a potion, and item
// actions whose item or attack is missing.
#include "BattleFlowFixture.h"

#include "Battle/BatAttackFactory.h"
#include "Battle/CBatAttackItem.h"
#include "BattleRecord/BatActionCodes.h"
#include "BattleRecord/CBatActionResult.h"
#include "BattleRecord/CBatActionChoices.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorTalismanCharges.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/UnitVisitors.h"
#include "TestSupport/KyTestCaseName.h"

#include <vector>

using namespace battletest;

namespace {

// The sample's orb: a fire attack of 25 damage, power 70, reaching every enemy.
constexpr const char kBatItemOrb[] = "G000IG0007";
// A talisman whose attack is the fixture's weapon attack of 30 damage reaching every enemy.
constexpr const char kBatItemTalisman[] = "G000IG0090";
// A talisman whose attack is the sample's extra turn, reaching any place of its own group.
constexpr const char kBatItemGiver[] = "G000IG0091";
constexpr const char kBatItemHealPotion[] = "G000IG000d"; // heals 50
constexpr const char kBatItemRevivePotion[] = "G000IG000f";

class CBatAttackItemTest : public BattleFlowTest {
public:
    static void SetUpTestSuite() {
        BattleFlowTest::SetUpTestSuite();
        kytest::TestWorld& w = *s_world;
        w.AddCopy("GItem.dbf", {{"ITEM_ID", "G000IG0008"}},
                  {{"ITEM_ID", kBatItemTalisman}, {"ATTACK_ID", "G000AA0041"}});
        w.AddCopy("GItem.dbf", {{"ITEM_ID", "G000IG0008"}},
                  {{"ITEM_ID", kBatItemGiver}, {"ATTACK_ID", "G000AA0014"}});
        // The fixture's leader may carry orbs and talismans.
        w.Add("GLAbi.dbf", {{"UNIT_ID", kLeader}, {"L_ABILITY", "473"}});
        w.Add("GLAbi.dbf", {{"UNIT_ID", kLeader}, {"L_ABILITY", "472"}});
        LoadWorld();
    }

protected:
    // A new item of the type equipped by the stack in the slot.
    CNorvastID Wear(const CNorvastID& stack, const char* type, int32_t slot) {
        const CNorvastID item = m_map->GetNextId(kIdTypeItem);
        EXPECT_TRUE(VisitorCreateItem(stack, CNorvastID::FromString(type), m_map.get(), kVisitorApply))
            << type;
        EXPECT_TRUE(VisitorEquipItem(stack, item, slot, m_map.get(), kVisitorApply)) << type;
        return item;
    }
    CNorvastID Equipped(const CNorvastID& stack, int32_t slot) const {
        const CNorStack* object = GetStack(m_map.get(), stack);
        return object ? object->GetEquippedItem(slot) : CNorvastID();
    }
    bool Exists(const CNorvastID& item) const { return GetItem(m_map.get(), item) != nullptr; }
    // The battle between the two stacks with the attacker's leader first (two initiative draws per
    // stack entry come from the script: the first entry 9, the rest 0).
    void StartLeaderFirst(const CNorvastID& a, const CNorvastID& d, int entries) {
        Start(a, d);
        LeaderFirst(a, entries);
    }
    void LeaderFirst(const CNorvastID& a, int entries) {
        m_script.Add({9});
        for (int i = 1; i < entries; ++i)
            m_script.Add({0});
        CBatLogic logic(m_map.get(), &m_state);
        ASSERT_EQ(logic.GetCurrentUnit(), Leader(a));
        TurnStart();
    }
    void Kill(const CNorvastID& unit) {
        ASSERT_TRUE(VisitorChangeUnitHP(unit, -UnitHp(unit), m_map.get(), kVisitorApply));
        m_state.SetUnitHp(unit, UnitHp(unit));
        m_state.SetStatus(unit, CBattleState::kStatusDead, true);
        m_state.SetStatus(unit, CBattleState::kStatusDeathCounted, true);
    }
};

// The orb's attack makes no hit roll: the only draws are the damage bonuses, and every enemy takes
// its damage. The result names the orb, which stays equipped until the battle ends.
TEST_F(CBatAttackItemTest, AnOrbNeverMisses) {
    const CNorvastID a = NewStack(kLeader, CKyPoint(2, 30));
    const CNorvastID d = NewStack(kLeader, CKyPoint(6, 30));
    const CNorvastID d1 = AddUnit(d, kPlain, 0);
    const CNorvastID d2 = AddUnit(d, kPlain, 4);
    ASSERT_FALSE(d1.IsEmpty());
    ASSERT_FALSE(d2.IsEmpty());
    const CNorvastID orb = Wear(a, kBatItemOrb, CNorStack::kSlotBattle1);
    StartLeaderFirst(a, d, 4);

    CBatActionChoices choices;
    CBatLogic(m_map.get(), &m_state).GetCurrentChoices(choices);
    ASSERT_TRUE(choices.IsAllowed(kBatActionUseItem));
    m_script.Add({0, 0, 0}); // the damage bonus of each of the three enemies
    Act(kBatActionUseItem, d1, orb);
    EXPECT_TRUE(m_script.Spent());
    for (const CNorvastID& unit : {d1, d2, Leader(d)})
        EXPECT_EQ(UnitHp(unit), 75) << unit.ToString().c_str();
    ASSERT_EQ(m_sender.results.size(), 1u);
    const RecordedResult& result = m_sender.results[0];
    EXPECT_EQ(result.code, kBatResultUseItem);
    EXPECT_EQ(result.targets.size(), 3u);
    for (const ResultTarget& t : result.targets)
        EXPECT_FALSE(t.missed);
    EXPECT_TRUE(m_state.IsItemUsed(orb));
    EXPECT_EQ(Equipped(a, CNorStack::kSlotBattle1), orb);
}

struct ItemTalismanCase {
    const char* name;
    int charges;
};
const ItemTalismanCase kItemTalismanCases[] = {{"two charges", 2}, {"one charge", 1}};
class CBatAttackTalismanTest : public CBatAttackItemTest,
                               public testing::WithParamInterface<ItemTalismanCase> {};

// A talisman that ends a battle loses one charge then, and goes with its last one; an orb used in the
// same battle goes too.
TEST_P(CBatAttackTalismanTest, ATalismanLosesAChargeAndGoesAtNone) {
    const int charges = GetParam().charges;
    const CNorvastID a = NewStack(kLeader, CKyPoint(2, 30));
    const CNorvastID d = NewStack(kFrailLeader, CKyPoint(6, 30));
    const CNorvastID talisman = Wear(a, kBatItemTalisman, CNorStack::kSlotBattle2);
    ASSERT_TRUE(VisitorSetTalismanCharge(talisman, charges, m_map.get(), kVisitorApply));
    StartLeaderFirst(a, d, 2);
    // The damage bonus, then the next round's initiative of the one unit left.
    m_script.Add({0, 0});
    Act(kBatActionUseItem, Leader(d), talisman);
    EXPECT_TRUE(m_script.Spent());
    ASSERT_TRUE(CBatLogic(m_map.get(), &m_state).IsBattleOver());
    ASSERT_FALSE(m_sender.results.empty());
    EXPECT_EQ(m_sender.results[0].code, kBatResultUseItem);
    EXPECT_TRUE(m_state.HasStatus(Leader(d), CBattleState::kStatusDead));
    if (charges == 2) {
        EXPECT_EQ(Equipped(a, CNorStack::kSlotBattle2), talisman);
        EXPECT_EQ(GetTalismanCharges(m_map.get())->GetTalismanCharge(talisman), 1);
    } else {
        EXPECT_TRUE(Equipped(a, CNorStack::kSlotBattle2).IsEmpty());
        EXPECT_FALSE(Exists(talisman));
    }
}
INSTANTIATE_TEST_SUITE_P(Cases, CBatAttackTalismanTest, testing::ValuesIn(kItemTalismanCases),
                         kytest::CaseName());

// An extra turn used from a talisman goes to another unit of the leader's group, right behind the
// current slot, and never to the leader who uses it: its own first attack, no extra turn itself,
// does not keep it out, the extra turn's own rule does. Neither offered nor taken when asked for.
TEST_F(CBatAttackItemTest, AnItemsExtraTurnNeverGoesToTheUnitThatUsesIt) {
    const CNorvastID a = NewStack(kLeader, CKyPoint(2, 30));
    const CNorvastID d = NewStack(kLeader, CKyPoint(6, 30));
    const CNorvastID la = Leader(a), ld = Leader(d);
    const int leaderPlace = GetUnitGroupOf(m_map.get(), a)->GetUnitPosition(la);
    const int allyPlace = CNorUnitGroup::PartnerPosition(leaderPlace);
    const CNorvastID ally = AddUnit(a, kPlain, allyPlace);
    ASSERT_FALSE(ally.IsEmpty());
    const CNorvastID talisman = Wear(a, kBatItemGiver, CNorStack::kSlotBattle1);
    ASSERT_TRUE(VisitorSetTalismanCharge(talisman, 2, m_map.get(), kVisitorApply));
    Start(a, d);
    m_state.SetRound(1);
    m_state.QueueClear();
    m_state.QueueAppend(la, 1);
    m_state.QueueAppend(ld, 1);
    m_state.SetTurnStartPending(false);

    CBatActionChoices choices;
    CBatLogic(m_map.get(), &m_state).GetCurrentChoices(choices);
    ASSERT_TRUE(choices.IsAllowed(kBatActionUseItem));
    const CBatActionChoices::Targets& offered = choices.GetTargets(1);
    EXPECT_EQ(offered.ownerId, talisman);
    EXPECT_EQ(offered.groupId, a);
    EXPECT_EQ(offered.codes, CBatActionChoices::TargetSet({allyPlace}));

    const CBattleState before = m_state;
    CBatLogic(m_map.get(), &m_state).ProcessAction(m_sender, kBatActionUseItem, la, talisman);
    EXPECT_TRUE(m_state == before);
    EXPECT_TRUE(m_sender.results.empty());

    Act(kBatActionUseItem, ally, talisman);
    ASSERT_EQ(m_sender.results.size(), 1u);
    EXPECT_EQ(m_sender.results[0].code, kBatResultUseItem);
    ASSERT_EQ(m_sender.results[0].targets.size(), 1u);
    EXPECT_EQ(m_sender.results[0].targets[0].target, ally);
    KyVector<CNorvastID> queued;
    m_state.GetQueuedUnits(queued);
    EXPECT_EQ(std::vector<CNorvastID>(queued.begin(), queued.end()), std::vector<CNorvastID>({ally, ld}));
}

// A heal potion comes off its slot, heals, and goes back onto the same slot; the battle keeps it as
// used and its end destroys it.
TEST_F(CBatAttackItemTest, APotionIsDrunkFromItsSlotAndSpentAtTheEnd) {
    const CNorvastID a = NewStack(kLeader, CKyPoint(2, 30));
    const CNorvastID d = NewStack(kFrailLeader, CKyPoint(6, 30));
    const CNorvastID potion = Wear(a, kBatItemHealPotion, CNorStack::kSlotBattle2);
    ASSERT_TRUE(VisitorChangeUnitHP(Leader(a), -70, m_map.get(), kVisitorApply));
    StartLeaderFirst(a, d, 2);

    Act(kBatActionUseItem, Leader(a), potion);
    EXPECT_EQ(UnitHp(Leader(a)), 80);
    ASSERT_EQ(m_sender.results.size(), 1u);
    EXPECT_EQ(m_sender.results[0].code, kBatResultUseItem);
    ASSERT_EQ(m_sender.results[0].targets.size(), 1u);
    EXPECT_EQ(m_sender.results[0].targets[0].amount, 50);
    EXPECT_EQ(Equipped(a, CNorStack::kSlotBattle2), potion);
    EXPECT_TRUE(m_state.IsItemUsed(potion));

    // The enemy falls; the end of the battle destroys the potion and takes it off its slot.
    Kill(Leader(d));
    CBatLogic logic(m_map.get(), &m_state);
    ASSERT_TRUE(logic.IsBattleOver());
    logic.FinishBattle(m_sender);
    EXPECT_TRUE(Equipped(a, CNorStack::kSlotBattle2).IsEmpty());
    EXPECT_FALSE(Exists(potion));
}

// A potion the stack keeps without wearing it is drunk all the same and stays in the inventory.
TEST_F(CBatAttackItemTest, APotionOutOfTheSlotsStaysInTheInventory) {
    const CNorvastID a = NewStack(kLeader, CKyPoint(2, 30));
    const CNorvastID d = NewStack(kLeader, CKyPoint(6, 30));
    const CNorvastID potion = m_map->GetNextId(kIdTypeItem);
    ASSERT_TRUE(VisitorCreateItem(a, CNorvastID::FromString(kBatItemHealPotion), m_map.get(), kVisitorApply));
    ASSERT_TRUE(VisitorChangeUnitHP(Leader(a), -70, m_map.get(), kVisitorApply));
    Start(a, d);
    CBatAttackUsePotion action(Leader(a), potion);
    ASSERT_TRUE(action.IsValidTarget(m_map.get(), m_state, Leader(a)));
    EXPECT_FALSE(action.IsValidTarget(m_map.get(), m_state, Leader(d)));
    CBatActionResult result(Leader(a), true, kBatResultUseItem, 1, potion);
    action.OnHit(m_map.get(), m_state, Leader(a), result);
    EXPECT_EQ(UnitHp(Leader(a)), 80);
    EXPECT_EQ(m_state.GetUnitHp(Leader(a)), 80);
    EXPECT_TRUE(m_state.IsItemUsed(potion));
    EXPECT_EQ(result.GetUsedItem(), potion);
    const CNorStack* stack = GetStack(m_map.get(), a);
    ASSERT_NE(stack, nullptr);
    EXPECT_GE(stack->GetInventory().FindItem(potion), 0);
    for (int32_t slot = 0; slot < CNorStack::kSlotCount; ++slot)
        EXPECT_NE(stack->GetEquippedItem(slot), potion) << slot;
}

// A revive potion brings a dead unit of its own group back and clears what its death left behind;
// other statuses stay.
TEST_F(CBatAttackItemTest, ARevivePotionClearsTheDeath) {
    const CNorvastID a = NewStack(kLeader, CKyPoint(2, 30));
    const CNorvastID d = NewStack(kLeader, CKyPoint(6, 30));
    const CNorvastID fallen = AddUnit(a, kPlain, 1);
    ASSERT_FALSE(fallen.IsEmpty());
    const CNorvastID potion = Wear(a, kBatItemRevivePotion, CNorStack::kSlotBattle1);
    Start(a, d);
    Kill(fallen);
    LeaderFirst(a, 2); // the dead unit rolls no initiative
    const int cleared[] = {CBattleState::kStatusRetreating,         CBattleState::kStatusDefending,
                           CBattleState::kStatusCurePending,        CBattleState::kStatusPoisoned,
                           CBattleState::kStatusPoisonLasting,      CBattleState::kStatusFrostbitten,
                           CBattleState::kStatusFrostbiteLasting,   CBattleState::kStatusBoostDamage2,
                           CBattleState::kStatusLowerDamageLasting, CBattleState::kStatusParalyzed,
                           CBattleState::kStatusPetrified,          CBattleState::kStatusDisableLasting};
    for (int status : cleared)
        m_state.SetStatus(fallen, status, true);
    m_state.SetStatus(fallen, CBattleState::kStatusLowerInitiative, true);

    auto action = CreateBatAttack(m_map.get(), kBatActionUseItem, m_state, Leader(a), potion, 1, false);
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->IsReviveItem(m_state, m_map.get()));
    Act(kBatActionUseItem, fallen, potion);
    const CNorUnit* unit = GetUnit(m_map.get(), fallen);
    ASSERT_NE(unit, nullptr);
    EXPECT_TRUE(unit->IsAlive());
    EXPECT_GT(UnitHp(fallen), 0);
    EXPECT_FALSE(m_state.HasStatus(fallen, CBattleState::kStatusDead));
    EXPECT_FALSE(m_state.HasStatus(fallen, CBattleState::kStatusDeathCounted));
    for (int status : cleared)
        EXPECT_FALSE(m_state.HasStatus(fallen, status)) << status;
    EXPECT_TRUE(m_state.HasStatus(fallen, CBattleState::kStatusLowerInitiative));
    ASSERT_EQ(m_sender.results.size(), 1u);
    ASSERT_EQ(m_sender.results[0].targets.size(), 1u);
    EXPECT_EQ(m_sender.results[0].targets[0].amount, UnitHp(fallen));
}

// An item action whose item names nothing, or no item, answers no targets and changes nothing when
// it is applied anyway; a heal potion is no revive item.
TEST_F(CBatAttackItemTest, MissingItemsAndAttacksChangeNothing) {
    const CNorvastID a = NewStack(kLeader, CKyPoint(2, 30));
    const CNorvastID d = NewStack(kLeader, CKyPoint(6, 30));
    const CNorvastID potion = Wear(a, kBatItemHealPotion, CNorStack::kSlotBattle1);
    Start(a, d);
    const CNorvastID missing = CNorvastID::FromString("G000IM9999");
    const CNorvastID leader = Leader(a), enemy = Leader(d);
    std::vector<std::unique_ptr<IBatAttack>> actions;
    actions.push_back(std::make_unique<CBatAttackUseOrb>(m_map.get(), m_state, leader, missing));
    actions.push_back(std::make_unique<CBatAttackUseTalisman>(m_map.get(), m_state, leader, potion));
    actions.push_back(std::make_unique<CBatAttackUsePotion>(leader, missing));
    for (auto& action : actions) {
        CBatTargetList targets = {0, 1};
        action->FillTargets(m_map.get(), m_state, targets);
        EXPECT_TRUE(targets.empty());
        EXPECT_FALSE(action->IsValidTarget(m_map.get(), m_state, enemy));
        EXPECT_FALSE(action->IsReviveItem(m_state, m_map.get()));
        CBatActionResult result(leader, true, kBatResultUseItem, 1, missing);
        action->OnHit(m_map.get(), m_state, enemy, result);
        EXPECT_EQ(UnitHp(enemy), 100);
        EXPECT_EQ(UnitHp(leader), 100);
    }
    CBatAttackUsePotion heal(leader, potion);
    EXPECT_FALSE(heal.IsReviveItem(m_state, m_map.get()));
}

} // namespace
