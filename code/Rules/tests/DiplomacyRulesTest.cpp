// Relations and trades between players, on the sample scenario grown by two more race players (a
// human dwarf and a computer undead) so that a change can be watched on a player at war with the
// target and one at peace with it. Every pair of races has a diplomacy record.
#include "Rules/DiplomacyRules.h"

#include "SampleData/CSampleScenarioBuilder.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRod.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CPlayerKnownSpells.h"
#include "ScenLib/DiplomacyVisitors.h"
#include "ScenLib/ItemQueries.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/Common/iterator_omap.h"
#include "TestSupport/KyTestCaseName.h"
#include "TestSupport/KyTestWorld/KyAllOrNothing.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using kytest::Id;

namespace {

// Runs the diplomacy rules on a five-player scenario map and checks what they leave in relations,
// banks, spies, spells and inventories. A test may first alter the global variables. It then calls
// Build, which loads them, builds the map and fills in the player ids that the helpers need. After
// that it sets its own relations and gold, calls a rule and reads the result back. Where a refusal
// must leave no trace, the change record is reset after the preparation and expected to stay
// empty. The parameterised suite at the end uses the same fixture through its public members to
// repeat actions with refused fetches.
class DiplomacyRulesTest : public ::testing::Test {
public:
    // D_WAR 30 and D_GOLD 100, D_NEUTRAL 50 as the cases state them; the other variables keep the
    // sample's values (D_ATTAK_SC -25, D_ATTAK_FO -35, D_ATTAK_PC 15, D_ROD -20, D_BK_ALLY 20,
    // D_REF_ALLY 10, D_NOBLE -30, D_MK_ALLY 75).
    void SetUp() override {
        // Nothing is loaded yet at this point, so a test can still replace one of these values
        // with its own world.Set before it calls Build.
        world.Set("GVars.dbf", {}, {{"D_WAR", "30"}, {"D_NEUTRAL", "50"}, {"D_GOLD", "100"}});
    }

    // Builds the scenario on the world's Globals (after a test's own changes to them).
    bool Build() {
        // Failures in Build are reported with ADD_FAILURE and a false answer because a gtest
        // ASSERT cannot be used in a function that returns a value. Callers wrap the call in
        // ASSERT_TRUE to stop the test.
        if (world.LoadAll().code != 0) {
            ADD_FAILURE() << "the global data does not load";
            return false;
        }
        CSampleScenarioContent content = CSampleScenarioBuilder::SampleContent();
        const CSampleScenarioContent second = CSampleScenarioBuilder::SecondContent();
        // The heretic also knows a summoning, which no one may trade.
        content.players[1].spells.push_back(Id("G000SS0009"));
        // The sample's own players take the numbers 1 to 3, so the added ones continue from 4. The
        // order of the second content's players matters: the ids read back below expect the dwarf
        // as 4 and the undead as 5.
        int counter = 4;
        for (CSamplePlayer player : second.players) {
            player.counter = counter++;
            // The added players start without spies, so a spy seen after an alliance comes from
            // the action under test.
            player.spies.clear();
            content.players.push_back(player);
        }
        content.info.races.push_back(LRaceCategory::L_DWARF);
        content.info.races.push_back(LRaceCategory::L_UNDEAD);
        const LRaceCategory races[] = {LRaceCategory::L_HUMAN, LRaceCategory::L_HERETIC,
                                       LRaceCategory::L_NEUTRAL, LRaceCategory::L_DWARF,
                                       LRaceCategory::L_UNDEAD};
        // Pairs each race with those after it, so a pair is listed once and no race is paired with
        // itself: 4 + 3 + 2 + 1 = 10 records for five races.
        std::vector<CSampleRelation> relations;
        for (size_t i = 0; i < 5; ++i)
            for (size_t j = i + 1; j < 5; ++j)
                relations.push_back({races[i], races[j], false, 40, 40, 0, false});
        content.diplomacy = relations;
        std::string error;
        map = CSampleScenarioBuilder(content).Build(error);
        if (!map) {
            ADD_FAILURE() << error;
            return false;
        }
        const CNorvastID scenario = map->GetId();
        // These numbers must match the counters of the players in the content, including the two
        // handed out above.
        human = CSampleScenarioBuilder::PlayerId(scenario, 1);
        heretic = CSampleScenarioBuilder::PlayerId(scenario, 2);
        neutral = CSampleScenarioBuilder::PlayerId(scenario, 3);
        dwarf = CSampleScenarioBuilder::PlayerId(scenario, 4);
        undead = CSampleScenarioBuilder::PlayerId(scenario, 5);
        // Every pair neutral to start with; each test sets what it needs.
        const CNorvastID all[] = {human, heretic, neutral, dwarf, undead};
        for (size_t i = 0; i < 5; ++i)
            for (size_t j = i + 1; j < 5; ++j)
                Relate(all[i], all[j], 40);
        VisitorDiploAlliance(heretic, neutral, false, 0, false, map.get(), kVisitorApply);
        // The calls above are recorded as changes too. Clearing the record here makes Untouched
        // speak only of what happens after Build.
        map->ResetChanges();
        return true;
    }

    void Relate(const CNorvastID& a, const CNorvastID& b, int32_t value) {
        // A failed assertion leaves this helper but not the calling test, which goes on with the
        // old relation and is still marked as failed.
        ASSERT_TRUE(VisitorDiploCurrent(a, b, CPercent(value), map.get(), kVisitorApply));
    }
    int32_t Relation(const CNorvastID& a, const CNorvastID& b) const {
        // Relations are stored per pair of races, not per pair of players, so both ids must name
        // players on the map for their races to be looked up.
        return GetDiplomacy(map.get())->GetRelation(GetPlayer(map.get(), a)->GetRaceCategory(),
                                                    GetPlayer(map.get(), b)->GetRaceCategory());
    }
    int32_t Gold(const CNorvastID& player) const {
        return GetPlayer(map.get(), player)->GetBank().Get(CCurrency::kGold);
    }
    void SetGold(const CNorvastID& player, int gold) {
        // Works on a copy of the bank and writes it back whole, so the other currencies keep their
        // amounts.
        CCurrency bank = GetPlayer(map.get(), player)->GetBank();
        bank.Set(CCurrency::kGold, gold);
        ASSERT_TRUE(VisitorChangePlayerBank(player, bank, map.get(), kVisitorApply));
    }
    // Nothing recorded as added, changed or erased since the last ResetChanges.
    bool Untouched() const {
        // Helpers such as Relate and SetGold leave changes as well, so a test has to call
        // ResetChanges after its last preparation or this answers false for the wrong reason.
        return map->GetAddedSet().empty() && map->GetChangedSet().empty() && map->GetErasedSet().empty();
    }
    CNorvastID FirstOfType(int type) const {
        // Answers an empty id when the map holds no object of the type. Otherwise the choice
        // depends on the order of the map's iteration.
        iterator_omap it(map.get(), type);
        return it.IsEnd() ? CNorvastID() : *it.GetId();
    }
    // The first stack of the owner holding an item it does not wear, and that item.
    bool StackWithItem(const CNorvastID& owner, CNorvastID& stack, CNorvastID& item) const {
        // On a false answer the two output ids are left as they were, so callers assert the result
        // before using them.
        for (iterator_omap it(map.get(), kIdTypeStack); !it.IsEnd(); it.Next()) {
            const CNorStack* s = GetStack(map.get(), *it.GetId());
            if (!s || s->GetOwner() != owner) continue;
            for (const CNorvastID& held : s->GetInventory().GetItems()) {
                // Worn items are passed over, so the search goes on to the next item and then to
                // the next stack.
                if (s->IsItemEquipped(held)) continue;
                stack = s->GetId();
                item = held;
                return true;
            }
        }
        return false;
    }

    // Declared before the map and therefore destroyed after it, since the scenario is built on the
    // Globals that this world loads.
    kytest::TestWorld world;
    std::unique_ptr<CNorvastScenarioMap> map;
    // Empty until Build has filled them in.
    CNorvastID human, heretic, neutral, dwarf, undead;
};

// The enemies' share is half the amount with its sign turned. For -7 the target goes from 40 to
// 33, and 7 / 2 gives 3, so the dwarf goes from 40 to 43. The absolute case halves the new value
// and not the difference: 70 / 2 = 35 takes the dwarf from 40 to 5, where half the difference of
// 30 would have left 25.
TEST_F(DiplomacyRulesTest, AChangeMovesTheActorsRelationWithTheTargetsEnemiesByHalf) {
    ASSERT_TRUE(Build());
    // The heretic acts on the human; the dwarf is at war with the human, the undead at peace with him.
    struct Case {
        const char* name;
        int32_t amount;
        bool absolute;
        int32_t withTarget, withEnemy;
    };
    const Case cases[] = {
        {"a friendly act", 10, false, 50, 35},
        {"a hostile act wins the enemy's goodwill", -20, false, 20, 50},
        {"an odd amount halves towards zero", -7, false, 33, 43},
        {"an absolute change moves enemies by the amount itself", 70, true, 70, 5},
    };
    for (const Case& c : cases) {
        // Each pass sets up all the relations again, because the previous case has moved the
        // heretic's relations with the human and the dwarf.
        Relate(heretic, human, 40);
        Relate(heretic, dwarf, 40);
        Relate(heretic, undead, 40);
        Relate(heretic, neutral, 40);
        Relate(dwarf, human, 10);
        Relate(undead, human, 80);
        // With D_WAR at 30, a relation of 30 still counts as war and 31 does not, so this pair
        // lies right at the edge.
        Relate(neutral, human, 31);
        EXPECT_TRUE(ChangeRelations(map.get(), heretic, human, c.amount, c.absolute)) << c.name;
        EXPECT_EQ(Relation(heretic, human), c.withTarget) << c.name;
        EXPECT_EQ(Relation(heretic, dwarf), c.withEnemy) << c.name;
        EXPECT_EQ(Relation(heretic, undead), 40) << c.name << ": at peace with the target";
        EXPECT_EQ(Relation(heretic, neutral), 40) << c.name << ": just above D_WAR";
        EXPECT_EQ(Relation(dwarf, human), 10) << c.name << ": others' relations stay";
    }
}

// Both kinds of change are clamped after the sum or the setting: 95 + 10 = 105 ends at 100, and 3
// - 10 = -7 ends at 0. SetRelation clamps its value in the same way.
TEST_F(DiplomacyRulesTest, RelationsStayWithinZeroAndOneHundred) {
    ASSERT_TRUE(Build());
    struct Case {
        int32_t start, amount;
        bool absolute;
        int32_t expected;
    };
    const Case cases[] = {{95, 10, false, 100}, {3, -10, false, 0}, {50, 130, true, 100}, {50, -5, true, 0}};
    for (const Case& c : cases) {
        Relate(heretic, human, c.start);
        EXPECT_TRUE(ChangeRelations(map.get(), heretic, human, c.amount, c.absolute));
        EXPECT_EQ(Relation(heretic, human), c.expected) << c.start << " by " << c.amount;
    }
    EXPECT_TRUE(SetRelation(map.get(), heretic, human, 250));
    EXPECT_EQ(Relation(heretic, human), 100);
    EXPECT_TRUE(SetRelation(map.get(), heretic, human, -4));
    EXPECT_EQ(Relation(heretic, human), 0);
}

// Covers three kinds of bad id: a player number the map does not have, an existing object that is
// not a player, and the empty id. Acting on oneself is different, as it answers true and still
// changes nothing.
TEST_F(DiplomacyRulesTest, MissingPlayersAndSelfChangeNothing) {
    ASSERT_TRUE(Build());
    const CNorvastID missing = CSampleScenarioBuilder::PlayerId(map->GetId(), 9);
    const CNorvastID stack = FirstOfType(kIdTypeStack);
    EXPECT_TRUE(ChangeRelations(map.get(), heretic, heretic, 30, false));
    for (const CNorvastID& other : {missing, stack, CNorvastID()}) {
        EXPECT_FALSE(ChangeRelations(map.get(), heretic, other, 30, false));
        EXPECT_FALSE(ChangeRelations(map.get(), other, heretic, 30, false));
        EXPECT_FALSE(AreNotAtWar(map.get(), heretic, other));
        EXPECT_FALSE(CanMakeAlliance(map.get(), other, heretic));
        EXPECT_FALSE(AreAllied(map.get(), heretic, other));
        EXPECT_FALSE(CanTradeGold(map.get(), heretic, other, CNorvastID(), 0));
        EXPECT_FALSE(AddGold(map.get(), other, 10));
        EXPECT_FALSE(ApplyGiveGold(map.get(), heretic, other, 10));
        EXPECT_FALSE(ApplyGiveGold(map.get(), other, heretic, 10));
        // A stack is a proper object to attack, so in the pass that uses the stack's id the
        // missing player takes its place here and in the next call.
        EXPECT_FALSE(AttackRelation(map.get(), heretic, other == stack ? missing : other));
        EXPECT_FALSE(NobleActionRelation(map.get(), other == stack ? missing : other, stack));
        EXPECT_FALSE(RodBreakRelation(map.get(), heretic, other));
        EXPECT_FALSE(PlayerKnowsSpell(map.get(), Id("G000SS0007"), other));
    }
    // Checked once after the loop, so it covers the change record of every call above, including
    // the accepted change towards oneself.
    EXPECT_TRUE(Untouched());
}

TEST_F(DiplomacyRulesTest, AGiftMovesTheGoldAndBuysAPointPerDGold) {
    ASSERT_TRUE(Build());
    // Enough for the whole test: the loop gives away 250 + 99 + 0 = 349, and the later gift of
    // 1000 must still be covered by the rest.
    SetGold(heretic, 2000);
    struct Case {
        int32_t gold, points;
    };
    // 250 at D_GOLD 100 buys 2 points; a gift below D_GOLD buys none but still moves the gold.
    for (const Case c : {Case{250, 2}, Case{99, 0}, Case{0, 0}}) {
        Relate(heretic, human, 40);
        // Both amounts are read anew in each pass because the gold of earlier gifts is not put
        // back.
        const int32_t giver = Gold(heretic), receiver = Gold(human);
        EXPECT_TRUE(ApplyGiveGold(map.get(), heretic, human, c.gold));
        EXPECT_EQ(Gold(heretic), giver - c.gold);
        EXPECT_EQ(Gold(human), receiver + c.gold);
        EXPECT_EQ(Relation(heretic, human), 40 + c.points) << c.gold;
    }
    // A gift of 10 points to the human: the dwarf at war with him loses 5, the undead at peace stays.
    Relate(heretic, human, 40);
    // 1000 gold at D_GOLD 100 is 10 points, so the human goes from 40 to 50. Half of that is taken
    // from the relation with the dwarf, 40 - 5 = 35, because 20 is below D_WAR.
    Relate(dwarf, human, 20);
    Relate(undead, human, 70);
    EXPECT_TRUE(ApplyGiveGold(map.get(), heretic, human, 1000));
    EXPECT_EQ(Relation(heretic, human), 50);
    EXPECT_EQ(Relation(heretic, dwarf), 35);
    EXPECT_EQ(Relation(heretic, undead), 40);
}

TEST_F(DiplomacyRulesTest, AGiftBelowZeroOrAboveTheGiversGoldIsRefused) {
    ASSERT_TRUE(Build());
    SetGold(heretic, 300);
    SetGold(human, 500);
    // Has to follow the two SetGold calls, whose changes would otherwise make the Untouched check
    // below fail.
    map->ResetChanges();
    // The first would take the receiver's gold, the second make 1000 gold from nothing.
    for (int32_t amount : {-200, 301, 1300}) {
        EXPECT_FALSE(ApplyGiveGold(map.get(), heretic, human, amount)) << amount;
        EXPECT_EQ(Gold(heretic), 300);
        EXPECT_EQ(Gold(human), 500);
        EXPECT_EQ(Relation(heretic, human), 40);
    }
    EXPECT_TRUE(Untouched());
    // The whole purse is the largest gift accepted: 300 passes where 301 was refused.
    EXPECT_TRUE(ApplyGiveGold(map.get(), heretic, human, 300));
    EXPECT_EQ(Gold(heretic), 0);
    EXPECT_EQ(Gold(human), 800);
}

TEST_F(DiplomacyRulesTest, WithDGoldZeroAGiftMovesGoldButNoRelation) {
    // Must come before Build, which loads the global data. The points of a gift are the gold
    // divided by D_GOLD, so zero needs an answer of its own: no points, while the gold still
    // moves.
    world.Set("GVars.dbf", {}, {{"D_GOLD", "0"}});
    ASSERT_TRUE(Build());
    const int32_t giver = Gold(heretic);
    EXPECT_TRUE(ApplyGiveGold(map.get(), heretic, human, 250));
    EXPECT_EQ(Gold(heretic), giver - 250);
    EXPECT_EQ(Relation(heretic, human), 40);
}

// The first player receives and the second pays, the reverse of ApplyGiveGold. The payer holds
// only 40 and stops at 0, yet the receiver gets the full 100, so 60 gold appears from nowhere. A
// caller that must keep the total has to check the payer's gold beforehand, as ApplyGiveGold does
// by refusing.
TEST_F(DiplomacyRulesTest, TransferGoldClampsEachSideOnItsOwn) {
    ASSERT_TRUE(Build());
    SetGold(heretic, 500);
    SetGold(human, 40);
    EXPECT_TRUE(TransferGold(map.get(), heretic, human, 100));
    EXPECT_EQ(Gold(heretic), 600);
    EXPECT_EQ(Gold(human), 0);
    // The upper limit is 9999, so 9950 + 100 loses 51 of the added gold.
    SetGold(heretic, 9950);
    EXPECT_TRUE(AddGold(map.get(), heretic, 100));
    EXPECT_EQ(Gold(heretic), 9999);
    // Only the gold part changes.
    const CCurrency before = GetPlayer(map.get(), heretic)->GetBank();
    EXPECT_TRUE(AddGold(map.get(), heretic, -20));
    // Comparing whole banks shows that the other currencies are untouched: 9999 - 20 = 9979 is the
    // only difference.
    CCurrency expected = before;
    expected.Set(CCurrency::kGold, 9979);
    EXPECT_EQ(GetPlayer(map.get(), heretic)->GetBank(), expected);
}

TEST_F(DiplomacyRulesTest, AlliancesBetweenHumansAndOthers) {
    ASSERT_TRUE(Build());
    // The human and the dwarf are both human players: they ally below peace, at D_NEUTRAL + 1.
    Relate(human, dwarf, 20);
    EXPECT_TRUE(CanMakeAlliance(map.get(), human, dwarf));
    EXPECT_TRUE(ApplyAcceptAlliance(map.get(), human, dwarf, 7));
    EXPECT_EQ(Relation(human, dwarf), 51);
    EXPECT_TRUE(AreAllied(map.get(), dwarf, human));
    EXPECT_EQ(GetDiplomacy(map.get())->GetAllianceTurn(LRaceCategory::L_HUMAN, LRaceCategory::L_DWARF), 7);
    // An alliance places a spy on each side, so both directions are checked.
    EXPECT_TRUE(GetPlayer(map.get(), human)->HasSpy(dwarf));
    EXPECT_TRUE(GetPlayer(map.get(), dwarf)->HasSpy(human));
    // Already at peace, two humans keep their relation.
    Relate(human, dwarf, 70);
    EXPECT_TRUE(AllianceRelation(map.get(), human, dwarf));
    EXPECT_EQ(Relation(human, dwarf), 70);

    // A computer player allies only at peace, and then at D_MK_ALLY.
    Relate(heretic, undead, 50);
    map->ResetChanges();
    EXPECT_FALSE(CanMakeAlliance(map.get(), heretic, undead));
    EXPECT_FALSE(ApplyAcceptAlliance(map.get(), heretic, undead, 3));
    EXPECT_TRUE(Untouched());
    Relate(heretic, undead, 51);
    EXPECT_TRUE(ApplyAcceptAlliance(map.get(), heretic, undead, 3));
    EXPECT_EQ(Relation(heretic, undead), 75);
    EXPECT_TRUE(AreAllied(map.get(), heretic, undead));
}

// Either partner may break the alliance, here the one that was named second when it was made. The
// relation is set to D_BK_ALLY, 20, whatever it was before.
TEST_F(DiplomacyRulesTest, BreakingAnAllianceCountsTheBreakAndRecallsBothSpies) {
    ASSERT_TRUE(Build());
    Relate(heretic, undead, 80);
    ASSERT_TRUE(ApplyAcceptAlliance(map.get(), heretic, undead, 2));
    const int32_t breaks = GetPlayer(map.get(), undead)->GetBreaks();
    EXPECT_TRUE(ApplyBreakAlliance(map.get(), undead, heretic, 4));
    EXPECT_FALSE(AreAllied(map.get(), heretic, undead));
    EXPECT_EQ(Relation(heretic, undead), 20);
    // The break is counted for the player who breaks, which is the first player id of the call.
    EXPECT_EQ(GetPlayer(map.get(), undead)->GetBreaks(), breaks + 1);
    EXPECT_FALSE(GetPlayer(map.get(), undead)->HasSpy(heretic));
    EXPECT_FALSE(GetPlayer(map.get(), heretic)->HasSpy(undead));
    // Not allied any more: refused, nothing changes.
    map->ResetChanges();
    EXPECT_FALSE(ApplyBreakAlliance(map.get(), undead, heretic, 5));
    EXPECT_TRUE(Untouched());
}

TEST_F(DiplomacyRulesTest, RefusalsAttacksNobleActionsAndRods) {
    ASSERT_TRUE(Build());
    // A refusal between two humans changes nothing; otherwise it sets D_REF_ALLY.
    Relate(human, dwarf, 60);
    EXPECT_TRUE(RefuseAllianceRelation(map.get(), human, dwarf));
    EXPECT_EQ(Relation(human, dwarf), 60);
    Relate(heretic, undead, 60);
    EXPECT_TRUE(RefuseAllianceRelation(map.get(), heretic, undead));
    EXPECT_EQ(Relation(heretic, undead), 10);

    // The item is only a by-product of the search here. The attack and noble action cases need
    // just a stack of the heretic.
    CNorvastID hereticStack, neutralStack, item;
    ASSERT_TRUE(StackWithItem(heretic, hereticStack, item));
    for (iterator_omap it(map.get(), kIdTypeStack); !it.IsEnd(); it.Next())
        if (GetStack(map.get(), *it.GetId())->GetOwner() == neutral) neutralStack = *it.GetId();
    ASSERT_FALSE(neutralStack.IsEmpty());
    const CFortification* capital = GetPlayerCapital(heretic, map.get());
    ASSERT_NE(capital, nullptr);
    const CNorRod* rod = GetRod(map.get(), FirstOfType(kIdTypeRod));
    ASSERT_NE(rod, nullptr);
    ASSERT_EQ(rod->GetOwner(), heretic);

    // The three rules share one signature, the acting player followed by the object acted on, so a
    // plain function pointer can select them. The rules find the other player through the object's
    // owner.
    struct Case {
        const char* name;
        int32_t start;
        bool (*act)(INorvastObjectMap*, const CNorvastID&, const CNorvastID&);
        CNorvastID object;
        int32_t expected;
    };
    // Below peace the variable is added: 40 - 25 = 15 for a stack, 40 - 35 = 5 for a
    // fortification, 40 - 30 = 10 for a noble action and 40 - 20 = 20 for a rod. At peace an
    // attack sets the relation to 15 outright, where adding -25 to 80 would have given 55.
    const Case cases[] = {
        {"attack on a stack", 40, AttackRelation, hereticStack, 15},
        {"attack on a fortification", 40, AttackRelation, capital->GetId(), 5},
        {"attack at peace sets D_ATTAK_PC", 80, AttackRelation, hereticStack, 15},
        {"noble action", 40, NobleActionRelation, hereticStack, 10},
        {"rod broken", 40, RodBreakRelation, rod->GetId(), 20},
    };
    for (const Case& c : cases) {
        Relate(human, heretic, c.start);
        EXPECT_TRUE(c.act(map.get(), human, c.object)) << c.name;
        EXPECT_EQ(Relation(human, heretic), c.expected) << c.name;
    }
    // Against the neutral player's objects nothing changes.
    map->ResetChanges();
    // The answer is true although nothing is changed, so true from these rules does not mean that
    // a relation moved.
    EXPECT_TRUE(AttackRelation(map.get(), human, neutralStack));
    EXPECT_TRUE(NobleActionRelation(map.get(), human, neutralStack));
    EXPECT_TRUE(Untouched());
    // A stack named as a rod is no rod.
    EXPECT_FALSE(RodBreakRelation(map.get(), human, hereticStack));
}

// The checks run in a fixed order: war gives 4, a spell the seller does not know gives 2, a
// summoning gives 1 and a possible trade gives 0. A change of the order would show as another code
// in the first two rows.
TEST_F(DiplomacyRulesTest, CheckTradeSpellCodesInOrder) {
    ASSERT_TRUE(Build());
    struct Case {
        int32_t relation;
        const char* spell;
        int code;
    };
    // Each row also breaks the tests after its own: at war with an unknown spell; an unknown
    // summoning; a known summoning.
    const Case cases[] = {
        {30, "G000SS0002", 4},
        {31, "G000SS000f", 2},
        {31, "G000SS0009", 1},
        {31, "G000SS0007", 0},
    };
    for (const Case& c : cases) {
        Relate(heretic, human, c.relation);
        map->ResetChanges();
        EXPECT_EQ(CheckTradeSpell(map.get(), heretic, human, Id(c.spell)), c.code) << c.spell;
        EXPECT_TRUE(Untouched());
    }
    // The heretic does know the summoning that Build gave him, so code 1 above comes from the kind
    // of spell and not from his lacking it.
    EXPECT_TRUE(PlayerKnowsSpell(map.get(), Id("G000SS0009"), heretic));
    EXPECT_FALSE(PlayerKnowsSpell(map.get(), Id("G000SS0009"), human));
}

TEST_F(DiplomacyRulesTest, ASpellTradeTheBuyerCannotPayOrAtANegativePriceIsRefused) {
    ASSERT_TRUE(Build());
    Relate(heretic, human, 40);
    SetGold(heretic, 1000);
    SetGold(human, 200);
    map->ResetChanges();
    const CNorvastID spell = Id("G000SS0007");
    // 201 is one more than the buyer's 200, and -50 would make the seller pay the buyer.
    for (int32_t price : {201, -50}) {
        EXPECT_FALSE(ApplyTradeSpellForGold(map.get(), heretic, human, spell, price)) << price;
        EXPECT_FALSE(PlayerKnowsSpell(map.get(), spell, human));
    }
    // The price of 10 is within the buyer's means, so the refusal comes from the spell being a
    // summoning.
    EXPECT_FALSE(ApplyTradeSpellForGold(map.get(), heretic, human, Id("G000SS0009"), 10));
    EXPECT_TRUE(Untouched());

    // The action must use the map it is handed, not the fixture's pointer, so that the check can
    // refuse its fetches. The same trade is made for real afterwards, which needs the buyer's 200
    // gold still in place.
    kytest::ExpectAllOrNothing(
        *map, [&](INorvastObjectMap* m) { return ApplyTradeSpellForGold(m, heretic, human, spell, 200); });
    EXPECT_TRUE(ApplyTradeSpellForGold(map.get(), heretic, human, spell, 200));
    EXPECT_TRUE(PlayerKnowsSpell(map.get(), spell, human));
    EXPECT_EQ(Gold(human), 0);
    EXPECT_EQ(Gold(heretic), 1200);
}

TEST_F(DiplomacyRulesTest, AnItemTradeMovesTheGoldOnlyWhenTheItemReachesTheBuyersCapital) {
    ASSERT_TRUE(Build());
    CNorvastID holder, item;
    ASSERT_TRUE(StackWithItem(heretic, holder, item));
    const CFortification* capital = GetPlayerCapital(human, map.get());
    ASSERT_NE(capital, nullptr);
    // The undead serves below as the buyer with nowhere to receive the item, so the sample must
    // not give him a capital.
    ASSERT_EQ(GetPlayerCapital(undead, map.get()), nullptr);
    Relate(heretic, human, 40);
    Relate(heretic, undead, 40);
    SetGold(heretic, 100);
    SetGold(human, 300);
    SetGold(undead, 300);
    map->ResetChanges();

    struct Case {
        const char* name;
        CNorvastID buyer, holder;
        int32_t price;
    };
    // Each row fails for one reason only. The prices of 50 are within the buyer's 300, and
    // relations of 40 are above D_WAR, so neither gold nor war hides the cause under test.
    const Case cases[] = {
        {"a price the buyer cannot pay", human, holder, 301},
        {"a negative price", human, holder, -100},
        {"a buyer without a capital", undead, holder, 50},
        {"an item its holder lacks", human, capital->GetId(), 50},
    };
    // The item stays where it was. (The exchange's own check fetches both inventories for change,
    // so the change record cannot tell a refused exchange here.)
    const auto itemStays = [&] {
        // Looks in the heretic's stack and not in the row's own holder, which differs in the last
        // row. FindItem answers a negative index for an item that is not there.
        return GetInventoryOf(holder, map.get())->FindItem(item) >= 0 &&
               GetInventoryOf(capital->GetId(), map.get())->FindItem(item) < 0;
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(ApplyTradeItemForGold(map.get(), heretic, c.buyer, item, c.holder, c.price)) << c.name;
        EXPECT_EQ(Gold(heretic), 100) << c.name;
        EXPECT_EQ(Gold(c.buyer), 300) << c.name;
        EXPECT_TRUE(itemStays()) << c.name;
    }
    Relate(heretic, human, 30);
    map->ResetChanges();
    EXPECT_FALSE(ApplyTradeItemForGold(map.get(), heretic, human, item, holder, 50)) << "at war";
    // War is refused before the exchange is tried, so here the change record can be checked as
    // well as the item.
    EXPECT_TRUE(Untouched());
    EXPECT_TRUE(itemStays());

    // One point above D_WAR is enough for a trade, and the price of 300 takes the buyer's last
    // gold.
    Relate(heretic, human, 31);
    kytest::ExpectAllOrNothing(*map, [&](INorvastObjectMap* m) {
        return ApplyTradeItemForGold(m, heretic, human, item, holder, 300);
    });
    EXPECT_TRUE(ApplyTradeItemForGold(map.get(), heretic, human, item, holder, 300));
    EXPECT_GE(GetInventoryOf(capital->GetId(), map.get())->FindItem(item), 0);
    EXPECT_LT(GetInventoryOf(holder, map.get())->FindItem(item), 0);
    EXPECT_EQ(Gold(heretic), 400);
    EXPECT_EQ(Gold(human), 0);
}

// Every relation change, gold transfer and alliance step refused at each of its fetches in turn: a
// refused action leaves the scenario as it was. The relation changes set a relation per player at war
// with the target and answer true whatever each setting answers; so does a gift, whatever its gold
// and relation steps answer; making and breaking an alliance answer true once the alliance step is
// made.
using DiplomacyCase = kytest::AllOrNothingCase<DiplomacyRulesTest>;

// The dwarf at war with the human and with the heretic, so that a change towards either also moves
// the actor's relation with the dwarf.
void DiplomacyDwarfAtWar(DiplomacyRulesTest& t) {
    // 20 is below D_WAR. The undead's relations stay at the 40 that Build sets, so a change by the
    // undead has a second relation to write, and that step can be refused too.
    t.Relate(t.dwarf, t.human, 20);
    t.Relate(t.dwarf, t.heretic, 20);
}

CNorvastID DiplomacyStackOf(DiplomacyRulesTest& t, const CNorvastID& owner) {
    for (iterator_omap it(t.map.get(), kIdTypeStack); !it.IsEnd(); it.Next())
        if (GetStack(t.map.get(), *it.GetId())->GetOwner() == owner) return *it.GetId();
    // After this failure the caller goes on with an empty id, so the row's action has no object to
    // work on.
    ADD_FAILURE() << "no stack of the owner";
    return CNorvastID();
}

// Each row prepares the fixture first and then returns the action to be repeated, so the fetches
// of the preparation are not among those refused. The final true marks the actions that may answer
// true although one of their steps was refused.
const DiplomacyCase kDiplomacyAllOrNothingCases[] = {
    {"change relations",
     [](DiplomacyRulesTest& t) -> kytest::RuleAction {
         DiplomacyDwarfAtWar(t);
         // Without a refusal this writes two relations: with the human 40 + 10 = 50 and with the
         // dwarf 40 - 5 = 35.
         return [&t](INorvastObjectMap* m) { return ChangeRelations(m, t.undead, t.human, 10, false); };
     },
     true},
    {"gift relation",
     [](DiplomacyRulesTest& t) -> kytest::RuleAction {
         DiplomacyDwarfAtWar(t);
         // 1000 gold at D_GOLD 100 is 10 points, enough to move the dwarf's relation as well. A
         // gift below D_GOLD would have no relation step to refuse.
         return [&t](INorvastObjectMap* m) { return GiftRelation(m, t.undead, t.human, 1000); };
     },
     true},
    {"alliance relation",
     [](DiplomacyRulesTest& t) -> kytest::RuleAction {
         DiplomacyDwarfAtWar(t);
         return [&t](INorvastObjectMap* m) { return AllianceRelation(m, t.undead, t.human); };
     },
     true},
    {"attack relation",
     [](DiplomacyRulesTest& t) -> kytest::RuleAction {
         DiplomacyDwarfAtWar(t);
         const CNorvastID stack = DiplomacyStackOf(t, t.heretic);
         // The stack's id is captured by value because the local variable ends when the
         // preparation returns. The fixture may be captured by reference, as it outlives the
         // action.
         return [&t, stack](INorvastObjectMap* m) { return AttackRelation(m, t.undead, stack); };
     },
     true},
    {"rod break relation",
     [](DiplomacyRulesTest& t) -> kytest::RuleAction {
         DiplomacyDwarfAtWar(t);
         const CNorvastID rod = t.FirstOfType(kIdTypeRod);
         return [&t, rod](INorvastObjectMap* m) { return RodBreakRelation(m, t.undead, rod); };
     },
     true},
    {"break alliance relation",
     [](DiplomacyRulesTest& t) -> kytest::RuleAction {
         DiplomacyDwarfAtWar(t);
         return [&t](INorvastObjectMap* m) { return BreakAllianceRelation(m, t.undead, t.human); };
     },
     true},
    {"refuse alliance relation",
     [](DiplomacyRulesTest& t) -> kytest::RuleAction {
         DiplomacyDwarfAtWar(t);
         return [&t](INorvastObjectMap* m) { return RefuseAllianceRelation(m, t.undead, t.human); };
     },
     true},
    {"noble action relation",
     [](DiplomacyRulesTest& t) -> kytest::RuleAction {
         DiplomacyDwarfAtWar(t);
         const CNorvastID stack = DiplomacyStackOf(t, t.heretic);
         return [&t, stack](INorvastObjectMap* m) { return NobleActionRelation(m, t.undead, stack); };
     },
     true},
    {"transfer gold",
     [](DiplomacyRulesTest& t) -> kytest::RuleAction {
         // The human pays 200 out of 300, so neither side is clamped. This row leaves out the
         // final flag that the other rows set.
         t.SetGold(t.human, 300);
         return [&t](INorvastObjectMap* m) { return TransferGold(m, t.heretic, t.human, 200); };
     }},
    {"give gold",
     [](DiplomacyRulesTest& t) -> kytest::RuleAction {
         DiplomacyDwarfAtWar(t);
         // Exactly the amount given, so the gift is accepted and both its gold and its relation
         // steps are reached.
         t.SetGold(t.undead, 1000);
         return [&t](INorvastObjectMap* m) { return ApplyGiveGold(m, t.undead, t.human, 1000); };
     },
     true},
    {"accept an alliance",
     [](DiplomacyRulesTest& t) -> kytest::RuleAction {
         DiplomacyDwarfAtWar(t);
         // The undead is a computer player and allies only above D_NEUTRAL, 50. At the starting 40
         // the action would be refused before its first change.
         t.Relate(t.undead, t.heretic, 51);
         return [&t](INorvastObjectMap* m) { return ApplyAcceptAlliance(m, t.undead, t.heretic, 3); };
     },
     true},
    {"break an alliance",
     [](DiplomacyRulesTest& t) -> kytest::RuleAction {
         DiplomacyDwarfAtWar(t);
         t.Relate(t.undead, t.heretic, 80);
         // The alliance has to stand before the action can break it. EXPECT is used because ASSERT
         // cannot return from a lambda that yields a value.
         EXPECT_TRUE(ApplyAcceptAlliance(t.map.get(), t.undead, t.heretic, 2));
         return [&t](INorvastObjectMap* m) { return ApplyBreakAlliance(m, t.undead, t.heretic, 4); };
     },
     true},
};

class DiplomacyAllOrNothingTest : public DiplomacyRulesTest,
                                  public ::testing::WithParamInterface<DiplomacyCase> {};

TEST_P(DiplomacyAllOrNothingTest, ARefusedStepLeavesNothing) {
    // Must come before make, since the rows' preparations use the map and the player ids that
    // Build provides.
    ASSERT_TRUE(Build());
    const kytest::RuleAction action = GetParam().make(*this);
    kytest::ExpectAllOrNothingRow(*map, action, GetParam().answersTrue);
}

INSTANTIATE_TEST_SUITE_P(Cases, DiplomacyAllOrNothingTest, testing::ValuesIn(kDiplomacyAllOrNothingCases),
                         kytest::CaseName());

} // namespace
