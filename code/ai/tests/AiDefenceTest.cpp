// The defence of cities, locations and parties and the moves into and out of a fortification, on
// small fixtures in an open corner of the sample scenario: heretic stacks defend, human stacks come
// near, and the recording server stand-in keeps every act without changing the map.
#include "ai/AiSharedEvaluations.h"
#include "ai/AiStackList.h"
#include "ai/CAiBlockingStacks.h"
#include "ai/Tactic/AiAttackActions.h"
#include "ai/Tactic/AiDefence.h"
#include "ai/Tactic/AiEnterCity.h"
#include "ai/Tactic/AiGoalKinds.h"
#include "ai/Tactic/AiTacticFacts.h"
#include "ai/Tactic/CAiChangeOrder.h"
#include "ai/Tactic/CAiStackGeneric.h"
#include "ai/Tactic/CAiTactic.h"
#include "ai/tests/AiSharedFixture.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalVariables.h"
#include "GlobalData/LEnumerations.h"
#include "Protocol/CmdBattleMsgs.h"
#include "Protocol/CmdStackMsgs.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorLocation.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackVisitors.h"
#include "TestSupport/KyAiTestKit/KyAiTestTactic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char kDefenceLeader[] = "G000UU0040";   // a heretic leader
constexpr const char kDefenceFoe[] = "G000UU0011";      // a human leader
constexpr const char kDefenceSummoned[] = "G000UU0001"; // a summoned unit

// What the tactical layer offers its goals and actions, without the layer.
class DefenceTactic : public kytest::TestTactic {
public:
    DefenceTactic() : TestTactic(5) {}
};

// The stack's role on the real map, taking every evaluation.
class DefenceRole : public CAiStackGeneric {
public:
    DefenceRole(const INorvastObjectMap* map, const CNorvastID& stack)
        : CAiStackGeneric(map, stack, nullptr) {}
    AiRoleKind Kind() const override { return AiRoleKind::kFighter; }
    // Left empty because the tests call a goal's Generate directly and take what it proposes; the
    // role is there to tell the goal which stack on which map it plans for.
    void Plan(INorvastObjectMap*, IAiServerActions&, CCurrency&) override {}
    // Nothing is filtered, merged or sorted here, so a test sees the goal's proposals complete and
    // in the order they were made. Ownership passes to the list.
    void AddEvaluation(AiTacticEvals& evals, std::unique_ptr<IAiTacticActionEval> eval) override {
        evals.push_back(std::move(eval));
    }
};

// Inherits the constructors and adds locations to what the shared maker can build. A maker writes
// its failure text into the string it was given, so that string has to outlive it.
class DefenceMaker : public aiworld::AiObjectMaker {
public:
    using AiObjectMaker::AiObjectMaker;
    CNorvastID Location(const CKyPoint& cell, int32_t radius) {
        // The location gets its name, radius and position before it is inserted. If Insert gives
        // back null, the caller gets an empty id and has to check it.
        auto* location = new CNorLocation(m_map.CreateId(CNorLocation::kType));
        location->SetName("Watch");
        location->SetRadius(radius);
        location->SetPosition(cell);
        CNorLocation* placed = Insert(location, true);
        return placed ? placed->GetId() : CNorvastID();
    }
};

// Server actions that carry a stack's move out at once: out of its fortification onto the stop, into
// the fortification the stop belongs to, or onto the stop; each move costs 10 movement points and is
// refused without them. The move's message waits in `sent` until the test hands it to the layer.
class DefenceApplyingActions : public aiworld::RecordingAiActions {
public:
    explicit DefenceApplyingActions(INorvastObjectMap* map) : m_map(map) {}
    // Carries a move out in one step and reports whether it succeeded. Neither the route nor
    // `start` affects the outcome: the stack lands on `stop`, and the price is a flat 10 points
    // however long the route is. A stack with 25 points can therefore make two moves, and a third
    // with 5 left is refused.
    bool StackMove(const CNorvastID& player, const KyVector<CRoutePoint>& route, const CNorvastID& stack,
                   const CKyPoint& start, const CKyPoint& stop) override {
        // Recorded before any check, so a refused move shows up in `calls` too. Only `sent` tells
        // which moves really happened.
        RecordingAiActions::StackMove(player, route, stack, start, stop);
        const CNorStack* moving = GetStack(m_map, stack);
        if (!moving || moving->GetMove() < 10) return false;
        // The owner is read before the map changes, and the message starts as a plain move on the
        // map. The two fortification branches below overwrite its kind.
        Sent msg{CCmdMoveStackMsg::kMoveOnMap, stack, moving->GetOwner(), CNorvastID()};
        // Looked up by the stop cell before anything moves. An empty id means that no
        // fortification stands there, which leaves the plain move.
        const CNorvastID city = AiObjectAt(m_map, stop, kIdTypeFortification);
        bool moved = false;
        // Being inside is tested first, so a stack in a fortification always takes the exit path.
        // The other two branches are for stacks that stand on the map.
        if (moving->IsInside()) {
            moved = VisitorExitFortification(stack, stop, m_map, kVisitorApply);
            msg.moveKind = CCmdMoveStackMsg::kMoveFromCity;
        } else if (!city.IsEmpty()) {
            moved = VisitorEnterFortification(stack, city, m_map, kVisitorApply);
            msg.moveKind = CCmdMoveStackMsg::kMoveEnterCity;
            msg.cityEntered = city;
        } else {
            moved = VisitorMoveStack(stack, stop, m_map, kVisitorApply);
        }
        // The points are taken only after a successful move, and the message is queued only when
        // both steps worked. The layer thus never hears of a refused move.
        if (!moved || !VisitorChangeStackMoveAllowance(stack, 10, m_map, kVisitorApply)) return false;
        sent.push_back(msg);
        return true;
    }
    // Hands the waiting move messages to the layer's reaction.
    void Deliver(IAiReaction& reaction) {
        for (const Sent& record : sent) {
            CCmdMoveStackMsg msg;
            msg.moveKind = record.moveKind;
            msg.stack = record.stack;
            msg.owner = record.owner;
            msg.cityEntered = record.cityEntered;
            // The kind chosen in StackMove picks the callback. This matters because the actions
            // change their status on the callback for their own kind of move: a kicked-out stack
            // waits for the first, an entering one for the second.
            if (msg.moveKind == CCmdMoveStackMsg::kMoveFromCity)
                reaction.MoveStackOutOfCity(msg);
            else if (msg.moveKind == CCmdMoveStackMsg::kMoveEnterCity)
                reaction.MoveStackIntoCity(msg);
            else
                reaction.MoveStack(msg);
        }
        // Emptied once the whole batch is handed over, so a later Deliver does not report the same
        // move twice.
        sent.clear();
    }

    // StackMove fills this by position, so the order of the fields (kind, stack, owner, city) must
    // stay in step with its braces. The city stays empty unless the stack entered one.
    struct Sent {
        int32_t moveKind;
        CNorvastID stack, owner, cityEntered;
    };
    std::vector<Sent> sent;

private:
    // Not owned; the map has to outlive these actions.
    INorvastObjectMap* m_map;
};

class AiDefenceTest : public aiworld::AiSharedSuite {
public:
    // Puts the heretic stacks that the scenario brings along on a stand order, so none of them
    // starts a test with an order to defend something. Stacks made later in a test are not touched
    // and get their orders there.
    void SetUp() override {
        // A fatal failure in the base set-up ends this one too, before the loop below can use a
        // map that may not be there.
        ASSERT_NO_FATAL_FAILURE(AiSharedSuite::SetUp());
        for (iterator_omap it(Map(), CNorStack::kType); !it.IsEnd(); it.Next()) {
            const CNorStack* stack = GetStack(Map(), *it.GetId());
            if (stack && stack->GetOwner() == m_heretic)
                SetOrder(*it.GetId(), LOrderCategory::L_STAND, {}, false);
        }
    }
    // A calm town of the player (by counter) whose entrance is `entrance`.
    CNorvastID Town(int player, const CKyPoint& entrance) {
        // The maker wants the town's own position, which lies three cells before the entrance on
        // both axes: an entrance at (30, 40) puts the town at (27, 37). A failure is only noted,
        // since a function that returns a value cannot use the fatal assertions.
        std::string error;
        DefenceMaker maker(*m_map, error);
        const CNorvastID town = maker.Town(player, entrance - CKyPoint(3, 3));
        EXPECT_FALSE(town.IsEmpty()) << error;
        // Calm is part of what the tests rely on: the goal of defending a city passes over a town
        // with a riot turn set.
        SetRiot(town, 0);
        return town;
    }
    void SetRiot(const CNorvastID& town, int32_t turn) {
        // The riot turn belongs to villages, so a missing object or a fortification of another
        // class gives null here and fails the assertion instead of being written to.
        auto* village = dynamic_cast<CNorVillage*>(GetFortificationForChange(Map(), town));
        ASSERT_NE(village, nullptr);
        village->SetRiotTurn(TurnValue(turn));
    }
    CNorvastID Location(const CKyPoint& cell, int32_t radius) {
        std::string error;
        DefenceMaker maker(*m_map, error);
        const CNorvastID location = maker.Location(cell, radius);
        EXPECT_FALSE(location.IsEmpty()) << error;
        return location;
    }
    // A new stack exactly on the cell.
    CNorvastID StackOn(const char* leader, const CNorvastID& owner, const CKyPoint& cell) {
        // The cell is compared afterwards because the distances in these tests are exact; a stack
        // placed even one cell aside would change which action is offered.
        const CNorvastID stack = NewStack(leader, owner, cell);
        EXPECT_EQ(At(stack), cell) << "the cell " << cell.x << "," << cell.y << " is not free";
        return stack;
    }
    CNorvastID StackInside(const CNorvastID& owner, const CNorvastID& town) {
        // The stack is first made out on the map and then led in by the visitor, so it enters
        // under the same rules as a moving stack. Its starting cell plays no part in the tests and
        // is not checked.
        const CNorvastID stack = NewStack(kDefenceLeader, owner, CKyPoint(40, 46));
        EXPECT_TRUE(VisitorEnterFortification(stack, town, Map(), kVisitorApply));
        return stack;
    }
    AiTacticEvals Generate(IAiTacticActionComposed& goal, const CNorvastID& stack) {
        // The role ends with this call while the evaluations go on to the caller, so an evaluation
        // must not hold on to the role it was generated for.
        DefenceRole role(Map(), stack);
        AiTacticEvals evals;
        goal.Generate(evals, Map(), role, m_tactic);
        return evals;
    }
    // Collects what one evaluation puts forward, using the history and turn of the test's tactic.
    // An empty result means that the evaluation has a target but asks for no action.
    std::vector<AiTacticCandidate> Offer(IAiTacticActionEval& eval) {
        AiTacticCandidates candidates(m_tactic.history, m_tactic.turn);
        eval.Evaluate(candidates, Map(), m_tactic);
        // The entries are moved out because their holder is a local that is gone after the return.
        return std::move(candidates.Entries());
    }
    static std::vector<CNorvastID> Targets(const AiTacticEvals& evals) {
        std::vector<CNorvastID> targets;
        for (const auto& eval : evals)
            targets.push_back(eval->GetTargetId());
        return targets;
    }
    static bool Has(const std::vector<CNorvastID>& ids, const CNorvastID& id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }
    // With nothing recorded this gives an empty text, so a comparison fails with a readable
    // message instead of reading the back of an empty list.
    std::string LastCall() const { return m_actions.calls.empty() ? "" : m_actions.calls.back(); }
    std::string Text(const CNorvastID& id) const { return aiworld::IdText(id); }
    void Erase(const CNorvastID& stack) { ASSERT_TRUE(VisitorEraseStack(stack, Map(), kVisitorApply)); }

    DefenceTactic m_tactic;
};

// ---- Defending a city ----

TEST_F(AiDefenceTest, ADefenderHoldsKicksOutEntersOrWalksUpToItsCity) {
    const CKyPoint entrance(30, 40);
    const CNorvastID town = Town(2, entrance);
    enum Act { kHold, kKick, kEnter, kWalk };
    struct Row {
        const char* what;
        bool defenderInside;
        CKyPoint cell;    // of the defender outside
        bool otherInside; // another own stack holds the town
        double score;
        Act act;
        int32_t stopShort;
    };
    // The cell (31, 39) is one step diagonally from the entrance (30, 40), which counts as next to
    // it. The cell (35, 44) is five columns and four rows away, which has to be walked. Only the
    // defender already inside scores 225; the four cases outside share 150.
    const std::vector<Row> rows = {
        {"the defender inside stays", true, {}, false, 225.0, kHold, 0},
        {"next to it with a stack inside: that stack is moved out", false, {31, 39}, true, 150.0, kKick, 0},
        {"next to it and nobody inside: it walks in", false, {31, 39}, false, 150.0, kEnter, 0},
        {"farther, with a stack inside: it stops a point short", false, {35, 44}, true, 150.0, kWalk, 1},
        {"farther and nobody inside: it walks onto the entrance", false, {35, 44}, false, 150.0, kWalk, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The defender is made before the other stack, and the town is shared by all rows. That
        // works because each row erases its stacks at its end.
        const CNorvastID defender =
            row.defenderInside ? StackInside(m_heretic, town) : StackOn(kDefenceLeader, m_heretic, row.cell);
        const CNorvastID other = row.otherInside ? StackInside(m_heretic, town) : CNorvastID();
        CAiDefendCityActionEval eval(defender, town, entrance);
        auto offered = Offer(eval);
        ASSERT_EQ(offered.size(), 1u);
        EXPECT_EQ(offered.front().score, row.score);
        IAiTacticAction& action = *offered.front().action;
        // Whatever class of action comes out, it keeps kind 1 and the town as its target, so the
        // kind alone does not tell holding from kicking, entering or walking. The casts below do.
        EXPECT_EQ(action.Kind(), 1);
        EXPECT_EQ(action.GetTargetId(), town);
        switch (row.act) {
        case kHold:
            ASSERT_NE(dynamic_cast<CAiDefendCityAction*>(&action), nullptr);
            action.Execute(Map(), m_actions, m_tactic);
            // Holding sends nothing to the server and is finished at once, so the layer can go on
            // to the next stack.
            EXPECT_TRUE(m_actions.calls.empty());
            EXPECT_EQ(action.GetStatus(Map()), kAiStatusFinished);
            break;
        case kKick:
            ASSERT_NE(dynamic_cast<CAiKickOutStackAction*>(&action), nullptr);
            // The action belongs to the stack that has to leave, not to the defender for whom the
            // evaluation was made. Its target cell is the first exit cell, one column before and
            // one row after the entrance.
            EXPECT_EQ(action.GetStackId(), other);
            EXPECT_EQ(action.GetTargetPosition(), CKyPoint(29, 41));
            break;
        case kEnter:
            ASSERT_NE(dynamic_cast<CAiEnterCityAction*>(&action), nullptr);
            EXPECT_EQ(action.GetStackId(), defender);
            EXPECT_EQ(action.GetTargetPosition(), entrance);
            break;
        case kWalk: {
            auto* move = dynamic_cast<CAiMoveStackAction*>(&action);
            ASSERT_NE(move, nullptr);
            // A walk from afar must not be an entering action. In both far rows it aims at the
            // entrance, and only the stop-short value differs: 1 keeps the stack off the entrance
            // while the town is held, 0 lets it go all the way.
            EXPECT_EQ(dynamic_cast<CAiEnterCityAction*>(&action), nullptr);
            EXPECT_EQ(move->GetStackId(), defender);
            EXPECT_EQ(move->GetTargetPosition(), entrance);
            EXPECT_EQ(move->GetRouteMode(), 1);
            EXPECT_EQ(move->GetStopShort(), row.stopShort);
            break;
        }
        }
        // The next row needs an empty town, free cells and an empty record. Without this a
        // leftover stack would turn the "nobody inside" rows into kick-outs.
        if (!other.IsEmpty()) Erase(other);
        Erase(defender);
        m_actions.calls.clear();
    }
}

TEST_F(AiDefenceTest, OnlyCalmCitiesOfTheDefendersRaceAreDefended) {
    const CNorvastID own = Town(2, CKyPoint(30, 40));
    const CNorvastID human = Town(1, CKyPoint(38, 40));
    const CNorvastID defender = StackOn(kDefenceLeader, m_heretic, CKyPoint(33, 44));
    auto goal = AiMakeGoal(kAiGoalDefendCity);
    ASSERT_NE(goal, nullptr);
    EXPECT_EQ(goal->Kind(), 1);
    // The sample scenario may add towns of its own to the result, so the test asks whether its two
    // towns are in the list and does not count the entries.
    auto targets = Targets(Generate(*goal, defender));
    EXPECT_TRUE(Has(targets, own));
    EXPECT_FALSE(Has(targets, human));
    // Checks the race rule on each town offered, those of the scenario included.
    for (const CNorvastID& city : targets)
        EXPECT_EQ(GetFortification(Map(), city)->GetSubRace(), GetStack(Map(), defender)->GetSubRace());
    // The same goal object is asked again after the riot begins. The town drops out, so the goal
    // reads the state of the town on each call.
    SetRiot(own, 4);
    EXPECT_FALSE(Has(Targets(Generate(*goal, defender)), own));
}

// Two defenders of one city on the real layer, with a server stand-in that carries the moves out:
// the one inside holds it, the other moves it out and sends its walk in, and the layer ends.
TEST_F(AiDefenceTest, TwoDefendersOfOneCitySwapPlacesOnceAndTheLayerEnds) {
    const CKyPoint entrance(30, 40);
    const CNorvastID town = Town(2, entrance);
    const CNorvastID first = StackInside(m_heretic, town);
    const CNorvastID second = StackOn(kDefenceLeader, m_heretic, CKyPoint(31, 39));
    // Both stacks get the same order for the same town, which only one of them can hold at a time.
    // The layer has to settle this without letting them push each other out for ever.
    for (const CNorvastID& stack : {first, second})
        SetOrder(stack, LOrderCategory::L_DEFEND_CITY, town, false);
    DefenceApplyingActions actions(Map());
    // The context keeps plain pointers to both lists and to the actions. They are declared before
    // the tactic and so are destroyed after it.
    AiStackList free, enemies;
    AiLayerContext context;
    context.map = Map();
    context.player = m_heretic;
    context.actions = &actions;
    context.blocking = std::make_shared<CAiBlockingStacks>();
    context.freeStacks = &free;
    context.enemyStacks = &enemies;
    CAiTactic tactic(context);
    // The turn has to be begun before the first Think, with the turn number the map itself gives.
    tactic.BeginTurn(AiCurrentTurn(Map()));
    bool done = false;
    // Think answers false when the layer has nothing left to do. The moves it caused are reported
    // after it returns, never from inside StackMove. The limit of 500 steps turns an endless swap
    // into a failed test instead of a hang.
    for (int step = 0; step < 500 && !done; ++step) {
        done = !tactic.Think();
        actions.Deliver(tactic.GetReaction());
    }
    ASSERT_TRUE(done) << "the layer did not end";
    // The one inside held the city, then was moved out by the other, whose walk in followed.
    // (The preparation may reorder the garrison before any move.)
    const auto firstMove =
        std::find_if(actions.calls.begin(), actions.calls.end(),
                     [](const std::string& call) { return call.rfind("StackMove ", 0) == 0; });
    ASSERT_NE(firstMove, actions.calls.end());
    // The first move out belongs to the stack inside, although it is the other defender that wants
    // the place.
    EXPECT_EQ(*firstMove, "StackMove " + Text(first) + " 29 41 2");
    EXPECT_EQ(At(first), CKyPoint(29, 41));
    // The search starts behind the first move, which is valid because that one was asserted to
    // exist. It asks only that the second stack moved later, not where it went.
    EXPECT_NE(std::find_if(
                  firstMove + 1, actions.calls.end(),
                  [&](const std::string& call) { return call.rfind("StackMove " + Text(second), 0) == 0; }),
              actions.calls.end());
}

// ---- Entering and moving out ----

TEST_F(AiDefenceTest, AKickedOutStackTakesTheFirstFreeOfTheFiveExitCells) {
    const CKyPoint entrance(30, 40);
    const CNorvastID town = Town(2, entrance);
    const CNorvastID inside = StackInside(m_heretic, town);
    // The order is the order of preference. Seen from the entrance it runs through (-1, +1), (0,
    // +1), (+1, +1), (+1, 0) and (+1, -1).
    const std::vector<CKyPoint> exits = {{29, 41}, {30, 41}, {31, 41}, {31, 40}, {31, 39}};
    // Six passes, each adding one stack and removing none, so pass n has the first n cells taken.
    // In pass 2 the cells (29, 41) and (30, 41) are occupied and (31, 41) is expected; in pass 5
    // no exit cell is left.
    for (size_t blocked = 0; blocked <= exits.size(); ++blocked) {
        SCOPED_TRACE(std::to_string(blocked) + " cells taken");
        // Own stacks crowd the cells: foes would also close the cells next to them to the route.
        if (blocked > 0) StackOn(kDefenceLeader, m_heretic, exits[blocked - 1]);
        // With all five cells taken, the entrance itself comes back as the sign that there is no
        // way out.
        const CKyPoint expected = blocked < exits.size() ? exits[blocked] : entrance;
        EXPECT_EQ(AiKickOutExitCell(Map(), inside, town), expected);
        // A new action for each pass, since it gets the map on construction and must see the cells
        // as they are taken now.
        CAiKickOutStackAction action(1, Map(), inside, town);
        EXPECT_EQ(action.GetStackId(), inside);
        EXPECT_EQ(action.GetTargetPosition(), expected);
        if (blocked == exits.size()) {
            // No exit means the no-score value, which withdraws the action; it is not executed in
            // this pass.
            EXPECT_EQ(action.AdjustScore(Map(), 10.0, m_tactic), kAiNoScore);
            continue;
        }
        ASSERT_EQ(action.AdjustScore(Map(), 10.0, m_tactic), 10.0);
        m_actions.calls.clear();
        // The recording actions leave the map alone, so the stack is still inside afterwards and
        // can serve the next pass.
        action.Execute(Map(), m_actions, m_tactic);
        ASSERT_EQ(m_actions.calls.size(), 1u);
        EXPECT_EQ(m_actions.lastRoute.back().cell, expected);
        EXPECT_EQ(LastCall().rfind("StackMove " + Text(inside) + " " + std::to_string(expected.x) + " " +
                                       std::to_string(expected.y) + " ",
                                   0),
                  0u)
            << LastCall();
        // Interrupted until the stack is out, then running.
        EXPECT_EQ(action.GetStatus(Map()), kAiStatusInterrupted);
        CCmdMoveStackMsg out;
        // A message about some other stack must not count as this one's exit. Only the message
        // with the matching id moves the status on.
        out.stack = CNorvastID();
        action.MoveStackOutOfCity(out);
        EXPECT_EQ(action.GetStatus(Map()), kAiStatusInterrupted);
        out.stack = inside;
        action.MoveStackOutOfCity(out);
        EXPECT_EQ(action.GetStatus(Map()), kAiStatusRunning);
    }
}

TEST_F(AiDefenceTest, AnEnteringStackCountsAsRunningOnlyOnceInside) {
    const CKyPoint entrance(30, 40);
    const CNorvastID town = Town(2, entrance);
    const CNorvastID stack = StackOn(kDefenceLeader, m_heretic, CKyPoint(31, 41));
    const CNorvastID other = StackOn(kDefenceLeader, m_heretic, CKyPoint(34, 44));
    CAiEnterCityAction action(1, stack, 1, town, entrance);
    ASSERT_EQ(action.AdjustScore(Map(), 3.0, m_tactic), 3.0);
    action.Execute(Map(), m_actions, m_tactic);
    ASSERT_EQ(m_actions.Count("StackMove"), 1u);
    EXPECT_EQ(action.GetStatus(Map()), kAiStatusInterrupted);
    // The city field of the message is left unset, and the status still changes below, so the
    // action goes by the stack alone.
    CCmdMoveStackMsg in;
    in.stack = other;
    action.MoveStackIntoCity(in);
    EXPECT_EQ(action.GetStatus(Map()), kAiStatusInterrupted);
    in.stack = stack;
    action.MoveStackIntoCity(in);
    EXPECT_EQ(action.GetStatus(Map()), kAiStatusRunning);
    // A battle on the way still interrupts the walk.
    CCmdBattleStartMsg start;
    // The walking stack is the second party here, the one attacked. Being drawn into a battle is
    // enough to take back the running status.
    start.battle.Init(Map(), other, stack, nullptr);
    action.BattleStart(start);
    EXPECT_EQ(action.GetStatus(Map()), kAiStatusInterrupted);

    // A fortification that is gone leaves nothing to walk into.
    CAiEnterCityAction nowhere(1, stack, 1, CNorvastID(), entrance);
    m_actions.calls.clear();
    nowhere.Execute(Map(), m_actions, m_tactic);
    EXPECT_TRUE(m_actions.calls.empty());
    // Finished and not interrupted: there is no walk to wait for when the town's id is empty.
    EXPECT_EQ(nowhere.GetStatus(Map()), kAiStatusFinished);
}

TEST_F(AiDefenceTest, ANeutralStackHeadsForTheNearerFreeCityOfItsRace) {
    const CNorvastID near = Town(3, CKyPoint(30, 40));
    const CNorvastID far = Town(3, CKyPoint(40, 40));
    const CNorvastID held = Town(3, CKyPoint(46, 40));
    const CNorvastID stack = StackOn(kDefenceLeader, m_neutral, CKyPoint(31, 41));
    // The goal picks towns by race, so the match is asserted first; otherwise a missing target
    // further down would have two possible causes.
    ASSERT_EQ(GetFortification(Map(), near)->GetSubRace(), GetStack(Map(), stack)->GetSubRace());
    StackInside(m_neutral, held);
    auto goal = AiMakeGoal(kAiGoalEnterCityRoam);
    ASSERT_NE(goal, nullptr);
    auto evals = Generate(*goal, stack);
    const auto targets = Targets(evals);
    ASSERT_TRUE(Has(targets, near));
    ASSERT_TRUE(Has(targets, far));
    EXPECT_FALSE(Has(targets, held));
    double nearScore = 0.0, farScore = 0.0;
    for (const auto& eval : evals) {
        // Towns that the scenario may add to the result are skipped; only the two free ones made
        // here are scored.
        if (eval->GetTargetId() != near && eval->GetTargetId() != far) continue;
        auto offered = Offer(*eval);
        ASSERT_EQ(offered.size(), 1u);
        IAiTacticAction& action = *offered.front().action;
        EXPECT_EQ(action.Kind(), 31);
        const int32_t distance = AiStackDistance(Map(), stack, eval->GetTargetPosition());
        // Each step of distance costs one point. The near entrance (30, 40) is one step from the
        // stack at (31, 41), hence 250 - 1 = 249.
        EXPECT_EQ(offered.front().score, 250.0 - distance);
        EXPECT_EQ(dynamic_cast<CAiEnterCityAction*>(&action) != nullptr, distance == 1);
        (eval->GetTargetId() == near ? nearScore : farScore) = offered.front().score;
    }
    EXPECT_EQ(nearScore, 249.0);
    EXPECT_GT(nearScore, farScore);

    // No candidate for a stack led by a summoned unit, nor for one inside a fortification.
    const CNorvastID summoned = StackOn(kDefenceSummoned, m_neutral, CKyPoint(34, 44));
    EXPECT_TRUE(Generate(*goal, summoned).empty());
    // The near town is still free at this point, so the empty result comes from where the stack is
    // and not from a lack of towns.
    const CNorvastID sheltered = StackInside(m_neutral, far);
    EXPECT_TRUE(Generate(*goal, sheltered).empty());
}

// ---- Defending a location ----

TEST_F(AiDefenceTest, ALocationDefenderStaysOnTheCentreAndGoesForStacksWithinTheRadius) {
    const CKyPoint centre(33, 44);
    const CNorvastID location = Location(centre, 2);
    ASSERT_FALSE(location.IsEmpty());
    auto goal = AiMakeGoal(kAiGoalDefendLocation);
    ASSERT_NE(goal, nullptr);
    const CNorvastID guard = StackOn(kDefenceLeader, m_heretic, centre);
    // The goal is told of no location by the test; it is the guard's order that names it.
    SetOrder(guard, LOrderCategory::L_DEFEND_LOCATION, location, false);

    // On the centre with nobody near: the location is the target, and it asks nothing.
    auto evals = Generate(*goal, guard);
    // There is still one evaluation on the centre, and it is the evaluation that offers nothing.
    // The escort goal further down differs: it returns no evaluation at all when there is nothing
    // to do.
    ASSERT_EQ(evals.size(), 1u);
    EXPECT_EQ(evals.front()->GetTargetId(), location);
    EXPECT_EQ(evals.front()->GetTargetPosition(), centre);
    EXPECT_TRUE(Offer(*evals.front()).empty());

    // Off the centre: back to it, an approach of kind 23.
    ASSERT_TRUE(VisitorMoveStack(guard, CKyPoint(37, 44), Map(), kVisitorApply));
    evals = Generate(*goal, guard);
    ASSERT_EQ(evals.size(), 1u);
    EXPECT_EQ(evals.front()->GetTargetId(), location);
    auto offered = Offer(*evals.front());
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered.front().score, 150.0);
    EXPECT_EQ(offered.front().action->Kind(), 23);
    EXPECT_EQ(offered.front().action->GetTargetId(), location);

    // A foe outside the radius and an invisible one inside it change nothing; a visible one inside
    // it becomes the target.
    const CNorvastID outside = StackOn(kDefenceFoe, m_human, CKyPoint(centre.x - 3, centre.y - 3));
    const CNorvastID hidden = StackOn(kDefenceFoe, m_human, CKyPoint(centre.x - 1, centre.y + 2));
    ASSERT_TRUE(VisitorInvisibleStack(hidden, true, Map(), kVisitorApply));
    evals = Generate(*goal, guard);
    ASSERT_EQ(evals.size(), 1u);
    EXPECT_EQ(evals.front()->GetTargetId(), location);
    // The foe at (31, 43) is two cells from the centre but six from the guard, who still stands at
    // (37, 44). The radius is therefore measured from the location and not from the guard.
    const CNorvastID foe = StackOn(kDefenceFoe, m_human, CKyPoint(centre.x - 2, centre.y - 1));
    evals = Generate(*goal, guard);
    ASSERT_EQ(evals.size(), 1u);
    EXPECT_EQ(evals.front()->GetTargetId(), foe);
    offered = Offer(*evals.front());
    ASSERT_EQ(offered.size(), 1u);
    // The kind stays 23 as for the walk back; the target and the class of the action show that it
    // has become an attack.
    EXPECT_EQ(offered.front().action->Kind(), 23);
    EXPECT_EQ(offered.front().action->GetTargetId(), foe);
    EXPECT_NE(dynamic_cast<CAiAttackStackAction*>(offered.front().action.get()), nullptr);
    (void)outside;
}

// ---- Defending a party ----

TEST_F(AiDefenceTest, AnEscortNearItsPartyWaitsAndOtherwiseWalksUpToItOrItsFoes) {
    const int32_t radius = GlobalDataGet()->GetGlobalVariables()->PartyRange() / 2;
    // The foe below is placed two columns from the party and must lie within this range. The
    // halving is an integer division, so a party range of 3 would give 1 and stop the test here.
    ASSERT_GE(radius, 2);
    auto goal = AiMakeGoal(kAiGoalDefendParty);
    ASSERT_NE(goal, nullptr);
    const CKyPoint partyCell(33, 44);
    const CNorvastID party = StackOn(kDefenceLeader, m_heretic, partyCell);
    const CNorvastID escort = StackOn(kDefenceLeader, m_heretic, CKyPoint(35, 44));
    SetOrder(escort, LOrderCategory::L_DEFEND_STACK, party, false);

    // Within two cells and no foe near: nothing.
    EXPECT_TRUE(Generate(*goal, escort).empty());

    // Five cells off: up to the party.
    ASSERT_TRUE(VisitorMoveStack(escort, CKyPoint(38, 44), Map(), kVisitorApply));
    auto evals = Generate(*goal, escort);
    ASSERT_EQ(evals.size(), 1u);
    EXPECT_EQ(evals.front()->GetTargetId(), party);
    auto offered = Offer(*evals.front());
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered.front().score, 150.0);
    auto* walk = dynamic_cast<CAiDefendPartyAction*>(offered.front().action.get());
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->Kind(), 22);
    // Two points short for the party, against one for a foe in the later step: the escort keeps
    // its distance from the one and closes up to the other.
    EXPECT_EQ(walk->GetStopShort(), 2);
    EXPECT_EQ(walk->AdjustScore(Map(), 150.0, m_tactic), 150.0);
    walk->Execute(Map(), m_actions, m_tactic);
    ASSERT_EQ(m_actions.Count("StackMove"), 1u);
    // The route ends beside the party; stopping a point earlier leaves the escort two cells off, where
    // it waits.
    EXPECT_EQ(AiCellDistance(m_actions.lastRoute.back().cell, partyCell), 2);

    // A foe near the party comes first, even while the escort is close.
    ASSERT_TRUE(VisitorMoveStack(escort, CKyPoint(35, 44), Map(), kVisitorApply));
    // At (31, 45) the foe is two cells from the party and four from the escort. It takes the place
    // of the party as the single target and is not added to it.
    const CNorvastID foe = StackOn(kDefenceFoe, m_human, CKyPoint(partyCell.x - 2, partyCell.y + 1));
    evals = Generate(*goal, escort);
    ASSERT_EQ(evals.size(), 1u);
    EXPECT_EQ(evals.front()->GetTargetId(), foe);
    offered = Offer(*evals.front());
    ASSERT_EQ(offered.size(), 1u);
    walk = dynamic_cast<CAiDefendPartyAction*>(offered.front().action.get());
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->GetStopShort(), 1);

    // A party that is gone turns into a change of order.
    Erase(party);
    // The order still names the erased party, and the foe is still standing there. The goal
    // nevertheless gives only the change of order, placed on the escort's own cell, so it asks for
    // no walk.
    evals = Generate(*goal, escort);
    ASSERT_EQ(evals.size(), 1u);
    EXPECT_NE(dynamic_cast<CAiChangeOrderEval*>(evals.front().get()), nullptr);
    EXPECT_EQ(evals.front()->Kind(), 22);
    EXPECT_EQ(evals.front()->GetTargetPosition(), At(escort));
}

} // namespace
