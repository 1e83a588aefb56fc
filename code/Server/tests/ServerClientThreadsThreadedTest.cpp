// Clients on threads of their own while the server runs: each asks for the lobby, competes for a
// race, chats and leaves, all at once. Every client gets its answers, no race is given twice, and
// once they are gone every seat is free again.
#include "Protocol/NetChat.h"
#include "ServerTestKit.h"

#include <atomic>
#include <thread>

namespace {

using ServerClientThreads = ServerWorldSuite;

TEST_F(ServerClientThreads, ClientsJoinAskAndLeaveFromTheirOwnThreads) {
    ServerRig rig;
    ASSERT_TRUE(rig.Start(ServerTablesBuilder(GameDir())));
    constexpr int kClients = 4;
    CScriptedClient clients[kClients];
    for (int i = 0; i < kClients; ++i)
        ASSERT_TRUE(clients[i].Join(rig.session.get(), ("Player " + std::to_string(i)).c_str()));
    std::atomic<int> answered{0};
    std::atomic<int> given{0};
    std::atomic<int> raced{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i)
        threads.emplace_back([&, i] {
            CScriptedClient& client = clients[i];
            CMenusReqInfoMsg info;
            if (!client.Send(info) || !client.PumpUntilClass("CMenusAnsInfoMsg")) return;
            // Two clients ask for each playable race.
            CMenusReqRaceMsg race =
                ServerRaceRequest(i % 2 ? LRaceCategory::L_HERETIC : LRaceCategory::L_HUMAN);
            const size_t mark = client.GetReceived().size();
            if (!client.Send(race) || !client.PumpUntilClass("CMenusAnsRaceMsg", mark)) return;
            for (size_t r = mark; r < client.GetReceived().size(); ++r) {
                if (client.GetReceived()[r].className != CMenusAnsRaceMsg::kWireName) continue;
                CMenusAnsRaceMsg answer;
                CStreamBits stream(client.GetReceived()[r].frame.data(),
                                   int32_t(client.GetReceived()[r].frame.size()), false);
                if (StreamNetMsg(answer, stream) && answer.given) ++given;
            }
            // Nobody leaves before every race request is answered, so no seat is given twice.
            ++raced;
            if (!client.Pump([&] { return raced.load() == kClients; })) return;
            CNorChatMsg chat;
            chat.text = "hello";
            client.Send(chat);
            ServerFlush(client, client.GetReceived().size());
            ++answered;
            client.Leave();
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(answered.load(), kClients);
    EXPECT_EQ(given.load(), 2);
    // The server hears of every leave; then no seat is held.
    CScriptedClient last;
    ASSERT_TRUE(rig.Join(last, "Last"));
    bool allFree = false;
    ASSERT_TRUE(last.Pump([&] {
        rig.WithLogic([&](CNorServerLogic& logic) {
            allFree = true;
            for (const ServerPlayerEntry& entry : logic.GetPlayerTable())
                allFree = allFree && entry.IsFree();
            for (const CScriptedClient& c : clients)
                allFree = allFree && !logic.HasSeenJoin(c.GetId() ? c.GetId() : 0);
        });
        return allFree;
    }));
}

} // namespace
