#include "ai/Tactic/AiStackUpkeep.h"

#include "ai/IAiServerActions.h"
#include "GlobalData/CAttackTable.h"
#include "GlobalData/CCurrency.h"
#include "GlobalData/IAttack.h"
#include "GlobalData/IItem.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"
#include "Rules/GroupArrangement.h"
#include "Rules/ItemRules.h"
#include "Rules/StackRules.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/ItemVisitors.h"

#include <array>

namespace {

// The type of an item of the map; null when the item or its type is missing.
const IItem* UpkeepItemType(const INorvastObjectMap* map, const CNorvastID& item) {
    const CNorItem* object = GetItem(map, item);
    return object ? FindItemType(object->GetItemType()) : nullptr;
}

bool UpkeepIsCategory(const IItem* type, const LItemCategory& category) {
    return type && type->GetCategory() == category;
}

// The first carried item of the category, the empty id when none.
CNorvastID UpkeepFirstOf(const INorvastObjectMap* map, const CNorStack& stack,
                         const LItemCategory& category) {
    for (const CNorvastID& item : stack.GetInventory().GetItems())
        if (UpkeepIsCategory(UpkeepItemType(map, item), category)) return item;
    return CNorvastID();
}

// A gold amount as a currency with no mana.
CCurrency UpkeepGold(int32_t gold) {
    CCurrency amount;
    amount.Clear();
    amount.Set(CCurrency::kGold, gold);
    return amount;
}

// The attack's damage, tripled when it reaches every target.
int32_t UpkeepReachDamage(const IAttack& attack) {
    const int32_t damage = attack.GetQtyDamage();
    return attack.GetAttackReach() == LAttackReach::L_ALL ? damage * 3 : damage;
}

// A battle item whose damaging attack the leader's own attack matches or beats.
bool UpkeepWeakerThanLeader(const IItem& item, const IUsUnit* leader) {
    const IItemExEquipment* equipment = QueryIItemExEquipment(&item);
    const IAttack* attack = equipment ? FindGlobalAttack(equipment->GetAttackId()) : nullptr;
    if (!attack) return false;
    const LAttackClass& c = attack->GetAttackClass();
    if (!(c == LAttackClass::L_DAMAGE || c == LAttackClass::L_DRAIN || c == LAttackClass::L_DRAIN_OVERFLOW ||
          c == LAttackClass::L_POISON || c == LAttackClass::L_FROSTBITE))
        return false;
    const IUsSoldier* soldier = QueryIUsSoldier(leader);
    const IAttack* own = soldier ? soldier->GetAttack() : nullptr;
    return own && UpkeepReachDamage(*own) >= UpkeepReachDamage(*attack);
}

int32_t UpkeepHealAmount(const IItem& item) {
    const IItemExPotionHeal* heal = QueryIItemExPotionHeal(&item);
    return heal ? heal->GetHitPoints() : 0;
}

// A talisman or orb: 0 when weaker than the leader, else its gold value plus the bonus.
int32_t UpkeepBattleItemScore(const IItem& item, const IUsUnit* leader, int32_t bonus) {
    if (UpkeepWeakerThanLeader(item, leader)) return 0;
    return item.GetValue().Get(CCurrency::kGold) + bonus;
}

} // namespace

int32_t AiItemScore(const INorvastObjectMap* map, const CNorvastID& item, int32_t slot, const IUsUnit* leader,
                    const LItemCategory* battle1) {
    const IItem* type = item.IsEmpty() ? nullptr : UpkeepItemType(map, item);
    if (!type) return 0;
    if (slot != CNorStack::kSlotBattle1 && slot != CNorStack::kSlotBattle2) return 1;
    if (CheckBattleSlotItem(map, item, slot) != kItemRuleOk) return 0;
    const LItemCategory& c = type->GetCategory();
    const bool first = slot == CNorStack::kSlotBattle1 || !battle1;
    if (first) {
        if (c == LItemCategory::L_TALISMAN) return UpkeepBattleItemScore(*type, leader, 40000);
        if (c == LItemCategory::L_ORB) return UpkeepBattleItemScore(*type, leader, 30000);
        if (c == LItemCategory::L_POTION_HEAL) return UpkeepHealAmount(*type) + 20000;
        if (c == LItemCategory::L_POTION_REVIVE) return 10000;
        return 0;
    }
    // The second battle slot beside what the first one holds.
    if (c == LItemCategory::L_POTION_HEAL) return UpkeepHealAmount(*type) + 40000;
    if (c == LItemCategory::L_POTION_REVIVE) return 30000;
    const bool besideBattleItem = *battle1 == LItemCategory::L_TALISMAN || *battle1 == LItemCategory::L_ORB;
    if (besideBattleItem && c == LItemCategory::L_TALISMAN)
        return UpkeepBattleItemScore(*type, leader, 20000);
    if (besideBattleItem && c == LItemCategory::L_ORB) return UpkeepBattleItemScore(*type, leader, 10000);
    return 0;
}

void AiUpkeepTakeCityItems(INorvastObjectMap* map, IAiServerActions& actions, const CNorvastID& stack) {
    const CNorStack* object = GetStack(map, stack);
    const CFortification* city = object ? GetFortification(map, object->GetInside()) : nullptr;
    if (!city || city->GetInventory().GetItemCount() == 0) return;
    actions.StackExchangeItem(object->GetOwner(), city->GetId(), stack, city->GetInventory().GetItems());
}

void AiUpkeepLeaveItems(INorvastObjectMap* map, IAiServerActions& actions, const CNorvastID& stack) {
    const CNorStack* object = GetStack(map, stack);
    const CFortification* city = object ? GetFortification(map, object->GetInside()) : nullptr;
    if (!city || object->GetInventory().GetItemCount() == 0) return;
    actions.StackExchangeItem(object->GetOwner(), stack, city->GetId(), object->GetInventory().GetItems());
}

void AiUpkeepPotions(INorvastObjectMap* map, IAiServerActions& actions, const CNorvastID& stack) {
    const CNorStack* object = GetStack(map, stack);
    if (!object || object->GetInventory().GetItemCount() == 0) return;
    const CNorvastID owner = object->GetOwner();
    const KyVector<CNorvastID> units = object->GetGroup().GetUnits();
    for (const CNorvastID& id : units) {
        // Each drink may take a potion away: the stack is read again for every unit.
        object = GetStack(map, stack);
        const CNorUnit* unit = GetUnit(map, id);
        if (!object || !unit) continue;
        CNorvastID potion;
        if (!unit->IsAlive()) {
            potion = UpkeepFirstOf(map, *object, LItemCategory::L_POTION_REVIVE);
        } else if (int64_t(unit->GetHitPoints()) * 4 < int64_t(unit->GetHitPointMax()) * 3) {
            potion = UpkeepFirstOf(map, *object, LItemCategory::L_POTION_HEAL);
        }
        if (!potion.IsEmpty()) actions.StackUsePotion(owner, id, stack, potion);
    }
}

void AiUpkeepHealRevive(INorvastObjectMap* map, IAiServerActions& actions, const CNorvastID& stack,
                        CCurrency& budget) {
    const CNorStack* object = GetStack(map, stack);
    if (!object || IsNeutralPlayer(object->GetOwner(), map)) return;
    const CNorvastID owner = object->GetOwner();
    const KyVector<CNorvastID> units = object->GetGroup().GetUnits();
    for (const CNorvastID& id : units) {
        const CNorUnit* unit = GetUnit(map, id);
        if (!unit || unit->IsAlive() || CheckReviveUnit(map, id, owner) != 0) continue;
        const int32_t gold = GetReviveCostGold(map, id);
        actions.StackReviveUnit(owner, stack, id);
        budget -= UpkeepGold(gold);
    }
    for (const CNorvastID& id : units) {
        const CNorUnit* unit = GetUnit(map, id);
        if (!unit || !unit->IsAlive() || unit->GetHitPoints() >= unit->GetHitPointMax() ||
            CheckHealUnit(map, id, owner) != 0)
            continue;
        // What the healing costs is known only before it is paid.
        const int32_t gold = GetHealCostGold(map, id, owner);
        actions.StackHealUnit(owner, stack, id);
        budget -= UpkeepGold(gold);
    }
}

void AiUpkeepReorder(INorvastObjectMap* map, IAiServerActions& actions, const CNorvastID& stack) {
    const CNorStack* object = GetStack(map, stack);
    if (!object || IsNeutralPlayer(object->GetOwner(), map)) return;
    if (object->IsInside())
        actions.StackReorderGarrison(object->GetOwner(), stack, object->GetInside());
    else if (!IsGroupArranged(map, stack, true))
        // The step runs each time the stack is chosen: a group that stands as the rules would arrange
        // it is not sent to the server again.
        actions.StackReorder(object->GetOwner(), stack);
}

void AiUpkeepEquipBest(INorvastObjectMap* map, IAiServerActions& actions, const CNorvastID& stack) {
    const CNorStack* object = GetStack(map, stack);
    if (!object || object->GetInventory().GetItemCount() == 0) return;
    const CNorvastID owner = object->GetOwner();
    // The leader's type is read again before each use: equipping or taking off an item rebuilds the
    // chain of modifiers the type is made of, and the type read before is then gone.
    const auto leaderType = [map, stack]() -> const IUsUnit* {
        const CNorStack* holder = GetStack(map, stack);
        const CNorUnit* unit = holder ? GetUnit(map, holder->GetLeader()) : nullptr;
        return unit ? unit->GetType() : nullptr;
    };
    // What each slot holds after this step's own changes, so that one item is never put into two
    // slots while the server has not answered yet.
    std::array<CNorvastID, CNorStack::kSlotCount> worn;
    for (int32_t slot = 0; slot < CNorStack::kSlotCount; ++slot)
        worn[size_t(slot)] = object->GetEquippedItem(slot);
    const auto isWorn = [&worn](const CNorvastID& item) {
        for (const CNorvastID& w : worn)
            if (w == item) return true;
        return false;
    };
    for (int32_t slot = 0; slot < CNorStack::kSlotCount; ++slot) {
        const CNorvastID& first = worn[CNorStack::kSlotBattle1];
        const IItem* firstType = first.IsEmpty() ? nullptr : UpkeepItemType(map, first);
        if (slot == CNorStack::kSlotBattle2 && first.IsEmpty()) continue;
        const LItemCategory* battle1 = firstType ? &firstType->GetCategory() : nullptr;
        CNorvastID& current = worn[size_t(slot)];
        int32_t best = AiItemScore(map, current, slot, leaderType(), battle1);
        if (!current.IsEmpty() && best == 0) {
            if (VisitorUnEquipItem(stack, slot, map, kVisitorApply)) current = CNorvastID();
        }
        object = GetStack(map, stack);
        if (!object) return;
        CNorvastID chosen;
        const IUsUnit* leader = leaderType();
        // Equal scores keep the first in inventory order.
        for (const CNorvastID& item : object->GetInventory().GetItems()) {
            if (isWorn(item) || object->IsItemEquipped(item)) continue;
            if (CheckEquipItem(map, item, stack, slot, true) != kItemRuleOk) continue;
            const int32_t score = AiItemScore(map, item, slot, leader, battle1);
            if (score > best) {
                best = score;
                chosen = item;
            }
        }
        if (chosen.IsEmpty()) continue;
        actions.StackEquipItem(owner, stack, stack, chosen, slot, true);
        current = chosen;
    }
}
