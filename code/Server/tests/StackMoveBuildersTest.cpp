// The move builder with a scripted event evaluation, on the sample scenario: the effect list of a
// move (kept places, the exit, riding event effects, the move, what the stack meets) and the shared
// builders of arrivals, thieves, captures, removals, loot and rods.
#include "Server/EventMgr/StackMoveBuilders.h"

#include "Server/CEffectBag.h"
#include "Server/CEffectBattle.h"
#include "Server/CEffectCapture.h"
#include "Server/CEffectKillStack.h"
#include "Server/CEffectMove.h"
#include "Server/CEffectNobleChoose.h"
#include "Server/CEffectRod.h"
#include "Server/CEffectUnitChanges.h"
#include "Server/CEffectWin.h"
#include "Server/EventMgr/CEventEffectHolder.h"
#include "Server/EventMgr/EffectList.h"
#include "Server/EventMgr/MoveBuilderRows.h"
#include "Server/MoveActionOperations.h"
#include "Server/ServerActions.h"
#include "Server/tests/ChainFixture.h"
#include "Server/tests/EffectTextFixture.h"

#include "GlobalData/IUsUnit.h"
#include "Rules/CStackMovePath.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/UnitVisitors.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace effecttest;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// The effect as a short text: its class, a holder as "[...]" around what it holds.
std::string MoveEffectName(const IEventEffect& effect) {
    // The holder is tested first and named through what it wraps, so an exit inside a holder reads
    // "[ExitCity]". A holder whose Get() is null gives "[]"; the null check is needed because the
    // recursive call dereferences the pointer.
    if (auto* holder = dynamic_cast<const CEventEffectHolder*>(&effect))
        return "[" + (holder->Get() ? MoveEffectName(*holder->Get()) : std::string()) + "]";
    // The number is the count of path cells including the start, so "Move 3" means a start and two
    // cells walked.
    if (auto* move = dynamic_cast<const CEffectMove*>(&effect))
        return "Move " + std::to_string(move->GetPath().size());
    if (auto* battle = dynamic_cast<const CEffectBattle*>(&effect))
        return std::string("Battle") + (battle->GetSwap() ? " swapped" : "");
    if (auto* choose = dynamic_cast<const CEffectNobleChoose*>(&effect))
        return "NobleChoose " + std::to_string(choose->GetActions().size());
    if (dynamic_cast<const CEffectShow*>(&effect)) return "Show";
    if (dynamic_cast<const CEffectExitCity*>(&effect)) return "ExitCity";
    if (dynamic_cast<const CEffectEnterCity*>(&effect)) return "EnterCity";
    if (dynamic_cast<const CEffectChangeAP*>(&effect)) return "ChangeAP";
    if (dynamic_cast<const CEffectVisit*>(&effect)) return "Visit";
    // The first matching cast names the effect. A class must therefore stand above any base of it
    // in this chain, or it would be reported under the base's name; keep the verified kill above
    // the plain kill and the capital's capture above the plain capture when adding types.
    if (dynamic_cast<const CEffectKillStackVerified*>(&effect)) return "KillStackVerified";
    if (dynamic_cast<const CEffectKillStack*>(&effect)) return "KillStack";
    if (dynamic_cast<const CEffectCaptureCapital*>(&effect)) return "CaptureCapital";
    if (dynamic_cast<const CEffectCapture*>(&effect)) return "Capture";
    if (dynamic_cast<const CEffectWin*>(&effect)) return "Win";
    if (dynamic_cast<const CEffectLootRuin*>(&effect)) return "LootRuin";
    if (dynamic_cast<const CEffectTakeBag*>(&effect)) return "TakeBag";
    if (dynamic_cast<const CEffectBreakRod*>(&effect)) return "BreakRod";
    if (dynamic_cast<const CEffectDropRod*>(&effect)) return "DropRod";
    if (dynamic_cast<const CEffectChangeOrder*>(&effect)) return "ChangeOrder";
    if (dynamic_cast<const chaintest::RecordingEffect*>(&effect)) return "Popup";
    // An effect with no name here still takes its place in the list as "?", so a comparison fails
    // visibly instead of missing an entry.
    return "?";
}

// One text for each effect in list order, so comparing the result checks the number and the order
// of the effects as well as their classes.
Lines MoveEffectNames(const EffectList& effects) {
    Lines names;
    for (size_t i = 0; i < effects.Size(); ++i)
        names.push_back(MoveEffectName(effects.At(i)));
    return names;
}

// Fixture for the move builders: the evaluator decides by script which events fire, Build runs the
// builder on the test world and keeps the list in `effects`, and the tests compare its names or
// apply it to the map.
class StackMoveBuildersTest : public EffectWorldTest {
public:
    using EffectWorldTest::StackAt;

protected:
    // Tests that loop over cases call this again to start each case afresh. The new evaluator
    // drops any script set by FireFrom, so FireFrom has to come after this call. The journal, the
    // event list and m_evaluated are not reset here.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(EffectWorldTest::SetUp());
        evaluator = std::make_unique<chaintest::ScriptedEvaluator>(journal);
    }

    // The player given here is the one whose turn it is, which need not be the owner of the stack
    // that moves; one case builds a heretic stack's move in the human's turn.
    MoveBuildContext Context(int currentPlayer) {
        return MoveBuildContext{Map(), events, *evaluator, Player(currentPlayer), netService};
    }
    const CNorStack* Stack(const CNorvastID& id) { return GetStack(&Map(), id); }
    // The route the client would send for the stack towards the cell.
    KyVector<CRoutePoint> ClientPath(const CNorvastID& stack, const CKyPoint& to) {
        // For a stack standing on the map the route begins with its own cell; for one inside a
        // town it begins at the entrance outside. Each point carries the cost of reaching it from
        // the start, so the last point holds the cost of the whole route.
        CStackMovePath route(&Map(), stack, to, false, false, CStackMovePath::kModePlain, false, false, false,
                             false);
        KyVector<CRoutePoint> path;
        for (const CRoutePoint& point : route.GetRoute())
            path.push_back(point);
        // A non-fatal check, since googletest's fatal assertions cannot be used in a function that
        // returns a value. After a failure the caller still receives the empty path.
        EXPECT_FALSE(path.empty()) << "no route to " << CellText(to);
        return path;
    }

public:
    // Creates a stack from `from` and hands it to the player together with that player's sub-race.
    // It is public, as StackAt is, because the case tables call it through a StackMoveBuildersTest
    // reference, and C++ denies a derived test class protected access through a reference to its
    // base.
    CNorvastID Owned(const char* leader, const CKyPoint& from, int owner) {
        const CNorvastID stack = kytest::CreateStackFrom(&Map(), leader, from);
        EXPECT_TRUE(VisitorChangeStackOwner(stack, Player(owner), SubRaceOf(owner), &Map(), kVisitorApply));
        return stack;
    }

protected:
    // Events fire (with the effects `produce` makes) from the `at`-th evaluation to the `until`-th.
    void FireFrom(int at, std::function<IEventEffect*()> produce, int until = 1000) {
        // The script outlives this call inside the evaluator, so it copies the range and
        // `produce`. Whatever `produce` itself captured by reference must live until the last
        // evaluation.
        evaluator->fallback = [this, at, until, produce] {
            chaintest::EvalStep step;
            ++m_evaluated;
            // Both ends count and the first evaluation is number 1. With at = 2 and until = 3, the
            // first evaluation stays quiet, the second and third fire, and the fourth is quiet
            // again.
            if (m_evaluated >= at && m_evaluated <= until) {
                step.fired = true;
                // `produce` runs anew for each firing that is carried out, so each push gets an
                // effect object of its own.
                step.produce = [produce](EffectList& effects) { effects.Push(produce()); };
            }
            return step;
        };
    }
    // The end is the cell the player aimed at: the path's last cell unless given.
    Lines Build(int currentPlayer, const CNorvastID& stack, const KyVector<CRoutePoint>& path,
                CKyPoint end = CKyPoint(-1, -1)) {
        // A negative x marks the end as not given. A caller must pass it when the route stops
        // short of the goal, as it does beside an enemy town's entrance.
        if (end.x < 0) end = path.back().cell;
        MoveBuildContext context = Context(currentPlayer);
        // Each build replaces the list, which also ends the life of any effect pointer taken from
        // the former one. It is a member so that a test can inspect or apply the effects after the
        // names are returned.
        effects = std::make_unique<EffectList>();
        const CNorStack* s = Stack(stack);
        // A stack inside a town starts from the first route cell, the one it leaves onto, while a
        // stack on the map starts from its own position.
        const CKyPoint start = s->IsInside() ? path[0].cell : s->GetPosition();
        EXPECT_TRUE(BuildStackMoveEffects(context, *effects, stack, path, start, end));
        return MoveEffectNames(*effects);
    }
    // Gives the first move in the list, or null if there is none. The pointer belongs to the list
    // and must not be used after the list is gone.
    const CEffectMove* MoveOf(const EffectList& list) {
        for (size_t i = 0; i < list.Size(); ++i)
            if (auto* move = dynamic_cast<const CEffectMove*>(&list.At(i))) return move;
        return nullptr;
    }

    // Declared before the evaluator and the effect list because both write to it. Members are
    // destroyed in reverse order, so the journal outlasts them.
    chaintest::Journal journal;
    std::unique_ptr<chaintest::ScriptedEvaluator> evaluator;
    ServerEventList events;
    bool netService = false;
    std::unique_ptr<EffectList> effects;
    // Counts evaluations made through a FireFrom script; evaluator->calls is the separate count
    // the evaluator keeps itself. A test that sets a script more than once has to reset this one,
    // or the next range would start late.
    int m_evaluated = 0;
};

TEST_F(StackMoveBuildersTest, PlainMoveIsTheKeptPlacesAndTheMoveAlongThisTurnsRoute) {
    const CNorvastID stack = StackAt(kHereticStack);
    const KyVector<CRoutePoint> path = ClientPath(stack, CKyPoint(30, 21));
    // The two empty holders are the kept places that lead every list from Build; they stay in the
    // list as "[]" when nothing fills them.
    EXPECT_THAT(Build(2, stack, path), ElementsAre("[]", "[]", "Move " + std::to_string(path.size())));
    const CEffectMove* move = MoveOf(*effects);
    // Costs along the route are running totals, so the price of the move is the last point's cost
    // and not a sum over the points.
    EXPECT_EQ(move->GetMoveSpent(), path.back().cost);
    // The walk put the stack back where it stood.
    EXPECT_EQ(Stack(stack)->GetPosition(), kHereticStack);
    // The starting cell is not evaluated: a route of five cells asks four times.
    EXPECT_EQ(evaluator->calls, static_cast<int>(path.size()) - 1);
}

TEST_F(StackMoveBuildersTest, AStackInItsTownLeavesOntoTheFirstCellOutsideAndWalksOn) {
    const CNorvastID stack = StackAt(kHumanCapital);
    ASSERT_TRUE(Stack(stack)->IsInside());
    CKyPoint entrance;
    ASSERT_TRUE(GetFortificationEntrance(FortificationAt(kHumanCapital), &Map(), entrance));
    // The goal lies a few cells off the entrance so that the route has cells beyond the exit, and
    // the move after leaving the town can be told from the exit itself.
    const KyVector<CRoutePoint> path = ClientPath(stack, CKyPoint(entrance.x + 3, entrance.y + 1));
    ASSERT_GE(path.size(), 3u);
    ASSERT_EQ(path[0].cell, entrance);
    EXPECT_THAT(Build(1, stack, path),
                ElementsAre("[]", "[]", "[ExitCity]", "Move " + std::to_string(path.size())));
    EXPECT_TRUE(Stack(stack)->IsInside()) << "building the list moves nothing";
    EffectTriggerList triggers;
    // Applied in list order: the exit puts the stack outside first and the move then carries it
    // along the route. An effect that fails to apply ends the test with its index, as those behind
    // it build on its result.
    for (size_t i = 0; i < effects->Size(); ++i)
        ASSERT_TRUE(effects->At(i).Apply(Map(), sender, triggers)) << i;
    EXPECT_FALSE(Stack(stack)->IsInside());
    // Leaving has two sides, the stack's own inside flag and the town's visitor; both must be
    // cleared.
    EXPECT_TRUE(GetFortification(&Map(), FortificationAt(kHumanCapital))->GetVisitingStack().IsEmpty());
    EXPECT_EQ(Stack(stack)->GetPosition(), path.back().cell);
}

TEST_F(StackMoveBuildersTest, BagStepTakesTheBagFromBesideWithoutMovingOrTestingEvents) {
    const CNorvastID stack = StackAt(kHereticStack);
    // Makes sure a bag really lies there, so that a missing one is reported as a broken scenario
    // and not as a builder failure.
    ASSERT_FALSE(GetNorvastPlan(&Map())->GetObjectAt(kHereticBag, kIdTypeBag).IsEmpty());
    // The route is written by hand: the stack's cell at cost 0 and the bag's cell at cost 2.
    // Though it has a second cell, the list holds no move, because the bag is taken from where the
    // stack stands.
    KyVector<CRoutePoint> path;
    path.push_back(CRoutePoint{kHereticStack, 0});
    path.push_back(CRoutePoint{kHereticBag, 2});
    EXPECT_THAT(Build(2, stack, path), ElementsAre("[]", "[]", "TakeBag"));
    EXPECT_EQ(evaluator->calls, 0);
}

TEST_F(StackMoveBuildersTest, EventsOnTheWayRideAlongOrCutTheMove) {
    struct Case {
        const char* what;
        int player;
        bool orderChange; // else an effect that interrupts a move
        bool rides;
    } cases[] = {
        {"a human's move takes an order change along", 1, true, true},
        {"a popup cuts a human's move", 1, false, false},
        {"any event cuts a computer's move", 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // SetUp leaves this counter alone. Without the reset, the second case would begin with the
        // count of the first and fire at its first evaluation.
        m_evaluated = 0;
        const CNorvastID stack = StackAt(kHereticStack);
        // The heretics move in the human's turn for the first case: the evaluation asks the current player.
        const KyVector<CRoutePoint> path = ClientPath(stack, CKyPoint(29, 20));
        // Four cells mean three walked, so a cut at the second walked cell leaves a move shorter
        // than the route.
        ASSERT_GE(path.size(), 4u);
        // The event fires from the second evaluation on. On a route of five cells, evaluated once
        // for each cell after the start, that is at evaluations 2, 3 and 4, hence three order
        // changes when they ride along. The lambda borrows `c` and `stack`, which live until the
        // end of this pass.
        FireFrom(2, [&]() -> IEventEffect* {
            if (c.orderChange)
                return new CEffectChangeOrder(stack, LOrderCategory::L_STAND, CNorvastID(), false);
            return new chaintest::RecordingEffect(journal, "popup");
        });
        const Lines names = Build(c.player, stack, path);
        // Riding effects stand in front of the move, which keeps its full length. When the event
        // cuts the move, its effect is left out of the list and the shorter path is the sole trace
        // of it.
        if (c.rides) {
            EXPECT_THAT(names, ElementsAre("[]", "[]", "ChangeOrder", "ChangeOrder", "ChangeOrder",
                                           "Move " + std::to_string(path.size())));
        } else {
            // Cut at the second cell walked: the start and two cells.
            EXPECT_THAT(names, ElementsAre("[]", "[]", "Move 3"));
        }
        // The walk returns the stack to its cell whether it ran to the end or was cut.
        EXPECT_EQ(Stack(stack)->GetPosition(), kHereticStack);
    }
}

TEST_F(StackMoveBuildersTest, WhatTheMoveRunsInto) {
    struct Case {
        const char* what;
        // A function and not an id, because the target has to be made in the world that SetUp
        // creates for its case, after this table is filled.
        std::function<CNorvastID(StackMoveBuildersTest&)> target;
        Lines expected;
    } cases[] = {
        {"an invisible enemy attacks first; both are shown",
         [](StackMoveBuildersTest& t) { return t.StackAt(kInvisibleScout); },
         {"[]", "[Show]", "Move *", "ChangeAP", "Battle swapped"}},
        {"a stack led by an illusion is destroyed without battle",
         [](StackMoveBuildersTest& t) { return t.Owned(kIllusionLeader, CKyPoint(36, 16), 2); },
         {"[]", "[]", "Move *", "KillStack", "ChangeAP"}},
        {"an enemy stack is fought",
         [](StackMoveBuildersTest& t) { return t.Owned(kHereticNoble, CKyPoint(36, 16), 2); },
         {"[]", "[]", "Move *", "ChangeAP", "Battle"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const CNorvastID target = c.target(*this);
        ASSERT_FALSE(target.IsEmpty());
        // The target's position is read back from the map, since a created stack may stand
        // elsewhere than the cell asked for. The mover is then set three cells to its left.
        const CKyPoint at = Stack(target)->GetPosition();
        const CNorvastID mover = Owned(kHumanLeader, CKyPoint(at.x - 3, at.y), 1);
        const KyVector<CRoutePoint> path = ClientPath(mover, at);
        // The move's length depends on where the mover found room; the steps around it do not.
        Lines names = Build(1, mover, path);
        // Tests for the prefix at position 0 and drops the cell count, so "Move 3" and "Move 4"
        // both become "Move *".
        for (std::string& name : names)
            if (name.rfind("Move ", 0) == 0) name = "Move *";
        EXPECT_THAT(names, ElementsAreArray(c.expected));
        const CEffectMove* move = MoveOf(*effects);
        ASSERT_NE(move, nullptr);
    }
}

TEST_F(StackMoveBuildersTest, NoMovementLeftMeansNoTargetAndOnlyABagOnArrival) {
    const CNorvastID stack = StackAt(kHereticStack);
    ASSERT_TRUE(VisitorChangeStackMoveAllowance(stack, 1000, &Map(), kVisitorApply));
    EffectList arrival;
    // The third argument says whether movement is left. With false a bag is still taken, but the
    // ruin below yields an empty list.
    BuildMoveArrivalEffects(Map(), arrival, false, stack, kHereticBag);
    EXPECT_THAT(MoveEffectNames(arrival), ElementsAre("TakeBag"));
    EffectList ruin;
    BuildMoveArrivalEffects(Map(), ruin, false, stack, kSampleRuin);
    EXPECT_THAT(MoveEffectNames(ruin), IsEmpty());
    EffectList withMovement;
    // The same stack in the same state now meets a battle at the ruin, so the argument decides and
    // the builder does not look at the stack's own allowance for it.
    BuildMoveArrivalEffects(Map(), withMovement, true, stack, kSampleRuin);
    EXPECT_THAT(MoveEffectNames(withMovement), ElementsAre("ChangeAP", "Battle"));
}

TEST_F(StackMoveBuildersTest, ArrivingAtATownEntersOnlyAnEmptyTownOfTheStacksSubRace) {
    const CNorvastID human = Owned(kHumanLeader, CKyPoint(14, 6), 1);
    const CNorvastID heretic = StackAt(kHereticStack);
    CKyPoint millbrook, capital;
    GetFortificationEntrance(FortificationAt(kMillbrook), &Map(), millbrook);
    GetFortificationEntrance(FortificationAt(kHumanCapital), &Map(), capital);
    struct Case {
        const char* what;
        CNorvastID stack;
        CKyPoint cell;
        Lines expected;
    } cases[] = {
        {"an empty town of its own", human, millbrook, {"EnterCity"}},
        {"its capital, where a stack stands", human, capital, {}},
        {"another sub-race's town", heretic, millbrook, {}},
    };
    // The cases share one world without another SetUp: building an arrival changes nothing on the
    // map, and the table already holds stacks created in this world.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EffectList arrival;
        BuildMoveArrivalEffects(Map(), arrival, true, c.stack, c.cell);
        EXPECT_EQ(MoveEffectNames(arrival), c.expected);
    }
}

TEST_F(StackMoveBuildersTest, ThievesChooseUnlessTheLeaderIsIncorruptible) {
    const CNorvastID thief = Owned(kHumanNoble, CKyPoint(20, 4), 1);
    const CNorvastID incorruptible = Owned(kHereticNoble, CKyPoint(24, 4), 2);
    EffectList killed;
    // The choice is put in the list even with no actions to choose from; what follows it tells the
    // outcomes apart, a kill here and a movement cost below.
    EXPECT_TRUE(BuildNobleChooseEffects(Map(), killed, thief, incorruptible));
    EXPECT_THAT(MoveEffectNames(killed), ElementsAre("NobleChoose 0", "KillStack"));

    // A target that offers no action costs half the movement.
    EffectList none;
    // The target need not be a stack; here the id of a player is passed.
    EXPECT_TRUE(BuildNobleChooseEffects(Map(), none, thief, Player(3)));
    EXPECT_THAT(MoveEffectNames(none), ElementsAre("NobleChoose 0", "ChangeAP"));
}

TEST_F(StackMoveBuildersTest, CapturesOfTownsAndCapitals) {
    const CNorvastID taker = StackAt(kHereticStack);
    const CNorvastID humanCapital = FortificationAt(kHumanCapital);
    struct Case {
        const char* what;
        CNorvastID fortification;
        // These three flags decide between a win and a plain capital capture. Outside a net game
        // the human's capital wins although the events are still there. In a net game it wins if
        // no event could and its owner is not yet captured; changing either of these gives
        // CaptureCapital.
        bool net;
        bool winEvents;
        bool ownerCaptured;
        Lines expected;
    } cases[] = {
        {"a town is taken and entered",
         FortificationAt(kMillbrook),
         true,
         true,
         false,
         {"Capture", "EnterCity"}},
        {"a human's capital in a single-player game wins", humanCapital, false, true, false, {"Win"}},
        {"the last opponent's capital wins", humanCapital, true, false, false, {"Win"}},
        {"unless an event of the taker's race can win", humanCapital, true, true, false, {"CaptureCapital"}},
        {"no opponent left who is not captured", humanCapital, true, false, true, {"CaptureCapital"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The ids used in the table were taken before this call, so the cases rely on each set-up
        // giving the same objects the same ids. The erased events and the captured owner of one
        // case must not reach the next.
        SetUp();
        if (!c.winEvents) {
            // The ids are gathered before anything is erased, so that the walk never runs over a
            // map that changes under it.
            std::vector<CNorvastID> eventIds;
            for (iterator_omap walk(&Map(), kIdTypeEvent); !walk.IsEnd(); walk.Next())
                eventIds.push_back(*walk.GetId());
            for (const CNorvastID& id : eventIds)
                ASSERT_TRUE(Map().EraseObject(id));
        }
        if (c.ownerCaptured) {
            ASSERT_TRUE(VisitorPlayerCapturedBy(Player(1), Player(2), &Map(), kVisitorApply));
        }
        EffectList list;
        EXPECT_TRUE(
            BuildCaptureEffects(Map(), list, c.fortification, taker, Player(2), SubRaceOf(2), false, c.net));
        EXPECT_EQ(MoveEffectNames(list), c.expected);
    }
}

TEST_F(StackMoveBuildersTest, RemovalsTakeTheEmptiedTownOnlyForAKillingStack) {
    const CNorvastID inside = StackAt(kHumanCapital);
    const CNorvastID killer = StackAt(kHereticStack);
    const CFortification* capital = GetFortification(&Map(), FortificationAt(kHumanCapital));
    // The garrison has to be down for the town to count as emptied once its visiting stack is
    // removed; the large loss brings down each unit whatever its hit points.
    for (const CNorvastID& unit : capital->GetGroup().GetUnits())
        ASSERT_TRUE(VisitorChangeUnitHP(unit, -10000, &Map(), kVisitorApply));
    struct Case {
        const char* what;
        CNorvastID killer;
        bool verified;
        Lines expected;
    } cases[] = {
        {"a stack kills: the emptied capital follows", killer, false, {"KillStack", "CaptureCapital"}},
        {"no killer: the town stays", CNorvastID(), true, {"KillStackVerified"}},
    };
    netService = true;
    // Building applies nothing, so the second case still finds the stack inside and the town
    // unconquered.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EffectList list;
        if (c.verified)
            EXPECT_TRUE(BuildStackRemovalEffectsVerified(Map(), list, c.killer, Player(2), inside, true));
        else
            EXPECT_TRUE(BuildStackRemovalEffects(Map(), list, c.killer, Player(2), inside, true));
        EXPECT_EQ(MoveEffectNames(list), c.expected);
    }
    EffectList loot, neutralLoot;
    EXPECT_TRUE(BuildLootRuinEffects(Map(), loot,
                                     GetNorvastPlan(&Map())->GetObjectAt(kSampleRuin, kIdTypeRuin), killer));
    EXPECT_THAT(MoveEffectNames(loot), ElementsAre("LootRuin"));
    // A stack that gets no loot is not an error: the builder returns true and leaves the list
    // empty.
    EXPECT_TRUE(BuildLootRuinEffects(Map(), neutralLoot,
                                     GetNorvastPlan(&Map())->GetObjectAt(kSampleRuin, kIdTypeRuin),
                                     StackAt(CKyPoint(19, 30))));
    EXPECT_THAT(MoveEffectNames(neutralLoot), IsEmpty());
}

TEST_F(StackMoveBuildersTest, MoveRowsPassTheRequestOn) {
    EXPECT_NE(FindMoveActionBuilder(ServerActionId::StackMove), nullptr);
    EXPECT_NE(FindMoveActionBuilder(ServerActionId::LeaderDropRod), nullptr);
    // Null tells the caller that the action is not a move action and has to be handled elsewhere.
    EXPECT_EQ(FindMoveActionBuilder(ServerActionId::EndTurn), nullptr);
    const CNorvastID stack = StackAt(kHereticStack);
    ServerActionArgs args;
    args.stack = stack;
    args.path = ClientPath(stack, CKyPoint(30, 21));
    // `cell` is where the stack starts, while `value` and `value2` are the x and y of the cell
    // aimed at, the same (30, 21) the route was made for.
    args.cell = kHereticStack;
    args.value = 30;
    args.value2 = 21;
    MoveBuildContext context = Context(2);
    EffectList list;
    EXPECT_TRUE(FindMoveActionBuilder(ServerActionId::StackMove)(context, list, args));
    EXPECT_THAT(MoveEffectNames(list), ElementsAre("[]", "[]", "Move " + std::to_string(args.path.size())));
    // A stack that is gone builds nothing.
    args.stack = CNorvastID::FromString("S001KC0fff");
    EffectList nothing;
    // An unknown stack gives true with an empty list, so success alone does not mean that there is
    // something to apply.
    EXPECT_TRUE(FindMoveActionBuilder(ServerActionId::StackMove)(context, nothing, args));
    EXPECT_TRUE(nothing.IsEmpty());
}

// A human stack walks to an enemy town whose garrison is down: the move ends beside its entrance,
// and the town is taken and entered.
TEST_F(StackMoveBuildersTest, AMoveIntoAnEmptyEnemyTownTakesIt) {
    const CNorvastID town = FortificationAt(CKyPoint(42, 42));
    for (const CNorvastID& unit : GetFortification(&Map(), town)->GetGroup().GetUnits())
        ASSERT_TRUE(VisitorChangeUnitHP(unit, -10000, &Map(), kVisitorApply));
    // Confirms that no unit of the garrison is left standing; with defenders, the arrival would
    // not be a capture.
    ASSERT_EQ(QueryUnitGroupOf(&Map(), town), 0);
    CKyPoint entrance;
    GetFortificationEntrance(town, &Map(), entrance);
    const CNorvastID mover = Owned(kHumanLeader, CKyPoint(entrance.x - 4, entrance.y - 6), 1);
    const KyVector<CRoutePoint> path = ClientPath(mover, entrance);
    // The entrance is passed as the end because the route stops beside it. With the default, the
    // end would be the last cell walked and not the town.
    EXPECT_THAT(Build(1, mover, path, entrance),
                ElementsAre("[]", "[]", "Move " + std::to_string(path.size()), "Capture", "EnterCity"));
}

// The logic's operations: the move actions are built by the move builders on the host's map, every
// other action goes on to the operations behind.
TEST_F(StackMoveBuildersTest, MoveOperationsBuildMovesAndPassTheRestOn) {
    chaintest::RecordingSender recordingSender(journal);
    // The host, the operations behind and the evaluator share one journal, so its lines show which
    // of them was called and in what order.
    chaintest::RecordingHost host(journal, Map(), recordingSender);
    chaintest::RecordingOperations others(journal);
    MoveActionOperations operations(host, others, *evaluator, true);
    const CNorvastID stack = StackAt(kHereticStack);
    ServerActionArgs args;
    args.player = Player(2);
    args.stack = stack;
    args.path = ClientPath(stack, CKyPoint(30, 21));
    args.cell = kHereticStack;
    args.value = 30;
    args.value2 = 21;
    EffectList moved;
    EXPECT_TRUE(operations.BuildEffects(ServerActionId::StackMove, args, Map(), moved));
    EXPECT_THAT(MoveEffectNames(moved), ElementsAre("[]", "[]", "Move " + std::to_string(args.path.size())));
    // The walk asked the logic's evaluator at each cell after the start.
    EXPECT_EQ(journal.size(), args.path.size() - 1);
    journal.clear();

    EffectList other;
    // The answer is set to false so that the result can be seen to come from the operations
    // behind; the move builders return true.
    others.buildAnswer = false;
    EXPECT_FALSE(operations.BuildEffects(ServerActionId::ProposeTrade, args, Map(), other));
    EXPECT_TRUE(operations.RunDirect(ServerActionId::StackSwapUnit, args));
    EXPECT_THAT(journal, ElementsAre("build ProposeTrade " + IdText(Player(2)), "direct StackSwapUnit"));
}

// The whole "StackMove" action: only the current player's stack moves; its chain moves the stack
// along this turn's route, spends the route's cost, announces the move and evaluates the events
// where it stopped; a popup met on the way ends the move on that cell and fires after it.
TEST_F(StackMoveBuildersTest, StackMoveActionMovesTheStackThroughItsChain) {
    // A journal of its own keeps the host's lines apart from those of the evaluator.
    chaintest::Journal hostJournal;
    chaintest::RecordingHost host(hostJournal, Map(), sender);
    chaintest::RecordingOperations others(hostJournal);
    MoveActionOperations operations(host, others, *evaluator, true);
    ServerActions actions(host, operations, *evaluator, nullptr);
    const CNorvastID stack = StackAt(kHereticStack);
    // Read before the action runs, as the action lowers it; the check below compares against this
    // value.
    const int32_t move = Stack(stack)->GetMove();
    ServerActionArgs args;
    args.player = Player(2);
    args.stack = stack;
    args.path = ClientPath(stack, CKyPoint(29, 20));
    args.cell = kHereticStack;
    args.value = 29;
    args.value2 = 20;
    const CRoutePoint last = args.path.back();

    // Not the heretics' turn: nothing.
    host.hasCurrent = true;
    // The request names player 2 while it is player 1's turn. The same arguments are sent again
    // below with the turn changed, so the turn alone makes the difference.
    host.current = Player(1);
    actions.StackMove(args);
    EXPECT_EQ(Stack(stack)->GetPosition(), kHereticStack);
    EXPECT_THAT(sender.lines, IsEmpty());

    host.current = Player(2);
    actions.StackMove(args);
    EXPECT_EQ(Stack(stack)->GetPosition(), last.cell);
    EXPECT_EQ(Stack(stack)->GetMove(), move - last.cost);
    ASSERT_FALSE(sender.lines.empty());
    EXPECT_THAT(sender.lines[0], ::testing::StartsWith("MoveStack: " + IdText(stack) + " kind 0"));
}

TEST_F(StackMoveBuildersTest, StackMoveActionEndsWhereAPopupIsMet) {
    chaintest::Journal hostJournal;
    chaintest::RecordingHost host(hostJournal, Map(), sender);
    host.hasCurrent = true;
    host.current = Player(2);
    chaintest::RecordingOperations others(hostJournal);
    MoveActionOperations operations(host, others, *evaluator, true);
    ServerActions actions(host, operations, *evaluator, nullptr);
    ServerActionArgs args;
    args.player = Player(2);
    args.stack = StackAt(kHereticStack);
    args.path = ClientPath(args.stack, CKyPoint(29, 20));
    args.cell = kHereticStack;
    args.value = 29;
    args.value2 = 20;
    // With four cells or more, path[2] is not the goal, so stopping there proves that the move was
    // cut.
    ASSERT_GE(args.path.size(), 4u);
    // The walk meets it on its second cell; the evaluation after the move fires it for real.
    FireFrom(
        2, [this]() -> IEventEffect* { return new chaintest::RecordingEffect(journal, "popup"); }, 3);
    // Evaluation 1 at path[1] is quiet, evaluation 2 at path[2] fires and cuts the walk, and
    // evaluation 3 follows the move. The range ends at 3, so later evaluations in the chain stay
    // quiet.
    actions.StackMove(args);
    EXPECT_EQ(Stack(args.stack)->GetPosition(), args.path[2].cell);
    // The firing during the walk merely shortens the move, so this line comes from the evaluation
    // made after the stack has stopped.
    EXPECT_THAT(journal, ::testing::Contains("apply popup"));
}

} // namespace
