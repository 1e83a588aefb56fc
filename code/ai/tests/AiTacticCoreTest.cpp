// The tactical layer's core on the sample scenario: the queue's order, which stacks can act, and the
// loop of one stack (goals, scoring, refining, acting) driven by scripted roles whose actions report
// what a test tells them.
#include "ai/AiStackList.h"
#include "ai/CAiBlockingStacks.h"
#include "ai/Tactic/AiAssistAssignment.h"
#include "ai/Tactic/AiTacticQueue.h"
#include "ai/Tactic/CAiStackGeneric.h"
#include "ai/Tactic/CAiTactic.h"
#include "ai/tests/AiSharedFixture.h"
#include "Protocol/CmdBattleMsgs.h"
#include "Rules/CStackMovePath.h"
#include "Protocol/CmdStackMsgs.h"

#include "GlobalData/LEnumerations.h"
#include "KyBase/KySet.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorCrystal.h"
#include "ScenLib/CNorEvent.h"
#include "ScenLib/VillageVisitors.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/IAiPriority.h"
#include "ScenLib/InfoVisitors.h"
#include "ScenLib/MapVisitors.h"
#include "ScenLib/StackVisitors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// The queue case relies on these four units falling into different groups: stacks of the summon,
// noble and rod units are expected ahead of plain fighters. Swapping an id for a unit of another
// group changes the expected order there.
constexpr const char kCoreFighter[] = "G000UU0040";
constexpr const char kCoreNoble[] = "G000UU0041";
constexpr const char kCoreSummon[] = "G000UU0001";
constexpr const char kCoreRod[] = "G000UU0015";
// Enough steps for every case here; a layer that needs more never ends.
constexpr int kCoreStepBound = 2000;

// What the scripted goal proposes and how its actions answer.
struct CoreScript {
    // Evaluations and actions take a copy of this, so a status changed in one action stays with
    // that action, and the next proposal starts from the scripted values again.
    struct Candidate {
        CNorvastID target;
        CKyPoint cell;
        double score = 10.0;
        // A value of kAiNoScore makes the candidate drop out in refinement. NaN serves as the
        // "unset" mark because it can't be mistaken for a real score; it compares unequal even to
        // itself, so it has to be tested with std::isnan.
        double adjusted = std::numeric_limits<double>::quiet_NaN(); // NaN keeps the score
        int32_t status = kAiStatusFinished;
    };
    // The goal offers the whole list again at every collection. An empty list gives a role that
    // searches and finds nothing to do.
    std::vector<Candidate> candidates;
    // Counts calls of the role factory, including a call that returns no role because the stack is
    // gone from the map.
    int roles = 0;
    // One count per search for goals, which lets a case tell a stack that was never taken up from
    // one that searched and found nothing.
    int collects = 0;
    int adjusts = 0;
    int heardDestroyed = 0;
    // The status an action reports once it heard its battle end; 0 keeps the scripted one.
    int32_t statusAfterBattle = 0;
    // The scores as the layer hands them to refinement, so after target priority and objectives
    // have been worked in. The cases read the layer's weighting here, not from the scripted score.
    std::vector<double> refinedFrom;
    std::vector<CNorvastID> executed;
    // The scripted scores the actions were built with; neither weighting nor refinement shows in
    // them.
    std::vector<double> executedScores;
    // Runs on each execution (a change to the map, an order).
    std::function<void(INorvastObjectMap*)> onExecute;
};

// Holds the script by reference, as the evaluation, goal and role do. A case may reset the
// fixture's script by assigning to it, since the object stays in place, but the script has to
// outlive the tactic.
class CoreAction : public CAiTacticActionSimple {
public:
    CoreAction(CoreScript& script, const CNorvastID& stack, const CoreScript::Candidate& candidate,
               double score)
        : CAiTacticActionSimple(stack, candidate.target, candidate.cell), m_script(script),
          m_candidate(candidate), m_score(score) {}
    int Kind() const override { return 7; }
    // Notes the incoming score before answering, so a candidate that is dropped here still counts
    // as refined.
    double AdjustScore(const INorvastObjectMap*, double score, IAiTacticInternal&) override {
        ++m_script.adjusts;
        m_script.refinedFrom.push_back(score);
        return std::isnan(m_candidate.adjusted) ? score : m_candidate.adjusted;
    }
    // The act is noted before the hook runs, so a hook that calls back into the layer finds it
    // already in the list. The action itself does nothing to the map; whatever changes comes from
    // the hook.
    void Execute(INorvastObjectMap* map, IAiServerActions&, IAiTacticInternal&) override {
        m_script.executed.push_back(m_target);
        m_script.executedScores.push_back(m_score);
        if (m_script.onExecute) m_script.onExecute(map);
    }
    int32_t GetStatus(const INorvastObjectMap*) override { return m_candidate.status; }
    void StackDestroyed(const CCmdStackDestroyedMsg&) override { ++m_script.heardDestroyed; }
    // Changes the action's own copy of the candidate, so the next GetStatus answers the new code.
    // With statusAfterBattle at 0 the message has no effect.
    void BattleEnd(const CCmdBattleEndMsg&) override {
        if (m_script.statusAfterBattle != 0) m_candidate.status = m_script.statusAfterBattle;
    }

private:
    CoreScript& m_script;
    CoreScript::Candidate m_candidate;
    double m_score;
};

class CoreEval : public CAiTacticActionEvalSimple {
public:
    CoreEval(CoreScript& script, const CNorvastID& stack, const CoreScript::Candidate& candidate)
        : CAiTacticActionEvalSimple(candidate.target, candidate.cell), m_script(script), m_stack(stack),
          m_candidate(candidate) {}
    int Kind() const override { return 7; }
    // The score is passed twice: the action keeps it as scripted, while the candidate list may
    // alter its own or refuse the candidate because of the outcome history.
    void Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap*, IAiTacticInternal&) override {
        candidates.AddCandidate(
            std::make_unique<CoreAction>(m_script, m_stack, m_candidate, m_candidate.score),
            m_candidate.score);
    }

private:
    CoreScript& m_script;
    CNorvastID m_stack;
    CoreScript::Candidate m_candidate;
};

class CoreGoal : public IAiTacticActionComposed {
public:
    explicit CoreGoal(CoreScript& script) : m_script(script) {}
    int Kind() const override { return 7; }
    // Goes through the role's AddEvaluation instead of pushing into the list directly, because the
    // role is the one that decides what is let in; CoreRole lets everything in.
    void Generate(AiTacticEvals& evals, const INorvastObjectMap*, IAiStack& role,
                  IAiTacticInternal&) override {
        for (const auto& candidate : m_script.candidates)
            role.AddEvaluation(evals, std::make_unique<CoreEval>(m_script, role.GetStackId(), candidate));
    }

private:
    CoreScript& m_script;
};

// A role without judgement of its own: it plans nothing, always claims to have goals and filters
// neither goals nor evaluations. What a case observes is therefore the layer's doing, given the
// script.
class CoreRole : public CAiStackGeneric {
public:
    CoreRole(CoreScript& script, const INorvastObjectMap* map, const CNorvastID& stack)
        : CAiStackGeneric(map, stack, nullptr), m_script(script) {}
    AiRoleKind Kind() const override { return AiRoleKind::kFighter; }
    void Plan(INorvastObjectMap*, IAiServerActions&, CCurrency&) override {}
    // A fresh goal is made at each collection and handed over to the list, so nothing carries over
    // between two searches except what the script holds.
    void CollectGoals(const INorvastObjectMap*, AiTacticGoals& goals) override {
        ++m_script.collects;
        AddGoal(goals, std::make_unique<CoreGoal>(m_script));
    }
    bool ProposesGoals(const INorvastObjectMap*) override { return true; }
    void AddEvaluation(AiTacticEvals& evals, std::unique_ptr<IAiTacticActionEval> eval) override {
        evals.push_back(std::move(eval));
    }
    void AddGoal(AiTacticGoals& goals, std::unique_ptr<IAiTacticActionComposed> goal) override {
        goals.push_back(std::move(goal));
    }

private:
    CoreScript& m_script;
};

class AiTacticCoreTest : public aiworld::AiSharedSuite {
public:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(AiSharedSuite::SetUp());
        // The heretic's own stacks of the sample stand aside: each case places its own.
        for (iterator_omap it(Map(), CNorStack::kType); !it.IsEnd(); it.Next()) {
            const CNorStack* stack = GetStack(Map(), *it.GetId());
            // A stack ordered to stand is kept out of the queue. Without this the sample's own
            // stacks would be queued too and add to the counts of roles, searches and acts.
            if (stack && stack->GetOwner() == m_heretic)
                SetOrder(*it.GetId(), LOrderCategory::L_STAND, {}, false);
        }
        m_context.map = Map();
        m_context.player = m_heretic;
        m_context.actions = &m_actions;
        m_context.blocking = std::make_shared<CAiBlockingStacks>();
        // The context keeps plain pointers to the fixture's lists, so a case that wants another
        // list must assign to the member in place, as the strongest-stack case does.
        m_context.freeStacks = &m_free;
        m_context.enemyStacks = &m_enemies;
    }
    // Builds a layer over the fixture's context whose roles all read m_script. It starts with an
    // outcome history of its own, so cases that loop make a new one per round to keep earlier
    // results from weighing in.
    std::unique_ptr<CAiTactic> MakeTactic() {
        auto tactic = std::make_unique<CAiTactic>(m_context);
        // The lambda reaches the script through the fixture at call time, so a script reset after
        // the tactic was made is the one later roles use.
        tactic->SetRoleFactory([this](const INorvastObjectMap* map, const CNorvastID& stack) {
            ++m_script.roles;
            // A stack may be gone by the time its turn comes; the null role tells the layer so.
            return GetStack(map, stack) ? std::make_unique<CoreRole>(m_script, map, stack) : nullptr;
        });
        return tactic;
    }
    // Runs the layer until it is done; false when it did not end within the bound.
    bool RunTurn(CAiTactic& tactic, int32_t turn) {
        // Think answers false when there is no more work, and IsDone then confirms that the turn
        // ended properly. The same layer can be run for several turns in a row, since BeginTurn
        // sets it up anew.
        tactic.BeginTurn(turn);
        for (int step = 0; step < kCoreStepBound; ++step)
            if (!tactic.Think()) return tactic.IsDone();
        return false;
    }
    // The priority belongs to a separate interface, so the cast has to be a dynamic one. An object
    // that has no priority fails the assertion instead of being written through a null pointer.
    void SetPriority(const CNorvastID& object, int32_t priority) {
        auto* target = dynamic_cast<IAiPriority*>(Map()->FindObjectForChange(object));
        ASSERT_NE(target, nullptr);
        target->SetAiPriority(priority);
    }

    AiLayerContext m_context;
    // Both stay empty unless a case fills them. With m_free empty no stack counts as the strongest
    // free one, so there is no extra search to reckon with.
    AiStackList m_free, m_enemies;
    CoreScript m_script;
};

TEST_F(AiTacticCoreTest, TheQueueRunsDefendersSummonedThievesRodsThenFightersWithTheirAssistants) {
    const CNorvastID fighterB = NewStack(kCoreFighter, m_heretic, CKyPoint(30, 40));
    const CNorvastID fighterA = NewStack(kCoreFighter, m_heretic, CKyPoint(34, 40));
    const CNorvastID assistB = NewStack(kCoreFighter, m_heretic, CKyPoint(30, 36));
    const CNorvastID orphan = NewStack(kCoreFighter, m_heretic, CKyPoint(26, 36));
    const CNorvastID defender = NewStack(kCoreFighter, m_heretic, CKyPoint(26, 40));
    const CNorvastID rod = NewStack(kCoreRod, m_heretic, CKyPoint(22, 40));
    const CNorvastID thief = NewStack(kCoreNoble, m_heretic, CKyPoint(22, 36));
    const CNorvastID summoned = NewStack(kCoreSummon, m_heretic, CKyPoint(22, 32));
    // The assistant of a fighter follows that fighter in the queue. The next order names a rod,
    // which leads no group, so that stack is left over and expected at the very end.
    SetOrder(assistB, LOrderCategory::L_ASSIST, fighterB, false);
    SetOrder(orphan, LOrderCategory::L_ASSIST, rod, false);
    SetOrder(defender, LOrderCategory::L_DEFEND_CITY, {}, false);

    // The input is deliberately mixed, so the expected order can't come about by keeping the order
    // given.
    const std::vector<CNorvastID> all = {orphan, fighterB, assistB, rod, thief, fighterA, summoned, defender};
    // Fighter groups run in order of the leader's raw id. Which of the two ids is smaller is up to
    // the map, so the case works it out instead of relying on the order of creation.
    const bool aFirst = fighterA.GetRaw() < fighterB.GetRaw();
    std::vector<CNorvastID> expected = {defender, summoned, thief, rod};
    const std::vector<CNorvastID> a = {fighterA};
    const std::vector<CNorvastID> b = {fighterB, assistB};
    // Puts the two groups in id order, with assistB directly behind fighterB in either case. If A
    // has the smaller id, the tail is fighterA, fighterB, assistB, orphan.
    for (const auto* part : aFirst ? std::vector{&a, &b} : std::vector{&b, &a})
        expected.insert(expected.end(), part->begin(), part->end());
    expected.push_back(orphan);
    EXPECT_EQ(AiOrderTacticQueue(Map(), all, CNorvastID()), expected);

    // The stack held first leads its own group only.
    const CNorvastID later = aFirst ? fighterB : fighterA;
    const std::vector<CNorvastID> held = AiOrderTacticQueue(Map(), all, later);
    // Four stacks precede the fighters (defender, summoned, thief, rod), so index 4 is where the
    // first fighter group starts. The held stack moves up to there, but not past the earlier
    // groups.
    EXPECT_EQ(held[4], later);
    EXPECT_EQ(held[0], defender);
}

TEST_F(AiTacticCoreTest, OnlyAStackWithMovesAndAnEnterableNeighbourCanAct) {
    const CNorvastID stack = NewStack(kCoreFighter, m_heretic, CKyPoint(30, 40));
    EXPECT_TRUE(AiStackCanAct(Map(), stack));
    EXPECT_FALSE(AiStackCanAct(Map(), CNorvastID()));
    // The visitor takes the amount off the allowance, so passing the whole of it leaves the stack
    // with no moves while its surroundings stay open. The refusal below therefore comes from the
    // moves alone.
    const int32_t move = GetStack(Map(), stack)->GetMove();
    ASSERT_TRUE(VisitorChangeStackMoveAllowance(stack, move, Map(), kVisitorApply));
    EXPECT_FALSE(AiStackCanAct(Map(), stack));

    // A stack without moves never gets a role.
    auto tactic = MakeTactic();
    // A candidate is on offer, so an empty list of acts shows that the stack was passed over, not
    // that it had nothing to do.
    m_script.candidates = {{m_human, CKyPoint(1, 1)}};
    ASSERT_TRUE(RunTurn(*tactic, 5));
    EXPECT_EQ(m_script.collects, 0);
    EXPECT_TRUE(m_script.executed.empty());
}

TEST_F(AiTacticCoreTest, TheStrongestFreeStackSearchesOnceMoreWithoutTheFlag) {
    const CNorvastID stack = NewStack(kCoreFighter, m_heretic, CKyPoint(30, 40));
    for (bool strongest : {false, true}) {
        SCOPED_TRACE(strongest ? "strongest" : "not strongest");
        m_free = AiStackList();
        // Puts the stack at the head of the free stacks, which is what makes it the strongest. In
        // the other round the list stays empty.
        if (strongest) m_free.Rebuild(false, Map(), m_heretic, false, 0);
        // Guards the setup: the stack must lead the list exactly in the round that claims it does,
        // otherwise the count of searches would prove nothing.
        ASSERT_EQ(!m_free.GetStacks().empty() && m_free.GetStacks().front() == stack, strongest);
        // No candidates, so every search comes back empty. An ordinary stack gives up after one;
        // the strongest searches a second time, which makes two collections.
        m_script = CoreScript();
        auto tactic = MakeTactic();
        ASSERT_TRUE(RunTurn(*tactic, 5));
        EXPECT_EQ(m_script.collects, strongest ? 2 : 1);
        EXPECT_TRUE(tactic->GetQueue().empty());
    }
}

TEST_F(AiTacticCoreTest, TheBestFourAreRefinedAndADroppedOneLetsTheFifthIn) {
    const CNorvastID stack = NewStack(kCoreFighter, m_heretic, CKyPoint(30, 40));
    (void)stack;
    const double none = kAiNoScore;
    // Six targets scored 60 down to 10; the best drops out in refinement, the third is raised.
    m_script.candidates = {{m_human, CKyPoint(1, 1), 60.0, none}, {m_human, CKyPoint(2, 1), 50.0},
                           {m_human, CKyPoint(3, 1), 40.0, 55.0}, {m_human, CKyPoint(4, 1), 30.0},
                           {m_human, CKyPoint(5, 1), 20.0},       {m_human, CKyPoint(6, 1), 10.0}};
    auto tactic = MakeTactic();
    // The turn is stepped by hand because the case looks at the state after each step, which
    // RunTurn would hide.
    tactic->BeginTurn(5);
    std::vector<int> states;
    // The limit of ten states keeps a layer that never reaches the acting state from looping for
    // ever.
    while (tactic->GetState() != CAiTactic::kAct && states.size() < 10) {
        tactic->Think();
        states.push_back(tactic->GetState());
    }
    EXPECT_EQ(states, (std::vector<int>{1, 2, 3, 4}));
    // The first four by score (60, 50, 40, 30) are refined. The 60 drops out, so the 20 moves up
    // and is refined as the fifth; the 10 is never asked.
    EXPECT_EQ(m_script.adjusts, 5);
    tactic->Think();
    ASSERT_EQ(m_script.executed.size(), 1u);
    // After refinement 55, 50, 30 and 20 are left, so the third candidate wins. All six share one
    // target id, which is why its cell (3, 1) is needed to tell it from the others.
    EXPECT_EQ(tactic->GetOutcomeHistory().Lookup(stack, m_human, CKyPoint(3, 1), 5), kAiStatusFinished);
}

TEST_F(AiTacticCoreTest, CandidatesReadTheHistoryOfThisAndThePreviousTurn) {
    const CNorvastID stack = NewStack(kCoreFighter, m_heretic, CKyPoint(30, 40));
    // Each case records one earlier outcome and offers the same act in turn 5. Being under way in
    // the previous turn lifts 8 to 10; being interrupted then, or under way in this turn, leaves
    // 8. A refusal in this turn or a missing score keeps the candidate out.
    struct Case {
        const char* name;
        int32_t turn;
        int32_t code;
        double score;
        bool kept;
        double expected;
    } cases[] = {
        {"running last turn", 4, kAiStatusRunning, 8.0, true, 10.0},
        {"interrupted last turn", 4, kAiStatusInterrupted, 8.0, true, 8.0},
        {"refused this turn", 5, kAiStatusRefused, 8.0, false, 0.0},
        {"running this turn", 5, kAiStatusRunning, 8.0, true, 8.0},
        {"no score", 4, kAiStatusRunning, kAiNoScore, false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AiOutcomeHistory history;
        // The outcome is filed under stack, target, cell and turn. The candidate below uses the
        // same stack, target and cell, otherwise the record would not apply to it.
        history.Record(stack, m_human, CKyPoint(2, 3), c.turn, c.code);
        const int32_t turn = 5;
        AiTacticCandidates candidates(history, turn);
        CoreScript script;
        const CoreScript::Candidate candidate{m_human, CKyPoint(2, 3)};
        candidates.AddCandidate(std::make_unique<CoreAction>(script, stack, candidate, c.score), c.score);
        ASSERT_EQ(candidates.Entries().size(), c.kept ? 1u : 0u);
        if (c.kept) {
            EXPECT_DOUBLE_EQ(candidates.Entries().front().score, c.expected);
        }
    }
}

TEST_F(AiTacticCoreTest, TheTargetsPriorityShiftsTheScoreAndZeroKeepsOnlyTheOrderTarget) {
    const CNorvastID stack = NewStack(kCoreFighter, m_heretic, CKyPoint(30, 40));
    const CNorvastID target = NewStack(kCoreFighter, m_human, CKyPoint(36, 40));
    // A second foe to name in the order: it separates "the stack has an order target" from "this
    // candidate is the order target". With priority 0 only the latter gets the candidate through,
    // and then with its full 100.
    const CNorvastID other = NewStack(kCoreFighter, m_human, CKyPoint(36, 44));
    struct Case {
        int32_t priority;
        CNorvastID orderTarget;
        bool taken;
        double score;
    } cases[] = {
        {0, {}, false, 0.0},  {0, other, false, 0.0}, {0, target, true, 100.0},
        {1, {}, true, 34.0},  {2, {}, true, 67.0},    {3, {}, true, 100.0},
        {4, {}, true, 133.0}, {5, {}, true, 166.0},   {6, {}, true, 200.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.priority);
        SetPriority(target, c.priority);
        // A case without an order target gets the normal order, so nothing is left of the attack
        // order of the round before.
        SetOrder(stack, c.orderTarget.IsEmpty() ? LOrderCategory::L_NORMAL : LOrderCategory::L_ATTACK_STACK,
                 c.orderTarget, false);
        m_script = CoreScript();
        m_script.candidates = {{target, At(target), 100.0}};
        auto tactic = MakeTactic();
        ASSERT_TRUE(RunTurn(*tactic, 5));
        ASSERT_EQ(m_script.executed.size(), c.taken ? 1u : 0u);
        // A candidate kept out by priority 0 reaches neither refinement nor the history, so there
        // is nothing further to check.
        if (!c.taken) continue;
        ASSERT_EQ(m_script.refinedFrom.size(), 1u);
        // Priority 3 is neutral: a scripted 100 stays 100. Lower ones take away (2 gives 67, 1
        // gives 34) and higher ones add (4 gives 133, 6 gives 200), all before refinement sees the
        // score.
        EXPECT_DOUBLE_EQ(m_script.refinedFrom.front(), c.score);
        EXPECT_EQ(tactic->GetOutcomeHistory().Lookup(stack, target, At(target), 5), kAiStatusFinished);
    }
}

TEST_F(AiTacticCoreTest, AStackWhoseActsChangeNothingEndsItsTurn) {
    // An act the server refuses or a move of no length reports "interrupted" and leaves the map
    // as it was: the same candidate would win for ever.
    const CNorvastID stack = NewStack(kCoreFighter, m_heretic, CKyPoint(30, 40));
    // A second stack shows that giving up on the first passes the turn on instead of ending the
    // layer's work.
    const CNorvastID second = NewStack(kCoreFighter, m_heretic, CKyPoint(34, 40));
    // A refused move may still touch the map elsewhere (the server's answer to it): the acting
    // stack stays where it was with its allowance, which is what counts.
    const CNorvastID bystander = NewStack(kCoreFighter, m_neutral, CKyPoint(50, 50));
    for (const bool touches : {false, true})
        for (int32_t status : {kAiStatusInterrupted, kAiStatusRunning}) {
            SCOPED_TRACE(testing::Message() << status << (touches ? " touching the map" : ""));
            m_script = CoreScript();
            m_script.candidates = {
                {m_human, CKyPoint(2, 2), 10.0, std::numeric_limits<double>::quiet_NaN(), status}};
            // Counts the acts so that the hook can alternate: the first act takes a move point
            // from the bystander, the next gives it back. Every act thus changes the map, yet the
            // allowance doesn't run down.
            int touched = 0;
            if (touches)
                m_script.onExecute = [&](INorvastObjectMap* map) {
                    ASSERT_TRUE(VisitorChangeStackMoveAllowance(bystander, ++touched % 2 ? 1 : -1, map,
                                                                kVisitorApply));
                };
            auto tactic = MakeTactic();
            ASSERT_TRUE(RunTurn(*tactic, 5));
            // Each stack acted once.
            EXPECT_EQ(m_script.executed.size(), 2u);
        }
    (void)stack;
    (void)second;
}

TEST_F(AiTacticCoreTest, AnActThatChangesTheMapIsTakenAgainAndAnOrderChangeMakesANewRole) {
    const CNorvastID stack = NewStack(kCoreFighter, m_heretic, CKyPoint(30, 40));
    // The act reports "interrupted" because a finished one would not be proposed again; this way
    // the same candidate can win repeatedly as long as the acts have an effect.
    m_script.candidates = {
        {m_human, CKyPoint(2, 2), 10.0, std::numeric_limits<double>::quiet_NaN(), kAiStatusInterrupted}};
    int moves = 0;
    m_script.onExecute = [&](INorvastObjectMap* map) {
        // Three steps that each use a move point, then the stack stands.
        if (++moves <= 3) {
            ASSERT_TRUE(VisitorChangeStackMoveAllowance(stack, 1, map, kVisitorApply));
        }
        // The order changes in the middle of the run, while the stack still has acts to come, so
        // the layer has to replace the role it is working with.
        if (moves == 2) {
            ASSERT_TRUE(VisitorChangeStackOrder(stack, LOrderCategory::L_ROAM, {}, true, map, kVisitorApply));
        }
    };
    auto tactic = MakeTactic();
    ASSERT_TRUE(RunTurn(*tactic, 5));
    // Acts one to three each use a move point, so the stack goes on. The fourth leaves it as it
    // was, and that ends its turn.
    EXPECT_EQ(m_script.executed.size(), 4u);
    // One role at the turn's start, one when chosen, one after the order changed.
    EXPECT_EQ(m_script.roles, 3);
}

TEST_F(AiTacticCoreTest, ObjectivesCountFromTheTurnTheDifficultyNames) {
    KySet<CNorvastID> targets;
    CollectObjectiveTargets(Map(), m_heretic, false, targets);
    // With no targets on the map, "counted" and "not counted" would both give a size of 0 and the
    // cases would say nothing.
    ASSERT_FALSE(targets.empty());
    struct Case {
        LDifficultyLevel level;
        int32_t turn;
        bool counted;
    } cases[] = {
        {LDifficultyLevel::L_AVERAGE, 49, false}, {LDifficultyLevel::L_AVERAGE, 50, true},
        {LDifficultyLevel::L_EASY, 59, false},    {LDifficultyLevel::L_EASY, 60, true},
        {LDifficultyLevel::L_HARD, 40, true},     {LDifficultyLevel::L_VERY_HARD, 29, false},
    };
    // One layer serves all cases, and the turns go down as well as up (60, then 40, then 29). The
    // objectives must therefore be worked out anew at each turn's start and emptied again when
    // they don't count.
    auto tactic = MakeTactic();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.level.GetText()) + " " + std::to_string(c.turn));
        // The difficulty is read from the map, so it has to be set before the turn begins. Average
        // counts from turn 50 and easy from turn 60; hard already counts at 40, while very hard
        // does not yet at 29.
        ASSERT_TRUE(VisitorInfoDifficulty(c.level, Map(), kVisitorApply));
        ASSERT_TRUE(RunTurn(*tactic, c.turn));
        EXPECT_EQ(tactic->GetObjectives().size(), c.counted ? targets.size() : 0u);
    }
}

TEST_F(AiTacticCoreTest, AnObjectiveTargetGetsAHundredMore) {
    const CNorvastID stack = NewStack(kCoreFighter, m_heretic, CKyPoint(30, 40));
    (void)stack;
    KySet<CNorvastID> targets;
    CollectObjectiveTargets(Map(), m_heretic, false, targets);
    ASSERT_FALSE(targets.empty());
    const CNorvastID target = *targets.begin();
    // At average difficulty objectives count from turn 50, so turns 49 and 50 lie on either side
    // of the threshold: the same scripted 10 is refined from 10 in the first and from 110 in the
    // second.
    ASSERT_TRUE(VisitorInfoDifficulty(LDifficultyLevel::L_AVERAGE, Map(), kVisitorApply));
    for (int32_t turn : {49, 50}) {
        SCOPED_TRACE(turn);
        m_script = CoreScript();
        m_script.candidates = {{target, CKyPoint(3, 3), 10.0}};
        auto tactic = MakeTactic();
        ASSERT_TRUE(RunTurn(*tactic, turn));
        ASSERT_EQ(m_script.refinedFrom.size(), 1u);
        // A target of priority 3 (the default) keeps its score.
        EXPECT_DOUBLE_EQ(m_script.refinedFrom.front(), turn >= 50 ? 110.0 : 10.0);
    }
}

} // namespace

namespace {

TEST_F(AiTacticCoreTest, APlayerHoldingEveryFortificationLeads) {
    // The ids are gathered first and the owners changed in a loop of their own, so the map isn't
    // altered while an iterator walks over it.
    std::vector<CNorvastID> cities;
    for (iterator_omap it(Map(), CFortification::kType); !it.IsEnd(); it.Next())
        cities.push_back(*it.GetId());
    int32_t crystals = 0;
    for (iterator_omap it(Map(), CNorCrystal::kType); !it.IsEnd(); it.Next())
        ++crystals;
    // Only cities are handed over below, not crystals, so the sample must have enough of them: at
    // least 0.4 of cities and crystals together, for example 4 cities beside 6 crystals. The casts
    // keep the division from being done in whole numbers.
    ASSERT_GE(double(cities.size()) / double(cities.size() + size_t(crystals)), 0.4);
    for (const CNorvastID& city : cities)
        ASSERT_TRUE(VisitorChangeVillageOwner(city, m_heretic, CNorvastID(), Map(), kVisitorApply));
    auto tactic = MakeTactic();
    ASSERT_TRUE(RunTurn(*tactic, 5));
    EXPECT_EQ(tactic->GetLeadingPlayer(), m_heretic);
    EXPECT_TRUE(tactic->IsLeadingPlayer(m_heretic));
    EXPECT_FALSE(tactic->IsLeadingPlayer(m_human));
    // Without a map there is no leader, and the answer is the empty id.
    EXPECT_TRUE(AiLeadingPlayer(nullptr).IsEmpty());
}

} // namespace

namespace {

// The server tells a refused order change as it tells a made one. A stack whose scenario order assists
// a stack since destroyed gets its target cleared by the assignment (an AI order, which the server
// refuses on a stack with a scenario order); the message that tells it must not start the assignment
// again, or the clearing would be asked, refused and told for ever within one step of the server.
TEST_F(AiTacticCoreTest, ARefusedClearingOfALostAssistTargetStartsNoFurtherAssignment) {
    const CNorvastID fighter = NewStack(kCoreFighter, m_heretic, CKyPoint(30, 40));
    const CNorvastID lost = NewStack(kCoreFighter, m_heretic, CKyPoint(34, 40));
    const CNorvastID assistant = NewStack(kCoreFighter, m_heretic, CKyPoint(30, 36));
    SetOrder(fighter, LOrderCategory::L_NORMAL, {}, false);
    SetOrder(lost, LOrderCategory::L_NORMAL, {}, false);
    SetOrder(assistant, LOrderCategory::L_ASSIST, lost, false);
    auto tactic = MakeTactic();
    tactic->BeginTurn(5);
    // The target goes after the turn has begun, so the assistant is left with an order whose
    // target no longer exists.
    ASSERT_TRUE(VisitorEraseStack(lost, Map(), kVisitorApply));
    // What the server tells after refusing the assignment's clearing, as often as the assignment asks.
    const std::string clearing = "StackChangeOrder " + aiworld::IdText(assistant) + " 1 " +
                                 std::to_string(LOrderCategory::L_ASSIST.GetValue()) + " " +
                                 aiworld::IdText(CNorvastID());
    // Carries the assistant's unchanged order, as a refusal is told. It is the same message in
    // each round.
    CCmdChangeOrderMsg told;
    told.stack = assistant;
    told.order = LOrderCategory::L_ASSIST;
    int32_t rounds = 0;
    // Round 0 runs the assignment directly and must ask for the clearing once. Round 1 delivers
    // the message; no request follows, so the loop breaks with rounds at 1. A message that started
    // the assignment again would carry the loop on to 10.
    for (; rounds < 10; ++rounds) {
        // Emptied in every round, so the count below speaks for this round alone.
        m_actions.calls.clear();
        if (rounds == 0)
            AiAssignAssistants(Map(), m_actions, m_heretic);
        else
            tactic->GetReaction().ChangeOrder(told);
        if (m_actions.Count("StackChangeOrder") == 0) break;
        ASSERT_EQ(m_actions.calls, std::vector<std::string>{clearing});
    }
    EXPECT_EQ(rounds, 1) << "the refused clearing was asked again on each message";
    // The order still names the erased stack, so the reason for clearing it has not gone away. The
    // requests stopped because the message doesn't start the assignment, not because there was
    // nothing left to clear.
    EXPECT_EQ(GetStack(Map(), assistant)->GetOrderTarget(), lost);
}

TEST_F(AiTacticCoreTest, MessagesKeepTheQueueAndReachTheRunningAction) {
    const CNorvastID first = NewStack(kCoreFighter, m_heretic, CKyPoint(30, 40));
    const CNorvastID second = NewStack(kCoreFighter, m_heretic, CKyPoint(34, 40));
    const CNorvastID foreign = NewStack(kCoreFighter, m_human, CKyPoint(38, 40));
    m_script.candidates = {{m_human, CKyPoint(2, 2), 10.0}};
    auto tactic = MakeTactic();
    tactic->BeginTurn(5);
    ASSERT_EQ(tactic->GetQueue().size(), 2u);

    // With no candidate the message reaches the null reaction; the hook still acts.
    CCmdStackDestroyedMsg destroyed;
    // From here to the owner changes only messages are sent and the map stays as it is. The second
    // stack still exists, so a later message can bring it back into the queue; what the queue does
    // follows from what the messages say.
    destroyed.stack = second;
    tactic->GetReaction().StackDestroyed(destroyed);
    EXPECT_EQ(tactic->GetQueue(), std::vector<CNorvastID>{first});
    EXPECT_EQ(m_script.heardDestroyed, 0);

    CCmdChangeOrderMsg order;
    order.stack = foreign;
    order.order = LOrderCategory::L_ROAM;
    // An order of another player's stack leaves the queue alone, even though the same order would
    // queue an own stack.
    tactic->GetReaction().ChangeOrder(order);
    EXPECT_EQ(tactic->GetQueue(), std::vector<CNorvastID>{first});
    order.stack = second;
    tactic->GetReaction().ChangeOrder(order);
    // Roaming is an order the layer acts on, so the stack returns to the queue. The stand order
    // that follows takes it out again.
    EXPECT_EQ(tactic->GetQueue().size(), 2u);
    order.order = LOrderCategory::L_STAND;
    tactic->GetReaction().ChangeOrder(order);
    EXPECT_EQ(tactic->GetQueue(), std::vector<CNorvastID>{first});

    CCmdChangeOwnerMsg owner;
    owner.stack = foreign;
    owner.newOwner = m_heretic;
    tactic->GetReaction().ChangeOwner(owner);
    // The new owner in the message decides: the stack joins when it comes to the heretic and
    // leaves when it goes to the human player.
    EXPECT_EQ(tactic->GetQueue().size(), 2u);
    owner.newOwner = m_human;
    tactic->GetReaction().ChangeOwner(owner);
    EXPECT_EQ(tactic->GetQueue(), std::vector<CNorvastID>{first});

    // A summoned stack goes to the front and the current role is dropped; its work starts over.
    while (tactic->GetState() != CAiTactic::kScore)
        ASSERT_TRUE(tactic->Think());
    // Unlike the changes above, this stack really is placed on the map, because it is about to get
    // a role and act.
    const CNorvastID summoned = NewStack(kCoreSummon, m_heretic, CKyPoint(26, 40));
    CCmdCreateStackMsg created;
    created.stack = summoned;
    created.owner = m_heretic;
    tactic->GetReaction().CreateStack(created);
    EXPECT_EQ(tactic->GetQueue().front(), summoned);
    // The body is empty because the work is in the condition: the loop steps the layer until Think
    // answers false or the bound is reached.
    for (int step = 0; step < kCoreStepBound && tactic->Think(); ++step) {
    }
    EXPECT_TRUE(tactic->IsDone());
    // One act each for the summoned stack and the first one. The first one's work was cut short
    // before it acted, so starting over doesn't make it act twice.
    EXPECT_EQ(m_script.executed.size(), 2u);

    // A message while an action runs reaches that action.
    m_script = CoreScript();
    m_script.candidates = {{m_human, CKyPoint(2, 2), 10.0}};
    // The message is sent from inside Execute, while the action is the running one. It passes
    // through the layer's reaction and has to arrive at that same action.
    m_script.onExecute = [&](INorvastObjectMap*) { tactic->GetReaction().StackDestroyed(destroyed); };
    ASSERT_TRUE(RunTurn(*tactic, 6));
    EXPECT_EQ(m_script.heardDestroyed, int(m_script.executed.size()));
    // Without this the equality above would also hold if nothing had acted and nothing had been
    // heard.
    EXPECT_GE(m_script.heardDestroyed, 1);
}

} // namespace

namespace {

TEST_F(AiTacticCoreTest, TheBattlesOutcomeReachesTheHistoryAfterItsEndMessage) {
    const CNorvastID stack = NewStack(kCoreFighter, m_heretic, CKyPoint(30, 40));
    const CNorvastID target = NewStack(kCoreFighter, m_human, CKyPoint(36, 40));
    const double keep = std::numeric_limits<double>::quiet_NaN();
    for (int32_t code : {kAiStatusFinished, kAiStatusRetreated}) {
        SCOPED_TRACE(code);
        m_script = CoreScript();
        // Still running after its act, as an attack whose battle isn't over would be. The final
        // code comes later through statusAfterBattle.
        m_script.candidates = {{target, At(target), 10.0, keep, kAiStatusRunning}};
        m_script.statusAfterBattle = code;
        auto tactic = MakeTactic();
        tactic->BeginTurn(5);
        // Stops directly after the step that acted. One step more and the action would no longer
        // be the running one, and the end of the battle would not reach it.
        for (int step = 0; step < kCoreStepBound && m_script.executed.empty(); ++step)
            ASSERT_TRUE(tactic->Think());
        ASSERT_EQ(m_script.executed.size(), 1u);
        const auto recorded = [&] {
            return tactic->GetOutcomeHistory().Lookup(stack, target, At(target), 5);
        };
        EXPECT_EQ(recorded(), kAiStatusRunning);

        // The server's messages come after the step that acted: the action still runs and hears them.
        CCmdBattleEndMsg end;
        // The layer passes the message to the action first and asks for its status afterwards; the
        // other way round the history would keep "running".
        tactic->GetReaction().BattleEnd(end);
        EXPECT_EQ(recorded(), code);

        // From the next step on it no longer runs: what it would say now reaches nobody.
        tactic->GetOutcomeHistory().Record(stack, target, At(target), 5, kAiStatusInterrupted);
        ASSERT_TRUE(tactic->Think());
        tactic->GetReaction().BattleEnd(end);
        EXPECT_EQ(recorded(), kAiStatusInterrupted);
    }
}

} // namespace

namespace {

TEST_F(AiTacticCoreTest, AStackInsideACityTriesOnlyTheCellsRightAndBelow) {
    const int32_t side = GetNorvastMap(Map())->GetSide();
    std::string error;
    aiworld::AiObjectMaker maker(*m_map, error);
    // Two towns side by side on the map's lower edge: the entrance of the left one (its lower right
    // cell) has the right one's cells to its right and the map's edge below.
    const CNorvastID blocker = maker.Town(2, CKyPoint(side - 10, side - 4));
    const CNorvastID corner = maker.Town(2, CKyPoint(side - 14, side - 4));
    ASSERT_FALSE(blocker.IsEmpty()) << error;
    const CNorvastID middle = maker.Town(2, CKyPoint(30, 40));
    ASSERT_FALSE(corner.IsEmpty()) << error;
    ASSERT_FALSE(middle.IsEmpty()) << error;
    for (const CNorvastID& town : {corner, middle}) {
        auto* village = dynamic_cast<CNorVillage*>(GetFortificationForChange(Map(), town));
        ASSERT_NE(village, nullptr);
        village->SetRiotTurn(TurnValue(0));
    }
    const CNorvastID shut = NewStack(kCoreFighter, m_heretic, CKyPoint(side - 16, side - 6));
    const CNorvastID free = NewStack(kCoreFighter, m_heretic, CKyPoint(30, 46));
    ASSERT_TRUE(VisitorEnterFortification(shut, corner, Map(), kVisitorApply));
    ASSERT_TRUE(VisitorEnterFortification(free, middle, Map(), kVisitorApply));
    // The stack stands on the town's entrance, three cells right of and below its corner: side -
    // 14 + 3 and side - 4 + 3.
    EXPECT_EQ(At(shut), CKyPoint(side - 11, side - 1));
    // To the right lies side - 10, a cell of the other town, and below it the map ends. Free cells
    // elsewhere round the town don't help, since a stack inside tries just these two.
    EXPECT_FALSE(AiStackCanAct(Map(), shut));
    EXPECT_TRUE(AiStackCanAct(Map(), free));

    m_script.candidates = {{m_human, CKyPoint(1, 1)}};
    auto tactic = MakeTactic();
    ASSERT_TRUE(RunTurn(*tactic, 5));
    // Only the stack in the open town was taken up: it acted once, and its finished act was not
    // proposed again.
    EXPECT_EQ(m_script.collects, 2);
    EXPECT_EQ(m_script.executed.size(), 1u);
}

} // namespace

namespace {

TEST_F(AiTacticCoreTest, ARouteIsSearchedOnceWhileTheMapStaysTheSame) {
    const CNorvastID stack = NewStack(kCoreFighter, m_heretic, CKyPoint(30, 40));
    const CKyPoint start = At(stack);
    const CKyPoint target(start.x + 4, start.y);
    auto tactic = MakeTactic();
    tactic->BeginTurn(5);
    // Copies the path out of the result, so an earlier answer can be compared with later ones
    // whatever the layer does with its memory.
    const auto route = [&](int32_t stopShort) {
        AiRouteResult result;
        EXPECT_TRUE(
            tactic->FindStackRoute(Map(), stack, target, CStackMovePath::kModePlain, stopShort, result));
        return std::vector<CKyPoint>(result.path.begin(), result.path.end());
    };
    const std::vector<CKyPoint> whole = route(0);
    ASSERT_FALSE(whole.empty());
    EXPECT_EQ(whole.front(), start);
    EXPECT_EQ(route(0), whole);
    // The second asking with the same stack, target, mode and stopping distance came from memory:
    // same path, no new search.
    EXPECT_EQ(tactic->GetRouteSearches(), 1);
    // Another question is searched; a found route is answered again in the next step, and so is one
    // without a route.
    EXPECT_EQ(route(2).size(), whole.size() - 1);
    // The stopping distance is part of the question. Stopping 2 short gives a path one cell
    // shorter, and the remembered whole route must not be handed out for it.
    EXPECT_EQ(tactic->GetRouteSearches(), 2);
    AiRouteResult none;
    // A cell off the map, so there can be no route to it.
    const CKyPoint outside(-5, -5);
    EXPECT_FALSE(tactic->FindStackRoute(Map(), stack, outside, CStackMovePath::kModePlain, 0, none));
    EXPECT_FALSE(tactic->FindStackRoute(Map(), stack, outside, CStackMovePath::kModePlain, 0, none));
    // Two askings, one search: a failure is remembered just as a found route is.
    EXPECT_EQ(tactic->GetRouteSearches(), 3);
    tactic->Think();
    EXPECT_EQ(route(0), whole);
    EXPECT_FALSE(tactic->FindStackRoute(Map(), stack, outside, CStackMovePath::kModePlain, 0, none));
    EXPECT_EQ(tactic->GetRouteSearches(), 3);
    // Counts a failure answered from memory in a later step. The repeated asking within the first
    // step, above, didn't add to it.
    EXPECT_EQ(tactic->GetFailedRoutesRecalled(), 1);
    // A change to the map within the step makes the answers stale.
    const CKyPoint moved = FreeCell(CKyPoint(start.x, start.y + 2));
    ASSERT_TRUE(VisitorMoveStack(stack, moved, Map(), kVisitorApply));
    const std::vector<CKyPoint> after = route(0);
    EXPECT_EQ(tactic->GetRouteSearches(), 4);
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.front(), moved);
    EXPECT_FALSE(tactic->FindStackRoute(Map(), stack, outside, CStackMovePath::kModePlain, 0, none));
    // The failed answer is dropped as well, not just the found route: a move may open a way that
    // was closed before, so both questions are searched again.
    EXPECT_EQ(tactic->GetRouteSearches(), 5);
}

// A remembered answer without a route gives its blocker and makes the search's records again at its
// first asking in each later step, as a search would; within a step, as a second search would not.
TEST_F(AiTacticCoreTest, ARememberedBlockedRouteRecordsItsBlockerOncePerStep) {
    const CNorvastID stack = NewStack(kCoreFighter, m_heretic, CKyPoint(30, 40));
    const CKyPoint start = At(stack);
    // A second own stack, used at the end to ask for the same cell. Its question is a different
    // one and needs a search of its own.
    const CNorvastID other = NewStack(kCoreFighter, m_heretic, CKyPoint(start.x, start.y + 4));
    const CNorvastID foe = NewStack(kCoreFighter, m_human, CKyPoint(start.x + 4, start.y));
    const CKyPoint target = At(foe);
    // Mountains all round the foe: no route reaches his cell.
    KyVector<CKyPoint> ring;
    // The eight cells round the foe; the middle one is left out so that his own cell keeps its
    // ground.
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
            if (dx != 0 || dy != 0) ring.push_back(CKyPoint(target.x + dx, target.y + dy));
    MapPointSet changed;
    ASSERT_TRUE(VisitorMapGround(LGroundCategory::L_MOUNTAIN, ring, &changed, Map(), kVisitorApply));
    auto tactic = MakeTactic();
    tactic->BeginTurn(5);
    CAiBlockingStacks& blocking = tactic->GetBlockingStacks();
    AiTargetFinder& finder = tactic->GetTargetFinder();
    // Every asking must name the foe as blocker and give no path, whether the answer was searched
    // or remembered. What differs between askings is the record left behind, which is checked
    // outside.
    const auto ask = [&](const CNorvastID& mover) {
        AiRouteResult result;
        EXPECT_FALSE(tactic->FindStackRoute(Map(), mover, target, CStackMovePath::kModeNoAttack, 0, result));
        EXPECT_EQ(result.blocker, foe);
        EXPECT_TRUE(result.path.empty());
    };
    // Wipes both traces a blocked search leaves, the blocker's count and the finder's exclusion,
    // so that what is found after the next asking was put there by it.
    const auto forget = [&] {
        blocking.Forget(foe);
        finder.Clear();
    };
    ask(stack);
    ASSERT_EQ(tactic->GetRouteSearches(), 1);
    EXPECT_EQ(blocking.CountFor(foe), 1);
    EXPECT_TRUE(finder.IsExcluded(foe));
    forget();
    ask(stack);
    // The same step's second asking gives the answer but writes nothing, so the wiped records stay
    // wiped.
    EXPECT_EQ(blocking.CountFor(foe), 0);
    EXPECT_FALSE(finder.IsExcluded(foe));
    // Two further steps show that the records come back in every step, not just in the first one
    // after the search.
    for (int step = 0; step < 2; ++step) {
        tactic->Think();
        forget();
        ask(stack);
        EXPECT_EQ(blocking.CountFor(foe), 1) << step;
        EXPECT_TRUE(finder.IsExcluded(foe)) << step;
        forget();
        ask(stack);
        EXPECT_EQ(blocking.CountFor(foe), 0) << step;
    }
    EXPECT_EQ(tactic->GetRouteSearches(), 1);
    // One for the first asking in each of the two steps; the repeats within a step are not
    // counted.
    EXPECT_EQ(tactic->GetFailedRoutesRecalled(), 2);
    // The same foe blocking two own stacks counts up at each recalled answer as at each search.
    ask(other);
    // The last asking of the loop left the count at 0, and this stack's first search puts it at 1.
    // The next asking repeats what was already answered in this step and adds nothing.
    EXPECT_EQ(blocking.CountFor(foe), 1);
    ask(stack);
    EXPECT_EQ(blocking.CountFor(foe), 1);
    tactic->Think();
    ask(stack);
    ask(other);
    // In a new step both stacks' first askings record again: 1 from before, then 2, then 3.
    EXPECT_EQ(blocking.CountFor(foe), 3);
    // The record names the own stack that was blocked last, and that one asked last.
    EXPECT_EQ(blocking.GetRecords().front().blocked, other);
    // One search for each of the two stacks; everything else came from memory.
    EXPECT_EQ(tactic->GetRouteSearches(), 2);
}

} // namespace

namespace {

// The army stack count is kept for the step but follows every change of the map, a rolled-back one
// included.
TEST_F(AiTacticCoreTest, TheArmyStackCountFollowsTheMapWithinAStep) {
    auto tactic = MakeTactic();
    tactic->BeginTurn(5);
    // The free function counts afresh from the map, which makes it the yardstick for the count the
    // layer keeps.
    const int32_t before = AiCountArmyStacks(Map(), m_heretic);
    // Also puts the count into the layer's memory, so that the next check would catch a stale one.
    EXPECT_EQ(tactic->CountArmyStacks(Map(), m_heretic), before);
    const CNorvastID stack = NewStack(kCoreFighter, m_heretic, CKyPoint(30, 40));
    EXPECT_EQ(tactic->CountArmyStacks(Map(), m_heretic), before + 1);
    // The count is kept per player: asking for the other one right after must not bring back the
    // heretic's number.
    EXPECT_EQ(tactic->CountArmyStacks(Map(), m_human), AiCountArmyStacks(Map(), m_human));
    Map()->BeginBatch();
    ASSERT_TRUE(VisitorEraseStack(stack, Map(), kVisitorApply));
    // Asked in the middle of the batch, so the layer now holds a count for a state that is about
    // to be undone. The check after the roll-back fails if that count survives.
    EXPECT_EQ(tactic->CountArmyStacks(Map(), m_heretic), before);
    Map()->RollBackBatch();
    EXPECT_EQ(tactic->CountArmyStacks(Map(), m_heretic), before + 1);
    tactic->Think();
    EXPECT_EQ(tactic->CountArmyStacks(Map(), m_heretic), before + 1);
}

} // namespace
