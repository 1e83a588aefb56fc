// The 48 actions: which need the current player, which run a chain (with which trigger) or a direct
// operation, and when the scenario end is checked; then the actions of their own form.
#include "Server/ServerActions.h"
#include "Server/tests/ChainFixture.h"

#include "Protocol/CmdPlayerMsgs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace chaintest;
using ::testing::ElementsAre;

namespace {

// Own actions are skipped by the table-driven test, because their journals fit neither of the two
// common patterns; each of them has a test of its own further down.
enum class ActionRun { Chain, Direct, Own };
// Stack expects an "events for stack" line between the apply and the after line of the chain; None
// expects no such line.
enum class ActionTrig { None, Stack };

// What each action string does, written from the action table rather than from ServerActionRows.
struct ExpectedAction {
    const char* name;
    // True means that a run for any player but the current one must answer false and leave the
    // journal empty. Like the trigger, it is not read for Own rows, since the loop skips those
    // before looking at it.
    bool currentOnly;
    ActionRun run;
    ActionTrig trigger;
};

// The order is free, because rows are looked up by name. The number of entries is not: it must
// equal the size of kServerActionRows, so a new action needs an entry here as well.
const ExpectedAction kExpectedActions[] = {
    {"EndTurn", true, ActionRun::Own, ActionTrig::None},
    {"BeginTurn", false, ActionRun::Own, ActionTrig::None},
    {"BeginNewTurn", false, ActionRun::Own, ActionTrig::None},
    {"Chat", false, ActionRun::Own, ActionTrig::None},
    {"EndBattle", false, ActionRun::Chain, ActionTrig::Stack},
    {"StackMove", true, ActionRun::Chain, ActionTrig::Stack},
    {"StackEmptyMoveAllowance", false, ActionRun::Direct, ActionTrig::None},
    {"StackBattleAction", false, ActionRun::Direct, ActionTrig::None},
    {"SiteBuyItem", true, ActionRun::Direct, ActionTrig::None},
    {"SiteSellItem", true, ActionRun::Direct, ActionTrig::None},
    {"SiteBuySpell", true, ActionRun::Direct, ActionTrig::None},
    {"SiteBuyUnit", true, ActionRun::Direct, ActionTrig::None},
    {"SiteTrainUnit", true, ActionRun::Direct, ActionTrig::None},
    {"NobleAction", true, ActionRun::Chain, ActionTrig::Stack},
    {"NobleActionCancel", true, ActionRun::Chain, ActionTrig::Stack},
    {"SpellCast", true, ActionRun::Chain, ActionTrig::None},
    {"CastWandScroll", true, ActionRun::Chain, ActionTrig::None},
    {"SpellResearch", true, ActionRun::Chain, ActionTrig::None},
    {"VillageGrow", false, ActionRun::Chain, ActionTrig::None},
    {"CapitalBuildStruct", false, ActionRun::Chain, ActionTrig::None},
    {"DiploRelationPrev", false, ActionRun::Chain, ActionTrig::None},
    {"GiveResource", false, ActionRun::Chain, ActionTrig::None},
    {"ProposeTrade", false, ActionRun::Chain, ActionTrig::None},
    {"AcceptTrade", false, ActionRun::Chain, ActionTrig::None},
    {"ProposeAlliance", false, ActionRun::Chain, ActionTrig::None},
    {"AcceptAlliance", false, ActionRun::Chain, ActionTrig::None},
    {"BreakAlliance", false, ActionRun::Chain, ActionTrig::None},
    {"StackSwapUnit", false, ActionRun::Direct, ActionTrig::None},
    {"StackReorder", false, ActionRun::Direct, ActionTrig::None},
    {"StackEnrollLeader", false, ActionRun::Direct, ActionTrig::None},
    {"StackEnrollUnit", false, ActionRun::Direct, ActionTrig::None},
    {"StackDismissUnit", false, ActionRun::Direct, ActionTrig::None},
    {"StackExchangeItem", false, ActionRun::Direct, ActionTrig::None},
    {"StackEquipItem", false, ActionRun::Direct, ActionTrig::None},
    {"StackUpgLeaders", false, ActionRun::Direct, ActionTrig::None},
    {"StackUsePotion", false, ActionRun::Direct, ActionTrig::None},
    {"StackHealUnit", false, ActionRun::Direct, ActionTrig::None},
    {"StackReviveUnit", false, ActionRun::Direct, ActionTrig::None},
    {"StackChangeLeaderName", false, ActionRun::Direct, ActionTrig::None},
    {"StackDismissLeader", false, ActionRun::Direct, ActionTrig::None},
    {"ForceDynLevelUnit", false, ActionRun::Direct, ActionTrig::None},
    {"StackChangeOrder", false, ActionRun::Direct, ActionTrig::None},
    {"DropBag", false, ActionRun::Chain, ActionTrig::Stack},
    {"CloseBag", false, ActionRun::Direct, ActionTrig::None},
    {"LeaderDropRod", true, ActionRun::Chain, ActionTrig::Stack},
    {"RequestPaperdoll", false, ActionRun::Chain, ActionTrig::Stack},
    {"AiCheatUnitXP", false, ActionRun::Direct, ActionTrig::None},
    {"AiCheatResource", false, ActionRun::Direct, ActionTrig::None},
};

// The doubles all write to one journal, so a test can check the order of steps across host,
// operations and evaluator, not just that each step happened. Tests clear the journal before the
// call they examine.
class ServerActionsTest : public ::testing::Test {
protected:
    ServerActionsTest()
        : sender(journal), evaluator(journal), host(journal, world.map, sender), operations(journal),
          actions(host, operations, evaluator, nullptr) {
        // Player1 holds the turn in every test unless it says otherwise, so player2 serves as the
        // player acting out of turn.
        host.hasCurrent = true;
        host.current = world.player1;
        // The default builder puts one effect in the list, which shows up as "stops? built",
        // "apply built" and "after built". The effect is created inside the lambda, so each build
        // gets a fresh one.
        operations.effects = [this](EffectList& list) { list.Push(new RecordingEffect(journal, "built")); };
    }
    // The stack is what the Stack trigger is expected to name, and the target is the player a chat
    // line goes to.
    ServerActionArgs Args(const CNorvastID& player) const {
        ServerActionArgs args;
        args.player = player;
        args.stack = world.stackA;
        args.target = world.player2;
        return args;
    }
    // Looks the row up by its text rather than by id, so the expectations stay independent of the
    // enum. The std::string makes the comparison one of characters, not of pointers.
    static const ServerActionRow& Row(const char* name) {
        const auto* row =
            std::find_if(kServerActionRows.begin(), kServerActionRows.end(),
                         [name](const ServerActionRow& r) { return std::string(r.name) == name; });
        EXPECT_NE(row, kServerActionRows.end()) << name;
        return *row;
    }

    // Members are constructed in the order of declaration: journal and world must stay ahead of
    // the doubles that receive them, and actions must stay last because it is given host,
    // operations and evaluator.
    Journal journal;
    ChainWorld world;
    RecordingSender sender;
    ScriptedEvaluator evaluator;
    RecordingHost host;
    RecordingOperations operations;
    ServerActions actions;
};

TEST_F(ServerActionsTest, EveryActionStringHasItsRowOnce) {
    // With sizes equal, names unique in the rows and every expected name found, neither table can
    // hold a name that the other lacks.
    ASSERT_EQ(kServerActionRows.size(), std::size(kExpectedActions));
    std::set<std::string> names;
    for (size_t i = 0; i < kServerActionRows.size(); ++i) {
        // The ids must count up from 0 in row order, so inserting an enumerator means inserting
        // its row at the same position.
        EXPECT_EQ(static_cast<size_t>(kServerActionRows[i].id), i);
        names.insert(kServerActionRows[i].name);
    }
    // The set drops repeats, so a name used by two rows would make it smaller than the table.
    EXPECT_EQ(names.size(), kServerActionRows.size());
    for (const ExpectedAction& e : kExpectedActions)
        EXPECT_EQ(names.count(e.name), 1u) << e.name;
}

// Every chain and direct action: refused outside the player's turn when it must be the current
// player's, else the builder's list runs with the trigger of its row and the end check, or the
// direct operation runs followed by the end check.
TEST_F(ServerActionsTest, CurrentPlayerRuleChainOrDirectAndEndCheck) {
    for (const ExpectedAction& e : kExpectedActions) {
        if (e.run == ActionRun::Own) continue;
        SCOPED_TRACE(e.name);
        const ServerActionRow& row = Row(e.name);

        journal.clear();
        // Player2 is not the current player. Where the action is open to everyone only some
        // journal entry is asked for here, as the exact steps are compared in the second run.
        const bool other = actions.Run(row.id, Args(world.player2));
        if (e.currentOnly) {
            EXPECT_FALSE(other);
            EXPECT_TRUE(journal.empty());
        } else {
            EXPECT_FALSE(journal.empty());
        }

        // The first run has left its lines behind for actions open to everyone, and the
        // comparisons below are exact.
        journal.clear();
        operations.buildAnswer = true;
        operations.directAnswer = true;
        EXPECT_TRUE(actions.Run(row.id, Args(world.player1)));
        const std::string p1 = Name(world.player1);
        if (e.run == ActionRun::Direct) {
            EXPECT_THAT(journal, ElementsAre(std::string("direct ") + e.name, "end check"));
            continue;
        }
        // Only StackMove names the stack as the one playing; EndBattle, for example, expects
        // "playing none" with the same stackA as trigger. "fired 0" holds because no events are
        // scripted.
        const std::string evaluation =
            e.trigger == ActionTrig::Stack
                ? "events for stack " + Name(world.stackA) + " playing " +
                      (row.id == ServerActionId::StackMove ? Name(world.stackA) : "none") + " fired 0"
                : "";
        // A chain without trigger, such as SpellCast, gives five lines: build, stops, apply, after
        // and end check. With a stack trigger the evaluation makes it six, placed after apply and
        // before after.
        Journal expected = {std::string("build ") + e.name + " " + p1, "stops? built", "apply built"};
        if (!evaluation.empty()) expected.push_back(evaluation);
        expected.insert(expected.end(), {"after built", "end check"});
        EXPECT_EQ(journal, expected);
    }
}

// A chain action answers its builder's answer and runs the list anyway; an action whose builder
// produced nothing checks no end.
TEST_F(ServerActionsTest, ChainAnswersTheBuilderAndRunsItsListAnyway) {
    // The builder answers false but still fills the list, so the false result and the applied
    // effect appear together.
    operations.buildAnswer = false;
    journal.clear();
    EXPECT_FALSE(actions.SpellCast(Args(world.player1)));
    EXPECT_THAT(journal, ElementsAre("build SpellCast " + Name(world.player1), "stops? built", "apply built",
                                     "after built", "end check"));

    operations.buildAnswer = true;
    // The reverse case: the builder agrees and the effect fails to apply. The action still answers
    // true, so the result does not tell whether the effects took hold.
    operations.effects = [this](EffectList& list) {
        auto* refused = new RecordingEffect(journal, "refused");
        refused->applyAnswer = false;
        list.Push(refused);
    };
    EXPECT_TRUE(actions.VillageGrow(Args(world.player1)));

    // Without a callback the list stays empty: the journal ends at the build line, with no end
    // check, while the builder's true is still returned.
    operations.effects = nullptr;
    journal.clear();
    EXPECT_TRUE(actions.GiveResource(Args(world.player1)));
    EXPECT_THAT(journal, ElementsAre("build GiveResource " + Name(world.player1)));
}

TEST_F(ServerActionsTest, DirectAnswersItsOperation) {
    operations.directAnswer = false;
    journal.clear();
    // StackSwapUnit is open to everyone, so player2 reaches the operation; the false is the
    // operation's own, and the end check follows even then.
    EXPECT_FALSE(actions.StackSwapUnit(Args(world.player2)));
    EXPECT_THAT(journal, ElementsAre("direct StackSwapUnit", "end check"));
}

TEST_F(ServerActionsTest, NoCurrentPlayerRefusesCurrentPlayerActions) {
    // host.current still holds player1, so this shows that the flag decides and not the leftover
    // id. The empty id must not count as current either.
    host.hasCurrent = false;
    EXPECT_FALSE(actions.IsCurrentPlayer(world.player1));
    EXPECT_FALSE(actions.IsCurrentPlayer(CNorvastID()));
    journal.clear();
    // One direct action and one of its own form, to show that both go through the same refusal.
    EXPECT_FALSE(actions.SiteBuyItem(Args(world.player1)));
    EXPECT_FALSE(actions.EndTurn(Args(world.player1)));
    EXPECT_TRUE(journal.empty());
}

// "LeaderDropRod" is for the player whose turn it is alone, and builds for him; "DropBag" builds for
// the acting player in anyone's turn.
TEST_F(ServerActionsTest, DropRodOnlyInTheTurnBuildsForTheCurrentPlayer) {
    journal.clear();
    EXPECT_FALSE(actions.LeaderDropRod(Args(world.player2)));
    EXPECT_TRUE(journal.empty());
    actions.LeaderDropRod(Args(world.player1));
    // Only the first line matters here, as it names the player the builder was given; the rest of
    // the chain is covered by the table-driven test.
    EXPECT_EQ(journal.front(), "build LeaderDropRod " + Name(world.player1));
    journal.clear();
    actions.DropBag(Args(world.player2));
    EXPECT_EQ(journal.front(), "build DropBag " + Name(world.player2));
}

TEST_F(ServerActionsTest, EndTurnRunsTheLogicThenTheEndCheck) {
    host.endTurnAnswer = false;
    journal.clear();
    // The false comes from the host's end-turn logic, and the end check runs regardless.
    EXPECT_FALSE(actions.EndTurn(Args(world.player1)));
    EXPECT_THAT(journal, ElementsAre("logic end turn", "end check"));
    journal.clear();
    // This is false as well, but for another reason: player2 is refused before the logic runs,
    // which only the empty journal reveals.
    EXPECT_FALSE(actions.EndTurn(Args(world.player2)));
    EXPECT_TRUE(journal.empty());
}

TEST_F(ServerActionsTest, BeginTurnEvaluatesThePlayersEventsWithoutATrigger) {
    journal.clear();
    // Player2 may begin a turn while the host still has player1 as current. The turn-start events
    // come last, after the chain and its end check.
    EXPECT_TRUE(actions.BeginTurn(Args(world.player2)));
    const std::string p2 = Name(world.player2);
    EXPECT_THAT(journal, ElementsAre("build BeginTurn " + p2, "stops? built", "apply built", "after built",
                                     "end check", "events at turn start " + p2 + " fired 0"));
}

// On game turn 1 the new-turn effects are only applied; later they run as a chain without trigger.
TEST_F(ServerActionsTest, NewTurnEffectsFireEventsOnlyFromTurnTwo) {
    operations.effects = [this](EffectList& list) {
        auto* regen = new RecordingEffect(journal, "regen");
        // The effect adds stackB as a trigger while being applied, so any event evaluation becomes
        // visible in the journal. Without it the two turns would differ only in the end check.
        regen->addTriggers = {world.stackB};
        list.Push(regen);
    };
    world.SetTurn(1);
    journal.clear();
    // Empty arguments suffice, since the new turn belongs to no single player; the builder
    // therefore records "none".
    EXPECT_TRUE(actions.BeginNewTurn(ServerActionArgs()));
    EXPECT_THAT(journal,
                ElementsAre("build BeginNewTurn none", "stops? regen", "apply regen", "after regen"));

    // The same effect now brings an evaluation for stackB between apply and after, and the end
    // check, both of which are absent on turn 1.
    world.SetTurn(2);
    journal.clear();
    EXPECT_TRUE(actions.BeginNewTurn(ServerActionArgs()));
    EXPECT_THAT(journal, ElementsAre("build BeginNewTurn none", "stops? regen", "apply regen",
                                     "events for stack " + Name(world.stackB) + " playing none fired 0",
                                     "after regen", "end check"));
}

TEST_F(ServerActionsTest, ChatGoesToTheAddressedPlayerThenTheEndCheck) {
    ServerActionArgs args = Args(world.player1);
    args.text = "hello";
    journal.clear();
    EXPECT_TRUE(actions.Chat(args));
    // The message goes to args.target, player2, not back to the speaker. The type number is taken
    // from CCmdChatMsg, so the expectation follows that constant.
    EXPECT_THAT(journal, ElementsAre("command " + std::to_string(CCmdChatMsg::kType) + " to " +
                                         Name(world.player2) + " refresh after 'hello'",
                                     "end check"));
    // A speaker who is no player of the scenario says nothing.
    args.player = world.stackA;
    journal.clear();
    // The refusal comes before anything is sent, and the end check is left out too.
    EXPECT_FALSE(actions.Chat(args));
    EXPECT_TRUE(journal.empty());
}

} // namespace
