// The server's answers where a careless one would let a player act for others or break the game: a
// repeated start, the host's requests of the turn sequence, export answers before the end, the next
// scenario before a winner, and a load that fails.
#include "KyBase/CKyStream.h"
#include "Protocol/CmdPlayerMsgs.h"
#include "Protocol/LobbyMsgs.h"
#include "Protocol/RequestMsgs.h"
#include "ScenLib/CNorQuestLog.h"
#include "ScenLib/CNorStackDestroyed.h"
#include "ScenLib/CTurnSummary.h"
#include "ServerTestKit.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

using ServerFaults = ServerWorldSuite;

const std::vector<std::string> kFaultRefused = {"CRefreshInfo", "CNorChatMsg"};

std::vector<ServerPlayerEntry> FaultTable(ServerRig& rig) {
    std::vector<ServerPlayerEntry> table;
    rig.WithLogic([&](CNorServerLogic& logic) { table = logic.GetPlayerTable(); });
    return table;
}

TEST_F(ServerFaults, ARepeatedStartIsIgnored) {
    ServerRig rig;
    ASSERT_TRUE(rig.Start(ServerTablesBuilder(GameDir(), "S001SC0000", true, false)));
    CScriptedClient host;
    CScriptedClient guest;
    ASSERT_TRUE(ServerStartTwoPlayers(rig, host, guest));
    const std::vector<std::string> model = rig.ModelRecords();
    const std::vector<ServerPlayerEntry> table = FaultTable(rig);
    for (CScriptedClient* client : {&host, &guest}) {
        CMenusReqStartGameMsg again;
        const size_t mark = client->GetReceived().size();
        ASSERT_TRUE(client->Send(again));
        EXPECT_EQ(ServerFlush(*client, mark), std::vector<std::string>{});
    }
    EXPECT_EQ(rig.ModelRecords(), model);
    const std::vector<ServerPlayerEntry> now = FaultTable(rig);
    ASSERT_EQ(now.size(), table.size());
    for (size_t i = 0; i < now.size(); ++i)
        EXPECT_EQ(now[i].player, table[i].player);
}

// The first joiner hosts even without a race; until he has a seat and has started, nobody starts.
TEST_F(ServerFaults, NoStartBeforeTheHost) {
    ServerRig rig;
    ASSERT_TRUE(rig.Start(ServerTablesBuilder(GameDir(), "S001SC0000", true, false)));
    CScriptedClient host;
    CScriptedClient guest;
    ASSERT_TRUE(rig.Join(host, "Ayla"));
    ASSERT_TRUE(rig.Join(guest, "Bram"));
    EXPECT_EQ(rig.HostNetId(), host.GetId());
    CMenusReqRaceMsg heretic = ServerRaceRequest(LRaceCategory::L_HERETIC);
    ASSERT_TRUE(guest.Send(heretic));
    ASSERT_TRUE(guest.PumpUntilClass("CMenusAnsRaceMsg"));
    CMenusReqStartGameMsg start;
    const size_t mark = guest.GetReceived().size();
    ASSERT_TRUE(guest.Send(start));
    EXPECT_EQ(ServerFlush(guest, mark), std::vector<std::string>{});
    bool inGame = true;
    rig.WithLogic([&](CNorServerLogic& logic) { inGame = logic.FindEntryByNetId(guest.GetId())->inGame; });
    EXPECT_FALSE(inGame);
}

// Only the server's own client sends the host's requests of the turn sequence: in a network game
// that is not hot-seat another sender is refused.
TEST_F(ServerFaults, QueueStartAndUnpauseComeFromTheHostAlone) {
    ServerRig rig;
    ASSERT_TRUE(rig.Start(ServerTablesBuilder(GameDir(), "S001SC0000", true, false)));
    CScriptedClient host;
    CScriptedClient guest;
    ASSERT_TRUE(ServerStartTwoPlayers(rig, host, guest));
    CStartQueueCommandsMsg queue;
    CUnpauseAIMsg unpause;
    for (CNetMsg* msg : std::vector<CNetMsg*>{&queue, &unpause}) {
        SCOPED_TRACE(msg->GetTypeName());
        size_t mark = guest.GetReceived().size();
        ASSERT_TRUE(guest.Send(*msg));
        EXPECT_EQ(ServerFlush(guest, mark), kFaultRefused);
        mark = host.GetReceived().size();
        ASSERT_TRUE(host.Send(*msg));
        EXPECT_EQ(ServerFlush(host, mark), std::vector<std::string>{});
    }
}

// Export answers count once the scenario is over; the last one sends the end, and an answer after
// the end sends it again. The next scenario is the host's, once there is a winner.
TEST_F(ServerFaults, ExportAnswersAndTheNextScenarioWaitForTheEnd) {
    ServerRig rig;
    ASSERT_TRUE(rig.Start(ServerTablesBuilder(GameDir(), "S001SC0000", true, false)));
    CScriptedClient host;
    CScriptedClient guest;
    ASSERT_TRUE(ServerStartTwoPlayers(rig, host, guest));
    CDoneExportLeaderMsg done;
    CNextScenarioMsg next;
    next.leader = CNorvastID();
    size_t mark = host.GetReceived().size();
    ASSERT_TRUE(host.Send(done));
    ASSERT_TRUE(host.Send(next));
    EXPECT_EQ(ServerFlush(host, mark), kFaultRefused);

    CNorvastID winner;
    rig.WithLogic([&](CNorServerLogic& logic) {
        winner = logic.GetEntry(0)->player;
        logic.ScenarioWon(winner);
        logic.ScenarioWon(logic.GetEntry(1)->player);
        logic.CheckScenarioEnd();
    });
    ASSERT_TRUE(host.PumpUntilClass("CCmdExportLeaderMsg", mark));
    ASSERT_TRUE(guest.PumpUntilClass("CCmdExportLeaderMsg"));
    {
        CCmdExportLeaderMsg sent;
        auto it = std::find_if(
            host.GetReceived().begin(), host.GetReceived().end(),
            [](const CScriptedClient::Received& r) { return r.className == CCmdExportLeaderMsg::kWireName; });
        ASSERT_NE(it, host.GetReceived().end());
        const auto& frame = it->frame;
        CStreamBits stream(frame.data(), int32_t(frame.size()), false);
        ASSERT_TRUE(StreamNetMsg(sent, stream));
        // The first winner counts.
        EXPECT_EQ(sent.winner, winner);
    }
    mark = guest.GetReceived().size();
    ASSERT_TRUE(guest.Send(next));
    EXPECT_EQ(ServerFlush(guest, mark), kFaultRefused);
    mark = host.GetReceived().size();
    ASSERT_TRUE(host.Send(next));
    EXPECT_EQ(ServerFlush(host, mark), std::vector<std::string>{});

    // The host answers first: the guest is still waited for.
    mark = host.GetReceived().size();
    ASSERT_TRUE(host.Send(done));
    EXPECT_EQ(ServerFlush(host, mark), std::vector<std::string>{});
    mark = guest.GetReceived().size();
    ASSERT_TRUE(guest.Send(done));
    ASSERT_TRUE(guest.PumpUntilClass("CCmdScenarioEndMsg", mark));
    mark = host.GetReceived().size();
    ASSERT_TRUE(host.Send(done));
    ASSERT_TRUE(host.PumpUntilClass("CCmdScenarioEndMsg", mark));
    int32_t index = 0;
    rig.WithLogic([&](CNorServerLogic& logic) { index = logic.CurrentPlayerIndex(); });
    EXPECT_EQ(index, -1);
}

// A load that fails leaves an empty map and table, says why in the server's log, and the lobby offers
// no seat.
TEST_F(ServerFaults, AFailedLoadLeavesNoSeat) {
    const std::string log = GameDir() + "/Kelvorn.log";
    { std::ofstream create(log, std::ios::trunc); }
    ServerRig rig;
    ASSERT_TRUE(rig.Start(ServerTablesBuilder(GameDir(), "S009SC0000", true, false)));
    int objects = -1;
    size_t seats = 99;
    rig.WithLogic([&](CNorServerLogic& logic) {
        objects = logic.GetObjectMap() ? logic.GetObjectMap()->GetObjectCount() : -1;
        seats = logic.GetPlayerTable().size();
    });
    EXPECT_EQ(objects, 0);
    EXPECT_EQ(seats, 0u);
    CScriptedClient client;
    ASSERT_TRUE(rig.Join(client, "Ayla"));
    CMenusReqRaceMsg human = ServerRaceRequest(LRaceCategory::L_HUMAN);
    ASSERT_TRUE(client.Send(human));
    ASSERT_TRUE(client.PumpUntilClass("CMenusAnsRaceMsg"));
    CMenusAnsRaceMsg answer;
    const auto& frame = client.GetReceived().back().frame;
    CStreamBits stream(frame.data(), int32_t(frame.size()), false);
    ASSERT_TRUE(StreamNetMsg(answer, stream));
    EXPECT_FALSE(answer.given);
    EXPECT_EQ(answer.freeRaces.size(), 0u);
    rig.server->Stop();
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Loading the scenario from the tables failed: "), std::string::npos) << text;
    std::remove(log.c_str());
}

// A new game holds the records the rules write into, also when the scenario's tables lack them.
TEST_F(ServerFaults, ANewGameHoldsTheScenarioRecords) {
    ServerRig rig;
    ASSERT_TRUE(rig.Start(ServerTablesBuilder(GameDir(), "S002SC0000")));
    bool quest = false, summary = false, destroyed = false;
    rig.WithLogic([&](CNorServerLogic& logic) {
        quest = GetQuestLog(logic.GetObjectMap()) != nullptr;
        summary = GetTurnSummary(logic.GetObjectMap()) != nullptr;
        destroyed = GetStackDestroyed(logic.GetObjectMap()) != nullptr;
    });
    EXPECT_TRUE(quest);
    EXPECT_TRUE(summary);
    EXPECT_TRUE(destroyed);
}

} // namespace
