// The turn-start bonus: the bank as the attitude's income figure makes it, and experience only for
// the units no human sees, twice as much in garrisons.
#include "ai/AiTurnStartBonus.h"
#include "ai/tests/AiWorldFixture.h"
#include "GlobalData/IUsUnit.h"
#include "Rules/CityRules.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorvastMapFog.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/PlayerVisitors.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// The attitude figures are fixed for the whole suite, so expected values can be worked out from
// incomes and unit data alone. Each test calls AiTurnStartBonus and reads what m_actions recorded.
class AiTurnStartBonusTest : public aiworld::AiWorldSuite {
public:
    // Every attitude keeps its income at every difficulty and gives half a level of experience.
    static void SetUpTestSuite() {
        // The table is edited between NewWorld and LoadWorld, so that the world is loaded with
        // these figures. All four attitudes get the same row, which makes the results independent
        // of the heretics' attitude and of the difficulty.
        kytest::TestWorld& w = NewWorld();
        for (const char* attitude : {"L_AI_SMALL", "L_AI_MEDIUM", "L_AI_LARGE", "L_AI_HUMONGOUS"})
            w.Set("GAI.dbf", {{"CATEGORY", w.Constant<LAttitudesCategory>(attitude)}},
                  {{"D_EASY_M", "100"},
                   {"D_AVG_M", "100"},
                   {"D_HARD_M", "100"},
                   {"D_VHARD_M", "100"},
                   {"D_EASY_XP", "50"},
                   {"D_AVG_XP", "50"},
                   {"D_HARD_XP", "50"},
                   {"D_VHARD_XP", "50"}});
        LoadWorld();
    }

protected:
    // Changes the fog of human players alone, over the full square of the map. Fog of computer
    // players is left as it is, since the bonus depends on what humans see.
    void FogEverything(bool fogged) {
        for (iterator_omap it(Map(), CNorPlayer::kType); !it.IsEnd(); it.Next()) {
            const CNorPlayer* player = GetPlayer(Map(), *it.GetId());
            CNorvastMapFog* fog =
                player && player->IsHuman() ? GetPlayerFogForChange(Map(), *it.GetId()) : nullptr;
            if (fog) {
                ASSERT_TRUE(fog->SetFog(fogged, CKyRect(0, 0, fog->GetSide(), fog->GetSide())));
            }
        }
    }
    // Unit -> the experience every unit of the heretic's stacks and garrisons would get.
    std::map<uint32_t, int32_t> AllHidden() {
        // A result keyed by unit id can be compared whatever order the records come in. Types that
        // are not soldiers have no next level to take a share of and are left out.
        std::map<uint32_t, int32_t> expected;
        auto add = [&](const CNorUnitGroup& group, int32_t percent) {
            for (const CNorvastID& unit : group.GetUnits())
                if (const IUsSoldier* soldier = QueryIUsSoldier(GetUnit(Map(), unit)->GetType()))
                    expected[unit.GetRaw()] = percent * soldier->GetXpNext() / 100;
        };
        for (iterator_omap it(Map(), CNorStack::kType); !it.IsEnd(); it.Next())
            if (const CNorStack* stack = GetStack(Map(), *it.GetId()); stack->GetOwner() == m_heretic)
                add(stack->GetGroup(), 50);
        // The units of a town's own group get 100 percent, twice the 50 of a stack.
        for (iterator_omap it(Map(), CFortification::kType); !it.IsEnd(); it.Next())
            if (const CFortification* f = GetFortification(Map(), *it.GetId()); f->GetOwner() == m_heretic)
                add(f->GetGroup(), 100);
        return expected;
    }
};

TEST_F(AiTurnStartBonusTest, AFullIncomeFigureLeavesTheBankAsItIs) {
    const CCurrency income = GetPlayerIncome(Map(), m_heretic);
    ASSERT_FALSE(income.IsZero());
    // A part below its income is taken to 0 before the income comes back: the bank grows there.
    CCurrency bank("G0500:R0000:Y0500:E0500:W0500");
    ASSERT_TRUE(VisitorChangePlayerBank(m_heretic, bank, Map(), kVisitorApply));
    AiTurnStartBonus(Map(), m_actions, m_heretic);
    ASSERT_EQ(m_actions.banks.size(), 1u);
    CCurrency expected = bank;
    expected.Set(CCurrency::kRed, income.Get(CCurrency::kRed));
    EXPECT_EQ(m_actions.banks[0], expected);
}

TEST_F(AiTurnStartBonusTest, ExperienceGoesOnlyToUnitsNoHumanSees) {
    FogEverything(true);
    AiTurnStartBonus(Map(), m_actions, m_heretic);
    ASSERT_EQ(m_actions.xp.size(), 1u);
    std::map<uint32_t, int32_t> got;
    for (const AiXpRecord& record : m_actions.xp[0])
        got[record.unit.GetRaw()] = record.amount;
    const std::map<uint32_t, int32_t> expected = AllHidden();
    // Without this check two empty maps would compare equal and the test would pass with no unit
    // examined.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(got, expected);

    // A new recorder, so that the single entry expected in xp is the second call's.
    m_actions = aiworld::RecordingAiActions();
    FogEverything(false);
    AiTurnStartBonus(Map(), m_actions, m_heretic);
    ASSERT_EQ(m_actions.xp.size(), 1u) << "the list is sent when empty too";
    EXPECT_TRUE(m_actions.xp[0].empty());
}

TEST_F(AiTurnStartBonusTest, ACapturedOrMissingPlayerGetsNothing) {
    // The unknown player comes first and must record nothing, so the same recorder serves for the
    // captured player without a reset. Looking at `calls` covers the bank and the experience at
    // once, as both leave a line there.
    AiTurnStartBonus(Map(), m_actions, kytest::Id("S001PL0777"));
    EXPECT_TRUE(m_actions.calls.empty());
    ASSERT_TRUE(VisitorPlayerCapturedBy(m_heretic, m_human, Map(), kVisitorApply));
    AiTurnStartBonus(Map(), m_actions, m_heretic);
    EXPECT_TRUE(m_actions.calls.empty());
}

} // namespace
