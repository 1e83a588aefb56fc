// Stacks created and removed, and the effects on single units and on orders, played on the sample
// scenario: what each changes in the model, which commands go out, and the ends of their rules.
#include "Server/CEffectCreateStack.h"
#include "Server/CEffectKillStack.h"
#include "Server/CEffectUnitChanges.h"
#include "Server/tests/EffectTextFixture.h"

#include "GlobalData/IUsUnit.h"
#include "KyBase/KyRandom.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorStackDestroyed.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorSpellEffects.h"
#include "ScenLib/CTurnSummary.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/UnitVisitors.h"
#include "TestSupport/KyTestWorld/KyAllOrNothing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

using namespace effecttest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Runs effects that create, kill, hurt, order, shuffle and modify stacks against the sample
// scenario's map, then compares the model, the sender's recorded lines and sometimes the triggers
// with what the rules demand. Each test builds an effect, calls Apply with the shared map, sender
// and trigger list, and looks objects up again by id, because an effect may have removed them.
// Every Apply here is expected to return true, even when the effect does nothing, so the proof
// lies in the state and the lines and not in the result. Lines, triggers and map changes pile up
// within a test, so a test that applies several effects clears what it is about to check.
class StackUnitEffectsTest : public EffectWorldTest {
protected:
    // A stack made by the effect; the triggers it appended are kept in `triggers`.
    std::unique_ptr<CEffectCreateStack> Creation(int owner, const CKyPoint& cell, const LOrderCategory& order,
                                                 const CNorvastID& target, const CNorvastID& stackTemplate,
                                                 bool quiet = false) {
        // The index in this array is the unit's place in the group: soldier at 0, archer at 1,
        // leader at 2, and nobody at 3 to 5. The leader's type is also passed on its own below,
        // and the first test relies on its standing at place 2.
        const CEffectCreateStack::UnitTypes units = {IdOf(kHumanSoldier), IdOf(kHumanArcher),
                                                     IdOf(kHumanLeader),  CNorvastID(),
                                                     CNorvastID(),        CNorvastID()};
        return std::make_unique<CEffectCreateStack>(Player(owner), SubRaceOf(owner), IdOf(kHumanLeader),
                                                    units, stackTemplate, target, order, cell, "Aldric", 5,
                                                    quiet);
    }
    // Looks the stack up afresh on each call and gives null once it is gone, which is how the
    // tests see a removal. Fetch it again after an Apply instead of keeping the pointer.
    const CNorStack* Stack(const CNorvastID& id) { return GetStack(&Map(), id); }
    // Goes by place in the group, not by order in the unit list, so an empty place before a unit
    // doesn't shift the result. Gives null if the stack itself is gone.
    const CNorUnit* UnitAt(const CNorvastID& stack, int32_t place) {
        const CNorStack* s = Stack(stack);
        return s ? GetUnit(&Map(), s->GetGroup().GetUnitIdByPosition(place)) : nullptr;
    }

    // Apply appends here and nothing in this class empties it, so a test that checks the exact
    // content after a second Apply has to clear it first.
    EffectTriggerList triggers;
};

TEST_F(StackUnitEffectsTest, CreatedStackStandsWithItsUnitsOwnerOrderAndTemplate) {
    const CKyPoint wanted(20, 4);
    // Worked out before the effect runs, because afterwards the new stack itself occupies the
    // cell. The effect is given only the wanted cell and has to arrive at this one by itself.
    const CKyPoint cell = FreeCellFrom(wanted, kHumanLeader);
    const CNorvastID muster = TemplateNamed("Valere muster");
    ASSERT_FALSE(muster.IsEmpty());
    // Reading the next free stack id beforehand is what lets the test find the new stack, as Apply
    // doesn't return its id. Nothing may create another stack between this line and Apply.
    const CNorvastID id = Map().GetNextId(kIdTypeStack);
    // Has to be on before Apply, since the last checks look for the entry that the creation leaves
    // in the turn summary.
    sender.summaryOn = true;

    EXPECT_TRUE(
        Creation(1, wanted, LOrderCategory::L_STAND, CNorvastID(), muster)->Apply(Map(), sender, triggers));

    const CNorStack* stack = Stack(id);
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->GetPosition(), cell);
    EXPECT_EQ(stack->GetOwner(), Player(1));
    EXPECT_EQ(stack->GetSubRace(), SubRaceOf(1));
    EXPECT_EQ(stack->GetOrder(), LOrderCategory::L_STAND);
    EXPECT_EQ(stack->GetFacing(), 5);
    EXPECT_EQ(stack->GetSourceTemplate(), muster);
    EXPECT_THAT(triggers, ElementsAre(id));
    // The leader moved to its position among the unit types; the others took theirs.
    EXPECT_EQ(stack->GetGroup().GetUnitPosition(stack->GetLeader()), 2);
    ASSERT_NE(UnitAt(id, 0), nullptr);
    ASSERT_NE(UnitAt(id, 1), nullptr);
    EXPECT_EQ(UnitAt(id, 0)->GetTypeId(), IdOf(kHumanSoldier));
    EXPECT_EQ(UnitAt(id, 1)->GetTypeId(), IdOf(kHumanArcher));
    EXPECT_STREQ(UnitAt(id, 2)->GetName(), "Aldric");
    // Dressed from the template: its modifiers on places 0 and 2, hit points up to the new maximum.
    EXPECT_TRUE(UnitAt(id, 0)->HasModifier(IdOf(kStoneskin)));
    EXPECT_FALSE(UnitAt(id, 1)->HasModifier(IdOf(kStoneskin)));
    EXPECT_TRUE(UnitAt(id, 2)->HasModifier(IdOf(kStoneskin)));
    for (int place : {0, 1, 2})
        EXPECT_EQ(UnitAt(id, place)->GetHitPoints(), UnitAt(id, place)->GetHitPointMax()) << place;
    // The soldier's maximum has to exceed the base value of its type, which shows that the
    // template's modifier counts in the maximum. Together with the loop above, it also shows that
    // the hit points were filled up after the modifier was put on, not before.
    EXPECT_GT(UnitAt(id, 0)->GetHitPointMax(),
              QueryIUsSoldier(FindGlobalUnitType(IdOf(kHumanSoldier)))->GetHitPoints());

    // The order of the lines matters: the refresh goes out first, then the new stack is announced
    // to the clients, and only then is its owner told of the action on it. The id and the cell
    // come from the values predicted before Apply.
    EXPECT_THAT(sender.lines, ElementsAre("refresh",
                                          "CreateStack: " + IdText(id) + " owner " + IdText(Player(1)) +
                                              " leader " + std::string(kHumanLeader) +
                                              " race L_HUMAN facing 5 at " + CellText(cell) + " shown",
                                          "StackAction to " + IdText(Player(1)) + ": " + IdText(id) + " 1"));
    const CTurnSummary* summary = GetTurnSummary(&Map());
    ASSERT_NE(summary, nullptr);
    ASSERT_FALSE(summary->GetEntries().empty());
    EXPECT_EQ(summary->GetEntries().back().type, CTurnSummaryEntry::kCreatedStack);
    EXPECT_EQ(summary->GetEntries().back().createdStack, id);
}

TEST_F(StackUnitEffectsTest, RefusedOrderFallsBackByOrderAndOwner) {
    // One id serves all rows as the target. It names no object in the scenario, so an order that
    // needs its target can't be kept.
    const CNorvastID gone = CNorvastID::FromString("S001KC0fff");
    // An attack falls back to L_BEZERK whoever owns the stack, while securing a town falls back by
    // owner: L_NORMAL for player 1, L_ROAM for the neutral player 3. The last row shows that a
    // neutral stack doesn't keep L_NORMAL either, but roams.
    struct Case {
        const char* what;
        int owner;
        LOrderCategory order;
        LOrderCategory expected;
    } cases[] = {
        {"an attack on a stack that is gone", 1, LOrderCategory::L_ATTACK_STACK, LOrderCategory::L_BEZERK},
        {"a neutral attack on a stack that is gone", 3, LOrderCategory::L_ATTACK_STACK,
         LOrderCategory::L_BEZERK},
        {"securing a town that is gone, a player's stack", 1, LOrderCategory::L_SECURE_CITY,
         LOrderCategory::L_NORMAL},
        {"securing a town that is gone, a neutral stack", 3, LOrderCategory::L_SECURE_CITY,
         LOrderCategory::L_ROAM},
        {"the normal order for a neutral stack", 3, LOrderCategory::L_NORMAL, LOrderCategory::L_ROAM},
    };
    // The map isn't reset between rows, so each pass adds one more stack near the same wanted
    // cell, and the next id has to be read again every time. The position is left unchecked for
    // that reason.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CNorvastID id = Map().GetNextId(kIdTypeStack);
        EXPECT_TRUE(
            Creation(c.owner, CKyPoint(20, 4), c.order, gone, CNorvastID())->Apply(Map(), sender, triggers));
        ASSERT_NE(Stack(id), nullptr);
        EXPECT_EQ(Stack(id)->GetOrder(), c.expected);
        // The fallback order must not carry the dead target along, whichever order was chosen.
        EXPECT_TRUE(Stack(id)->GetOrderTarget().IsEmpty());
    }
}

TEST_F(StackUnitEffectsTest, QuietCreationSendsNoRefreshAndNoWhereMeansNothing) {
    const CNorvastID id = Map().GetNextId(kIdTypeStack);
    EXPECT_TRUE(Creation(1, CKyPoint(20, 4), LOrderCategory::L_NORMAL, CNorvastID(), CNorvastID(), true)
                    ->Apply(Map(), sender, triggers));
    // One line fewer than the three of a normal creation: the refresh is missing, and the
    // announcement comes first, ending in \"quiet\" where the other ends in \"shown\". The size is
    // asserted because the next line reads the first element.
    ASSERT_EQ(sender.lines.size(), 2u);
    EXPECT_THAT(sender.lines[0], ::testing::EndsWith(" quiet"));
    EXPECT_NE(Stack(id), nullptr);

    // Off the map there is no cell to take: nothing happens.
    sender.lines.clear();
    triggers.clear();
    // The creation above has already added objects to the map, so the added set has to be emptied
    // for the last check to speak of the second creation alone.
    ScenarioMap().ResetChanges();
    EXPECT_TRUE(Creation(1, CKyPoint(-1, -1), LOrderCategory::L_NORMAL, CNorvastID(), CNorvastID())
                    ->Apply(Map(), sender, triggers));
    EXPECT_THAT(sender.lines, IsEmpty());
    EXPECT_THAT(triggers, IsEmpty());
    EXPECT_THAT(ScenarioMap().GetAddedSet(), IsEmpty());
}

// A creation the model refuses stops there: no stack is announced that does not exist.
TEST_F(StackUnitEffectsTest, RefusedCreationAnnouncesNothing) {
    // The id that the stack would have had. Looking it up in the fixture's own map afterwards
    // shows that the refused creation left nothing behind under it.
    const CNorvastID id = Map().GetNextId(kIdTypeStack);
    kytest::CRefusingMap refusing(Map(), 1);
    // The refusal isn't reported as a failure: Apply still returns true, and only the missing
    // stack, lines and triggers tell it apart from a success.
    EXPECT_TRUE(Creation(1, CKyPoint(20, 4), LOrderCategory::L_NORMAL, CNorvastID(), CNorvastID())
                    ->Apply(refusing, sender, triggers));
    EXPECT_EQ(Stack(id), nullptr);
    EXPECT_THAT(sender.lines, IsEmpty());
    EXPECT_THAT(triggers, IsEmpty());
}

TEST_F(StackUnitEffectsTest, KillByAPlayerHandsOverItemsRecordsAndDropsAssistOrders) {
    const CNorvastID heretic = StackAt(CKyPoint(33, 24));
    ASSERT_FALSE(heretic.IsEmpty());
    // A human stack as the killer: a player's kill.
    const CNorvastID human = StackAt(CKyPoint(14, 12));
    ASSERT_FALSE(human.IsEmpty());
    // Copied by value before the kill, since the inventory goes away with its stack. The cell is
    // read beforehand for the same reason.
    const KyVector<CNorvastID> items = Stack(heretic)->GetInventory().GetItems();
    ASSERT_FALSE(items.empty());
    // Another heretic stack assists the doomed one.
    const CNorvastID helper = StackAt(CKyPoint(38, 12));
    ASSERT_FALSE(helper.IsEmpty());
    // Gives the helper an order aimed at the doomed stack, so that the kill has a reference to
    // clean up.
    ASSERT_TRUE(
        VisitorChangeStackOrder(helper, LOrderCategory::L_ASSIST, heretic, true, &Map(), kVisitorApply));
    const CKyPoint cell = Stack(heretic)->GetPosition();

    CEffectKillStack kill(human, Player(1), heretic, false, false);
    EXPECT_TRUE(kill.Apply(Map(), sender, triggers));

    EXPECT_EQ(Stack(heretic), nullptr);
    const KyVector<CNorvastID>& taken = Stack(human)->GetInventory().GetItems();
    for (const CNorvastID& item : items)
        EXPECT_NE(std::find(taken.begin(), taken.end(), item), taken.end());
    // Only the target is dropped. The helper's AI order still reads L_ASSIST, now with an empty
    // target, so code that reads this order has to cope with an assist that points at nobody.
    EXPECT_EQ(Stack(helper)->GetAiOrder(), LOrderCategory::L_ASSIST);
    EXPECT_TRUE(Stack(helper)->GetAiOrderTarget().IsEmpty());
    // Exactly one trigger is added and it is the empty id, not that of the killed stack or its
    // killer.
    EXPECT_THAT(triggers, ElementsAre(CNorvastID()));
    bool recorded = false;
    for (iterator_omap walk(&Map(), kIdTypeStackDestroyed); !walk.IsEnd(); walk.Next())
        if (const auto* record = dynamic_cast<const CNorStackDestroyed*>(walk.GetObject()))
            for (const CStackDestroyedEntry& entry : record->GetEntries())
                recorded = recorded || (entry.stack == heretic && entry.killer == Player(1));
    EXPECT_TRUE(recorded);
    // The destruction is told first, and the items are then announced to the killer's player
    // alone. The same kill done quietly sends only the first line, as the next test shows.
    ASSERT_EQ(sender.lines.size(), 2u);
    EXPECT_EQ(sender.lines[0],
              "StackDestroyed: " + IdText(heretic) + " at " + CellText(cell) + " by a player");
    EXPECT_THAT(sender.lines[1], ::testing::StartsWith("GiveItem to " + IdText(Player(1)) + ": "));
}

TEST_F(StackUnitEffectsTest, KillMessagesByKillerAndQuietness) {
    // Each row expects a single line, so none announces items. The StackIllusion message needs
    // both an illusion and a player as killer: the same illusion killed by a neutral gives an
    // ordinary StackDestroyed.
    struct Case {
        const char* what;
        bool illusion;
        int killerOwner; // 0: no killer
        bool quiet;
        const char* expectedStart;
        size_t lines;
    } cases[] = {
        {"an event's kill", false, 0, false, "StackDestroyed: ", 1},
        {"a neutral's kill keeps the items unannounced", false, 3, false, "StackDestroyed: ", 1},
        {"a quiet kill by a player", false, 1, true, "StackDestroyed: ", 1},
        {"an illusion killed by a player", true, 1, false, "StackIllusion: ", 1},
        {"an illusion killed by a neutral", true, 3, false, "StackDestroyed: ", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Sets the scenario up again for each row, because the preceding row may have killed the
        // stack at (33, 24) that this one needs as its victim.
        SetUp();
        sender.lines.clear();
        CNorvastID victim = StackAt(CKyPoint(33, 24));
        if (c.illusion) {
            victim = kytest::CreateStackFrom(&Map(), kIllusionLeader, CKyPoint(30, 20));
            // Hands the illusion to player 2, so that it belongs to neither of the killers used
            // here, players 1 and 3. The next line makes sure the leader really counts as an
            // illusion, or the row would test an ordinary kill.
            ASSERT_TRUE(VisitorChangeStackOwner(victim, Player(2), SubRaceOf(2), &Map(), kVisitorApply));
            ASSERT_TRUE(Stack(victim)->IsLeaderIllusion(&Map()));
        }
        const CNorvastID killer = c.killerOwner == 1
                                      ? StackAt(CKyPoint(14, 12))
                                      : (c.killerOwner == 3 ? StackAt(CKyPoint(19, 30)) : CNorvastID());
        CEffectKillStack kill(killer, c.killerOwner ? Player(c.killerOwner) : CNorvastID(), victim, c.quiet,
                              false);
        EXPECT_TRUE(kill.Apply(Map(), sender, triggers));
        EXPECT_EQ(Stack(victim), nullptr);
        ASSERT_EQ(sender.lines.size(), c.lines) << ::testing::PrintToString(sender.lines);
        EXPECT_THAT(sender.lines[0], ::testing::StartsWith(c.expectedStart));
        if (c.quiet) EXPECT_THAT(sender.lines[0], ::testing::EndsWith(" quietly"));
        // The illusion message names the killing stack, unlike the ordinary one, which in the test
        // above says only \"by a player\".
        if (c.illusion && c.killerOwner == 1)
            EXPECT_EQ(sender.lines[0], "StackIllusion: " + IdText(victim) + " by " + IdText(killer));
    }
}

TEST_F(StackUnitEffectsTest, VerifiedKillOnlyWhenNoUnitStands) {
    const CNorvastID victim = StackAt(CKyPoint(33, 24));
    // The same effect object is applied twice, so the check for living units has to happen in
    // Apply and not when the effect is made.
    CEffectKillStackVerified kill(CNorvastID(), CNorvastID(), victim, false, false);
    EXPECT_TRUE(kill.Apply(Map(), sender, triggers));
    EXPECT_NE(Stack(victim), nullptr);
    EXPECT_THAT(sender.lines, IsEmpty());

    // The visitor adds its amount, so a large negative one brings every unit down. The stack
    // itself stays in the map with its fallen units until the effect removes it.
    for (const CNorvastID& unit : Stack(victim)->GetGroup().GetUnits())
        ASSERT_TRUE(VisitorChangeUnitHP(unit, -10000, &Map(), kVisitorApply));
    EXPECT_TRUE(kill.Apply(Map(), sender, triggers));
    EXPECT_EQ(Stack(victim), nullptr);
    ASSERT_EQ(sender.lines.size(), 1u);
}

TEST_F(StackUnitEffectsTest, HitPointsChangeWithinLimitsAndNeverRevive) {
    const CNorvastID stack = StackAt(CKyPoint(33, 24));
    const CNorvastID unitId = Stack(stack)->GetGroup().GetUnitIdByIndex(1);
    const int32_t max = GetUnit(&Map(), unitId)->GetHitPointMax();
    // The amount is damage: a positive one takes hit points and a negative one heals, the reverse
    // of VisitorChangeUnitHP above. The steps build on each other, so their order matters. With a
    // maximum of 50 the unit would go 40, 45, 50, 0, 0: healing by 1000 stops at the maximum,
    // damage of 1000 stops at zero, and healing by 20 doesn't bring a fallen unit back.
    struct Step {
        int32_t amount;
        bool refresh;
        int32_t expected;
    } steps[] = {
        {10, true, max - 10}, {-5, false, max - 5}, {-1000, false, max}, {1000, true, 0}, {-20, false, 0}};
    for (const Step& s : steps) {
        sender.lines.clear();
        CEffectChangeHP change(unitId, s.amount, s.refresh);
        EXPECT_TRUE(change.Apply(Map(), sender, triggers));
        EXPECT_EQ(GetUnit(&Map(), unitId)->GetHitPoints(), s.expected) << s.amount;
        EXPECT_EQ(sender.lines, s.refresh ? Lines{"refresh"} : Lines{});
    }
}

TEST_F(StackUnitEffectsTest, OrdersOfStacksAndTemplatesWithNeutralRules) {
    const CNorvastID human = StackAt(CKyPoint(14, 12));
    const CNorvastID neutral = StackAt(CKyPoint(19, 30));
    const CNorvastID town = FortificationAt(CKyPoint(10, 2));
    // A neutral stack refused its order stands here, whereas a newly created one roams. In the
    // third row the town exists, so it is the neutral owner and not a missing target that turns
    // the order down, and the target goes with it.
    struct Case {
        const char* what;
        CNorvastID stack;
        LOrderCategory order;
        CNorvastID target;
        LOrderCategory expected;
        bool keepsTarget;
    } cases[] = {
        {"a player's stack stands", human, LOrderCategory::L_STAND, CNorvastID(), LOrderCategory::L_STAND,
         true},
        {"a neutral stack told to act normally stands", neutral, LOrderCategory::L_NORMAL, CNorvastID(),
         LOrderCategory::L_STAND, true},
        {"a neutral stack told to secure a town stands without target", neutral,
         LOrderCategory::L_SECURE_CITY, town, LOrderCategory::L_STAND, false},
        {"a player's stack secures a town", human, LOrderCategory::L_SECURE_CITY, town,
         LOrderCategory::L_SECURE_CITY, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sender.lines.clear();
        CEffectChangeOrder change(c.stack, c.order, c.target, false);
        EXPECT_TRUE(change.Apply(Map(), sender, triggers));
        EXPECT_EQ(Stack(c.stack)->GetOrder(), c.expected);
        const CNorvastID target = c.keepsTarget ? c.target : CNorvastID();
        EXPECT_EQ(Stack(c.stack)->GetOrderTarget(), target);
        // The message carries the order and target that came out, not those asked for: the neutral
        // stack sent to a town is announced with L_STAND and an empty id. Here the refresh follows
        // the message, while in a creation it goes ahead of it.
        EXPECT_THAT(sender.lines, ElementsAre("ChangeOrder: " + IdText(c.stack) + " " + c.expected.GetText() +
                                                  " " + IdText(target),
                                              "refresh"));
    }
    // A target that is gone: nothing at all.
    sender.lines.clear();
    // A missing target is treated differently from a creation, which picks another order and goes
    // on. Here the whole change is dropped, without even a refresh.
    CEffectChangeOrder stale(human, LOrderCategory::L_SECURE_CITY, CNorvastID::FromString("S001FT0fff"),
                             false);
    EXPECT_TRUE(stale.Apply(Map(), sender, triggers));
    EXPECT_THAT(sender.lines, IsEmpty());
}

// The misfit draws its five swaps from the game's generator whatever the group holds, and moves
// the group's units among its places without losing or adding one.
TEST_F(StackUnitEffectsTest, MisfitShufflesWithFiveDrawsAndKeepsTheUnits) {
    const CNorvastID stack = kytest::CreateStackFrom(&Map(), kHumanLeader, CKyPoint(20, 4));
    ASSERT_FALSE(kytest::AddUnitAt(&Map(), stack, kHumanSoldier, 3).IsEmpty());
    ASSERT_FALSE(kytest::AddUnitAt(&Map(), stack, kHumanArcher, 4).IsEmpty());
    // A copy, not a reference: the places before the shuffle are needed at the end, when the live
    // group has already changed.
    const CNorUnitGroup initial = Stack(stack)->GetGroup();
    ASSERT_EQ(initial.GetUnitCount(), 3);
    uint32_t index = 0;
    std::array<uint32_t, kR250Words> words{};
    // Keeps the generator's whole state, so that the expected run and the effect's run can both
    // start from the same point.
    GetRandomState(&index, words.data());
    auto restart = [&] { ASSERT_TRUE(SetRandomState(index, words.data())); };
    // Gives the value that comes up after the stated number of draws. For 5 it draws with the
    // ranges 1, 2, 3, 4 and 5 and returns the sixth value; for 0 it returns the very first.
    // Comparing that value with the next one after the effect reveals how many draws the effect
    // took, without watching them.
    auto drawsAfter = [&](int draws) {
        restart();
        for (uint32_t i = 1; i <= static_cast<uint32_t>(draws); ++i)
            RandomUniform(i);
        return RandomUniform(1000000);
    };
    // The refresh flag also stands for the number of draws expected: five with a refresh for a
    // real group, none without one for a player's id, which has no group.
    struct Case {
        const char* what;
        CNorvastID holder;
        bool refresh;
    } cases[] = {{"a stack of three", stack, true}, {"no group at all", Player(1), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sender.lines.clear();
        // This itself uses up draws, so the state has to be put back once more before the effect
        // runs. Without that restart the effect would begin further along and the comparison would
        // fail.
        const uint32_t expectedNext = drawsAfter(c.refresh ? 5 : 0);
        restart();
        CEffectMisfit misfit(c.holder);
        EXPECT_TRUE(misfit.Apply(Map(), sender, triggers));
        EXPECT_EQ(sender.lines, c.refresh ? Lines{"refresh"} : Lines{});
        EXPECT_EQ(RandomUniform(1000000), expectedNext);
    }
    const CNorUnitGroup& group = Stack(stack)->GetGroup();
    EXPECT_EQ(group.GetUnitCount(), 3);
    bool moved = false;
    // Every unit has to be present still, and at least one has to stand elsewhere. Only the first
    // case can have moved them, since the second was applied to an id without a group.
    for (const CNorvastID& unit : initial.GetUnits()) {
        EXPECT_TRUE(group.HasUnit(unit));
        moved = moved || group.GetUnitPosition(unit) != initial.GetUnitPosition(unit);
    }
    EXPECT_TRUE(moved);
}

// A spell's modifier lands on the unit as a timed effect; one that slows the leader also brings the
// stack's movement points down to its new movement.
TEST_F(StackUnitEffectsTest, SpellModifiersAndTheMovementTheyLeave) {
    const CNorvastID stack = StackAt(CKyPoint(33, 24));
    const CNorvastID leader = Stack(stack)->GetLeader();
    const CNorvastID spell = IdOf("G000SS0005");
    const CNorSpellEffects* effects = GetSpellEffects(&Map());
    ASSERT_NE(effects, nullptr);

    EXPECT_TRUE(
        CEffectModifier(Player(1), leader, IdOf(kStoneskin), spell, 5).Apply(Map(), sender, triggers));
    EXPECT_TRUE(GetUnit(&Map(), leader)->HasModifier(IdOf(kStoneskin)));
    // The modifier on the unit is half of the result. The timed effect, found by unit and spell
    // together, is what lets the modifier be taken off again later.
    EXPECT_NE(effects->FindSpellEffect(leader, spell), effects->End());
    EXPECT_THAT(sender.lines, ElementsAre("refresh"));

    const CNorvastID planter = StackAt(CKyPoint(14, 12));
    const CNorvastID planterLeader = Stack(planter)->GetLeader();
    const int32_t move = Stack(planter)->GetMove();
    // The stack must start with its full movement, equal to the leader's value. Had it already
    // spent some, its points might lie below the slowed value, and the cut checked below could not
    // be seen.
    ASSERT_EQ(move, Stack(planter)->GetLeaderValue(&Map()));
    sender.lines.clear();
    EXPECT_TRUE(
        CEffectModifier(Player(2), planterLeader, IdOf(kSlowing), spell, 5).Apply(Map(), sender, triggers));
    EXPECT_TRUE(GetUnit(&Map(), planterLeader)->HasModifier(IdOf(kSlowing)));
    EXPECT_LT(Stack(planter)->GetLeaderValue(&Map()), move);
    // The points come down to exactly the new leader value, so the stack can't go on with movement
    // its slowed leader no longer grants. Both facts are reached with a single refresh.
    EXPECT_EQ(Stack(planter)->GetMove(), Stack(planter)->GetLeaderValue(&Map()));
    EXPECT_THAT(sender.lines, ElementsAre("refresh"));

    // A unit that is gone: nothing changes and nothing is sent.
    sender.lines.clear();
    // The two modifiers above have already marked objects as changed, so the set is emptied for
    // the check to concern the missing unit alone.
    ScenarioMap().ResetChanges();
    EXPECT_TRUE(CEffectModifier(Player(1), IdOf("S001UN0fff"), IdOf(kStoneskin), spell, 5)
                    .Apply(Map(), sender, triggers));
    EXPECT_THAT(ScenarioMap().GetChangedSet(), IsEmpty());
    EXPECT_THAT(sender.lines, IsEmpty());
}

} // namespace
