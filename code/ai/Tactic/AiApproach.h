#pragma once
// The approach: the first thing a stack has to deal with on its way to a target. The target itself
// when the way is open, a bag lying on the way, or a stack that bars it (attacked when it may be,
// otherwise walked up to). Under it lies the approach-target search, which follows a route through
// bags and stacks and looks for attackable stacks and bags beside it, recursively. Free functions;
// nothing is kept between calls.
#include "ai/Tactic/CAiMoveStackAction.h"

#include <memory>
#include <optional>
#include <set>
#include <vector>

class AiTargetFinder;
class CStackMovePath;

struct AiApproachTarget {
    CNorvastID id;
    CKyPoint cell;
    friend bool operator==(const AiApproachTarget&, const AiApproachTarget&) = default;
};

// Walks onto a bag and reports itself finished once the stack picked it up.
class CAiTakeBagAction : public CAiMoveStackAction {
public:
    CAiTakeBagAction(int kind, const CNorvastID& stack, const CNorvastID& bag, const CKyPoint& cell)
        : CAiMoveStackAction(kind, stack, bag, cell, 0, 0) {}
    // Next to the bag the walk is the one step onto it: the route search treats a bag's cell as
    // taken and would end the walk on the stack's own cell, spending movement for nothing.
    double AdjustScore(const INorvastObjectMap* map, double score, IAiTacticInternal& tactic) override;
    void PickupBag(const CCmdPickupBagMsg& msg) override;
    int32_t GetStatus(const INorvastObjectMap* map) override;

private:
    int32_t m_own = kAiStatusInterrupted;
};

// The route is worth walking: it leaves the stack's cell or costs movement; a one-point free route
// is not when a stack the mover may not attack covers its target point, nor, for a stack moving to a
// location, when a fortification, crystal, ruin, landmark, rod or site does.
bool IsRouteUsable(const INorvastObjectMap* map, const CNorvastID& stack, const CStackMovePath& route);
// The attackable stacks and the bags on the cell and its eight neighbours (the cell first), those in
// `excluded` left out; a cell with a stack shows no bag.
std::vector<AiApproachTarget> CollectNearObjects(const INorvastObjectMap* map, const CNorvastID& stack,
                                                 const CKyPoint& cell, const std::set<CNorvastID>& excluded);
// The approach-target search towards the cell; every object tried joins `excluded`. Without a
// result the objects at the cell leave the finder's lists (when a finder is given), unless the route
// found was not worth walking.
std::optional<AiApproachTarget> FindApproachTarget(const INorvastObjectMap* map, AiTargetFinder* finder,
                                                   const CNorvastID& stack, const CKyPoint& cell,
                                                   std::set<CNorvastID>& excluded, int32_t minRoute);
// What stands at the end of the open way to the target: a stack, a location or a fortification; else
// a bag on the way through bags; else what the approach-target search finds; empty when nothing.
CNorvastID FindWayObstacle(const INorvastObjectMap* map, AiTargetFinder* finder, const CNorvastID& stack,
                           const CNorvastID& target, const CKyPoint& cell, int32_t minRoute);
// The action of kind `kind` for the way's obstacle; null when there is none or it cannot be dealt
// with.
std::unique_ptr<IAiTacticAction> MakeApproachAction(const INorvastObjectMap* map, AiTargetFinder* finder,
                                                    const CNorvastID& stack, const CNorvastID& target,
                                                    const CKyPoint& cell, int kind, int32_t minRoute);
