// The loop-back transport: sessions and players in one process, the send rule, system messages
// before game messages, limits, ownership of callbacks, and destruction in any order.
#include "Network2/CNetSingleService.h"
#include "Network2/KyNetFactory.h"
#include "Network2/NetSystemMessages.h"
#include "Network2/tests/NetLoopTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace net2loop;

namespace {

using Events = std::vector<std::string>;

// A service of one mode with its session; players made through `Client` and `Server` record their
// events and notices in the fixture.
class LoopFixture {
public:
    // The results are not checked here. A test that could not get its service would fail on the
    // next line, where the session is made through it.
    explicit LoopFixture(bool hotseat) {
        if (hotseat)
            CreateHotseatService(service, nullptr);
        else
            CreateLoopbackService(service, nullptr);
        service->CreateSession(session, KyNetGuid{}, "loop", nullptr);
    }

    // Returns null when the session refuses the player, which tests use to check the limits. With
    // null events the player gets a system receiver that has no list to record in.
    std::unique_ptr<IKyNetPlayerClient> Client(const char* name = "p", Events* events = nullptr) {
        std::unique_ptr<IKyNetPlayerClient> client;
        session->CreateClient(client, std::make_unique<LoopSystem>(events),
                              std::make_unique<LoopReception>(&notices), name);
        return client;
    }
    std::unique_ptr<IKyNetPlayerServer> Server(Events* events = nullptr) {
        std::unique_ptr<IKyNetPlayerServer> server;
        session->CreateServer(server, std::make_unique<LoopSystem>(events),
                              std::make_unique<LoopReception>(&notices));
        return server;
    }

    // Members end in reverse order, so the session goes before the service. Players are locals
    // declared after the fixture and go before both, unless a test resets something earlier.
    std::unique_ptr<IKyNetService> service;
    std::unique_ptr<IKyNetSession> session;
    std::atomic<int> notices{0};
    // Receive is given no length, so the buffer has to hold the largest message there can be.
    std::vector<uint8_t> buffer = std::vector<uint8_t>(kNetMsgMaxSize, 0);
};

// Takes every waiting message: "sys" for a system message, "<sender>:<tag>" for a game message.
std::vector<std::string> Drain(IKyNetPlayer& player, std::vector<uint8_t>& buffer) {
    std::vector<std::string> got;
    for (;;) {
        uint32_t sender = 0;
        const int r = player.Receive(sender, buffer.data());
        // This is the one way out of the loop. An error is recorded and the loop goes on, so a
        // refused message does not hide those waiting behind it.
        if (r == kNetReceiveNothing) return got;
        if (r == kNetReceiveSystem) got.push_back("sys");
        if (r == kNetReceiveError) got.push_back("error");
        // The tag is the four bytes right after the header, so a frame needs a size of at least 48
        // for the tag to be its own.
        if (r == kNetReceiveGame)
            got.push_back(std::to_string(sender) + ":" +
                          std::to_string(NetMsgReadU32(&buffer[kNetMsgHeaderSize])));
    }
}

} // namespace

TEST(CNetSingleServiceTest, ServiceHoldsOneSessionAndJoinsNothing) {
    std::unique_ptr<IKyNetService> service;
    ASSERT_TRUE(CreateLoopbackService(service, nullptr));
    std::unique_ptr<IKyNetSession> session, second;
    EXPECT_FALSE(service->HasSession());
    // Empty and null names are both refused. Neither attempt uses up the service's one place, as
    // the valid call below still succeeds.
    EXPECT_FALSE(service->CreateSession(session, KyNetGuid{}, "", nullptr));
    EXPECT_FALSE(service->CreateSession(session, KyNetGuid{}, nullptr, nullptr));
    EXPECT_EQ(session, nullptr);
    ASSERT_TRUE(service->CreateSession(session, KyNetGuid{}, "Game", "ignored"));
    EXPECT_TRUE(service->HasSession());
    EXPECT_EQ(session->GetName(), "Game");
    EXPECT_EQ(session->GetMaxPlayers(), 1u);
    EXPECT_FALSE(service->CreateSession(second, KyNetGuid{}, "Other", nullptr));
    EXPECT_EQ(second, nullptr);

    std::vector<std::unique_ptr<IKyNetSessEnum>> listed;
    // Listing succeeds but finds nothing, although a session exists in this very service; joining
    // fails outright and leaves the pointer null.
    EXPECT_TRUE(service->EnumSessions(listed, KyNetGuid{}, nullptr, true, true));
    EXPECT_TRUE(listed.empty());
    EXPECT_FALSE(service->JoinSession(second, nullptr, nullptr));
    EXPECT_EQ(second, nullptr);

    // Destroying the session is enough to free the place in the service; no call on the service is
    // needed.
    session.reset();
    EXPECT_FALSE(service->HasSession());
    EXPECT_TRUE(service->CreateSession(session, KyNetGuid{}, "Again", nullptr));
}

TEST(CNetSingleServiceTest, SingleModeTakesOneClientAndHotseatCountsIdsOnward) {
    LoopFixture single(false);
    // The empty name makes the creation fail. The callbacks were already moved into the call, so
    // the session has to free them on that path too.
    bool freed = false;
    std::unique_ptr<IKyNetPlayerClient> refused;
    EXPECT_FALSE(
        single.session->CreateClient(refused, std::make_unique<LoopSystem>(nullptr, &freed), nullptr, ""));
    EXPECT_TRUE(freed) << "callbacks of a refused player are freed";
    // The refused attempt must not have taken the single client's place, or this creation would
    // fail.
    auto first = single.Client("one");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(single.Client("two"), nullptr);
    EXPECT_EQ(single.session->GetPlayerCount(), 1u);
    EXPECT_TRUE(first->IsHost());

    LoopFixture hot(true);
    auto a = hot.Client("a"), b = hot.Client("b"), c = hot.Client("c");
    ASSERT_TRUE(a && b && c);
    // The first id is checked against a lower bound alone; the following ids must then rise by
    // exactly one.
    EXPECT_GE(a->GetId(), kNetSingleFirstClientId);
    EXPECT_EQ(b->GetId(), a->GetId() + 1);
    EXPECT_EQ(c->GetId(), a->GetId() + 2);
    EXPECT_EQ(hot.session->GetPlayerCount(), 3u);

    std::vector<std::unique_ptr<IKyNetPlayerEnum>> listed;
    EXPECT_TRUE(hot.session->EnumPlayers(listed));
    ASSERT_EQ(listed.size(), 3u);
    // The rename comes after the listing was taken, and the listing still shows "bee" below: an
    // entry asks its player for the name instead of keeping a copy. The refused empty name leaves
    // "bee" in place.
    EXPECT_TRUE(b->ChangeName("bee"));
    EXPECT_FALSE(b->ChangeName(""));
    EXPECT_EQ(b->GetName(), "bee");
    EXPECT_EQ(listed[0]->GetName(), "a");
    EXPECT_EQ(listed[1]->GetName(), "bee");
    EXPECT_EQ(listed[2]->GetId(), c->GetId());
    // Once the player is gone its entry answers an empty name but keeps the id, here the first id
    // plus 2.
    c.reset();
    EXPECT_EQ(listed[2]->GetName(), "") << "a listing outlives its player";
    EXPECT_EQ(listed[2]->GetId(), a->GetId() + 2);
    EXPECT_EQ(hot.session->GetPlayerCount(), 2u);
}

TEST(CNetSingleServiceTest, ServerOperationsDependOnMode) {
    // Both modes share everything up to the last two calls: changing the player limit and closing
    // the session to joins work in hot-seat mode and are refused in single mode.
    for (bool hotseat : {false, true}) {
        LoopFixture f(hotseat);
        auto server = f.Server();
        ASSERT_NE(server, nullptr);
        EXPECT_EQ(server->GetId(), 1u);
        EXPECT_EQ(server->GetName(), "");
        EXPECT_EQ(server->GetSession(), f.session.get());
        // The refusal depends on the first server player still being alive in the local above.
        EXPECT_EQ(f.Server(), nullptr) << "one server player";
        EXPECT_FALSE(server->DestroyRemotePlayer(5));
        EXPECT_EQ(server->ChangeMaxPlayers(4), hotseat);
        EXPECT_EQ(server->AllowJoin(false), hotseat);
    }
}

TEST(CNetSingleServiceTest, PlayersHearOfEachOtherThroughSystemMessages) {
    // Server after the single client: the client hears of player 1.
    {
        LoopFixture f(false);
        Events clientEvents;
        auto client = f.Client("c", &clientEvents);
        EXPECT_EQ(client->GetMessageCount(), 0u);
        auto server = f.Server();
        // The message and its notice are there as soon as the server's creation returns, without
        // any thread or polling in between.
        EXPECT_EQ(client->GetMessageCount(), 1u);
        EXPECT_EQ(f.notices.load(), 1);
        // The fill and the odd sender value 77 are sentinels: a system message must change
        // neither, so a caller may not read a sender or a frame after kNetReceiveSystem.
        std::fill(f.buffer.begin(), f.buffer.end(), 0xAB);
        uint32_t sender = 77;
        EXPECT_EQ(client->Receive(sender, f.buffer.data()), kNetReceiveSystem);
        EXPECT_EQ(sender, 77u);
        EXPECT_TRUE(std::all_of(f.buffer.begin(), f.buffer.begin() + 64, [](uint8_t b) { return b == 0xAB; }))
            << "a system message leaves the buffer untouched";
        EXPECT_EQ(clientEvents, Events{"created 1"});
        EXPECT_EQ(client->Receive(sender, f.buffer.data()), kNetReceiveNothing);
    }
    // Hot-seat: the server hears of every client after it, with the count of players; destroying
    // the server tells every client, with the server-player flag.
    {
        LoopFixture f(true);
        Events serverEvents, aEvents, bEvents;
        auto server = f.Server(&serverEvents);
        auto a = f.Client("a", &aEvents), b = f.Client("b", &bEvents);
        // The peek has to come before the drain, which takes the messages out. It shows the oldest
        // message, that of the first client, so the count at offset 12 is 2 and not 3; the drain
        // then still finds both.
        std::vector<uint8_t> created;
        ASSERT_TRUE(
            static_cast<CNetSinglePlayerServer*>(server.get())->GetPlayer()->PeekSystemMessage(created));
        EXPECT_EQ(NetMsgReadU32(&created[12]), 2u) << "one client and the server";
        EXPECT_EQ(Drain(*server, f.buffer), (std::vector<std::string>{"sys", "sys"}));
        EXPECT_EQ(serverEvents,
                  (Events{"created " + std::to_string(a->GetId()), "created " + std::to_string(b->GetId())}));
        EXPECT_EQ(a->GetMessageCount(), 0u) << "in hot-seat mode clients are not told of one another";

        // The id is saved first because the player is gone when the events are compared.
        const uint32_t aId = a->GetId();
        a.reset();
        EXPECT_EQ(Drain(*server, f.buffer), std::vector<std::string>{"sys"});
        EXPECT_EQ(serverEvents.back(), "destroyed " + std::to_string(aId));
        // Clients do not hear of one another's arrival, but they do hear of a departure. Draining
        // here also empties the queue, so the message peeked at below is the server's.
        EXPECT_EQ(Drain(*b, f.buffer), std::vector<std::string>{"sys"});
        EXPECT_EQ(bEvents, Events{"destroyed " + std::to_string(aId)});

        server.reset();
        std::vector<uint8_t> destroyed;
        ASSERT_TRUE(static_cast<CNetSinglePlayerClient*>(b.get())->GetPlayer()->PeekSystemMessage(destroyed));
        // Offset 8 holds the id of the player that is gone and offset 48 its flags, where 0x100
        // marks the server player.
        ASSERT_EQ(destroyed.size(), 52u);
        EXPECT_EQ(NetMsgReadU32(&destroyed[0]), 5u);
        EXPECT_EQ(NetMsgReadU32(&destroyed[8]), 1u);
        EXPECT_EQ(NetMsgReadU32(&destroyed[48]), 0x100u);
        Drain(*b, f.buffer);
        EXPECT_EQ(bEvents.back(), "destroyed 1");
    }
}

TEST(CNetSingleServiceTest, SendFollowsTheDestinationRule) {
    LoopFixture f(true);
    auto server = f.Server();
    auto a = f.Client("a"), b = f.Client("b");
    // The server has two messages about the new clients waiting. Left there, they would show up as
    // "sys" in the first row.
    Drain(*server, f.buffer);
    const auto frame = LoopFrame(48, 7);
    const uint32_t aId = a->GetId(), bId = b->GetId();
    // A client reaches the server and nobody else: not 0, not another client, not itself. The
    // server reaches one client by its id or all of them with 0, and never itself; an id that no
    // player holds is refused.
    struct Row {
        IKyNetPlayer* from;
        uint32_t to;
        bool sent;
        std::vector<std::string> server, a, b; // what each then takes
    } rows[] = {
        {a.get(), 0, false, {}, {}, {}},
        {a.get(), bId, false, {}, {}, {}},
        {a.get(), aId, false, {}, {}, {}},
        {a.get(), 1, true, {std::to_string(aId) + ":7"}, {}, {}},
        {server.get(), 1, false, {}, {}, {}},
        {server.get(), 0, true, {}, {"1:7"}, {"1:7"}},
        {server.get(), bId, true, {}, {}, {"1:7"}},
        {server.get(), bId + 1, false, {}, {}, {}},
        {server.get(), 2, false, {}, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("from " + std::to_string(row.from->GetId()) + " to " + std::to_string(row.to));
        // Rows share the players, so each one drains all three queues. A message that went to the
        // wrong player shows in its own row and cannot leak into the next.
        EXPECT_EQ(row.from->Send(row.to, frame.data()), row.sent);
        EXPECT_EQ(Drain(*server, f.buffer), row.server);
        EXPECT_EQ(Drain(*a, f.buffer), row.a);
        EXPECT_EQ(Drain(*b, f.buffer), row.b);
    }

    // Nobody to reach: false, nothing counted.
    LoopFixture alone(true), single(false);
    auto loneServer = alone.Server(), singleServer = single.Server();
    EXPECT_FALSE(loneServer->Send(0, frame.data()));
    EXPECT_FALSE(singleServer->Send(0, frame.data()));
    auto orphan = alone.Client("o");
    // The client stays in the session while player 1 goes, so the refused send below is due to the
    // missing server and not to a detached client.
    loneServer.reset();
    Drain(*orphan, alone.buffer);
    EXPECT_FALSE(orphan->Send(1, frame.data())) << "no server player";
    auto singleClient = single.Client("s");
    Drain(*singleServer, single.buffer);
    // With a single client, its id and the destination 0 mean the same player, so two frames
    // arrive.
    EXPECT_TRUE(singleServer->Send(singleClient->GetId(), frame.data()));
    EXPECT_TRUE(singleServer->Send(0, frame.data()));
    EXPECT_EQ(Drain(*singleClient, single.buffer), (std::vector<std::string>{"1:7", "1:7"}));
}

TEST(CNetSingleServiceTest, BuffersUpToTheLargestSizePassIntactAndOthersAreRefused) {
    LoopFixture f(false);
    auto client = f.Client();
    auto server = f.Server();
    Drain(*client, f.buffer);
    std::vector<uint8_t> largest = LoopFrame(kNetMsgMaxSize, 9);
    // The tag is skipped and the rest gets a pattern that runs through all 256 byte values, for
    // example 208 at index 48 (48 * 31 = 1488, less 5 * 256). A shifted, cut or zeroed copy would
    // therefore differ.
    for (size_t i = kNetMsgHeaderSize + 4; i < largest.size(); ++i)
        largest[i] = uint8_t(i * 31);
    ASSERT_TRUE(client->Send(1, largest.data()));
    uint32_t sender = 0;
    ASSERT_EQ(server->Receive(sender, f.buffer.data()), kNetReceiveGame);
    EXPECT_EQ(sender, client->GetId());
    EXPECT_TRUE(std::equal(largest.begin(), largest.end(), f.buffer.begin()));

    // One byte above the largest size, one below the header size, and a wrong marker: the sender's
    // call fails and nothing is queued.
    auto over = LoopFrame(kNetMsgMaxSize + 1);
    auto small = LoopFrame(43);
    auto badMarker = LoopFrame(48);
    badMarker[2] = 1;
    for (const auto* bad : {&over, &small, &badMarker})
        EXPECT_FALSE(client->Send(1, bad->data()));
    EXPECT_FALSE(client->Send(1, nullptr));
    EXPECT_EQ(server->GetMessageCount(), 0u);
    // The queue is empty here, so the answer would be kNetReceiveNothing if the null buffer were
    // not checked first.
    EXPECT_EQ(server->Receive(sender, nullptr), kNetReceiveError);
}

TEST(CNetSingleServiceTest, SystemMessagesComeFirstAndRefusedOnesAnswerError) {
    LoopFixture f(false);
    Events events, traffic;
    auto client = f.Client("c", &events);
    client->SetTraffic(std::make_unique<LoopTraffic>(&traffic));
    auto server = f.Server();
    server->SetTraffic(std::make_unique<LoopTraffic>(&traffic));
    Drain(*server, f.buffer);
    Drain(*client, f.buffer);
    // Drops the "created 1" from the server's arrival, so that the comparison below sees new
    // events alone.
    events.clear();

    // The game message is queued first and still has to come out last, behind both system
    // messages.
    ASSERT_TRUE(server->Send(0, LoopFrame(60, 3).data()));
    auto* inner = static_cast<CNetSinglePlayerClient*>(client.get())->GetPlayer();
    inner->QueueSystem(NetMakeSessionLostMsg());
    // A message that is well formed apart from its length: cut to 40 bytes, it can no longer be
    // read as a created message. It is queued and counted like the others, and refused when it is
    // received.
    auto shortCreated = NetMakePlayerCreatedMsg(5, 1);
    shortCreated.resize(40);
    inner->QueueSystem(shortCreated);
    EXPECT_EQ(client->GetMessageCount(), 3u);

    uint32_t sender = 0;
    EXPECT_EQ(client->Receive(sender, f.buffer.data()), kNetReceiveSystem);
    EXPECT_EQ(events, Events{"destroyed 1"}) << "a lost session is the server player gone";
    // The refused message is used up by the error, as the next call goes on to the game message.
    EXPECT_EQ(client->Receive(sender, f.buffer.data()), kNetReceiveError);
    EXPECT_EQ(client->Receive(sender, f.buffer.data()), kNetReceiveGame);
    EXPECT_EQ(sender, 1u);
    EXPECT_EQ(client->Receive(sender, f.buffer.data()), kNetReceiveNothing);
    // Traffic covers the game message alone, once on each side with its size of 60. The system
    // messages and the refused one leave no entry.
    EXPECT_EQ(traffic, (Events{"sent 0 65535 60", "received 1 65535 60"}));
}

TEST(CNetSingleServiceTest, PlayersOwnTheirCallbacks) {
    LoopFixture f(true);
    // Each flag is set when its callback object is destroyed, so the test can tell at which step
    // the player let go of it.
    bool system1 = false, system2 = false, reception = false, traffic1 = false, traffic2 = false;
    Events log;
    std::unique_ptr<IKyNetPlayerClient> client;
    ASSERT_TRUE(f.session->CreateClient(client, std::make_unique<LoopSystem>(nullptr, &system1),
                                        std::make_unique<LoopReception>(nullptr, &reception), "c"));
    client->SetTraffic(std::make_unique<LoopTraffic>(&log, &traffic1));
    // Replacing a callback outside any event frees the old one at once; the three still in use
    // must live until the player itself is destroyed.
    client->SetSystem(std::make_unique<LoopSystem>(nullptr, &system2));
    EXPECT_TRUE(system1);
    client->SetTraffic(std::make_unique<LoopTraffic>(&log, &traffic2));
    EXPECT_TRUE(traffic1);
    EXPECT_FALSE(system2 || reception || traffic2);
    client.reset();
    EXPECT_TRUE(system2 && reception && traffic2);
}

// A system receiver that replaces itself, or sends, from inside its event: both run on the same
// thread under the transport's lock.
TEST(CNetSingleServiceTest, CallbacksMayCallTheTransportAgain) {
    // The player is reached through a pointer to a pointer, because the receiver has to exist
    // before the client it is passed to. It is filled in after creation and before the first
    // Receive.
    struct Replacing : IKyNetSystem {
        IKyNetPlayer** player;
        std::vector<std::string>* log;
        Replacing(IKyNetPlayer** p, std::vector<std::string>* l) : player(p), log(l) {}
        // After SetSystem the player has a new receiver, but this object still reads its own log
        // and player members. The transport must keep the old receiver alive until the event
        // returns.
        void PlayerCreated(uint32_t id) override {
            (*player)->SetSystem(std::make_unique<LoopSystem>(log));
            log->push_back("replaced at " + std::to_string(id)); // still alive here
            (*player)->Send(1, LoopFrame(48, 5).data());
        }
        void PlayerDestroyed(uint32_t) override {}
    };
    struct Counting : IKyNetReception {
        IKyNetPlayer** player;
        uint32_t* seen;
        Counting(IKyNetPlayer** p, uint32_t* s) : player(p), seen(s) {}
        void OnReceive() override {
            // Null for as long as the client is being created. Afterwards the count must already
            // include the message the notice is about, so the transport has to queue first and
            // notify second.
            if (*player) *seen = (*player)->GetMessageCount();
        }
    };
    LoopFixture f(false);
    Events log;
    IKyNetPlayer* raw = nullptr;
    uint32_t seen = 0;
    std::unique_ptr<IKyNetPlayerClient> client;
    f.session->CreateClient(client, std::make_unique<Replacing>(&raw, &log),
                            std::make_unique<Counting>(&raw, &seen), "c");
    raw = client.get();
    auto server = f.Server();
    EXPECT_EQ(seen, 1u) << "the notice may look at the player";
    uint32_t sender = 0;
    // The event runs inside this call. The log then holds one line, so the new receiver is not
    // given the event that installed it.
    EXPECT_EQ(client->Receive(sender, f.buffer.data()), kNetReceiveSystem);
    EXPECT_EQ(log, Events{"replaced at 1"});
    // The frame sent from inside the event went through, which would deadlock if the transport's
    // lock could not be taken again by the same thread.
    EXPECT_EQ(Drain(*server, f.buffer), std::vector<std::string>{std::to_string(client->GetId()) + ":5"});
    server.reset();
    Drain(*client, f.buffer);
    EXPECT_EQ(log.back(), "destroyed 1") << "the new receiver takes the next events";
}

// The client core may end its player when it hears that the server is gone, inside the event.
TEST(CNetSingleServiceTest, AReceiverMayDestroyItsOwnPlayer) {
    struct Ending : IKyNetSystem {
        std::unique_ptr<IKyNetPlayerClient>* owner;
        bool* freed;
        Ending(std::unique_ptr<IKyNetPlayerClient>* o, bool* f) : owner(o), freed(f) {}
        ~Ending() override { *freed = true; }
        void PlayerCreated(uint32_t) override {}
        void PlayerDestroyed(uint32_t id) override {
            // Resetting the owner destroys the player while its own Receive is still running. The
            // members read on the next line need this object to outlive the player until the event
            // is over.
            if (id == 1) owner->reset();
            EXPECT_FALSE(*freed) << "the receiver outlives its own event";
        }
    };
    LoopFixture f(true);
    bool freed = false;
    std::unique_ptr<IKyNetPlayerClient> client;
    // The receiver gets the address of the very pointer this call fills, so that it can later
    // destroy its own player.
    f.session->CreateClient(client, std::make_unique<Ending>(&client, &freed), nullptr, "c");
    auto other = f.Client("o");
    auto server = f.Server();
    server->Send(0, LoopFrame(48).data());
    // Two messages now wait for each client: the game message and the end of the server. In
    // hot-seat mode the clients were not told of the server's arrival.
    server.reset();
    // The owning pointer becomes null during the call, so the call needs a plain one. It must not
    // be used again afterwards, as the player is gone.
    IKyNetPlayer* raw = client.get();
    uint32_t sender = 0;
    // One call is enough: the system message overtakes the older game message and reaches the
    // event that ends the player.
    EXPECT_EQ(raw->Receive(sender, f.buffer.data()), kNetReceiveSystem);
    EXPECT_EQ(client, nullptr);
    // The receiver was alive at the end of its event and is freed by the time Receive has
    // returned, so its release is delayed and not lost.
    EXPECT_TRUE(freed);
    EXPECT_EQ(f.session->GetPlayerCount(), 1u);
    // Both departures come before the game message, though the second was queued long after it.
    // The tag is 0 because the frame was made without one.
    EXPECT_EQ(Drain(*other, f.buffer), (std::vector<std::string>{"sys", "sys", "1:0"}))
        << "the other client heard of the server and of the client";
}

TEST(CNetSingleServiceTest, DestructionInAnyOrderIsSafe) {
    const auto frame = LoopFrame(48, 1);
    // Service first, then session, then players.
    {
        LoopFixture f(true);
        auto server = f.Server();
        auto a = f.Client("a");
        f.service.reset();
        EXPECT_TRUE(a->Send(1, frame.data())) << "the session works without its service";
        // The session leaves its players alive but detached: they have no session any more and
        // every send below fails, for the client and the server alike.
        f.session.reset();
        EXPECT_EQ(a->GetSession(), nullptr);
        EXPECT_FALSE(a->Send(1, frame.data()));
        EXPECT_FALSE(server->Send(0, frame.data()));
        // What was queued before the session ended stays with the player: the news of the client's
        // arrival and the frame sent after the service was gone.
        EXPECT_EQ(Drain(*server, f.buffer),
                  (std::vector<std::string>{"sys", std::to_string(a->GetId()) + ":1"}))
            << "a detached player still takes what waited";
        // The count of 0 below covers two things: neither the end of the session nor that of the
        // server put a message in the client's queue.
        server.reset();
        EXPECT_EQ(a->GetMessageCount(), 0u) << "no one hears of a detached player";
    }
    // Players first, then the session and the service; listings last.
    {
        LoopFixture f(false);
        auto client = f.Client();
        auto server = f.Server();
        std::vector<std::unique_ptr<IKyNetPlayerEnum>> listed;
        f.session->EnumPlayers(listed);
        client.reset();
        server.reset();
        f.session.reset();
        f.service.reset();
        // There were two players but one entry, so the server player is not listed. The entry can
        // still be asked after its player, session and service are all gone.
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0]->GetName(), "");
    }
    // Session before the service, messages still queued.
    {
        LoopFixture f(true);
        auto server = f.Server();
        auto a = f.Client("a");
        server->Send(0, frame.data());
        // The frame still waits in the client's queue at this point. It must survive the session,
        // and the service must notice that its session is gone.
        f.session.reset();
        EXPECT_FALSE(f.service->HasSession());
        f.service.reset();
        // Exactly the one frame is left: ending the session and the service neither removed it nor
        // added a system message.
        EXPECT_EQ(a->GetMessageCount(), 1u);
    }
}
