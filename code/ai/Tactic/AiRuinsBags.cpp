/*
 * Turns ruins and bags on the map into scored candidate actions for a stack. A goal's Generate
 * adds one evaluation for each target that passes its checks; Evaluate then scores that target
 * and, unless Score declines it, adds a single candidate. That candidate is the goal's own action
 * when the stack is at distance 1, and otherwise a plain walk with the same target and cell.
 * Evaluations keep ids and a cell rather than map objects, so Score looks the objects up again on
 * the map it is given.
 */
#include "ai/Tactic/AiRuinsBags.h"

#include "ai/AiSavedRecords.h"
#include "ai/AiTacticalMemory.h"
#include "ai/AiTargetFinder.h"
#include "ai/Tactic/AiGoalKinds.h"
#include "ai/Tactic/AiTacticFacts.h"
#include "ai/Tactic/CAiTactic.h"
#include "GlobalData/CAiAttitudes.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"
#include "Protocol/CmdBattleMsgs.h"
#include "Rules/BattleStrength.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/IMapElement.h"

#include <algorithm>

namespace {

class CAiVisitRuinGoal : public IAiTacticActionComposed {
public:
    int Kind() const override { return kAiGoalVisitRuin; }
    void Generate(AiTacticEvals& evals, const INorvastObjectMap* map, IAiStack& role,
                  IAiTacticInternal& tactic) override {
        const CNorvastID& stackId = role.GetStackId();
        if (role.IsOwnerCaptured() || !role.GetStack()) return;
        const IUsUnit* leader = AiLeaderType(map, stackId);
        // None of these checks depends on the ruin, so they run once before the loop: a leader of
        // another category, or a stack that cannot fight, gets no ruin evaluation at all.
        if (!leader || leader->GetCategory() != LUnitCategory::L_LEADER || !AiStackCanFight(map, stackId)) return;
        for (const CNorvastID& id : tactic.GetTargetFinder().Live(map, AiTargetFinder::kRuins)) {
            const CNorRuin* ruin = GetRuin(map, id);
            if (!ruin) continue;
            // The ruin's last cell serves as the entrance: influence is read there, distance is
            // measured to it and the walk is aimed at it.
            role.AddEvaluation(evals, std::make_unique<CAiVisitRuinActionEval>(stackId, role.GetAttitudes(), id,
                                                                               MapElementLastCell(*ruin)));
        }
    }
};

// The two bag goals differ in when they look at all, which bags they accept and the evaluation
// they make.
class CAiTakeBagGoal : public IAiTacticActionComposed {
public:
    int Kind() const override { return kAiGoalTakeBag; }
    void Generate(AiTacticEvals& evals, const INorvastObjectMap* map, IAiStack& role,
                  IAiTacticInternal& tactic) override {
        // The Generates hook is asked once per stack, before the bags are listed; Accepts is asked
        // for each bag.
        if (role.IsOwnerCaptured() || !role.GetStack() || !Generates(role)) return;
        for (const CNorvastID& id : tactic.GetTargetFinder().Live(map, AiTargetFinder::kBags)) {
            const CNorBag* bag = GetBag(map, id);
            if (!bag) continue;
            const CKyPoint cell = AiObjectCell(map, id);
            if (Accepts(role, cell)) role.AddEvaluation(evals, CreateEvaluation(role, id, cell));
        }
    }

protected:
    virtual bool Generates(IAiStack&) const { return true; }
    virtual bool Accepts(IAiStack&, const CKyPoint&) const { return true; }
    virtual std::unique_ptr<IAiTacticActionEval> CreateEvaluation(IAiStack& role, const CNorvastID& bag,
                                                                  const CKyPoint& cell) const {
        return std::make_unique<CAiTakeBagActionEval>(role.GetStackId(), role.GetAttitudes(), bag, cell);
    }
};

class CAiTakeBagRoamGoal : public CAiTakeBagGoal {
public:
    int Kind() const override { return kAiGoalTakeBagRoam; }

protected:
    // A stack inside something yields no roaming evaluations, however near a bag lies.
    bool Generates(IAiStack& role) const override { return !role.IsInside(); }
    bool Accepts(IAiStack& role, const CKyPoint& cell) const override {
        const CKyPoint at = role.GetPosition();
        // The larger of the two axis differences counts, so a diagonal step is one cell. From
        // (10,10) a bag at (13,8) gives 3 and is accepted, one at (14,10) gives 4 and is not.
        return std::max(std::abs(at.x - cell.x), std::abs(at.y - cell.y)) < 4;
    }
    std::unique_ptr<IAiTacticActionEval> CreateEvaluation(IAiStack& role, const CNorvastID& bag,
                                                          const CKyPoint& cell) const override {
        return std::make_unique<CAiTakeBagRoamActionEval>(role.GetStackId(), role.GetAttitudes(), bag, cell);
    }
};

} // namespace

// The goal classes are local to this file, so these makers are the only way to create them; the
// caller owns the result.
std::unique_ptr<IAiTacticActionComposed> MakeAiVisitRuinGoal() {
    return std::make_unique<CAiVisitRuinGoal>();
}
std::unique_ptr<IAiTacticActionComposed> MakeAiTakeBagGoal() {
    return std::make_unique<CAiTakeBagGoal>();
}
std::unique_ptr<IAiTacticActionComposed> MakeAiTakeBagRoamGoal() {
    return std::make_unique<CAiTakeBagRoamGoal>();
}

void CAiVisitRuinAction::Execute(INorvastObjectMap* map, IAiServerActions& actions, IAiTacticInternal& tactic) {
    // Must come before the base Execute, which carries out the walk this setting applies to.
    StopOnTargetWhenBeside();
    CAiMoveStackAction::Execute(map, actions, tactic);
}

void CAiVisitRuinAction::BattleStart(const CCmdBattleStartMsg& msg) {
    // Both sides must match: a battle that another group starts against this stack on its way
    // leaves m_own as interrupted.
    if (msg.battle.GetAttackerGroupId() == m_stack && msg.battle.GetDefenderGroupId() == m_target)
        m_own = kAiStatusFinished;
}

int32_t CAiVisitRuinAction::GetStatus(const INorvastObjectMap*) {
    // m_own matters only while the move reports running; every other move status is passed on
    // unchanged.
    return MoveStatus() == kAiStatusRunning ? m_own : MoveStatus();
}

// With interest 60, influence 10, distance 5 and ratio 0.8 the score is (70 - 15) * 0.8 = 44. A
// claim by another stack makes that 4.4; a walk to the same ruin still running last turn makes it
// 55.
double CAiVisitRuinActionEval::Score(const INorvastObjectMap* map, IAiTacticInternal& tactic) const {
    const CNorStack* stack = GetStack(map, m_stack);
    const CNorRuin* ruin = GetRuin(map, m_target);
    if (!stack || !ruin || !m_attitudes) return kAiNoScore;
    const double ratio = GetBattleChance(map, m_stack, &stack->GetGroup(), m_target, &ruin->GetGroup(), nullptr,
                                         m_cell, true, false);
    if (ratio < 0.7) return kAiNoScore;
    double score = m_attitudes->GetInterestRuins() + tactic.GetInfluenceGrid().ValueAt(m_cell);
    score -= 3.0 * AiStackDistance(map, m_stack, m_cell);
    score *= ratio;
    if (tactic.GetClaimedTargets().IsClaimedByOther(m_stack, m_target)) score *= 0.1;
    const int32_t turn = tactic.GetTurn();
    // Favours finishing a walk already begun over switching targets between turns. The check on
    // turn comes first so that no turn before 0 is looked up.
    if (turn >= 1 && tactic.GetOutcomeHistory().Lookup(m_stack, m_target, m_cell, turn - 1) == kAiStatusRunning)
        score *= 1.25;
    return score;
}

void CAiVisitRuinActionEval::Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                                      IAiTacticInternal& tactic) {
    const double score = Score(map, tactic);
    if (!AiHasScore(score)) return;
    // Any distance other than 1, including 0, takes the plain walk, which carries the same kind 5.
    if (AiStackDistance(map, m_stack, m_cell) == 1)
        candidates.AddCandidate(std::make_unique<CAiVisitRuinAction>(m_stack, m_target, m_cell), score);
    else
        candidates.AddCandidate(std::make_unique<CAiMoveStackAction>(5, m_stack, m_target, m_cell, 1, 0), score);
}

// Nearness weighs heavily: with interest 60 and no influence, a bag at distance 6 scores 60 + 60 =
// 120, one at distance 7 only (60 - 21) * 0.75 = 29.25.
double CAiTakeBagActionEval::Score(const INorvastObjectMap* map, IAiTacticInternal& tactic) const {
    if (!m_attitudes || !GetStack(map, m_stack)) return kAiNoScore;
    const double bags = m_attitudes->GetInterestBags();
    double score = bags + tactic.GetInfluenceGrid().ValueAt(m_cell);
    const double distance = AiStackDistance(map, m_stack, m_cell);
    if (distance < 7) {
        score += bags;
    } else {
        score -= 3.0 * distance;
        score *= 0.75;
        const IUsStackLeader* leader = QueryIUsStackLeader(AiLeaderType(map, m_stack));
        // Applies to far bags only; at distance 7 the example above drops to about 7.3.
        if (leader && leader->HasAbility(LLeaderAbility::L_ROD)) score *= 0.25;
    }
    // The floor has to precede the claim factor: a claimed bag can then fall to 0.5, whereas
    // flooring last would lift it back to 5 and hide the claim.
    score = std::max(score, 5.0);
    if (tactic.GetClaimedTargets().IsClaimedByOther(m_stack, m_target)) score *= 0.1;
    return score;
}

std::unique_ptr<IAiTacticAction> CAiTakeBagActionEval::CreateOwnAction(const CNorvastID& stack, const CNorvastID& bag,
                                                                       const CKyPoint& cell) const {
    return std::make_unique<CAiTakeBagAction>(0, stack, bag, cell);
}

std::unique_ptr<IAiTacticAction> CAiTakeBagRoamActionEval::CreateOwnAction(const CNorvastID& stack,
                                                                           const CNorvastID& bag,
                                                                           const CKyPoint& cell) const {
    // Lets the inherited Evaluate produce the roaming action without a copy of its own.
    return std::make_unique<CAiTakeBagRoamAction>(stack, bag, cell);
}

// Serves both bag evaluations: the virtual Kind gives the walk 0 or 30, and CreateOwnAction
// supplies the matching action beside the bag.
void CAiTakeBagActionEval::Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                                    IAiTacticInternal& tactic) {
    const double score = Score(map, tactic);
    if (!AiHasScore(score)) return;
    if (AiStackDistance(map, m_stack, m_cell) == 1)
        candidates.AddCandidate(CreateOwnAction(m_stack, m_target, m_cell), score);
    else
        candidates.AddCandidate(std::make_unique<CAiMoveStackAction>(Kind(), m_stack, m_target, m_cell, 2, 0), score);
}
