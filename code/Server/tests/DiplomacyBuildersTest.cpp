// The builders of the diplomacy, trade and gift actions, reached through their rows: what each
// appends for the sample's players, what the list does when run, and nothing for an id of another
// class.
#include "Server/CEffectAlliance.h"
#include "Server/CEffectDiploRelation.h"
#include "Server/CEffectGiveGold.h"
#include "Server/CEffectTrade.h"
#include "Server/EventMgr/DiplomacyBuilderRows.h"
#include "Server/EventMgr/EffectList.h"
#include "Server/ServerActions.h"
#include "Server/tests/TradeWorldFixture.h"

#include "Protocol/CmdPlayerMsgs.h"
#include "Rules/DiplomacyRules.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/DiplomacyVisitors.h"
#include "ScenLib/CScenarioVisitor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tradeworld;
using ::testing::ElementsAre;

namespace {

// Build comes first in a test: it fills effects, which Classes then names and Run applies to the
// map. Messages sent by the run end up in m_sender, where the tests read their type and receiver.
class DiplomacyBuildersTest : public TradeWorldSuite {
public:
    // Builds the action through its row; the answer, the list in `effects`.
    bool Build(ServerActionId action, const ServerActionArgs& args) {
        // A new list for each call keeps the effects of an earlier build out of the result.
        effects = std::make_unique<EffectList>();
        const DiplomacyBuilder build = FindDiplomacyBuilder(action);
        // An expectation only records the failure and goes on, so the return below tests the
        // pointer again before calling it.
        EXPECT_NE(build, nullptr);
        return build && build(*m_map, *effects, args);
    }
    // The class of every effect of the list.
    std::vector<std::string> Classes() const {
        // Names follow the order of the list, which lets ElementsAre check the count and the order
        // together.
        std::vector<std::string> names;
        for (size_t i = 0; i < effects->Size(); ++i) {
            const IEventEffect& effect = effects->At(i);
            // The first matching cast gives the name. An effect class without a branch here shows
            // up as "another", so a new class needs its own branch before a test can expect it.
            names.push_back(dynamic_cast<const CEffectDiploRelation*>(&effect)     ? "CEffectDiploRelation"
                            : dynamic_cast<const CEffectGiveGold*>(&effect)        ? "CEffectGiveGold"
                            : dynamic_cast<const CEffectProposeTrade*>(&effect)    ? "CEffectProposeTrade"
                            : dynamic_cast<const CEffectAcceptTrade*>(&effect)     ? "CEffectAcceptTrade"
                            : dynamic_cast<const CEffectProposeAlliance*>(&effect) ? "CEffectProposeAlliance"
                            : dynamic_cast<const CEffectChangeAlliance*>(&effect)  ? "CEffectChangeAlliance"
                                                                                   : "another");
        }
        return names;
    }
    // Applies the list of the latest Build. Calling it before any Build would dereference a null
    // pointer.
    bool Run() { return ServerActions::ApplyOnly(*m_map, m_sender, *effects); }

    // Null until the first Build, and replaced by each later one.
    std::unique_ptr<EffectList> effects;
};

// Sets only the two ids and leaves the other fields at their defaults. Tests that need an object
// or a value add them afterwards.
ServerActionArgs DiploArgs(const CNorvastID& player, const CNorvastID& target) {
    ServerActionArgs args;
    args.player = player;
    args.target = target;
    return args;
}

TEST_F(DiplomacyBuildersTest, TheRelationSnapshotCopiesEachCurrentRelationToThePreviousOne) {
    // Plants a previous relation of 3, so that the comparison after the run does not rest on the
    // sample's own values.
    ASSERT_TRUE(VisitorDiploPrevious(m_human, m_heretic, CPercent(3), Map(), kVisitorApply));
    // The target is left empty because this builder finds the other players by itself. The two
    // effects expected below stand for the heretic and the neutral player.
    EXPECT_TRUE(Build(ServerActionId::DiploRelationPrev, DiploArgs(m_human, CNorvastID())));
    EXPECT_THAT(Classes(), ElementsAre("CEffectDiploRelation", "CEffectDiploRelation"));
    EXPECT_TRUE(Run());
    const CNorDiplomacy* diplomacy = GetDiplomacy(Map());
    const LRaceCategory human = GetPlayer(Map(), m_human)->GetRaceCategory();
    // Both relations of the human are compared, including the neutral one, for which no previous
    // value was planted.
    for (const CNorvastID& other : {m_heretic, m_neutral}) {
        const LRaceCategory race = GetPlayer(Map(), other)->GetRaceCategory();
        EXPECT_EQ(diplomacy->GetPreviousRelation(human, race), diplomacy->GetRelation(human, race));
    }
}

// Each builder given a stack where it expects a player appends nothing.
TEST_F(DiplomacyBuildersTest, AnIdOfAnotherClassAppendsNothing) {
    const ServerActionId actions[] = {ServerActionId::DiploRelationPrev, ServerActionId::GiveResource,
                                      ServerActionId::ProposeTrade,      ServerActionId::AcceptTrade,
                                      ServerActionId::ProposeAlliance,   ServerActionId::AcceptAlliance,
                                      ServerActionId::BreakAlliance};
    for (ServerActionId action : actions) {
        SCOPED_TRACE(GetServerActionRow(action).name);
        // The result of Build is not looked at here; what counts is that the list stays empty. The
        // stack stands first in the place of the player and then in that of the target.
        Build(action, DiploArgs(m_hereticStack, m_human));
        EXPECT_TRUE(effects->IsEmpty());
        Build(action, DiploArgs(m_human, m_hereticStack));
        // The relation snapshot works without a target, as the test above shows by passing an
        // empty one, so a wrong target is not expected to empty its list.
        if (action != ServerActionId::DiploRelationPrev) {
            EXPECT_TRUE(effects->IsEmpty());
        }
    }
}

// The heretic proposes to the human in both cases. With a spell he knows, the proposal goes on to
// the human. With one he does not know, an accept-trade effect takes its place and the message
// goes back to the heretic, so the human is not asked.
TEST_F(DiplomacyBuildersTest, ASpellTheProposerMayNotTradeIsRefusedAtOnce) {
    SetRelation(m_human, m_heretic, 80);
    struct Case {
        const char* what;
        const char* spell;
        const char* appended;
        int32_t sentType;
        CNorvastID sentTo;
    } cases[] = {
        {"a spell the heretic knows", "G000SS0007", "CEffectProposeTrade", CCmdProposeTradeMsg::kType,
         m_human},
        {"a spell the heretic does not know", "G000SS0001", "CEffectAcceptTrade", CCmdTradeAcceptMsg::kType,
         m_heretic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The sender is kept between the cases, so without this the second one would count two
        // commands instead of one.
        m_sender.Clear();
        ServerActionArgs args = DiploArgs(m_heretic, m_human);
        args.object = CNorvastID::FromString(c.spell);
        args.value = 50;
        // The build answers true in both cases, so the refusal shows only in the appended class
        // and in the message.
        EXPECT_TRUE(Build(ServerActionId::ProposeTrade, args));
        EXPECT_THAT(Classes(), ElementsAre(c.appended));
        EXPECT_TRUE(Run());
        // Asserted and not merely expected, because the next lines read element 0.
        ASSERT_EQ(m_sender.commands.size(), 1u);
        EXPECT_EQ(m_sender.commands[0].type, c.sentType);
        EXPECT_EQ(m_sender.commands[0].to, c.sentTo);
    }
}

// Covers both sides of the condition: the human and the heretic are not allied, so the build
// answers false, appends nothing and leaves their relation alone. For an allied pair one effect is
// appended, and running it ends the alliance.
TEST_F(DiplomacyBuildersTest, OnlyAlliesBreakAnAlliance) {
    // Kept to show that the refused build has not touched the relation by itself.
    const int32_t relation = Relation(m_human, m_heretic);
    EXPECT_FALSE(Build(ServerActionId::BreakAlliance, DiploArgs(m_human, m_heretic)));
    EXPECT_TRUE(effects->IsEmpty());
    EXPECT_EQ(Relation(m_human, m_heretic), relation);

    // The heretic and the wild folk are allies.
    EXPECT_TRUE(Build(ServerActionId::BreakAlliance, DiploArgs(m_heretic, m_neutral)));
    EXPECT_THAT(Classes(), ElementsAre("CEffectChangeAlliance"));
    EXPECT_TRUE(Run());
    // The alliance is looked up after the run, since building only fills the list.
    EXPECT_FALSE(AreAllied(Map(), m_heretic, m_neutral));
    ASSERT_EQ(m_sender.commands.size(), 1u);
    EXPECT_EQ(m_sender.commands[0].type, CCmdBreakAllianceMsg::kType);
}

// Looks only at what is appended and does not run the lists, so the cases can share one map.
// Accepting an alliance uses the same effect class as breaking one.
TEST_F(DiplomacyBuildersTest, TheOtherBuildersAppendTheirOneEffect) {
    struct Case {
        ServerActionId action;
        const char* appended;
    } cases[] = {
        {ServerActionId::GiveResource, "CEffectGiveGold"},
        {ServerActionId::AcceptTrade, "CEffectAcceptTrade"},
        {ServerActionId::ProposeAlliance, "CEffectProposeAlliance"},
        {ServerActionId::AcceptAlliance, "CEffectChangeAlliance"},
    };
    for (const Case& c : cases) {
        // Names the action in a failure message, as the cases share the same checks.
        SCOPED_TRACE(GetServerActionRow(c.action).name);
        EXPECT_TRUE(Build(c.action, DiploArgs(m_human, m_heretic)));
        EXPECT_THAT(Classes(), ElementsAre(c.appended));
    }
}

} // namespace
