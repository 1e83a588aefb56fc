/*
 * Lets a unit use an item in battle, either through an attack built from the item or, for potions,
 * through the map's own item rules. The general class hands nearly every question to that inner
 * attack and adds the bookkeeping of the used item; without an inner attack no target is valid.
 * Orbs and talismans then bring the battle's record of the target in line with the map. Potions
 * replace targeting and hit entirely, and clear old statuses when the drinker comes back to life.
 */
#include "Battle/CBatAttackItem.h"

#include "Battle/BatAttackMaker.h"
#include "BattleRecord/BatAttackLists.h"
#include "BattleRecord/CBatActionResult.h"
#include "BattleRecord/CBattleState.h"
#include "GlobalData/IAttack.h"
#include "GlobalData/IItem.h"
#include "GlobalData/LEnumerations.h"
#include "Rules/ItemRules.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/UnitGroupHolders.h"

namespace {

// The item's attack (its first) as the row of its class builds it, with the actor as the acting unit.
std::unique_ptr<IBatAttack> BatItemInner(const INorvastObjectMap* map, const CBattleState& battle,
                                         const CNorvastID& actor, const CNorvastID& item) {
    // The item is the owner of the attack and the actor only the one who acts, so the attack's
    // class comes from the item. An item without a first attack gives null, which each forwarding
    // method checks for.
    const IAttack* attack = GetOwnerAttackRaw(map, item, 1);
    if (!attack) return nullptr;
    return CreateBatAttackOfClass(map, attack->GetAttackClass(), battle, actor, item, 1, false);
}

} // namespace

CBatAttackItem::CBatAttackItem(const INorvastObjectMap* map, const CBattleState& battle,
                               const CNorvastID& actor, const CNorvastID& item)
    : m_inner(BatItemInner(map, battle, actor, item)), m_item(item), m_actor(actor) {}

bool CBatAttackItem::IsValidTarget(const INorvastObjectMap* map, const CBattleState& battle,
                                   const CNorvastID& target) {
    // The item question is asked of the inner attack, not its ordinary IsValidTarget, so an attack
    // can accept different targets when an item delivers it.
    return m_inner && m_inner->IsValidItemTarget(map, battle, target);
}

CNorvastID& CBatAttackItem::GetTargetGroupId(const CBattleState& battle, CNorvastID& out) {
    if (m_inner) return m_inner->GetTargetGroupId(battle, out);
    // Without an inner attack the actor's group is still written, so out never stays unset.
    out = GetUnitGroupId(battle, m_actor, false);
    return out;
}

void CBatAttackItem::FillTargets(const INorvastObjectMap* map, const CBattleState& battle,
                                 CBatTargetList& targets) {
    // Emptied here because not every FillTargets does so itself; without it, positions from an
    // earlier call could remain. The inner attack's extra targets are then added on top of its
    // ordinary ones.
    targets.clear();
    if (!m_inner) return;
    m_inner->FillTargets(map, battle, targets);
    m_inner->AddExtraTargets(map, battle, targets);
}

// FillTargets has already added the inner attack's extras, so there is nothing left to add.
void CBatAttackItem::AddExtraTargets(const INorvastObjectMap*, const CBattleState&, CBatTargetList&) {}

bool CBatAttackItem::IsValidItemTarget(const INorvastObjectMap* map, const CBattleState& battle,
                                       const CNorvastID& target) {
    return IsValidTarget(map, battle, target);
}

// An item takes no hit roll, even where the inner attack would ask for one.
bool CBatAttackItem::UsesHitRoll(const CBattleState&, const CNorvastID&) {
    return false;
}

bool CBatAttackItem::DisablesTarget(const INorvastObjectMap* map, const CBattleState& battle,
                                    const CNorvastID& target) {
    return m_inner && m_inner->DisablesTarget(map, battle, target);
}

bool CBatAttackItem::IsImmune(const INorvastObjectMap* map, const CBattleState& battle,
                              const CNorvastID& target) {
    return m_inner && m_inner->IsImmune(map, battle, target);
}

void CBatAttackItem::OnMiss(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
                            CBatActionResult& result) {
    // A miss names the item in the result but does not mark it as used in the battle; only a hit
    // does that.
    result.SetUsedItem(m_item);
    if (m_inner) m_inner->OnMiss(map, battle, target, result);
}

// Both class questions lead to the inner attack's item answer, so a caller gets the same class
// whichever it asks. Without an inner attack out is left untouched.
bool CBatAttackItem::GetAttackClass(const CNorvastID& target, const CBattleState& battle, LAttackClass& out) {
    return m_inner && m_inner->GetItemAttackClass(target, battle, out);
}

bool CBatAttackItem::GetItemAttackClass(const CNorvastID& target, const CBattleState& battle,
                                        LAttackClass& out) {
    return m_inner && m_inner->GetItemAttackClass(target, battle, out);
}

void CBatAttackItem::OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
                           CBatActionResult& result) {
    if (m_inner) m_inner->OnHit(map, battle, target, result);
    // This and the marking below stand outside the null check, so the item counts as used even
    // when it has no attack to carry out.
    result.SetUsedItem(m_item);
    battle.MarkItemUsed(m_item);
}

// This and the four questions after it are the inner attack's to answer, so an item is treated as
// a revival, heal or summon exactly when its attack is. No inner attack means no to each.
bool CBatAttackItem::IsReviveItem(const CBattleState& battle, const INorvastObjectMap* map) {
    return m_inner && m_inner->IsReviveItem(battle, map);
}

bool CBatAttackItem::IsRevive(const CBattleState& battle) {
    return m_inner && m_inner->IsRevive(battle);
}

bool CBatAttackItem::IsHeal(const CBattleState& battle) {
    return m_inner && m_inner->IsHeal(battle);
}

bool CBatAttackItem::IsDoppelganger(const CBattleState& battle) {
    return m_inner && m_inner->IsDoppelganger(battle);
}

bool CBatAttackItem::IsSummon(const CBattleState& battle) {
    return m_inner && m_inner->IsSummon(battle);
}

void CBatAttackItem::SettleUnitTarget(INorvastObjectMap* map, CBattleState& battle,
                                      const CNorvastID& target) {
    // A summon onto an empty cell names a battle position; only a unit has a death to check.
    if (target.GetType() != kIdTypeUnit) return;
    const CNorUnit* unit = GetUnit(map, target);
    if (!unit) return;
    // The inner attack has already changed the map, so death is judged on the new hit points,
    // which are then copied into the battle's entry.
    MarkDeadIfKilled(map, battle, target);
    battle.SetUnitHp(target, unit->GetHitPoints());
}

void CBatAttackUseOrb::OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
                             CBatActionResult& result) {
    // The hit must come first: settling beforehand would record the hit points from before the
    // item worked.
    CBatAttackItem::OnHit(map, battle, target, result);
    SettleUnitTarget(map, battle, target);
}

void CBatAttackUseTalisman::OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
                                  CBatActionResult& result) {
    CBatAttackItem::OnHit(map, battle, target, result);
    SettleUnitTarget(map, battle, target);
}

// Switches off what the unit carried from before its death, so it comes back neither counted as
// dead nor still poisoned, disabled or boosted. Statuses outside the list and the range below are
// kept, such as being transformed by another unit.
void ClearStatusesOnRevival(CBattleState& battle, const CNorvastID& unit) {
    for (int status :
         {CBattleState::kStatusDeathCounted, CBattleState::kStatusDead, CBattleState::kStatusRetreating,
          CBattleState::kStatusDefending, CBattleState::kStatusCurePending, CBattleState::kStatusFrostbitten,
          CBattleState::kStatusFrostbiteLasting, CBattleState::kStatusPoisoned,
          CBattleState::kStatusPoisonLasting, CBattleState::kStatusParalyzed, CBattleState::kStatusPetrified,
          CBattleState::kStatusDisableLasting})
        battle.SetStatus(unit, status, false);
    // This relies on the boost and lowering statuses being numbered without a gap for others: any
    // status placed between these two constants would be cleared as well.
    for (int status = CBattleState::kStatusBoostDamage1; status <= CBattleState::kStatusLowerDamageLasting;
         ++status)
        battle.SetStatus(unit, status, false);
}

bool CBatAttackUsePotion::IsValidTarget(const INorvastObjectMap* map, const CBattleState& battle,
                                        const CNorvastID& target) {
    CNorvastID group;
    // The target needs an entry in the battle and must belong to the same group as the actor, so a
    // potion cannot be given to the other side.
    if (!battle.HasUnit(target) || !(GetUnitGroupId(battle, target, true) == GetTargetGroupId(battle, group)))
        return false;
    // Zero means the potion may be used; any other value is a refusal.
    return CheckUsePotion(map, target, GetUnitGroupId(battle, target, true), m_item) == 0;
}

CNorvastID& CBatAttackUsePotion::GetTargetGroupId(const CBattleState& battle, CNorvastID& out) {
    out = GetUnitGroupId(battle, m_actor, true);
    return out;
}

void CBatAttackUsePotion::FillTargets(const INorvastObjectMap* map, const CBattleState& battle,
                                      CBatTargetList& targets) {
    targets.clear();
    // The candidates are the units the map holds in the actor's group; if the map has no such
    // group, the list stays empty.
    const CNorUnitGroup* group = GetUnitGroupOf(map, GetUnitGroupId(battle, m_actor, true));
    if (!group) return;
    for (const CNorvastID& unit : group->GetUnits()) {
        const int position = group->GetUnitPosition(unit);
        // Positions are limited to 0 to 5, the six cells of a group, and the target list holds
        // these positions, not unit ids.
        if (position < 0 || position > 5 || !CanTargetUnit(map, battle, *this, unit)) continue;
        targets.insert(position);
    }
}

bool CBatAttackUsePotion::GetAttackClass(const CNorvastID&, const CBattleState&, LAttackClass&) {
    return false;
}

void CBatAttackUsePotion::OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
                                CBatActionResult& result) {
    const CNorvastID group = GetUnitGroupId(battle, target, true);
    const CNorvastID player = GetOwnerIdOf(map, group);
    const CNorUnit* unit = GetUnit(map, target);
    // Leaving here means the item is not marked as used and nothing is recorded.
    if (!unit) return;
    const CNorvastID type = unit->GetTypeId();
    const int before = unit->GetHitPoints();
    // Read before the potion works, because the comparison at the end needs the state from before
    // to recognise a revival.
    const bool wasAlive = unit->IsAlive();

    // The slot has to be found while the potion is still equipped. It stays -1 when the group is
    // not a stack or the item is in none of its slots.
    int32_t slot = -1;
    if (const CNorStack* stack = group.GetType() == kIdTypeStack ? GetStack(map, group) : nullptr)
        for (int32_t i = 0; i < CNorStack::kSlotCount; ++i)
            if (stack->GetEquippedItem(i) == m_item) {
                slot = i;
                break;
            }
    // The three calls belong together in this order: the item leaves its slot, is drunk, and then
    // the same item and slot are handed back for equipping.
    VisitorUnEquipItem(group, slot, map, kVisitorApply);
    ApplyStackUsePotion(map, player, target, group, m_item, false);
    VisitorEquipItem(group, m_item, slot, map, kVisitorApply);

    const CNorUnit* after = GetUnit(map, target);
    const int hitPoints = after ? after->GetHitPoints() : before;
    battle.MarkItemUsed(m_item);
    // The record holds the change the map shows: from 40 to 90 hit points gives 50, and a potion
    // that leaves them alone gives 0.
    result.AddUnitResult(target, type, hitPoints - before);
    result.SetUsedItem(m_item);
    battle.SetUnitHp(target, hitPoints);
    // Only the step from dead to alive clears statuses. A living unit that drinks a potion keeps
    // its statuses in the battle as far as this method goes.
    if (!wasAlive && after && after->IsAlive()) ClearStatusesOnRevival(battle, target);
}

// The answer comes from the category of the item's type and not from an inner attack. An id that
// is no item, or an item the map or the type table does not hold, gives false.
bool CBatAttackUsePotion::IsReviveItem(const CBattleState&, const INorvastObjectMap* map) {
    const CNorItem* object = m_item.GetType() == kIdTypeItem ? GetItem(map, m_item) : nullptr;
    const IItem* type = object ? FindItemType(object->GetItemType()) : nullptr;
    return type && type->GetCategory() == LItemCategory::L_POTION_REVIVE;
}
