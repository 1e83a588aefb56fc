/*
 * Picks targets for a summoned stack and scores them by distance. Generate walks over the stacks
 * on the map and wraps each suitable one in a neutral or a plain evaluation, which keeps the
 * target's id and its cell. Each evaluation later looks both stacks up again, measures the
 * distance once and uses that number both for the score and for choosing between acting on the
 * target and moving towards it.
 */
#include "ai/Tactic/AiSummonAttack.h"

#include "ai/Tactic/AiGoalKinds.h"
#include "ai/Tactic/AiTacticFacts.h"
#include "ai/Tactic/CAiSummonAction.h"
#include "GlobalData/CAiAttitudes.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/Common/iterator_omap.h"

namespace {

// The sub-race category of the stack leader's unit type; null without one.
const LSubRaceCategory* SummonLeaderSubRace(const INorvastObjectMap* map, const CNorvastID& stack) {
    const IUsSoldier* soldier = QueryIUsSoldier(AiLeaderType(map, stack));
    return soldier ? &soldier->GetSubRace() : nullptr;
}

// The bonus of a target within 7 cells.
double SummonNearBonus(double score, int32_t distance) {
    // The bonus falls by 80 per cell, from 560 at distance 1 to 80 at distance 7, and would reach
    // 0 at 8. A kAiNoScore must pass through untouched, because AiHasScore recognises it by exact
    // comparison.
    return AiHasScore(score) && distance < 8 ? score + (640.0 - 80.0 * distance) : score;
}

} // namespace

std::unique_ptr<IAiTacticActionComposed> MakeAiSummonAttackGoal() {
    return std::make_unique<CAiSummonAttack>();
}

std::unique_ptr<IAiTacticAction> MakeAiSummonAction(const CNorvastID& stack, const CNorvastID& target,
                                                    const CKyPoint& cell, int32_t distance) {
    // On the same or a neighbouring cell the stack acts on the target directly; from farther off
    // it gets a move action with this goal's kind number, 4.
    if (distance < 2) return std::make_unique<CAiSummonAction>(stack, target, cell);
    return std::make_unique<CAiMoveStackAction>(4, stack, target, cell, 1, 1);
}

void CAiSummonAttack::Generate(AiTacticEvals& evals, const INorvastObjectMap* map, IAiStack& role,
                               IAiTacticInternal&) {
    const CNorvastID& ownId = role.GetStackId();
    const CNorStack* own = GetStack(map, ownId);
    if (!own) return;
    const CNorvastMap* grid = GetNorvastMap(map);
    const LSubRaceCategory* ownLeaderSubRace = SummonLeaderSubRace(map, ownId);
    for (iterator_omap it(map, CNorStack::kType); !it.IsEnd(); it.Next()) {
        const CNorvastID& id = *it.GetId();
        const CNorStack* other = GetStack(map, id);
        if (!other || id == ownId) continue;
        const CKyPoint cell = GetStackPosition(map, id);
        if (role.IsWaterOnly()) {
            LGroundCategory ground;
            // Without a grid or a readable ground the cell can't be shown to be water, so the
            // target is skipped.
            if (!grid || !grid->GetGround(ground, cell, map) || !(ground == LGroundCategory::L_WATER))
                continue;
        }
        // This comes before the sub-race and visibility tests, so those don't filter neutral
        // stacks.
        if (IsNeutralPlayer(other->GetOwner(), map)) {
            role.AddEvaluation(
                evals, std::make_unique<CAiSummonNeutralActionEval>(ownId, role.GetAttitudes(), id, cell));
            continue;
        }
        if (other->GetSubRace() == own->GetSubRace() || other->IsInvisible()) continue;
        const LSubRaceCategory* leaderSubRace = SummonLeaderSubRace(map, id);
        // The leaders are compared only when both sub-races are known; a stack whose leader gives
        // none stays a target.
        if (leaderSubRace && ownLeaderSubRace && *leaderSubRace == *ownLeaderSubRace) continue;
        role.AddEvaluation(evals,
                           std::make_unique<CAiSummonActionEval>(ownId, role.GetAttitudes(), id, cell));
    }
}

void CAiSummonActionEval::Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                                   IAiTacticInternal&) {
    const CNorStack* own = GetStack(map, m_stack);
    const CNorStack* target = GetStack(map, m_target);
    if (!own || !target) return;
    const int32_t d = AiStackDistance(map, m_stack, m_cell);
    double score = kAiNoScore;
    // Against an ally the score stays kAiNoScore; the steps below leave it alone and AddCandidate
    // then drops the action.
    if (!ArePlayersAllied(map, own->GetOwner(), target->GetOwner())) {
        const CNorvastID& owner = target->GetOwner();
        double base = 0.0;
        if (m_attitudes) {
            if (IsNeutralPlayer(owner, map))
                base = m_attitudes->GetInterestStacksNeutral() * 0.5;
            else if (IsHumanPlayer(owner, map))
                base = m_attitudes->GetInterestStacksPlayer();
            else
                base = m_attitudes->GetInterestStacksAi();
        }
        // Interest 20 at distance 3 gives 20 - 9 = 11, plus 400 is 411, doubled 822. At distance 4
        // it is 20 - 12 + 320 = 328, without doubling.
        score = base - 3.0 * double(d);
    }
    std::unique_ptr<IAiTacticAction> action = MakeAiSummonAction(m_stack, m_target, m_cell, d);
    score = SummonNearBonus(score, d);
    if (AiHasScore(score) && d < 4) score *= 2.0;
    candidates.AddCandidate(std::move(action), score);
}

void CAiSummonNeutralActionEval::Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                                          IAiTacticInternal&) {
    const CNorStack* target = GetStack(map, m_target);
    // The own stack must exist as well, since AiStackDistance would otherwise measure from (-1,
    // -1).
    if (!target || !GetStack(map, m_stack)) return;
    const int32_t d = AiStackDistance(map, m_stack, m_cell);
    if (d > 7) return;
    // The base of 1 hardly matters beside the bonus: distance 7 scores 81 and distance 1 scores
    // 561.
    const double score = IsNeutralPlayer(target->GetOwner(), map) ? 1.0 : 0.0;
    candidates.AddCandidate(MakeAiSummonAction(m_stack, m_target, m_cell, d), SummonNearBonus(score, d));
}
