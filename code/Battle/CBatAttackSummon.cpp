/*
 * Puts summoned units into the actor's group during a battle and takes them out again. A target is
 * either a position id or a unit id, and both are resolved to a cell number before anything is
 * placed. Cells form pairs of an even front and an odd back cell; a large unit fills both and is
 * placed by the even one. OnHit changes the scenario group first and the battle state after it,
 * and undoes its steps when one fails. Displaced units keep an inactive entry in the battle state,
 * which the queued unsummon effect relies on to bring them back.
 */
#include "Battle/CBatAttackSummon.h"

#include "Battle/CBatAttackTransform.h"

#include "BattleRecord/BatAttackLists.h"
#include "BattleRecord/BattleRandom.h"
#include "BattleRecord/CBatActionResult.h"
#include "BattleRecord/CBatPositionId.h"
#include "BattleRecord/CBattleState.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/CUnitTransformation.h"
#include "GlobalData/IAttack.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/UnitGroupVisitors.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

bool BatAttackSummonIsPosition(int position) {
    return position >= 0 && position < CBattleState::kPositionCount;
}

// Cells 4 and 5 are each other's partner. The position must already be valid: -1 would give -2.
int BatAttackSummonPartner(int position) {
    return position % 2 == 0 ? position + 1 : position - 1;
}

// Null for an empty type, which is how OnHit learns that no type could be chosen.
const IUsSoldier* BatAttackSummonTypeSoldier(const CNorvastID& type) {
    return type.IsEmpty() ? nullptr : QueryIUsSoldier(FindGlobalUnitType(type));
}

// The position the target stands for in the group: a position id's own, else the unit's place; -1
// when neither.
int BatAttackSummonPosition(const CNorUnitGroup& group, const CNorvastID& target) {
    if (CBatPositionId::IsPositionId(target)) {
        const int position = CBatPositionId(target).GetPosition();
        return BatAttackSummonIsPosition(position) ? position : -1;
    }
    const int position = group.GetUnitPosition(target);
    return BatAttackSummonIsPosition(position) ? position : -1;
}

// Distance between two cells of one group on the battlefield grid: columns by line (back line odd),
// rows by position / 2.
int BatAttackSummonDistance(int from, int to) {
    const int fromColumn = from % 2 == 1 ? 0 : 1;
    const int toColumn = to % 2 == 1 ? 0 : 1;
    const int dc = std::abs(fromColumn - toColumn);
    const int dr = std::abs(from / 2 - to / 2);
    // The integer division makes the next cell in the same line the nearest. From cell 0, cell 2
    // gives 1 / 2 = 0, cells 1, 3 and 4 give 2 / 2, 3 / 2 and 2 / 2, which are all 1, and cell 5
    // gives 4 / 2 = 2.
    return (dr + 2 * dc) / 2;
}

// Puts units taken out of the group back on the places they had and shows their battle entries again.
struct BatAttackSummonTaken {
    CNorvastID unit;
    int position;
};

void BatAttackSummonPutBack(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& group,
                            const std::vector<BatAttackSummonTaken>& taken) {
    for (const BatAttackSummonTaken& entry : taken) {
        VisitorReinsertUnitIntoGroup(group, entry.unit, entry.position, map, kVisitorApply);
        battle.SetUnitActive(entry.unit, true);
    }
}

// Whether every cell the unit needs at `position` (both of the pair for a large unit) is empty.
bool BatAttackSummonCellsFree(const INorvastObjectMap* map, const CNorUnitGroup& group,
                              const CNorvastID& unit, int position) {
    if (!group.GetUnitIdByPosition(position).IsEmpty()) return false;
    return !IsBigUnitType(GetUnitTypeIdOf(map, unit)) ||
           group.GetUnitIdByPosition(BatAttackSummonPartner(position)).IsEmpty();
}

} // namespace

CNorvastID ChooseSummonType(const INorvastObjectMap* map, const CNorvastID& attack, const CNorvastID& group,
                            const CNorvastID& target, bool partnerFree) {
    const CNorUnitGroup* units = GetUnitGroupOf(map, group);
    int p = units ? BatAttackSummonPosition(*units, target) : -1;
    // A missing group also ends here, since it leaves p at -1, so units can be used freely below.
    if (p < 0) return CNorvastID();
    const CNorvastID here = units->GetUnitIdByPosition(p);
    const CNorvastID partner = units->GetUnitIdByPosition(BatAttackSummonPartner(p));
    // The ids are equal when both cells are empty and when one large unit holds both. Otherwise
    // partnerFree carries the caller's finding that the other cell is empty or can be cleared.
    const bool room = here == partner || partnerFree;
    if (room) {
        // A large type is placed by the even cell of its pair, so 3 becomes 2 before the choice.
        // The last argument of ChooseTransformType selects the size: false for large, true for
        // small.
        if (p % 2 == 1) p -= 1;
        const CNorvastID large = ChooseTransformType(attack, p, false);
        if (!large.IsEmpty()) return large;
    }
    return ChooseTransformType(attack, p, true);
}

bool CBatAttackSummon::IsValidTarget(const INorvastObjectMap* map, const CBattleState& battle,
                                     const CNorvastID& target) {
    CNorvastID groupId;
    GetTargetGroupId(battle, groupId);
    // Both kinds of target are reduced to one unit id, so the tests at the end serve a unit named
    // directly as well as the occupant of a named cell.
    CNorvastID unit = target;
    if (CBatPositionId::IsPositionId(target)) {
        const CNorUnitGroup* group = GetUnitGroupOf(map, groupId);
        const int position = CBatPositionId(target).GetPosition();
        if (!group || !BatAttackSummonIsPosition(position)) return false;
        unit = group->GetUnitIdByPosition(position);
        if (unit.IsEmpty()) return true;
    }
    if (!battle.HasUnit(unit) || GetUnitGroupId(battle, unit, true) != groupId) return false;
    if (battle.HasStatus(unit, CBattleState::kStatusSummoned)) return false;
    // A living unit that is still in the battle keeps its cell; only death or a completed retreat
    // frees it.
    return battle.HasStatus(unit, CBattleState::kStatusDead) ||
           battle.HasStatus(unit, CBattleState::kStatusRetreated);
}

CNorvastID& CBatAttackSummon::GetTargetGroupId(const CBattleState& battle, CNorvastID& out) {
    out = GetUnitGroupId(battle, m_actor, true);
    return out;
}

void CBatAttackSummon::FillTargets(const INorvastObjectMap* map, const CBattleState& battle,
                                   CBatTargetList& targets) {
    FillTargetsByReach(map, battle, *this, m_actor, m_attackOwner, true, targets, true);
    // The reach is read from the owner's attack number 1, not from m_attack.
    const IAttack* attack = GetOwnerAttack(map, m_attackOwner, 1);
    const CNorUnitGroup* group = GetUnitGroupOf(map, GetUnitGroupId(battle, m_actor, true));
    if (!attack || !group) return;
    const LAttackReach& reach = attack->GetAttackReach();
    if (reach == LAttackReach::L_ALL || reach == LAttackReach::L_ANY) {
        for (int position = 0; position < CBattleState::kPositionCount; ++position)
            if (group->GetUnitIdByPosition(position).IsEmpty()) targets.insert(position);
        return;
    }
    // The nearest cells are measured from the actor's own place, so an actor without a place in
    // the group adds no empty cells.
    const int from = group->GetUnitPosition(m_actor);
    if (!BatAttackSummonIsPosition(from)) return;
    int nearest = -1;
    std::vector<int> cells;
    // Keeps all cells that tie for the smallest distance. With the actor on 0 and cells 1, 2 and 4
    // empty, cell 1 is stored at distance 1, cell 2 at distance 0 clears the list and replaces it,
    // and cell 4 at distance 1 is passed over.
    for (int position = 0; position < CBattleState::kPositionCount; ++position) {
        if (position == from || !group->GetUnitIdByPosition(position).IsEmpty()) continue;
        const int distance = BatAttackSummonDistance(from, position);
        if (nearest < 0 || distance < nearest) {
            nearest = distance;
            cells.clear();
        }
        if (distance == nearest) cells.push_back(position);
    }
    targets.insert(cells.begin(), cells.end());
    // The loop skips the actor's cell, so it is tested separately and joins only when the actor
    // itself is dead or has retreated.
    if (IsValidTarget(map, battle, m_actor)) targets.insert(from);
}

bool CBatAttackSummon::GetAttackClass(const CNorvastID&, const CBattleState&, LAttackClass& out) {
    out = LAttackClass::L_SUMMON;
    return true;
}

void CBatAttackSummon::OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
                             CBatActionResult& result) {
    CNorvastID g;
    GetTargetGroupId(battle, g);
    const CNorUnitGroup* group = GetUnitGroupOf(map, g);
    int p = group ? BatAttackSummonPosition(*group, target) : -1;
    // Everything that can be refused without touching the group is checked here and at the soldier
    // test below, before the first change.
    if (p < 0 || !m_attack || !IsValidTarget(map, battle, target)) return;
    // The partner is tested by position id, so an empty cell and one whose occupant may be
    // displaced both count as free. For a target on cell 3 this asks about cell 2.
    const bool partnerFree = IsValidTarget(map, battle, CBatPositionId(BatAttackSummonPartner(p)));
    const CNorvastID type = ChooseSummonType(map, m_attack->GetId(), g, target, partnerFree);
    const IUsSoldier* soldier = BatAttackSummonTypeSoldier(type);
    if (!soldier) return;
    const bool large = !soldier->IsSizeSmall();
    if (large && p % 2 == 1) p -= 1;

    // The group's unit maximum is forced to 6 for the placement. Both exits below end this with
    // -1, so a new return between them must do the same.
    VisitorForceUnitMax(g, 6, map, kVisitorApply);
    // Take out what stands on the cells the new unit needs; each must be a valid target (a dead or
    // departed unit of the group), else nothing is placed.
    std::vector<BatAttackSummonTaken> taken;
    bool cleared = true;
    for (int cell : {p, p + 1}) {
        if (cell == p + 1 && !large) break;
        // The group is looked up again on each pass because the extraction before it changed the
        // group. When a large unit was taken out at p, cell p + 1 is then empty and the unit is
        // not taken twice.
        const CNorUnitGroup* now = GetUnitGroupOf(map, g);
        const CNorvastID unit = now ? now->GetUnitIdByPosition(cell) : CNorvastID();
        if (unit.IsEmpty()) continue;
        if (!IsValidTarget(map, battle, unit) || !VisitorExtractUnitFromGroup(g, unit, map, kVisitorApply)) {
            cleared = false;
            break;
        }
        // Recorded only after a successful extraction, so that putting back touches just the units
        // that really left. The battle entry is hidden, not removed, because a later unsummoning
        // needs it.
        taken.push_back({unit, cell});
        battle.SetUnitActive(unit, false);
    }
    // The new unit is the one the group holds on the cell afterwards, whatever id it was given.
    CNorvastID added;
    if (cleared) {
        const bool placed = VisitorAddUnitToGroup(type, g, p, 1, true, map, kVisitorApply);
        const CNorUnitGroup* now = GetUnitGroupOf(map, g);
        const CNorvastID unit = now ? now->GetUnitIdByPosition(p) : CNorvastID();
        // A unit the battle already knows cannot be the new one, so an occupant that was there
        // before is never mistaken for it.
        if (!unit.IsEmpty() && !battle.HasUnit(unit)) added = unit;
        // A group that reports a refusal after taking the unit in lets it go again.
        if (!placed && !added.IsEmpty()) {
            VisitorRmvUnitFromGroup(added, g, true, false, map, kVisitorApply);
            added = CNorvastID();
        }
    }
    if (!added.IsEmpty()) {
        // Whether the record took the unit in is found out by asking for it afterwards.
        battle.AddUnit(map, added, g);
        // A full record has no entry for it: the unit leaves the group again.
        if (!battle.HasUnit(added)) {
            VisitorRmvUnitFromGroup(added, g, true, false, map, kVisitorApply);
            added = CNorvastID();
        }
    }
    // The failures meet here: a cell that could not be cleared, a refusal by the group and a full
    // battle record. The displaced units return while the raised maximum still holds.
    if (added.IsEmpty()) {
        BatAttackSummonPutBack(map, battle, g, taken);
        VisitorForceUnitMax(g, -1, map, kVisitorApply);
        return;
    }
    result.AddUnitResult(added, type, 0);
    // This bit makes IsValidTarget refuse the unit later, so a new summon cannot displace it even
    // when it is dead.
    battle.SetStatus(added, CBattleState::kStatusSummoned, true);
    battle.SetSummonerId(added, m_actor);
    VisitorForceUnitMax(g, -1, map, kVisitorApply);
}

bool CBatAttackSummon::IsSummon(const CBattleState&) {
    return true;
}

bool CBatAttackUnsummonBase::IsValidTarget(const INorvastObjectMap*, const CBattleState&, const CNorvastID&) {
    // The effect acts on m_unit whatever target is passed, so there is nothing to test.
    return true;
}

CNorvastID& CBatAttackUnsummonBase::GetTargetGroupId(const CBattleState& battle, CNorvastID& out) {
    out = GetUnitGroupId(battle, m_unit, true);
    return out;
}

void CBatAttackUnsummonBase::FillTargets(const INorvastObjectMap* map, const CBattleState& battle,
                                         CBatTargetList& targets) {
    targets.clear();
    const CNorUnitGroup* group = GetUnitGroupOf(map, GetUnitGroupId(battle, m_unit, true));
    const int position = group ? group->GetUnitPosition(m_unit) : -1;
    if (BatAttackSummonIsPosition(position)) targets.insert(position);
}

bool CBatAttackUnsummonBase::GetAttackClass(const CNorvastID&, const CBattleState&, LAttackClass&) {
    // False means there is no attack class; out is left unwritten and must not be read.
    return false;
}

void CBatAttackUnsummonEffect::OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID&,
                                     CBatActionResult& result) {
    if (!battle.HasUnit(m_unit)) return;
    // Only the mark is set; the unit keeps its cell and its battle entry until the queued effect
    // removes it.
    battle.SetStatus(m_unit, CBattleState::kStatusUnsummoned, true);
    result.AddUnitResult(m_unit, GetUnitTypeId(map, m_unit), 0);
}

void CBatAttackUnsummonEffectQueued::OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID&,
                                           CBatActionResult& result) {
    if (!battle.HasUnit(m_unit)) return;
    // Side, group, cell and type are read before the removal, because afterwards neither the group
    // nor the battle can be asked about this unit.
    const bool side = battle.IsAttackerUnit(m_unit);
    const CNorvastID g = side ? battle.GetAttackerGroupId() : battle.GetDefenderGroupId();
    const CNorUnitGroup* group = GetUnitGroupOf(map, g);
    const int p = group ? group->GetUnitPosition(m_unit) : -1;
    const CNorvastID type = GetUnitTypeId(map, m_unit);
    const bool large = IsBigUnitType(type);

    // A group that will not erase the unit still lets it go, so that no unit stays without an entry.
    if (group && group->HasUnit(m_unit) &&
        !VisitorRmvUnitFromGroup(m_unit, g, true, false, map, kVisitorApply))
        VisitorExtractUnitFromGroup(g, m_unit, map, kVisitorApply);
    // The battle entry goes even when the group was not found or no longer held the unit.
    battle.RemoveUnit(m_unit);
    result.AddUnitResult(m_unit, type, 0);
    if (!BatAttackSummonIsPosition(p)) return;

    // The units that stood on the freed cells when the battle began come back, each only when it is
    // out of the group now and every cell it needs is empty (a large one waits for both).
    const CNorvastID first = battle.GetPositionUnitId(side, p);
    // Returns one unit to the group and shows its entry only if the group accepts it. The group is
    // fetched on each call, since the removal and an earlier return have changed it.
    auto bringBack = [&](const CNorvastID& unit, int cell) {
        const CNorUnitGroup* now = GetUnitGroupOf(map, g);
        if (unit.IsEmpty() || !now || now->HasUnit(unit) || !battle.HasUnit(unit)) return;
        // A large unit goes back to the even cell of its pair: for cell 3 the place is 3 - 1 = 2.
        const int place = IsBigUnitType(GetUnitTypeIdOf(map, unit)) ? cell - cell % 2 : cell;
        if (!BatAttackSummonCellsFree(map, *now, unit, place)) return;
        if (VisitorReinsertUnitIntoGroup(g, unit, place, map, kVisitorApply))
            battle.SetUnitActive(unit, true);
    };
    bringBack(first, p);
    if (large) {
        const CNorvastID second = battle.GetPositionUnitId(side, p + 1);
        // A large unit that held both cells at the start is named for each of them and has been
        // handled already; two small ones have different ids and return one by one.
        if (second != first) bringBack(second, p + 1);
    }
}
