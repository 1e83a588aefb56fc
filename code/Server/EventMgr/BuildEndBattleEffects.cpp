/*
 * Works out the losing group from the winner's id and lets a result object for each side append to
 * the one list, after the effect that ends the battle itself.
 */
#include "Server/EventMgr/BuildEndBattleEffects.h"

#include "Battle/CBatLogic.h"
#include "BattleRecord/CBattleState.h"
#include "Server/CEffectBattle.h"
#include "Server/EventMgr/EffectList.h"
#include "Server/IBattleResult.h"

bool BuildEndBattleEffects(const INorvastObjectMap& map, EffectList& effects, const CBatLogic& logic,
                           const CBattleState& battle, bool netService) {
    effects.Push(new CEffectEndBattle(battle));
    const CNorvastID winner = logic.GetWinnerGroupId();
    // Whenever the winner is not the attacker, the attacker is taken as the loser.
    const CNorvastID loser =
        winner == battle.GetAttackerGroupId() ? battle.GetDefenderGroupId() : battle.GetAttackerGroupId();
    const std::unique_ptr<IBattleResult> won = MakeBattleResult(winner, netService);
    const std::unique_ptr<IBattleResult> lost = MakeBattleResult(loser, netService);
    // Both calls finish before the answers are joined, so a false from the winner's side does not
    // keep the loser's effects out. A side without a result object counts as false.
    const bool wonAnswer = won && won->OnBattleEnd(map, effects, logic, battle);
    const bool lostAnswer = lost && lost->OnBattleEnd(map, effects, logic, battle);
    return wonAnswer && lostAnswer;
}
