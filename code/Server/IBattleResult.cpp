/*
 * Turns the start and end of a battle into consequences for one side, through a handler that
 * MakeBattleResult picks by the type of the side's id. A handler keeps the id rather than the
 * object, and looks the stack, fortification or ruin up in the map on each call. The start step
 * answers yes or no and may change the map and the battle record; the end step gets both as const,
 * so its outcome goes only into the effect list. The record tells which side attacks, and the
 * handlers branch on that.
 */
#include "Server/IBattleResult.h"

#include "Battle/CBatLogic.h"
#include "BattleRecord/CBattleState.h"
#include "GlobalData/IUsUnit.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/UnitGroupHolders.h"
#include "Server/CEffectMove.h"
#include "Server/EffectSupport.h"
#include "Server/EventMgr/EffectList.h"
#include "Server/EventMgr/StackMoveBuilders.h"

namespace {

// Index: dx, dy of the eight directions.
constexpr CKyPoint kRetreatNeighbours[8] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0},
                                            {1, 1},   {0, 1},  {-1, 1}, {-1, 0}};

// Reduces a difference of any length to -1, 0 or 1, so that it can match a step of the direction
// table: -5 gives -1.
int RetreatSign(int32_t value) {
    return (value > 0) - (value < 0);
}

// The protection the fortification lends (at most two modifiers) goes into the record and onto
// every unit of `group`; without a fortification the record lends nothing.
void LendProtection(INorvastObjectMap& map, CBattleState& battle, const CFortification* fortification,
                    const CNorvastID& group) {
    KyVector<CNorvastID> modifiers;
    if (fortification) fortification->GetProtectionModifiers(&map, modifiers);
    battle.SetResultIds(modifiers);
    // Read back from the record rather than reused from `modifiers`, so the units get exactly what
    // the record holds.
    KyVector<CNorvastID> lent;
    battle.GetResultIds(lent);
    for (const CNorvastID& modifier : lent)
        AddModifierToAllUnits(&map, group, modifier);
}

// The cell of the other side a beaten stack steps away from.
CKyPoint EnemyCell(const INorvastObjectMap& map, const CNorvastID& side) {
    // A stack inside a fortification counts as standing on the fortification's position, not on
    // its own.
    if (const CNorStack* stack = GetStack(&map, side)) {
        if (const CFortification* inside = GetFortification(&map, stack->GetInside()))
            return inside->GetPosition();
        return stack->GetPosition();
    }
    if (const CFortification* fortification = GetFortification(&map, side))
        return fortification->GetPosition();
    if (const CNorRuin* ruin = GetRuin(&map, side)) return ruin->GetPosition();
    // With no such object on the map, a stack at non-negative coordinates sees the enemy up and to
    // the left, and so tries (1, 1) first.
    return CKyPoint(-1, -1);
}

// Any id other than the attacker's yields the attacker, so `side` has to be one of the battle's
// two groups.
CNorvastID OtherSide(const CBattleState& battle, const CNorvastID& side) {
    return side == battle.GetAttackerGroupId() ? battle.GetDefenderGroupId() : battle.GetAttackerGroupId();
}

} // namespace

void RetreatCells(const CKyPoint& cell, const CKyPoint& enemy, CKyPoint (&out)[8]) {
    const CKyPoint away(RetreatSign(cell.x - enemy.x), RetreatSign(cell.y - enemy.y));
    int preferred = 0;
    for (int i = 0; i < 8; ++i)
        if (kRetreatNeighbours[i].x == away.x && kRetreatNeighbours[i].y == away.y) preferred = i;
    // The table runs round the circle, so nearby indices are nearby directions, and -4 is the cell
    // straight towards the enemy, tried last. From (5, 5) with the enemy at (4, 5), away is (1,
    // 0), index 3, and the order is 3, 2, 4, 1, 5, 0, 6, 7: first (6, 5), then (6, 4) and (6, 6),
    // at the end (4, 5).
    constexpr int kOffsets[8] = {0, -1, 1, -2, 2, -3, 3, -4};
    for (int i = 0; i < 8; ++i) {
        // Adding 8 keeps the index from going negative: preferred 0 with offset -1 gives 7.
        const CKyPoint& step = kRetreatNeighbours[(preferred + kOffsets[i] + 8) % 8];
        out[i] = CKyPoint(cell.x + step.x, cell.y + step.y);
    }
}

bool CBattleResultStack::OnBattleStart(INorMsgSender&, INorvastObjectMap& map, CBattleState& battle) {
    const CNorStack* stack = GetStack(&map, m_stack);
    // An attacking stack gets false only when the target is not a stack and its own leader is
    // dead; an attacker missing from the map passes.
    if (m_stack == battle.GetAttackerGroupId())
        return battle.GetDefenderGroupId().GetType() == kIdTypeStack || !stack || stack->IsLeaderAlive();
    LendProtection(map, battle, stack ? GetFortification(&map, stack->GetInside()) : nullptr, m_stack);
    return true;
}

bool CBattleResultStack::OnBattleEnd(const INorvastObjectMap& map, EffectList& effects,
                                     const CBatLogic& logic, const CBattleState& battle) {
    // Only an emptied stack is removed. Any other, the winner included, goes on to AppendRetreat,
    // which decides for itself whether the stack steps back.
    if (QueryUnitGroupOf(&map, m_stack) < 1) {
        const CNorvastID winner = logic.GetWinnerGroupId();
        BuildStackRemovalEffects(map, effects, winner, GetOwnerIdOf(&map, winner), m_stack, m_netService);
        return true;
    }
    AppendRetreat(map, effects, battle, EnemyCell(map, OtherSide(battle, m_stack)));
    return true;
}

void CBattleResultStack::AppendRetreat(const INorvastObjectMap& map, EffectList& effects,
                                       const CBattleState& battle, const CKyPoint& enemy) const {
    const CNorStack* stack = GetStack(&map, m_stack);
    // A stack inside something holds its place even when all its units are out.
    if (!stack || stack->IsInside()) return;
    const bool attackerSide = m_stack == battle.GetAttackerGroupId();
    KyVector<CBattleUnitEntry> entries;
    battle.CollectUnits(entries, true);
    for (const CBattleUnitEntry& entry : entries) {
        if (entry.IsAttacker() != attackerSide) continue;
        const bool out = battle.HasStatus(entry.unitId, CBattleState::kStatusDead) ||
                         battle.HasStatus(entry.unitId, CBattleState::kStatusRetreated) ||
                         battle.HasStatus(entry.unitId, CBattleState::kStatusKeptOut);
        // One unit of this side that is neither dead, retreated nor kept out is enough to hold the
        // cell.
        if (!out) return;
    }
    const CKyPoint cell = stack->GetPosition();
    CKyPoint cells[8];
    RetreatCells(cell, enemy, cells);
    for (const CKyPoint& next : cells) {
        // The first cell the move check accepts is taken; if all eight are refused, no effect is
        // added and the stack stays.
        if (!CheckScenarioVisitor<CVisitorMoveStack>(&map, m_stack, next)) continue;
        KyVector<CKyPoint> path;
        path.push_back(cell);
        path.push_back(next);
        effects.Push(new CEffectMove(m_stack, path, 0, 0, false));
        return;
    }
}

bool CBattleResultVillage::OnBattleStart(INorMsgSender&, INorvastObjectMap& map, CBattleState& battle) {
    if (m_fortification != battle.GetDefenderGroupId()) return false;
    LendProtection(map, battle, GetFortification(&map, m_fortification), m_fortification);
    return true;
}

bool CBattleResultVillage::OnBattleEnd(const INorvastObjectMap& map, EffectList& effects, const CBatLogic&,
                                       const CBattleState& battle) {
    // The town changes hands only once its own group is empty. The taker is the record's attacker,
    // whose owner and subrace are read from the map; with defenders left nothing is appended, yet
    // the answer is still true.
    if (QueryUnitGroupOf(&map, m_fortification) < 1) {
        const CNorvastID attacker = battle.GetAttackerGroupId();
        BuildCaptureEffects(map, effects, m_fortification, attacker, GetOwnerIdOf(&map, attacker),
                            GetSubRaceIdOf(&map, attacker), false, m_netService);
    }
    return true;
}

bool CBattleResultRuin::OnBattleStart(INorMsgSender&, INorvastObjectMap& map, CBattleState& battle) {
    if (m_ruin != battle.GetDefenderGroupId()) return false;
    const CNorStack* attacker = GetStack(&map, battle.GetAttackerGroupId());
    const IUsUnit* leader = attacker ? StackLeaderType(map, *attacker) : nullptr;
    // A stack led by a noble may not fight a ruin; a missing attacker or leader type does not
    // block the battle.
    return !(leader && CastToIUsNoble(leader));
}

bool CBattleResultRuin::OnBattleEnd(const INorvastObjectMap& map, EffectList& effects, const CBatLogic& logic,
                                    const CBattleState& battle) {
    const CNorvastID attacker = battle.GetAttackerGroupId();
    const CNorStack* stack = GetStack(&map, attacker);
    // For a neutral or missing attacker the ruin is neither marked visited nor looted.
    if (!stack || IsNeutralPlayer(stack->GetOwner(), &map)) return false;
    // The visit is recorded whether the attacker wins or loses, and goes ahead of any loot
    // effects.
    effects.Push(new CEffectVisitRuin(m_ruin, stack->GetOwner()));
    if (logic.GetWinnerGroupId() != m_ruin) BuildLootRuinEffects(map, effects, m_ruin, attacker);
    return true;
}

// The caller must be ready for null. The ruin handler takes no `netService`, as it builds neither
// a removal nor a capture.
std::unique_ptr<IBattleResult> MakeBattleResult(const CNorvastID& side, bool netService) {
    switch (side.GetType()) {
    case kIdTypeStack:
        return std::make_unique<CBattleResultStack>(side, netService);
    case kIdTypeFortification:
        return std::make_unique<CBattleResultVillage>(side, netService);
    case kIdTypeRuin:
        return std::make_unique<CBattleResultRuin>(side);
    default:
        return nullptr;
    }
}
