// The open proposals of a started two-player game of the sample (the host plays the humans, the
// guest the heretics), reached through the players' requests as the network brings them: an answer
// goes ahead only for the receiver of a matching open proposal, which it closes, so forged answers
// change nothing.
#include "Server/tests/ServerTestKit.h"

#include "KyBase/CKyStream.h"
#include "Network2/CNetMsg.h"
#include "Protocol/RequestMsgs.h"
#include "Rules/DiplomacyRules.h"
#include "Rules/ItemRules.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/DiplomacyVisitors.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/ScenIdTypes.h"

#include <gtest/gtest.h>

namespace {

// Plays both sides of trade and alliance proposals against one in-process server and checks what
// each answer does to the scenario. The fixture starts the game, puts the players at peace and
// gives the heretic's stack a banner to trade. Each request is framed into a bit stream and
// dispatched with a sender number, and that number alone tells the server who is speaking. The
// tests then look at the map's change sets, the banner's holder, the alliance and the server's
// lists of open proposals. The change sets must be reset after any wanted change, or a later check
// for an untouched map would count it.
constexpr uint32_t kProposalHost = 2;
constexpr uint32_t kProposalGuest = 3;

class ServerProposalsTest : public ServerWorldSuite {
public:
    void SetUp() override {
        // A fatal assertion leaves only the function it stands in; the wrapper makes a failure in
        // the base setup or in Start end SetUp too.
        ASSERT_NO_FATAL_FAILURE(ServerWorldSuite::SetUp());
        ASSERT_NO_FATAL_FAILURE(Start());
    }
    void Start() {
        logic = std::make_unique<CNorServerLogic>(nullptr, true, false, 3);
        logic->SetGameFolder(GameDir());
        ASSERT_TRUE(logic->LoadGame(SampleFile().c_str(), CNorvastID(), true, false));
        logic->OnPlayerJoined(kProposalHost);
        logic->OnPlayerJoined(kProposalGuest);
        CMenusReqRaceMsg human;
        human.race = LRaceCategory::L_HUMAN;
        CMenusReqRaceMsg heretic;
        heretic.race = LRaceCategory::L_HERETIC;
        CMenusReqStartGameMsg start;
        ASSERT_TRUE(Send(human, kProposalHost));
        ASSERT_TRUE(Send(heretic, kProposalGuest));
        ASSERT_TRUE(Send(start, kProposalHost));
        ASSERT_TRUE(Send(start, kProposalGuest));
        // The logic owns this map; the pointer is taken once, after the start requests, and the
        // player ids below are built from the map's id.
        map = logic->GetObjectMap();
        humanPlayer = CSampleScenarioBuilder::PlayerId(map->GetId(), 1);
        hereticPlayer = CSampleScenarioBuilder::PlayerId(map->GetId(), 2);
        for (iterator_omap it(map, kIdTypeStack); !it.IsEnd(); it.Next())
            if (const CNorStack* stack = GetStack(map, *it.GetId());
                stack && stack->GetOwner() == hereticPlayer && stack->GetPosition() == CKyPoint(33, 24))
                hereticStack = stack->GetId();
        // Without the stack there is no holder for the banner, so a sample that no longer places
        // it there stops the setup.
        ASSERT_FALSE(hereticStack.IsEmpty());
        // At peace, and a banner the heretic may offer.
        ASSERT_TRUE(VisitorDiploCurrent(humanPlayer, hereticPlayer, CPercent(80), map, kVisitorApply));
        // The id has to be read before the item is created: it is the one the new banner will
        // take.
        banner = map->GetNextId(kIdTypeItem);
        ASSERT_TRUE(
            VisitorCreateItem(hereticStack, CNorvastID::FromString("G000IG0005"), map, kVisitorApply));
        // Drops the changes the setup itself made, so that Untouched starts from empty sets.
        map->ResetChanges();
    }

    template <class Msg>
    bool Send(Msg& msg, uint32_t from) {
        // A message that fails to frame is never dispatched, and the caller gets false.
        CStreamBits stream;
        return FrameNetMsg(msg, stream) && logic->DispatchRequest(stream.GetData(), from);
    }
    // The heretic offers the banner to the human.
    void OfferBanner(int32_t price) {
        CProposeTradeMsg offer;
        offer.player = humanPlayer;
        offer.object = banner;
        offer.holder = hereticStack;
        offer.price = price;
        Send(offer, kProposalGuest);
    }
    // The message names the proposer, while the answering player is known only by the sender
    // number. Banner and holder are fixed, so price, sender and proposer are what a test can make
    // mismatch.
    void AnswerTrade(uint32_t from, const CNorvastID& proposer, int32_t price, bool accept) {
        CAcceptTradeMsg answer;
        answer.player = proposer;
        answer.object = banner;
        answer.holder = hereticStack;
        answer.price = price;
        answer.accept = accept;
        Send(answer, from);
    }
    void AnswerAlliance(uint32_t from, const CNorvastID& proposer, bool accept) {
        CAcceptAllianceMsg answer;
        answer.player = proposer;
        answer.accept = accept;
        Send(answer, from);
    }
    // Speaks only of the time since the last ResetChanges.
    bool Untouched() const {
        return map->GetAddedSet().empty() && map->GetChangedSet().empty() && map->GetErasedSet().empty();
    }
    bool BannerWithHeretic() const { return !IsItemNotInHolder(map, hereticStack, banner); }

    std::unique_ptr<CNorServerLogic> logic;
    CNorvastScenarioMap* map = nullptr;
    CNorvastID humanPlayer, hereticPlayer, hereticStack, banner;
};

TEST_F(ServerProposalsTest, AnswersToProposalsNeverMadeChangeNothing) {
    // The cases run in turn on the same game with no reset between them, so a change made by one
    // would show in those after it as well.
    struct Case {
        const char* what;
        std::function<void(ServerProposalsTest&)> answer;
    } cases[] = {
        {"the human takes the banner for nothing",
         [](ServerProposalsTest& t) { t.AnswerTrade(kProposalHost, t.hereticPlayer, 0, true); }},
        {"the human refuses a trade never offered",
         [](ServerProposalsTest& t) { t.AnswerTrade(kProposalHost, t.hereticPlayer, 0, false); }},
        {"the heretic forces an alliance",
         [](ServerProposalsTest& t) { t.AnswerAlliance(kProposalGuest, t.humanPlayer, true); }},
        {"the heretic refuses an alliance never proposed",
         [](ServerProposalsTest& t) { t.AnswerAlliance(kProposalGuest, t.humanPlayer, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.answer(*this);
        EXPECT_TRUE(Untouched());
        EXPECT_TRUE(BannerWithHeretic());
        EXPECT_FALSE(AreAllied(map, humanPlayer, hereticPlayer));
    }
}

TEST_F(ServerProposalsTest, AnOpenTradeIsAnsweredOnceByItsReceiverOnItsOwnTerms) {
    OfferBanner(100);
    // OfferBanner drops the result of its send, so this is where an offer that did not arrive
    // would show.
    ASSERT_EQ(logic->GetProposals().GetTrades().size(), 1u);
    map->ResetChanges();
    // The proposer answering his own offer, the receiver changing the price: nothing happens.
    AnswerTrade(kProposalGuest, hereticPlayer, 100, true);
    // Right receiver and right banner, but price 0 against the 100 offered.
    AnswerTrade(kProposalHost, hereticPlayer, 0, true);
    EXPECT_TRUE(Untouched());
    EXPECT_TRUE(BannerWithHeretic());
    // A mismatched answer must not use up the offer either; the matching one below still needs it.
    ASSERT_EQ(logic->GetProposals().GetTrades().size(), 1u);

    AnswerTrade(kProposalHost, hereticPlayer, 100, true);
    EXPECT_FALSE(BannerWithHeretic());
    EXPECT_TRUE(logic->GetProposals().GetTrades().empty());

    // Closed: a second acceptance finds nothing to accept.
    map->ResetChanges();
    AnswerTrade(kProposalHost, hereticPlayer, 100, true);
    EXPECT_TRUE(Untouched());
}

TEST_F(ServerProposalsTest, ANewerProposalBetweenTheSamePlayersReplacesTheOlder) {
    OfferBanner(100);
    OfferBanner(50);
    // One entry, not two: the offer at 50 took the place of the one at 100.
    ASSERT_EQ(logic->GetProposals().GetTrades().size(), 1u);
    map->ResetChanges();
    // Accepts at the older price, which no longer matches an open offer.
    AnswerTrade(kProposalHost, hereticPlayer, 100, true);
    EXPECT_TRUE(Untouched());
    AnswerTrade(kProposalHost, hereticPlayer, 50, true);
    EXPECT_FALSE(BannerWithHeretic());
}

TEST_F(ServerProposalsTest, AnAllianceProposalIsAcceptedByItsReceiverOnly) {
    CProposeAllianceMsg proposal;
    proposal.player = hereticPlayer;
    Send(proposal, kProposalHost);
    ASSERT_EQ(logic->GetProposals().GetAlliances().size(), 1u);
    // The host made this proposal, so his own acceptance, naming the heretic as proposer, matches
    // nothing.
    AnswerAlliance(kProposalHost, hereticPlayer, true);
    EXPECT_FALSE(AreAllied(map, humanPlayer, hereticPlayer));
    AnswerAlliance(kProposalGuest, humanPlayer, true);
    EXPECT_TRUE(AreAllied(map, humanPlayer, hereticPlayer));
    EXPECT_TRUE(logic->GetProposals().GetAlliances().empty());
}

TEST_F(ServerProposalsTest, ProposalsEndWithALoad) {
    OfferBanner(100);
    CProposeAllianceMsg proposal;
    proposal.player = hereticPlayer;
    Send(proposal, kProposalHost);
    ASSERT_FALSE(logic->GetProposals().GetTrades().empty());
    // The same server object loads again, so the lists must be emptied by the load itself. The
    // fixture's map pointer was taken before it and is not used afterwards.
    ASSERT_TRUE(logic->LoadGame(SampleFile().c_str(), CNorvastID(), true, false));
    EXPECT_TRUE(logic->GetProposals().GetTrades().empty());
    EXPECT_TRUE(logic->GetProposals().GetAlliances().empty());
}

} // namespace
