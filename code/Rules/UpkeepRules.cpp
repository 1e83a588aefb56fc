/*
 * Heals units, strips equipment and resets movement by passing identifiers to the scenario
 * visitors. The healing paths all end in HealByPercent, which alone decides whether a unit can be
 * healed and by how much; the group functions only choose units and percentages. The changing
 * functions run their bodies through RunAsOneChange, and these calls nest. Because a visitor may
 * change the objects it works on, identifiers are gathered first and objects are looked up again
 * after a change rather than kept by pointer.
 */
#include "Rules/UpkeepRules.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalVariables.h"
#include "GlobalData/IUsUnit.h"
#include "Rules/NobleRules.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/CChangeBatch.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/UnitVisitors.h"

namespace {

// Null without global data. Turn upkeep then goes on without the warrior bonus, while ruin
// regeneration does nothing.
const GlobalVariables* UpkeepVariables() {
    const CGlobalData* globals = GlobalDataGet();
    return globals ? globals->GetGlobalVariables() : nullptr;
}

// The identifiers of one type in map order, taken before anything changes.
KyVector<CNorvastID> UpkeepIdsOfType(const INorvastObjectMap* map, int type) {
    KyVector<CNorvastID> ids;
    for (iterator_omap it(map, type); !it.IsEnd(); it.Next())
        ids.push_back(*it.GetId());
    return ids;
}

void UpkeepUnequipAll(INorvastObjectMap* map, const CNorvastID& stackId) {
    for (int32_t slot = 0; slot < CNorStack::kSlotCount; ++slot) {
        // Looked up again for each slot, since taking off the previous item has changed the stack;
        // a missing stack makes the loop do nothing.
        const CNorStack* stack = GetStack(map, stackId);
        if (stack && !stack->GetEquippedItem(slot).IsEmpty())
            VisitorUnEquipItem(stackId, slot, map, kVisitorApply);
    }
}

} // namespace

bool HealByPercent(INorvastObjectMap* map, const CNorvastID& unitId, const CPercent& percent) {
    return RunAsOneChange(map, [&] {
        const CNorUnit* unit = GetUnit(map, unitId);
        // The hit-point visitor accepts a dead unit and leaves it dead: it is refused here instead.
        if (!unit || !unit->IsAlive()) return false;
        const int32_t maximum = unit->GetHitPointMax();
        if (unit->GetHitPoints() >= maximum) return true;
        // A share of the maximum, not of the missing hit points: a unit at 90 of 100 healed by 20
        // percent asks for 20 and relies on the visitor to stop at 100.
        const int32_t amount = percent.Of(maximum);
        if (amount <= 0) return true;
        return VisitorChangeUnitHP(unitId, amount, map, kVisitorApply);
    });
}

void HealGroupByPercent(INorvastObjectMap* map, const CNorUnitGroup& group, const CPercent& percent) {
    RunAsOneChange(map, [&] {
        // A copy: the visitors may change the group's holder.
        const KyVector<CNorvastID> units = group.GetUnits();
        // Results are ignored on purpose of the loop: a dead or missing unit is refused and the
        // rest are still healed.
        for (const CNorvastID& unit : units)
            HealByPercent(map, unit, percent);
    });
}

void HealGroupByRegen(INorvastObjectMap* map, const CPercent& extra, const CNorUnitGroup& group) {
    RunAsOneChange(map, [&] {
        const KyVector<CNorvastID> units = group.GetUnits();
        for (const CNorvastID& unitId : units) {
            const CNorUnit* unit = GetUnit(map, unitId);
            const IUsSoldier* soldier = unit ? QueryIUsSoldier(unit->GetType()) : nullptr;
            if (!soldier) continue;
            // Both percentages are added before one heal: a regeneration of 10 with an extra of 15
            // heals 25 percent of the maximum.
            HealByPercent(map, unitId, CPercent(soldier->GetRegen().Get() + extra.Get()));
        }
    });
}

bool ApplyPlayerTurnUpkeep(INorvastObjectMap* map, const CNorvastID& player) {
    return RunAsOneChange(map, [&] {
        const CNorPlayer* owner = GetPlayer(map, player);
        // The empty identifier passes with a null owner, so everything below that reads the owner
        // must test it first; the extra then stays 0.
        if (!player.IsEmpty() && !owner) return false;
        CPercent extra(0);
        const GlobalVariables* variables = UpkeepVariables();
        if (owner && variables && !IsNeutralPlayer(player, map) && !owner->IsCaptured()) {
            const LLordCategory lord = owner->GetLordCategory();
            if (lord.IsResolved() && lord == LLordCategory::L_WARRIOR)
                extra = variables->WarriorRegeneration();
        }
        for (const CNorvastID& stackId : UpkeepIdsOfType(map, kIdTypeStack)) {
            const CNorStack* stack = GetStack(map, stackId);
            if (!stack || stack->GetOwner() != player) continue;
            // A riot holds back only the healing; the equipment and movement steps below still run
            // for this stack.
            if (!(stack->IsInside() && IsRioting(map, stack->GetInside())))
                HealGroupByRegen(map, extra, stack->GetGroup());
            // Healing went through visitors, so the earlier pointer is not used again; the same
            // holds after the equipment comes off.
            stack = GetStack(map, stackId);
            if (stack && !stack->IsLeaderAlive()) UpkeepUnequipAll(map, stackId);
            stack = GetStack(map, stackId);
            // The visitor subtracts the amount it is given, so a negative one refills: with 5
            // moves left and a leader value of 20 it gets -15 and the stack ends at 20. The value
            // is read after any unequipping.
            if (stack)
                VisitorChangeStackMoveAllowance(stackId, stack->GetMove() - stack->GetLeaderValue(map), map,
                                                kVisitorApply);
        }
        for (const CNorvastID& fortificationId : UpkeepIdsOfType(map, kIdTypeFortification)) {
            const CFortification* fortification = GetFortification(map, fortificationId);
            if (!fortification || fortification->GetOwner() != player || IsRioting(map, fortificationId))
                continue;
            HealGroupByRegen(map, extra, fortification->GetGroup());
        }
        return true;
    });
}

bool ApplyCityHealing(INorvastObjectMap* map, const CNorvastID& fortificationId) {
    return RunAsOneChange(map, [&] {
        const CFortification* fortification = GetFortification(map, fortificationId);
        if (!fortification || IsRioting(map, fortificationId)) return false;
        // Taken once, before any healing, so the visiting stack and the garrison get the same
        // percentage.
        const CPercent percent(fortification->GetRegeneration(map));
        if (const CNorStack* inside = GetStack(map, fortification->GetVisitingStack()))
            HealGroupByPercent(map, inside->GetGroup(), percent);
        // Fetched anew because healing the visiting stack may have changed the fortification.
        if ((fortification = GetFortification(map, fortificationId)))
            HealGroupByPercent(map, fortification->GetGroup(), percent);
        return true;
    });
}

void ApplyRuinRegeneration(INorvastObjectMap* map) {
    RunAsOneChange(map, [&] {
        const GlobalVariables* variables = UpkeepVariables();
        if (!variables) return;
        for (const CNorvastID& ruinId : UpkeepIdsOfType(map, kIdTypeRuin))
            if (const CNorRuin* ruin = GetRuin(map, ruinId))
                HealGroupByPercent(map, ruin->GetGroup(), variables->RuinRegeneration());
    });
}

void RestoreAfterScenario(INorvastObjectMap* map) {
    RunAsOneChange(map, [&] {
        // Items first: an item that raises its wearer's maximum would otherwise leave a unit healed to
        // that maximum above its own once the item comes off.
        for (const CNorvastID& stackId : UpkeepIdsOfType(map, kIdTypeStack))
            UpkeepUnequipAll(map, stackId);
        for (const CNorvastID& unitId : UpkeepIdsOfType(map, kIdTypeUnit)) {
            const CNorUnit* unit = GetUnit(map, unitId);
            if (!unit) continue;
            // Reviving must come first, as HealByPercent refuses a dead unit and would leave it
            // unhealed.
            if (!unit->IsAlive()) VisitorReviveUnit(unitId, map, kVisitorApply);
            HealByPercent(map, unitId, CPercent(100));
        }
    });
}

void CollectExpiredSummons(const INorvastObjectMap* map, const CNorvastID& player, int32_t turn,
                           KyVector<CNorvastID>& stacks) {
    // Nothing is changed here, so the map can be walked directly without first copying the
    // identifiers.
    for (iterator_omap it(map, kIdTypeStack); !it.IsEnd(); it.Next()) {
        const CNorStack* stack = GetStack(map, *it.GetId());
        // The test for an empty group also guards the front() call below.
        if (!stack || stack->GetOwner() != player || stack->GetGroup().GetUnits().empty()) continue;
        const CNorUnit* leader = GetUnit(map, stack->GetLeader());
        const IUsSummon* summon = leader ? CastToIUsSummon(leader->GetType()) : nullptr;
        const CNorUnit* first = GetUnit(map, stack->GetGroup().GetUnits().front());
        // The lifetime comes from the leader's type but the creation turn from the group's first
        // unit, which need not be the leader. Created on turn 5 with a lifetime of 3, the stack is
        // listed from turn 8 on, not on turn 7.
        if (summon && first && turn >= first->GetCreationTurn().Get() + summon->GetLifeTime())
            stacks.push_back(stack->GetId());
    }
}

int32_t GetHalfLeaderMovement(const INorvastObjectMap* map, const CNorvastID& stackId) {
    const CNorStack* stack = GetStack(map, stackId);
    const CNorUnit* leader = stack ? GetUnit(map, stack->GetLeader()) : nullptr;
    const IUsStackLeader* view = leader ? QueryIUsStackLeader(leader->GetType()) : nullptr;
    // Adding 1 before the integer division rounds up: 7 gives 4 and 6 gives 3. The movement is
    // read from the leader's type, not from the stack's leader value that turn upkeep uses.
    return view ? (view->GetMovement() + 1) / 2 : 0;
}
