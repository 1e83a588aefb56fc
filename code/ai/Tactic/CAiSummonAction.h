#pragma once
// The actions of the summoned stacks' attack goal (kind 4).
#include "ai/Tactic/AiAttackActions.h"

#include <memory>

// The attack of a summoned stack on a stack next to it: finished once its battle with the target
// started.
class CAiSummonAction : public CAiBasicAttackStackAction {
public:
    CAiSummonAction(const CNorvastID& stack, const CNorvastID& target, const CKyPoint& cell)
        : CAiBasicAttackStackAction(4, stack, target, cell, 1, 0) {}
};

// The summoned stack's action against a target `distance` cells away: the attack next to it, else
// a walk towards it over the route that ends at it.
std::unique_ptr<IAiTacticAction> MakeAiSummonAction(const CNorvastID& stack, const CNorvastID& target,
                                                    const CKyPoint& cell, int32_t distance);
