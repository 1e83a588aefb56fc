// The host's checks of a joining client on 127.0.0.1: the application it names comes first, before
// its password, and a refused join creates no player.
#include "NetDPlayFixture.h"

#include "Network2/CNetMsg.h"
#include "Network2/impl/CNetDPlay.h"
#include "Network2/impl/NetDPlayWire.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace dplaytest;

namespace {

struct JoinCase {
    const char* name;
    int changedByte; // the byte of the application id the client changes; -1 for none
    const char* password;
    const char* refusal; // the error the client logs; null when it joins
};
const JoinCase kJoinCases[] = {
    {"the host's application and password", -1, "opensesa", nullptr},
    {"another application", 0, "opensesa", "NETERR_WRONGAPPLICATION"},
    {"another application by its last byte", 15, "opensesa", "NETERR_WRONGAPPLICATION"},
    {"another application and a wrong password", 7, "opensesb", "NETERR_WRONGAPPLICATION"},
    {"a wrong password", -1, "opensesb", "NETERR_INVALIDPASSWORD"},
};

// A client that names an application other than the host's is refused as such, whatever its
// password; it never gets as far as the password, and the server hears of no player.
TEST(NetDPlayJoinTest, TheHostRefusesAnotherApplicationBeforeThePassword) {
    RecordingLog hostLog;
    auto hostService = MakeService(&hostLog, LocalSettings());
    ASSERT_TRUE(hostService);
    std::unique_ptr<IKyNetSession> hostSession;
    ASSERT_TRUE(hostService->CreateSession(hostSession, kApplication, "Arena", "opensesa"));
    Inbox serverInbox;
    std::unique_ptr<IKyNetPlayerServer> server;
    ASSERT_TRUE(hostSession->CreateServer(server, serverInbox.System(), serverInbox.Reception()));
    auto* hosted = static_cast<CNetDPlaySession*>(hostSession.get());

    for (const JoinCase& c : kJoinCases) {
        SCOPED_TRACE(c.name);
        netdplay::SessionFacts facts;
        facts.application = kApplication;
        if (c.changedByte >= 0) facts.application.bytes[c.changedByte] ^= 0x5A;
        facts.password = true;
        facts.sessionPort = hosted->SessionPort();
        CNetDPlaySessEnum listed(facts, "127.0.0.1");
        RecordingLog clientLog;
        auto client = MakeService(&clientLog, LocalSettings(hosted->ListingPort()));
        ASSERT_TRUE(client);
        std::unique_ptr<IKyNetSession> session;
        const bool joined = client->JoinSession(session, &listed, c.password);
        EXPECT_EQ(joined, c.refusal == nullptr);
        EXPECT_EQ(session != nullptr, joined);
        if (c.refusal) {
            EXPECT_TRUE(
                clientLog.Contains(std::string("DPlayService: Error joining session '") + c.refusal + "'"));
            EXPECT_FALSE(client->HasSession());
            continue;
        }
        Inbox inbox;
        std::unique_ptr<IKyNetPlayerClient> player;
        ASSERT_TRUE(session->CreateClient(player, inbox.System(), inbox.Reception(), "Rider"));
        const uint32_t id = player->GetId();
        ASSERT_TRUE(serverInbox.WaitFor(server.get(), [&] {
            for (uint32_t created : serverInbox.created)
                if (created == id) return true;
            return false;
        }));
    }
    // Only the one client that joined became a player.
    serverInbox.Drain(server.get());
    int clients = 0;
    for (uint32_t created : serverInbox.created)
        if (created != kNetPlayerServer) ++clients;
    EXPECT_EQ(clients, 1);
}

} // namespace
