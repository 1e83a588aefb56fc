#pragma once
// The tactical layer: during the player's turn it moves the player's stacks one at a time. For the
// stack in front of its queue it builds a role, lets the role propose goals, turns the goals into
// scored candidates, refines the best four and executes the best one, until the stack has nothing
// left to do or cannot move; then the next stack follows. One state per step.
#include "ai/AiLayers.h"
#include "ai/AiRouteFinding.h"
#include "ai/AiSavedRecords.h"
#include "ai/AiTacticalMemory.h"
#include "ai/AiTargetFinder.h"
#include "ai/Tactic/AiTacticTypes.h"
#include "ai/Tactic/CAiReactionTactic.h"
#include "GlobalData/CCurrency.h"
#include "Rules/CMovePathCosts.h"

#include <functional>
#include <set>

// What the tactical layer offers its goals and actions.
class IAiTacticInternal {
public:
    virtual AiOutcomeHistory& GetOutcomeHistory() = 0;
    virtual AiInfluenceGrid& GetInfluenceGrid() = 0;
    virtual AiClaimedTargets& GetClaimedTargets() = 0;
    virtual CAiBlockingStacks& GetBlockingStacks() = 0;
    virtual CCurrency& GetBudget() = 0;
    virtual AiTargetFinder& GetTargetFinder() = 0;
    virtual AiStackList& GetEnemyStacks() = 0;
    virtual AiStackList& GetFreeStacks() = 0;
    virtual AiStackTargetPairs& GetStackTargetPairs() = 0;
    virtual void Say(const CNorvastID& to, const LAiMsgCategory& category) = 0;
    virtual bool IsLeadingPlayer(const CNorvastID& player) const = 0;
    // The player's stacks led by fighters, explorers or mages and not ignored (AiCountArmyStacks).
    virtual int32_t CountArmyStacks(const INorvastObjectMap* map, const CNorvastID& player) const = 0;
    virtual int32_t GetTurn() const = 0;
    // FindRoute with the layer's blocking record and target finder. While the map is unchanged, the
    // same question is searched once and answered again from memory. An answer without a route makes
    // its records (the blocker, the excluded target) again at its first asking in each later step, as
    // the search would.
    virtual bool FindStackRoute(const INorvastObjectMap* map, const CNorvastID& stack, const CKyPoint& target,
                                int32_t mode, int32_t stopShort, AiRouteResult& result) = 0;

protected:
    ~IAiTacticInternal() = default;
};

// The player's stacks that lead fighters, explorers or mages and are not marked to be ignored.
int32_t AiCountArmyStacks(const INorvastObjectMap* map, const CNorvastID& player);

// The role of a stack; null when none can be made (the stack then leaves the queue).
using AiRoleFactory = std::function<std::unique_ptr<IAiStack>(const INorvastObjectMap*, const CNorvastID&)>;

class CAiTactic : public CAiLayerBase, public IAiTacticInternal {
public:
    enum State { kChooseStack = 0, kCollect, kScore, kRefine, kAct, kDone };

    explicit CAiTactic(const AiLayerContext& context);
    ~CAiTactic() override;

    void BeginTurn(int32_t turn) override;
    bool Think() override;
    bool IsDone() const override { return m_state == kDone; }
    // The outcome history; saves before version 34 follow it with the legacy list.
    bool Stream(CKyStream& stream, int32_t version) override;
    IAiReaction& GetReaction() override { return m_reaction; }
    // The reaction of the running action; the null one while none runs.
    virtual IAiReaction& GetRunningReaction();
    // After a command message: the status of the action executed last, while it is the running one,
    // goes to the outcome history again.
    void RecordRunningStatus();

    // Queue upkeep, called on the command messages.
    void ForgetStack(const CNorvastID& stack);
    void AddStack(const CNorvastID& stack, bool reorder);
    void OnStackDestroyed(const CNorvastID& stack);
    void OnOwnerChanged(const CNorvastID& stack, const CNorvastID& owner);
    // Stacks of other players are ignored; L_STAND takes the stack out of the queue.
    void OnOrderChanged(const CNorvastID& stack, const LOrderCategory& order, const CNorvastID& target);
    // A new stack of the player joins the queue; one led by a summoned unit acts at once.
    void OnStackCreated(const CNorvastID& stack, const CNorvastID& owner);

    AiOutcomeHistory& GetOutcomeHistory() override { return m_history; }
    AiInfluenceGrid& GetInfluenceGrid() override { return m_influence; }
    AiClaimedTargets& GetClaimedTargets() override { return m_claimed; }
    CAiBlockingStacks& GetBlockingStacks() override { return *m_context.blocking; }
    CCurrency& GetBudget() override { return m_budget; }
    AiTargetFinder& GetTargetFinder() override { return m_finder; }
    AiStackList& GetEnemyStacks() override { return *m_context.enemyStacks; }
    AiStackList& GetFreeStacks() override { return *m_context.freeStacks; }
    AiStackTargetPairs& GetStackTargetPairs() override { return m_pairs; }
    void Say(const CNorvastID& to, const LAiMsgCategory& category) override;
    bool IsLeadingPlayer(const CNorvastID& player) const override;
    // Counted once per player within a step while the map is unchanged: every attack candidate asks.
    int32_t CountArmyStacks(const INorvastObjectMap* map, const CNorvastID& player) const override;
    int32_t GetTurn() const override;
    bool FindStackRoute(const INorvastObjectMap* map, const CNorvastID& stack, const CKyPoint& target,
                        int32_t mode, int32_t stopShort, AiRouteResult& result) override;
    // The route searches run since the layer was made (the remembered answers not counted).
    int64_t GetRouteSearches() const { return m_routeSearches; }
    // The remembered answers without a route that made their records again in a later step in place of
    // a search.
    int64_t GetFailedRoutesRecalled() const { return m_failedRoutesRecalled; }
    // The time those searches took, in nanoseconds of the steady clock (measured only, never read by a
    // decision).
    int64_t GetRouteSearchNanos() const { return m_routeSearchNanos; }

    AiTacticLegacyList& GetLegacyList() { return m_legacy; }
    const std::vector<CNorvastID>& GetQueue() const { return m_queue; }
    const std::set<CNorvastID>& GetObjectives() const { return m_objectives; }
    const CNorvastID& GetLeadingPlayer() const { return m_leading; }
    int GetState() const { return m_state; }
    // Tests put roles of their own in.
    void SetRoleFactory(AiRoleFactory factory) { m_makeRole = std::move(factory); }

private:
    void ChooseStack();
    void Collect();
    void Score();
    void Refine();
    void Act();
    void DropRole();
    void DropFront();
    void ClearCandidates();
    // The priority and objective adjustments of a set score.
    double AdjustForTarget(double score, const CNorvastID& target) const;
    void Reorder(bool keepCurrentFirst);
    // Gives the player's assisting stacks without a target a fighter to follow.
    void AssignAssistants();

    AiOutcomeHistory m_history;
    AiTacticLegacyList m_legacy;
    AiInfluenceGrid m_influence;
    AiClaimedTargets m_claimed;
    AiStackTargetPairs m_pairs;
    AiTargetFinder m_finder;
    CCurrency m_budget;
    CAiReactionTactic m_reaction{*this};
    CAiReactionNull m_running;
    AiRoleFactory m_makeRole;

    int32_t m_turn = 0;
    std::vector<CNorvastID> m_queue;
    std::unique_ptr<IAiStack> m_role;
    AiTacticGoals m_goals;
    AiTacticEvals m_evals;
    AiTacticCandidates m_candidates;
    int m_state = kDone;
    // The first candidate has been executed and runs until the next step.
    bool m_executed = false;
    bool m_retryWide = false;
    bool m_strongest = false;
    size_t m_excludedNoted = 0;
    CNorvastID m_leading;
    std::set<CNorvastID> m_objectives;
    // The acts made since the map's change count last moved other than by those acts, each with the
    // stack's cell and move allowance before it: a move the server refuses may still touch the map.
    struct ActedKey {
        CNorvastID stack;
        int kind = 0;
        CNorvastID target;
        CKyPoint cell;
        CKyPoint from;
        int32_t move = 0;
        friend bool operator==(const ActedKey&, const ActedKey&) = default;
    };
    std::vector<ActedKey> m_acted;
    int64_t m_actedChanges = -1;
    // The route searches of the current step.
    struct RouteAnswer {
        CNorvastID stack;
        CKyPoint target;
        int32_t mode = 0;
        int32_t stopShort = 0;
        bool found = false;
        AiRouteResult result;
        // The step whose first asking made (or made again) the records of an answer without a route.
        int64_t step = 0;
    };
    std::vector<RouteAnswer> m_routes;
    int64_t m_routesChanges = -1;
    // Counts the steps, to tell a remembered answer's first asking in a step.
    int64_t m_steps = 0;
    int64_t m_failedRoutesRecalled = 0;
    // The cells' costs of the route searches within one step.
    CMovePathCosts m_pathCosts;
    // The army stack counts of the current step, for the map at its change count.
    struct ArmyCount {
        CNorvastID player;
        int32_t count = 0;
    };
    mutable std::vector<ArmyCount> m_armyCounts;
    mutable const INorvastObjectMap* m_armyCountsMap = nullptr;
    mutable int64_t m_armyCountsChanges = -1;
    int64_t m_routeSearches = 0;
    int64_t m_routeSearchNanos = 0;
    bool m_assigning = false;
};
