// The chain runner with recording effects and a scripted evaluator: what is applied, in which
// order, which events are evaluated for which trigger, and what the run answers.
#include "Server/ServerActions.h"
#include "Server/tests/ChainFixture.h"

#include "KyFile/CLogFile.h"
#include "ScenLib/ScenIdTypes.h"
#include "TestSupport/KyTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace chaintest;
using ::testing::ElementsAre;

namespace {

// The order of the members matters: they are constructed in the order of their declaration, and
// the doubles bind references to the journal, the map and the sender, while `actions` takes the
// host, operations and evaluator. It therefore comes last.
class ChainRunnerTest : public ::testing::Test {
protected:
    // No event log is passed here; the test that checks the log makes its own ServerActions.
    ChainRunnerTest()
        : sender(journal), evaluator(journal), host(journal, world.map, sender), operations(journal),
          actions(host, operations, evaluator, nullptr) {}

    // The list receives the effect, and the returned pointer serves to set its answers before the
    // run. The caller does not delete it.
    RecordingEffect* Effect(EffectList& list, const std::string& name) {
        auto* effect = new RecordingEffect(journal, name);
        list.Push(effect);
        return effect;
    }
    // Clears the journal first, so several runs in one test can each be compared from their first
    // line. Without a playing id the evaluator's lines read "playing none".
    bool Run(EffectList& list, const CNorvastID& trigger, const CNorvastID& playing = CNorvastID()) {
        journal.clear();
        return actions.ExecuteEffects(world.map, sender, events, list, trigger, playing, true);
    }

    Journal journal;
    ChainWorld world;
    RecordingSender sender;
    ScriptedEvaluator evaluator;
    RecordingHost host;
    RecordingOperations operations;
    ServerEventList events;
    ServerActions actions;
};

// An empty list ends the run at once with true: although a trigger is given, no event is
// evaluated, and the end of the scenario is not checked.
TEST_F(ChainRunnerTest, EmptyListDoesNothingAndChecksNoEnd) {
    EffectList list;
    EXPECT_TRUE(Run(list, world.stackA));
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(evaluator.calls, 0);
}

// The whole list is applied before the first event is evaluated, and the events are done before
// the first after-apply step. Each effect is asked whether it stops events immediately before its
// own Apply, not in a pass over the list.
TEST_F(ChainRunnerTest, AppliesInOrderThenEventsThenAfterApplyThenEndCheck) {
    EffectList list;
    Effect(list, "one");
    Effect(list, "two");
    EXPECT_TRUE(Run(list, world.stackA, world.stackA));
    const std::string a = Name(world.stackA);
    EXPECT_THAT(journal, ElementsAre("stops? one", "apply one", "stops? two", "apply two",
                                     "events for stack " + a + " playing " + a + " fired 0", "after one",
                                     "after two", "end check"));
}

// A refused Apply cuts the run off completely: "three" is not even asked, "one" does not get its
// after-apply step although it succeeded, and there is neither an evaluation nor an end check.
TEST_F(ChainRunnerTest, FailingApplyStopsTheChainAndSkipsEverythingAfter) {
    EffectList list;
    Effect(list, "one");
    Effect(list, "two")->applyAnswer = false;
    Effect(list, "three");
    EXPECT_FALSE(Run(list, world.stackA));
    EXPECT_THAT(journal, ElementsAre("stops? one", "apply one", "stops? two", "apply two"));
    EXPECT_EQ(evaluator.calls, 0);
}

// Stopping concerns the events, not the list: "visit" is still applied after "battle". The stop
// belongs to the whole run, so "visit" too gets `stopped` in its after-apply step, and the trigger
// given to the run is not evaluated.
TEST_F(ChainRunnerTest, StoppingEffectIsAskedBeforeItsApplyAndKeepsEventsAway) {
    EffectList list;
    Effect(list, "battle")->stops = true;
    Effect(list, "visit");
    EXPECT_TRUE(Run(list, world.stackA));
    EXPECT_THAT(journal, ElementsAre("stops? battle", "apply battle", "stops? visit", "apply visit",
                                     "after battle stopped", "after visit stopped", "end check"));
    EXPECT_EQ(evaluator.calls, 0);
}

// The first refused after-apply step ends that pass, so "two" misses its own. The trigger is
// empty, which keeps evaluations out of the journal.
TEST_F(ChainRunnerTest, FailingAfterApplyAnswersFalseWithoutEndCheck) {
    EffectList list;
    Effect(list, "one")->afterAnswer = false;
    Effect(list, "two");
    EXPECT_FALSE(Run(list, CNorvastID()));
    EXPECT_THAT(journal, ElementsAre("stops? one", "apply one", "stops? two", "apply two", "after one"));
}

// Which evaluation a trigger gets: a stack of the map gets its own; the empty id, an id of another
// class and a stack that is gone are evaluated without a stack.
TEST_F(ChainRunnerTest, TriggerKindChoosesTheEvaluation) {
    // An id of the stack class for which ChainWorld has put no object into the map, as after a
    // stack's destruction during the action.
    const CNorvastID goneStack = CNorvastID::FromParts(kIdCategoryScenario, 1, kIdTypeStack, 999);
    struct Case {
        const char* what;
        CNorvastID trigger;
        bool forStack;
    } cases[] = {
        {"stack", world.stackB, true},
        {"empty id", CNorvastID(), false},
        {"player", world.player1, false},
        {"stack no longer there", goneStack, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EffectList list;
        // The trigger goes in through the effect's list and not through the run's argument. The
        // difference matters for the empty id: as an argument it adds no trigger, but in the list
        // it is evaluated without a stack.
        Effect(list, "one")->addTriggers = {c.trigger};
        EXPECT_TRUE(Run(list, CNorvastID(), world.stackC));
        const std::string playing = Name(world.stackC);
        const std::string expected =
            c.forStack ? "events for stack " + Name(c.trigger) + " playing " + playing + " fired 0"
                       : "events without stack playing " + playing + " fired 0";
        EXPECT_THAT(journal, ElementsAre("stops? one", "apply one", expected, "after one", "end check"));
    }
}

// Here the empty id is the run's argument, and the effect adds no triggers, so the trigger list
// stays empty and the evaluator is not called.
TEST_F(ChainRunnerTest, NoTriggerMeansNoEvaluation) {
    EffectList list;
    Effect(list, "spell");
    EXPECT_TRUE(Run(list, CNorvastID()));
    EXPECT_EQ(evaluator.calls, 0);
    EXPECT_THAT(journal, ElementsAre("stops? spell", "apply spell", "after spell", "end check"));
}

// The list and the triggers must be walked by their current length, not one taken at the start.
// "follow" is appended during the first Apply and comes after "second"; its trigger B comes after
// A, which the run's argument supplied. The after-apply pass reaches "follow" as well.
TEST_F(ChainRunnerTest, EffectsAndTriggersAppendedWhileWalkingAreWalkedToo) {
    EffectList list;
    RecordingEffect* outcome = Effect(list, "outcome");
    outcome->appendTo = &list;
    outcome->append = [this] {
        auto* follow = new RecordingEffect(journal, "follow");
        follow->addTriggers = {world.stackB};
        return follow;
    };
    Effect(list, "second");
    EXPECT_TRUE(Run(list, world.stackA));
    EXPECT_THAT(journal, ElementsAre("stops? outcome", "apply outcome", "stops? second", "apply second",
                                     "stops? follow", "apply follow",
                                     "events for stack " + Name(world.stackA) + " playing none fired 0",
                                     "events for stack " + Name(world.stackB) + " playing none fired 0",
                                     "after outcome", "after second", "after follow", "end check"));
}

// An event whose effect moves another stack: the inner run puts that stack in its own trigger list
// and its events are evaluated within the same action; the outer trigger's repetition goes on until
// no event fires, with the fired set growing.
TEST_F(ChainRunnerTest, EventEffectsRunAsInnerChainsWithTheirOwnTriggers) {
    // The answer for stack A: an event fires, and its effect names stack B as a trigger of the
    // inner run.
    evaluator.script.push_back({true,
                                [this](EffectList& produced) {
                                    auto* move = new RecordingEffect(journal, "event move");
                                    move->addTriggers = {world.stackB};
                                    produced.Push(move);
                                },
                                false});
    evaluator.script.push_back({false, nullptr, false}); // for stack B
    evaluator.script.push_back({false, nullptr, false}); // stack A again
    EffectList list;
    Effect(list, "move");
    EXPECT_TRUE(Run(list, world.stackA, world.stackA));
    const std::string a = Name(world.stackA);
    const std::string b = Name(world.stackB);
    // The inner run starts with its own state: B is evaluated with "playing none" and "fired 0",
    // although the outer run has stack A playing. Back outside, A is evaluated again with "fired
    // 1", and as nothing fires its repetition ends. The inner run makes no end check; the single
    // one belongs to the outer run.
    EXPECT_THAT(journal,
                ElementsAre("stops? move", "apply move",
                            "events for stack " + a + " playing " + a + " fired 0", "stops? event move",
                            "apply event move", "events for stack " + b + " playing none fired 0",
                            "after event move", "events for stack " + a + " playing " + a + " fired 1",
                            "after move", "end check"));
}

// A refusal inside an event's run is treated differently from one in the outer list. Stack B is no
// longer evaluated and the answer is false, but the outer list has already been applied, so it
// still gets its after-apply step and the end check.
TEST_F(ChainRunnerTest, FailingInnerRunStopsTheTriggerWalkAndTheRunAnswersFalse) {
    evaluator.script.push_back({true,
                                [this](EffectList& produced) {
                                    auto* refused = new RecordingEffect(journal, "refused");
                                    refused->applyAnswer = false;
                                    produced.Push(refused);
                                },
                                false});
    EffectList list;
    Effect(list, "move")->addTriggers = {world.stackB};
    EXPECT_FALSE(Run(list, world.stackA));
    EXPECT_THAT(journal, ElementsAre("stops? move", "apply move",
                                     "events for stack " + Name(world.stackA) + " playing none fired 0",
                                     "stops? refused", "apply refused", "after move", "end check"));
}

// The stop request does not cancel the event that made it: "ev" is applied and finished, without
// "stopped". After that, stack A is not evaluated again, stack B not at all, and the outer
// after-apply step is told of the stop. The run still answers true.
TEST_F(ChainRunnerTest, StopAskedByAnEventEndsTheRepetitionAndTheWalk) {
    evaluator.script.push_back(
        {true, [this](EffectList& produced) { produced.Push(new RecordingEffect(journal, "ev")); }, true});
    EffectList list;
    Effect(list, "move")->addTriggers = {world.stackB};
    EXPECT_TRUE(Run(list, world.stackA));
    EXPECT_EQ(evaluator.calls, 1);
    EXPECT_THAT(journal, ElementsAre("stops? move", "apply move",
                                     "events for stack " + Name(world.stackA) + " playing none fired 0",
                                     "stops? ev", "apply ev", "after ev", "after move stopped", "end check"));
}

TEST_F(ChainRunnerTest, StopOfAnInnerListReachesTheOuterRun) {
    // The evaluator's own stop flag stays false in this step; the stop comes from the effect
    // "battle" inside the produced list.
    evaluator.script.push_back({true,
                                [this](EffectList& produced) {
                                    produced.Push(new RecordingEffect(journal, "ev"));
                                    auto* battle = new RecordingEffect(journal, "battle");
                                    battle->stops = true;
                                    produced.Push(battle);
                                },
                                false});
    EffectList list;
    Effect(list, "move")->addTriggers = {world.stackB};
    EXPECT_TRUE(Run(list, world.stackA));
    // One call shows that neither the repetition for stack A nor the trigger B went on after the
    // inner stop.
    EXPECT_EQ(evaluator.calls, 1);
    EXPECT_EQ(journal.back(), "end check");
    EXPECT_EQ(journal[journal.size() - 2], "after move stopped");
}

// ApplyOnly ignores what would steer events: the added trigger is dropped, and despite `stops` the
// after-apply step is not told of a stop. A refused Apply gives false and skips the after-apply
// step, as in a full run.
TEST_F(ChainRunnerTest, ApplyOnlyEvaluatesNothingAndChecksNoEnd) {
    EffectList list;
    RecordingEffect* regen = Effect(list, "regen");
    regen->stops = true;
    regen->addTriggers = {world.stackA};
    journal.clear();
    EXPECT_TRUE(ServerActions::ApplyOnly(world.map, sender, list));
    EXPECT_THAT(journal, ElementsAre("stops? regen", "apply regen", "after regen"));
    EXPECT_EQ(evaluator.calls, 0);

    EffectList failing;
    Effect(failing, "bad")->applyAnswer = false;
    journal.clear();
    EXPECT_FALSE(ServerActions::ApplyOnly(world.map, sender, failing));
    EXPECT_THAT(journal, ElementsAre("stops? bad", "apply bad"));
}

// The turn start evaluates the player's events even when nothing was put into the trigger list,
// and an event's stop request does not end the repetition: only a pass where nothing fired does.
TEST_F(ChainRunnerTest, RunEventsOnlyRepeatsUntilNoEventFires) {
    // The first step asks to stop, the second does not, and the repetition has to go on after
    // both. With the script used up, the third evaluation fires nothing and ends it.
    evaluator.script.push_back(
        {true, [this](EffectList& produced) { produced.Push(new RecordingEffect(journal, "ev1")); }, true});
    evaluator.script.push_back(
        {true, [this](EffectList& produced) { produced.Push(new RecordingEffect(journal, "ev2")); }, false});
    EffectList list;
    Effect(list, "turn");
    journal.clear();
    EXPECT_TRUE(actions.RunEventsOnly(world.map, sender, events, list, world.player1));
    const std::string p = Name(world.player1);
    // The turn's list and each event's list are run one after the other, and each run closes with
    // its own end check, three in all. The fired set is shared by the passes, so the count goes 0,
    // 1, 2.
    EXPECT_THAT(journal,
                ElementsAre("stops? turn", "apply turn", "after turn", "end check",
                            "events at turn start " + p + " fired 0", "stops? ev1", "apply ev1", "after ev1",
                            "end check", "events at turn start " + p + " fired 1", "stops? ev2", "apply ev2",
                            "after ev2", "end check", "events at turn start " + p + " fired 2"));
}

// Two places where a refusal ends the turn start: in the turn's own list, before an event is
// evaluated (0 calls), and in the list of a fired event, after which there is no further pass (1
// call).
TEST_F(ChainRunnerTest, RunEventsOnlyAnswersFalseWhenARunFails) {
    EffectList refusedTurn;
    Effect(refusedTurn, "turn")->applyAnswer = false;
    journal.clear();
    EXPECT_FALSE(actions.RunEventsOnly(world.map, sender, events, refusedTurn, world.player1));
    EXPECT_EQ(evaluator.calls, 0);

    evaluator.script.push_back({true,
                                [this](EffectList& produced) {
                                    auto* bad = new RecordingEffect(journal, "bad");
                                    bad->applyAnswer = false;
                                    produced.Push(bad);
                                },
                                false});
    EffectList turn;
    Effect(turn, "turn");
    EXPECT_FALSE(actions.RunEventsOnly(world.map, sender, events, turn, world.player1));
    EXPECT_EQ(evaluator.calls, 1);
}

// The commands the effects send reach the sender in the order the chain applies them: the list's
// own effects, those appended while walking, the effects of fired events (inner runs, with their
// after-apply step), and the after-apply step of the list last.
TEST_F(ChainRunnerTest, CommandsReachTheSenderInChainOrder) {
    // One event fires for stack A and shows a message; with the script used up, the next
    // evaluation fires nothing and the run goes on to its after-apply steps.
    evaluator.script.push_back({true,
                                [this](EffectList& produced) {
                                    auto* popup = new RecordingEffect(journal, "event popup");
                                    popup->sends = true;
                                    produced.Push(popup);
                                },
                                false});
    EffectList list;
    RecordingEffect* move = Effect(list, "move");
    move->sends = true;
    move->appendTo = &list;
    move->append = [this] {
        auto* outcome = new RecordingEffect(journal, "appended");
        outcome->sends = true;
        return outcome;
    };
    RecordingEffect* visit = Effect(list, "visit");
    // `sends` stays off, so "visit" adds no command during the walk, and its only command comes
    // from the after-apply step.
    visit->sendsAfter = true;
    EXPECT_TRUE(Run(list, world.stackA));
    Journal commands;
    // Keeps the command lines and the end check; the rfind call with position 0 tests for a
    // prefix. What remains is the order in which clients would be sent the commands.
    std::copy_if(journal.begin(), journal.end(), std::back_inserter(commands), [](const std::string& line) {
        return line.rfind("command", 0) == 0 || line == "end check";
    });
    // "appended" precedes "event popup" because the list is walked to its end, with what was added
    // on the way, before the events. 47 is the type number of the chat command that the recording
    // effects send.
    EXPECT_THAT(commands, ElementsAre("command 47 to none refresh after 'move'",
                                      "command 47 to none refresh after 'appended'",
                                      "command 47 to none refresh after 'event popup'",
                                      "command 47 to none refresh after 'after visit'", "end check"));
}

// A file that cannot be opened gives an empty text, so the line count of the log check fails
// instead of passing unnoticed.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// An event that always fires and whose effect triggers a further evaluation would recurse without
// end: inner runs stop at 32, what was applied stays, and the event log gets one line.
TEST_F(ChainRunnerTest, InnerRunsNestAtMost32Deep) {
    kytest::TempDir dir;
    const std::string logPath = dir / "Event.log";
    // Creates the file empty and closes it at once, so the newlines counted later come from this
    // test's log.
    std::ofstream(logPath).close();
    CLogFile log(logPath.c_str());
    // Shares the fixture's host, operations and evaluator and differs in the log, so its calls
    // appear in the same journal.
    ServerActions logged(host, operations, evaluator, &log);
    int evaluations = 0;
    // The script is empty, so each evaluation ends up here. The counter goes up when the effect is
    // made, not when it is applied, which is how the event beyond the limit becomes visible.
    evaluator.fallback = [this, &evaluations] {
        return EvalStep{true,
                        [this, &evaluations](EffectList& list) {
                            auto* chained =
                                new RecordingEffect(journal, "chained " + std::to_string(++evaluations));
                            chained->addTriggers = {world.stackA};
                            list.Push(chained);
                        },
                        false};
    };
    EffectList list;
    Effect(list, "start");
    journal.clear();
    // Reaching the limit counts as a failed inner run, and the false answer travels up through the
    // open runs to this one.
    EXPECT_FALSE(logged.ExecuteEffects(world.map, sender, events, list, world.stackA, CNorvastID(), true));
    // 32 inner runs applied their event's effect; the 33rd event was evaluated, not run.
    EXPECT_EQ(evaluations, 33);
    // "start" belongs to the outer run and "chained 1" to the first inner run, so "chained n"
    // needs n levels: 32 is still applied, while 33 has been produced but its run is refused.
    // "after chained 32" and the final end check show that the runs already open are finished
    // normally.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "apply chained 32"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "apply chained 33"), 0);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "after chained 32"), 1);
    EXPECT_EQ(journal.back(), "end check");
    const std::string text = ReadWholeFile(logPath);
    // The failure passes through 32 nested runs, yet the log gets one line, not one for each
    // level.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find("32"), std::string::npos) << text;

    // The bound is per nesting, not per action: the next action runs its events again.
    evaluator.fallback = nullptr;
    EffectList next;
    Effect(next, "next");
    // With neither a script nor a fallback the evaluator reports that nothing fired, so this run
    // ends normally with the same ServerActions object that reached the limit before.
    EXPECT_TRUE(logged.ExecuteEffects(world.map, sender, events, next, world.stackA, CNorvastID(), true));
}

} // namespace
