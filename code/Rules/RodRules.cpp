/*
 * Decides whether a stack may plant a rod on a cell or break a standing one, and carries out the
 * breaking. The planting checks look their objects up by id afresh and answer a code, so
 * CheckDropRod can run them in turn and hand on the first one that is not 0. Breaking has one
 * yes-or-no test, which ApplyBreakRod repeats inside its change batch before it spends the stack's
 * moves, shifts the relation and removes the rod.
 */
#include "Rules/RodRules.h"
#include "GlobalData/CCurrency.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalVariables.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"
#include "Rules/DiplomacyRules.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRod.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/CChangeBatch.h"
#include "ScenLib/RuinRodVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackVisitors.h"

namespace {

// The stack, when it has an owner that is no neutral player.
const CNorStack* RodRulesOwnedStack(const INorvastObjectMap* map, const CNorvastID& stack) {
    const CNorStack* object = GetStack(map, stack);
    if (!object || IsNeutralPlayer(object->GetOwner(), map)) return nullptr;
    return object;
}

// The ability is read from the leader's unit type. A missing leader, or a type without a leader
// view, counts as lacking it.
bool RodRulesLeaderPlantsRods(const INorvastObjectMap* map, const CNorStack& stack) {
    const CNorUnit* leader = GetUnit(map, stack.GetLeader());
    const IUsStackLeader* view = leader ? QueryIUsStackLeader(leader->GetType()) : nullptr;
    return view && view->HasAbility(LLeaderAbility::L_ROD);
}

bool RodRulesInsideMap(const INorvastObjectMap* map, const CKyPoint& cell) {
    const CNorvastMap* grid = GetNorvastMap(map);
    return grid && grid->IsInside(cell);
}

} // namespace

int32_t CheckRodPlanter(const INorvastObjectMap* map, const CNorvastID& stack, bool mustBeOutside) {
    const CNorStack* object = GetStack(map, stack);
    if (!object || !GetUnit(map, object->GetLeader())) return 1;
    if (!RodRulesLeaderPlantsRods(map, *object)) return 3;
    // The ability is tested before life and moves, so a dead leader that lacks L_ROD answers 3,
    // not 4.
    if (!object->IsLeaderAlive()) return 4;
    if (object->GetMove() == 0) return 10;
    if (mustBeOutside && object->IsInside()) return 2;
    return 0;
}

int32_t CheckRodCost(const INorvastObjectMap* map, const CNorvastID& player) {
    const CNorPlayer* object = GetPlayer(map, player);
    if (!object) return 1;
    const CGlobalData* globals = GlobalDataGet();
    const GlobalVariables* variables = globals ? globals->GetGlobalVariables() : nullptr;
    if (!variables || object->GetBank().IsLess(variables->RodCost())) return 5;
    return 0;
}

int32_t CheckRodPlace(const INorvastObjectMap* map, const CNorvastID& stack, const CKyPoint& cell) {
    const CNorStack* object = RodRulesOwnedStack(map, stack);
    if (!object) return 1;
    if (!RodRulesInsideMap(map, cell)) return 7;
    const CNorvastPlan* plan = GetNorvastPlan(map);
    if (!plan) return 7;
    // With the cell at (10, 10) a rod at (12, 8) refuses it and one at (13, 10) does not: the
    // positions of two rods must differ by three or more on at least one axis.
    for (int32_t dy = -2; dy <= 2; ++dy)
        for (int32_t dx = -2; dx <= 2; ++dx)
            if (!plan->GetObjectAt(CKyPoint(cell.x + dx, cell.y + dy), kIdTypeRod).IsEmpty()) return 9;
    if (!CheckScenarioVisitor<CVisitorCreateRod>(map, object->GetOwner(), cell)) return 7;
    return 0;
}

int32_t CheckRodAdjacent(const INorvastObjectMap* map, const CNorvastID& stack, const CKyPoint& cell) {
    const CNorStack* object = RodRulesOwnedStack(map, stack);
    if (!object) return 1;
    const CKyPoint& at = object->GetPosition();
    // Widened before subtracting, so coordinates far apart cannot overflow. From a stack at (5, 5)
    // the cell (6, 4) gives 1 and -1 and passes, while (7, 5) gives 2 and answers 6; the stack's
    // own cell passes.
    const int64_t dx = int64_t{cell.x} - at.x;
    const int64_t dy = int64_t{cell.y} - at.y;
    if (dx > 1 || dx < -1 || dy > 1 || dy < -1) return 6;
    return 0;
}

int32_t CheckRodTerrain(const INorvastObjectMap* map, const CNorvastID& player, const CKyPoint& cell) {
    const CNorvastMap* grid = GetNorvastMap(map);
    LTerrainCategory terrain;
    // Unknown terrain is no refusal here; CheckDropRod has already turned away a cell off the map
    // through CheckRodPlace.
    if (!grid || !grid->GetTerrain(terrain, cell, map)) return 0;
    const LRaceCategory race = TerrainToRaceCategory(terrain);
    if (IsNeutralRace(race)) return 0;
    const CNorPlayer* other = FindPlayerByRace(race, map);
    if (!other || other->GetId() == player) return 0;
    return ArePlayersAllied(map, player, other->GetId()) ? 8 : 0;
}

int32_t CheckDropRod(const INorvastObjectMap* map, const CNorvastID& stack, const CKyPoint& cell,
                     bool mustBeAdjacent) {
    const CNorStack* object = RodRulesOwnedStack(map, stack);
    if (!object) return 1;
    const CNorvastID owner = object->GetOwner();
    if (int32_t code = CheckRodPlanter(map, stack, true)) return code;
    if (int32_t code = CheckRodPlace(map, stack, cell)) return code;
    if (int32_t code = CheckRodTerrain(map, owner, cell)) return code;
    if (int32_t code = CheckRodCost(map, owner)) return code;
    if (mustBeAdjacent) return CheckRodAdjacent(map, stack, cell);
    return 0;
}

bool CanBreakRod(const INorvastObjectMap* map, const CNorvastID& stack, const CNorvastID& rod,
                 bool ignoreAlliance) {
    const CNorStack* object = GetStack(map, stack);
    const CNorRod* target = GetRod(map, rod);
    if (!object || !target || object->IsInside()) return false;
    if (!ignoreAlliance && ArePlayersAllied(map, object->GetOwner(), target->GetOwner())) return false;
    return RodRulesLeaderPlantsRods(map, *object);
}

bool ApplyBreakRod(INorvastObjectMap* map, const CNorvastID& stack, const CNorvastID& rod) {
    return RunAsOneChange(map, [&] {
        // The destruction is asked in check mode first, so a rod that cannot go is found out
        // before the moves and the relation are touched.
        if (!CanBreakRod(map, stack, rod, false) || !VisitorDestroyRod(rod, map, kVisitorCheck)) return false;
        const CNorStack* object = GetStack(map, stack);
        const CNorvastID breaker = object->GetOwner();
        // The amount is what the visitor takes off, so passing all the moves left leaves the stack
        // none.
        if (!VisitorChangeStackMoveAllowance(stack, object->GetMove(), map, kVisitorApply)) return false;
        // The relation step gets the rod by its id, so it has to run while the rod still exists.
        RodBreakRelation(map, breaker, rod);
        return VisitorDestroyRod(rod, map, kVisitorApply);
    });
}
