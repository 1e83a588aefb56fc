// The noble action rules on the sample scenario. The human player (a mage lord, or made a diplomat)
// has a spy with the heretics; the heretics are allied with the wild folk. The heretics hold a
// capital, a village in riot with one of their stacks inside, and a quiet village of size 5; the
// wild folk a village of size 3 whose one guard is worth 25 XP.
#include "NobleSampleFixture.h"

#include "GlobalData/CCurrency.h"
#include "GlobalData/LEnumerations.h"
#include "Rules/NobleRules.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/DiplomacyVisitors.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/VillageVisitors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using kytest::Id;
using noblefix::NobleIdText;
using noblefix::NobleSample;

namespace {

using NobleList = std::vector<const char*>;

// The set as the texts of its actions, in the set's order.
std::vector<std::string> NobleTexts(const NobleActionSet& actions) {
    // The texts come out in the order the set iterates, not the order of insertion, so two sets
    // with the same members give equal vectors and can be compared directly.
    std::vector<std::string> texts;
    for (const LNobleActionCat& action : actions)
        texts.push_back(action.GetText());
    return texts;
}
// The expected actions in the set's order (by value).
std::vector<std::string> NobleExpected(const NobleList& names) {
    // The way back from an action's text to its constant. A text that matches no entry inserts
    // nothing, which the size check below then reports.
    const LNobleActionCat* all[] = {
        &LNobleActionCat::L_POISON_STACK, &LNobleActionCat::L_SPY,         &LNobleActionCat::L_STEAL_ITEM,
        &LNobleActionCat::L_ASSASSINATE,  &LNobleActionCat::L_MISFIT,      &LNobleActionCat::L_DUEL,
        &LNobleActionCat::L_POISON_CITY,  &LNobleActionCat::L_STEAL_SPELL, &LNobleActionCat::L_BRIBE,
        &LNobleActionCat::L_STEAL_GOLD,   &LNobleActionCat::L_RIOT_CITY,   &LNobleActionCat::L_STEAL_MERCHANT,
        &LNobleActionCat::L_STEAL_MAGE,   &LNobleActionCat::L_SPY_RUIN};
    // Going through a set lets a test list its names in any order: they come back in the same
    // order as the names of the collected set.
    NobleActionSet set;
    for (const char* name : names)
        for (const LNobleActionCat* action : all)
            if (std::string(action->GetText()) == name) set.insert(*action);
    // Catches a misspelled name and also a repeated one: two names that end as one member give a
    // size of 1 against 2. It does not stop the test, so the comparison that follows still prints
    // both lists.
    EXPECT_EQ(set.size(), names.size()) << "an unknown action name";
    return NobleTexts(set);
}

// GoogleTest makes a new fixture object for each test, so a lord, bank or alliance changed in one
// test is gone in the next. Tests that must change the Globals cannot use it, because SetUp has
// already built the scenario by then.
class NobleRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here returns before `map` is set, and GoogleTest then skips the test
        // body, so the body never runs with a null map.
        ASSERT_TRUE(sample.Build());
        // Borrowed from `sample`, which owns the scenario. Building the sample again would replace
        // that object and leave this pointer dangling.
        map = sample.map.get();
    }
    void MakeDiplomat(const CNorvastID& player) {
        // A fatal failure inside a helper leaves only the helper. The calling test goes on with
        // the old lord, and its later failures follow from that.
        ASSERT_TRUE(VisitorPlayerChangeLord(player, LLordCategory::L_DIPLOMAT, map, kVisitorApply));
    }
    void SetGold(const CNorvastID& player, const char* bank) {
        // The amount replaces the bank and is not added to it. The bribe rows rely on this:
        // setting 4499 after 4500 has to leave the player one gold short.
        ASSERT_TRUE(VisitorChangePlayerBank(player, CCurrency(bank), map, kVisitorApply));
    }
    NobleSample sample;
    CNorvastScenarioMap* map = nullptr;
};

// One question and its complete answer. An empty `expected` also means that the call itself must
// return false.
struct NobleCase {
    const char* what;
    CNorvastID actor, target;
    NobleList expected;
};

void NobleRunCases(const INorvastObjectMap* map, const std::vector<NobleCase>& cases) {
    for (const NobleCase& c : cases) {
        // The stale entry makes a leftover visible: a row that expects nothing would show
        // L_SPY_RUIN if the call returned without clearing the set.
        NobleActionSet actions{LNobleActionCat::L_SPY_RUIN}; // emptied first
        // The result has to say whether any action was found, so the expected value is derived
        // from the list and needs no field of its own.
        EXPECT_EQ(CollectNobleActions(map, c.actor, c.target, actions), !c.expected.empty()) << c.what;
        EXPECT_EQ(NobleTexts(actions), NobleExpected(c.expected)) << c.what;
    }
}

// The human keeps the mage lord of the sample here. The heretic stack offers him two actions,
// while the same stack offers a diplomat five in ActionsOpenToADiplomat; the difference comes from
// the lord alone.
TEST_F(NobleRulesTest, ActionsOpenToAMageLordsThief) {
    const auto& ids = sample.ids;
    // Rich enough to bribe the wild folk's village, but only a diplomat bribes.
    SetGold(ids.human, "G9999:R0000:Y0000:E0000:W0000");
    // The rows share one map, which works only because collecting changes nothing;
    // CollectingActionsChangesNothing checks that separately.
    NobleRunCases(
        map,
        {
            // Spied already: no L_SPY; the leader lives.
            {"the heretic stack", ids.human, ids.hereticStack, {"L_POISON_STACK", "L_DUEL"}},
            {"the heretic capital", ids.human, ids.hereticCapital, {"L_POISON_CITY"}},
            {"the rioting village", ids.human, ids.hereticTown, {}},
            // A neutral owner is never spied on.
            {"the wild folk's stack", ids.human, ids.neutralStack, {"L_POISON_STACK", "L_DUEL"}},
            {"the wild folk's village", ids.human, ids.neutralTown, {"L_POISON_CITY"}},
            // The wild folk have no spy with the humans.
            {"the human stack, by the wild folk",
             ids.neutral,
             ids.humanStack,
             {"L_POISON_STACK", "L_SPY", "L_DUEL"}},
            // A neutral owner is allied with nobody.
            {"the wild folk's stack, by their friends",
             ids.heretic,
             ids.neutralStack,
             {"L_POISON_STACK", "L_DUEL"}},
            {"the wild folk's village, by their friends", ids.heretic, ids.neutralTown, {"L_POISON_CITY"}},
            {"the merchant", ids.human, ids.merchant, {"L_STEAL_MERCHANT"}},
            {"the mage tower", ids.human, ids.tower, {"L_STEAL_MAGE"}},
            {"the mercenary camp", ids.human, ids.camp, {}},
            {"the trainer", ids.human, ids.trainer, {}},
            {"the ruin the humans visited", ids.human, ids.ruin, {}},
            {"the ruin the heretics did not visit", ids.heretic, ids.ruin, {"L_SPY_RUIN"}},
            // Missing objects, or of another class.
            {"an erased stack", ids.human, Id("S001KC0003"), {}},
            {"a player as target", ids.human, ids.heretic, {}},
            {"a unit as target", ids.human, Id("S001UN000a"), {}},
            {"a missing ruin", ids.heretic, Id("S001RU0077"), {}},
            {"a missing site", ids.heretic, Id("S001SI0077"), {}},
            {"a stack as actor", ids.humanStack, ids.hereticStack, {}},
            {"a missing actor", Id("S001PL0077"), ids.hereticStack, {}},
        });
}

// These targets do offer a diplomat something without the alliance: the stack five actions, the
// capital four, the village S001FT0006 six. The empty lists here therefore come from the alliance
// and nothing else.
TEST_F(NobleRulesTest, AlliesOfferNothing) {
    const auto& ids = sample.ids;
    // A diplomat has the wider choice of actions, so this is the stronger test that an alliance
    // closes them all.
    MakeDiplomat(ids.human);
    ASSERT_TRUE(VisitorDiploAlliance(ids.human, ids.heretic, true, 3, false, map, kVisitorApply));
    // The last row asks for the heretics, who are allied now too, and still expects the ruin's
    // action: a ruin has no owner whose alliance could matter.
    NobleRunCases(map, {
                           {"the allied stack", ids.human, ids.hereticStack, {}},
                           {"the allied capital", ids.human, ids.hereticCapital, {}},
                           {"the allied village", ids.human, Id("S001FT0006"), {}},
                           {"the ruin is nobody's", ids.heretic, ids.ruin, {"L_SPY_RUIN"}},
                       });
}

// The test moves through several states of one scenario: a poor bank, the exact bribe, one gold
// less, the riot ended, the spells learnt. The order matters, since each block starts from what
// the blocks before it left behind.
TEST_F(NobleRulesTest, ActionsOpenToADiplomat) {
    const auto& ids = sample.ids;
    MakeDiplomat(ids.human);
    NobleRunCases(
        map,
        {
            {"the heretic stack",
             ids.human,
             ids.hereticStack,
             {"L_POISON_STACK", "L_DUEL", "L_ASSASSINATE", "L_MISFIT", "L_STEAL_ITEM"}},
            // One living unit, no items, and its village riots already.
            {"the stack in the rioting village",
             ids.human,
             ids.rioter,
             {"L_POISON_STACK", "L_DUEL", "L_ASSASSINATE"}},
            {"the rioting village", ids.human, ids.hereticTown, {}},
            // A capital cannot be incited, and nobody is assassinated in it.
            {"the heretic capital",
             ids.human,
             ids.hereticCapital,
             {"L_POISON_CITY", "L_STEAL_GOLD", "L_STEAL_SPELL", "L_MISFIT"}},
            {"the quiet heretic village",
             ids.human,
             Id("S001FT0006"),
             {"L_RIOT_CITY", "L_POISON_CITY", "L_STEAL_GOLD", "L_STEAL_SPELL", "L_ASSASSINATE", "L_MISFIT"}},
            // The bribe costs 25 x 3 x BRIBE 60 = 4500 gold; the human bank holds 450.
            {"the wild folk's village", ids.human, ids.neutralTown, {"L_RIOT_CITY", "L_POISON_CITY"}},
        });
    // Exactly the price, 25 x 3 x 60 = 4500, has to be enough. Together with the next block this
    // pins the comparison to "at least the cost".
    SetGold(ids.human, "G4500:R0000:Y0000:E0000:W0000");
    NobleRunCases(map, {{"the wild folk's village, paid in full",
                         ids.human,
                         ids.neutralTown,
                         {"L_RIOT_CITY", "L_POISON_CITY", "L_BRIBE"}}});
    // One gold below the price takes away L_BRIBE and leaves the other two actions of the village
    // as they were.
    SetGold(ids.human, "G4499:R0000:Y0000:E0000:W0000");
    NobleRunCases(map, {{"the wild folk's village, one short",
                         ids.human,
                         ids.neutralTown,
                         {"L_RIOT_CITY", "L_POISON_CITY"}}});

    // Once the riot is over the stack inside shields the village from all but inciting it, and the
    // stack can be used to incite it.
    ASSERT_TRUE(VisitorRemoveCityRiot(ids.hereticTown, map, kVisitorApply));
    // Only the riot has changed since the first table, where the village offered nothing and the
    // stack inside it three actions. The village now gains L_RIOT_CITY, and the stack gains it as
    // a fourth.
    NobleRunCases(map, {
                           {"the village with a stack inside", ids.human, ids.hereticTown, {"L_RIOT_CITY"}},
                           {"the stack inside the village",
                            ids.human,
                            ids.rioter,
                            {"L_POISON_STACK", "L_DUEL", "L_ASSASSINATE", "L_RIOT_CITY"}},
                       });
    // Once the humans know what the heretics know there is nothing left to steal in spells.
    for (const char* spell : {"G000SS0007", "G000SS0008"})
        ASSERT_TRUE(VisitorPlayerAddKnownSpell(ids.human, Id(spell), 3, map, kVisitorApply));
    // Against the capital's row in the first table only L_STEAL_SPELL is gone, so that action
    // depends on the target's owner knowing a spell the actor lacks.
    NobleRunCases(map, {{"the heretic capital, its spells known",
                         ids.human,
                         ids.hereticCapital,
                         {"L_POISON_CITY", "L_STEAL_GOLD", "L_MISFIT"}}});
}

TEST_F(NobleRulesTest, CollectingActionsChangesNothing) {
    const auto& ids = sample.ids;
    MakeDiplomat(ids.human);
    // MakeDiplomat changed the scenario after Build had reset the change lists. Without a second
    // reset its change would be blamed on the collecting calls below.
    map->ResetChanges();
    // Taken after the lord is changed, so that the comparison covers nothing but the calls in
    // between.
    const noblefix::NobleSnapshot before = sample.Snapshot();
    NobleActionSet actions;
    // Each of these targets offers the diplomat at least one action, so the calls run past the
    // early refusals. The set is reused on purpose and carries the last target's actions into the
    // next call.
    for (const CNorvastID& target : {ids.neutralTown, Id("S001FT0006"), ids.rioter, ids.hereticCapital})
        EXPECT_TRUE(CollectNobleActions(map, ids.human, target, actions)) << NobleIdText(target);
    EXPECT_TRUE(CanIncite(map, Id("S001FT0006")));
    // The snapshot shows altered data and used identifiers. The lists checked after it would also
    // show an object that was recorded as changed although its data stayed the same.
    EXPECT_TRUE(before == sample.Snapshot());
    EXPECT_TRUE(sample.Added().empty());
    EXPECT_TRUE(sample.Changed().empty());
    EXPECT_TRUE(sample.Erased().empty());
}

// CollectTargetNobleActions lists what suits the kind of target and the actor's lord, without
// asking whether it could be done now. The human sees L_SPY for the heretic stack although he has
// a spy there already, and two actions for the rioting village that CollectNobleActions leaves
// empty.
TEST_F(NobleRulesTest, ActionsATargetTypeOffers) {
    const auto& ids = sample.ids;
    // Only the heretic becomes a diplomat. The human stays a mage lord, so one table covers the
    // lists of both.
    MakeDiplomat(ids.heretic);
    struct Case {
        CNorvastID actor, target;
        // Kept apart from `expected`, unlike in NobleCase: the trainer is a valid target with no
        // actions and gives true with an empty list, while a player, a unit or a missing object
        // gives false.
        bool result;
        NobleList expected;
    };
    const Case cases[] = {
        {ids.heretic,
         ids.humanStack,
         true,
         {"L_MISFIT", "L_STEAL_ITEM", "L_ASSASSINATE", "L_SPY", "L_POISON_STACK", "L_DUEL"}},
        // Conditions are not tested: an ally's stack lists its actions as well.
        {ids.heretic,
         ids.neutralStack,
         true,
         {"L_MISFIT", "L_STEAL_ITEM", "L_ASSASSINATE", "L_POISON_STACK", "L_DUEL"}},
        {ids.heretic,
         ids.neutralTown,
         true,
         {"L_MISFIT", "L_ASSASSINATE", "L_STEAL_SPELL", "L_STEAL_GOLD", "L_BRIBE", "L_RIOT_CITY",
          "L_POISON_CITY"}},
        {ids.human, ids.hereticStack, true, {"L_SPY", "L_POISON_STACK", "L_DUEL"}},
        {ids.human, ids.hereticTown, true, {"L_SPY", "L_POISON_CITY"}},
        {ids.human, ids.ruin, true, {"L_SPY_RUIN"}},
        {ids.human, ids.merchant, true, {"L_STEAL_MERCHANT"}},
        {ids.human, ids.tower, true, {"L_STEAL_MAGE"}},
        {ids.human, ids.trainer, true, {}},
        {ids.human, ids.heretic, false, {}},
        {ids.human, Id("S001KC0003"), false, {}},
        {ids.human, Id("S001UN000a"), false, {}},
        {Id("S001PL0077"), ids.hereticStack, false, {}},
    };
    for (const Case& c : cases) {
        // The seeded L_BRIBE must also vanish in the rows that return false, so the set has to be
        // emptied before the actor and target are looked up.
        NobleActionSet actions{LNobleActionCat::L_BRIBE};
        EXPECT_EQ(CollectTargetNobleActions(map, c.actor, c.target, actions), c.result)
            << NobleIdText(c.target);
        EXPECT_EQ(NobleTexts(actions), NobleExpected(c.expected)) << NobleIdText(c.target);
    }
}

// The leader's 10 comes off each base chance except the duel's: poison 60 - 10 = 50, assassinate
// 30 - 10 = 20, steal item 45 - 10 = 35, misfit 50 - 10 = 40, duel 100 as it is.
TEST_F(NobleRulesTest, ChancesOfADiplomatsActionsAgainstOneStack) {
    const auto& ids = sample.ids;
    MakeDiplomat(ids.human);
    // The heretic stack's leader negotiates 10.
    NobleActionSet actions;
    ASSERT_TRUE(CollectNobleActions(map, ids.human, ids.hereticStack, actions));
    std::vector<std::pair<std::string, int32_t>> chances;
    for (const LNobleActionCat& action : actions) {
        // The chance comes back both as the result and through the reference. Starting at -1,
        // which is no chance, shows a call that never wrote it.
        int32_t out = -1;
        const int32_t chance = GetNobleActionChance(out, map, action, ids.hereticStack);
        EXPECT_EQ(out, chance);
        chances.emplace_back(action.GetText(), chance);
    }
    // Base chances 60, 100 (returned as it is), 30, 50, 45.
    const std::vector<std::pair<std::string, int32_t>> expected = {{"L_POISON_STACK", 50},
                                                                   {"L_ASSASSINATE", 20},
                                                                   {"L_STEAL_ITEM", 35},
                                                                   {"L_MISFIT", 40},
                                                                   {"L_DUEL", 100}};
    // The chances were gathered in the set's order and the expected list is written in another, so
    // both are sorted by text first. The list is taken by value, which leaves the caller's own
    // order alone.
    auto sorted = [](std::vector<std::pair<std::string, int32_t>> list) {
        std::sort(list.begin(), list.end());
        return list;
    };
    EXPECT_EQ(sorted(chances), sorted(expected));
}

// The morale value is subtracted from the base of 55: 55 - 10 = 45 for the capital, 55 - 15 = 40
// for the wild folk's village and 55 - 25 = 30 for the larger heretic village.
TEST_F(NobleRulesTest, ChanceAgainstCitiesLosesTheirMorale) {
    const auto& ids = sample.ids;
    int32_t chance = -1;
    // L_POISON_CITY's base chance is 55; MORALE_6 is 10, MORALE_3 15, MORALE_5 25.
    EXPECT_EQ(GetNobleActionChance(chance, map, LNobleActionCat::L_POISON_CITY, ids.hereticCapital), 45);
    EXPECT_EQ(GetNobleActionChance(chance, map, LNobleActionCat::L_POISON_CITY, ids.neutralTown), 40);
    EXPECT_EQ(GetNobleActionChance(chance, map, LNobleActionCat::L_POISON_CITY, Id("S001FT0006")), 30);
    // Ruins and sites keep the base chance.
    EXPECT_EQ(GetNobleActionChance(chance, map, LNobleActionCat::L_SPY_RUIN, ids.ruin), 85);
    EXPECT_EQ(GetNobleActionChance(chance, map, LNobleActionCat::L_STEAL_MAGE, ids.tower), 50);
    // A missing stack, a player, a unit and the empty id are not targets for a noble, and each has
    // to give 0, not the plain base chance that ruins and sites keep.
    for (const CNorvastID& target : {Id("S001KC0003"), ids.human, Id("S001UN000a"), CNorvastID()}) {
        // Set back in each round, or the 0 written for the last target would hide a call that
        // leaves the reference untouched.
        chance = -1;
        EXPECT_EQ(GetNobleActionChance(chance, map, LNobleActionCat::L_SPY, target), 0)
            << NobleIdText(target);
        EXPECT_EQ(chance, 0);
    }
}

// Uses its own sample, not the fixture, because the Globals have to be changed before Build runs.
TEST(NobleRulesChanceTest, ANegotiatorAboveTheBaseChanceLeavesNone) {
    NobleSample sample;
    // With 95 to take off, the L_SPY chance must stop at 0 and not turn negative. L_DUEL ignores
    // the negotiator and stays at 100.
    sample.world.Set("GUnits.dbf", "UNIT_ID", "G000UU0040", "NEGOTIATE", "95");
    ASSERT_TRUE(sample.Build());
    int32_t chance = -1;
    EXPECT_EQ(GetNobleActionChance(chance, sample.map.get(), LNobleActionCat::L_SPY, sample.ids.hereticStack),
              0);
    EXPECT_EQ(
        GetNobleActionChance(chance, sample.map.get(), LNobleActionCat::L_DUEL, sample.ids.hereticStack),
        100);
}

// The price is the XP of the defenders times the village's size times the BRIBE rate: 25 x 3 x 60
// = 4500 for the wild folk's village and 75 x 4 x 60 = 18000 once a stack stands inside.
TEST_F(NobleRulesTest, BribeCostRiotsAndControl) {
    const auto& ids = sample.ids;
    EXPECT_EQ(GetBribeCost(map, ids.neutralTown), 25 * 3 * 60);
    // The guard (25) and the stack inside (50), size 4.
    EXPECT_EQ(GetBribeCost(map, ids.hereticTown), (25 + 50) * 4 * 60);
    // A 0 is also the answer for what cannot be bribed or does not exist, so it must not be read
    // as a free bribe: a diplomat gets no L_BRIBE on this capital.
    EXPECT_EQ(GetBribeCost(map, ids.hereticCapital), 0);
    EXPECT_EQ(GetBribeCost(map, Id("S001FT0002")), 0); // an empty village
    EXPECT_EQ(GetBribeCost(map, ids.hereticStack), 0);
    EXPECT_EQ(GetBribeCost(map, Id("S001FT0077")), 0);

    EXPECT_TRUE(IsRioting(map, ids.hereticTown));
    EXPECT_FALSE(IsRioting(map, ids.neutralTown));
    EXPECT_FALSE(IsRioting(map, ids.hereticCapital));
    // The question is about the village itself: the stack standing in a rioting village does not
    // count as rioting.
    EXPECT_FALSE(IsRioting(map, ids.rioter));
    // A village already in riot cannot be incited again, and a capital cannot be incited at all.
    // The other refusals are a stack and a missing village.
    EXPECT_FALSE(CanIncite(map, ids.hereticTown));
    EXPECT_FALSE(CanIncite(map, ids.hereticCapital));
    EXPECT_TRUE(CanIncite(map, ids.neutralTown));
    EXPECT_FALSE(CanIncite(map, ids.neutralStack));
    EXPECT_FALSE(CanIncite(map, Id("S001FT0077")));

    struct Case {
        CNorvastID player, object;
        bool controlled;
    };
    // While the riot lasts the owner controls neither the village nor the stack inside it, though
    // both still belong to him. His stack elsewhere is not affected.
    const Case cases[] = {
        {ids.heretic, ids.hereticCapital, true}, {ids.heretic, ids.hereticTown, false},
        {ids.heretic, ids.rioter, false},        {ids.heretic, ids.hereticStack, true},
        {ids.human, ids.hereticStack, false},    {ids.human, ids.hereticCapital, false},
        {ids.heretic, Id("S001UN000a"), false},  {ids.heretic, ids.heretic, false},
        {ids.heretic, Id("S001KC0003"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsControlledByPlayer(map, c.player, c.object), c.controlled) << NobleIdText(c.object);
    // Has to come after the table, whose rows need the riot. Ending it gives back control of the
    // village and its stack together.
    ASSERT_TRUE(VisitorRemoveCityRiot(ids.hereticTown, map, kVisitorApply));
    EXPECT_TRUE(IsControlledByPlayer(map, ids.heretic, ids.hereticTown));
    EXPECT_TRUE(IsControlledByPlayer(map, ids.heretic, ids.rioter));
}

} // namespace
