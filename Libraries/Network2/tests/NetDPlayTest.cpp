// The network transport in one process: services on 127.0.0.1 with free ports.
#include "NetDPlayFixture.h"

#include "Network2/CNetMsg.h"
#include "Network2/impl/CNetDPlay.h"
#include "Network2/impl/NetDPlayWire.h"
#include "PlatformNet/KyNetListing.h"
#include "TestSupport/KyTestWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <cstring>

using namespace dplaytest;

namespace {

// A host with its server player, and the means to list and join it.
class DPlayHostFixture : public ::testing::Test {
protected:
    // Each object is made from the one before it: service, session, server player. A failing
    // ASSERT returns from Host alone, so the calling test goes on with whatever was set up until
    // then.
    void Host(const char* name = "Arena", const char* password = "",
              const KyNetTransportSettings& settings = LocalSettings()) {
        hostService = MakeService(&hostLog, settings);
        ASSERT_TRUE(hostService);
        ASSERT_TRUE(hostService->CreateSession(hostSession, kApplication, name, password));
        ASSERT_TRUE(hostSession->CreateServer(server, serverInbox.System(), serverInbox.Reception()));
        // The ports are known only once the session exists. They are read through the concrete
        // class and kept for ClientService, for the address strings and for tests that connect to
        // the session port themselves.
        auto* s = static_cast<CNetDPlaySession*>(hostSession.get());
        listingPort = s->ListingPort();
        sessionPort = s->SessionPort();
    }

    // Needs Host() to have run, since listingPort is 0 before it. The services made here write to
    // the one clientLog.
    std::unique_ptr<IKyNetService> ClientService() {
        return MakeService(&clientLog, LocalSettings(listingPort));
    }

    // Lists the host at its address and joins it.
    bool Join(IKyNetService* service, std::unique_ptr<IKyNetSession>& session, const char* password) {
        // Both flags are true so that a full, closed or password session is still listed. A
        // refusal then comes from JoinSession and not from an empty list.
        std::vector<std::unique_ptr<IKyNetSessEnum>> listed;
        const std::string at = "127.0.0.1:" + std::to_string(listingPort);
        if (!service->EnumSessions(listed, kApplication, at.c_str(), true, true) || listed.size() != 1)
            return false;
        return service->JoinSession(session, listed[0].get(), password);
    }

    // Members are destroyed in reverse order: the server player goes before its inbox and its
    // session, the session before the service, and the logs last, after the objects that write to
    // them.
    RecordingLog hostLog, clientLog;
    std::unique_ptr<IKyNetService> hostService;
    std::unique_ptr<IKyNetSession> hostSession;
    Inbox serverInbox;
    std::unique_ptr<IKyNetPlayerServer> server;
    uint16_t listingPort = 0, sessionPort = 0;
};

bool DPlayHas(const std::vector<uint32_t>& ids, uint32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

TEST(NetDPlayFactoryTest, OneTcpConnectionAndNoLobby) {
    // Starts with three entries, so the size of 1 afterwards shows that the call replaces the
    // contents instead of adding to them.
    std::vector<DPConnectionInfo> connections(3);
    ASSERT_TRUE(CKyNetFactoryDPlay::EnumConnections(connections, false));
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_TRUE(connections[0].valid);
    EXPECT_EQ(connections[0].name, "TCP/IP");
    const KyNetGuid tcp = {
        {0xE0, 0x5E, 0xE9, 0x36, 0x77, 0x85, 0xCF, 0x11, 0x96, 0x0C, 0x00, 0x80, 0xC7, 0x53, 0x4E, 0x82}};
    EXPECT_EQ(connections[0].provider, tcp);

    std::unique_ptr<IKyNetService> service;
    // A copy that differs in the valid flag alone, so the refusal can only be due to that flag.
    DPConnectionInfo invalid = connections[0];
    invalid.valid = false;
    EXPECT_FALSE(CKyNetFactoryDPlay::CreateService(service, invalid, nullptr));
    EXPECT_FALSE(service);

    std::unique_ptr<CKyNetFactoryDPlay::DPLobbySession> lobby;
    // Having no lobby session counts as success with a null result. Creating a lobby service is
    // what fails, and it must leave both outputs null.
    EXPECT_TRUE(CKyNetFactoryDPlay::GetLobbySession(lobby));
    EXPECT_FALSE(lobby);
    std::unique_ptr<IKyNetSession> session;
    EXPECT_FALSE(CKyNetFactoryDPlay::CreateLobbyService(service, session, nullptr, nullptr));
    EXPECT_FALSE(service);
    EXPECT_FALSE(session);
}

TEST(NetDPlayServiceTest, HostingRefusesBadNamesLongPasswordsAndASecondSession) {
    auto service = MakeService(nullptr, LocalSettings());
    std::unique_ptr<IKyNetSession> session;
    EXPECT_FALSE(service->CreateSession(session, kApplication, "", ""));
    EXPECT_FALSE(service->CreateSession(session, kApplication, nullptr, ""));
    // Nine characters are refused and the eight below are accepted, which puts the limit for a
    // password at eight.
    EXPECT_FALSE(service->CreateSession(session, kApplication, "Arena", "123456789"));
    EXPECT_FALSE(session);
    // A refused attempt must not take up the service's one session, or the valid creation that
    // follows would be refused as a second one.
    EXPECT_FALSE(service->HasSession());
    ASSERT_TRUE(service->CreateSession(session, kApplication, "Arena", "12345678"));
    EXPECT_TRUE(service->HasSession());
    std::unique_ptr<IKyNetSession> second;
    EXPECT_FALSE(service->CreateSession(second, kApplication, "Other", ""));
    EXPECT_FALSE(second);
    // HasSession follows the life of the session, which the caller owns: releasing it frees the
    // place for another. The null password is accepted here, where a null name was refused above.
    session.reset();
    EXPECT_FALSE(service->HasSession());
    EXPECT_TRUE(service->CreateSession(session, kApplication, "Again", nullptr));
}

TEST_F(DPlayHostFixture, ServerPlayerEdges) {
    Host();
    // Id 1 belongs to the server player, players made with CreateClient get ids above 1, and as a
    // destination 0 means every client.
    EXPECT_EQ(server->GetId(), 1u);
    EXPECT_EQ(server->GetName(), "SERVER");
    std::unique_ptr<IKyNetPlayerServer> second;
    EXPECT_FALSE(hostSession->CreateServer(second, nullptr, nullptr));
    // Until it is changed, the maximum is the most players a joining side can read.
    EXPECT_EQ(hostSession->GetMaxPlayers(), netdplay::kMaxSessionPlayers);

    struct Case {
        uint32_t count;
        bool accepted;
        uint32_t max; // the session's maximum afterwards
    };
    // The cases run in order on one session. 16 is taken, then 0 and 17 are refused and must leave
    // the 16 in place, then 1 is taken.
    for (const Case& c : {Case{16, true, 16}, Case{0, false, 16}, Case{17, false, 16}, Case{1, true, 1}}) {
        EXPECT_EQ(server->ChangeMaxPlayers(c.count), c.accepted) << c.count;
        EXPECT_EQ(hostSession->GetMaxPlayers(), c.max) << c.count;
    }
    // None of these names a player that can be removed: 0 is the destination for everyone, 1 is
    // the server player itself and 77 was never given out.
    EXPECT_FALSE(server->DestroyRemotePlayer(0));
    EXPECT_FALSE(server->DestroyRemotePlayer(1));
    EXPECT_FALSE(server->DestroyRemotePlayer(77));
    EXPECT_TRUE(hostLog.Contains("DPlayPlayerServer: Error destroying remote player 'NETERR_INVALIDPLAYER'"));

    // Sends keep to the destination rule: never to the server player itself.
    const auto msg = MakeMsg(60, 1);
    // Sending to everyone succeeds even when there is nobody to receive it, while naming the
    // server's own id fails.
    EXPECT_FALSE(server->Send(1, msg.data()));
    EXPECT_TRUE(server->Send(0, msg.data())); // nobody there yet
}

TEST_F(DPlayHostFixture, ListingShowsTheSessionAndKeepsToTheFilters) {
    Host("Arena", "");
    ASSERT_TRUE(server->ChangeMaxPlayers(4));
    Inbox localInbox;
    std::unique_ptr<IKyNetPlayerClient> local;
    ASSERT_TRUE(hostSession->CreateClient(local, localInbox.System(), localInbox.Reception(), "Hostess"));
    EXPECT_TRUE(local->IsHost());

    auto client = ClientService();
    // The LAN listing: every broadcast target plus loopback, at the host's listing port.
    // A datagram may come after the window on a loaded machine: list again until the reply is in.
    std::vector<std::unique_ptr<IKyNetSessEnum>> lan;
    // Finding nothing is also a success for EnumSessions, so the loop looks at the list and not at
    // the result. It gives up after 30 rounds and leaves the failure to the size check.
    for (int attempt = 0; attempt < 30 && lan.empty(); ++attempt)
        ASSERT_TRUE(client->EnumSessions(lan, kApplication, nullptr, false, false));
    ASSERT_EQ(lan.size(), 1u);
    EXPECT_EQ(lan[0]->GetName(), "Arena");
    // The server player is not counted and takes no place: with Hostess alone the count is 1, so a
    // maximum of 1 already makes the session full in the cases further down.
    EXPECT_EQ(lan[0]->GetPlayerCount(), 1u);
    EXPECT_EQ(lan[0]->GetMaxPlayers(), 4u);
    EXPECT_FALSE(lan[0]->IsPasswordRequired());
    std::vector<std::unique_ptr<IKyNetPlayerEnum>> players;
    ASSERT_TRUE(lan[0]->EnumPlayers(players));
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0]->GetName(), "Hostess");
    EXPECT_EQ(players[0]->GetId(), local->GetId());

    // Another application's listing finds nothing.
    KyNetGuid other = kApplication;
    // One flipped bit makes a different application id, so a near match must not count as a match.
    other.bytes[0] ^= 1;
    std::vector<std::unique_ptr<IKyNetSessEnum>> none;
    const std::string at = "127.0.0.1:" + std::to_string(listingPort);
    // Both flags are true here, which leaves the application id as the only reason for the empty
    // list.
    ASSERT_TRUE(client->EnumSessions(none, other, at.c_str(), true, true));
    EXPECT_TRUE(none.empty());

    // Available means not full and join not disabled; `all` lists it anyway.
    struct Case {
        bool joinAllowed;
        uint32_t max;
        bool all;
        size_t found;
    };
    // One player is in the session throughout. A maximum of 4 leaves room, so only the closed join
    // hides it in the second case; a maximum of 1 is full, which hides it in the fourth. With
    // `all` set, both come back.
    for (const Case& c : {Case{true, 4, false, 1}, Case{false, 4, false, 0}, Case{false, 4, true, 1},
                          Case{true, 1, false, 0}, Case{true, 1, true, 1}}) {
        // Join permission and maximum are both set in each round, because the cases share one
        // server and a value from the round before would otherwise carry over.
        ASSERT_TRUE(server->AllowJoin(c.joinAllowed));
        ASSERT_TRUE(server->ChangeMaxPlayers(c.max));
        std::vector<std::unique_ptr<IKyNetSessEnum>> found;
        ASSERT_TRUE(client->EnumSessions(found, kApplication, at.c_str(), c.all, false));
        EXPECT_EQ(found.size(), c.found) << c.joinAllowed << " " << c.max << " " << c.all;
    }
}

TEST_F(DPlayHostFixture, PasswordSessionIsListedOnlyWhenAskedAndHidesItsPlayers) {
    Host("Secret", "opensesa");
    Inbox localInbox;
    std::unique_ptr<IKyNetPlayerClient> local;
    ASSERT_TRUE(hostSession->CreateClient(local, localInbox.System(), localInbox.Reception(), "Hostess"));
    auto client = ClientService();
    const std::string at = "127.0.0.1:" + std::to_string(listingPort);
    std::vector<std::unique_ptr<IKyNetSessEnum>> found;
    // `all` does not bring in password sessions. Those depend on the last argument alone, as the
    // second call shows by changing nothing else.
    ASSERT_TRUE(client->EnumSessions(found, kApplication, at.c_str(), true, false));
    EXPECT_TRUE(found.empty());
    ASSERT_TRUE(client->EnumSessions(found, kApplication, at.c_str(), true, true));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found[0]->IsPasswordRequired());
    // The number of players is still told, while their names are held back: EnumPlayers succeeds
    // and gives an empty list.
    EXPECT_EQ(found[0]->GetPlayerCount(), 1u);
    std::vector<std::unique_ptr<IKyNetPlayerEnum>> players;
    EXPECT_TRUE(found[0]->EnumPlayers(players));
    EXPECT_TRUE(players.empty());
}

TEST_F(DPlayHostFixture, PasswordJoinsOnlyWithTheRightPasswordWhichNeverShows) {
    Host("Secret", "opensesa");
    auto client = ClientService();
    std::unique_ptr<IKyNetSession> session;
    // Differs from the right password in its last letter only, so a comparison that stopped early
    // would let it through.
    EXPECT_FALSE(Join(client.get(), session, "opensesb"));
    EXPECT_FALSE(session);
    EXPECT_TRUE(clientLog.Contains("DPlayService: Error joining session 'NETERR_INVALIDPASSWORD'"));
    // An empty password is refused like a wrong one. After both failures the service must hold no
    // session, since the same service is used for the join that succeeds.
    EXPECT_FALSE(Join(client.get(), session, ""));
    EXPECT_FALSE(client->HasSession());

    ASSERT_TRUE(Join(client.get(), session, "opensesa"));
    EXPECT_EQ(session->GetName(), "Secret");
    Inbox inbox;
    std::unique_ptr<IKyNetPlayerClient> player;
    ASSERT_TRUE(session->CreateClient(player, inbox.System(), inbox.Reception(), "Rider"));
    EXPECT_FALSE(player->IsHost());
    EXPECT_GT(player->GetId(), 1u);
    // The client's CreateClient may return before the notice is in the server's inbox, so the test
    // waits for it instead of looking once.
    ASSERT_TRUE(
        serverInbox.WaitFor(server.get(), [&] { return DPlayHas(serverInbox.created, player->GetId()); }));

    // Runs last, so that the logs already cover the refused joins as well as the accepted one.
    for (auto* log : {&hostLog, &clientLog})
        for (const auto& line : log->Lines())
            EXPECT_EQ(line.find("opensesa"), std::string::npos) << line;
}

TEST_F(DPlayHostFixture, MaximumAndAllowJoinRefuseASecondClient) {
    // Pass 0 refuses through the maximum and pass 1 through AllowJoin. Both passes share
    // clientLog, but each looks for a different error, so a line left from the first cannot
    // satisfy the second.
    for (int refuseBy : {0, 1}) {
        SCOPED_TRACE(refuseBy);
        // The second pass hosts anew on the same fixture. The old server player and session are
        // let go first, in that order, before Host() replaces the service they came from.
        server.reset();
        hostSession.reset();
        Host();
        auto first = ClientService();
        std::unique_ptr<IKyNetSession> firstSession;
        ASSERT_TRUE(Join(first.get(), firstSession, ""));
        Inbox inbox;
        std::unique_ptr<IKyNetPlayerClient> player;
        ASSERT_TRUE(firstSession->CreateClient(player, inbox.System(), inbox.Reception(), "First"));
        // First is already in the session, so a maximum of 1 makes it full at once without
        // removing anyone.
        if (refuseBy == 0)
            ASSERT_TRUE(server->ChangeMaxPlayers(1));
        else
            ASSERT_TRUE(server->AllowJoin(false));

        auto second = ClientService();
        std::vector<std::unique_ptr<IKyNetSessEnum>> listed;
        const std::string at = "127.0.0.1:" + std::to_string(listingPort);
        // `all` must be true here: a full or closed session is left out of the listing otherwise,
        // and there would be nothing to try to join.
        ASSERT_TRUE(second->EnumSessions(listed, kApplication, at.c_str(), true, true));
        ASSERT_EQ(listed.size(), 1u);
        std::unique_ptr<IKyNetSession> secondSession;
        EXPECT_FALSE(second->JoinSession(secondSession, listed[0].get(), ""));
        EXPECT_TRUE(clientLog.Contains(refuseBy == 0
                                           ? "DPlayService: Error joining session 'NETERR_SESSIONFULL'"
                                           : "DPlayService: Error joining session 'NETERR_JOINDISABLED'"));
        // A session joined before the change cannot add a player past it either.
        std::unique_ptr<IKyNetPlayerClient> extra;
        // The limit is applied when a player is created, not only at the join. The service of the
        // first client is already inside, so this is the only check left to stop it.
        EXPECT_FALSE(firstSession->CreateClient(extra, nullptr, nullptr, "Extra"));
        // Allowing again lets one in.
        ASSERT_TRUE(server->ChangeMaxPlayers(2));
        // Both limits are lifted whichever one was set: a maximum of 2 leaves one place beside
        // First.
        ASSERT_TRUE(server->AllowJoin(true));
        // The listing entry dates from when the session still refused. The join succeeds with it
        // because the host's present state decides, not what the entry recorded.
        EXPECT_TRUE(second->JoinSession(secondSession, listed[0].get(), ""));
    }
}

TEST_F(DPlayHostFixture, MessagesBothWaysWithSendersTheRuleAndTheSizeBounds) {
    Host();
    auto clientService = ClientService();
    std::unique_ptr<IKyNetSession> session;
    ASSERT_TRUE(Join(clientService.get(), session, ""));
    Inbox remoteInbox, localInbox;
    std::unique_ptr<IKyNetPlayerClient> remote, local;
    ASSERT_TRUE(session->CreateClient(remote, remoteInbox.System(), remoteInbox.Reception(), "Remote"));
    ASSERT_TRUE(hostSession->CreateClient(local, localInbox.System(), localInbox.Reception(), "Local"));
    // Remote and local players draw their ids from one numbering, so an id names one player across
    // the whole session.
    ASSERT_NE(remote->GetId(), local->GetId());
    for (uint32_t id : {remote->GetId(), local->GetId()})
        EXPECT_GT(id, 1u);

    // 0x80000 bytes is the largest message accepted. The second argument of MakeMsg is a sequence
    // number that MsgSeq reads back, which is how the checks below tell messages apart.
    const auto big = MakeMsg(0x80000, 7);
    ASSERT_TRUE(remote->Send(1, big.data()));
    ASSERT_TRUE(local->Send(1, MakeMsg(100, 8).data()));
    EXPECT_FALSE(remote->Send(local->GetId(), MakeMsg(100, 9).data())); // clients send to the server only
    auto tooBig = MakeMsg(0x80000, 10);
    // Byte 4 is the lowest byte of the little-endian size field. It is 0 in 0x80000, so writing 1
    // gives 0x80001, and the extra byte added next keeps the buffer as long as the field says.
    tooBig[4] = 1; // size field 0x80001
    tooBig.push_back(0);
    EXPECT_FALSE(remote->Send(1, tooBig.data()));
    EXPECT_FALSE(server->Send(0, tooBig.data()));

    // Only sequences 7 and 8 can arrive, as the other sends were refused on the sender's side. The
    // exact count after the wait would catch one that slipped through.
    ASSERT_TRUE(serverInbox.WaitFor(server.get(), [&] { return serverInbox.games.size() >= 2; }));
    ASSERT_EQ(serverInbox.games.size(), 2u);
    for (const auto& g : serverInbox.games) {
        EXPECT_TRUE(MsgIntact(g.bytes));
        // The two messages take different routes, so their order is not fixed. The sequence number
        // tells which player must be named as the sender.
        EXPECT_EQ(g.sender, MsgSeq(g.bytes) == 7 ? remote->GetId() : local->GetId());
    }
    EXPECT_EQ(serverInbox.errors, 0);

    // Destination 0 reaches both clients, and each then gets one message of its own. Every client
    // must see sequence 20 first, because messages to one player keep their order.
    ASSERT_TRUE(server->Send(0, MakeMsg(64, 20).data()));
    ASSERT_TRUE(server->Send(remote->GetId(), big.data()));
    ASSERT_TRUE(server->Send(local->GetId(), MakeMsg(64, 21).data()));
    // Nobody has id 99, so the send fails instead of being dropped in silence.
    EXPECT_FALSE(server->Send(99, MakeMsg(64, 22).data()));
    ASSERT_TRUE(remoteInbox.WaitFor(remote.get(), [&] { return remoteInbox.games.size() >= 2; }));
    ASSERT_TRUE(localInbox.WaitFor(local.get(), [&] { return localInbox.games.size() >= 2; }));
    EXPECT_EQ(MsgSeq(remoteInbox.games[0].bytes), 20u);
    EXPECT_EQ(remoteInbox.games[1].bytes, big);
    EXPECT_EQ(MsgSeq(localInbox.games[0].bytes), 20u);
    EXPECT_EQ(MsgSeq(localInbox.games[1].bytes), 21u);
    for (const auto* in : {&remoteInbox, &localInbox})
        for (const auto& g : in->games)
            EXPECT_EQ(g.sender, 1u);

    // The host sees the new name of a remote client.
    ASSERT_FALSE(remote->ChangeName(""));
    ASSERT_TRUE(remote->ChangeName("Renamed"));
    ASSERT_TRUE(server->Send(remote->GetId(), MakeMsg(64, 30).data())); // ordered after the rename's arrival
    // The rename takes time to reach the host, so the player list is fetched anew on each try. A
    // player not found in it counts as not yet renamed.
    ASSERT_TRUE(kytest::WaitUntil([&] {
        std::vector<std::unique_ptr<IKyNetPlayerEnum>> players;
        hostSession->EnumPlayers(players);
        for (auto& p : players)
            if (p->GetId() == remote->GetId()) return p->GetName() == "Renamed";
        return false;
    }));
    // The joined session learns the host's facts.
    ASSERT_TRUE(kytest::WaitUntil([&] { return session->GetPlayerCount() == 2; }));
}

TEST_F(DPlayHostFixture, KickReachesTheKickedClientTheHostAndTheOthers) {
    Host();
    auto aService = ClientService(), bService = ClientService();
    std::unique_ptr<IKyNetSession> aSession, bSession;
    ASSERT_TRUE(Join(aService.get(), aSession, ""));
    ASSERT_TRUE(Join(bService.get(), bSession, ""));
    Inbox aInbox, bInbox, localInbox;
    std::unique_ptr<IKyNetPlayerClient> a, b, local;
    ASSERT_TRUE(aSession->CreateClient(a, aInbox.System(), aInbox.Reception(), "A"));
    ASSERT_TRUE(bSession->CreateClient(b, bInbox.System(), bInbox.Reception(), "B"));
    ASSERT_TRUE(hostSession->CreateClient(local, localInbox.System(), localInbox.Reception(), "L"));
    // The ids are copied while the players are still in the session, because they are looked for
    // after the kicks.
    const uint32_t aId = a->GetId(), localId = local->GetId();

    ASSERT_TRUE(server->DestroyRemotePlayer(aId));
    // The id stops being valid as soon as the first call returns, before any inbox has taken in
    // the notice.
    EXPECT_FALSE(server->DestroyRemotePlayer(aId));
    // One kick has to show in three places: with the kicked player itself, with the server and
    // with the clients that stay. Each WaitFor is given the player whose inbox it fills.
    ASSERT_TRUE(aInbox.WaitFor(a.get(), [&] { return DPlayHas(aInbox.destroyed, aId); }));
    ASSERT_TRUE(serverInbox.WaitFor(server.get(), [&] { return DPlayHas(serverInbox.destroyed, aId); }));
    ASSERT_TRUE(bInbox.WaitFor(b.get(), [&] { return DPlayHas(bInbox.destroyed, aId); }));
    EXPECT_FALSE(a->Send(1, MakeMsg(64, 1).data()));
    // Id 1 in the destroyed list is how a player learns that the server player is gone, so it must
    // not turn up for a kick.
    EXPECT_FALSE(DPlayHas(aInbox.destroyed, 1)); // a kick is not a lost session

    // A player living in the host's own session is removed by the same call and announced in the
    // same way as a remote one.
    ASSERT_TRUE(server->DestroyRemotePlayer(localId));
    ASSERT_TRUE(localInbox.WaitFor(local.get(), [&] { return DPlayHas(localInbox.destroyed, localId); }));
    ASSERT_TRUE(bInbox.WaitFor(b.get(), [&] { return DPlayHas(bInbox.destroyed, localId); }));
    // Three players joined and two were kicked, which leaves B alone.
    EXPECT_EQ(hostSession->GetPlayerCount(), 1u);

    // A client that leaves is destroyed for the others.
    const uint32_t bId = b->GetId();
    // Destroying the player object is what leaves the session. Its id had to be read before this.
    b.reset();
    ASSERT_TRUE(serverInbox.WaitFor(server.get(), [&] { return DPlayHas(serverInbox.destroyed, bId); }));
}

TEST_F(DPlayHostFixture, HostEndingLosesTheSessionForEveryJoinedPlayer) {
    Host();
    auto clientService = ClientService();
    std::unique_ptr<IKyNetSession> session;
    ASSERT_TRUE(Join(clientService.get(), session, ""));
    Inbox inbox, localInbox;
    std::unique_ptr<IKyNetPlayerClient> player, local;
    ASSERT_TRUE(session->CreateClient(player, inbox.System(), inbox.Reception(), "Remote"));
    ASSERT_TRUE(hostSession->CreateClient(local, localInbox.System(), localInbox.Reception(), "Local"));

    // Ends only the server player, while session and service stay. Local and remote players both
    // hear of it as the destruction of id 1.
    server.reset();
    ASSERT_TRUE(localInbox.WaitFor(local.get(), [&] { return DPlayHas(localInbox.destroyed, 1); }));
    ASSERT_TRUE(inbox.WaitFor(player.get(), [&] { return DPlayHas(inbox.destroyed, 1); }));
    EXPECT_TRUE(player->Send(1, MakeMsg(64, 1).data())); // still joined: the session lives on
    // Cleared so that the next wait can be met only by a new notice and not by the one that is
    // already there.
    inbox.destroyed.clear();
    // Now the session itself ends. The remote player gets id 1 a second time, and from then on its
    // sends fail, unlike after the first step.
    hostSession.reset();
    hostService.reset();
    ASSERT_TRUE(inbox.WaitFor(player.get(), [&] { return DPlayHas(inbox.destroyed, 1); }));
    EXPECT_FALSE(player->Send(1, MakeMsg(64, 2).data()));
    // The owners may let go in any order: players after their session and service.
    local.reset();
    clientService.reset();
    session.reset();
    // The player outlives its session here, so the session's end must clear the pointer. A stale
    // one would point to freed memory.
    EXPECT_EQ(player->GetSession(), nullptr);
    player.reset();
}

// A peer that completes the handshake itself and then writes frames of its own making.
TEST_F(DPlayHostFixture, HostTakesTheSenderFromTheConnectionAndChecksTheSize) {
    Host();
    auto rawService = ClientService();
    // The cast gives access to Core(), whose handshake can be run without a session or a player
    // object around it.
    auto* raw = static_cast<CNetDPlayService*>(rawService.get());
    Inbox inbox;
    auto victimService = ClientService();
    std::unique_ptr<IKyNetSession> victimSession;
    ASSERT_TRUE(Join(victimService.get(), victimSession, ""));
    std::unique_ptr<IKyNetPlayerClient> victim;
    ASSERT_TRUE(victimSession->CreateClient(victim, inbox.System(), inbox.Reception(), "Victim"));

    std::shared_ptr<netdplay::Link> link;
    ky::KyNetConnectionPtr connection;
    netdplay::ControlFrame welcome;
    int error = 0;
    // The handshake is a proper one, so the host treats the connection as a joined player's. Only
    // the frames after it are put together by hand.
    ASSERT_TRUE(raw->Core().Handshake("127.0.0.1", sessionPort, netdplay::kPurposePlayer, kApplication, "",
                                      "Raw", link, connection, welcome, error));
    // The welcome carries in `a` the id that the host has given to this connection's player.
    const uint32_t rawId = welcome.a;
    ASSERT_GT(rawId, 1u);
    // A game message travels as two frames: this envelope with sender, destination and length,
    // then the message itself. Each pair below sets these fields freely, which the ordinary Send
    // does not allow.
    auto envelope = [&](uint32_t sender, uint32_t destination, uint32_t length) {
        netdplay::ControlFrame f;
        f.type = netdplay::FrameType::GameMsg;
        f.a = sender;
        f.b = destination;
        f.c = length;
        return netdplay::MakeControlFrame(f);
    };
    const auto msg = MakeMsg(120, 5);
    // Posing as the victim: the host still names the raw connection's player.
    ASSERT_TRUE(connection->Send(envelope(victim->GetId(), 1, 120)));
    ASSERT_TRUE(connection->Send(msg));
    // To another client: dropped by the destination rule.
    ASSERT_TRUE(connection->Send(envelope(rawId, victim->GetId(), 120)));
    ASSERT_TRUE(connection->Send(MakeMsg(120, 6)));
    // A message whose size field differs from the length it travelled with.
    ASSERT_TRUE(connection->Send(envelope(rawId, 1, 100)));
    ASSERT_TRUE(connection->Send(MakeMsg(120, 7)));
    // A control frame that does not parse is dropped, and the connection goes on.
    auto junk = MakeMsg(60, 8);
    // Overwrites the place where a control frame keeps its marker, so that the host tries to read
    // this as a control frame and not as a message.
    std::memcpy(junk.data() + 8, "KYSS\x63", 5);
    ASSERT_TRUE(connection->Send(junk));
    // A correct pair comes last. Frames on one connection are handled in order, so once sequence 9
    // has arrived the fate of everything sent before it is settled and the count of 2 is final.
    ASSERT_TRUE(connection->Send(envelope(rawId, 1, 120)));
    ASSERT_TRUE(connection->Send(MakeMsg(120, 9)));

    ASSERT_TRUE(serverInbox.WaitFor(server.get(), [&] { return serverInbox.games.size() >= 2; }));
    ASSERT_EQ(serverInbox.games.size(), 2u);
    EXPECT_EQ(serverInbox.games[0].sender, rawId);
    EXPECT_EQ(MsgSeq(serverInbox.games[0].bytes), 5u);
    EXPECT_EQ(MsgSeq(serverInbox.games[1].bytes), 9u);
    EXPECT_EQ(serverInbox.errors, 1);
    EXPECT_TRUE(hostLog.Contains("DPlayPlayer: Error normal messages invalid size 'ERROR NOT FOUND'"));
    // Drain hands over whatever has reached the victim, which must be nothing: the message
    // addressed to it was stopped at the host.
    inbox.Drain(victim.get());
    EXPECT_TRUE(inbox.games.empty());
    connection->Close();
}

// Before the join, a frame that is not a handshake closes the connection; one larger than any
// handshake is refused as soon as its header is read, and the refusal is logged. (Joined players
// send the largest messages: MessagesBothWaysWithSendersTheRuleAndTheSizeBounds.)
TEST_F(DPlayHostFixture, HandshakeThatDoesNotParseOrIsTooLargeClosesTheConnection) {
    Host();
    struct Case {
        uint32_t size;
        bool logged;
    } const cases[] = {{64, false}, {netdplay::kMaxHandshakeFrame + 1, true}, {0x80000, true}};
    // Ends at the colon because the port of the connecting side changes with every connection.
    const std::string refused = "DPlaySession: Refused a frame too large before the join from 127.0.0.1:";
    // Counts the lines instead of testing for one, since two of the cases log the same text and
    // the log is not emptied in between.
    auto refusals = [&] {
        const auto lines = hostLog.Lines();
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.find(refused) != std::string::npos; });
    };
    long expected = 0;
    for (const Case& c : cases) {
        CloseWatch watch; // outlives the layer whose callback it is
        ky::KyNetIo io;
        auto connection = io.Connect("127.0.0.1", sessionPort, watch.Handlers());
        ASSERT_TRUE(connection);
        // The first case fits the handshake limit and fails only because it is no handshake. The
        // second is one byte over the limit, and the third is the largest message a joined player
        // may send.
        ASSERT_TRUE(connection->Send(MakeMsg(c.size, 1)));
        EXPECT_TRUE(watch.WaitClosed()) << c.size;
        // Adds 0 or 1, so the expected total goes 0, 1, 2 over the three cases.
        expected += c.logged;
        // The log line may come after the close, hence the wait. The equality check that follows
        // catches a line too many, which is what matters in the first case, where the wait is met
        // at once.
        EXPECT_TRUE(kytest::WaitUntil([&] { return refusals() >= expected; })) << c.size;
        EXPECT_EQ(refusals(), expected) << c.size;
    }
}

TEST(NetDPlayWireTest, ControlFramesRoundTripAndRefuseDamage) {
    netdplay::ControlFrame f;
    f.type = netdplay::FrameType::Response;
    f.a = 1;
    f.b = 2;
    f.c = 3;
    f.guid = kApplication;
    // 32 bytes is the body length that a Response needs; the same frame with 31 is refused further
    // down.
    f.body.assign(32, 0xAB);
    const auto bytes = netdplay::MakeControlFrame(f);
    // The fixed part takes 44 bytes and the body follows it directly, 76 in all.
    ASSERT_EQ(bytes.size(), 44u + 32u);
    netdplay::ControlFrame back;
    ASSERT_TRUE(netdplay::ParseControlFrame(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back.a, 1u);
    EXPECT_EQ(back.c, 3u);
    EXPECT_EQ(back.guid, kApplication);
    EXPECT_EQ(back.body, f.body);
    // Every single damaged byte of the fixed part, a short body and a cut frame are refused.
    for (size_t at : {0u, 4u, 8u, 12u, 13u}) {
        auto bad = bytes;
        bad[at] ^= 0x40;
        EXPECT_FALSE(netdplay::ParseControlFrame(bad.data(), bad.size(), back)) << at;
    }
    // The header still says 76 while only 75 bytes are handed over.
    EXPECT_FALSE(netdplay::ParseControlFrame(bytes.data(), bytes.size() - 1, back));
    f.body.resize(31);
    const auto shortProof = netdplay::MakeControlFrame(f);
    EXPECT_FALSE(netdplay::ParseControlFrame(shortProof.data(), shortProof.size(), back));

    // The proof depends on password (through its derived key), salt, nonce and application, and is
    // never the password itself.
    const auto nonce = netdplay::MakeNonce();
    ASSERT_EQ(nonce.size(), 32u);
    // The lowest cost keeps the test quick, as it derives four keys and none of its checks depends
    // on the cost.
    const netdplay::KdfParams kdf = netdplay::MakeKdfParams(netdplay::kKdfMinCostLog2);
    const auto key = netdplay::DeriveProofKey("secret", kdf);
    ASSERT_EQ(key.size(), netdplay::kProofKeySize);
    const auto proof = netdplay::MakeProof(key, nonce.data(), kApplication);
    // The key is derived a second time instead of being reused, because host and client each
    // derive it on their own and must arrive at the same bytes.
    EXPECT_TRUE(netdplay::ProofMatches(
        proof, netdplay::MakeProof(netdplay::DeriveProofKey("secret", kdf), nonce.data(), kApplication)));
    netdplay::KdfParams otherSalt = kdf;
    otherSalt.salt[0] ^= 1;
    // Each key differs from the right one in a single input: one letter's case in the password, or
    // one bit of the salt.
    for (const auto& other :
         {netdplay::DeriveProofKey("secreT", kdf), netdplay::DeriveProofKey("secret", otherSalt)})
        EXPECT_FALSE(netdplay::ProofMatches(proof, netdplay::MakeProof(other, nonce.data(), kApplication)));
    // Same key but another nonce: a proof made for one challenge must not fit the next.
    EXPECT_FALSE(
        netdplay::ProofMatches(proof, netdplay::MakeProof(key, netdplay::MakeNonce().data(), kApplication)));
    // An empty proof is a mismatch and not a case to skip. It is also what MakeProof gives when
    // there is no key.
    EXPECT_FALSE(netdplay::ProofMatches(proof, {}));
    EXPECT_TRUE(netdplay::MakeProof({}, nonce.data(), kApplication).empty()); // no key, no proof
}

TEST(NetDPlayListingTest, RepliesThatDoNotParseAreDropped) {
    ky::KyNetIo io;
    // Answers each request with 40 equal bytes, and returning true sends them. Port 0 asks for a
    // free port, which is read back below.
    auto garbage = ky::KyNetServeListing(io, "127.0.0.1", 0,
                                         [](const std::vector<uint8_t>&, std::vector<uint8_t>& reply) {
                                             reply.assign(40, 0x5A);
                                             return true;
                                         });
    ASSERT_TRUE(garbage);
    auto service = MakeService(nullptr, LocalSettings(garbage->Port()));
    std::vector<std::unique_ptr<IKyNetSessEnum>> found;
    const std::string at = "127.0.0.1:" + std::to_string(garbage->Port());
    // A reply that cannot be read does not make the listing fail; it only adds nothing to it.
    EXPECT_TRUE(service->EnumSessions(found, kApplication, at.c_str(), true, true));
    EXPECT_TRUE(found.empty());
}

// A host that answers the handshake and then stays silent: not even keep-alives.
TEST(NetDPlayKeepAliveTest, SilentHostLosesTheSession) {
    // With both times at an hour this side neither sends a keep-alive nor gives up during the
    // test, so only the client's own timeout can end the connection.
    ky::KyNetOptions silent;
    silent.keepAlivePeriodMs = 3600 * 1000;
    silent.keepAliveTimeoutMs = 3600 * 1000;
    ky::KyNetIo io(silent);
    netdplay::SessionFacts facts;
    facts.application = kApplication;
    facts.name = "Quiet";
    ky::KyNetHandlers handlers;
    // Plays the host's half of the handshake: Hello gets a Challenge, Response gets a Welcome, and
    // other frames get no answer. `facts` is captured by reference, so the port stored after
    // Listen still reaches the Welcome.
    handlers.onFrame = [&](const ky::KyNetConnectionPtr& c, ky::KyNetFrameBuffer&& bytes) {
        netdplay::ControlFrame in, out;
        if (!netdplay::ParseControlFrame(bytes.data(), bytes.size(), in)) return;
        if (in.type == netdplay::FrameType::Hello) {
            out.type = netdplay::FrameType::Challenge;
            // A fixed nonce is enough, because this host welcomes every Response without checking
            // its proof.
            out.body = netdplay::MakeChallenge(std::vector<uint8_t>(32, 7), netdplay::KdfParams{});
        } else if (in.type == netdplay::FrameType::Response) {
            out.type = netdplay::FrameType::Welcome;
            // The player id that the client has to take over, which is checked once the player
            // exists.
            out.a = 5;
            out.body = netdplay::MakeFacts(facts);
        } else {
            return;
        }
        c->Send(netdplay::MakeControlFrame(out));
    };
    auto listener = io.Listen("127.0.0.1", 0, handlers);
    ASSERT_TRUE(listener);
    facts.sessionPort = listener->Port();

    KyNetTransportSettings settings = LocalSettings();
    // Long enough that the handshake's answers come within it on a loaded machine.
    settings.keepAlivePeriodMs = 300;
    // This limit is the one that runs out: after 2000 ms of silence the client drops the
    // connection, long before the hour set on the other side.
    settings.keepAliveTimeoutMs = 2000;
    auto service = MakeService(nullptr, settings);
    // Built by hand from the facts, since this host serves no listing that could be enumerated.
    CNetDPlaySessEnum listed(facts, "127.0.0.1");
    std::unique_ptr<IKyNetSession> session;
    ASSERT_TRUE(service->JoinSession(session, &listed, ""));
    Inbox inbox;
    std::unique_ptr<IKyNetPlayerClient> player;
    ASSERT_TRUE(session->CreateClient(player, inbox.System(), inbox.Reception(), "Waiting"));
    EXPECT_EQ(player->GetId(), 5u);
    ASSERT_TRUE(inbox.WaitFor(player.get(), [&] { return DPlayHas(inbox.destroyed, 1); }));
    // The loss must be reported once, not again for each thing that ends with the connection.
    EXPECT_EQ(inbox.destroyed.size(), 1u);
}

namespace {

// Passes a session stream through to the host and keeps every data frame's bytes.
class DPlayRecordingRelay {
public:
    // Clients are accepted through inner_, and each gets its own connection to the host through
    // outer_, paired by the client connection's id. Frames are recorded before they are passed on,
    // so whatever has reached either end is already in the recording.
    explicit DPlayRecordingRelay(uint16_t hostPort) {
        ky::KyNetHandlers h;
        h.onConnect = [this, hostPort](const ky::KyNetConnectionPtr& c) {
            // Weak, so that the handlers of the host connection do not keep the client's
            // connection alive. It may be gone when a frame or a close comes back, which is why
            // each use locks and tests it.
            std::weak_ptr<ky::KyNetConnection> client = c;
            ky::KyNetHandlers back;
            back.onFrame = [this, client](const ky::KyNetConnectionPtr&, ky::KyNetFrameBuffer&& f) {
                Record(f);
                if (auto cl = client.lock()) cl->Send(f);
            };
            back.onClose = [client](const ky::KyNetConnectionPtr&, ky::KyNetCloseReason) {
                if (auto cl = client.lock()) cl->Close();
            };
            // Connects before taking the mutex, because the callbacks of the new connection take
            // the same mutex in Record and it cannot be locked twice by one thread.
            auto host = outer_.Connect("127.0.0.1", hostPort, back);
            std::lock_guard<std::mutex> lock(mutex_);
            toHost_[c->Id()] = host;
        };
        h.onFrame = [this](const ky::KyNetConnectionPtr& c, ky::KyNetFrameBuffer&& f) {
            Record(f);
            // Finds the partner stored by onConnect. Without one the frame is recorded but goes no
            // further.
            if (auto host = Host(c)) host->Send(f);
        };
        // Together with onClose on the other side this passes a close on in both directions, so
        // neither end is left talking to the relay alone.
        h.onClose = [this](const ky::KyNetConnectionPtr& c, ky::KyNetCloseReason) {
            if (auto host = Host(c)) host->Close();
        };
        listener_ = inner_.Listen("127.0.0.1", 0, h);
    }
    // Gives 0 when listening failed, which the test checks before it uses the port.
    uint16_t Port() const { return listener_ ? listener_->Port() : 0; }
    // Returns a copy made under the lock, since frames may still be coming in while the caller
    // reads.
    std::vector<uint8_t> Seen() {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

private:
    // Both directions go into one buffer. Each frame is added whole under a single lock, so frames
    // never mix, and DPlayRecordedControls can step from one to the next.
    void Record(const ky::KyNetFrameBuffer& f) {
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.insert(seen_.end(), f.begin(), f.end());
    }
    // Copies the pointer out, so that the Send or Close made with it runs without holding the
    // mutex.
    ky::KyNetConnectionPtr Host(const ky::KyNetConnectionPtr& c) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = toHost_.find(c->Id());
        return it == toHost_.end() ? nullptr : it->second;
    }
    // Declared before the streams, whose last callbacks still use them.
    std::mutex mutex_;
    std::vector<uint8_t> seen_;
    std::map<uint64_t, ky::KyNetConnectionPtr> toHost_;
    ky::KyNetIo inner_, outer_;
    // Declared last and so destroyed first, before the stream layer it was opened on.
    std::unique_ptr<ky::KyNetListener> listener_;
};

} // namespace

// The control frames in a recording of whole frames, in order.
std::vector<netdplay::ControlFrame> DPlayRecordedControls(const std::vector<uint8_t>& seen) {
    std::vector<netdplay::ControlFrame> frames;
    // Eight bytes are the least that hold the size field at offsets 4 to 7. A shorter remainder
    // ends the walk.
    for (size_t at = 0; at + 8 <= seen.size();) {
        // The size is little-endian and counts the whole frame with its header: 4C 00 00 00 means
        // 76 bytes, and the next frame starts 76 further on.
        const size_t size = size_t(seen[at + 4]) | size_t(seen[at + 5]) << 8 | size_t(seen[at + 6]) << 16 |
                            size_t(seen[at + 7]) << 24;
        // A size below 8 cannot cover its own header, and 0 would keep the loop in place for ever.
        // One that reaches past the end would read outside the buffer.
        if (size < 8 || at + size > seen.size()) break;
        netdplay::ControlFrame f;
        // Frames that are not control frames, such as the game messages, fail to parse and are
        // stepped over by their size.
        if (netdplay::ParseControlFrame(seen.data() + at, size, f)) frames.push_back(std::move(f));
        at += size;
    }
    return frames;
}

// The host asks the default cost; the recording shows neither the password nor its derived key,
// and checking a guess against a recorded join takes the slow derivation: the proof is not the
// password's plain HMAC.
TEST_F(DPlayHostFixture, PasswordBytesNeverTravel) {
    KyNetTransportSettings settings = LocalSettings();
    // Only the host gets this cost. The client below keeps its own settings and has to follow the
    // cost named in the challenge.
    settings.proofCostLog2 = KyNetTransportSettings{}.proofCostLog2;
    Host("Secret", "opensesa", settings);
    DPlayRecordingRelay relay(sessionPort);
    ASSERT_NE(relay.Port(), 0);
    auto client = ClientService();
    netdplay::SessionFacts facts;
    facts.application = kApplication;
    facts.password = true;
    // The entry names the relay's port instead of the host's, which is what leads the joins
    // through the recording.
    facts.sessionPort = relay.Port();
    CNetDPlaySessEnum listed(facts, "127.0.0.1");
    std::unique_ptr<IKyNetSession> session;
    // The wrong password goes first on purpose: the checks below take the first challenge and
    // response in the recording and test them against this password.
    EXPECT_FALSE(client->JoinSession(session, &listed, "opensesb"));
    ASSERT_TRUE(client->JoinSession(session, &listed, "opensesa"));
    Inbox inbox;
    std::unique_ptr<IKyNetPlayerClient> player;
    ASSERT_TRUE(session->CreateClient(player, inbox.System(), inbox.Reception(), "Rider"));
    ASSERT_TRUE(player->Send(1, MakeMsg(64, 3).data()));
    // Once the server has the message, the relay has recorded it, because it records before it
    // forwards. Reading the recording earlier could miss it.
    ASSERT_TRUE(serverInbox.WaitFor(server.get(), [&] { return !serverInbox.games.empty(); }));

    const auto seen = relay.Seen();
    const std::string text(seen.begin(), seen.end());
    // These two finds give the later searches their meaning: in an empty recording no password
    // would be found either.
    EXPECT_NE(text.find("Rider"), std::string::npos);          // the relay did see the player's handshake
    EXPECT_NE(text.find(".?AVCTestMsg@@"), std::string::npos); // and its message
    for (const char* secret : {"opensesa", "opensesb"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;

    // The first join (the wrong password), as an offline guesser sees it.
    const auto frames = DPlayRecordedControls(seen);
    auto challenge = std::find_if(frames.begin(), frames.end(),
                                  [](const auto& f) { return f.type == netdplay::FrameType::Challenge; });
    ASSERT_NE(challenge, frames.end());
    // Searches on from the challenge, so the response found is the one that answers it. The joins
    // ran one after the other, which keeps their frames apart.
    auto response = std::find_if(challenge, frames.end(),
                                 [](const auto& f) { return f.type == netdplay::FrameType::Response; });
    ASSERT_NE(response, frames.end());
    std::vector<uint8_t> nonce;
    netdplay::KdfParams kdf;
    ASSERT_TRUE(netdplay::ParseChallenge(challenge->body, nonce, kdf));
    // The cost in the challenge is the host's setting.
    EXPECT_EQ(kdf.costLog2, settings.proofCostLog2);
    const auto key = netdplay::DeriveProofKey("opensesb", kdf);
    // Nonce, salt and cost from the recording, together with the password that was typed, give the
    // recorded proof again. This shows that the client really used the values in the challenge.
    EXPECT_TRUE(netdplay::ProofMatches(netdplay::MakeProof(key, nonce.data(), kApplication), response->body));
    const std::string plain = "opensesb";
    // The same password used directly as the key gives a different proof, so the derivation cannot
    // be left out.
    EXPECT_FALSE(netdplay::ProofMatches(
        netdplay::MakeProof(std::vector<uint8_t>(plain.begin(), plain.end()), nonce.data(), kApplication),
        response->body));
    // The keys are raw bytes, so each search string is built from a range. That keeps zero bytes,
    // where a C string would stop at the first one.
    for (const auto& k : {key, netdplay::DeriveProofKey("opensesa", kdf)})
        EXPECT_EQ(text.find(std::string(k.begin(), k.end())), std::string::npos);
}
