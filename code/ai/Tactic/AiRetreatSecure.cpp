/*
 * Supplies three goals: flight to the capital from a strong human enemy, securing the city named
 * by the stack's order, and attacking the top blocking stack. Each Generate adds at most one
 * evaluation, and its Evaluate adds at most one candidate. The scores are fixed, 2000 for the
 * flight and 150 for the other two, so distance decides which action is taken but not how much it
 * is worth.
 */
#include "ai/Tactic/AiRetreatSecure.h"

#include "ai/AiEffectiveOrder.h"
#include "ai/AiSharedEvaluations.h"
#include "ai/AiStackList.h"
#include "ai/CAiBlockingStacks.h"
#include "ai/Tactic/AiApproach.h"
#include "ai/Tactic/AiAttackActions.h"
#include "ai/Tactic/AiEnterCity.h"
#include "ai/Tactic/AiTacticFacts.h"
#include "ai/Tactic/CAiTactic.h"
#include "GlobalData/LEnumerations.h"
#include "Protocol/CmdBattleMsgs.h"
#include "Rules/BattleStrength.h"
#include "Rules/CStackMovePath.h"
#include "Rules/StackRules.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/IMapElement.h"
#include "ScenLib/UnitGroupHolders.h"

namespace {

// Names only the place to run to; whether there is any danger is judged in
// CAiRetreatActionEval::Evaluate.
class CAiRetreatGoal : public IAiTacticActionComposed {
public:
    int Kind() const override { return 35; }
    void Generate(AiTacticEvals& evals, const INorvastObjectMap* map, IAiStack& role,
                  IAiTacticInternal&) override {
        // A player without a capital has nowhere to run to.
        const CFortification* capital = GetPlayerCapital(AiStackOwner(map, role.GetStackId()), map);
        if (!capital) return;
        role.AddEvaluation(evals, std::make_unique<CAiRetreatActionEval>(role.GetStackId(), capital->GetId(),
                                                                         MapElementLastCell(*capital)));
    }
};

class CAiSecureCityGoal : public IAiTacticActionComposed {
public:
    int Kind() const override { return 19; }
    void Generate(AiTacticEvals& evals, const INorvastObjectMap* map, IAiStack& role,
                  IAiTacticInternal&) override {
        const CNorStack* stack = GetStack(map, role.GetStackId());
        if (!stack) return;
        // The city comes from the effective order and not from a map scan, so an order aimed at
        // anything but a fortification yields nothing.
        const CNorvastID target = AiEffectiveOrder(*stack).target;
        const CFortification* city = GetFortification(map, target);
        if (!city || !AiCityMayBeHeld(map, *city)) return;
        role.AddEvaluation(evals, std::make_unique<CAiSecureCityActionEval>(role.GetStackId(), target,
                                                                            MapElementLastCell(*city)));
    }
};

// Works on a single target, the top blocker, and drops out at the first test that fails.
class CAiMoveToStackGoal : public IAiTacticActionComposed {
public:
    int Kind() const override { return 18; }
    void Generate(AiTacticEvals& evals, const INorvastObjectMap* map, IAiStack& role,
                  IAiTacticInternal& tactic) override {
        const CNorvastID blockerId = tactic.GetBlockingStacks().TopBlocker();
        const CNorvastID& actingId = role.GetStackId();
        const CNorStack* acting = GetStack(map, actingId);
        const CNorStack* blocker = GetStack(map, blockerId);
        if (!acting || !blocker) return;
        if (!IsAttackableStack(map, actingId, blockerId, true, true, false)) return;
        const CKyPoint cell = GetStackPosition(map, blockerId);
        // A water-bound stack can only go for a blocker that is on water; an unreadable ground
        // counts as a refusal.
        if (role.IsWaterOnly()) {
            const CNorvastMap* grid = GetNorvastMap(map);
            LGroundCategory ground;
            if (!grid || !grid->GetGround(ground, cell, map) || ground != LGroundCategory::L_WATER) return;
        }
        // The acting stack is given first, so this is its own chance against the blocker: 0.7 is
        // accepted, 0.65 is not.
        if (GetBattleChance(map, actingId, &acting->GetGroup(), blockerId, &blocker->GetGroup(), nullptr,
                            cell, false, false) < 0.7)
            return;
        if (ArePlayersAllied(map, acting->GetOwner(), blocker->GetOwner())) return;
        role.AddEvaluation(evals, std::make_unique<CAiMoveToStackActionEval>(actingId, blockerId, cell));
    }
};

} // namespace

std::unique_ptr<IAiTacticActionComposed> MakeAiRetreatGoal() {
    return std::make_unique<CAiRetreatGoal>();
}
std::unique_ptr<IAiTacticActionComposed> MakeAiSecureCityGoal() {
    return std::make_unique<CAiSecureCityGoal>();
}
std::unique_ptr<IAiTacticActionComposed> MakeAiMoveToStackGoal() {
    return std::make_unique<CAiMoveToStackGoal>();
}

// All four conditions must hold. A human enemy 6 cells away with the capital 7 away and a ratio of
// 0.8 triggers the flight; with the capital 6 away the stack is near enough to home and stays.
bool AiRetreatTriggers(bool humanOwner, int32_t enemyDistance, int32_t capitalDistance, double ratio) {
    return humanOwner && enemyDistance < 7 && capitalDistance >= 7 && ratio >= 0.8;
}

void CAiRetreatActionEval::Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                                    IAiTacticInternal& tactic) {
    const CNorStack* acting = GetStack(map, m_stack);
    // A stack that is inside something already has no flight to make.
    if (!acting || acting->IsInside()) return;
    const CKyPoint here = AiStackCell(map, m_stack);
    const int32_t capitalDistance = AiCellDistance(here, m_cell);
    for (const CNorvastID& enemyId : tactic.GetEnemyStacks().GetStacks()) {
        const CNorStack* enemy = GetStack(map, enemyId);
        if (!enemy) continue;
        const CNorPlayer* owner = GetPlayer(map, enemy->GetOwner());
        const bool human = owner && owner->IsHuman();
        const int32_t enemyDistance = AiCellDistance(here, GetStackPosition(map, enemyId));
        // The strength ratio, the dear test, only for an enemy that passes the others.
        if (!AiRetreatTriggers(human, enemyDistance, capitalDistance, 1.0)) continue;
        // The enemy is given first here, so a high value means danger for the acting stack. The
        // test before it passed 1.0, which clears the 0.8 limit and leaves only the cheap
        // conditions to decide.
        const double ratio = GetBattleChance(map, enemyId, &enemy->GetGroup(), m_stack, &acting->GetGroup(),
                                             nullptr, here, false, false);
        if (!AiRetreatTriggers(human, enemyDistance, capitalDistance, ratio)) continue;
        candidates.AddCandidate(std::make_unique<CAiMoveStackAction>(35, m_stack, m_target, m_cell,
                                                                     CStackMovePath::kModeNoAttack, 0),
                                2000.0);
        // One threatening enemy is enough; going on would add the same flight again for each
        // further one.
        return;
    }
}

// Picks one step by position and occupant: secure from inside, approach from afar, and when
// adjacent enter, kick out or attack. Some cases leave the action null on purpose.
void CAiSecureCityActionEval::Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                                       IAiTacticInternal&) {
    const CFortification* city = GetFortification(map, m_target);
    const CNorStack* acting = GetStack(map, m_stack);
    if (!city || !acting) return;
    const CNorvastID& inside = city->GetVisitingStack();
    std::unique_ptr<IAiTacticAction> action;
    // Tested before the distance, so that a stack already inside is not sent on an approach.
    if (inside == m_stack) {
        action = std::make_unique<CAiSecureCityAction>(m_stack, m_target, m_cell);
    } else if (AiStackDistance(map, m_stack, m_cell) != 1) {
        action = MakeApproachAction(map, nullptr, m_stack, m_target, m_cell, 19, 0);
    } else if (city->GetSubRace() == acting->GetSubRace()) {
        // In a city of the stack's own sub-race an occupant is turned out only while its worst
        // wound ratio is below 0.1. At 0.05 it must leave; at 0.1 or more it stays, and no
        // candidate is added.
        if (inside.IsEmpty())
            action = std::make_unique<CAiEnterCityAction>(19, m_stack, CStackMovePath::kModeKeepAway,
                                                          m_target, m_cell);
        else if (WorstWoundRatio(map, inside) < 0.1)
            action = std::make_unique<CAiKickOutStackAction>(19, map, inside, m_target);
    } else if (!(AiLeaderSummoned(map, m_stack) && inside.IsEmpty() &&
                 CountLivingUnits(map, &city->GetGroup()) == 0)) {
        // Reached for a city of another sub-race, except when a summoned leader faces one with
        // neither a visiting stack nor living units in its own group.
        action = std::make_unique<CAiAttackCityAction>(19, m_stack, m_target, m_cell, false, 0);
    }
    // The null test covers the cases above that chose no step.
    if (action) candidates.AddCandidate(std::move(action), 150.0);
}

void CAiMoveToStackActionEval::Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                                        IAiTacticInternal&) {
    // Next to the blocker, or on its cell, the attack action is used; farther off the stack only
    // walks closer, at the same score.
    if (AiStackDistance(map, m_stack, m_cell) <= 1)
        candidates.AddCandidate(std::make_unique<CAiMoveToStackAction>(m_stack, m_target, m_cell), 150.0);
    else
        candidates.AddCandidate(std::make_unique<CAiMoveStackAction>(18, m_stack, m_target, m_cell,
                                                                     CStackMovePath::kModeKeepAway, 1),
                                150.0);
}

void CAiMoveToStackAction::BattleStart(const CCmdBattleStartMsg& msg) {
    // Both sides must match, so a battle in which this stack is the defender, or attacks someone
    // else, does not finish the action.
    if (msg.battle.GetAttackerGroupId() == m_stack && msg.battle.GetDefenderGroupId() == m_target)
        m_own = kAiStatusFinished;
}

int32_t CAiMoveToStackAction::GetStatus(const INorvastObjectMap*) {
    // The battle's result shows only while the move reports running; any other move status is
    // passed on as it is and hides m_own.
    return MoveStatus() == kAiStatusRunning ? m_own : MoveStatus();
}
