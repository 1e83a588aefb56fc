/*
 * Turns the id of a unit or an item into the attacks it brings to battle, and screens targets for
 * an action. A unit's attacks are built into a list on each call, and the lookup, count and kind
 * functions all work from that list, numbering its entries from 1. An item stands for one attack
 * at most, whatever number is passed. Attacks granted by artifacts depend on the unit's holder,
 * which a per-thread memo keeps to spare repeated searches of the map. The target check stands
 * apart: it tests battle statuses first and leaves the last word to the action.
 */
#include "BattleRecord/BatAttackLists.h"

#include "BattleRecord/BatActionCodes.h"
#include "BattleRecord/CBatPositionId.h"
#include "BattleRecord/CBattleState.h"
#include "BattleRecord/IBatAttack.h"
#include "GlobalData/AttackClassTraits.h"
#include "GlobalData/CAttackTable.h"
#include "GlobalData/CItemBase.h"
#include "GlobalData/IAttack.h"
#include "GlobalData/IItem.h"
#include "GlobalData/IUsUnit.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/UnitGroupHolders.h"

#include <array>

namespace {

// A shape-changing attack stands for its alternative; one whose alternative is missing stays.
const IAttack* BatAttackListsReplaced(const IAttack* attack) {
    if (!attack) return nullptr;
    if (!AttackClassChangesShape(attack->GetAttackClass())) return attack;
    const IAttack* alternative = FindGlobalAttack(attack->GetAltAttackId());
    // Only one step is taken: the alternative is not tested for changing shape in its turn.
    // Falling back to the original keeps the list the same length with or without alternatives, so
    // a number names the same entry in both.
    return alternative ? alternative : attack;
}

const IAttack* BatAttackListsArtifactAttack(const INorvastObjectMap* map, const CNorStack& stack,
                                            int32_t slot) {
    const CNorItem* item = GetItem(map, stack.GetEquippedItem(slot));
    const IItemExEquipment* equipment =
        item ? QueryIItemExEquipment(FindItemType(item->GetItemType())) : nullptr;
    return equipment ? FindGlobalAttack(equipment->GetAttackId()) : nullptr;
}

const IItem* BatAttackListsItemType(const INorvastObjectMap* map, const CNorvastID& owner) {
    if (owner.GetType() != kIdTypeItem) return nullptr;
    const CNorItem* item = GetItem(map, owner);
    return item ? FindItemType(item->GetItemType()) : nullptr;
}

// Tested before the cast to CItemBattle, so a potion yields no attack whatever class its type has.
bool BatAttackListsIsPotion(const IItem& type) {
    const LItemCategory& c = type.GetCategory();
    return c == LItemCategory::L_POTION_BOOST || c == LItemCategory::L_POTION_HEAL ||
           c == LItemCategory::L_POTION_REVIVE || c == LItemCategory::L_POTION_PERMANENT;
}

const IAttack* BatAttackListsOwnerAttack(const INorvastObjectMap* map, const CNorvastID& owner, int n,
                                         bool withAlternatives) {
    if (owner.GetType() == kIdTypeUnit) {
        std::vector<CBatAttackEntry> list;
        GetUnitAttackList(map, owner, withAlternatives, list);
        // Numbers start at 1, and what they reach depends on the unit: with a second attack and
        // one artifact, 3 is the artifact's attack; without the second attack, 2 is.
        if (n < 1 || n > static_cast<int>(list.size())) return nullptr;
        return list[n - 1].attack;
    }
    const IItem* type = BatAttackListsItemType(map, owner);
    if (!type || BatAttackListsIsPotion(*type)) return nullptr;
    const auto* battleItem = dynamic_cast<const CItemBattle*>(type);
    return battleItem ? FindGlobalAttack(battleItem->GetAttackId()) : nullptr;
}

// The holders of the units last asked about on this thread, for the map asked about last. A battle
// asks for the same units' lists many times over, and a search walks every stack of the map.
struct BatAttackListsHolderMemo {
    struct Entry {
        CNorvastID unit;
        CNorvastID holder;
    };
    const INorvastObjectMap* map = nullptr;
    // A unit's slot is its raw id modulo 256, so ids 5 and 261 share slot 5 and the later one
    // replaces the earlier.
    std::array<Entry, 256> entries;
};
thread_local BatAttackListsHolderMemo g_batAttackListsHolders;

// The unit's holder as FindUnitHolder finds it, cast as CastUnitGroupHolder casts it. A remembered
// holder is given again only while it exists and its group lists the unit: a unit is listed by one
// group at most, so it is then the holder a search would find. After any change that breaks that (the
// unit moved to another holder, its holder destroyed, a change rolled back) the map is searched again.
bool BatAttackListsHolder(const INorvastObjectMap* map, const CNorvastID& unit, CNorStack*& stack,
                          CFortification*& fortification, CNorRuin*& ruin) {
    BatAttackListsHolderMemo& memo = g_batAttackListsHolders;
    // The map is known by its address alone; the pointer kept here is compared, never followed.
    if (memo.map != map) {
        memo.entries.fill({});
        memo.map = map;
    }
    BatAttackListsHolderMemo::Entry& entry = memo.entries[unit.GetRaw() % memo.entries.size()];
    if (entry.unit == unit && CastUnitGroupHolder(map, entry.holder, stack, fortification, ruin)) {
        const CNorUnitGroup* group = nullptr;
        // A successful cast must have set one of the three pointers, as the last branch uses the
        // ruin without testing it.
        if (stack)
            group = &stack->GetGroup();
        else if (fortification)
            group = &fortification->GetGroup();
        else
            group = &ruin->GetGroup();
        if (group->HasUnit(unit)) return true;
    }
    const CNorvastID holder = FindUnitHolder(map, unit);
    // A failed search is not remembered, so a unit without a holder is searched for on every call.
    // The pointers are meaningful only when true is returned.
    if (!CastUnitGroupHolder(map, holder, stack, fortification, ruin)) return false;
    entry = {unit, holder};
    return true;
}

} // namespace

void GetUnitAttackList(const INorvastObjectMap* map, const CNorvastID& unit, bool withAlternatives,
                       std::vector<CBatAttackEntry>& list) {
    // Cleared before any check, so each early return below leaves an empty list, not the caller's
    // old entries.
    list.clear();
    const CNorUnit* object = unit.GetType() == kIdTypeUnit ? GetUnit(map, unit) : nullptr;
    const IUsSoldier* soldier = object ? QueryIUsSoldier(object->GetType()) : nullptr;
    if (!soldier) return;
    const IAttack* first = soldier->GetAttack();
    const IAttack* second = soldier->GetAttack2();
    if (withAlternatives) {
        first = BatAttackListsReplaced(first);
        second = BatAttackListsReplaced(second);
    }
    // Every soldier type has an attack 1; one without it has no list to speak of.
    if (!first) return;
    list.push_back({first, kBatAttackEntryFirst});
    if (second) list.push_back({second, kBatAttackEntrySecond});

    CNorStack* stack = nullptr;
    CFortification* fortification = nullptr;
    CNorRuin* ruin = nullptr;
    // Only the leader of a stack goes on to the artifacts. Other members, and units held by a
    // fortification or a ruin, end with their own attacks.
    if (!BatAttackListsHolder(map, unit, stack, fortification, ruin) || !stack || stack->GetLeader() != unit)
        return;
    // An empty slot leaves no gap, so the second artifact's attack may directly follow the unit's
    // own. These attacks are added as they are, even when alternatives are asked for.
    for (int32_t slot : {CNorStack::kSlotArtifact1, CNorStack::kSlotArtifact2})
        if (const IAttack* granted = BatAttackListsArtifactAttack(map, *stack, slot))
            list.push_back({granted, kBatAttackEntryArtifact});
}

const IAttack* GetOwnerAttack(const INorvastObjectMap* map, const CNorvastID& owner, int n) {
    return BatAttackListsOwnerAttack(map, owner, n, true);
}

const IAttack* GetOwnerAttackRaw(const INorvastObjectMap* map, const CNorvastID& owner, int n) {
    return BatAttackListsOwnerAttack(map, owner, n, false);
}

int CountOwnerAttacks(const INorvastObjectMap* map, const CNorvastID& owner, int actionKind) {
    if (owner.GetType() == kIdTypeUnit) {
        if (!GetUnit(map, owner)) return 0;
        // Any other action counts once for an existing unit, even if its attack list is empty.
        if (actionKind != kBatActionAttack) return 1;
        std::vector<CBatAttackEntry> list;
        GetUnitAttackList(map, owner, true, list);
        return static_cast<int>(list.size());
    }
    // An existing item counts as one even where GetOwnerAttack gives null for it, as with a
    // potion.
    return owner.GetType() == kIdTypeItem && GetItem(map, owner) ? 1 : 0;
}

int GetOwnerAttackKind(const INorvastObjectMap* map, const CNorvastID& owner, int n) {
    if (owner.GetType() == kIdTypeUnit) {
        std::vector<CBatAttackEntry> list;
        GetUnitAttackList(map, owner, true, list);
        if (n < 1 || n > static_cast<int>(list.size())) return kBatAttackEntryNone;
        return list[n - 1].kind;
    }
    return owner.GetType() == kIdTypeItem && GetItem(map, owner) ? kBatAttackEntryItem : kBatAttackEntryNone;
}

bool CanTargetUnit(const INorvastObjectMap* map, const CBattleState& battle, IBatAttack& action,
                   const CNorvastID& id) {
    const bool reviveItem = action.IsReviveItem(battle, map);
    const bool revive = action.IsRevive(battle);
    const bool heal = action.IsHeal(battle);
    const bool doppelganger = action.IsDoppelganger(battle);
    const bool summon = action.IsSummon(battle);
    // A position id skips the status checks, which need a unit in the record, and goes straight to
    // the action.
    if (!CBatPositionId::IsPositionId(id)) {
        if (!battle.HasUnit(id) || !battle.IsUnitActive(id)) return false;
        if (battle.HasStatus(id, CBattleState::kStatusUnsummoned)) return false;
        // A dead unit is refused for a plain attack but passes here for a heal or a revival; the
        // action still decides below.
        if (!(reviveItem || revive || heal || doppelganger || summon) &&
            (battle.HasStatus(id, CBattleState::kStatusDead) ||
             battle.HasStatus(id, CBattleState::kStatusDeathCounted)))
            return false;
        // Only a summon may go on to a unit that has retreated, while the unsummoned and kept-out
        // checks exempt no action.
        if (!summon && battle.HasStatus(id, CBattleState::kStatusRetreated)) return false;
        if (battle.HasStatus(id, CBattleState::kStatusKeptOut)) return false;
    }
    return action.IsValidTarget(map, battle, id);
}
