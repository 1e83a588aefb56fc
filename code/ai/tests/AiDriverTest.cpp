// The computer player's turn: its layers in order, the one end of turn, the waiting counter, the
// command reactions, the answers to trades and alliances, the turn-start bonus, and the state a
// saved game carries, by version.
#include "ai/AiCommandReactions.h"
#include "ai/AiObjectPool.h"
#include "ai/AiPlayerHandle.h"
#include "ai/AiTurnStartBonus.h"
#include "ai/tests/AiWorldFixture.h"
#include "BattleRecord/CBattleState.h"
#include "KyBase/CKyStream.h"
#include "KyBase/KyRandom.h"
#include "Protocol/CCmdFieldlessMsgs.h"
#include "Protocol/CmdBattleMsgs.h"
#include "Protocol/CmdPlayerMsgs.h"
#include "Protocol/CmdStackMsgs.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorvastMapFog.h"
#include "ScenLib/CPlayerKnownSpells.h"
#include "ScenLib/DiplomacyVisitors.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "Rules/CityRules.h"

#include <gtest/gtest.h>

#include <set>

using aiworld::AiWorldSuite;
using aiworld::IdText;

namespace {

class AiDriverTest : public AiWorldSuite {
protected:
    // The handle writes into the shared recorder and gets a pointer to the list of humans, so both
    // are members of the suite and outlive it. It is active but not yet in its turn.
    std::unique_ptr<AiPlayerHandle> MakeHandle(const CNorvastID& player) {
        auto handle = std::make_unique<AiPlayerHandle>(Map(), m_actions, player, &m_humans);
        handle->SetActive(true);
        return handle;
    }
    // Takes the first match in the map's own order. Without one the failure is noted and an empty
    // id returned, since a fatal assertion is not possible in a function with a result.
    CNorvastID FirstStackOf(const CNorvastID& owner) {
        for (iterator_omap it(Map(), kIdTypeStack); !it.IsEnd(); it.Next())
            if (const CNorStack* stack = GetStack(Map(), *it.GetId()); stack && stack->GetOwner() == owner)
                return *it.GetId();
        ADD_FAILURE() << "no stack of " << IdText(owner);
        return CNorvastID();
    }
    static std::unique_ptr<CCmdTurnInfoMsg> TurnInfo(const CNorvastID& to, int32_t turn) {
        auto info = std::make_unique<CCmdTurnInfoMsg>(to);
        info->turn = turn;
        return info;
    }
    // Steps until the computer player stops with its turn ended (a layer that has nothing more to do
    // at once answers false too); the answers in order.
    static std::vector<bool> StepAll(AiPlayerHandle& handle) {
        std::vector<bool> answers;
        // The limit keeps a turn that never ends from hanging the test. Reaching it gives exactly
        // 5000 answers, which ExpectOneTurn rejects.
        while (answers.size() < 5000) {
            // Stored before the check, so the false answer that ends the turn is the last entry.
            answers.push_back(handle.Step());
            if (!answers.back() && !handle.GetAiPlayer().IsTurnActive()) break;
        }
        return answers;
    }

    // A turn of at least the three moves to the next layer, ended by a false answer.
    static void ExpectOneTurn(const std::vector<bool>& answers) {
        ASSERT_GE(answers.size(), 4u);
        ASSERT_LT(answers.size(), 5000u);
        EXPECT_FALSE(answers.back());
    }

    std::vector<CNorvastID> m_humans;
};

TEST_F(AiDriverTest, ATurnRunsTheFourLayersThenEndsOnce) {
    auto handle = MakeHandle(m_heretic);
    AiPlayer& ai = handle->GetAiPlayer();
    // Outside its turn the computer player never steps.
    EXPECT_FALSE(handle->Step());
    // Outside a turn the counter rests at 1, which by itself is enough to stop a step.
    EXPECT_EQ(ai.GetWaitingCounter(), 1);
    EXPECT_TRUE(m_actions.calls.empty());

    handle->Prepare(3, false, false);
    EXPECT_TRUE(ai.IsTurnActive());
    EXPECT_EQ(ai.GetWaitingCounter(), 0);
    // The bonus comes before the first step; then the strategic layer, beginning, lets the rules
    // reorder its garrisons.
    ASSERT_GE(m_actions.calls.size(), 2u);
    EXPECT_EQ(m_actions.calls[0], "AiCheatResource " + IdText(m_heretic));
    EXPECT_EQ(m_actions.calls[1], "AiCheatUnitXP");
    for (size_t index = 2; index < m_actions.calls.size(); ++index)
        EXPECT_EQ(m_actions.calls[index].rfind("StackReorder " + IdText(m_heretic), 0), 0u)
            << m_actions.calls[index];

    // The strategic layer's work and three moves to the next layer, then the end of the turn.
    ExpectOneTurn(StepAll(*handle));
    EXPECT_EQ(m_actions.Count("EndTurn"), 1u);
    EXPECT_EQ(m_actions.calls.back(), "EndTurn " + IdText(m_heretic));
    EXPECT_FALSE(ai.IsTurnActive());
    EXPECT_EQ(ai.GetWaitingCounter(), 1);
    // The index is back at the first layer, ready for the next turn. The extra step after it must
    // not send a second end of turn.
    EXPECT_EQ(ai.GetCurrentIndex(), 0u);
    EXPECT_FALSE(handle->Step());
    EXPECT_EQ(m_actions.Count("EndTurn"), 1u);
}

TEST_F(AiDriverTest, TheWaitingCounterStopsStepsOnlyAboveZeroAndOnlyCountsInTheTurn) {
    auto handle = MakeHandle(m_heretic);
    AiPlayer& ai = handle->GetAiPlayer();
    ai.CountWait(true);
    EXPECT_EQ(ai.GetWaitingCounter(), 1) << "outside the turn nothing counts";

    handle->Prepare(2, false, false);
    ai.CountWait(true);
    // The counter went from 0 to 1, so the step is refused and the first layer stays current. Two
    // releases then take it from 1 through 0 to -1.
    EXPECT_FALSE(handle->Step());
    EXPECT_EQ(ai.GetCurrentIndex(), 0u);
    ai.CountWait(false);
    ai.CountWait(false);
    EXPECT_EQ(ai.GetWaitingCounter(), -1);
    // A counter below 0 does not stop the computer player.
    ExpectOneTurn(StepAll(*handle));
    EXPECT_EQ(m_actions.Count("EndTurn"), 1u);
}

TEST_F(AiDriverTest, WantsExactlyTheTwentyThreeCommands) {
    const std::set<int32_t> wanted = {2,  3,  4,  8,  9,  10, 11, 12, 15, 16, 17, 18,
                                      19, 20, 22, 24, 25, 26, 33, 40, 41, 42, 55};
    // Compares each type with the set, so a command wanted by mistake fails just as a missing one
    // does. The range starts below 0 and takes in the limit itself.
    for (int32_t type = -1; type <= kCommandTypeLimit; ++type)
        EXPECT_EQ(AiPlayerHandle::WantsMessage(type), wanted.count(type) == 1) << "type " << type;
}

TEST_F(AiDriverTest, ATurnInfoStartsTheTurnOfItsPlayerOrOfEveryone) {
    auto heretic = MakeHandle(m_heretic);
    auto neutral = MakeHandle(m_neutral);
    // A turn info for somebody else is ignored: the turn does not start and no bonus is asked for.
    heretic->OnCommand(*TurnInfo(m_neutral, 4));
    EXPECT_FALSE(heretic->GetAiPlayer().IsTurnActive());
    EXPECT_EQ(m_actions.Count("AiCheatResource"), 0u);

    heretic->OnCommand(*TurnInfo(m_heretic, 4));
    EXPECT_TRUE(heretic->GetAiPlayer().IsTurnActive());

    // An empty addressee stands for everyone, so the neutral player's turn starts without being
    // named.
    neutral->OnCommand(*TurnInfo(CNorvastID(), 5));
    EXPECT_TRUE(neutral->GetAiPlayer().IsTurnActive());
    EXPECT_EQ(neutral->GetAiPlayer().GetWaitingCounter(), 0);
}

TEST_F(AiDriverTest, ABattleHoldsTheTurnUntilItsEndOrTheUnpause) {
    const CNorvastID hereticStack = FirstStackOf(m_heretic);
    const CNorvastID neutralStack = FirstStackOf(m_neutral);
    const CNorvastID humanStack = FirstStackOf(m_human);
    // Filled before the handles are made. Whether the defender's owner is in this list decides
    // which of the two cases below applies.
    m_humans = {m_human};
    struct Case {
        const char* name;
        CNorvastID defender;
        // The battle's end alone brings the counter back.
        bool endReleases;
    };
    for (const Case& c :
         {Case{"between computers", neutralStack, true}, Case{"against a human", humanStack, false}}) {
        SCOPED_TRACE(c.name);
        // A new handle for each case, so a counter left over from one battle cannot hide a fault
        // in the next.
        auto handle = MakeHandle(m_heretic);
        AiPlayer& ai = handle->GetAiPlayer();
        handle->Prepare(1, false, false);
        CCmdBattleStartMsg start;
        start.battle.Init(Map(), hereticStack, c.defender, nullptr);
        handle->OnCommand(start);
        EXPECT_EQ(ai.GetWaitingCounter(), 1);
        EXPECT_FALSE(handle->Step());
        CCmdBattleEndMsg end;
        end.battle = start.battle;
        handle->OnCommand(end);
        // Between computers the end takes the counter from 1 to 0. With a human in the battle it
        // stays at 1, and the player keeps waiting until the unpause command arrives.
        EXPECT_EQ(ai.GetWaitingCounter(), c.endReleases ? 0 : 1);
        if (!c.endReleases) {
            EXPECT_FALSE(handle->Step());
            handle->OnCommand(CCmdUnpauseAIMsg());
            EXPECT_EQ(ai.GetWaitingCounter(), 0);
        }
        EXPECT_TRUE(handle->Step());
    }
}

TEST_F(AiDriverTest, TradeChanceTable) {
    struct Case {
        int32_t price, value, chance;
    };
    // An equal price gives 50, half the value 75 and double the value 25. The rows with a zero fix
    // the results where a plain ratio of the two numbers would have no value or reach its end.
    for (const Case& c : {Case{50, 100, 75}, Case{200, 100, 25}, Case{0, 100, 100}, Case{0, 0, 50},
                          Case{100, 100, 50}, Case{100, 0, 0}})
        EXPECT_EQ(TradeAcceptChance(c.price, c.value), c.chance) << c.price << " for " << c.value;
}

TEST_F(AiDriverTest, AllianceChanceHasAFloorAndNoCountedCellsGiveNoLand) {
    // The rows fit the relation less the second number less 10: 60 - 20 - 10 = 30, and 127 - 10 =
    // 117, which is not cut to 100. For 14 that leaves 4, and the floor raises it to 5.
    EXPECT_EQ(AllianceAcceptChance(14, 0), 5);
    EXPECT_EQ(AllianceAcceptChance(60, 20), 30);
    EXPECT_EQ(AllianceAcceptChance(127, 0), 117);
    // A map without objects has no cells to share out, and the answer must be 0 and not a division
    // by zero.
    CNorvastScenarioMap bare(m_map->GetId());
    EXPECT_EQ(AiRaceLandPercent(&bare, m_heretic), 0);
    // Without one block the grid counts no cell at all.
    std::vector<CNorvastID> blocks;
    // The ids are gathered first and erased afterwards, since erasing during the walk would change
    // the map under the iterator.
    for (iterator_omap it(Map(), kIdTypeMapBlock); !it.IsEnd(); it.Next())
        blocks.push_back(*it.GetId());
    ASSERT_FALSE(blocks.empty());
    const int32_t before = AiRaceLandPercent(Map(), m_heretic);
    EXPECT_GE(before, 0);
    EXPECT_LE(before, 100);
    for (const CNorvastID& block : blocks)
        ASSERT_TRUE(m_map->EraseObject(block));
    EXPECT_EQ(AiRaceLandPercent(Map(), m_heretic), 0);
}

TEST_F(AiDriverTest, AnswersTradesItCannotPayOrDoesNotNeedWithARefusal) {
    const CNorvastID spell = kytest::Id("G000SS0001");
    const CNorvastID item = kytest::Id("G000IG0005");
    CCurrency bank = GetPlayer(Map(), m_heretic)->GetBank();
    // Only the gold is set; the other currencies keep what the bank holds. A price of 501 is then
    // one more than the player can pay.
    bank.Set(CCurrency::kGold, 500);
    ASSERT_TRUE(VisitorChangePlayerBank(m_heretic, bank, Map(), kVisitorApply));
    const CPlayerKnownSpells* known = GetKnownSpells(GetPlayer(Map(), m_heretic), Map());
    ASSERT_NE(known, nullptr);
    // The first case needs a spell the player already has, so it is taught only if the scenario
    // has not done so.
    if (!known->IsKnown(spell)) {
        ASSERT_TRUE(VisitorPlayerAddKnownSpell(m_heretic, spell, 1, Map(), kVisitorApply));
    }

    struct Case {
        const char* name;
        CNorvastID offered;
        int32_t price;
        bool accepted;
    };
    auto handle = MakeHandle(m_heretic);
    for (const Case& c :
         {Case{"a known spell for nothing", spell, 0, false},
          Case{"an item above the bank", item, 501, false}, Case{"an item for nothing", item, 0, true}}) {
        SCOPED_TRACE(c.name);
        // Assigned in place because the handle goes on using this same recorder. Each case then
        // finds its answer at index 0.
        m_actions = aiworld::RecordingAiActions();
        CCmdProposeTradeMsg offer(m_heretic);
        offer.from = m_human;
        offer.to = m_heretic;
        offer.traded = c.offered;
        offer.price = c.price;
        handle->OnCommand(offer);
        ASSERT_EQ(m_actions.calls.size(), 1u);
        // A refusal goes out through the same call as an acceptance; the difference is only in the
        // recorded answer. The free item relies on the chance of 100 for a price of 0 against a
        // positive value.
        EXPECT_EQ(m_actions.calls[0], "AcceptTrade " + IdText(m_heretic) + " " + IdText(m_human) + " " +
                                          IdText(c.offered) + " " + std::to_string(c.price));
        EXPECT_EQ(m_actions.answers[0], c.accepted);
    }
}

TEST_F(AiDriverTest, ItsOwnProposalsWaitForTheirAnswerWhichItRemarksOn) {
    auto handle = MakeHandle(m_heretic);
    AiPlayer& ai = handle->GetAiPlayer();
    handle->Prepare(2, false, false);
    // Drops the bonus calls and reorders that Prepare caused, leaving only what the proposals
    // bring about.
    m_actions = aiworld::RecordingAiActions();
    CCmdProposeTradeMsg offer(m_human);
    offer.from = m_heretic;
    offer.to = m_human;
    handle->OnCommand(offer);
    EXPECT_EQ(ai.GetWaitingCounter(), 1);
    EXPECT_EQ(m_actions.Count("AcceptTrade"), 0u) << "an offer to another player is not answered";
    CCmdTradeAcceptMsg answer(m_heretic);
    answer.from = m_heretic;
    // The answer keeps the direction of the offer: `from` is still the one who proposed, which is
    // how the player knows the answer is for it.
    answer.to = m_human;
    answer.accepted = true;
    handle->OnCommand(answer);
    EXPECT_EQ(ai.GetWaitingCounter(), 0);
    ASSERT_EQ(m_actions.Count("Chat"), 1u);
    EXPECT_EQ(m_actions.calls.back().rfind("Chat " + IdText(m_heretic) + " " + IdText(m_human) + " ", 0), 0u);

    CCmdProposeAllianceMsg proposal(m_human);
    proposal.from = m_heretic;
    proposal.to = m_human;
    handle->OnCommand(proposal);
    EXPECT_EQ(ai.GetWaitingCounter(), 1);
    // An answer brought about by an event leaves the counter.
    CCmdAcceptAllianceMsg byEvent(m_heretic);
    byEvent.from = m_heretic;
    byEvent.to = m_human;
    byEvent.byEvent = true;
    // Only the event flag sets this message apart from the next one, which does release the
    // counter.
    handle->OnCommand(byEvent);
    EXPECT_EQ(ai.GetWaitingCounter(), 1);
    CCmdAcceptAllianceMsg accepted(m_heretic);
    accepted.from = m_heretic;
    accepted.to = m_human;
    handle->OnCommand(accepted);
    EXPECT_EQ(ai.GetWaitingCounter(), 0);
}

TEST_F(AiDriverTest, AnAllianceOfferToItIsAnswered) {
    auto handle = MakeHandle(m_heretic);
    CCmdProposeAllianceMsg proposal(m_heretic);
    proposal.from = m_human;
    proposal.to = m_heretic;
    handle->OnCommand(proposal);
    // Whether it accepts is left open, since that is drawn by chance. The answer also comes
    // without Prepare, so outside the player's own turn.
    ASSERT_EQ(m_actions.Count("AcceptAlliance"), 1u);
    EXPECT_EQ(m_actions.calls.back(), "AcceptAlliance " + IdText(m_heretic) + " " + IdText(m_human));
}

TEST_F(AiDriverTest, AnAllianceAtRelationFourteenIsTakenOnFivePercentOfTheDraws) {
    // At 14 the floor of 5 applies whatever share of land the player holds, so the result depends
    // on the draw alone.
    ASSERT_TRUE(VisitorDiploCurrent(m_human, m_heretic, CPercent(14), Map(), kVisitorApply));
    auto handle = MakeHandle(m_heretic);
    // The generator states whose next draw below 100 is the largest under 5 and the smallest from 5
    // on: the floor decides both.
    int found[2] = {-1, -1};
    uint32_t drawn[2] = {0, 0};
    for (uint32_t index = 0; index < kR250Words; ++index) {
        ASSERT_TRUE(SetRandomState(index, R250StartWords()));
        const uint32_t draw = RandomUniform(100);
        const int side = draw < 5 ? 1 : 0;
        // Keeps the draws closest to the border on either side, at best 4 and 5, so that a chance
        // off by one would be noticed.
        if (found[side] < 0 || (side == 1 ? draw > drawn[1] : draw < drawn[0])) {
            found[side] = int(index);
            drawn[side] = draw;
        }
    }
    ASSERT_TRUE(found[0] >= 0 && found[1] >= 0);
    for (int accepted = 0; accepted < 2; ++accepted) {
        // Set again right before the command, because the answer has to use the first draw after
        // it. Any other draw in between would decide on a different number.
        ASSERT_TRUE(SetRandomState(uint32_t(found[accepted]), R250StartWords()));
        CCmdProposeAllianceMsg proposal(m_heretic);
        proposal.from = m_human;
        proposal.to = m_heretic;
        handle->OnCommand(proposal);
        ASSERT_FALSE(m_actions.answers.empty());
        EXPECT_EQ(m_actions.answers.back(), accepted == 1) << "draw " << drawn[accepted];
    }
}

TEST_F(AiDriverTest, SayWithoutATextSendsNothing) {
    // The id names nobody on the map, so no text is found. The single chat counted at the end is
    // the heretic's.
    AiMessenger stranger(Map(), m_actions, kytest::Id("S001PL0777"));
    EXPECT_FALSE(stranger.Say(m_human, LAiMsgCategory::L_TRADE_ACCEPTED));
    AiMessenger heretic(Map(), m_actions, m_heretic);
    EXPECT_TRUE(heretic.Say(m_human, LAiMsgCategory::L_TRADE_ACCEPTED));
    EXPECT_EQ(m_actions.Count("Chat"), 1u);
}

TEST_F(AiDriverTest, StackListsKeepTheTwoStrongestOfTheirOwnerOrOfEveryOtherPlayer) {
    AiStackList own;
    own.Rebuild(false, Map(), m_human, false, 0);
    EXPECT_LE(own.GetStacks().size(), 2u);
    AiStackList all;
    all.Rebuild(false, Map(), m_human, true, 0);
    EXPECT_GE(all.GetStacks().size(), own.GetStacks().size());
    // The short list must be the beginning of the full one: the limit cuts off the weaker stacks
    // and does not change the order.
    for (size_t i = 0; i < own.GetStacks().size(); ++i)
        EXPECT_EQ(own.GetStacks()[i], all.GetStacks()[i]);
    for (size_t i = 1; i < all.GetStacks().size(); ++i)
        EXPECT_GE(AiStackStrength(Map(), all.GetStacks()[i - 1]), AiStackStrength(Map(), all.GetStacks()[i]));

    AiStackList enemies;
    enemies.Rebuild(true, Map(), m_heretic, false, 0);
    EXPECT_FALSE(enemies.GetStacks().empty());
    for (const CNorvastID& stack : enemies.GetStacks()) {
        const CNorvastID owner = GetStack(Map(), stack)->GetOwner();
        EXPECT_NE(owner, m_heretic);
        EXPECT_NE(owner, m_neutral) << "the neutral player's stacks are no enemies";
    }
    // Starting at 1 keeps an empty or single-entry list from being read out of range. Equal
    // strengths are allowed.
    for (size_t i = 1; i < enemies.GetStacks().size(); ++i)
        EXPECT_GE(AiStackStrength(Map(), enemies.GetStacks()[i - 1]),
                  AiStackStrength(Map(), enemies.GetStacks()[i]));
}

TEST_F(AiDriverTest, TheObjectPoolHandsBackTheLastBlockAndGrowsWhenEmpty) {
    AiObjectPool pool(2);
    void* a = pool.Take();
    void* b = pool.Take();
    EXPECT_NE(a, b);
    // Both blocks are out, so this Take has to grow the pool, by one block as the count of 3
    // shows.
    void* c = pool.Take();
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(pool.GetBlockCount(), 3u);
    pool.GiveBack(a);
    // Null is ignored; the free count stays at the one block given back before it.
    pool.GiveBack(nullptr);
    EXPECT_EQ(pool.GetFreeCount(), 1u);
    EXPECT_EQ(pool.Take(), a);
    // The shared pool comes into being with the handle. Its size must stay between the base and
    // the base plus the permitted extra, whatever number is asked for here.
    AiPlayerHandle handle(Map(), m_actions, m_heretic, nullptr, 40000);
    EXPECT_TRUE(AiObjectPool::Exists());
    EXPECT_GE(AiObjectPool::Get().GetBlockCount(), size_t(AiObjectPool::kBaseBlocks));
    EXPECT_LE(AiObjectPool::Get().GetBlockCount(),
              size_t(AiObjectPool::kBaseBlocks + AiObjectPool::kMaxExtraBlocks));
}

} // namespace
