// The race-category helpers: which categories lie outside the five main races, and the home
// terrain of a race. Constants come from the sample tables, whose values are unlike the constants'
// order, and the helpers are asked with copies taken from the table, so only value comparison passes.
#include "GlobalData/LEnumerations.h"
#include "GlobalData/TRaceType.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class RaceCategoryMaps : public ::testing::Test {
protected:
    void SetUp() override {
        m_world.Write();
        m_races = std::make_unique<LRaceCategoryTable>(m_world.Globals().c_str(), m_world.Env());
        m_terrains = std::make_unique<LTerrainCategoryTable>(m_world.Globals().c_str(), m_world.Env());
    }
    // The constant of `text` as the table hands it out.
    LRaceCategory Race(const char* text) const { return m_races->FindByText(text); }

    kytest::TestWorld m_world;
    std::unique_ptr<LRaceCategoryTable> m_races;
    std::unique_ptr<LTerrainCategoryTable> m_terrains;
};

} // namespace

TEST_F(RaceCategoryMaps, MainRacesAndHomeTerrains) {
    struct Case {
        const char* race;
        bool outside;
        const LTerrainCategory* terrain;
    };
    const Case cases[] = {
        {"L_HUMAN", false, &LTerrainCategory::L_HU},
        {"L_HERETIC", false, &LTerrainCategory::L_HE},
        {"L_UNDEAD", false, &LTerrainCategory::L_UN},
        {"L_DWARF", false, &LTerrainCategory::L_DW},
        {"L_NEUTRAL", false, &LTerrainCategory::L_NE},
        {"L_NEUTRAL_HUMAN", true, &LTerrainCategory::L_NE},
        {"L_NEUTRAL_ELF", true, &LTerrainCategory::L_NE},
        {"L_NEUTRAL_GREEN_SKIN", true, &LTerrainCategory::L_NE},
        {"L_NEUTRAL_DRAGON", true, &LTerrainCategory::L_NE},
        {"L_NEUTRAL_MARSH", true, &LTerrainCategory::L_NE},
        {"L_NEUTRAL_WATER", true, &LTerrainCategory::L_NE},
        {"L_NEUTRAL_BARBARIAN", true, &LTerrainCategory::L_NE},
        {"L_NEUTRAL_WOLF", true, &LTerrainCategory::L_NE},
    };
    for (const Case& c : cases) {
        const LRaceCategory race = Race(c.race);
        ASSERT_TRUE(race.IsResolved()) << c.race;
        EXPECT_EQ(IsOutsideMainRaces(race), c.outside) << c.race;
        const LTerrainCategory terrain = RaceToSubRaceCategory(race);
        EXPECT_TRUE(terrain.IsResolved()) << c.race;
        EXPECT_EQ(terrain.GetValue(), c.terrain->GetValue()) << c.race;
    }
    // Distinct answers for the four playable races: the mapping does not collapse them.
    EXPECT_FALSE(RaceToSubRaceCategory(Race("L_HUMAN")) == RaceToSubRaceCategory(Race("L_DWARF")));
}

TEST_F(RaceCategoryMaps, CategoryOfNoRowIsOutsideWithNeutralTerrain) {
    // A value the race table does not hold, and the unresolved constant a failed look-up gives.
    const LRaceCategory unknown(m_races.get(), 987654);
    const LRaceCategory unresolved = m_races->Find(987654);
    ASSERT_FALSE(unresolved.IsResolved());
    for (const LRaceCategory& race : {unknown, unresolved}) {
        EXPECT_TRUE(IsOutsideMainRaces(race));
        EXPECT_TRUE(RaceToSubRaceCategory(race) == LTerrainCategory::L_NE);
    }
}
