// A computer player's summon against an enemy stack goes through the server's own "SpellCast"
// action: the spell is aimed at the enemy's cell, and the server casts it on the free cell beside it,
// where the new stack stands with the order to attack that enemy; the cost is paid and the cast
// recorded.
#include "Server/CServerAiHandle.h"
#include "Server/ServerActions.h"
#include "Server/ServerGameOperations.h"
#include "Server/ServerProposals.h"
#include "Server/tests/ChainFixture.h"
#include "Server/tests/EffectTextFixture.h"

#include "ai/Oper/CAiOperational.h"
#include "BattleRecord/BattleRandom.h"
#include "GlobalData/CCurrency.h"
#include "GlobalData/TStrategicSpell.h"
#include "Rules/StrategicSpellRules.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorSpellCast.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastMapFog.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/StackVisitors.h"

#include <gtest/gtest.h>

#include <memory>

using namespace effecttest;

namespace {

constexpr char kThreatSummon[] = "G000SS0009"; // summon, level 2, single cell

// The operational layer's services: the player and the server's computer-player actions.
class ThreatSummonLayer : public IAiOperationalInternal {
public:
    ThreatSummonLayer(IAiServerActions& actions, const CNorvastID& player)
        : m_actions(actions), m_player(player) {}
    IAiServerActions& GetServerActions() override { return m_actions; }
    const CNorvastID* GetPlayerId() const override { return &m_player; }

private:
    IAiServerActions& m_actions;
    CNorvastID m_player;
};

class ServerAiThreatSummonTest : public EffectWorldTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(EffectWorldTest::SetUp());
        host = std::make_unique<chaintest::RecordingHost>(journal, Map(), sender);
        host->hasCurrent = true;
        host->current = Player(1);
        operations = std::make_unique<ServerGameOperations>(*host, proposals);
        actions = std::make_unique<ServerActions>(*host, *operations, evaluator, nullptr);
        aiActions = std::make_unique<ServerAiActions>(
            [this](ServerActionId id, const ServerActionArgs& args) { return actions->Run(id, args); });
        // The humans know the summon, can pay it from the bank and see the whole map.
        ASSERT_TRUE(VisitorPlayerAddKnownSpell(Player(1), IdOf(kThreatSummon), 0, &Map(), kVisitorApply));
        ASSERT_TRUE(VisitorChangePlayerBank(Player(1), CCurrency("G0500:R0000:Y0100:E0000:W0000"), &Map(),
                                            kVisitorApply));
        CNorvastMapFog* fog = GetPlayerFogForChange(&Map(), Player(1));
        ASSERT_NE(fog, nullptr);
        const int32_t side = GetNorvastMap(&Map())->GetSide();
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x)
                fog->SetFogCell(false, CKyPoint(x, y));
    }

    chaintest::Journal journal;
    chaintest::ScriptedEvaluator evaluator{journal};
    ServerProposals proposals;
    std::unique_ptr<chaintest::RecordingHost> host;
    std::unique_ptr<ServerGameOperations> operations;
    std::unique_ptr<ServerActions> actions;
    std::unique_ptr<ServerAiActions> aiActions;
};

// The enemy's own cell is taken, so the rules judge the free cell beside it: there the layer finds the
// summon castable, and there the server casts it.
TEST_F(ServerAiThreatSummonTest, ASummonAimedAtAnEnemyStackIsCastBesideIt) {
    const CNorvastID enemy = StackAt(kHereticStack);
    ASSERT_FALSE(enemy.IsEmpty());
    const CNorvastID spell = IdOf(kThreatSummon);
    const TStrategicSpell* record = FindSpell(spell);
    ASSERT_NE(record, nullptr);
    const CKyPoint beside = FindCellForNewStack(&Map(), record->GetUnitId(), kHereticStack);
    ASSERT_NE(beside, kHereticStack);
    ASSERT_EQ(CheckCastSpell(&Map(), spell, Player(1), beside, true, false, false), kSpellOk);
    ASSERT_NE(CheckCastSpell(&Map(), spell, Player(1), kHereticStack, true, false, false), kSpellOk)
        << "the enemy's cell takes no new stack";

    ThreatSummonLayer layer(*aiActions, Player(1));
    FixedBattleRandom draws(1);
    CBattleRandomScope scope(draws);
    AiCastSpells(&Map(), layer, enemy, kHereticStack, 1, {{&LSpellCategory::L_SUMMON, 1, 2}}, false);

    const CNorvastID summoned = GetNorvastPlan(&Map())->GetObjectAt(beside, kIdTypeStack);
    ASSERT_FALSE(summoned.IsEmpty()) << "no stack was summoned beside the enemy";
    const CNorStack* stack = GetStack(&Map(), summoned);
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->GetOwner(), Player(1));
    EXPECT_TRUE(stack->GetOrder() == LOrderCategory::L_ATTACK_STACK);
    EXPECT_EQ(stack->GetOrderTarget(), enemy);
    EXPECT_EQ(GetStackPosition(&Map(), enemy), kHereticStack);
    EXPECT_EQ(GetPlayer(&Map(), Player(1))->GetBank(), CCurrency("G0500:R0000:Y0060:E0000:W0000"));
    EXPECT_EQ(GetSpellCast(&Map())->CountSpellCasts(Player(1), spell), 1);
}

} // namespace
