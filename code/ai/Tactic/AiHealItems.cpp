/*
 * Handles two errands of a stack: bringing its items to the stack it assists, and going to a
 * fortification to heal. Each goal checks whether the errand makes sense and stores target and
 * cell, the evaluation sets the score, and the action carries it out. Healing goes on over several
 * steps: the first action brings the stack inside, and once it is there the stay action takes
 * over, which may dismiss dead units and reports by its status whether there is reason to remain.
 */
#include "ai/Tactic/AiHealItems.h"

#include "ai/AiEffectiveOrder.h"
#include "ai/AiSavedRecords.h"
#include "ai/AiSharedEvaluations.h"
#include "ai/AiTacticalMemory.h"
#include "ai/IAiServerActions.h"
#include "ai/Tactic/AiHireMercs.h"
#include "ai/Tactic/AiTacticFacts.h"
#include "ai/Tactic/CAiTactic.h"
#include "GlobalData/CAiAttitudes.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"
#include "Rules/StackRules.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/Common/iterator_omap.h"

#include <algorithm>
#include <vector>

namespace {

// Needs at least one item and an assist order whose target still exists; the evaluation then holds
// the target's cell as it is now.
class CAiGiveItemsGoal : public IAiTacticActionComposed {
public:
    int Kind() const override { return 34; }
    void Generate(AiTacticEvals& evals, const INorvastObjectMap* map, IAiStack& role,
                  IAiTacticInternal&) override {
        const CNorvastID& stack = role.GetStackId();
        const CNorStack* object = GetStack(map, stack);
        if (!object || object->GetInventory().GetItemCount() == 0) return;
        const AiOrder order = AiEffectiveOrder(*object);
        if (order.order != LOrderCategory::L_ASSIST || order.target.IsEmpty()) return;
        // An assisted stack that is gone has no cell to go to.
        if (!GetStack(map, order.target)) return;
        role.AddEvaluation(evals, std::make_unique<CAiGiveItemsActionEval>(stack, order.target,
                                                                           AiStackCell(map, order.target)));
    }
};

class CAiHealReviveTacticGoal : public IAiTacticActionComposed {
public:
    int Kind() const override { return 15; }
    void Generate(AiTacticEvals& evals, const INorvastObjectMap* map, IAiStack& role,
                  IAiTacticInternal&) override {
        const CNorvastID& stack = role.GetStackId();
        const CNorStack* object = GetStack(map, stack);
        // A worst wound below 0.1 is too slight for the trip; exactly 0.1 still goes.
        if (!object || role.IsOwnerCaptured() || WorstWoundRatio(map, stack) < 0.1) return;
        for (iterator_omap it(map, CFortification::kType); !it.IsEnd(); it.Next()) {
            const CFortification* city = GetFortification(map, *it.GetId());
            if (!city || city->GetSubRace() != object->GetSubRace() ||
                !AiFortificationMayTakeStack(map, *city))
                continue;
            CKyPoint entrance;
            // The entrance is filled in by the call and is of use only when it succeeds.
            if (!GetFortificationEntrance(city->GetId(), map, entrance)) continue;
            role.AddEvaluation(
                evals, std::make_unique<CAiHealReviveTacticActionEval>(stack, city->GetId(), entrance));
        }
    }
};

// Whether some unit's share of hit points, or the whole stack's, is below the percentage.
bool HealBelowShare(const INorvastObjectMap* map, const CNorStack& stack, int32_t percent) {
    // Multiplying before dividing in 64 bits keeps the product from overflowing. The shares are
    // cut to whole percents: 29 of 60 points counts as 48, so it is below 49 but not below 48. A
    // unit with no maximum is kept out of the division.
    int64_t hp = 0;
    int64_t most = 0;
    bool unitBelow = false;
    for (const CNorvastID& id : stack.GetGroup().GetUnits()) {
        const CNorUnit* unit = GetUnit(map, id);
        if (!unit) continue;
        const int32_t max = unit->GetHitPointMax();
        hp += unit->GetHitPoints();
        most += max;
        if (max > 0 && int64_t(unit->GetHitPoints()) * 100 / max < percent) unitBelow = true;
    }
    return unitBelow || (most > 0 && hp * 100 / most < percent);
}

int32_t HealUnitLevel(const CNorUnit& unit) {
    // A type that is no soldier gets level 0, so it never passes the level 1 test below.
    const IUsSoldier* soldier = QueryIUsSoldier(unit.GetType());
    return soldier ? soldier->GetLevel() : 0;
}

// The dead units of the group other than the leader, of level 1.
std::vector<CNorvastID> HealDeadLevelOne(const INorvastObjectMap* map, const CNorStack& stack) {
    std::vector<CNorvastID> dead;
    for (const CNorvastID& id : stack.GetGroup().GetUnits()) {
        const CNorUnit* unit = GetUnit(map, id);
        if (unit && id != stack.GetLeader() && !unit->IsAlive() && HealUnitLevel(*unit) == 1)
            dead.push_back(id);
    }
    return dead;
}

} // namespace

std::unique_ptr<IAiTacticActionComposed> MakeAiGiveItemsGoal() {
    return std::make_unique<CAiGiveItemsGoal>();
}

std::unique_ptr<IAiTacticActionComposed> MakeAiHealReviveTacticGoal() {
    return std::make_unique<CAiHealReviveTacticGoal>();
}

void CAiGiveItemsActionEval::Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap*,
                                      IAiTacticInternal&) {
    candidates.AddCandidate(std::make_unique<CAiGiveItemsAction>(m_stack, m_target, m_cell), 500.0);
}

void CAiGiveItemsAction::Execute(INorvastObjectMap* map, IAiServerActions& actions,
                                 IAiTacticInternal& tactic) {
    // The walk comes first. The stack is then fetched again, since the walk may have changed the
    // map, and the items change hands only if it now stands one cell from the stored cell.
    CAiMoveStackAction::Execute(map, actions, tactic);
    const CNorStack* stack = GetStack(map, m_stack);
    if (!stack || AiStackDistance(map, m_stack, m_cell) != 1) return;
    actions.StackExchangeItem(stack->GetOwner(), m_stack, m_target, stack->GetInventory().GetItems());
    m_given = true;
}

int32_t CAiGiveItemsAction::GetStatus(const INorvastObjectMap*) {
    // Once the items are offered the errand is over, whatever the walk's own status says.
    return m_given ? kAiStatusFinished : MoveStatus();
}

void CAiHealReviveTacticActionEval::Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                                             IAiTacticInternal& tactic) {
    const CNorStack* stack = GetStack(map, m_stack);
    const CFortification* city = GetFortification(map, m_target);
    const CAiAttitudes* attitudes = AiStackAttitudes(map, m_stack);
    if (!stack || !city || !attitudes || city->GetSubRace() != stack->GetSubRace()) return;
    // A recorded retreat from this same target and cell drops the fortification for now.
    if (tactic.GetOutcomeHistory().Lookup(m_stack, m_target, m_cell, tactic.GetTurn()) == kAiStatusRetreated)
        return;
    const CNorvastID& inside = city->GetVisitingStack();
    // The order of the steps counts, because the doublings for the dead also scale the distance
    // already taken off. Interest 100 with another stack inside gives 90, low hit points 180, 10
    // cells of distance 160, a dead unit 320 and a dead leader 640; a target claimed by another
    // stack cuts that to 64.
    double score = attitudes->GetInterestHeal();
    if (!inside.IsEmpty() && inside != m_stack) score *= 0.9;
    if (HealBelowShare(map, *stack, attitudes->GetHpHealMin().Get())) score *= 2.0;
    score -= 2.0 * AiStackDistance(map, m_stack, m_cell);
    bool dead = false;
    for (const CNorvastID& id : stack->GetGroup().GetUnits()) {
        const CNorUnit* unit = GetUnit(map, id);
        if (unit && !unit->IsAlive()) dead = true;
    }
    if (dead) score *= 2.0;
    const CNorUnit* leader = GetUnit(map, stack->GetLeader());
    if (leader && !leader->IsAlive()) score *= 2.0;
    if (tactic.GetClaimedTargets().IsClaimedByOther(m_stack, m_target)) score *= 0.1;
    // Already inside the target, the stack stays and heals; otherwise it gets the action that
    // leads it in.
    if (stack->GetInside() == m_target) {
        candidates.AddCandidate(std::make_unique<CAiHealReviveTacticAction>(m_stack, m_target, m_cell),
                                score);
        return;
    }
    candidates.AddCandidate(AiMakeCityEntryAction(map, 15, m_stack, m_target, m_cell, false), score);
}

void CAiHealReviveTacticAction::Execute(INorvastObjectMap* map, IAiServerActions& actions,
                                        IAiTacticInternal&) {
    const CNorStack* stack = GetStack(map, m_stack);
    if (!stack) return;
    // Kept as a copy, because the stack pointer is fetched again within the loop.
    const CNorvastID owner = stack->GetOwner();
    const CNorUnit* leader = GetUnit(map, stack->GetLeader());
    // Units are dismissed only under a living leader and when the healing check gives something
    // other than 0.
    if (CheckHealingAvailable(map, owner) == 0 || !leader || !leader->IsAlive()) return;
    // Each dismissal changes the group, so it is scanned again from the start; a unit whose dismissal
    // was refused would be found again for ever, and is passed over.
    std::vector<CNorvastID> refused;
    // The loop ends because each pass returns, removes a unit from the group or adds one to the
    // refused list.
    for (;;) {
        stack = GetStack(map, m_stack);
        if (!stack) return;
        CNorvastID next;
        // The list is built afresh from the current group, and the first unit not yet refused is
        // taken.
        for (const CNorvastID& id : HealDeadLevelOne(map, *stack))
            if (std::find(refused.begin(), refused.end(), id) == refused.end()) {
                next = id;
                break;
            }
        if (next.IsEmpty()) return;
        // The check wants the unit's place in the group, which shifts with each dismissal, while
        // the dismissal itself goes by id.
        const int32_t place = stack->GetGroup().GetUnitPosition(next);
        if (CheckDismissUnit(map, m_stack, place) != 0) {
            refused.push_back(next);
            continue;
        }
        actions.StackDismissUnit(owner, next, m_stack);
        // The call returns no result that is used, so a unit still in the group is taken as
        // refused.
        stack = GetStack(map, m_stack);
        if (stack && stack->GetGroup().HasUnit(next)) refused.push_back(next);
    }
}

int32_t CAiHealReviveTacticAction::GetStatus(const INorvastObjectMap* map) {
    const CNorStack* stack = GetStack(map, m_stack);
    if (!stack) return kAiStatusFinished;
    // With 0 from the healing check the wounds alone decide: the action runs on while the worst is
    // above 0.1.
    if (CheckHealingAvailable(map, stack->GetOwner()) == 0)
        return WorstWoundRatio(map, m_stack) > 0.1 ? kAiStatusRunning : kAiStatusFinished;
    const CNorUnit* leader = GetUnit(map, stack->GetLeader());
    const bool leaderAlive = leader && leader->IsAlive();
    int32_t deadCount = 0;
    for (const CNorvastID& id : stack->GetGroup().GetUnits()) {
        const CNorUnit* unit = GetUnit(map, id);
        if (unit && !unit->IsAlive()) ++deadCount;
    }
    // True when the leader is the only dead unit, which leaves nobody to dismiss.
    const bool leaderAlone = !leaderAlive && deadCount == 1;
    // Under a living leader, one dead unit of level 1 keeps the action running, while one of level
    // 3 lets it finish.
    if (deadCount > 0 && (!leaderAlone || leaderAlive) && !HealDeadLevelOne(map, *stack).empty())
        return kAiStatusRunning;
    return kAiStatusFinished;
}
