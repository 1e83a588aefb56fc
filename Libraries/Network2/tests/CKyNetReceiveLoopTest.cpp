// The owner's side of receiving: the system-event proxy, the reception notice posted to a window,
// and the receive loop (one message per notice, re-posting while messages wait, no nesting).
#include "Network2/CKyNetReceiveLoop.h"
#include "Network2/CKyNetReceptionWnd.h"
#include "Network2/CKyNetSystemProxy.h"
#include "Network2/CNetMsgMap.h"
#include "Network2/CNetSingleService.h"
#include "Network2/KyNetFactory.h"
#include "Network2/NetSystemMessages.h"
#include "Network2/tests/NetLoopTestSupport.h"
#include "Network2/tests/NetTestMsgs.h"
#include "PlatformWindow/KyRegisteredMessages.h"
#include "PlatformWindow/KyWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace net2loop;
using namespace net2test;

namespace {

// Frames a close message and copies the bytes out, since the stream that owns them ends with this
// call. The tests pass player 0 and still see the client's id in the handler, whose sender is an
// argument and not this field.
std::vector<uint8_t> ReceiveLoopFrame(uint32_t player, int32_t sequence) {
    CTestCloseMsg msg;
    msg.m_player = player;
    msg.m_sequence = sequence;
    CStreamBits stream;
    EXPECT_TRUE(FrameNetMsg(msg, stream));
    const auto* data = static_cast<const uint8_t*>(stream.GetData());
    return std::vector<uint8_t>(data, data + stream.GetSize());
}

// A hot-seat server and one client; the server's messages go through a loop whose re-posts are
// recorded, and whose handler records (sequence, from, to) and may run an action.
class ReceiveLoopFixture {
public:
    // The callback writes to reposts, which is declared after loop and so does not exist yet while
    // loop is being constructed; it may only run later.
    ReceiveLoopFixture() : loop(&registry, [this](uint32_t id) { reposts.push_back(id); }) {
        CreateHotseatService(service, nullptr);
        service->CreateSession(session, KyNetGuid{}, "loop", nullptr);
        session->CreateServer(server, nullptr, nullptr);
        // The client's arrival queues a system message for the server. Each receive loop test
        // therefore spends its first notice on it; otherwise the counts of game messages below
        // would be off by one.
        session->CreateClient(client, nullptr, nullptr, "c");
        map.AddEntry(NewNetMsgEntry<CTestCloseMsg>(this, &ReceiveLoopFixture::OnClose));
    }
    bool OnClose(const CTestCloseMsg* msg, uint32_t from, uint32_t to) {
        handled.push_back(std::to_string(msg->m_sequence) + " " + std::to_string(from) + " " +
                          std::to_string(to));
        // Runs after the record is made, so a message counts as handled even when the action ends
        // the server.
        if (action) action();
        return true;
    }
    // Runs the recorded re-posts as the owner's message loop would, until none is left.
    int RunReposts() {
        int notices = 0;
        while (!reposts.empty()) {
            // The server's player id is 1, the same number the tests send to.
            EXPECT_EQ(reposts.front(), 1u);
            reposts.erase(reposts.begin());
            // May append the next re-post to the vector just shortened, so the loop ends only when
            // a notice leaves nothing waiting. The count returned is thus the number of further
            // notices the queue needed.
            loop.OnNotice(server.get());
            ++notices;
        }
        return notices;
    }

    // Members are destroyed from the last to the first: the loop and the map go before the
    // registry they point to, and the players before their session and service.
    std::unique_ptr<IKyNetService> service;
    std::unique_ptr<IKyNetSession> session;
    std::unique_ptr<IKyNetPlayerServer> server;
    std::unique_ptr<IKyNetPlayerClient> client;
    CNetMsgMapRegistry registry;
    CNetMsgMap map{&registry};
    CKyNetReceiveLoop loop;
    std::vector<uint32_t> reposts;
    std::vector<std::string> handled;
    std::function<void()> action;
};

} // namespace

// Each recorder must hold exactly one event: a second entry in the first would mean that the old
// target still hears events after SetTarget, and the two events sent without a target must show up
// nowhere.
TEST(CKyNetSystemProxyTest, ForwardsToTheCurrentTargetAndDropsWithNone) {
    std::vector<std::string> first, second;
    LoopSystem a(&first), b(&second);
    CKyNetSystemProxy proxy(&a);
    proxy.PlayerCreated(5);
    proxy.SetTarget(&b);
    proxy.PlayerDestroyed(6);
    proxy.SetTarget(nullptr);
    proxy.PlayerCreated(7);
    proxy.PlayerDestroyed(1);
    EXPECT_EQ(first, std::vector<std::string>{"created 5"});
    EXPECT_EQ(second, std::vector<std::string>{"destroyed 6"});
    EXPECT_EQ(proxy.GetTarget(), nullptr);
}

TEST(CKyNetReceptionWndTest, PostsTheNamedNoticeWithThePlayerIdUntilTheWindowIsGone) {
    const uint32_t notice = CKyNetReceptionWnd::NoticeMessage();
    EXPECT_NE(notice, 0u);
    // Registering the same name again gives the same number, so equality shows which name the
    // notice was registered under.
    EXPECT_EQ(notice, ky::RegisterWindowMessage("NORVAST NETMSG"));

    auto window = ky::Window::CreateMessageWindow();
    CKyNetReceptionWnd reception(window.get());
    // An id whose low 16 bits are all zero: a wParam cut to 16 bits would arrive as 0 and fail the
    // comparison below.
    reception.SetPlayerId(0x1000000);
    reception.OnReceive();
    ky::Msg msg;
    ASSERT_TRUE(ky::PeekMessage(&msg, true));
    EXPECT_EQ(msg.window, window.get());
    EXPECT_EQ(msg.message, notice);
    EXPECT_EQ(msg.wParam, ky::WParam(0x1000000));
    // The first peek removed the notice, so an empty queue now shows that OnReceive posted just
    // one.
    EXPECT_FALSE(ky::PeekMessage(&msg, true));

    // Keeps the bare pointer past the window's end, as a late notice would. The test only passes
    // it on; posting to it must report false and queue nothing.
    ky::Window* stale = window.get();
    window->Destroy();
    window.reset();
    CKyNetReceptionWnd late(stale, 1);
    late.OnReceive(); // a window that is gone: nothing happens
    EXPECT_FALSE(CKyNetReceptionWnd::PostNotice(stale, 1));
    EXPECT_FALSE(CKyNetReceptionWnd::PostNotice(nullptr, 1));
    EXPECT_FALSE(ky::PeekMessage(&msg, true));
}

TEST(CKyNetReceiveLoopTest, TakesOneMessagePerNoticeAndRepostsWhileMessagesWait) {
    ReceiveLoopFixture f;
    const uint32_t clientId = f.client->GetId();
    EXPECT_EQ(f.loop.OnNotice(f.server.get()), kNetReceiveSystem) << "the client's arrival first";
    EXPECT_TRUE(f.reposts.empty());
    for (int32_t i = 1; i <= 3; ++i)
        ASSERT_TRUE(f.client->Send(1, ReceiveLoopFrame(0, i).data()));

    // Takes message 1 while 2 and 3 wait, hence one re-post. The first re-post takes 2 and asks
    // for another, the second takes 3 and finds the queue empty, so RunReposts counts 2.
    EXPECT_EQ(f.loop.OnNotice(f.server.get()), kNetReceiveGame);
    const std::string from = " " + std::to_string(clientId) + " 1";
    EXPECT_EQ(f.handled, std::vector<std::string>{"1" + from});
    EXPECT_EQ(f.reposts, std::vector<uint32_t>{1});
    EXPECT_EQ(f.RunReposts(), 2);
    EXPECT_EQ(f.handled, (std::vector<std::string>{"1" + from, "2" + from, "3" + from}));
    EXPECT_EQ(f.loop.OnNotice(f.server.get()), kNetReceiveNothing) << "a stale notice";
    EXPECT_TRUE(f.reposts.empty());
    EXPECT_EQ(f.loop.OnNotice(nullptr), -1);
}

// Message 2 is still queued when the handler for message 1 calls OnNotice again. The inner call
// must return -1 and take nothing, or message 2 would be handled inside message 1.
TEST(CKyNetReceiveLoopTest, ANoticeDuringADispatchDoesNothingAndTheRunningOneReposts) {
    ReceiveLoopFixture f;
    f.loop.OnNotice(f.server.get());
    ASSERT_TRUE(f.client->Send(1, ReceiveLoopFrame(0, 1).data()));
    ASSERT_TRUE(f.client->Send(1, ReceiveLoopFrame(0, 2).data()));
    int nested = 0;
    f.action = [&] {
        // A handler that pumps messages: the notice it meets takes nothing.
        nested = f.loop.OnNotice(f.server.get());
        EXPECT_TRUE(f.loop.IsDispatching());
        f.action = nullptr;
    };
    EXPECT_EQ(f.loop.OnNotice(f.server.get()), kNetReceiveGame);
    EXPECT_EQ(nested, -1);
    EXPECT_EQ(f.handled.size(), 1u);
    EXPECT_FALSE(f.loop.IsDispatching());
    // Exactly one entry: the outer call re-posts once its handler is done, and the inner call must
    // not add a second.
    EXPECT_EQ(f.reposts, std::vector<uint32_t>{1}) << "the waiting message is not forgotten";
    f.RunReposts();
    EXPECT_EQ(f.handled.size(), 2u);
}

// Queues four messages behind the arrival: a cut system message, 9, 10 with a wrong size, and 11.
// A failure must still use up its message and ask for the next notice, or 9 and 11 would never be
// reached.
TEST(CKyNetReceiveLoopTest, ARefusedMessageDoesNotStallTheOnesBehindIt) {
    ReceiveLoopFixture f;
    f.loop.OnNotice(f.server.get());
    auto broken = NetMakePlayerDestroyedMsg(5);
    // Too short for the fields of a player-destroyed message, so the loop reports an error instead
    // of an event.
    broken.resize(20);
    static_cast<CNetSinglePlayerServer*>(f.server.get())->GetPlayer()->QueueSystem(broken);
    ASSERT_TRUE(f.client->Send(1, ReceiveLoopFrame(0, 9).data()));
    auto wrongSize = ReceiveLoopFrame(0, 10);
    // Only the stated size shrinks; the buffer keeps its full length.
    wrongSize[4] = uint8_t(wrongSize[4] - 4); // fields run past the size: the registry refuses it
    ASSERT_TRUE(f.client->Send(1, wrongSize.data()));
    ASSERT_TRUE(f.client->Send(1, ReceiveLoopFrame(0, 11).data()));

    EXPECT_EQ(f.loop.OnNotice(f.server.get()), kNetReceiveError);
    // Three notices for 9, 10 and 11, though only two reach the handler: the refused 10 costs a
    // notice as well.
    EXPECT_EQ(f.RunReposts(), 3);
    ASSERT_EQ(f.handled.size(), 2u);
    EXPECT_EQ(f.handled[0].substr(0, 2), "9 ");
    EXPECT_EQ(f.handled[1].substr(0, 3), "11 ");
}

TEST(CKyNetReceiveLoopTest, AHandlerMayEndThePlayerItReceivesFor) {
    ReceiveLoopFixture f;
    f.loop.OnNotice(f.server.get());
    ASSERT_TRUE(f.client->Send(1, ReceiveLoopFrame(0, 1).data()));
    ASSERT_TRUE(f.client->Send(1, ReceiveLoopFrame(0, 2).data()));
    f.action = [&] {
        // Forget comes while the pointer is still valid. OnNotice is still running for this player
        // and must learn that it may not touch it again once the handler returns.
        f.loop.Forget(f.server.get());
        f.server.reset();
    };
    // The result is still that of a game message, since message 1 was dispatched before its player
    // ended. Message 2 was waiting, yet it must not cause a re-post.
    EXPECT_EQ(f.loop.OnNotice(f.server.get()), kNetReceiveGame);
    EXPECT_EQ(f.server, nullptr);
    EXPECT_TRUE(f.reposts.empty()) << "nothing more is taken for a player that is gone";
    // The dispatching mark must be cleared on this path too, or the loop would turn away every
    // later notice as nested.
    EXPECT_FALSE(f.loop.IsDispatching());
}
