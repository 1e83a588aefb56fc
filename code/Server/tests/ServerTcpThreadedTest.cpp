// The server over the network transport on 127.0.0.1: the host's client in the hosting session, the
// guest through a second service that lists and joins it. The lobby and the start go as over the
// loop-back transport; the host's maximum of players keeps a further client out; a guest whose
// connection goes away frees his seat and the others hear of it, as does a guest whose process
// (RunServer's client mode) is killed; an interaction kept while they play reaches a late joiner.
#include "Network2/KyNetFactory.h"
#include "ServerTcpGuest.h"
#include "ServerTestKit.h"
#include "TestSupport/KyChildProcess.h"

#include <csignal>

namespace {

using ServerTcp = ServerWorldSuite;

TEST_F(ServerTcp, LobbyStartMaximumAndALostGuest) {
    ServerRig rig;
    rig.service = TcpService(0);
    ASSERT_NE(rig.service, nullptr);
    ASSERT_TRUE(rig.service->CreateSession(rig.session, kTcpTestApplication, "ServerTcp", nullptr));
    rig.server = std::make_unique<CNorServer>(rig.session.get(),
                                              ServerTablesBuilder(GameDir(), "S001SC0000", true, false));
    ASSERT_TRUE(rig.server->Start());
    uint16_t sessionPort = 0, listingPort = 0;
    ASSERT_TRUE(KyNetGetHostPorts(rig.session.get(), sessionPort, listingPort));

    CScriptedClient host;
    ASSERT_TRUE(rig.Join(host, "Ayla"));
    TcpGuest remote;
    ASSERT_TRUE(remote.Join(listingPort));
    CScriptedClient guest;
    ASSERT_TRUE(guest.Join(remote.session.get(), "Bram"));
    // The server hears of the guest over the network: wait until it has.
    ASSERT_TRUE(guest.Pump([&] {
        bool seen = false;
        rig.WithLogic([&](CNorServerLogic& logic) { seen = logic.HasSeenJoin(guest.GetId()); });
        return seen;
    }));

    CMenusReqRaceMsg human = ServerRaceRequest(LRaceCategory::L_HUMAN);
    CMenusReqRaceMsg heretic = ServerRaceRequest(LRaceCategory::L_HERETIC);
    CMenusReqStartGameMsg start;
    ASSERT_TRUE(host.Send(human));
    ASSERT_TRUE(host.PumpUntilClass("CMenusAnsRaceMsg"));
    ASSERT_TRUE(guest.Send(heretic));
    ASSERT_TRUE(guest.PumpUntilClass("CMenusAnsRaceMsg"));
    ASSERT_TRUE(host.Send(start));
    ASSERT_TRUE(host.PumpUntilClass("CStartScenarioMsg"));
    size_t mark = guest.GetReceived().size();
    ASSERT_TRUE(guest.Send(start));
    ASSERT_TRUE(guest.PumpUntilClass("CStartScenarioMsg", mark));
    rig.WithLogic([](CNorServerLogic& logic) { logic.SendRefresh(); });
    ASSERT_TRUE(guest.PumpUntilClass("CRefreshInfo", guest.GetReceived().size()));
    ASSERT_NE(guest.GetCopy(), nullptr);
    EXPECT_EQ(ObjectRecordSet(*guest.GetCopy()), rig.ModelRecords());

    // The guest's maximum changes nothing; the host's keeps a third client out.
    CMenusMaxPlayerMsg one(1);
    mark = guest.GetReceived().size();
    ASSERT_TRUE(guest.Send(one));
    EXPECT_EQ(ServerFlush(guest, mark), (std::vector<std::string>{"CRefreshInfo", "CNorChatMsg"}));
    TcpGuest third;
    ASSERT_TRUE(third.Join(listingPort));
    third = TcpGuest();
    mark = host.GetReceived().size();
    ASSERT_TRUE(host.Send(one));
    ServerFlush(host, mark);
    TcpGuest refused;
    EXPECT_FALSE(refused.Join(listingPort));

    // The guest's connection goes away: his seat is free again and the host is told.
    const uint32_t guestId = guest.GetId();
    mark = host.GetReceived().size();
    guest.Leave();
    remote = TcpGuest();
    ASSERT_TRUE(host.PumpUntilClass("CDisconnectMsg", mark));
    bool free = false;
    rig.WithLogic([&](CNorServerLogic& logic) {
        free = logic.FindEntryByNetId(guestId) == nullptr &&
               logic.FindEntryByRace(LRaceCategory::L_HERETIC)->IsFree();
    });
    EXPECT_TRUE(free);
}

// The guest in a process of his own: an interaction kept while the game runs reaches a player who
// joins later, byte for byte; the guest's process, killed, frees his seat and the host hears of it.
TEST_F(ServerTcp, AKeptInteractionALateJoinerAndAKilledGuestProcess) {
    std::string error;
    std::unique_ptr<CNorvastScenarioMap> map = ServerFourRaceScenario(error);
    ASSERT_NE(map, nullptr) << error;
    const std::string path = GameDir() + "/Exports/TcpFourRaces.sg";
    ASSERT_TRUE(WriteScenarioFile(*map, path, error)) << error;
    CNorServerBuilderFull::Options options = ServerTestOptions(GameDir(), true, false);
    options.maxPlayers = 5;
    ServerRig rig;
    CScriptedClient host;
    // The guest's process takes the heretic's seat and starts once the host has.
    std::unique_ptr<kytest::ChildProcess> guestProcess;
    ASSERT_NO_FATAL_FAILURE(ServerStartTcpGameWithGuest(GameDir(), rig,
                                                        new CNorServerBuilderFull(path.c_str(), options),
                                                        "ServerTcp", host, "--stay", guestProcess));
    kytest::ChildProcess& guest = *guestProcess;
    uint16_t sessionPort = 0, listingPort = 0;
    ASSERT_TRUE(KyNetGetHostPorts(rig.session.get(), sessionPort, listingPort));
    CMenusReqStartGameMsg start;
    uint32_t guestId = 0;
    CNorvastID hereticPlayer;
    rig.WithLogic([&](CNorServerLogic& logic) {
        const ServerPlayerEntry* entry = logic.FindEntryByRace(LRaceCategory::L_HERETIC);
        if (entry && entry->inGame) {
            guestId = entry->netId;
            hereticPlayer = entry->player;
        }
    });
    ASSERT_NE(guestId, 0u);

    std::vector<uint8_t> keptOpen;
    std::vector<uint8_t> keptPlain;
    rig.WithLogic([&](CNorServerLogic& logic) {
        CCmdOpenBagMsg open;
        logic.SendCommand(open, false);
        CCmdBeginTurnMsg begin;
        logic.SendCommand(begin, true);
        keptOpen = logic.GetKeptInteraction()->frame;
        keptPlain = logic.GetKeptPlainCommand()->frame;
    });

    // A late joiner over the network takes the dwarf's seat and gets the kept copies after his start.
    TcpGuest remote;
    ASSERT_TRUE(remote.Join(listingPort, kScriptedClientApplication));
    CScriptedClient late;
    ASSERT_TRUE(late.Join(remote.session.get(), "Cora"));
    CMenusReqRaceMsg dwarf = ServerRaceRequest(LRaceCategory::L_DWARF);
    ASSERT_TRUE(late.Send(dwarf));
    ASSERT_TRUE(late.Send(start));
    ASSERT_TRUE(late.PumpUntilClass("CStartScenarioMsg"));
    ServerFlush(late, 0);
    CNorvastID latePlayer;
    rig.WithLogic([&](CNorServerLogic& logic) { latePlayer = logic.FindEntryByNetId(late.GetId())->player; });
    size_t started = 0;
    while (started < late.GetReceived().size() &&
           late.GetReceived()[started].className != CStartScenarioMsg::kWireName)
        ++started;
    EXPECT_EQ(ServerLastKeptFrames(late, started),
              (std::vector<std::vector<uint8_t>>{ServerAddressedFrame(keptOpen, latePlayer),
                                                 ServerAddressedFrame(keptPlain, latePlayer)}));

    // The guest's process is killed: his seat is free and the others are told who left.
    const size_t hostMark = host.GetReceived().size();
    const size_t lateMark = late.GetReceived().size();
    guest.Signal(SIGKILL);
    guest.Reap();
    ASSERT_TRUE(host.PumpUntilClass("CDisconnectMsg", hostMark));
    ASSERT_TRUE(late.PumpUntilClass("CDisconnectMsg", lateMark));
    for (size_t i = hostMark; i < host.GetReceived().size(); ++i) {
        const auto& r = host.GetReceived()[i];
        if (r.className != CDisconnectMsg::kWireName) continue;
        CDisconnectMsg gone;
        CStreamBits stream(r.frame.data(), int32_t(r.frame.size()), false);
        ASSERT_TRUE(StreamNetMsg(gone, stream));
        EXPECT_EQ(gone.player, hereticPlayer);
    }
    bool free = false;
    rig.WithLogic([&](CNorServerLogic& logic) {
        free = logic.FindEntryByNetId(guestId) == nullptr &&
               logic.FindEntryByRace(LRaceCategory::L_HERETIC)->IsFree();
    });
    EXPECT_TRUE(free);
    late.Leave();
}

} // namespace
