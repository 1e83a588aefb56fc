// The scripted human refuses the proposals computer players make him: an alliance proposal holds the
// proposer's turn until he answers, so a headless game whose computer players propose would stand
// still without his answer.
#include "Protocol/CmdPlayerMsgs.h"
#include "ScenLib/CScenarioInfo.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "Server/CScriptedTurnGame.h"
#include "Server/CServerAiHandle.h"
#include "ServerTestKit.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using ServerScriptedProposal = ServerWorldSuite;

// A computer player that proposes an alliance to `to` at its first step of each turn, the way the
// server's proposal effect does.
class ProposingAiHandle : public CForwardingAiHandle {
public:
    ProposingAiHandle(std::unique_ptr<IServerAiHandle> inner, CNorServerLogic& logic, CNorvastID to)
        : CForwardingAiHandle(std::move(inner)), m_logic(logic), m_to(to) {}
    bool Step() override {
        AiPlayer& ai = static_cast<CServerAiHandle&>(Inner()).GetAiHandle().GetAiPlayer();
        const CScenarioInfo* info = GetScenarioInfo(m_logic.GetObjectMap());
        const int32_t turn = info ? info->GetCurrentTurn().Get() : 0;
        if (ai.IsTurnActive() && turn != m_proposedTurn) {
            m_proposedTurn = turn;
            // As the server's alliance proposal sends it.
            CCmdProposeAllianceMsg proposal;
            proposal.from = GetPlayer();
            proposal.to = m_to;
            proposal.AddParty(proposal.from);
            proposal.AddParty(m_to);
            if (m_logic.SendTo(proposal, m_to, true)) ++proposals;
        }
        return CForwardingAiHandle::Step();
    }
    int32_t proposals = 0;

private:
    CNorServerLogic& m_logic;
    CNorvastID m_to;
    int32_t m_proposedTurn = -1;
};

TEST_F(ServerScriptedProposal, TheHumanRefusesAnAllianceAndTheGameGoesOn) {
    ServerRig rig;
    ASSERT_TRUE(rig.Start(ServerTablesBuilder(GameDir(), "S001SC0000", true, false)));
    CNorvastID human, heretic;
    rig.WithLogic([&](CNorServerLogic& logic) {
        human = CSampleScenarioBuilder::PlayerId(logic.GetObjectMap()->GetId(), 1);
        heretic = CSampleScenarioBuilder::PlayerId(logic.GetObjectMap()->GetId(), 2);
        logic.SetAiHandleMaker(
            [&logic, human, heretic](const CNorvastID& player) -> std::unique_ptr<IServerAiHandle> {
                if (player != heretic) return logic.MakeComputerPlayer(player);
                return std::make_unique<ProposingAiHandle>(logic.MakeComputerPlayer(player), logic, human);
            });
    });
    CScriptedClient host;
    CMenusReqRaceMsg race = ServerRaceRequest(LRaceCategory::L_HUMAN);
    CMenusReqStartGameMsg start;
    ASSERT_TRUE(rig.Join(host, "Ayla") && host.Send(race) && host.Send(start) &&
                host.PumpUntilClass("CStartScenarioMsg"));
    std::atomic<bool> stop{false};
    std::thread slicer([&] {
        while (!stop) {
            rig.WithLogic([](CNorServerLogic& logic) { logic.AiTimeSlice(); });
            std::this_thread::yield();
        }
    });
    CScriptedTurnGame game(host);
    // Without his answer the proposer's turn never ends: the bound only ends that wait.
    game.SetWaitBound(std::chrono::minutes(2));
    const bool played = game.Play(3, nullptr, nullptr);
    stop = true;
    slicer.join();
    ASSERT_TRUE(played) << game.GetError();

    // Each proposal made him came to him, and his answer closed it (the answer goes to the proposer).
    int32_t proposed = 0;
    for (const CScriptedClient::Received& frame : host.GetReceived()) {
        if (frame.className != CCmdProposeAllianceMsg::kWireName) continue;
        CCmdProposeAllianceMsg proposal;
        CStreamBits stream(frame.frame.data(), int32_t(frame.frame.size()), false);
        ASSERT_TRUE(StreamNetMsg(proposal, stream));
        if (proposal.from == heretic && proposal.to == human) ++proposed;
    }
    EXPECT_EQ(proposed, 2) << "the heretic's turns 1 and 2";
    rig.WithLogic([&](CNorServerLogic& logic) {
        EXPECT_TRUE(logic.GetProposals().GetAlliances().empty());
        EXPECT_EQ(static_cast<const ProposingAiHandle*>(logic.FindAiHandle(heretic))->proposals, 2);
    });
}

} // namespace
