// The diplomacy, trade and gold effects on the sample scenario: what each changes and what it tells
// whom. An answer the rules refuse changes nothing and is never reported as done.
#include "Server/CEffectAlliance.h"
#include "Server/CEffectDiploRelation.h"
#include "Server/CEffectGiveGold.h"
#include "Server/CEffectTrade.h"
#include "Server/tests/EffectWorldFixture.h"

#include "Protocol/CmdPlayerMsgs.h"
#include "Rules/DiplomacyRules.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorPlayer.h"
#include "Rules/ItemRules.h"
#include "ScenLib/ScenIdTypes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace effectworld;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

namespace {

// Applies one effect at a time to the loaded scenario through the fixture's Apply, then reads the
// outcome from two places: the map, for gold, items, spells and relations, and m_sender, for the
// commands and refreshes the effect sent out. Untouched reports on changes since the last
// ResetChanges, so setup calls come before that reset and the effect after it. The table tests
// call Reload at the top of each case, so no case sees the gold or relations left by the one
// before. Apply is expected to answer true even where the rules refuse, which is why a refusal is
// read from the map and the message.
class DiplomacyEffectsTest : public EffectWorldSuite {};

// The spell the trade table offers. A spell trade names it by this id alone and passes an empty
// holder, where an item trade also names the stack that carries the item.
const CNorvastID kTradedSpell = CNorvastID::FromString("G000SS0007");

TEST_F(DiplomacyEffectsTest, AProposalReachesTheReceiverNamingBothPlayers) {
    // Give changes the map itself, so the reset has to follow it; otherwise the Untouched check
    // below would fail on the setup and not on a proposal.
    const CNorvastID item = Give(m_hereticStack, kEffectBanner);
    m_map->ResetChanges();
    CEffectProposeTrade trade(m_heretic, m_human, item, m_hereticStack, 120);
    EXPECT_TRUE(Apply(trade));
    // The second proposal runs the opposite way, human to heretic, so a message with sender and
    // receiver mixed up cannot pass for both.
    CEffectProposeAlliance alliance(m_human, m_heretic);
    EXPECT_TRUE(Apply(alliance));
    EXPECT_TRUE(Untouched());
    // An ASSERT and not an EXPECT, because the references taken below index the vector and a
    // missing command would read past its end.
    ASSERT_EQ(m_sender.commands.size(), 2u);
    const SentCommand& offer = m_sender.commands[0];
    // As gives a null pointer when the command is of another type; stopping here keeps the field
    // checks below from dereferencing it.
    ASSERT_NE(offer.As<CCmdProposeTradeMsg>(), nullptr);
    EXPECT_EQ(offer.to, m_human);
    EXPECT_THAT(offer.parties, UnorderedElementsAre(m_heretic, m_human));
    EXPECT_EQ(offer.As<CCmdProposeTradeMsg>()->from, m_heretic);
    EXPECT_EQ(offer.As<CCmdProposeTradeMsg>()->traded, item);
    EXPECT_EQ(offer.As<CCmdProposeTradeMsg>()->holder, m_hereticStack);
    EXPECT_EQ(offer.As<CCmdProposeTradeMsg>()->price, 120);
    const SentCommand& ask = m_sender.commands[1];
    ASSERT_NE(ask.As<CCmdProposeAllianceMsg>(), nullptr);
    EXPECT_EQ(ask.to, m_heretic);
    EXPECT_THAT(ask.parties, UnorderedElementsAre(m_heretic, m_human));
    EXPECT_EQ(ask.As<CCmdProposeAllianceMsg>()->from, m_human);
}

// The answer to a trade: the goods and the gold move only for an accepted trade the rules allow, and
// the proposer hears "accepted" only then.
TEST_F(DiplomacyEffectsTest, AnAnswerToATradeMovesGoodsAndGoldOnlyWhenItTookPlace) {
    // A case is the proposal's kind, the answer given, the relation and the price. The last field
    // is the single expected outcome, and both the map and the message are checked against it.
    struct Case {
        const char* what;
        bool spell;
        bool accepted;
        int32_t relation;
        int32_t price;
        bool moves;
    } cases[] = {
        {"an item, accepted at peace", false, true, 80, 100, true},
        {"a spell, accepted at peace", true, true, 80, 100, true},
        {"an item, refused", false, false, 80, 100, false},
        {"an item, accepted at war", false, true, 5, 100, false},
        {"a spell, accepted but dearer than the buyer's gold", true, true, 80, 451, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reload();
        SetRelation(m_heretic, m_human, c.relation);
        // With 450 gold a price of 451 is one too many, while 100 leaves the buyer 350 and brings
        // the seller from 1000 to 1100.
        SetGold(m_human, 450);
        SetGold(m_heretic, 1000);
        const CNorvastID item = Give(m_hereticStack, kEffectBanner);
        const CNorvastID offered = c.spell ? kTradedSpell : item;
        m_map->ResetChanges();
        CEffectAcceptTrade answer(m_human, m_heretic, offered, c.spell ? CNorvastID() : m_hereticStack,
                                  c.price, c.accepted);
        EXPECT_TRUE(Apply(answer));
        if (c.moves) {
            EXPECT_EQ(Gold(m_human), 450 - c.price);
            EXPECT_EQ(Gold(m_heretic), 1000 + c.price);
            if (c.spell)
                EXPECT_TRUE(PlayerKnowsSpell(Map(), kTradedSpell, m_human));
            else
                EXPECT_TRUE(IsItemNotInHolder(Map(), m_hereticStack, item));
        } else {
            // Covers gold, item and spell at once, since a refused trade may change no object at
            // all.
            EXPECT_TRUE(Untouched());
        }
        // The loop never clears the sender, so the count of one relies on Reload leaving it empty.
        ASSERT_EQ(m_sender.commands.size(), 1u);
        const SentCommand& sent = m_sender.commands[0];
        ASSERT_NE(sent.As<CCmdTradeAcceptMsg>(), nullptr);
        EXPECT_EQ(sent.to, m_heretic);
        EXPECT_THAT(sent.parties, UnorderedElementsAre(m_heretic, m_human));
        // The message keeps the roles of the proposal: from is the heretic who proposed, although
        // the human gave this answer and the heretic is also the one it is sent to.
        EXPECT_EQ(sent.As<CCmdTradeAcceptMsg>()->from, m_heretic);
        EXPECT_EQ(sent.As<CCmdTradeAcceptMsg>()->to, m_human);
        EXPECT_EQ(sent.As<CCmdTradeAcceptMsg>()->traded, offered);
        // Compared with moves and not with the answer given: at war the human said yes, yet the
        // proposer must hear no.
        EXPECT_EQ(sent.As<CCmdTradeAcceptMsg>()->accepted, c.moves);
    }
}

TEST_F(DiplomacyEffectsTest, AlliancesAreMadeBrokenAndRefused) {
    // Made: both allied from the current turn, spying on each other; the proposer hears it.
    SetRelation(m_human, m_heretic, 80);
    m_map->ResetChanges();
    // The first player answers and the second is the one who proposed and gets the message. The
    // third argument accepts or declines; the fourth makes a refusal silent.
    CEffectChangeAlliance make(m_human, m_heretic, true, false);
    EXPECT_TRUE(Apply(make));
    EXPECT_TRUE(AreAllied(Map(), m_human, m_heretic));
    EXPECT_TRUE(GetPlayer(Map(), m_human)->HasSpy(m_heretic));
    EXPECT_TRUE(GetPlayer(Map(), m_heretic)->HasSpy(m_human));
    ASSERT_EQ(m_sender.commands.size(), 1u);
    EXPECT_EQ(m_sender.commands[0].to, m_heretic);
    ASSERT_NE(m_sender.commands[0].As<CCmdAcceptAllianceMsg>(), nullptr);
    EXPECT_TRUE(m_sender.commands[0].As<CCmdAcceptAllianceMsg>()->accepted);
    EXPECT_EQ(m_sender.commands[0].As<CCmdAcceptAllianceMsg>()->from, m_heretic);

    // Broken by the human: one more break for him, both spies gone, the relation at D_BK_ALLY.
    m_sender.Clear();
    // Read before the effect so that the check is on the increase, whatever count the sample
    // scenario starts with.
    const int32_t breaks = GetPlayer(Map(), m_human)->GetBreaks();
    // The same "no" has two meanings, decided by the present state: between allies it breaks the
    // alliance and sends a break message, between others it refuses a proposal, as further down.
    // This step therefore needs the alliance made above.
    CEffectChangeAlliance broken(m_human, m_heretic, false, false);
    EXPECT_TRUE(Apply(broken));
    EXPECT_FALSE(AreAllied(Map(), m_human, m_heretic));
    EXPECT_EQ(GetPlayer(Map(), m_human)->GetBreaks(), breaks + 1);
    EXPECT_FALSE(GetPlayer(Map(), m_human)->HasSpy(m_heretic));
    EXPECT_FALSE(GetPlayer(Map(), m_heretic)->HasSpy(m_human));
    ASSERT_EQ(m_sender.commands.size(), 1u);
    ASSERT_NE(m_sender.commands[0].As<CCmdBreakAllianceMsg>(), nullptr);
    EXPECT_EQ(m_sender.commands[0].to, m_heretic);
    EXPECT_EQ(m_sender.commands[0].As<CCmdBreakAllianceMsg>()->from, m_human);

    // Refused quietly: nothing at all; refused aloud: the relation drops and the proposer hears "no".
    m_map->ResetChanges();
    m_sender.Clear();
    CEffectChangeAlliance quiet(m_human, m_heretic, false, true);
    EXPECT_TRUE(Apply(quiet));
    EXPECT_TRUE(Untouched());
    // The log holds refreshes as well as commands, so an empty log also proves that no refresh
    // went out.
    EXPECT_TRUE(m_sender.log.empty());
    // The players change places, so here the heretic declines and the human is the one told.
    CEffectChangeAlliance refused(m_heretic, m_human, false, false);
    EXPECT_TRUE(Apply(refused));
    ASSERT_EQ(m_sender.commands.size(), 1u);
    EXPECT_EQ(m_sender.commands[0].to, m_human);
    ASSERT_NE(m_sender.commands[0].As<CCmdAcceptAllianceMsg>(), nullptr);
    EXPECT_FALSE(m_sender.commands[0].As<CCmdAcceptAllianceMsg>()->accepted);
}

TEST_F(DiplomacyEffectsTest, AnAllianceTheRulesRefuseIsAnsweredAsRefused) {
    // The heretic is a computer player: at war, no alliance.
    SetRelation(m_human, m_heretic, 5);
    m_map->ResetChanges();
    // The heretic accepts and the refusal is not a quiet one, so the no can only come from the
    // rules; the proposer is still told, with accepted false.
    CEffectChangeAlliance make(m_heretic, m_human, true, false);
    EXPECT_TRUE(Apply(make));
    EXPECT_TRUE(Untouched());
    ASSERT_EQ(m_sender.commands.size(), 1u);
    ASSERT_NE(m_sender.commands[0].As<CCmdAcceptAllianceMsg>(), nullptr);
    EXPECT_FALSE(m_sender.commands[0].As<CCmdAcceptAllianceMsg>()->accepted);
}

TEST_F(DiplomacyEffectsTest, ARelationSetsPreviousAndCurrentThenRefreshes) {
    // The previous value comes first, then the current one. They differ, 12 and 64, so that
    // storing them the wrong way round shows.
    CEffectDiploRelation relation(m_human, m_neutral, 12, 64);
    EXPECT_TRUE(Apply(relation));
    const CNorDiplomacy* diplomacy = GetDiplomacy(Map());
    // Relations are kept between race categories and not between player ids, hence the lookup
    // before reading them.
    const LRaceCategory human = GetPlayer(Map(), m_human)->GetRaceCategory();
    const LRaceCategory neutral = GetPlayer(Map(), m_neutral)->GetRaceCategory();
    EXPECT_EQ(diplomacy->GetRelation(human, neutral), 64);
    EXPECT_EQ(diplomacy->GetPreviousRelation(human, neutral), 12);
    EXPECT_THAT(m_sender.log, ElementsAre("refresh"));
}

TEST_F(DiplomacyEffectsTest, GoldFromNowhereStaysWithinTheBankAndAGiftNeedsTheGiversGold) {
    // From nowhere the sum is cut to the range 0 to 9999: 9990 + 20 ends at 9999, 5 - 20 at 0. A
    // gift is not cut but refused whole: 1001 is one more than the giver's 1000.
    struct Case {
        const char* what;
        bool fromHeretic;
        int32_t before, amount, after;
    } cases[] = {
        {"from nowhere, up to the limit", false, 9990, 20, 9999},
        {"from nowhere, a loss down to nothing", false, 5, -20, 0},
        {"a gift", true, 100, 40, 140},
        {"a gift above the giver's gold", true, 100, 1001, 100},
        {"a negative gift", true, 100, -40, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reload();
        SetGold(m_human, c.before);
        SetGold(m_heretic, 1000);
        m_map->ResetChanges();
        CEffectGiveGold gold(c.fromHeretic ? m_heretic : CNorvastID(), m_human, c.amount);
        EXPECT_TRUE(Apply(gold));
        EXPECT_EQ(Gold(m_human), c.after);
        // A gift took place exactly when the receiver's gold is expected to change, so the refused
        // gifts fall into the refresh branch with gold from nowhere.
        const bool gift = c.fromHeretic && c.after != c.before;
        if (c.fromHeretic) {
            // The giver loses what the receiver gained: 1000 - (140 - 100) is 960 for the good
            // gift, and a refused one leaves 1000.
            EXPECT_EQ(Gold(m_heretic), 1000 - (c.after - c.before));
        }
        if (gift) {
            ASSERT_EQ(m_sender.commands.size(), 1u);
            EXPECT_EQ(m_sender.commands[0].to, m_human);
            ASSERT_NE(m_sender.commands[0].As<CCmdGiveGoldMsg>(), nullptr);
            EXPECT_EQ(m_sender.commands[0].As<CCmdGiveGoldMsg>()->from, m_heretic);
            EXPECT_EQ(m_sender.commands[0].As<CCmdGiveGoldMsg>()->gold, c.amount);
        } else {
            EXPECT_THAT(m_sender.log, ElementsAre("refresh"));
        }
    }
}

} // namespace
