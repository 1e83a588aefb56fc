// The network transport under load: 10,000 messages each way between the server player and a
// remote client while other clients keep joining and leaving.
#include "NetDPlayFixture.h"

#include "Network2/impl/CNetDPlay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace dplaytest;

// Runs three threads against one host session: one sends from the server player to the steady
// client, one sends the other way, and one creates and drops players until both are finished. Each
// sending thread then waits on its own side's inbox for the full count. The main thread joins the
// two senders before it stops the churn, so players keep coming and going during the whole
// exchange. Only after all threads have ended does it check the inboxes for order, content and
// sender, and then the created and destroyed notices.
TEST(NetDPlayThreadedTest, TenThousandEachWayWhilePlayersComeAndGo) {
    constexpr uint32_t kCount = 10000;
    auto hostService = MakeService(nullptr, LocalSettings());
    std::unique_ptr<IKyNetSession> hostSession;
    ASSERT_TRUE(hostService->CreateSession(hostSession, kApplication, "Load", ""));
    Inbox serverInbox;
    std::unique_ptr<IKyNetPlayerServer> server;
    ASSERT_TRUE(hostSession->CreateServer(server, serverInbox.System(), serverInbox.Reception()));
    const uint16_t listingPort = static_cast<CNetDPlaySession*>(hostSession.get())->ListingPort();
    const std::string at = "127.0.0.1:" + std::to_string(listingPort);

    // The size check comes before listed[0] is read, so an empty listing makes the join fail
    // instead of indexing past the end.
    auto join = [&](std::unique_ptr<IKyNetService>& service, std::unique_ptr<IKyNetSession>& session) {
        service = MakeService(nullptr, LocalSettings(listingPort));
        std::vector<std::unique_ptr<IKyNetSessEnum>> listed;
        return service->EnumSessions(listed, kApplication, at.c_str(), true, true) && listed.size() == 1 &&
               service->JoinSession(session, listed[0].get(), "");
    };
    std::unique_ptr<IKyNetService> clientService, churnService;
    std::unique_ptr<IKyNetSession> clientSession, churnSession;
    ASSERT_TRUE(join(clientService, clientSession));
    ASSERT_TRUE(join(churnService, churnSession));
    Inbox clientInbox;
    std::unique_ptr<IKyNetPlayerClient> client;
    ASSERT_TRUE(clientSession->CreateClient(client, clientInbox.System(), clientInbox.Reception(), "Steady"));
    const uint32_t clientId = client->GetId();

    std::atomic<bool> done{false};
    std::atomic<int> churned{0};
    std::thread churn([&] {
        // Remote and local players come and go until the exchange is over (and at least a few times).
        for (int i = 0; !done || i < 20; ++i) {
            // Declared before the player, so the handlers' inbox outlives it.
            Inbox inbox;
            std::unique_ptr<IKyNetPlayerClient> p;
            // Even turns create a player local to the host, odd turns a remote one.
            IKyNetSession* where = (i % 2) ? churnSession.get() : hostSession.get();
            if (where->CreateClient(p, inbox.System(), inbox.Reception(), "Passing")) ++churned;
            p.reset();
        }
    });
    // Plain bools are enough: each is written by one thread and read after its join. A failed send
    // returns early and leaves its flag false.
    bool serverOk = false, clientOk = false;
    std::thread serverThread([&] {
        for (uint32_t i = 0; i < kCount; ++i) {
            // Every hundredth goes to everyone, the churning players included.
            if (!server->Send(i % 100 == 0 ? 0 : clientId, MakeMsg(48 + (i * 37) % 2000, i).data())) return;
        }
        serverOk = serverInbox.WaitFor(server.get(), [&] { return serverInbox.games.size() >= kCount; });
    });
    std::thread clientThread([&] {
        for (uint32_t i = 0; i < kCount; ++i)
            if (!client->Send(1, MakeMsg(48 + (i * 53) % 3000, i).data())) return;
        clientOk = clientInbox.WaitFor(client.get(), [&] { return clientInbox.games.size() >= kCount; });
    });
    serverThread.join();
    clientThread.join();
    done = true;
    churn.join();

    ASSERT_TRUE(serverOk);
    ASSERT_TRUE(clientOk);
    for (const Inbox* in : {&serverInbox, &clientInbox}) {
        // The waits accept more than kCount; this exact check catches duplicates and strays.
        ASSERT_EQ(in->games.size(), kCount);
        for (uint32_t i = 0; i < kCount; ++i) {
            // Broadcasts and direct messages share one sequence: message 100, sent to 0, must
            // arrive before 101, sent to clientId.
            ASSERT_EQ(MsgSeq(in->games[i].bytes), i);
            ASSERT_TRUE(MsgIntact(in->games[i].bytes)) << i;
        }
        EXPECT_EQ(in->errors, 0);
    }
    for (const auto& g : serverInbox.games)
        ASSERT_EQ(g.sender, clientId);
    EXPECT_GE(churned.load(), 20);
    // Every churned player was announced to the server player and went again.
    const size_t n = size_t(churned.load());
    // The last notices may still be on their way after the churn thread ends.
    ASSERT_TRUE(serverInbox.WaitFor(server.get(), [&] { return serverInbox.destroyed.size() >= n; }));
    EXPECT_EQ(serverInbox.created.size(), n + 1); // the steady client as well
    EXPECT_EQ(serverInbox.destroyed.size(), n);
    // Players go before their sessions, and the host session goes last.
    client.reset();
    server.reset();
    churnSession.reset();
    clientSession.reset();
    hostSession.reset();
}
