/*
 * Turns three kinds of defence into scored moves for one stack, in two steps. Each goal's Generate
 * looks over the map and hands the role evaluations that hold a target and a cell; Evaluate later
 * looks at the map again and adds at most one action with its score to the candidates. The
 * location and party goals share the threat search, the route mode and the tactic's target finder,
 * where an object excluded by one call stays recorded after it. Both try the threats first and
 * fall back on what they defend.
 */
#include "ai/Tactic/AiDefence.h"

#include "ai/AiEffectiveOrder.h"
#include "ai/AiTargetFinder.h"
#include "ai/Tactic/AiApproach.h"
#include "ai/Tactic/AiEnterCity.h"
#include "ai/Tactic/AiTacticFacts.h"
#include "ai/Tactic/CAiChangeOrder.h"
#include "ai/Tactic/CAiTactic.h"
#include "ai/AiSharedEvaluations.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalVariables.h"
#include "GlobalData/LEnumerations.h"
#include "Rules/CStackMovePath.h"
#include "Rules/StackRules.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorLocation.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/IMapElement.h"
#include "ScenLib/ScenIdTypes.h"

#include <set>
#include <vector>

namespace {

// The route the defence goals test and walk: keep-away mode.
std::unique_ptr<CStackMovePath> DefenceRoute(const INorvastObjectMap* map, const CNorvastID& stack,
                                             const CKyPoint& cell) {
    return std::make_unique<CStackMovePath>(map, stack, cell, true, false, CStackMovePath::kModeKeepAway,
                                            false, false, false, false);
}

// The enemy stacks within `radius` of the centre, in map order: in the open, on water for a
// water-bound defender, visible, attackable by the defender and of no ally. `other` is left out too.
std::vector<CNorvastID> DefenceThreats(const INorvastObjectMap* map, const IAiStack& role,
                                       const CKyPoint& centre, int32_t radius, const CNorvastID& other) {
    std::vector<CNorvastID> threats;
    const CNorvastID& actingId = role.GetStackId();
    const CNorStack* acting = GetStack(map, actingId);
    // An empty list is no error: the callers then go on to the place or the party they defend.
    if (!acting) return threats;
    const CNorvastMap* grid = GetNorvastMap(map);
    for (iterator_omap it(map, CNorStack::kType); !it.IsEnd(); it.Next()) {
        const CNorvastID& id = *it.GetId();
        const CNorStack* stack = GetStack(map, id);
        if (!stack || id == actingId || id == other || stack->IsInside()) continue;
        const CKyPoint cell = AiStackCell(map, id);
        // The limit is inclusive: with radius 3 a stack 3 cells off counts and one 4 cells off
        // does not.
        if (AiCellDistance(cell, centre) > radius) continue;
        // For a water-bound defender a cell whose ground cannot be read is passed over just like a
        // land cell.
        if (role.IsWaterOnly()) {
            LGroundCategory ground;
            if (!grid || !grid->GetGround(ground, cell, map) || ground != LGroundCategory::L_WATER) continue;
        }
        if (stack->IsInvisible() || !IsAttackableStack(map, actingId, id, false, false, false)) continue;
        if (ArePlayersAllied(map, acting->GetOwner(), stack->GetOwner())) continue;
        threats.push_back(id);
    }
    return threats;
}

// What the approach-target search finds near the stack, or the stack itself.
AiApproachTarget DefenceApproach(const INorvastObjectMap* map, AiTargetFinder& finder,
                                 const CNorvastID& acting, const CNorvastID& stack,
                                 std::set<CNorvastID> excluded) {
    // The search is centred on the given stack's cell, not on the acting stack's. Id and cell come
    // back as a pair and must be used together, since the object found may be another one than the
    // stack asked about.
    const CKyPoint cell = AiStackCell(map, stack);
    if (auto found = FindApproachTarget(map, &finder, acting, cell, excluded, 0)) return *found;
    return {stack, cell};
}

// Offers each fortification that passes the checks, without looking at distance or route; choosing
// between them is left to the scores given in Evaluate.
class CAiDefendCityGoal : public IAiTacticActionComposed {
public:
    int Kind() const override { return 1; }
    void Generate(AiTacticEvals& evals, const INorvastObjectMap* map, IAiStack& role,
                  IAiTacticInternal&) override {
        const CNorvastID& stackId = role.GetStackId();
        const CNorStack* stack = GetStack(map, stackId);
        if (!stack) return;
        for (iterator_omap it(map, CFortification::kType); !it.IsEnd(); it.Next()) {
            const CFortification* city = GetFortification(map, *it.GetId());
            // Sub-race decides what the stack may defend; the owners are not compared.
            if (!city || city->GetSubRace() != stack->GetSubRace() || !AiCityMayBeHeld(map, *city)) continue;
            role.AddEvaluation(evals, std::make_unique<CAiDefendCityActionEval>(stackId, *it.GetId(),
                                                                                MapElementLastCell(*city)));
        }
    }
};

// Adds exactly one evaluation once the order's location is found: the first threat in map order
// with a route to it, or else the way back to the centre.
class CAiDefendLocationGoal : public IAiTacticActionComposed {
public:
    int Kind() const override { return 23; }
    void Generate(AiTacticEvals& evals, const INorvastObjectMap* map, IAiStack& role,
                  IAiTacticInternal& tactic) override {
        const CNorvastID& actingId = role.GetStackId();
        const CNorStack* acting = GetStack(map, actingId);
        if (!acting) return;
        // The order's category is not tested here. A target that is no location, or is gone, gives
        // null below and ends the goal.
        const CNorvastID locationId = AiEffectiveOrder(*acting).target;
        const CNorLocation* location = GetLocation(map, locationId);
        if (!location) return;
        const CKyPoint centre = location->GetPosition();
        AiTargetFinder& finder = tactic.GetTargetFinder();
        for (const CNorvastID& threat :
             DefenceThreats(map, role, centre, location->GetRadius(), CNorvastID())) {
            const AiApproachTarget object = DefenceApproach(map, finder, actingId, threat, {actingId});
            // The route leads to the object found near the threat, which may differ from the
            // threat itself, so this cell is the one to test.
            if (DefenceRoute(map, actingId, object.cell)->HasRoute()) {
                role.AddEvaluation(
                    evals, std::make_unique<CAiDefendLocationActionEval>(actingId, object.id, object.cell));
                return;
            }
            // Recorded in the tactic's finder, so that the searches for the next threats can pass
            // over an object already known to have no route.
            finder.Exclude(object.id);
        }
        // The target here is the location's own id. Evaluate tells this way back from an approach
        // by the id's type.
        role.AddEvaluation(evals,
                           std::make_unique<CAiDefendLocationActionEval>(actingId, locationId, centre));
    }
};

// Adds at most one evaluation: a threat near the party, else the walk up to the party, else
// nothing when the acting stack already stands close enough.
class CAiDefendPartyGoal : public IAiTacticActionComposed {
public:
    int Kind() const override { return 22; }
    void Generate(AiTacticEvals& evals, const INorvastObjectMap* map, IAiStack& role,
                  IAiTacticInternal& tactic) override {
        const CNorvastID& actingId = role.GetStackId();
        const CNorStack* acting = GetStack(map, actingId);
        if (!acting) return;
        const CNorvastID partyId = AiEffectiveOrder(*acting).target;
        const CNorStack* party = GetStack(map, partyId);
        // Without a party of its own sub-race there is nothing to defend, so a change-of-order
        // evaluation takes the place of the defence, under the same kind 22 and with the stack's
        // present cell.
        if (!party || party->GetSubRace() != acting->GetSubRace()) {
            role.AddEvaluation(evals, std::make_unique<CAiChangeOrderEval>(22, actingId, CNorvastID(),
                                                                           AiStackCell(map, actingId)));
            return;
        }
        const CGlobalData* globals = GlobalDataGet();
        const GlobalVariables* variables = globals ? globals->GetGlobalVariables() : nullptr;
        // Whole-number halving: a party range of 7 gives radius 3. Without global data the radius
        // is 0.
        const int32_t radius = variables ? variables->PartyRange() / 2 : 0;
        const CKyPoint partyCell = AiStackCell(map, partyId);
        std::vector<CNorvastID> candidates = DefenceThreats(map, role, partyCell, radius, partyId);
        // The party goes in last, so it is tried only when no threat before it gave a usable
        // route. DefenceThreats was told to leave it out, which keeps it from being listed twice.
        candidates.push_back(partyId);
        AiTargetFinder& finder = tactic.GetTargetFinder();
        for (const CNorvastID& candidate : candidates) {
            // At 2 cells or less the stack is near enough and need not walk up; at 3 the party
            // stays a candidate.
            if (candidate == partyId && AiStackDistance(map, actingId, partyCell) <= 2) continue;
            // The party is kept out of the search results, yet it can still come back as the
            // object: DefenceApproach returns the candidate itself when it finds nothing.
            const AiApproachTarget object =
                DefenceApproach(map, finder, actingId, candidate, {actingId, partyId});
            const auto route = DefenceRoute(map, actingId, object.cell);
            // One point alone is no walk, so at least two are needed.
            if (route->GetRoute().size() > 1) {
                role.AddEvaluation(evals, std::make_unique<CAiDefendPartyActionEval>(actingId, partyId,
                                                                                     object.id, object.cell));
                return;
            }
            // Only an object without a route is excluded. One whose route is too short is merely
            // passed over and stays open to later searches.
            if (!route->HasRoute()) finder.Exclude(object.id);
        }
    }
};

} // namespace

std::unique_ptr<IAiTacticActionComposed> MakeAiDefendCityGoal() {
    return std::make_unique<CAiDefendCityGoal>();
}
std::unique_ptr<IAiTacticActionComposed> MakeAiDefendLocationGoal() {
    return std::make_unique<CAiDefendLocationGoal>();
}
std::unique_ptr<IAiTacticActionComposed> MakeAiDefendPartyGoal() {
    return std::make_unique<CAiDefendPartyGoal>();
}

// The count starts at 1, so a stopShort of 0 or 1 keeps the whole route and 2 drops one point: a
// route of five points then ends at the fourth. The test for an empty route keeps pop_back from
// running on nothing.
CAiDefendPartyAction::CAiDefendPartyAction(const CNorvastID& target, const CStackMovePath& route,
                                           int32_t stopShort)
    : CAiMoveStackAction(22, target, route) {
    m_stopShort = stopShort;
    // The route came whole: the points stopping short leaves out go now, as the route search takes
    // them off a route it finds.
    for (int32_t n = 1; n < stopShort && !m_route.empty(); ++n)
        m_route.pop_back();
}

void CAiDefendCityActionEval::Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                                       IAiTacticInternal&) {
    // Fortification and stack are looked up by id again, as either may have gone since the goal
    // stored them.
    const CFortification* city = GetFortification(map, m_target);
    if (!city || !GetStack(map, m_stack)) return;
    const CNorvastID& inside = city->GetVisitingStack();
    // The half again as much for the stack already inside favours staying over setting out for
    // another fortification at 150.
    const double score = inside == m_stack ? 225.0 : 150.0;
    // The order of the cases matters. Being inside comes first; next to the entrance, another
    // stack inside has to be moved out before entering is possible, so the kick-out is tested
    // before the walk in. From farther off the stack walks up, and the last argument tells that
    // walk whether the entrance is taken (1) or free (0). The kick-out moves the stack inside, not
    // m_stack.
    std::unique_ptr<IAiTacticAction> action;
    if (inside == m_stack)
        action = std::make_unique<CAiDefendCityAction>(m_stack, m_target, m_cell);
    else if (AiStackDistance(map, m_stack, m_cell) == 1 && !inside.IsEmpty())
        action = std::make_unique<CAiKickOutStackAction>(1, map, inside, m_target);
    else if (AiStackDistance(map, m_stack, m_cell) == 1)
        action =
            std::make_unique<CAiEnterCityAction>(1, m_stack, CStackMovePath::kModeKeepAway, m_target, m_cell);
    else
        action = std::make_unique<CAiMoveStackAction>(
            1, m_stack, m_target, m_cell, CStackMovePath::kModeKeepAway, inside.IsEmpty() ? 0 : 1);
    candidates.AddCandidate(std::move(action), score);
}

void CAiDefendLocationActionEval::Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                                           IAiTacticInternal& tactic) {
    std::unique_ptr<IAiTacticAction> action;
    // The id's type separates the two evaluations the goal makes: a location means the way back to
    // the centre, anything else an object to approach.
    if (m_target.GetType() == kIdTypeLocation) {
        if (AiStackCell(map, m_stack) == m_cell) return;
        action = MakeApproachAction(map, &tactic.GetTargetFinder(), m_stack, m_target, m_cell, 23, 2);
    } else {
        action = MakeApproachAction(map, &tactic.GetTargetFinder(), m_stack, m_target, m_cell, 23, 0);
    }
    // Without an action there is no candidate, and this evaluation then has no say in the choice.
    if (action) candidates.AddCandidate(std::move(action), 150.0);
}

void CAiDefendPartyActionEval::Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap* map,
                                        IAiTacticInternal& tactic) {
    // The mode becomes the action's stopShort. Only 2, for the party, shortens the route, so the
    // stack ends beside the party; a bag (0) and an enemy (1) keep the full route up to their
    // cell.
    int32_t mode = 1;
    if (m_target.GetType() == kIdTypeBag)
        mode = 0;
    else if (m_target == m_party)
        mode = 2;
    const auto route = DefenceRoute(map, m_stack, m_cell);
    // The route is searched anew here, since the goal kept only the cell. If it fails now, the
    // object is excluded in the finder as it would have been in Generate.
    if (!route->HasRoute()) {
        tactic.GetTargetFinder().Exclude(m_target);
        return;
    }
    // The action receives the route already found. A route of a single point adds no candidate and
    // excludes nothing.
    if (route->GetRoute().size() > 1)
        candidates.AddCandidate(std::make_unique<CAiDefendPartyAction>(m_target, *route, mode), 150.0);
}
