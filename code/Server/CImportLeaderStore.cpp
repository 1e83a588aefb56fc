/*
 * Checks a leader received in a lobby message and later builds him in a player's capital.
 * FromMessage copies the fields and tests them against the global data, so the leader type,
 * abilities and items are known before a map is involved. Place then works as one batch of visitor
 * calls: it creates a stack or takes over the visiting one through MakeRoom, sets name, abilities
 * and experience, and lets Equip add the items. Since visitors change the map, objects are looked
 * up again by id between steps instead of keeping old pointers.
 */
#include "Server/CImportLeaderStore.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/CUnitGenerator.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/GlobalVariables.h"
#include "GlobalData/IItem.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/TLordType.h"
#include "Protocol/LobbyMsgs.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorInventory.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/CChangeBatch.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/UnitGroupVisitors.h"
#include "ScenLib/UnitVisitors.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace {

// Some lord of the global data offers the modifier as a leader ability.
bool IsLeaderAbility(const CNorvastID& modifier) {
    // Without global data or lords no modifier counts as an ability, so an import with upgrades is
    // then refused.
    const CGlobalData* globals = GlobalDataGet();
    const CGlobalObjectTable* lords = globals ? globals->GetLords() : nullptr;
    if (!lords) return false;
    for (const auto& pair : *lords) {
        const auto* lord = dynamic_cast<const TLordType*>(pair.second);
        const CLordLeaderUpg* list = lord ? lord->GetLeaderUpgrades() : nullptr;
        if (list && list->Find(modifier)) return true;
    }
    return false;
}

int32_t ImportTalismanCharges() {
    const CGlobalData* globals = GlobalDataGet();
    const GlobalVariables* variables = globals ? globals->GetGlobalVariables() : nullptr;
    // Missing variables give 0, which refuses a talisman with charges but still admits one
    // without.
    return variables ? variables->TalismanCharges() : 0;
}

// Returns the text of the first broken bound, or an empty string when all items pass; an empty
// list passes too.
std::string CheckImportItems(const KyVector<ImportedLeaderItem>& items) {
    std::set<int32_t> slots;
    for (const ImportedLeaderItem& item : items) {
        // The range is tested first because SlotAcceptsCategory below is asked about this slot.
        if (item.slot < 0 || item.slot >= CNorStack::kSlotCount) return "an item slot outside 0..6";
        if (!slots.insert(item.slot).second) return "two items in one slot";
        const IItem* type = FindItemType(item.itemType);
        if (!type) return "an unknown item type";
        if (!CNorStack::SlotAcceptsCategory(item.slot, type->GetCategory()))
            return "an item its slot does not take";
        // Items other than talismans have a limit of 0, so a sword with 1 charge is refused.
        const int32_t most = type->GetCategory() == LItemCategory::L_TALISMAN ? ImportTalismanCharges() : 0;
        if (item.charges < 0 || item.charges > most) return "talisman charges the item cannot hold";
    }
    return std::string();
}

} // namespace

CImportLeaderStore::~CImportLeaderStore() = default;

CNorvastID CImportLeaderStore::LeaderType() const {
    const CGlobalData* globals = GlobalDataGet();
    const IUnitGenerator* generator = globals ? globals->GetUnitGenerator() : nullptr;
    if (!generator || unitType.IsEmpty()) return CNorvastID();
    // The order matters: the generator names the id for base type and level, generates the unit
    // under that id, and only then is the type looked up in the global data. A type that is no
    // stack leader counts as none.
    const CNorvastID type = generator->GetGeneratedUnitId(unitType, level);
    if (type.IsEmpty() || !generator->GenerateUnit(type)) return CNorvastID();
    return QueryIUsStackLeader(FindGlobalUnitType(type)) ? type : CNorvastID();
}

std::unique_ptr<CImportLeaderStore> CImportLeaderStore::FromMessage(const CImportLeaderMsg& msg,
                                                                    std::string& error) {
    error.clear();
    if (!msg.present) {
        error = "no leader";
        return nullptr;
    }
    auto store = std::make_unique<CImportLeaderStore>();
    store->name = msg.name;
    store->race = msg.race;
    store->unitType = msg.baseType;
    store->level = msg.level;
    store->experience = msg.experience;
    store->unitAllowance = msg.room;
    store->upgrades = msg.upgrades;
    for (const CImportedLeaderItem& item : msg.items)
        store->items.push_back({item.slot, item.itemType, item.charges});
    store->battleCount = msg.battleCount;
    store->upgradeCount = msg.upgradeCount;

    const CNorvastID type = store->LeaderType();
    const IUsSoldier* soldier = type.IsEmpty() ? nullptr : QueryIUsSoldier(FindGlobalUnitType(type));
    // The chain stops at the first broken bound. The type comes first because the experience test
    // reads the soldier. A next-level value below 0 is taken as 0, leaving 0 as the only
    // experience allowed. Duplicate upgrades show by size: three entries with two alike make a set
    // of two.
    if (!soldier)
        error = "no stack leader type at that level";
    else if (store->experience < 0 || store->experience > std::max(0, soldier->GetXpNext()))
        error = "experience outside 0..the next level";
    else if (store->unitAllowance < 0 || store->unitAllowance > kMaxUnitAllowance)
        error = "a unit allowance outside 0..5";
    else if (!std::all_of(store->upgrades.begin(), store->upgrades.end(), IsLeaderAbility))
        error = "an upgrade that is no leader ability";
    else if (std::set<CNorvastID>(store->upgrades.begin(), store->upgrades.end()).size() !=
             store->upgrades.size())
        error = "an upgrade listed twice";
    else if (store->battleCount < 0 || store->upgradeCount < 0)
        error = "a negative count";
    else if (store->name.size() > size_t(CNorUnit::kMaxNameLength))
        error = "a name longer than its field";
    else
        error = CheckImportItems(store->items);
    if (!error.empty()) return nullptr;
    return store;
}

bool CImportLeaderStore::MakeRoom(INorvastObjectMap& map, const CNorvastID& stackId,
                                  const CNorvastID& capitalId) const {
    const CNorStack* stack = GetStack(&map, stackId);
    const CFortification* capital = GetFortification(&map, capitalId);
    if (!stack || !capital) return false;
    // The count n includes the leader, and k is the number of others that may stay, so n - k - 1
    // units must go. With n = 5 and k = 1 that is 3; with n = 2 and k = 3 it is -2, and neither
    // the removal nor the move below does anything.
    const int32_t n = stack->GetGroup().GetUnitCount();
    const int32_t k = unitAllowance;
    const int32_t needed = n - k - 1;
    const int32_t free = std::max(0, capital->GetGroup().FreeCapacity(&map));
    if (free < needed) {
        std::vector<std::pair<CNorvastID, CNorvastID>> units;
        for (const CNorvastID& unit : stack->GetGroup().GetUnits())
            units.emplace_back(unit, stackId);
        for (const CNorvastID& unit : capital->GetGroup().GetUnits())
            units.emplace_back(unit, capitalId);
        // The sort is stable and the stack was listed first, so among units of equal experience
        // those of the stack leave before those of the garrison.
        std::stable_sort(units.begin(), units.end(), [&](const auto& a, const auto& b) {
            const CNorUnit* ua = GetUnit(&map, a.first);
            const CNorUnit* ub = GetUnit(&map, b.first);
            return (ua ? ua->GetExperience() : 0) < (ub ? ub->GetExperience() : 0);
        });
        // This is the shortfall, needed minus free: with n = 5, k = 1 and one free place, 5 - 1 -
        // 1 - 1 = 2 units leave. A unit taken from the stack lowers the need, one taken from the
        // garrison adds room, so either kind helps close the gap.
        const int32_t leaving = std::min<int32_t>(n - k - free - 1, int32_t(units.size()));
        for (int32_t i = 0; i < leaving; ++i)
            if (!VisitorRmvUnitFromGroup(units[size_t(i)].first, units[size_t(i)].second, true, false, &map,
                                         kVisitorApply))
                return false;
    }
    // The removals may have taken units from the stack, so it is fetched and counted again. If
    // both of the two came from it, m is 3 and, with k = 1, one unit is left to move.
    stack = GetStack(&map, stackId);
    if (!stack) return false;
    const int32_t m = stack->GetGroup().GetUnitCount();
    int32_t j = 0;
    for (int32_t moved = 0; moved < m - k - 1; ++moved) {
        stack = GetStack(&map, stackId);
        capital = GetFortification(&map, capitalId);
        if (!stack || !capital) return false;
        // The next place that holds a unit other than the leader.
        while (j < CNorUnitGroup::kPlaceCount &&
               (stack->GetGroup().GetUnitIdByPosition(j).IsEmpty() ||
                stack->GetGroup().GetUnitIdByPosition(j) == stack->GetLeader()))
            ++j;
        int32_t place = 0;
        while (place < CNorUnitGroup::kPlaceCount &&
               !capital->GetGroup().GetUnitIdByPosition(place).IsEmpty())
            ++place;
        // No free garrison place left, or no unit left to move: refused.
        if (j >= CNorUnitGroup::kPlaceCount || place >= CNorUnitGroup::kPlaceCount) return false;
        // The garrison place is empty, so the swap amounts to a move. The search position j is
        // kept between passes and only goes forward, so places already handled are not visited
        // again.
        if (!VisitorSwapUnitPosition(j, stackId, place, capitalId, &map, kVisitorApply)) return false;
        ++j;
    }
    return true;
}

bool CImportLeaderStore::Equip(INorvastObjectMap& map, const CNorvastID& stackId) const {
    for (const ImportedLeaderItem& item : items) {
        if (!VisitorCreateItem(stackId, item.itemType, &map, kVisitorApply)) return false;
        // The new item's id is read from the end of the inventory, which relies on creation
        // appending it there. It has to be read before another item is created.
        const CNorStack* stack = GetStack(&map, stackId);
        if (!stack || stack->GetInventory().GetItems().empty()) return false;
        const CNorvastID created = stack->GetInventory().GetItems().back();
        if (item.charges > 0 && !VisitorSetTalismanCharge(created, item.charges, &map, kVisitorApply))
            return false;
        // A stack that was already in the capital may wear something in this slot; that is taken
        // off first to make way.
        if (!stack->GetSlot(item.slot).IsEmpty() &&
            !VisitorUnEquipItem(stackId, item.slot, &map, kVisitorApply))
            return false;
        if (!VisitorEquipItem(stackId, created, item.slot, &map, kVisitorApply)) return false;
    }
    return true;
}

bool CImportLeaderStore::Place(const CNorvastID& player, INorvastObjectMap& map) const {
    const CFortification* capital = GetPlayerCapital(player, &map);
    // The capital and the leader type are settled before the batch opens, so a missing one returns
    // false with no change begun.
    const CNorvastID type = LeaderType();
    if (!capital || type.IsEmpty()) return false;
    const CNorvastID capitalId = capital->GetId();
    const CScenarioInfo* info = GetScenarioInfo(&map);
    const int32_t turn = info ? info->GetCurrentTurn().Get() : 0;
    // A false from the lambda rejects the whole batch, which is why the steps return at once and
    // do no undoing of their own.
    return RunAsOneChange(&map, [&] {
        if (capital->GetVisitingStack().IsEmpty()) {
            if (!VisitorCreateStackInside(type, capitalId, turn, &map, kVisitorApply)) return false;
        } else {
            const CNorvastID held = capital->GetVisitingStack();
            // Room is made while the old leader still heads the stack, since MakeRoom uses him to
            // tell which unit must not be moved; only then is he replaced.
            if (!MakeRoom(map, held, capitalId) || !VisitorChangeStackLeader(held, type, &map, kVisitorApply))
                return false;
        }
        // Both branches end with a stack visiting the capital, so its id and leader are read here
        // from the current map.
        const CFortification* now = GetFortification(&map, capitalId);
        const CNorvastID stackId = now ? now->GetVisitingStack() : CNorvastID();
        const CNorStack* stack = GetStack(&map, stackId);
        if (!stack) return false;
        const CNorvastID leader = stack->GetLeader();
        if (!VisitorChangeUnitName(leader, name.c_str(), &map, kVisitorApply)) return false;
        for (const CNorvastID& upgrade : upgrades)
            if (!VisitorLeaderUpgrade(stackId, upgrade, true, &map, kVisitorApply)) return false;
        const CNorUnit* unit = GetUnit(&map, leader);
        // The visitor takes a difference: a stored experience of 300 on a unit that has 100 passes
        // 200. The unit is read after the upgrades, so what they change is included.
        if (!unit || !VisitorChangeUnitXP(leader, experience - unit->GetExperience(), &map, kVisitorApply))
            return false;
        if (!Equip(map, stackId) || !VisitorSetStackBattleNumber(stackId, battleCount, &map, kVisitorApply))
            return false;
        stack = GetStack(&map, stackId);
        // The count is compared after the upgrades were applied, and set only when it differs from
        // the stored one. The results of this call and the next do not decide whether the import
        // succeeds.
        if (stack && stack->GetUpgradeCount() != upgradeCount)
            VisitorLeaderUpgradeCount(stackId, upgradeCount, &map, kVisitorApply);
        VisitorChangeStackCreationLevel(stackId, 1, &map, kVisitorApply);
        return true;
    });
}
