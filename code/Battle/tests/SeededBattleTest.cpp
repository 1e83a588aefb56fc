// Whole battles between the sample scenario's groups on the shared generator, seeded: every battle
// without a human-owned side ends by round BAT_ROUND + 2, the record's invariants hold after every
// step and the record written after every step reads back equal and writes the same bytes again.
#include "BattleFlowFixture.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalVariables.h"
#include "KyBase/KyRandom.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/UnitGroupHolders.h"

#include <cstring>

namespace battletest {

TEST_F(BattleFlowTest, SeededBattlesBetweenSampleGroupsEndInTime) {
    m_scope.reset();
    const std::vector<CNorvastID> groups =
        kytest::ComputerBattleGroups(m_map.get(), {kIdTypeStack, kIdTypeFortification, kIdTypeRuin});
    ASSERT_GE(groups.size(), 2u);
    const int limit = GlobalDataGet()->GetGlobalVariables()->BattleRound();
    int battles = 0;
    for (uint32_t seed = 1; battles < 300; ++seed)
        for (const CNorvastID& attacker : groups)
            for (const CNorvastID& defender : groups) {
                if (attacker == defender || attacker.GetType() != kIdTypeStack) continue;
                SCOPED_TRACE(std::string(attacker.ToString().c_str()) + " against " +
                             defender.ToString().c_str() + ", seed " + std::to_string(seed));
                m_map = s_world->SampleScenario();
                m_sender.results.clear();
                SeedRandom(seed);
                Start(attacker, defender);
                CBattleDriver driver(m_map.get(), m_state, m_sender);
                bool over = false;
                for (int step = 0; step < 5000 && !over && !HasFailure(); ++step) {
                    over = driver.Step();
                    CheckInvariants("after a step");
                    uint8_t image[CBattleState::kRecordSize], again[CBattleState::kRecordSize];
                    m_state.WriteImage(image);
                    CBattleState read;
                    ASSERT_TRUE(read.ReadImage(image, sizeof image));
                    read.WriteImage(again);
                    ASSERT_EQ(std::memcmp(image, again, sizeof image), 0);
                }
                ASSERT_TRUE(over);
                EXPECT_LE(m_state.GetRound(), limit + 2);
                ASSERT_FALSE(m_sender.results.empty());
                EXPECT_EQ(m_sender.results.back().code, kBatResultWin);
                ++battles;
            }
}

} // namespace battletest
