/*
 * Brings a stack to the crystals to plant rods there, or to attack rods of other owners that
 * already stand around them. Generate chooses between the two for each crystal and fixes the
 * planting cell. CAiPlantRodActionEval then scores the crystal and picks a walk, a wait or the
 * planting itself from distance and cost. The planting action only sends a request; the server's
 * message, checked in DropRod, is what finishes it.
 */
#include "ai/Tactic/AiPlantRod.h"

#include "ai/AiSavedRecords.h"
#include "ai/AiTacticalMemory.h"
#include "ai/AiTargetFinder.h"
#include "ai/IAiServerActions.h"
#include "ai/Tactic/AiAttackCity.h"
#include "ai/Tactic/AiGoalKinds.h"
#include "ai/Tactic/AiTacticFacts.h"
#include "ai/Tactic/CAiMoveStackAction.h"
#include "ai/Tactic/CAiStackWaitAction.h"
#include "ai/Tactic/CAiTactic.h"
#include "GlobalData/CAiAttitudes.h"
#include "GlobalData/LEnumerations.h"
#include "Protocol/CmdMapMsgs.h"
#include "Rules/CStackMovePath.h"
#include "Rules/RodRules.h"
#include "ScenLib/CNorCrystal.h"
#include "ScenLib/CNorRod.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorvastPlan.h"

#include <array>
#include <vector>

namespace {

// The order settles ties, because AiRodPlantingCell keeps the first of equally near cells: if {-1,
// -1} and {1, 1} are both 3 away, {-1, -1} wins.
constexpr std::array<CKyPoint, 8> kRodNeighbours = {{
    {-1, -1},
    {0, -1},
    {1, -1},
    {-1, 0},
    {1, 0},
    {-1, 1},
    {0, 1},
    {1, 1},
}};

} // namespace

std::unique_ptr<IAiTacticActionComposed> MakeAiPlantRodGoal() {
    return std::make_unique<CAiPlantRod>();
}

CKyPoint AiRodPlantingCell(const INorvastObjectMap* map, const CNorvastID& stack, const CNorvastID& crystal) {
    const CNorCrystal* object = GetCrystal(map, crystal);
    const CNorvastID owner = AiStackOwner(map, stack);
    CKyPoint best(-1, -1);
    if (!object) return best;
    int32_t nearest = 9999;
    const CKyPoint& at = object->GetPosition();
    for (const CKyPoint& step : kRodNeighbours) {
        const CKyPoint cell(at.x + step.x, at.y + step.y);
        // Both rule checks return 0 for acceptance, so any other value drops the cell.
        if (CheckRodPlace(map, stack, cell) != 0 || CheckRodTerrain(map, owner, cell) != 0) continue;
        if (!FindAdjacentInteraction(map, stack, cell, CKyPoint(-1, -1), false).IsEmpty()) continue;
        const int32_t distance = AiStackDistance(map, stack, cell);
        if (distance < nearest) {
            nearest = distance;
            best = cell;
        }
    }
    return best;
}

void CAiPlantRod::Generate(AiTacticEvals& evals, const INorvastObjectMap* map, IAiStack& role,
                           IAiTacticInternal& tactic) {
    if (role.IsOwnerCaptured()) return;
    const CNorvastID& stackId = role.GetStackId();
    const CNorStack* stack = GetStack(map, stackId);
    const CNorvastPlan* plan = GetNorvastPlan(map);
    if (!stack || !plan) return;
    for (const CNorvastID& crystalId : tactic.GetTargetFinder().Live(map, AiTargetFinder::kCrystals)) {
        const CNorCrystal* crystal = GetCrystal(map, crystalId);
        if (!crystal) continue;
        const CKyPoint& at = crystal->GetPosition();
        std::vector<std::pair<CNorvastID, CKyPoint>> enemyRods;
        for (const CKyPoint& step : kRodNeighbours) {
            const CKyPoint cell(at.x + step.x, at.y + step.y);
            // A crystal at the map's edge has neighbours outside it; one at (0, 0) gives (-1, -1),
            // which must not reach the object lookup.
            if (!plan->IsInside(cell)) continue;
            const CNorvastID rodId = AiObjectAt(map, cell, CNorRod::kType);
            const CNorRod* rod = rodId.IsEmpty() ? nullptr : GetRod(map, rodId);
            // A rod of the stack's own owner is not counted, so it does not turn the crystal into
            // an attack target.
            if (rod && rod->GetOwner() != stack->GetOwner()) enemyRods.emplace_back(rodId, cell);
        }
        if (enemyRods.empty()) {
            const CKyPoint cell = AiRodPlantingCell(map, stackId, crystalId);
            if (cell.x < 0) continue;
            role.AddEvaluation(evals, std::make_unique<CAiPlantRodActionEval>(stackId, role.GetAttitudes(),
                                                                              crystalId, cell));
            // Evaluations already added for earlier crystals stay; only the rest of the list is
            // skipped.
            if (AiStackDistance(map, stackId, cell) <= 1) break;
        } else if (stack->IsLeaderAlive()) {
            for (const auto& [rodId, cell] : enemyRods)
                role.AddEvaluation(evals, std::make_unique<CAiAttackRodActionEval>(stackId, rodId, cell));
        }
    }
}

// Distance and influence are taken at the crystal, not at the planting cell. An interest of 40, an
// influence of 2 and a distance of 4 give 42 - 12 = 30; gold makes it 37.5, and a claim by another
// stack cuts that to 3.75.
double CAiPlantRodActionEval::Score(const INorvastObjectMap* map, IAiTacticInternal& tactic) const {
    const CNorCrystal* crystal = GetCrystal(map, m_target);
    if (!crystal || !m_attitudes) return kAiNoScore;
    const int32_t code = tactic.GetOutcomeHistory().Lookup(m_stack, m_target, m_cell, tactic.GetTurn());
    const CKyPoint& at = crystal->GetPosition();
    double score = double(m_attitudes->GetInterestPlantRods()) + tactic.GetInfluenceGrid().ValueAt(at);
    score -= 3.0 * double(AiStackDistance(map, m_stack, at));
    if (crystal->GetResource() == LResourceType::L_GOLD) score *= 1.25;
    if (tactic.GetClaimedTargets().IsClaimedByOther(m_stack, m_target)) score *= 0.1;
    // A retreat this turn only halves the score, so the crystal stays possible when nothing better
    // is found.
    if (code == kAiStatusRetreated)
        score *= 0.5;
    else if (code == kAiStatusRunning)
        score *= 1.25;
    return score;
}

void CAiPlantRodActionEval::Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                                     IAiTacticInternal& tactic) {
    const double score = Score(map, tactic);
    if (!AiHasScore(score)) return;
    std::unique_ptr<IAiTacticAction> action;
    // Exactly one cell away is required; a stack standing on the planting cell itself falls to the
    // walk branch.
    if (AiStackDistance(map, m_stack, m_cell) == 1) {
        // The wait keeps the planting's full score, so a stack already in place can hold its
        // position until its owner can pay.
        if (CheckRodCost(map, AiStackOwner(map, m_stack)) != 0)
            action = std::make_unique<CAiStackWaitAction>(kAiGoalPlantRod, m_stack, m_target, m_cell);
        else
            action = std::make_unique<CAiPlantRodAction>(m_stack, m_target, m_cell);
    } else {
        action = std::make_unique<CAiMoveStackAction>(kAiGoalPlantRod, m_stack, m_target, m_cell, 1, 2);
    }
    candidates.AddCandidate(std::move(action), score);
}

// Nothing is marked as done here, as the request may not be carried out; the status changes only
// in DropRod.
void CAiPlantRodAction::Execute(INorvastObjectMap* map, IAiServerActions& actions, IAiTacticInternal&) {
    actions.LeaderDropRod(AiStackOwner(map, m_stack), m_stack, m_cell);
}

void CAiPlantRodAction::DropRod(const CCmdDropRodMsg& msg) {
    // Stack and cell must both match, otherwise a rod planted by another stack would finish this
    // action.
    if (msg.stack == m_stack && msg.cell == m_cell) m_done = true;
}
