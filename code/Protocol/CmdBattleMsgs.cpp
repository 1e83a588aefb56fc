/*
 * Streams the battle commands and decides which battlefield a battle gets and whether a client may
 * skip showing it. In all four commands the battle record follows the common part, and the
 * command's own fields come after it. Their CanIgnore overrides share BattleCommandCanIgnore,
 * which combines the players named in the record with the fog over both groups' cells. The
 * battlefield is chosen separately, from the map around the defender, by the two
 * GetBattlefieldKind functions.
 */
#include "Protocol/CmdBattleMsgs.h"

#include "GlobalData/IUsUnit.h"
#include "Protocol/CmdMapMsgs.h"
#include "Protocol/ProtocolFields.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/Common/INorvastObjectMap.h"

namespace {

constexpr int kFortificationType = 29;
constexpr int kRuinType = 41;

// Whether the stack's leader can move on plain, forest and water alike.
bool LeaderMovesOnWater(const INorvastObjectMap* map, const CNorvastID& stackId) {
    // The lookup runs from stack to leader to the leader's unit type. dynamic_cast of null gives
    // null, so a break at any link carries through to the final test and the answer is false.
    const auto* stack = dynamic_cast<const CNorStack*>(map->FindObject(stackId));
    const auto* leader = stack ? dynamic_cast<const CNorUnit*>(map->FindObject(stack->GetLeader())) : nullptr;
    const IUsStackLeader* abilities = leader ? QueryIUsStackLeader(leader->GetType()) : nullptr;
    return abilities && abilities->CanMoveOn(LGroundCategory::L_PLAIN) &&
           abilities->CanMoveOn(LGroundCategory::L_FOREST) && abilities->CanMoveOn(LGroundCategory::L_WATER);
}

} // namespace

int32_t GetBattlefieldKind(const INorvastObjectMap* map, const CKyPoint& defenderCell,
                           const CNorvastID& attackerStack, const CNorvastID& defenderStack) {
    // Tested here as well as in GetBattlefieldKindAt, because LeaderMovesOnWater dereferences the
    // map before that function is entered.
    if (!map) return kBattlefieldOther;
    return GetBattlefieldKindAt(
        map, defenderCell, LeaderMovesOnWater(map, attackerStack) && LeaderMovesOnWater(map, defenderStack));
}

int32_t GetBattlefieldKindAt(const INorvastObjectMap* map, const CKyPoint& defenderCell,
                             bool bothLeadersMoveOnWater) {
    if (!map) return kBattlefieldOther;
    // What stands on the cell outranks the ground below it: a fortification gives 0 even on a
    // water cell. Without a plan both tests are skipped and the ground decides.
    if (const CNorvastPlan* plan = GetNorvastPlan(map)) {
        if (!plan->GetObjectAt(defenderCell, kFortificationType).IsEmpty()) return kBattlefieldCity;
        if (!plan->GetObjectAt(defenderCell, kRuinType).IsEmpty()) return kBattlefieldRuin;
    }
    const CNorvastMap* grid = GetNorvastMap(map);
    LGroundCategory ground;
    // Water is tested before terrain, so a water cell of L_HU terrain gives 2 or 3, not 4. If the
    // ground cannot be read, the choice falls through to the terrain.
    if (grid && grid->GetGround(ground, defenderCell, map) && ground == LGroundCategory::L_WATER)
        return bothLeadersMoveOnWater ? kBattlefieldWaterAll : kBattlefieldWater;
    LTerrainCategory terrain;
    // A missing grid ends here, as does a cell whose terrain cannot be read; a terrain outside the
    // four below also gives 8.
    if (!grid || !grid->GetTerrain(terrain, defenderCell, map)) return kBattlefieldOther;
    if (terrain == LTerrainCategory::L_HU) return kBattlefieldHuman;
    if (terrain == LTerrainCategory::L_HE) return kBattlefieldElf;
    if (terrain == LTerrainCategory::L_UN) return kBattlefieldUndead;
    if (terrain == LTerrainCategory::L_DW) return kBattlefieldDwarf;
    return kBattlefieldOther;
}

bool BattleCommandCanIgnore(const CBattleState& battle, const INorvastObjectMap* map,
                            const KyVector<CNorvastID>& localPlayers, const CNorvastID* viewer) {
    // Checked before the fog, so a machine where one of the two sides plays never skips its own
    // battle, even when both cells are fogged for the viewer.
    for (const CNorvastID& local : localPlayers)
        if (local == battle.GetAttackerPlayerId() || local == battle.GetDefenderPlayerId()) return false;
    // One visible side is enough to play the command. A group that is not found gets the cell (-1,
    // -1), which is off the map and so counts as unfogged.
    return CommandCellFogged(map, viewer, CommandObjectCell(map, battle.GetAttackerGroupId())) &&
           CommandCellFogged(map, viewer, CommandObjectCell(map, battle.GetDefenderGroupId()));
}

bool CCmdBattleStartMsg::Stream(CKyStream& s) {
    return CCommandMsg::Stream(s) && NetStreamBattleState(s, battle) && NetStreamI32(s, battlefieldKind);
}

bool CCmdBattleStartMsg::CanIgnore(const INorvastObjectMap* map, const KyVector<CNorvastID>& localPlayers,
                                   const CNorvastID* viewer) const {
    return BattleCommandCanIgnore(battle, map, localPlayers, viewer);
}

bool CCmdBattleChooseActionMsg::Stream(CKyStream& s) {
    // The three target groups come first and the three target sets after them, so a group and its
    // set are not adjacent on the wire. The one chain both reads and writes, which keeps the two
    // orders the same.
    return CCommandMsg::Stream(s) && NetStreamBattleState(s, battle) && NetStreamId(s, unit) &&
           NetStreamIntSet(s, actions) && NetStreamId(s, attackTargetGroup) &&
           NetStreamId(s, item1TargetGroup) && NetStreamId(s, item2TargetGroup) &&
           NetStreamIntSet(s, attackTargets) && NetStreamIntSet(s, item1Targets) &&
           NetStreamIntSet(s, item2Targets);
}

bool CCmdBattleChooseActionMsg::CanIgnore(const INorvastObjectMap* map,
                                          const KyVector<CNorvastID>& localPlayers,
                                          const CNorvastID* viewer) const {
    return BattleCommandCanIgnore(battle, map, localPlayers, viewer);
}

bool CCmdBattleResultMsg::Stream(CKyStream& s) {
    // The result record streams itself between the battle and the attack class.
    return CCommandMsg::Stream(s) && NetStreamBattleState(s, battle) && result.Stream(s) &&
           NetStreamEnum(s, attackClass);
}

bool CCmdBattleResultMsg::CanIgnore(const INorvastObjectMap* map, const KyVector<CNorvastID>& localPlayers,
                                    const CNorvastID* viewer) const {
    return BattleCommandCanIgnore(battle, map, localPlayers, viewer);
}

bool CCmdBattleEndMsg::Stream(CKyStream& s) {
    return CCommandMsg::Stream(s) && NetStreamBattleState(s, battle) && NetStreamId(s, winnerGroup);
}

bool CCmdBattleEndMsg::CanIgnore(const INorvastObjectMap* map, const KyVector<CNorvastID>& localPlayers,
                                 const CNorvastID* viewer) const {
    return BattleCommandCanIgnore(battle, map, localPlayers, viewer);
}
