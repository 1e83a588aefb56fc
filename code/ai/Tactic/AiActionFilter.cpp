/*
 * Turns a stack's effective order into two yes/no tests, one for goals and one for evaluations.
 * MakeActionFilter reads the order and its target once and builds the matching filter, which keeps
 * its own copy of the target or cell; a later change of order needs a new filter. Filters listing
 * goal kinds share a 64-bit set, and some also compare the evaluation's target id. The two area
 * filters measure distance from a stored cell instead.
 */
#include "ai/Tactic/AiActionFilter.h"

#include "ai/AiEffectiveOrder.h"
#include "ai/Tactic/AiTacticTypes.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalVariables.h"
#include "GlobalData/LEnumerations.h"
#include "ScenLib/CNorLocation.h"
#include "ScenLib/CNorStack.h"

#include <algorithm>
#include <cstdlib>

namespace {

// In cells and inclusive: a target 7 cells away passes, one 8 away does not.
constexpr int32_t kDefendCityReach = 7;

// The larger of the two axis differences, so a diagonal step counts as one: (2,3) to (5,4) is 3.
int32_t FilterDistance(const CKyPoint& a, const CKyPoint& b) {
    return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y));
}

// A kind outside 0 to 63 yields no bit, because shifting by 64 or more is undefined. Such a kind
// is neither stored nor matched.
uint64_t FilterBit(int kind) {
    return kind >= 0 && kind < 64 ? uint64_t(1) << kind : 0;
}

// The goals the free filter leaves to stacks with orders.
constexpr int kFreeRefused[] = {
    kAiGoalDefendCity,     kAiGoalSecureCity,        kAiGoalMoveToLocation,   kAiGoalGuard,
    kAiGoalDefendParty,    kAiGoalDefendLocation,    kAiGoalAttackStackBezerk, kAiGoalAttackCityBezerk,
    kAiGoalAttackParty,    kAiGoalAttackStackRoam,   kAiGoalAttackCityRoam,
};

} // namespace

// This is a list of refusals, so a goal kind added later passes here until it is entered in
// kFreeRefused.
bool CAiActionFilterFree::AllowsGoal(const IAiTacticActionComposed& goal) const {
    return std::find(std::begin(kFreeRefused), std::end(kFreeRefused), goal.Kind()) == std::end(kFreeRefused);
}

const CAiActionFilterFree& CAiActionFilterFree::Shared() {
    static const CAiActionFilterFree free;
    return free;
}

CAiActionFilterKinds::CAiActionFilterKinds(std::initializer_list<int> goalKinds, bool evalKinds)
    : m_evalKinds(evalKinds) {
    for (int kind : goalKinds)
        m_kinds |= FilterBit(kind);
}

bool CAiActionFilterKinds::HasKind(int kind) const {
    return (m_kinds & FilterBit(kind)) != 0;
}

bool CAiActionFilterKinds::AllowsGoal(const IAiTacticActionComposed& goal) const {
    return HasKind(goal.Kind());
}

// Without m_evalKinds the restriction lies on goals alone, and an evaluation of a kind outside the
// set still passes.
bool CAiActionFilterKinds::AllowsEvaluation(const IAiTacticActionEval& eval) const {
    return !m_evalKinds || HasKind(eval.Kind());
}

bool CAiActionFilterTarget::AllowsEvaluation(const IAiTacticActionEval& eval) const {
    return HasKind(eval.Kind()) && eval.GetTargetId() == m_target;
}

bool CAiActionFilterDefendLocation::AllowsGoal(const IAiTacticActionComposed& goal) const {
    return goal.Kind() == kAiGoalDefendLocation;
}

// The range is inclusive; with range 0 only evaluations aimed at exactly m_cell pass.
bool CAiActionFilterDefendLocation::AllowsEvaluation(const IAiTacticActionEval& eval) const {
    return eval.Kind() == kAiGoalDefendLocation && FilterDistance(eval.GetTargetPosition(), m_cell) <= m_range;
}

bool CAiActionFilterDefendCity::AllowsGoal(const IAiTacticActionComposed& goal) const {
    return goal.Kind() == kAiGoalDefendCity || goal.Kind() == kAiGoalAttackStack;
}

// The city is matched by id and attacks by distance, so another city is refused however near it
// is.
bool CAiActionFilterDefendCity::AllowsEvaluation(const IAiTacticActionEval& eval) const {
    if (eval.Kind() == kAiGoalDefendCity) return eval.GetTargetId() == m_target;
    return eval.Kind() == kAiGoalAttackStack &&
           FilterDistance(eval.GetTargetPosition(), m_cell) <= kDefendCityReach;
}

std::unique_ptr<IAiActionFilter> MakeActionFilter(const INorvastObjectMap* map, const CNorvastID& id) {
    const CNorStack* stack = map ? GetStack(map, id) : nullptr;
    if (!stack) return nullptr;
    const AiOrder effective = AiEffectiveOrder(*stack);
    const LOrderCategory& order = effective.order;
    const CNorvastID& target = effective.target;
    if (order == LOrderCategory::L_NORMAL) return nullptr;
    if (order == LOrderCategory::L_STAND) return std::make_unique<CAiActionFilterStand>();
    if (order == LOrderCategory::L_GUARD) return std::make_unique<CAiActionFilterGuard>();
    if (order == LOrderCategory::L_ATTACK_STACK) return std::make_unique<CAiActionFilterAttackParty>(target);
    if (order == LOrderCategory::L_DEFEND_STACK) return std::make_unique<CAiActionFilterDefendParty>();
    if (order == LOrderCategory::L_SECURE_CITY) return std::make_unique<CAiActionFilterSecureCity>(target);
    if (order == LOrderCategory::L_ROAM) return std::make_unique<CAiActionFilterRoam>();
    if (order == LOrderCategory::L_MOVE_TO_LOCATION) return std::make_unique<CAiActionFilterMoveToZone>(target);
    if (order == LOrderCategory::L_DEFEND_LOCATION) {
        // A location that is gone leaves its defender an area far off the map: nothing passes.
        const CNorLocation* location = GetLocation(map, target);
        const CKyPoint cell = location ? location->GetPosition() : CKyPoint(-1000, -1000);
        const CGlobalData* globals = GlobalDataGet();
        const GlobalVariables* variables = globals ? globals->GetGlobalVariables() : nullptr;
        return std::make_unique<CAiActionFilterDefendLocation>(cell, variables ? variables->LocationRange() : 0);
    }
    if (order == LOrderCategory::L_BEZERK) return std::make_unique<CAiActionFilterBezerk>();
    if (order == LOrderCategory::L_ASSIST) return std::make_unique<CAiActionFilterAssist>(target);
    if (order == LOrderCategory::L_STEAL) return std::make_unique<CAiActionFilterStealMerchant>();
    // The stack's position is taken now and does not follow the stack when it moves.
    if (order == LOrderCategory::L_DEFEND_CITY)
        return std::make_unique<CAiActionFilterDefendCity>(target, GetStackPosition(map, id));
    // Orders not named above behave as if the stack had none, but through an object of their own,
    // not the shared one.
    return std::make_unique<CAiActionFilterFree>();
}
