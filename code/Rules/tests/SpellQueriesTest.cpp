// The spell queries on the sample scenario: the human player (a mage lord) knows an attack, a heal
// and a boost spell; the heretic (a warrior lord) two lowering spells; the wild folk none. The mage
// tower sells a spell nobody knows and the humans' heal spell.
#include "NobleSampleFixture.h"

#include "GlobalData/CCurrency.h"
#include "GlobalData/LEnumerations.h"
#include "Rules/SpellQueries.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/PlayerVisitors.h"

#include <gtest/gtest.h>

#include <vector>

using kytest::Id;
using noblefix::NobleSample;

namespace {

// Both overloads copy into a std::vector, so sets and lists are compared and printed alike. The
// elements keep the container's own order, and the expected lists rely on that.
std::vector<CNorvastID> SpellQueriesList(const KySet<CNorvastID>& set) {
    return {set.begin(), set.end()};
}
std::vector<CNorvastID> SpellQueriesList(const KyVector<CNorvastID>& list) {
    return {list.begin(), list.end()};
}

class SpellQueriesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sample.Build()); }
    // Hands back the visitor's answer so that a test can assert its own setup; a spell that was
    // not learned would otherwise look like a wrong query.
    bool Learn(const CNorvastID& player, const char* spell) {
        return VisitorPlayerAddKnownSpell(player, Id(spell), 3, sample.map.get(), kVisitorApply);
    }
    NobleSample sample;
};

TEST_F(SpellQueriesTest, TradableSpellsLeaveOutSummonsAndWhatTheOtherKnows) {
    const auto& ids = sample.ids;
    CNorvastScenarioMap* map = sample.map.get();
    ASSERT_TRUE(Learn(ids.human, "G000SS0009")); // a summoning spell
    ASSERT_TRUE(Learn(ids.heretic, "G000SS0003"));
    KySet<CNorvastID> spells{Id("G000SS000f")}; // emptied first

    // An empty id for the other player means no second filter. The human now knows 1, 3, 5 and 9,
    // and only the summoning spell 9 drops out.
    EXPECT_TRUE(CollectTradableSpells(map, ids.human, CNorvastID(), spells));
    EXPECT_EQ(SpellQueriesList(spells),
              (std::vector<CNorvastID>{Id("G000SS0001"), Id("G000SS0003"), Id("G000SS0005")}));
    // The heretic has just learned 3, so of 1, 3 and 5 only 1 and 5 are left to trade.
    EXPECT_TRUE(CollectTradableSpells(map, ids.human, ids.heretic, spells));
    EXPECT_EQ(SpellQueriesList(spells), (std::vector<CNorvastID>{Id("G000SS0001"), Id("G000SS0005")}));
    EXPECT_FALSE(IsTradableSpell(Id("G000SS0009")));
    EXPECT_TRUE(IsTradableSpell(Id("G000SS0001")));
    EXPECT_FALSE(IsTradableSpell(Id("G000SS0fff")));

    // Only summoning spells: nothing to trade.
    ASSERT_TRUE(Learn(ids.neutral, "G000SS000f"));
    // False means that nothing was found, not that the call went wrong; the set is emptied in this
    // case too.
    EXPECT_FALSE(CollectTradableSpells(map, ids.neutral, CNorvastID(), spells));
    EXPECT_TRUE(spells.empty());

    // A player, or another player, that is missing or of another class.
    for (const auto& [player, other] :
         {std::pair{ids.humanStack, CNorvastID()}, std::pair{Id("S001PL0077"), CNorvastID()},
          std::pair{ids.human, ids.humanStack}, std::pair{ids.human, Id("S001PL0077")}}) {
        // The set is filled again before each call, so finding it empty proves that the refusal
        // cleared it and not that it was empty already.
        spells.insert(Id("G000SS0001"));
        EXPECT_FALSE(CollectTradableSpells(map, player, other, spells)) << noblefix::NobleIdText(player);
        EXPECT_TRUE(spells.empty());
    }
}

TEST_F(SpellQueriesTest, UnknownMageSpellsAreTheTowersGoodsThePlayerLacks) {
    const auto& ids = sample.ids;
    CNorvastScenarioMap* map = sample.map.get();
    KySet<CNorvastID> spells;
    // The tower sells 2 and 3. The human knows 3 and gets only 2, while the heretic knows neither
    // and gets both.
    EXPECT_TRUE(CollectUnknownMageSpells(map, ids.tower, ids.human, spells));
    EXPECT_EQ(SpellQueriesList(spells), std::vector<CNorvastID>{Id("G000SS0002")});
    EXPECT_TRUE(CollectUnknownMageSpells(map, ids.tower, ids.heretic, spells));
    EXPECT_EQ(SpellQueriesList(spells), (std::vector<CNorvastID>{Id("G000SS0002"), Id("G000SS0003")}));
    ASSERT_TRUE(Learn(ids.human, "G000SS0002"));
    EXPECT_FALSE(CollectUnknownMageSpells(map, ids.tower, ids.human, spells));
    EXPECT_TRUE(spells.empty());

    // The first three pairs spoil the site (another class, a player's id, an id that names
    // nothing), the last two spoil the player in the same way.
    for (const auto& [site, player] :
         {std::pair{ids.merchant, ids.heretic}, std::pair{ids.heretic, ids.heretic},
          std::pair{Id("S001SI0077"), ids.heretic}, std::pair{ids.tower, ids.tower},
          std::pair{ids.tower, Id("S001PL0077")}}) {
        spells.insert(Id("G000SS0001"));
        EXPECT_FALSE(CollectUnknownMageSpells(map, site, player, spells)) << noblefix::NobleIdText(site);
        EXPECT_TRUE(spells.empty());
    }
}

TEST_F(SpellQueriesTest, ResearchableSpellsFollowTheLordsListUpToMaxSpell) {
    const auto& ids = sample.ids;
    CNorvastScenarioMap* map = sample.map.get();
    KyVector<CNorvastID> spells;
    spells.push_back(Id("G000SS000f"));
    // The mage lord's list: 1, 3, 5 (known), 6, 9, c.
    EXPECT_TRUE(CollectResearchableSpells(spells, map, ids.human));
    // The result is the lord's list less the known spells, in the order of the list: 1, 3, 5, 6,
    // 9, c without 1, 3 and 5 leaves 6, 9 and c. The entry put in beforehand must be gone.
    EXPECT_EQ(SpellQueriesList(spells),
              (std::vector<CNorvastID>{Id("G000SS0006"), Id("G000SS0009"), Id("G000SS000c")}));
    // The warrior lord's list: 1, 2, 7 (known), a.
    EXPECT_TRUE(CollectResearchableSpells(spells, map, ids.heretic));
    EXPECT_EQ(SpellQueriesList(spells),
              (std::vector<CNorvastID>{Id("G000SS0001"), Id("G000SS0002"), Id("G000SS000a")}));
    // Covers an id of another class, a well-formed id that names no player, and an empty id.
    for (const CNorvastID& player : {ids.humanStack, Id("S001PL0077"), CNorvastID()}) {
        spells.push_back(Id("G000SS000f"));
        EXPECT_FALSE(CollectResearchableSpells(spells, map, player));
        EXPECT_TRUE(spells.empty());
    }
}

TEST(SpellQueriesMaxSpellTest, ASpellAboveMaxSpellIsSkippedNotAnError) {
    // The sample is built by hand because the fixture builds it in SetUp, before a test could
    // change a table.
    NobleSample sample;
    sample.world.Set("GSpells.dbf", "SPELL_ID", "G000SS0009", "LEVEL", "5"); // MAX_SPELL is 4
    ASSERT_TRUE(sample.Build());
    KyVector<CNorvastID> spells;
    EXPECT_TRUE(CollectResearchableSpells(spells, sample.map.get(), sample.ids.human));
    // Spell 9 now has level 5, above the limit of 4, and is left out; c, which follows it in the
    // list, must still be collected.
    EXPECT_EQ(SpellQueriesList(spells), (std::vector<CNorvastID>{Id("G000SS0006"), Id("G000SS000c")}));
}

TEST_F(SpellQueriesTest, MagicBuildingAndResearchCost) {
    const auto& ids = sample.ids;
    CNorvastScenarioMap* map = sample.map.get();
    EXPECT_FALSE(HasMagicBuilding(map, ids.human));
    ASSERT_TRUE(VisitorPlayerAddCapitalBuilding(ids.human, Id("G000BB0003"), 3, false, map, kVisitorApply));
    EXPECT_TRUE(HasMagicBuilding(map, ids.human));
    EXPECT_FALSE(HasMagicBuilding(map, ids.humanStack));
    EXPECT_FALSE(HasMagicBuilding(map, Id("S001PL0077")));

    // A mage lord pays half of every part: G0240:W0048 -> G0120:W0024.
    CCurrency cost("G0001:R0001:Y0001:E0001:W0001");
    // The old content of cost must be replaced and not added to: a sum would show 121 gold and a 1
    // in each unused part.
    EXPECT_TRUE(GetSpellResearchCost(cost, map, ids.human, Id("G000SS000c")));
    EXPECT_EQ(cost, CCurrency("G0120:R0000:Y0000:E0000:W0024"));
    // A warrior lord of the same race pays the full cost.
    ASSERT_TRUE(VisitorPlayerChangeLord(ids.human, LLordCategory::L_WARRIOR, map, kVisitorApply));
    EXPECT_TRUE(GetSpellResearchCost(cost, map, ids.human, Id("G000SS0005")));
    EXPECT_EQ(cost, CCurrency("G0200:R0000:Y0000:E0000:W0040"));
    // Not on the lord's list, no player: false with the cost cleared.
    for (const auto& [player, spell] :
         {std::pair{ids.human, Id("G000SS000c")}, std::pair{ids.heretic, Id("G000SS0005")},
          std::pair{ids.humanStack, Id("G000SS0005")}}) {
        // Every part starts at 1, so IsZero holds only if the refused call cleared them all.
        cost = CCurrency("G0001:R0001:Y0001:E0001:W0001");
        EXPECT_FALSE(GetSpellResearchCost(cost, map, player, spell));
        EXPECT_TRUE(cost.IsZero());
    }
}

} // namespace
