// The tactical layer's moves and attacks on small fixtures in an open corner of the sample scenario:
// the heretics act, human stacks stand in their way, the recording server stand-in keeps every act
// and changes nothing on the map (so every move it gets counts as refused).
#include "ai/AiSharedEvaluations.h"
#include "ai/AiStackList.h"
#include "ai/CAiBlockingStacks.h"
#include "ai/Tactic/AiApproach.h"
#include "ai/Tactic/AiAssist.h"
#include "ai/Tactic/AiAssistAssignment.h"
#include "ai/Tactic/AiAttackCity.h"
#include "ai/Tactic/AiAttackStack.h"
#include "ai/Tactic/AiAttackSupport.h"
#include "ai/Tactic/AiNobleChoice.h"
#include "ai/Tactic/AiTacticFacts.h"
#include "ai/Tactic/CAiMoveStackAction.h"
#include "ai/Tactic/CAiStackGeneric.h"
#include "ai/Tactic/CAiTactic.h"
#include "ai/tests/AiSharedFixture.h"

#include "BattleRecord/BatActionCodes.h"
#include "BattleRecord/BattleRandom.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalVariables.h"
#include "GlobalData/LEnumerations.h"
#include "Protocol/CmdBattleMsgs.h"
#include "Protocol/CmdMapMsgs.h"
#include "Protocol/CmdStackMsgs.h"
#include "Rules/CStackMovePath.h"
#include "ScenLib/BagVisitors.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/DiplomacyVisitors.h"
#include "ScenLib/MapVisitors.h"
#include "ScenLib/RuinRodVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackVisitors.h"
#include "TestSupport/KyAiTestKit/KyAiTestTactic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using kytest::Id;

namespace {

constexpr const char kMovesLeader[] = "G000UU0040";    // a heretic leader
constexpr const char kMovesFoe[] = "G000UU0011";       // a human leader
constexpr const char kMovesSeaLeader[] = "G000UU0069"; // moves on water only
// Used for the stack that receives a noble's offer in the two noble tests; both the moving action
// and the chooser are run with this leader.
constexpr const char kMovesNoble[] = "G000UU0041";
// In the cast test this spell makes the recorded SpellCast carry an order and a target for what is
// summoned, while kMovesFireSpell is recorded with order -1 and an empty id.
constexpr const char kMovesSummonSpell[] = "G000SS0009";
constexpr const char kMovesFireSpell[] = "G000SS0001";

// What the tactical layer offers its goals and actions, without the layer.
class MovesTactic : public kytest::TestTactic {
public:
    MovesTactic() : TestTactic(5) {}
};

// A role that pursues the goals a test gives it, without any filter.
class MovesRole : public CAiStackGeneric {
public:
    // The function is kept by the role and may run many times, so whatever a lambda captures by
    // reference must outlive the role. Tests that only need a stack id and a place to collect
    // evaluations pass a lambda that adds nothing.
    MovesRole(const CNorvastID& stack, std::function<void(AiTacticGoals&)> goals)
        : CAiStackGeneric(nullptr, stack, nullptr), m_goals(std::move(goals)) {}
    AiRoleKind Kind() const override { return AiRoleKind::kFighter; }
    bool ProposesGoals(const INorvastObjectMap*) override { return true; }
    // Plan stays empty, so this role sends nothing to the server from here; what it does can only
    // come from the actions its goals propose.
    void Plan(INorvastObjectMap*, IAiServerActions&, CCurrency&) override {}
    // The function runs afresh on each call, so it has to build new goals each time: ownership
    // moves into the list and nothing is left to hand over a second time.
    void CollectGoals(const INorvastObjectMap*, AiTacticGoals& goals) override { m_goals(goals); }
    // Goals hand their evaluations over through the role, not straight into the list. Appending
    // without a check means a test that calls Generate sees exactly what the goal proposed, with
    // nothing dropped by the role.
    void AddEvaluation(AiTacticEvals& evals, std::unique_ptr<IAiTacticActionEval> eval) override {
        evals.push_back(std::move(eval));
    }
    void AddGoal(AiTacticGoals& goals, std::unique_ptr<IAiTacticActionComposed> goal) override {
        goals.push_back(std::move(goal));
    }

private:
    std::function<void(AiTacticGoals&)> m_goals;
};

// A goal that proposes one walk of the stack to a fixed cell.
class MovesWalkGoal : public IAiTacticActionComposed {
public:
    MovesWalkGoal(const CKyPoint& cell) : m_cell(cell) {}
    int Kind() const override { return 32; }
    // The walk passes through the three stages that a real goal uses: the goal makes an
    // evaluation, the evaluation adds a scored candidate, and the candidate owns the action to
    // execute. The stack comes from the role, so the same goal fits whichever stack the role is
    // built for.
    void Generate(AiTacticEvals& evals, const INorvastObjectMap*, IAiStack& role,
                  IAiTacticInternal&) override {
        class Eval : public CAiTacticActionEvalSimple {
        public:
            // The base takes only a target id and a cell. The walk has no target object, so the id
            // is empty, and the acting stack is kept separately in m_stack for building the action
            // later.
            Eval(const CNorvastID& stack, const CKyPoint& cell)
                : CAiTacticActionEvalSimple(CNorvastID(), cell), m_stack(stack) {}
            int Kind() const override { return 32; }
            void Evaluate(AiTacticCandidates& candidates, const INorvastObjectMap*,
                          IAiTacticInternal&) override {
                // The score is a flat 150 whatever the map looks like, and the stop-short of 0
                // walks onto the cell itself. This evaluation therefore never withdraws its offer,
                // so it cannot be the one to end a stack's turn.
                candidates.AddCandidate(
                    std::make_unique<CAiMoveStackAction>(32, m_stack, CNorvastID(), m_cell, 1, 0), 150.0);
            }

        private:
            CNorvastID m_stack;
        };
        role.AddEvaluation(evals, std::make_unique<Eval>(role.GetStackId(), m_cell));
    }

private:
    CKyPoint m_cell;
};

class AiTacticMovesTest : public aiworld::AiSharedSuite {
public:
    // The base SetUp has to run first because the loop below uses its map and player ids. A fatal
    // failure there leaves this SetUp at once.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(AiSharedSuite::SetUp());
        // The heretic stacks already in the scenario are ordered to stand, so that they do not mix
        // with the ones a test creates. The assistance test relies on this: a stack on L_STAND is
        // not taken as a fighter, and a scenario stack on another order could draw assistants
        // away.
        for (iterator_omap it(Map(), CNorStack::kType); !it.IsEnd(); it.Next()) {
            const CNorStack* stack = GetStack(Map(), *it.GetId());
            if (stack && stack->GetOwner() == m_heretic)
                SetOrder(*it.GetId(), LOrderCategory::L_STAND, {}, false);
        }
    }
    // Sets the ground of the listed cells directly on the map. Call it before placing what depends
    // on the ground, such as the sea leader or a rod. The assertion inside leaves only this
    // helper, so after a failure the calling test still goes on.
    void Ground(const LGroundCategory& ground, const std::vector<CKyPoint>& cells) {
        KyVector<CKyPoint> list;
        for (const CKyPoint& cell : cells)
            list.push_back(cell);
        // The visitor reports the changed cells here; the tests have no use for them and the set
        // is dropped.
        MapPointSet changed;
        ASSERT_TRUE(VisitorMapGround(ground, list, &changed, Map(), kVisitorApply));
    }
    // The last call of the recording server, "" when none.
    std::string LastCall() const { return m_actions.calls.empty() ? "" : m_actions.calls.back(); }
    // Expected call strings are put together with this text of an id and compared whole, so it has
    // to match the way the recording server writes ids.
    std::string Text(const CNorvastID& id) const { return aiworld::IdText(id); }

    // A new fixture object is made for each test, so history, blockers, pairs and finder start
    // fresh there. Rows inside one test share them: a row that depends on them must reset them, as
    // the city retreat test does, or compare with the value before, as the cast test does.
    MovesTactic m_tactic;
};

// ---- The move action ----

TEST_F(AiTacticMovesTest, TheMoveStopsShortAsAskedAndSkipsLandForASeaLeader) {
    const CNorvastID own = NewStack(kMovesLeader, m_heretic, CKyPoint(24, 40));
    // The target is laid out from the cell the stack really stands on, read back after placing it,
    // so the distance of four holds even if that cell differs from the one asked for.
    const CKyPoint start = At(own);
    const CKyPoint target(start.x + 4, start.y);
    const CKyPoint wet(35, 40);
    // A lake of three by three cells, x 34 to 36 and y 39 to 41, with the sea leader in the
    // middle. It must be water before the stack is placed. Its target lies on the land outside, so
    // no water route can reach it.
    std::vector<CKyPoint> lake;
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
            lake.emplace_back(wet.x + dx, wet.y + dy);
    Ground(LGroundCategory::L_WATER, lake);
    const CNorvastID sea = NewStack(kMovesSeaLeader, m_neutral, wet);
    struct Row {
        const char* what;
        CNorvastID stack;
        CKyPoint target;
        // A stop-short of n above 0 leaves out the last n - 1 points of the route. The route here
        // has 5 points, the start cell included: n = 1 keeps 5, n = 2 keeps 4 and ends 1 cell from
        // the target, n = 3 keeps 3 and ends 2 cells away. With n = 9 nothing is left to walk.
        int32_t stopShort;
        bool scored;
        int32_t stopDistance; // of the stop from the target
        size_t points;        // of the route sent
    };
    const std::vector<Row> rows = {
        {"walks onto the end", own, target, 0, true, 0, 5},
        {"stop-short 1 stops on the route's last point", own, target, 1, true, 0, 5},
        {"stop-short 2 drops a point and stops on the new last one", own, target, 2, true, 1, 4},
        {"stop-short 3 drops two", own, target, 3, true, 2, 3},
        {"stopping short of the whole route: no walk, finished", own, target, 9, true, 0, 0},
        {"a sea leader gets no route onto land", sea, target, 0, false, 0, 0},
    };
    for (const Row& row : rows) {
        m_actions.calls.clear();
        // Each row needs its own action, because the route found while the score is adjusted is
        // stored in the action and used again by Execute.
        CAiMoveStackAction action(32, row.stack, CNorvastID(), row.target, CStackMovePath::kModePlain,
                                  row.stopShort);
        const double score = action.AdjustScore(Map(), 10.0, m_tactic);
        EXPECT_EQ(score, row.scored ? 10.0 : kAiNoScore) << row.what;
        // Adjusting a second time must return the newly passed score, 20, and not the 10 from
        // before. The route length checked below also shows that the second call did not lengthen
        // the stored route.
        EXPECT_EQ(action.AdjustScore(Map(), 20.0, m_tactic), row.scored ? 20.0 : kAiNoScore) << row.what;
        if (!row.scored) continue;
        action.Execute(Map(), m_actions, m_tactic);
        // Having no points left is not a failure of scoring: the row is still scored, yet Execute
        // sends nothing and the action reports itself finished at once, so no server answer is
        // waited for.
        if (row.points == 0) {
            EXPECT_TRUE(m_actions.calls.empty()) << row.what;
            EXPECT_EQ(action.GetStatus(Map()), kAiStatusFinished) << row.what;
            continue;
        }
        ASSERT_EQ(m_actions.calls.size(), 1u) << row.what;
        ASSERT_FALSE(m_actions.lastRoute.empty()) << row.what;
        EXPECT_EQ(m_actions.lastRoute.size(), row.points) << row.what;
        // The route sent begins with the cell the stack stands on, which is why a walk of 4 cells
        // has 5 points.
        EXPECT_EQ(m_actions.lastRoute.front().cell, At(row.stack)) << row.what;
        const CKyPoint stop = m_actions.lastRoute.back().cell;
        EXPECT_EQ(AiCellDistance(stop, row.target), row.stopDistance) << row.what;
        // The recorded call holds the stack, the cell where the walk stops and the number of
        // points. Its cell is the end of the shortened route, not the action's target, so with
        // stop-short 3 it lies 2 cells before the target.
        EXPECT_EQ(LastCall(), "StackMove " + Text(row.stack) + " " + std::to_string(stop.x) + " " +
                                  std::to_string(stop.y) + " " + std::to_string(row.points))
            << row.what;
        // The move was sent but the recorder never reports or performs it, so the action is still
        // running. Only a route with nothing to send is finished straight after Execute.
        EXPECT_EQ(action.GetStatus(Map()), kAiStatusRunning) << row.what;
    }
}

TEST_F(AiTacticMovesTest, AMoveWithoutRouteFinishesAndOneOnTheTargetStillMoves) {
    const CNorvastID own = NewStack(kMovesLeader, m_heretic, CKyPoint(30, 40));
    // Never refined: no route is stored, and the stack stands elsewhere.
    CAiMoveStackAction elsewhere(32, own, CNorvastID(), CKyPoint(At(own).x + 3, At(own).y), 1, 0);
    elsewhere.Execute(Map(), m_actions, m_tactic);
    EXPECT_TRUE(m_actions.calls.empty());
    EXPECT_EQ(elsewhere.GetStatus(Map()), kAiStatusFinished);

    CAiMoveStackAction here(32, own, CNorvastID(), At(own), 1, 0);
    // The target is the stack's own cell, and the score still comes through unchanged: standing on
    // the target does not count as having no route.
    EXPECT_EQ(here.AdjustScore(Map(), 5.0, m_tactic), 5.0);
    here.Execute(Map(), m_actions, m_tactic);
    // The first action sent nothing, so this one call belongs to the second. A stack already on
    // its target thus still sends a move, and a guard against endless repeats is needed elsewhere;
    // the test on refused moves covers it.
    ASSERT_EQ(m_actions.Count("StackMove"), 1u);
    EXPECT_EQ(here.GetStatus(Map()), kAiStatusRunning);
}

TEST_F(AiTacticMovesTest, ABattleEndGivesFourOnlyWhenTheWholeSideRetreated) {
    const CNorvastID own = NewStack(kMovesLeader, m_heretic, CKyPoint(30, 40));
    // The leader and this soldier make two units, so the rows can tell a whole side that retreated
    // (2) from a side of which one stayed (1).
    AddUnit(own, "G000UU0020", 0);
    const CNorvastID foe = NewStack(kMovesFoe, m_human, CKyPoint(32, 40));
    struct Row {
        const char* what;
        bool attacker; // the own stack attacks
        int retreated; // own units marked retreated (or retreating, every second one)
        int32_t status;
    };
    const std::vector<Row> rows = {
        {"attacker, everyone left", true, 2, kAiStatusRetreated},
        {"attacker, one stayed", true, 1, kAiStatusFinished},
        {"defender, everyone left", false, 2, kAiStatusRetreated},
        {"defender, nobody left", false, 0, kAiStatusFinished},
    };
    for (const Row& row : rows) {
        CAiMoveStackAction action(3, own, foe, At(foe), 1, 0);
        // Between the start and the end of a battle the action reads as interrupted, whatever it
        // reported before. Only the message at the end decides between retreated and finished.
        CCmdBattleStartMsg start;
        action.BattleStart(start);
        EXPECT_EQ(action.GetStatus(Map()), kAiStatusInterrupted) << row.what;
        CCmdBattleEndMsg end;
        // The row swaps the two sides, so the result must be taken from the side the action's own
        // stack is on. The foe's units are never marked, which shows that they do not need to have
        // left.
        end.battle.Init(Map(), row.attacker ? own : foe, row.attacker ? foe : own, nullptr);
        int marked = 0;
        for (const CNorvastID& unit : GetStack(Map(), own)->GetGroup().GetUnits()) {
            if (marked == row.retreated) break;
            // The first unit marked gets kStatusRetreated and the second kStatusRetreating. The
            // rows with 2 therefore need both statuses to count as having left; if only one did,
            // the side would seem to have a unit remaining.
            end.battle.SetStatus(unit, marked % 2 ? kStatusRetreating : kStatusRetreated, true);
            ++marked;
        }
        action.BattleEnd(end);
        EXPECT_EQ(action.GetStatus(Map()), row.status) << row.what;
    }
}

TEST_F(AiTacticMovesTest, ANobleOfferAgainstTheThiefsOwnSideIsCancelled) {
    const CNorvastID thief = NewStack(kMovesNoble, m_heretic, CKyPoint(30, 40));
    const CNorvastID friendly = NewStack(kMovesLeader, m_heretic, CKyPoint(31, 40));
    const CNorvastID foe = NewStack(kMovesFoe, m_human, CKyPoint(29, 40));
    struct Row {
        const char* what;
        CNorvastID target;
        // The answer expected from the action: a cancel names only the thief, an accepted offer
        // names the thief, the number of the chosen action and the target.
        std::string call;
        int32_t status;
    };
    const std::vector<Row> rows = {
        {"the owner's own stack", friendly, "NobleActionCancel " + Text(thief), kAiStatusInterrupted},
        {"an enemy stack", foe,
         "NobleAction " + Text(thief) + " " + std::to_string(LNobleActionCat::L_SPY.GetValue()) + " " +
             Text(foe),
         kAiStatusFinished},
    };
    for (const Row& row : rows) {
        // Clearing first matters because LastCall would otherwise return the answer of the row
        // before if this action stayed silent.
        m_actions.calls.clear();
        // Executed unrefined: no walk, but the action now answers the offer.
        CAiMoveStackAction action(14, thief, row.target, At(row.target), 0, 1);
        action.Execute(Map(), m_actions, m_tactic);
        ASSERT_TRUE(m_actions.calls.empty()) << row.what;
        CCmdNobleActionMsg offer;
        offer.stack = thief;
        offer.owner = m_heretic;
        offer.target = row.target;
        // The same two actions are offered in both rows, so the different answers can only come
        // from the target. Against the enemy spying is taken; against a stack of the thief's owner
        // not even that is accepted, and the action ends interrupted instead of finished.
        offer.actions.push_back(LNobleActionCat::L_SPY);
        offer.actions.push_back(LNobleActionCat::L_STEAL_ITEM);
        action.NobleAction(offer);
        EXPECT_EQ(LastCall(), row.call) << row.what;
        EXPECT_EQ(action.GetStatus(Map()), row.status) << row.what;
    }
}

// The chooser's random walk: the offered actions shuffled (each position i from 1 on swaps with the
// draw in [0, i); the script draws 0), then the first that fits.
TEST_F(AiTacticMovesTest, TheNobleChoiceWalksTheShuffledOffer) {
    const CNorvastID thief = NewStack(kMovesNoble, m_heretic, CKyPoint(30, 40));
    const CNorvastID foe = NewStack(kMovesFoe, m_human, CKyPoint(31, 40));
    using N = LNobleActionCat;
    struct Row {
        const char* what;
        std::vector<LNobleActionCat> offered;
        bool chosen;
        // Compared only when an action is chosen. In the rows that choose nothing it is a filler,
        // since the choice is then not to be read.
        LNobleActionCat expected;
        // The upper bounds asked of the random source, one for each draw. Two offered actions need
        // one draw with range 1, a single one needs none, and an offered spying is taken before
        // the shuffle, so it draws nothing either.
        std::vector<uint32_t> ranges;
    };
    // With two actions the one draw gives 0, so they change places. Assassinate and duel become
    // duel, assassinate: the duel is skipped and the walk goes on. Poison and steal from the mage
    // become steal from the mage, poison: here the walk stops with no choice although poison would
    // still follow.
    const std::vector<Row> rows = {
        {"spying comes first", {N::L_POISON_STACK, N::L_SPY}, true, N::L_SPY, {}},
        {"the swap puts the second first",
         {N::L_ASSASSINATE, N::L_POISON_STACK},
         true,
         N::L_POISON_STACK,
         {1}},
        {"a duel is passed over", {N::L_ASSASSINATE, N::L_DUEL}, true, N::L_ASSASSINATE, {1}},
        {"stealing from the mage ends the walk",
         {N::L_POISON_STACK, N::L_STEAL_MAGE},
         false,
         N::L_POISON_STACK,
         {1}},
        {"nothing to steal from a stack without items", {N::L_STEAL_ITEM}, false, N::L_STEAL_ITEM, {}},
    };
    for (const Row& row : rows) {
        // The random source is replaced before the scope is opened on it, so its list of ranges
        // holds the draws of this row alone.
        m_random = aiworld::ScriptedAiRandom();
        CBattleRandomScope scope(m_random);
        KyVector<LNobleActionCat> offered;
        for (const LNobleActionCat& action : row.offered)
            offered.push_back(action);
        AiNobleChoice choice;
        EXPECT_EQ(ChooseNobleAction(choice, Map(), thief, m_heretic, foe, offered), row.chosen) << row.what;
        if (row.chosen) {
            EXPECT_EQ(choice.action, row.expected) << row.what;
        }
        EXPECT_EQ(m_random.ranges, row.ranges) << row.what;
    }
}

// A walk the server never carries out, and a walk onto the cell the stack stands on, would be chosen
// again and again; the stack is done once it repeats the act on an unchanged map.
TEST_F(AiTacticMovesTest, ARefusedOrEmptyMoveEndsTheStacksTurn) {
    const CNorvastID own = NewStack(kMovesLeader, m_heretic, CKyPoint(30, 40));
    // The context keeps plain pointers to both lists, so they are declared outside the loop and
    // outlive the tactic objects that use it.
    AiStackList free, enemies;
    AiLayerContext context;
    context.map = Map();
    context.player = m_heretic;
    context.actions = &m_actions;
    context.blocking = std::make_shared<CAiBlockingStacks>();
    context.freeStacks = &free;
    context.enemyStacks = &enemies;
    // The two cases are the walk that is refused, to a cell three to the east, and the empty walk
    // onto the stack's own cell. Both leave the map exactly as it was, which is what the layer has
    // to notice.
    for (const CKyPoint& target : {CKyPoint(At(own).x + 3, At(own).y), At(own)}) {
        m_actions.calls.clear();
        // A new tactic for each target, so that what was remembered about the first walk cannot
        // end the second one early.
        CAiTactic tactic(context);
        // The factory returns no role for an id without a stack on the map. The goal lambda refers
        // to the loop's target, which is valid because the tactic is destroyed at the end of the
        // same round.
        tactic.SetRoleFactory(
            [&](const INorvastObjectMap* map, const CNorvastID& stack) -> std::unique_ptr<IAiStack> {
                if (!GetStack(map, stack)) return nullptr;
                return std::make_unique<MovesRole>(stack, [&](AiTacticGoals& goals) {
                    goals.push_back(std::make_unique<MovesWalkGoal>(target));
                });
            });
        tactic.BeginTurn(5);
        bool done = false;
        // Think returns false once there is nothing more to do. The limit of 2000 steps turns an
        // endless repetition into a failed expectation instead of a test that hangs.
        for (int step = 0; step < 2000 && !done; ++step)
            done = !tactic.Think();
        EXPECT_TRUE(done && tactic.IsDone());
        // The goal offers its walk with the same score whenever it is asked, yet just one
        // StackMove may reach the server. More would mean that the repeated act was sent again
        // before the turn was closed.
        EXPECT_EQ(m_actions.Count("StackMove"), 1u);
    }
}

// ---- Attacks ----

TEST_F(AiTacticMovesTest, TheRatioRulesKeepDropOrShrinkTheScore) {
    const CNorvastID own = NewStack(kMovesLeader, m_heretic, CKyPoint(30, 40));
    const CNorvastID wild = NewStack(kMovesLeader, m_neutral, CKyPoint(33, 40));
    const CNorvastID human = NewStack(kMovesFoe, m_human, CKyPoint(34, 42));
    // The ratio is handed to RatioRule by the row, so the strengths can stay at zero; no fight is
    // estimated here.
    const std::array<double, 6> strengths{};
    struct Row {
        const char* what;
        int kind;
        CNorvastID acting;
        CNorvastID target;
        double ratio;
        double score; // from 100
        bool strong;
    };
    const double none = kAiNoScore;
    // Limits are inclusive for a plain attack: 0.5 keeps 100, 0.49 leaves 1. A weak plain attack
    // is thus kept at a hundredth, not dropped, so it can still be picked when nothing better
    // exists. For a wild attacker it is dropped. The reckless limit is exclusive, since a ratio of
    // 0 gives no score, and a party attack adds 0.0001 to 100 even at 0.
    const std::vector<Row> rows = {
        {"plain on a human: 0.5 is enough", 3, own, human, 0.5, 100.0, true},
        {"plain on a human: below keeps 1 %", 3, own, human, 0.49, 1.0, false},
        {"plain on the wild folk: 0.7 is needed", 3, own, wild, 0.69, 1.0, false},
        {"plain on the wild folk at 0.7", 3, own, wild, 0.7, 100.0, true},
        {"a wild stack below 0.7 makes no plain attack", 3, wild, human, 0.69, none, false},
        {"reckless: anything above 0", 25, own, human, 0.01, 100.0, true},
        {"reckless: nothing at 0", 25, own, human, 0.0, none, false},
        {"roaming: 0.7 or nothing", 28, own, human, 0.69, none, false},
        {"party: always, a little more", 27, own, human, 0.0, 100.0001, true},
    };
    for (const Row& row : rows) {
        // Each of the four kinds has its own evaluation class and therefore its own ratio rule. A
        // row with another kind would leave the pointer empty and crash at the call below, so a
        // new kind needs its branch here too.
        std::unique_ptr<CAiBasicAttackStackActionEval> eval;
        const CKyPoint cell = At(row.target);
        if (row.kind == 3)
            eval = std::make_unique<CAiAttackStackActionEval>(row.acting, false, row.target, cell, strengths);
        if (row.kind == 25)
            eval = std::make_unique<CAiAttackStackBezerkActionEval>(row.acting, false, row.target, cell,
                                                                    strengths);
        if (row.kind == 28)
            eval = std::make_unique<CAiAttackStackRoamActionEval>(row.acting, false, row.target, cell,
                                                                  strengths);
        if (row.kind == 27)
            eval = std::make_unique<CAiAttackPartyActionEval>(row.acting, false, row.target, cell, strengths);
        bool strong = false;
        EXPECT_DOUBLE_EQ(eval->RatioRule(Map(), 100.0, row.ratio, strong), row.score) << row.what;
        EXPECT_EQ(strong, row.strong) << row.what;
    }
}

TEST_F(AiTacticMovesTest, AWeakAttackWaitsOrApproachesOnlyWhenRetried) {
    const CNorvastID own = NewStack(kMovesLeader, m_heretic, CKyPoint(30, 40));
    const CNorvastID near = NewStack(kMovesFoe, m_human, CKyPoint(33, 40));
    const std::array<double, 6> strengths{};
    struct Row {
        const char* what;
        bool retried;
        bool strong;
        int32_t distance;
        bool made;
        bool wait;
        // A value of -1 stands for some stop-short above 0 and below the distance, so the exact
        // length of the approach stays open. The other values are compared as they are.
        int32_t stopShort;
    };
    const std::vector<Row> rows = {
        {"strong enough attacks", false, true, 3, true, false, 0},
        {"weak and not retried: nothing", false, false, 3, false, false, 0},
        {"weak, retried, within reach: waits", true, false, 3, true, true, 0},
        {"weak, retried, out of reach: approaches", true, false, 40, true, false, -1},
    };
    for (const Row& row : rows) {
        CAiAttackStackActionEval eval(own, row.retried, near, At(near), strengths);
        // The distance is passed in and not measured, so the row with 40 counts as out of reach
        // although the foe stands only a few cells away. Whether the attack was retried is fixed
        // in the evaluation's constructor, whether it is strong is given here.
        auto action = eval.CreateAction(Map(), row.distance, row.strong);
        ASSERT_EQ(action != nullptr, row.made) << row.what;
        if (!action) continue;
        auto* attack = dynamic_cast<CAiAttackStackAction*>(action.get());
        ASSERT_NE(attack, nullptr) << row.what;
        EXPECT_EQ(attack->Kind(), 3) << row.what;
        EXPECT_EQ(attack->IsWaiting(), row.wait) << row.what;
        if (row.stopShort >= 0) {
            EXPECT_EQ(attack->GetStopShort(), row.stopShort) << row.what;
        } else {
            EXPECT_GT(attack->GetStopShort(), 0) << row.what;
            EXPECT_LT(attack->GetStopShort(), row.distance) << row.what;
        }
        if (row.wait) {
            // A waiting attack needs no route: the score passes unchanged and the action is done
            // before it is executed. Executing it gives up the stack's remaining movement, so the
            // stack holds its place for this turn instead of attacking while weak.
            EXPECT_EQ(attack->AdjustScore(Map(), 7.0, m_tactic), 7.0) << row.what;
            EXPECT_TRUE(attack->IsDone()) << row.what;
            m_actions.calls.clear();
            attack->Execute(Map(), m_actions, m_tactic);
            EXPECT_EQ(LastCall(), "StackEmptyMoveAllowance " + Text(own)) << row.what;
        }
    }
}

TEST_F(AiTacticMovesTest, AnAttackIsFinishedByItsOwnBattleAndInterruptedByAnother) {
    const CNorvastID own = NewStack(kMovesLeader, m_heretic, CKyPoint(30, 40));
    const CNorvastID foe = NewStack(kMovesFoe, m_human, CKyPoint(33, 40));
    const CNorvastID other = NewStack(kMovesFoe, m_human, CKyPoint(30, 43));
    struct Row {
        const char* what;
        CNorvastID attacker;
        CNorvastID defender;
        int32_t status;
    };
    const std::vector<Row> rows = {
        {"before any battle", CNorvastID(), CNorvastID(), kAiStatusInterrupted},
        {"its own attack", own, foe, kAiStatusFinished},
        {"attacked on the way", other, own, kAiStatusInterrupted},
    };
    for (const Row& row : rows) {
        CAiAttackStackAction action(3, own, foe, At(foe), false, 0);
        // The score is adjusted before Execute because that step finds the route; an action
        // executed without it would have no walk to send.
        EXPECT_EQ(action.AdjustScore(Map(), 1.0, m_tactic), 1.0) << row.what;
        action.Execute(Map(), m_actions, m_tactic);
        // An empty attacker means that no battle message arrives. The attack has been sent but not
        // confirmed, and it then reads as interrupted, not as finished.
        if (!row.attacker.IsEmpty()) {
            CCmdBattleStartMsg start;
            // The attack is finished only when the battle has its own stack as attacker and its
            // target as defender. In the last row the acting stack is the defender against a third
            // stack, so a battle did take place but the planned one is still open.
            start.battle.Init(Map(), row.attacker, row.defender, nullptr);
            action.BattleStart(start);
        }
        EXPECT_EQ(action.GetStatus(Map()), row.status) << row.what;
    }
}

TEST_F(AiTacticMovesTest, SummonedTargetsOnlyAsBlockersAndNoInvisibleTarget) {
    const CNorvastID own = NewStack(kMovesLeader, m_heretic, CKyPoint(30, 40));
    const CNorvastID summoned = NewStack("G000UU0001", m_human, CKyPoint(33, 40));
    const CNorvastID hidden = NewStack(kMovesFoe, m_human, CKyPoint(33, 42));
    // Checks what the test stands on: if this leader were not taken as summoned, the refusal
    // expected below would have to come from something else.
    ASSERT_TRUE(AiLeaderSummoned(Map(), summoned));
    ASSERT_TRUE(VisitorInvisibleStack(hidden, true, Map(), kVisitorApply));
    const std::array<double, 6> strengths{1, 1, 1, 1, 1, 1};
    CAiAttackStackActionEval eval(own, false, summoned, At(summoned), strengths);
    double ratio = 0.0;
    bool strong = false;
    EXPECT_EQ(eval.Score(Map(), m_tactic, ratio, strong), kAiNoScore);
    // The same evaluation is scored before and after the summoned stack is recorded as blocking
    // this one. The target, the map and the strengths stay as they were, so the blocker record
    // alone changes the answer from no score to a score.
    m_tactic.blockers.RecordBlocker(Map(), own, summoned);
    EXPECT_NE(eval.Score(Map(), m_tactic, ratio, strong), kAiNoScore);

    // The goal proposes no invisible stack, whatever the finder lists.
    m_tactic.finder.Run(Map(), own, false, {});
    auto goal = MakeAiAttackStackGoal();
    MovesRole role(own, [](AiTacticGoals&) {});
    AiTacticEvals evals;
    goal->Generate(evals, Map(), role, m_tactic);
    for (const auto& made : evals)
        EXPECT_NE(made->GetTargetId(), hidden);
}

TEST_F(AiTacticMovesTest, ASummonedCityAttackKeepsSixMinusDTimesSixteenHundredths) {
    struct Row {
        double distance;
        double score;
    };
    // The factor is (6 - d) * 0.16. For a score of 100 a distance of 0 gives 100 * 0.96 = 96, 3
    // gives 100 * 0.48 = 48 and 5 gives 16. At 6 the factor reaches 0 and the answer is
    // kAiNoScore, not a score of zero, so the attack is no candidate at all.
    for (const Row& row : std::vector<Row>{{0, 96.0}, {3, 48.0}, {5, 16.0}, {6, kAiNoScore}}) {
        const double score = AiSummonedCityScore(100.0, row.distance);
        if (row.score == kAiNoScore) {
            EXPECT_EQ(score, kAiNoScore) << row.distance;
        } else {
            EXPECT_NEAR(score, row.score, 1e-9) << row.distance;
        }
    }
    // The marker for no score goes through untouched. Multiplying it like an ordinary number would
    // turn it into a value that later comparisons no longer recognise.
    EXPECT_EQ(AiSummonedCityScore(kAiNoScore, 0), kAiNoScore);
}

// The outcome history keeps one entry per stack, target and cell, so a retreat this turn replaces
// the one of the turn before: only one of the two halvings can apply.
TEST_F(AiTacticMovesTest, ACityAttackHalvesAfterARetreat) {
    const CNorvastID own = NewStack(kMovesLeader, m_heretic, CKyPoint(30, 40));
    CNorvastID city;
    // Takes the first human city without a visiting stack, in map order. The loop ends as soon as
    // one is found because its condition also asks for an empty id.
    for (iterator_omap it(Map(), CFortification::kType); !it.IsEnd() && city.IsEmpty(); it.Next()) {
        const CFortification* object = GetFortification(Map(), *it.GetId());
        if (object->GetOwner() == m_human && object->GetVisitingStack().IsEmpty()) city = *it.GetId();
    }
    ASSERT_FALSE(city.IsEmpty());
    const CKyPoint entrance = AiObjectCell(Map(), city);
    struct Row {
        const char* what;
        bool now;    // code 4 this turn
        bool before; // code 4 the turn before
        double share;
    };
    // The row without a retreat has to stay first: it sets the base score that the other two rows
    // are measured against.
    const std::vector<Row> rows = {
        {"no retreat", false, false, 1.0},
        {"a retreat this turn", true, false, 0.5},
        {"a retreat the turn before", false, true, 0.5},
    };
    double base = 0.0;
    for (const Row& row : rows) {
        // The history is emptied for each row, so a retreat recorded for the row before cannot
        // halve this one as well.
        m_tactic.history = AiOutcomeHistory();
        // The entry must name the same stack, city and entrance cell as the evaluation below,
        // since a retreat is looked up by these three. Only the turn differs between the two
        // retreat rows.
        if (row.now) m_tactic.history.Record(own, city, entrance, m_tactic.turn, kAiStatusRetreated);
        if (row.before) m_tactic.history.Record(own, city, entrance, m_tactic.turn - 1, kAiStatusRetreated);
        CAiAttackCityActionEval eval(own, false, city, entrance);
        double ratio = 0.0;
        bool strong = false;
        const double score = eval.Score(Map(), m_tactic, ratio, strong);
        ASSERT_NE(score, kAiNoScore) << row.what;
        ASSERT_GT(ratio, 0.0) << row.what;
        if (row.share == 1.0) base = score;
        // The tolerance grows with the base score, because the size of a city's score depends on
        // the scenario and is not fixed here.
        EXPECT_NEAR(score, base * row.share, 1e-9 * std::abs(base)) << row.what;
    }

    // The thresholds of the plain city attack: a human city 0.6, a wild one 0.7; below it 1 %.
    CAiAttackCityActionEval eval(own, false, city, entrance);
    // The two ratios lie just below and exactly on the limit for a human city: 0.59 leaves 1 of
    // 100 and is not strong, 0.6 keeps 100 and is strong.
    for (const double ratio : {0.59, 0.6}) {
        bool strong = false;
        EXPECT_DOUBLE_EQ(eval.RatioRule(Map(), 100.0, ratio, strong), ratio >= 0.6 ? 100.0 : 1.0) << ratio;
        EXPECT_EQ(strong, ratio >= 0.6) << ratio;
    }
}

TEST_F(AiTacticMovesTest, GuardsFacesOnlyVisibleForeignStacksNearby) {
    const CNorvastID own = NewStack(kMovesLeader, m_heretic, CKyPoint(30, 40));
    const CNorvastID near = NewStack(kMovesFoe, m_human, CKyPoint(31, 40));
    const CNorvastID hidden = NewStack(kMovesFoe, m_human, CKyPoint(29, 40));
    const CNorvastID mate = NewStack(kMovesLeader, m_heretic, CKyPoint(30, 41));
    // Guards look only half the global guard range around themselves, cut down to a whole number
    // of cells: a range of 7 would give 3.
    const int32_t radius = GlobalDataGet()->GetGlobalVariables()->GuardRange() / 2;
    // Placed two cells beyond the radius and not one, which leaves a cell to spare. The assertion
    // after it then measures the real distance, so a foe that ended up within the radius stops the
    // test instead of blurring its result.
    const CNorvastID far = NewStack(kMovesFoe, m_human, CKyPoint(30 - radius - 2, 40));
    ASSERT_GT(AiStackDistance(Map(), own, At(far)), radius);
    ASSERT_TRUE(VisitorInvisibleStack(hidden, true, Map(), kVisitorApply));
    auto goal = MakeAiGuardGoal();
    MovesRole role(own, [](AiTacticGoals&) {});
    AiTacticEvals evals;
    goal->Generate(evals, Map(), role, m_tactic);
    std::vector<CNorvastID> targets;
    for (const auto& eval : evals)
        targets.push_back(eval->GetTargetId());
    // Asks only that the near foe is among the targets and not that it is the sole one, so another
    // visible stack within the radius would not break the test.
    EXPECT_NE(std::find(targets.begin(), targets.end(), near), targets.end());
    // One reason for each stack left out: invisible, of the same owner, too far, and the guard
    // itself.
    for (const CNorvastID& skipped : {hidden, mate, far, own})
        EXPECT_EQ(std::find(targets.begin(), targets.end(), skipped), targets.end()) << Text(skipped);
    ASSERT_FALSE(evals.empty());
    int32_t turn = 5;
    AiTacticCandidates candidates(m_tactic.history, turn);
    evals.front()->Evaluate(candidates, Map(), m_tactic);
    ASSERT_EQ(candidates.Entries().size(), 1u);
    // The guard's attack has a flat score of 150 with kind 21.
    EXPECT_EQ(candidates.Entries().front().score, 150.0);
    EXPECT_EQ(candidates.Entries().front().action->Kind(), 21);
}

TEST_F(AiTacticMovesTest, AForeignRodIsBrokenFromBesideItAndWalkedToFromAfar) {
    const CNorvastID own = NewStack(kMovesLeader, m_heretic, CKyPoint(30, 40));
    const CKyPoint start = At(own);
    // One foreign rod directly beside the stack, one five cells to the east, and an own rod three
    // cells away. All three cells are made plain ground first, so that the rods do not depend on
    // what the scenario has there.
    const std::vector<CKyPoint> cells = {CKyPoint(start.x + 1, start.y), CKyPoint(start.x + 5, start.y),
                                         CKyPoint(start.x, start.y + 3)};
    Ground(LGroundCategory::L_PLAIN, cells);
    ASSERT_TRUE(VisitorCreateRod(m_human, cells[0], Map(), kVisitorApply));
    ASSERT_TRUE(VisitorCreateRod(m_human, cells[1], Map(), kVisitorApply));
    ASSERT_TRUE(VisitorCreateRod(m_heretic, cells[2], Map(), kVisitorApply));
    auto goal = MakeAiAttackRodGoal();
    MovesRole role(own, [](AiTacticGoals&) {});
    AiTacticEvals evals;
    goal->Generate(evals, Map(), role, m_tactic);
    // Three rods stand there but only two evaluations are made: the heretics' own rod is no target
    // for them.
    ASSERT_EQ(evals.size(), 2u);
    for (const auto& eval : evals) {
        const int32_t distance = AiStackDistance(Map(), own, eval->GetTargetPosition());
        int32_t turn = 5;
        AiTacticCandidates candidates(m_tactic.history, turn);
        eval->Evaluate(candidates, Map(), m_tactic);
        ASSERT_EQ(candidates.Entries().size(), 1u) << distance;
        // The action belongs to the candidate list, so this reference is good only until the list
        // goes at the end of the round.
        IAiTacticAction& action = *candidates.Entries().front().action;
        EXPECT_EQ(action.Kind(), 12);
        // Both rods lead to an action of kind 12, so the kind alone does not tell them apart. At
        // distance 1 the action is the rod attack itself; at distance 5 it is another action,
        // which brings the stack closer first.
        EXPECT_EQ(dynamic_cast<CAiAttackRodAction*>(&action) != nullptr, distance == 1) << distance;
    }
}

// ---- Support ----

TEST_F(AiTacticMovesTest, APlanOffersItsSupportStepByStepAndFreesTheAttackWithItsLastHolder) {
    const CNorvastID own = NewStack(kMovesLeader, m_heretic, CKyPoint(30, 40));
    const CNorvastID helper = NewStack(kMovesLeader, m_heretic, CKyPoint(28, 40));
    const CNorvastID foe = NewStack(kMovesFoe, m_human, CKyPoint(34, 40));
    // A plan of a spell, a helping stack and a second spell, all for the same foe. Its order
    // matters below, as entry 1 is expected to be the assistance of the helping stack.
    const std::vector<AiSupportRecord> plan = {
        {Id(kMovesFireSpell), foe, At(foe)}, {helper, foe, At(foe)}, {Id(kMovesSummonSpell), foe, At(foe)}};
    struct Row {
        const char* what;
        bool strong;
        std::vector<double> scores;
    };
    // The first support gets the score of the offer and every later entry 0.0001 less, which keeps
    // the order of the plan: 50, 49.9999, 49.9998. A weak attack follows as a fourth entry with
    // 49.9997. A strong one is not entered by itself, so only the three supports remain.
    const std::vector<Row> rows = {
        {"weak: the attack comes last", false, {50.0, 49.9999, 49.9998, 49.9997}},
        {"strong: the support only", true, {50.0, 49.9999, 49.9998}},
    };
    for (const Row& row : rows) {
        int32_t turn = 5;
        AiTacticCandidates candidates(m_tactic.history, turn);
        AiAttackOffer offer;
        offer.score = 50.0;
        offer.strong = row.strong;
        OfferStackAttackPlan(
            candidates, std::make_unique<CAiAttackStackAction>(3, own, foe, At(foe), false, 0), plan, offer);
        auto& entries = candidates.Entries();
        ASSERT_EQ(entries.size(), row.scores.size()) << row.what;
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_NEAR(entries[i].score, row.scores[i], 1e-9) << row.what << " " << i;
            // While the attack is not done every support acts as the attack.
            EXPECT_EQ(entries[i].action->GetStackId(), own) << row.what;
            EXPECT_EQ(entries[i].action->Kind(), 3) << row.what;
        }
        // The supports share the attack they prepare. The weak pointer watches it without keeping
        // it alive, so from here on only the candidates decide how long it exists.
        auto* assist = dynamic_cast<CAiAssistBeforeAttackStackAction*>(entries[1].action.get());
        ASSERT_NE(assist, nullptr);
        std::weak_ptr<CAiBasicAttackStackAction> attack = assist->GetAttack();
        // Released from the last entry back: the attack lives until the first goes.
        while (entries.size() > 1) {
            candidates.Erase(entries.size() - 1);
            EXPECT_FALSE(attack.expired()) << row.what;
        }
        // Erasing the first entry drops the last owner. In the strong row the attack had no entry
        // of its own, so it was the supports that kept it alive until now; an attack that survived
        // this would point to owners holding each other.
        candidates.Erase(0);
        EXPECT_TRUE(attack.expired()) << row.what;
    }
}

TEST_F(AiTacticMovesTest, ASummonCastBeforeAnAttackOrdersTheSummonedStackOntoTheTarget) {
    // A neutral caster passes the spell checks; the order still follows the attacked target.
    const CNorvastID own = NewStack(kMovesLeader, m_neutral, CKyPoint(30, 40));
    const CNorvastID foe = NewStack(kMovesFoe, m_human, CKyPoint(34, 40));
    CNorvastID city;
    // The first city of any owner will do, because only its id is needed as the target of the
    // order.
    for (iterator_omap it(Map(), CFortification::kType); !it.IsEnd() && city.IsEmpty(); it.Next())
        city = *it.GetId();
    ASSERT_FALSE(city.IsEmpty());
    struct Row {
        const char* what;
        bool cityTarget;
        const char* spell;
        int32_t order; // -1 without a summon order
    };
    const std::vector<Row> rows = {
        {"summon before a city attack", true, kMovesSummonSpell, LOrderCategory::L_SECURE_CITY.GetValue()},
        {"summon before a stack attack", false, kMovesSummonSpell, LOrderCategory::L_ATTACK_STACK.GetValue()},
        {"an attack spell gives no order", false, kMovesFireSpell, -1},
    };
    for (const Row& row : rows) {
        m_actions.calls.clear();
        const CNorvastID target = row.cityTarget ? city : foe;
        const CKyPoint cell = At(own); // the attacker stands at its target: the attack is done at once
        std::unique_ptr<IAiTacticAction> cast;
        // The cast and its attack share ownership: the local pointer ends with the branch, so the
        // cast has to keep its own. A city attack has kind 2 and leads to the order to secure a
        // city, a stack attack has kind 3 and leads to the order to attack a stack.
        if (row.cityTarget) {
            auto shared = std::make_shared<CAiBasicAttackCityAction>(2, own, target, cell, 1, 0);
            cast = std::make_unique<CAiCastSpellBeforeAttackCityAction>(2, own, target, cell, 1,
                                                                        Id(row.spell), false, shared);
        } else {
            auto shared = std::make_shared<CAiBasicAttackStackAction>(3, own, target, cell, 1, 0);
            cast = std::make_unique<CAiCastSpellBeforeAttackStackAction>(3, own, target, cell, 1,
                                                                         Id(row.spell), false, shared);
        }
        // Two rows aim at the same foe and the pairs are not reset in between, so the count is
        // compared with the one before the cast and not with a fixed number.
        const int32_t pairs = m_tactic.pairs.Count(own, target);
        EXPECT_EQ(cast->AdjustScore(Map(), 9.0, m_tactic), 9.0) << row.what;
        cast->Execute(Map(), m_actions, m_tactic);
        ASSERT_EQ(m_actions.Count("SpellCast"), 1u) << row.what;
        // The last two fields are the order for the summoned stack and the target it applies to.
        // Without an order they read -1 and the empty id.
        EXPECT_EQ(LastCall(), "SpellCast " + Text(Id(row.spell)) + " " + std::to_string(cell.x) + " " +
                                  std::to_string(cell.y) + " " + std::to_string(row.order) + " " +
                                  (row.order < 0 ? Text(CNorvastID()) : Text(target)))
            << row.what;
        EXPECT_EQ(m_tactic.pairs.Count(own, target), pairs + 1) << row.what;
        // A cast that was sent is not yet done: it reads as interrupted until the server's message
        // about the same spell on the same cell arrives through GetReaction. Only then does it
        // report finished.
        EXPECT_EQ(cast->GetStatus(Map()), kAiStatusInterrupted) << row.what;
        CCmdCastSpellMsg heard;
        heard.spell = Id(row.spell);
        heard.target = cell;
        cast->GetReaction().CastSpell(heard);
        EXPECT_EQ(cast->GetStatus(Map()), kAiStatusFinished) << row.what;
    }
}

// ---- The approach ----

TEST_F(AiTacticMovesTest, AnApproachWithoutAnyRouteExcludesTheTargetsCellInTheFinder) {
    const CNorvastID own = NewStack(kMovesLeader, m_heretic, CKyPoint(30, 40));
    const CKyPoint start = At(own);
    const CNorvastID foe = NewStack(kMovesFoe, m_human, CKyPoint(start.x + 5, start.y));
    const CKyPoint cell = At(foe);
    // Mountains on all eight cells around the foe, leaving its own cell as it is. No neighbouring
    // cell can be walked on, so no route can get next to the target.
    std::vector<CKyPoint> ring;
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
            if (dx != 0 || dy != 0) ring.emplace_back(cell.x + dx, cell.y + dy);
    Ground(LGroundCategory::L_MOUNTAIN, ring);
    // The stack must not be excluded beforehand, or the last check would prove nothing.
    ASSERT_FALSE(m_tactic.finder.IsExcluded(foe));
    // The finder is optional. Without one the failed approach still returns no action and has
    // nowhere to note it; with one, the second call below returns the same empty result but also
    // excludes the foe, so it is not tried again and again.
    EXPECT_EQ(MakeApproachAction(Map(), nullptr, own, foe, cell, 27, 0), nullptr);
    EXPECT_FALSE(m_tactic.finder.IsExcluded(foe));
    EXPECT_EQ(MakeApproachAction(Map(), &m_tactic.finder, own, foe, cell, 27, 0), nullptr);
    EXPECT_TRUE(m_tactic.finder.IsExcluded(foe));
}

// ---- Assistance ----

TEST_F(AiTacticMovesTest, AssistantsGoTwoAndTwoThenToTheFirstFighter) {
    const CNorvastID strong = NewStack(kMovesLeader, m_heretic, CKyPoint(30, 40));
    // Two soldiers here and one for the other fighter make the order of strength clear: three
    // units with their leader against two.
    AddUnit(strong, "G000UU0020", 0);
    AddUnit(strong, "G000UU0020", 2);
    const CNorvastID weaker = NewStack(kMovesLeader, m_heretic, CKyPoint(34, 40));
    AddUnit(weaker, "G000UU0020", 0);
    std::vector<CNorvastID> assistants;
    for (int i = 0; i < 5; ++i) {
        assistants.push_back(NewStack(kMovesLeader, m_heretic, CKyPoint(26 + 2 * i, 44)));
        // The assistants start with the assist order but no fighter to assist, so giving them one
        // is left to the call below.
        SetOrder(assistants.back(), LOrderCategory::L_ASSIST, {}, true);
    }
    SetOrder(strong, LOrderCategory::L_NORMAL, {}, false);
    SetOrder(weaker, LOrderCategory::L_NORMAL, {}, false);
    AiAssignAssistants(Map(), m_actions, m_heretic);
    std::vector<std::string> expected;
    // The orders are sent in the map's own order of stacks, which need not be the order of
    // creation. The expected calls are therefore built by walking the map the same way.
    std::vector<CNorvastID> inMapOrder;
    for (iterator_omap it(Map(), CNorStack::kType); !it.IsEnd(); it.Next())
        if (std::find(assistants.begin(), assistants.end(), *it.GetId()) != assistants.end())
            inMapOrder.push_back(*it.GetId());
    // Five assistants and two fighters: the first two go to the stronger one, the next two to the
    // weaker, and the fifth, left over once both have two, to the stronger again.
    const std::vector<CNorvastID> to = {strong, strong, weaker, weaker, strong};
    for (size_t i = 0; i < inMapOrder.size(); ++i)
        expected.push_back("StackChangeOrder " + Text(inMapOrder[i]) + " 1 " +
                           std::to_string(LOrderCategory::L_ASSIST.GetValue()) + " " + Text(to[i]));
    // The whole list is compared, so this also shows that no other heretic stack gets a new order,
    // neither the fighters nor the ones that stand.
    EXPECT_EQ(m_actions.calls, expected);

    // Without a fighter they all go back to L_NORMAL.
    m_actions.calls.clear();
    // Standing stacks are not fighters, so nobody is left to assist. The recorder changed nothing
    // on the map, so all five assistants still have their assist order when the second call looks
    // at them.
    SetOrder(strong, LOrderCategory::L_STAND, {}, false);
    SetOrder(weaker, LOrderCategory::L_STAND, {}, false);
    AiAssignAssistants(Map(), m_actions, m_heretic);
    EXPECT_EQ(m_actions.Count("StackChangeOrder"), 5u);
    // The field after the stack id is 0 here where it was 1 for an assist order. The spaces around
    // the two numbers keep the search from matching part of a longer number.
    for (const std::string& call : m_actions.calls)
        EXPECT_NE(call.find(" 0 " + std::to_string(LOrderCategory::L_NORMAL.GetValue()) + " "),
                  std::string::npos)
            << call;
}

TEST_F(AiTacticMovesTest, AnAssistantKeepsTwoCellsFromItsFighter) {
    const CNorvastID fighter = NewStack(kMovesLeader, m_heretic, CKyPoint(30, 40));
    const CKyPoint p = At(fighter);
    struct Row {
        const char* what;
        CKyPoint from;
        bool candidate;
        CKyPoint goal;
    };
    // The helper far below is sent to the cell two below the fighter, on the side it comes from.
    // The helper two cells above already stands where it should, so no evaluation is made and it
    // does not walk around the fighter.
    const std::vector<Row> rows = {
        {"far below: the cell below", CKyPoint(p.x, p.y + 6), true, CKyPoint(p.x, p.y + 2)},
        {"on the chosen cell: nothing", CKyPoint(p.x, p.y - 2), false, CKyPoint()},
    };
    for (const Row& row : rows) {
        const CNorvastID helper = NewStack(kMovesLeader, m_heretic, row.from);
        // The expected goal depends on the side the helper stands on, so the row is worth nothing
        // if the stack was put on another cell.
        ASSERT_EQ(At(helper), row.from) << row.what;
        SetOrder(helper, LOrderCategory::L_ASSIST, fighter, true);
        auto goal = MakeAiAssistMoveGoal();
        MovesRole role(helper, [](AiTacticGoals&) {});
        AiTacticEvals evals;
        goal->Generate(evals, Map(), role, m_tactic);
        ASSERT_EQ(evals.size(), row.candidate ? 1u : 0u) << row.what;
        if (row.candidate) {
            EXPECT_EQ(evals.front()->GetTargetPosition(), row.goal) << row.what;
            EXPECT_EQ(evals.front()->GetTargetId(), fighter) << row.what;
        }
        // The helper stays on the map for the next row. Taking its assist order away leaves one
        // assistant at a time.
        SetOrder(helper, LOrderCategory::L_STAND, {}, false);
    }
}

TEST_F(AiTacticMovesTest, TheApproachDealsWithTheFirstThingOnTheWay) {
    const CNorvastID own = NewStack(kMovesLeader, m_heretic, CKyPoint(30, 40));
    const CKyPoint start = At(own);
    struct Row {
        const char* what;
        // A function, so that each target is put on the map only when its row is reached. What
        // earlier rows placed stays there, and for that reason the rows use different directions
        // from the stack.
        std::function<std::pair<CNorvastID, CKyPoint>()> place; // the target and its cell
        int32_t minRoute;
        // With -1 the row expects no action. Otherwise the action made must carry the very kind
        // that was asked for, even when it deals with something other than the target.
        int kind;         // of the action made, -1 for none
        const char* type; // "attack", "move", "bag"
    };
    const std::vector<Row> rows = {
        {"an enemy stack in the open is attacked",
         [&] {
             const CNorvastID foe = NewStack(kMovesFoe, m_human, CKyPoint(start.x + 4, start.y));
             return std::make_pair(foe, At(foe));
         },
         0, 27, "attack"},
        {"a route shorter than the minimum gives nothing",
         [&] {
             const CNorvastID foe = NewStack(kMovesFoe, m_human, CKyPoint(start.x + 1, start.y + 1));
             return std::make_pair(foe, At(foe));
         },
         9, -1, ""},
        {"an empty cell at the end gives nothing",
         [&] { return std::make_pair(CNorvastID(), CKyPoint(start.x, start.y + 4)); }, 0, -1, ""},
        {"a corridor closed by a bag: the bag is taken first",
         [&] {
             // Mountains above and below a row of three cells; a bag in the middle one.
             const CKyPoint a(start.x - 6, start.y + 6);
             // Builds a dead end: five mountains above, five below and one at the west side of the
             // target cell. The only way in is from the east, through the cell with the bag, so a
             // route to the target cannot go around it.
             std::vector<CKyPoint> walls;
             for (int32_t dx = -1; dx <= 3; ++dx) {
                 walls.emplace_back(a.x + dx, a.y - 1);
                 walls.emplace_back(a.x + dx, a.y + 1);
             }
             walls.emplace_back(a.x - 1, a.y);
             Ground(LGroundCategory::L_MOUNTAIN, walls);
             EXPECT_TRUE(VisitorCreateBag(CKyPoint(a.x + 1, a.y), 0, Map(), kVisitorApply));
             return std::make_pair(CNorvastID(), a);
         },
         0, 20, "bag"},
        {"a foreign stack that may not be attacked, next to the stack: nothing",
         [&] {
             // The foe is invisible and may not be attacked, and the stack already stands next to
             // it. With nothing to attack and no cell to gain, the approach makes no action.
             const CNorvastID inside = NewStack(kMovesFoe, m_human, CKyPoint(start.x + 1, start.y - 1));
             EXPECT_TRUE(VisitorInvisibleStack(inside, true, Map(), kVisitorApply));
             return std::make_pair(inside, At(inside));
         },
         0, -1, ""},
        {"an ally's stack far off is walked up to",
         [&] {
             // The target is five cells away and belongs to the same owner, so the approach must
             // lead towards it without ending in an attack.
             const CNorvastID ally = NewStack(kMovesLeader, m_heretic, CKyPoint(start.x - 5, start.y));
             return std::make_pair(ally, At(ally));
         },
         0, 20, "move"},
    };
    for (const Row& row : rows) {
        const auto [target, cell] = row.place();
        // A row that expects nothing still has to ask for some kind, and 20 is passed for it; the
        // -1 never reaches the code under test. No finder is given, so a failed row excludes
        // nothing for the ones after it.
        auto action =
            MakeApproachAction(Map(), nullptr, own, target, cell, row.kind < 0 ? 20 : row.kind, row.minRoute);
        ASSERT_EQ(action != nullptr, row.kind >= 0) << row.what;
        if (!action) continue;
        const std::string type = row.type;
        EXPECT_EQ(action->Kind(), row.kind) << row.what;
        // The bag on the way becomes the target of the action in place of the cell asked for, so
        // its id can only be checked by type; the row did not know it.
        if (type != "bag") {
            EXPECT_EQ(action->GetTargetId(), target) << row.what;
        } else {
            EXPECT_EQ(action->GetTargetId().GetType(), kIdTypeBag) << row.what;
        }
        if (type == "attack") {
            EXPECT_NE(dynamic_cast<CAiAttackStackAction*>(action.get()), nullptr) << row.what;
        }
        if (type == "bag") {
            EXPECT_NE(dynamic_cast<CAiTakeBagAction*>(action.get()), nullptr) << row.what;
        }
        if (type == "move") {
            // Ruling out the attack as well as asking for a move makes sure that the ally is only
            // walked up to.
            EXPECT_EQ(dynamic_cast<CAiAttackStackAction*>(action.get()), nullptr) << row.what;
            EXPECT_NE(dynamic_cast<CAiMoveStackAction*>(action.get()), nullptr) << row.what;
        }
    }
}

} // namespace
