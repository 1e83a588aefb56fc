/*
 * Moves stacks into fortifications and out of them. A goal offers free fortifications to a roaming
 * stack, and its evaluation picks the walk up or, from the next cell, the walk in. The two special
 * moves trust the server's messages for success: each keeps a second status that starts as
 * interrupted and turns to running when the message for its own stack arrives, and GetStatus joins
 * it with the status of the walk. A kick-out picks its exit cell when it is built, and checks that
 * cell again before it is scored.
 */
#include "ai/Tactic/AiEnterCity.h"

#include "ai/IAiServerActions.h"
#include "ai/Tactic/AiTacticFacts.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"
#include "Protocol/CmdStackMsgs.h"
#include "Rules/CStackMovePath.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/IMapElement.h"
#include "ScenLib/StackPlaceVisitors.h"

namespace {

// From the entrance, in the order they are tried.
constexpr CKyPoint kKickOutOffsets[5] = {{-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}};

// Offers fortifications of the stack's sub-race that nobody occupies and that may be held. Stacks
// already inside, water-bound leaders, and leaders that are summons or illusions get no offer.
class CAiEnterCityRoamGoal : public IAiTacticActionComposed {
public:
    int Kind() const override { return 31; }
    void Generate(AiTacticEvals& evals, const INorvastObjectMap* map, IAiStack& role,
                  IAiTacticInternal&) override {
        const CNorvastID& stackId = role.GetStackId();
        const CNorStack* stack = GetStack(map, stackId);
        if (!stack || stack->IsInside() || AiLeaderWaterOnly(map, stackId)) return;
        const IUsUnit* leader = AiLeaderType(map, stackId);
        if (!leader || CastToIUsSummon(leader) || CastToIUsIllusion(leader)) return;
        for (iterator_omap it(map, CFortification::kType); !it.IsEnd(); it.Next()) {
            const CFortification* city = GetFortification(map, *it.GetId());
            // Only an empty visiting place will do, because this goal has no move to clear another
            // stack out.
            if (!city || city->GetSubRace() != stack->GetSubRace() || !city->GetVisitingStack().IsEmpty())
                continue;
            if (!AiCityMayBeHeld(map, *city)) continue;
            role.AddEvaluation(evals, std::make_unique<CAiEnterCityRoamActionEval>(
                                          stackId, *it.GetId(), MapElementLastCell(*city)));
        }
    }
};

} // namespace

std::unique_ptr<IAiTacticActionComposed> MakeAiEnterCityRoamGoal() {
    return std::make_unique<CAiEnterCityRoamGoal>();
}

bool AiCityMayBeHeld(const INorvastObjectMap* map, const CFortification& city) {
    if (IsVillageInRiot(&city)) return false;
    // Ownership matters for capitals alone. A capital whose owner cannot be found still counts as
    // one that may be held.
    if (city.GetCategory() != LFortCategory::L_CAPITAL) return true;
    const CNorPlayer* owner = GetPlayer(map, city.GetOwner());
    return !owner || !owner->IsCaptured();
}

void CAiEnterCityAction::Execute(INorvastObjectMap* map, IAiServerActions& actions,
                                 IAiTacticInternal& tactic) {
    if (!GetFortification(map, m_target)) {
        SetMoveStatus(kAiStatusFinished);
        return;
    }
    // The server lets the stack in when the walk stops on the entrance.
    StopOnTargetWhenBeside();
    CAiMoveStackAction::Execute(map, actions, tactic);
}

void CAiEnterCityAction::MoveStackIntoCity(const CCmdMoveStackMsg& msg) {
    // The message may concern another stack, so the id is compared first.
    if (msg.stack == m_stack) m_second = kAiStatusRunning;
}

int32_t CAiEnterCityAction::GetStatus(const INorvastObjectMap*) {
    // Only a running walk is replaced by the second status; finished and other results of the walk
    // pass through unchanged.
    return MoveStatus() == kAiStatusRunning ? m_second : MoveStatus();
}

bool AiMayLeaveCityTo(const INorvastObjectMap* map, const CNorvastID& inside, const CKyPoint& cell) {
    // The check mode changes nothing.
    return map && VisitorExitFortification(inside, cell, const_cast<INorvastObjectMap*>(map), kVisitorCheck);
}

// With the entrance at (10, 10) the cells are tried in the order (9, 11), (10, 11), (11, 11), (11,
// 10), (11, 9). Without a map or a fortification the result is (-1, -1).
CKyPoint AiKickOutExitCell(const INorvastObjectMap* map, const CNorvastID& inside, const CNorvastID& city) {
    const CFortification* object = map ? GetFortification(map, city) : nullptr;
    if (!object) return CKyPoint(-1, -1);
    const CKyPoint entrance = MapElementLastCell(*object);
    for (const CKyPoint& offset : kKickOutOffsets) {
        const CKyPoint cell(entrance.x + offset.x, entrance.y + offset.y);
        if (AiMayLeaveCityTo(map, inside, cell)) return cell;
    }
    return entrance;
}

// The base gets the stack inside as the one to move, and the exit cell as the goal of the walk.
// That cell is fixed from here on.
CAiKickOutStackAction::CAiKickOutStackAction(int kind, const INorvastObjectMap* map, const CNorvastID& inside,
                                             const CNorvastID& city)
    : CAiMoveStackAction(kind, inside, city, AiKickOutExitCell(map, inside, city),
                         CStackMovePath::kModeKeepAway, 0) {}

double CAiKickOutStackAction::AdjustScore(const INorvastObjectMap* map, double score,
                                          IAiTacticInternal& tactic) {
    // The map may have changed since the cell was chosen, so leaving to it is tested again before
    // the usual route check.
    if (!AiMayLeaveCityTo(map, m_stack, m_cell)) return kAiNoScore;
    return CAiMoveStackAction::AdjustScore(map, score, tactic);
}

void CAiKickOutStackAction::Execute(INorvastObjectMap* map, IAiServerActions& actions,
                                    IAiTacticInternal& tactic) {
    // The base Execute is not called, so the members it shares with this class are set here.
    m_map = map;
    m_actions = &actions;
    m_tactic = &tactic;
    const CFortification* city = GetFortification(map, m_target);
    const CStackMovePath path(map, m_stack, m_cell, true, false, CStackMovePath::kModeKeepAway, false, false,
                              false, false);
    // Nobody to move out, or no way out: nothing to do.
    if (!city || !path.HasRoute()) {
        SetMoveStatus(kAiStatusFinished);
        return;
    }
    // StackMove wants a plain list of points. HasRoute was tested above, so front() has a point to
    // give as the start.
    KyVector<CRoutePoint> route;
    for (const CRoutePoint& point : path)
        route.push_back(point);
    actions.StackMove(city->GetOwner(), route, m_stack, route.front().cell, m_cell);
}

void CAiKickOutStackAction::MoveStackOutOfCity(const CCmdMoveStackMsg& msg) {
    if (msg.stack == m_stack) m_second = kAiStatusRunning;
}

int32_t CAiKickOutStackAction::GetStatus(const INorvastObjectMap*) {
    return MoveStatus() == kAiStatusRunning ? m_second : MoveStatus();
}

void CAiEnterCityRoamActionEval::Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                                          IAiTacticInternal&) {
    const int32_t distance = AiStackDistance(map, m_stack, m_cell);
    // Nearer fortifications win: from 1 cell away the score is 249, from 12 cells 238.
    const double score = 250.0 - double(distance);
    if (distance == 1)
        candidates.AddCandidate(std::make_unique<CAiEnterCityAction>(
                                    31, m_stack, CStackMovePath::kModeKeepAway, m_target, m_cell),
                                score);
    else
        candidates.AddCandidate(std::make_unique<CAiMoveStackAction>(31, m_stack, m_target, m_cell,
                                                                     CStackMovePath::kModeKeepAway, 0),
                                score);
}
