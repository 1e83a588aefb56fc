#pragma once
// The tactical layer's services that goals, evaluations and actions use, without the layer: plain
// stores, the real route search over the test's blocking stacks, no messages, no leading player and
// a turn the test sets. A test derives from it where it needs another answer.
#include "GlobalData/CCurrency.h"
#include "ai/AiRouteFinding.h"
#include "ai/AiStackList.h"
#include "ai/AiTacticalMemory.h"
#include "ai/AiTargetFinder.h"
#include "ai/CAiBlockingStacks.h"
#include "ai/Tactic/CAiTactic.h"

#include <cstdint>

namespace kytest {

class TestTactic : public IAiTacticInternal {
public:
    explicit TestTactic(int32_t turn = 1) : turn(turn) {}

    AiOutcomeHistory& GetOutcomeHistory() override { return history; }
    AiInfluenceGrid& GetInfluenceGrid() override { return influence; }
    AiClaimedTargets& GetClaimedTargets() override { return claimed; }
    CAiBlockingStacks& GetBlockingStacks() override { return blockers; }
    CCurrency& GetBudget() override { return budget; }
    AiTargetFinder& GetTargetFinder() override { return finder; }
    AiStackList& GetEnemyStacks() override { return enemies; }
    AiStackList& GetFreeStacks() override { return free; }
    AiStackTargetPairs& GetStackTargetPairs() override { return pairs; }
    void Say(const CNorvastID&, const LAiMsgCategory&) override {}
    bool IsLeadingPlayer(const CNorvastID&) const override { return false; }
    int32_t CountArmyStacks(const INorvastObjectMap* map, const CNorvastID& player) const override {
        return AiCountArmyStacks(map, player);
    }
    int32_t GetTurn() const override { return turn; }
    bool FindStackRoute(const INorvastObjectMap* map, const CNorvastID& stack, const CKyPoint& target,
                        int32_t mode, int32_t stopShort, AiRouteResult& result) override {
        return FindRoute(map, blockers, finder, stack, target, mode, stopShort, result);
    }

    int32_t turn;
    AiOutcomeHistory history;
    AiInfluenceGrid influence;
    AiClaimedTargets claimed;
    CAiBlockingStacks blockers;
    CCurrency budget;
    AiTargetFinder finder;
    AiStackList enemies, free;
    AiStackTargetPairs pairs;
};

} // namespace kytest
