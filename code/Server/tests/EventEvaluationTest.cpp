// The event evaluation on the sample scenario with events built in code: which event fires, for
// which players, in which order, with the chance drawn from the thread's source; the effect lists
// it gives; the lines of "Event.log"; and the chain runner with the real evaluation, its stop and
// its nesting bound.
#include "Server/EventMgr/CEventEvaluator.h"

#include "Server/EventMgr/StackMoveBuilders.h"
#include "Server/ServerActions.h"
#include "Server/tests/ChainFixture.h"
#include "Server/tests/EventWorldFixture.h"

#include "BattleRecord/BattleRandom.h"
#include "KyFile/CLogFile.h"
#include "Rules/CStackMovePath.h"
#include "ScenLib/CNorEvCondition.h"
#include "ScenLib/CNorEvEffect.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorStackTemplate.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "TestSupport/KyTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>

using namespace eventtest;
using effecttest::IdText;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Runs the event evaluator on events built in code and compares the effects it lists, the ids it
// reports as fired and the text it logs. The evaluator only fills an effect list; the first suite
// never applies it, so the world stays as it was between calls. The list of fired events is
// carried from call to call and keeps an event from firing again, which is why cases that need a
// fresh start pass a new one. The second suite puts the same evaluator behind ServerActions, where
// effects are applied and lead to further evaluations.
constexpr char kEvalRelic[] = "G000IG0011";

// Draws from a script; a draw past its end fails the test and answers 0.
class EvalScriptedDraws : public IBattleRandom {
public:
    explicit EvalScriptedDraws(std::deque<uint32_t> draws) : m_draws(std::move(draws)) {}
    uint32_t Draw(uint32_t n, bool) override {
        ++asked;
        // The evaluation must ask for one of 100 values, so draws run from 0 to 99.
        EXPECT_EQ(n, 100u);
        EXPECT_FALSE(m_draws.empty()) << "a draw more than scripted";
        // The expectation above does not end the function, and taking the front of an empty deque
        // is undefined, so an overdrawn script leaves here.
        if (m_draws.empty()) return 0;
        const uint32_t draw = m_draws.front();
        m_draws.pop_front();
        return draw;
    }
    // Counts the calls, overdrawn ones included. Draws left over in the script raise no error by
    // themselves, so tests compare this count to notice a draw that was not made.
    int asked = 0;

private:
    std::deque<uint32_t> m_draws;
};

class EventEvaluationTest : public EventWorldTest {
protected:
    // A give-item effect to the capital of the player for whom the event fires.
    void GiveRelicToCapital(CNorEvent& event) {
        auto& give = AddEffect<CNorEffectGiveItem>(event);
        give.itemType = CNorvastID(kEvalRelic);
        give.giveTo = 1;
    }
    std::string Capital(const CKyPoint& cell) const { return IdText(FortificationAt(cell)); }
    // Builds the line that DescribeEffects is expected to give for the relic, so the holder must
    // already be the text of an id.
    std::string GiveRelicTo(const std::string& holder) const {
        return "GiveItem " + std::string(kEvalRelic) + " to " + holder;
    }

    CEventEvaluator evaluator;
    EffectList effects;
    // Events in this list are passed over by later calls that get the same list.
    FiredEventList fired;
    bool stop = false;
};

TEST_F(EventEvaluationTest, NothingFiresOnTurnZero) {
    CNorEvent& event = AddEvent("Always");
    GiveRelicToCapital(event);
    SetTurn(0);
    EXPECT_FALSE(evaluator.EvaluateEventsForPlayer(Map(), events, effects, stop, fired, CNorvastID()));
    EXPECT_FALSE(evaluator.EvaluateEventsAtTurnStart(Map(), events, effects, fired, Human()));
    EXPECT_TRUE(effects.IsEmpty());
    EXPECT_THAT(fired, IsEmpty());
    // Event and lists are the same as before, so the turn number alone held the event back.
    SetTurn(1);
    EXPECT_TRUE(evaluator.EvaluateEventsAtTurnStart(Map(), events, effects, fired, Human()));
}

TEST_F(EventEvaluationTest, ASingleOccurrenceEventFiresForEveryCandidateOfOneCall) {
    CNorEvent& event = AddEvent("Both realms", {LRaceCategory::L_HUMAN, LRaceCategory::L_HERETIC}, true);
    GiveRelicToCapital(event);
    ASSERT_TRUE(evaluator.EvaluateEventsForPlayer(Map(), events, effects, stop, fired, CNorvastID()));
    const std::string disable = "EnableEvent " + IdText(event.GetId()) + " off riding";
    // The disabling is itself an effect in the list and is not yet applied while the candidates
    // are gone through, so it does not keep the heretics from their turn. Each candidate gets his
    // own disabling ahead of his gift, while the event is reported as fired only once.
    EXPECT_THAT(DescribeEffects(effects),
                ElementsAre(disable, GiveRelicTo(Capital(effecttest::kHumanCapital)), disable,
                            GiveRelicTo(Capital(effecttest::kHereticCapital))));
    EXPECT_THAT(fired, ElementsAre(event.GetId()));
    EXPECT_FALSE(stop);
}

TEST_F(EventEvaluationTest, ATriggeringStackMakesItsOwnerTheOnlyCandidate) {
    CNorEvent& event = AddEvent("Humans only", {LRaceCategory::L_HUMAN});
    // The receiver is left at its default here, unlike in GiveRelicToCapital, so the item follows
    // the triggering stack or, without one, the playing stack.
    AddEffect<CNorEffectGiveItem>(event).itemType = CNorvastID(kEvalRelic);
    const CNorvastID human = FirstStackOutside(Human());
    const CNorvastID heretic = FirstStackOutside(Heretic());
    ASSERT_FALSE(human.IsEmpty());
    ASSERT_FALSE(heretic.IsEmpty());

    // The heretic's stack: its owner is not in the verification set.
    EXPECT_FALSE(
        evaluator.EvaluateEventsForStack(Map(), events, effects, stop, fired, heretic, CNorvastID()));
    EXPECT_TRUE(effects.IsEmpty());
    // The human's stack receives the item.
    ASSERT_TRUE(evaluator.EvaluateEventsForStack(Map(), events, effects, stop, fired, human, CNorvastID()));
    EXPECT_THAT(DescribeEffects(effects), ElementsAre(GiveRelicTo(IdText(human))));
    // A triggerer that is no stack counts as none: every player of the set is a candidate, and the
    // item goes to the playing stack.
    EffectList again;
    // The earlier list already holds the event from the human stack's call, and with it the event
    // would not fire again.
    FiredEventList fresh;
    const CNorvastID town = FortificationAt(effecttest::kMillbrook);
    // The candidate is the human player although the playing stack is heretic: the playing stack
    // only receives the item and does not choose the candidates.
    ASSERT_TRUE(evaluator.EvaluateEventsForStack(Map(), events, again, stop, fresh, town, heretic));
    EXPECT_THAT(DescribeEffects(again), ElementsAre(GiveRelicTo(IdText(heretic))));
}

TEST_F(EventEvaluationTest, EventsFireOneAtATimeInListOrder) {
    CNorEvent& off = AddEvent("Switched off");
    off.SetEnabled(false);
    GiveRelicToCapital(off);
    CNorEvent& first = AddEvent("First", {LRaceCategory::L_HUMAN});
    GiveRelicToCapital(first);
    CNorEvent& second = AddEvent("Second", {LRaceCategory::L_HERETIC});
    GiveRelicToCapital(second);
    // An event of the list that is not in the map (erased) never fires.
    auto erased = std::make_unique<CNorEvent>(Map().CreateId(CNorEvent::kType));
    // Both race sets are filled so that nothing but its absence from the map can hold this event
    // back.
    erased->SetRaces(AllRaces());
    erased->SetVerifierRaces(AllRaces());
    // Placed in front, it would be the first to fire if the evaluation took events from the list
    // without looking them up in the map.
    events.insert(events.begin(), erased.get());

    // Each call ends with the first event that fires. This one passes over the erased and the
    // disabled event and fires the first; the next call finds that one in the fired list and goes
    // on to the second; the third call has nothing left.
    ASSERT_TRUE(evaluator.EvaluateEventsForPlayer(Map(), events, effects, stop, fired, CNorvastID()));
    EXPECT_THAT(DescribeEffects(effects), ElementsAre(GiveRelicTo(Capital(effecttest::kHumanCapital))));
    EffectList next;
    ASSERT_TRUE(evaluator.EvaluateEventsForPlayer(Map(), events, next, stop, fired, CNorvastID()));
    EXPECT_THAT(DescribeEffects(next), ElementsAre(GiveRelicTo(Capital(effecttest::kHereticCapital))));
    EffectList none;
    EXPECT_FALSE(evaluator.EvaluateEventsForPlayer(Map(), events, none, stop, fired, CNorvastID()));
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_THAT(fired, ElementsAre(first.GetId(), second.GetId()));
}

TEST_F(EventEvaluationTest, TheChancePassesWhenTheDrawIsAtMostIt) {
    struct Case {
        int32_t chance;
        uint32_t draw;
        bool fires;
    };
    // A draw equal to the chance still passes, so a chance of 50 fires on 50 and not on 51. With
    // draws from 0 to 99, a chance of 0 still fires on a draw of 0, and a chance of 99 already
    // passes on the highest draw.
    for (const Case& c : {Case{0, 0, true}, Case{0, 1, false}, Case{50, 50, true}, Case{50, 51, false},
                          Case{100, 99, true}, Case{99, 99, true}}) {
        SCOPED_TRACE("chance " + std::to_string(c.chance) + " draw " + std::to_string(c.draw));
        // Empties the list so that the event of the previous row cannot fire or draw in this one.
        events.clear();
        CNorEvent& event = AddEvent("Maybe", {LRaceCategory::L_HUMAN});
        ASSERT_TRUE(event.SetChance(c.chance));
        EvalScriptedDraws draws({c.draw});
        // The scripted source stands in for the thread's source for as long as this object lives,
        // here one pass of the loop.
        CBattleRandomScope scope(draws);
        EffectList list;
        FiredEventList none;
        EXPECT_EQ(evaluator.EvaluateEventsForPlayer(Map(), events, list, stop, none, CNorvastID()), c.fires);
        EXPECT_EQ(draws.asked, 1);
    }
    // Conditions that fail draw nothing.
    events.clear();
    CNorEvent& never = AddEvent("Never", {LRaceCategory::L_HUMAN});
    // A frequency condition holds only at a turn start, so this call fails it whatever the turn
    // is.
    AddCondition<CNorCondFrequency>(never).SetFrequency(2);
    // With an empty script a single draw would fail the test at once, besides showing in the
    // count.
    EvalScriptedDraws draws({});
    CBattleRandomScope scope(draws);
    EXPECT_FALSE(evaluator.EvaluateEventsForPlayer(Map(), events, effects, stop, fired, CNorvastID()));
    EXPECT_EQ(draws.asked, 0);
}

TEST_F(EventEvaluationTest, ABattleResultStopsEventsButNotTheTurnStart) {
    const CNorvastID human = FirstStackOutside(Human());
    const CNorvastID heretic = FirstStackOutside(Heretic());
    CNorEvent& ambush = AddEvent("Ambush", {LRaceCategory::L_HUMAN});
    AddEffect<CNorEffectBattle>(ambush).stack = heretic;
    GiveRelicToCapital(ambush);

    ASSERT_TRUE(evaluator.EvaluateEventsForStack(Map(), events, effects, stop, fired, human, CNorvastID()));
    EXPECT_TRUE(stop);
    const std::string at = effecttest::CellText(GetStackPosition(&Map(), human));
    // The heretic stack is first brought to the cell of the triggering stack and then fights it.
    // The gift after the battle is still listed: the stop flag ends the events that would follow,
    // not the remaining effects of the event that raised it.
    EXPECT_THAT(DescribeEffects(effects),
                ElementsAre("Move " + IdText(heretic) + " to " + at + " spent 0 route 0",
                            "Battle " + IdText(heretic) + " " + IdText(human),
                            GiveRelicTo(Capital(effecttest::kHumanCapital))));
    // The turn start has no triggerer (the battle appends nothing) and its own flag is discarded.
    EffectList atStart;
    // The ambush is already in the other fired list, which would keep it from firing here.
    FiredEventList fresh;
    ASSERT_TRUE(evaluator.EvaluateEventsAtTurnStart(Map(), events, atStart, fresh, Human()));
    EXPECT_THAT(DescribeEffects(atStart), ElementsAre(GiveRelicTo(Capital(effecttest::kHumanCapital))));
}

TEST_F(EventEvaluationTest, ATurnPlayerOfNoPlayableRaceFiresNothing) {
    // The event has no effects, so the answers below tell whether an event fired and not whether
    // there is anything to apply.
    AddEvent("Always");
    EXPECT_FALSE(evaluator.EvaluateEventsAtTurnStart(Map(), events, effects, fired,
                                                     FortificationAt(effecttest::kMillbrook)));
    EXPECT_TRUE(evaluator.EvaluateEventsAtTurnStart(Map(), events, effects, fired, Neutral()));
}

// "Event.log" as the evaluation writes it, against lines written out by hand; a log whose file was
// not there at start writes nothing and makes no file.
TEST_F(EventEvaluationTest, TheEventLogHoldsEachStepOfTheEvaluation) {
    kytest::TempDir dir;
    const std::string path = dir / "Event.log";
    // The file has to be there before the log is opened, or nothing would be written. Its old text
    // is missing from the expected text below, so opening the log also empties the file.
    kytest::WriteText(path, "old text\n");
    const CNorvastID human = FirstStackOutside(Human());
    const CNorvastID heretic = FirstStackOutside(Heretic());
    {
        CLogFile log(path.c_str());
        evaluator.SetLog(&log);
        CNorEvent& lost = AddEvent("The lost relic", {LRaceCategory::L_HUMAN}, true, 1);
        AddCondition<CNorCondStackExists>(lost).SetStack(human);
        GiveRelicToCapital(lost);
        AddEffect<CNorEffectBattle>(lost).stack = heretic;
        CNorEvent& rumour = AddEvent("A rumour", {LRaceCategory::L_HUMAN}, false, 2);
        ASSERT_TRUE(rumour.SetChance(10));
        // The first draw, 7, lets the lost relic pass. The second, 11, is above the rumour's
        // chance of 10, so that event is dropped after its conditions were met.
        EvalScriptedDraws draws({7, 11});
        CBattleRandomScope scope(draws);
        ASSERT_TRUE(evaluator.EvaluateEventsForStack(Map(), events, effects, stop, fired, human, heretic));
        EffectList later;
        // The battle in the previous call has set the stop flag, and this call still evaluates and
        // logs the rumour. The evaluator reports the flag; ending the chain is left to its caller.
        // The lost relic is passed over because it is in the fired list.
        EXPECT_FALSE(evaluator.EvaluateEventsForPlayer(Map(), events, later, stop, fired, CNorvastID()));
        // The evaluator holds a plain pointer to the log, so it is detached before the log goes
        // out of scope. The file is read only after the log has been destroyed.
        evaluator.SetLog(nullptr);
    }
    const std::string h = IdText(Human());
    // The line about met conditions comes before the chance is drawn, so the rumour has one
    // although it does nothing. The spelling inside the lines is part of the format and has to
    // match letter for letter.
    const std::string expected = "\n"
                                 "'The lost relic' met all 1 conditions for player " +
                                 h +
                                 "\n"
                                 "\tDisabling event (single occurance)\n"
                                 "\tExecuting effect 'L_GIVE_ITEM' (player " +
                                 h + ", triggerer " + IdText(human) + ", stack playing " + IdText(heretic) +
                                 ")\n"
                                 "\tExecuting effect 'L_BATTLE' (player " +
                                 h + ", triggerer " + IdText(human) + ", stack playing " + IdText(heretic) +
                                 ")\n"
                                 "\n"
                                 "'A rumour' met all 0 conditions for player " +
                                 h +
                                 "\n"
                                 "\tDue to the occurance chance, nothing will happen\n";
    EXPECT_EQ(kytest::ReadText(path), expected);

    // Here the directory itself does not exist; in the second half the directory is there and only
    // the file is missing.
    const std::string absent = dir / "Absent";
    {
        CLogFile log((absent + "/Event.log").c_str());
        evaluator.SetLog(&log);
        // With a fresh fired list the events can fire again, so there would be something to log if
        // the log were active.
        FiredEventList fresh;
        EffectList more;
        evaluator.EvaluateEventsForPlayer(Map(), events, more, stop, fresh, CNorvastID());
        evaluator.SetLog(nullptr);
    }
    EXPECT_FALSE(kytest::PathExists(absent + "/Event.log"));
    const std::string missing = dir / "Missing.log";
    {
        CLogFile log(missing.c_str());
        evaluator.SetLog(&log);
        FiredEventList fresh;
        EffectList more;
        evaluator.EvaluateEventsForPlayer(Map(), events, more, stop, fresh, CNorvastID());
        evaluator.SetLog(nullptr);
    }
    EXPECT_FALSE(kytest::PathExists(missing));
}

// A move is tried out before it is made, evaluating the events at each cell of its route: the trial
// writes nothing to "Event.log" (the real move writes the event once), and the log is written again
// after it.
TEST_F(EventEvaluationTest, AMoveTriedOutWritesNothingToTheEventLog) {
    kytest::TempDir dir;
    const std::string path = dir / "Event.log";
    kytest::WriteText(path, "");
    const CNorvastID walker = FirstStackOutside(Human());
    ASSERT_FALSE(walker.IsEmpty());
    // The event has no condition and would fire at any cell of the route, so a trial that logged
    // could not leave the file empty.
    GiveRelicToCapital(AddEvent("On the road", {LRaceCategory::L_HUMAN}));
    const CKyPoint from = GetStack(&Map(), walker)->GetPosition();
    KyVector<CRoutePoint> route;
    // Which neighbouring cells are open depends on the sample, so four directions are tried and
    // the first route of at least two points is taken.
    for (const CKyPoint& to : {CKyPoint(from.x + 2, from.y), CKyPoint(from.x - 2, from.y),
                               CKyPoint(from.x, from.y + 2), CKyPoint(from.x, from.y - 2)}) {
        CStackMovePath found(&Map(), walker, to, false, false, CStackMovePath::kModePlain, false, false,
                             false, false);
        if (found.GetRoute().size() < 2) continue;
        for (const CRoutePoint& point : found.GetRoute())
            route.push_back(point);
        break;
    }
    // Fatal on purpose: the code below uses the last point of the route, which an empty route does
    // not have.
    ASSERT_GE(route.size(), 2u) << "no route two cells away";
    {
        CLogFile log(path.c_str());
        evaluator.SetLog(&log);
        MoveBuildContext context{Map(), events, evaluator, Human(), false};
        const MoveSimulation trial =
            SimulateMoveEvents(context, effects, walker, route, from, route.back().cell);
        // The event fires for the walker on the way, so the trial reports a stop.
        EXPECT_TRUE(trial.stopped);
        EXPECT_EQ(GetStack(&Map(), walker)->GetPosition(), from) << "the trial puts the stack back";
        EXPECT_EQ(kytest::ReadText(path), "");
        EffectList real;
        // The log is not set again after the trial, so a line from this call shows that the trial
        // left the evaluator's log in place.
        EXPECT_TRUE(evaluator.EvaluateEventsForStack(Map(), events, real, stop, fired, walker, walker));
        evaluator.SetLog(nullptr);
    }
    const std::string log = kytest::ReadText(path);
    // The first and the last match are the same when the line occurs once, but also when it does
    // not occur at all; the next expectation rules out the second.
    EXPECT_EQ(log.find("'On the road' met"), log.rfind("'On the road' met"));
    EXPECT_NE(log.find("'On the road' met all 0 conditions for player " + IdText(Human())),
              std::string::npos);
}

// The chain runner with the real evaluation over the sample scenario.
class EventChainTest : public EventWorldTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(EventWorldTest::SetUp());
        // The empty file must exist before the log is opened, as a log without a file stays silent
        // and every count would be 0.
        kytest::WriteText(logPath, "");
        log = std::make_unique<CLogFile>(logPath.c_str());
        evaluator.SetLog(log.get());
        // The host holds the map, which exists only once the suite's set-up made it.
        host = std::make_unique<chaintest::RecordingHost>(journal, Map(), recorder);
        // Made last, as it is given the host, the operations, the evaluator and the log, which all
        // have to be ready by then.
        actions = std::make_unique<ServerActions>(*host, operations, evaluator, log.get());
    }
    int CountLines(const std::string& text) const {
        const std::string all = kytest::ReadText(logPath);
        int count = 0;
        // Counts occurrences of the text and not whole lines, so callers pass a piece that appears
        // once per line. The file is read while the log is still open, so lines must have reached
        // it by then.
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            ++count;
        return count;
    }

    // The order of these members matters. The path is built from the directory, and the recorder
    // and operations from the journal. Destruction runs backwards: the actions go first, the
    // evaluator before the log it points to, and the directory last, after the log has let go of
    // its file.
    kytest::TempDir dir;
    std::string logPath = dir / "Event.log";
    std::unique_ptr<CLogFile> log;
    chaintest::Journal journal;
    chaintest::RecordingSender recorder{journal};
    std::unique_ptr<chaintest::RecordingHost> host;
    chaintest::RecordingOperations operations{journal};
    CEventEvaluator evaluator;
    std::unique_ptr<ServerActions> actions;
};

TEST_F(EventChainTest, ABattleEndsTheEventsOfItsChainButNotOfTheTurnStart) {
    const CNorvastID human = FirstStackOutside(Human());
    const CNorvastID heretic = FirstStackOutside(Heretic());
    CNorEvent& ambush = AddEvent("Ambush", {LRaceCategory::L_HUMAN});
    AddEffect<CNorEffectBattle>(ambush).stack = heretic;
    AddEvent("Afterwards", {LRaceCategory::L_HUMAN});

    EffectList list;
    list.Push(new chaintest::RecordingEffect(journal, "step"));
    // The ambush battle stops the chain, so the second event is not even evaluated and leaves no
    // line.
    ASSERT_TRUE(actions->ExecuteEffects(Map(), recorder, events, list, human, human, false));
    EXPECT_EQ(CountLines("'Ambush' met"), 1);
    EXPECT_EQ(CountLines("'Afterwards' met"), 0);

    EffectList start;
    // A turn start has no triggering stack, so the battle adds nothing and its stop is ignored.
    // Both events now fire: the count for the ambush goes from 1 to 2 and that for the other event
    // from 0 to 1.
    ASSERT_TRUE(actions->RunEventsOnly(Map(), recorder, events, start, Human()));
    EXPECT_EQ(CountLines("'Ambush' met"), 2);
    EXPECT_EQ(CountLines("'Afterwards' met"), 1);
}

// Two repeatable events that each raise a stack of the other side: every new stack triggers the
// other event, one run deeper, until the runner's bound stops the chain with its line.
TEST_F(EventChainTest, EventsThatKeepTriggeringEachOtherStopAtTheNestingBound) {
    const CNorvastID muster = TemplateNamed("Valere muster");
    ASSERT_FALSE(muster.IsEmpty());
    // A heretic copy of the muster.
    auto* copy = new CNorStackTemplate(Map().CreateId(CNorStackTemplate::kType));
    const CNorStackTemplate* human = GetStackTemplate(&Map(), muster);
    copy->SetOwner(Heretic());
    copy->SetSubRace(SubRaceOf(2));
    copy->SetName("Ash muster");
    copy->SetLeader(human->GetLeader());
    for (const CNorvastID& type : human->GetUnitTypes())
        ASSERT_TRUE(copy->AddUnitType(type));
    ASSERT_TRUE(Map().InsertObject(copy));
    // The two locations cover rows 13 to 15 and 29 to 31, so a stack in one is never in the other.
    const CNorvastID north = AddLocation(CKyPoint(24, 14), 1);
    const CNorvastID south = AddLocation(CKyPoint(24, 30), 1);

    CNorEvent& humans = AddEvent("Human call", {LRaceCategory::L_HUMAN});
    auto& raiseHeretics = AddEffect<CNorEffectCreateStack>(humans);
    raiseHeretics.stackTemplate = copy->GetId();
    raiseHeretics.location = south;
    // The stack to move does not exist when the event is built, so the effect names its template.
    // It is added after the effect that creates the stack.
    auto& moveHeretics = AddEffect<CNorEffectMove>(humans);
    moveHeretics.stack = copy->GetId();
    moveHeretics.location = north;
    CNorEvent& heretics = AddEvent("Heretic call", {LRaceCategory::L_HERETIC});
    auto& raiseHumans = AddEffect<CNorEffectCreateStack>(heretics);
    raiseHumans.stackTemplate = muster;
    raiseHumans.location = north;
    auto& moveHumans = AddEffect<CNorEffectMove>(heretics);
    moveHumans.stack = muster;
    moveHumans.location = south;

    EffectList start;
    // The two events fire in turn, far more than once each. Since an event in the fired list does
    // not fire again, each nested run has to start with a list of its own. The false answer
    // reports that the bound cut the chain short.
    EXPECT_FALSE(actions->RunEventsOnly(Map(), recorder, events, start, Human()));
    EXPECT_EQ(CountLines("Event chain stopped: events nested more than 32 deep"), 1);
    // The turn start's own run and 32 inner runs applied their events; the 34th was not run.
    EXPECT_EQ(CountLines("'Human call' met") + CountLines("'Heretic call' met"), 34);
    // Counts the stacks made from either template. The 33 runs that were applied, the turn start
    // and 32 inside it, made one stack each. The 34th event was evaluated, which wrote its line,
    // but its effects were not applied, hence 34 lines and 33 stacks.
    int made = 0;
    for (iterator_omap it(&Map(), kIdTypeStack); !it.IsEnd(); it.Next())
        if (const CNorStack* stack = GetStack(&Map(), *it.GetId()))
            made += stack->GetSourceTemplate() == muster || stack->GetSourceTemplate() == copy->GetId();
    EXPECT_EQ(made, 33);
}

} // namespace
