#pragma once
// The layers of a computer player, run in the order strategic, operational (mode 0), tactical,
// operational (mode 1): the context they share, their common base and the strategic layer. The
// operational layer stands in ai/Oper, the tactical one in ai/Tactic.
#include "ai/AiSavedRecords.h"
#include "ai/IAiReaction.h"
#include "ai/IAiState.h"
#include "ai/Strat/IAiStratAction.h"
#include "ai/Strat/CAiReactionStrat.h"
#include "ai/Strat/IAiStratInternal.h"
#include "GlobalData/CNorvastID.h"

#include <cstdint>
#include <memory>
#include <vector>

class AiMessenger;
class AiStratBudget;
class IAiStratPlayer;
class AiStackList;
class CAiBlockingStacks;
class IAiServerActions;
class INorvastObjectMap;

// What every layer is built on; the pointers belong to the computer player and outlive its layers.
struct AiLayerContext {
    INorvastObjectMap* map = nullptr;
    CNorvastID player;
    IAiServerActions* actions = nullptr;
    AiMessenger* messenger = nullptr;
    std::shared_ptr<CAiBlockingStacks> blocking;
    AiStackList* freeStacks = nullptr;
    AiStackList* enemyStacks = nullptr;
};

// The part every layer of no work yet shares: done at once, nothing to think about.
class CAiLayerBase : public IAiState {
public:
    explicit CAiLayerBase(const AiLayerContext& context) : m_context(context) {}

    void SetActive(bool) override {}
    void PrepareTurn(int32_t, bool, bool) override {}
    void Reset() override {}
    void BeginTurn(int32_t) override {}
    void Finish() override {}
    bool Think() override { return false; }
    bool IsDone() const override { return true; }

protected:
    AiLayerContext m_context;
};

// The strategic layer: runs its goal lists in their fixed order, one unit of work per step (one
// list, one evaluation or one action), and after each executed action starts a new pass over the
// changed map. The memory keeps when an action of a kind last ran on a target, the budget what each
// goal may still spend this turn. An act that failed, or that answered true and changed nothing,
// is passed over for the rest of the turn, so a pass that only meets such acts ends the work.
class CAiStrategic : public CAiLayerBase, public IAiStratInternal {
public:
    explicit CAiStrategic(const AiLayerContext& context);
    ~CAiStrategic() override;

    // On turn 1 the standing orders first; then the budget.
    void PrepareTurn(int32_t turn, bool flagA, bool flagB) override;
    // The standing orders of the player's free stacks.
    void Reset() override;
    void BeginTurn(int32_t turn) override;
    void Finish() override;
    bool Think() override;
    bool IsDone() const override;
    // The memory; the version is not used.
    bool Stream(CKyStream& stream, int32_t version) override;
    IAiReaction& GetReaction() override { return m_reaction; }
    AiStratMemory& GetMemory() { return m_memory; }
    // The goal lists in run order; a test may put lists of its own in.
    AiStratLists& GetLists() { return m_lists; }

    CAiBlockingStacks& GetBlockingStacks() override { return *m_context.blocking; }
    AiStratBudget& GetBudget() override { return *m_budget; }
    IAiServerActions& GetServerActions() override { return *m_context.actions; }
    const CNorvastID* GetPlayerId() const override { return &m_context.player; }
    void Say(const CNorvastID& to, const LAiMsgCategory& category) override;
    AiStackList& GetFreeStacks() override { return *m_context.freeStacks; }
    int32_t GetTurn() const override;

private:
    // The player's goal lists built afresh, with nothing to do until the next turn begins.
    void BuildGoalLists();
    // An act that is passed over for the rest of the turn.
    struct PassedOver {
        int kind;
        CNorvastID target;
        CNorvastID subject;
        friend bool operator==(const PassedOver&, const PassedOver&) = default;
    };
    bool IsPassedOver(const IAiStratAction& action) const;
    void RunAction(IAiStratAction& action);
    // Empties both lists and puts all three positions at their beginnings.
    void StartPass();

    std::unique_ptr<IAiStratPlayer> m_player;
    std::unique_ptr<AiStratBudget> m_budget;
    AiStratMemory m_memory;
    CAiReactionStrat m_reaction;
    AiStratLists m_lists;
    size_t m_listPos = 0;
    AiStratEvals m_evals;
    size_t m_evalPos = 0;
    AiScoredActions m_actions;
    size_t m_actionPos = 0;
    std::vector<PassedOver> m_passedOver;
};
