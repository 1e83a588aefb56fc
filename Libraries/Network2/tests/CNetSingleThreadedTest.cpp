// The loop-back transport across threads: a server on a worker thread and hot-seat clients on the
// test thread exchange messages in order, each side woken by the notice its reception posts to its
// own window, while extra clients come and go.
#include "KyKernel/CKyThread.h"
#include "Network2/CKyNetReceiveLoop.h"
#include "Network2/CKyNetReceptionWnd.h"
#include "Network2/CKyNetSystemProxy.h"
#include "Network2/CNetMsgMap.h"
#include "Network2/CNetSingleService.h"
#include "Network2/KyNetFactory.h"
#include "Network2/tests/NetLoopTestSupport.h"
#include "Network2/tests/NetTestMsgs.h"
#include "PlatformWindow/KyWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace net2loop;
using namespace net2test;

namespace {

// Each of the two main clients sends this many. With a churn at every 500th answer that makes 20
// churns per client, 40 extra clients in all.
constexpr int32_t kThreadedMessages = 10000;

// Returns a copy because the stream dies with this call. Callers pass data() of the temporary
// vector, which lives until the end of the statement that calls Send.
std::vector<uint8_t> ThreadedFrame(int32_t sequence) {
    CTestCloseMsg msg;
    msg.m_sequence = sequence;
    CStreamBits stream;
    EXPECT_TRUE(FrameNetMsg(msg, stream));
    const auto* data = static_cast<const uint8_t*>(stream.GetData());
    return std::vector<uint8_t>(data, data + stream.GetSize());
}

// The server: its player lives on the worker; every message from a client is answered to that
// client with the same sequence number. What it records is read by the test after Stop.
class LoopServerThread : public CKyThread {
public:
    explicit LoopServerThread(IKyNetSession* session) : CKyThread(-1), m_session(session) {}
    // Stops the thread here, while the members still exist and Done still resolves to this class;
    // by the time the base destructor runs, both are gone.
    ~LoopServerThread() override { Stop(); }

    // The loop, the map entry and the notice handler are set up before the player, so they are in
    // place for the first notice the server's reception posts.
    bool Init() override {
        m_loop = std::make_unique<CKyNetReceiveLoop>(
            &m_registry, [this](uint32_t id) { CKyNetReceptionWnd::PostNotice(GetWindow(), id); });
        m_map.AddEntry(NewNetMsgEntry<CTestCloseMsg>(this, &LoopServerThread::OnClose));
        AddMessageHandler(CKyNetReceptionWnd::NoticeMessage(),
                          MakeFunctorFn<MessageFunctor>(
                              [this](ky::WParam, ky::LParam) { m_loop->OnNotice(m_server.get()); }));
        // The server's reception is given id 1 at once, the id clients send to. A client's
        // reception gets its id only after creation.
        m_session->CreateServer(m_server, std::make_unique<CKyNetSystemProxy>(&m_events),
                                std::make_unique<CKyNetReceptionWnd>(GetWindow(), 1));
        return m_server != nullptr;
    }
    void Done() override {
        m_server.reset(); // every client hears that the server is gone
        m_loop.reset();
    }
    void OnTimer() override {}

    // A sender seen for the first time starts at 0 in m_next, so its first message must carry 0.
    // After a gap the count resumes from what came: 0, 1, 3 sets the flag at 3 and then expects 4.
    // A failed answer is only counted, since an extra client may have left already.
    bool OnClose(const CTestCloseMsg* msg, uint32_t from) {
        int32_t& expected = m_next[from];
        if (msg->m_sequence != expected) m_outOfOrder = true;
        expected = msg->m_sequence + 1;
        if (!m_server->Send(from, ThreadedFrame(msg->m_sequence).data())) ++m_unanswered;
        return true;
    }

    std::vector<std::string> m_createdDestroyed;
    std::map<uint32_t, int32_t> m_next;
    bool m_outOfOrder = false;
    int m_unanswered = 0;

private:
    struct Events : IKyNetSystem {
        std::vector<std::string>* log;
        explicit Events(std::vector<std::string>* l) : log(l) {}
        void PlayerCreated(uint32_t id) override { log->push_back("created " + std::to_string(id)); }
        void PlayerDestroyed(uint32_t id) override { log->push_back("destroyed " + std::to_string(id)); }
    } m_events{&m_createdDestroyed};

    // Members are destroyed in reverse order, so the player and loop go before the map, the map
    // before the registry it points to, and m_events outlasts the player that reports to it.
    IKyNetSession* m_session;
    CNetMsgMapRegistry m_registry;
    CNetMsgMap m_map{&m_registry};
    std::unique_ptr<CKyNetReceiveLoop> m_loop;
    std::unique_ptr<IKyNetPlayerServer> m_server;
};

// A client on the test thread: sends its messages with a few in flight, and checks the answers.
struct LoopClientSide {
    std::unique_ptr<IKyNetPlayerClient> player;
    std::vector<std::string> events;
    // The difference between sent and answered is what is in flight. The next sequence number to
    // send equals sent, and the next answer must carry answered.
    int32_t sent = 0;
    int32_t answered = 0;
    bool outOfOrder = false;

    // Counts only a send that succeeded, so a refused one is tried again with the same sequence
    // number at the next call. Does nothing once the total is reached.
    void SendNext() {
        if (sent < kThreadedMessages && player->Send(1, ThreadedFrame(sent).data())) ++sent;
    }
};

} // namespace

TEST(CNetSingleThreadedTest, ReceptionNoticeReachesAWorkerThreadsWindow) {
    struct Worker : CKyThread {
        Worker() : CKyThread(-1) {}
        ~Worker() override { Stop(); }
        void OnTimer() override {}
        bool Init() override {
            AddMessageHandler(CKyNetReceptionWnd::NoticeMessage(),
                              MakeFunctorFn<MessageFunctor>([this](ky::WParam id, ky::LParam) {
                                  // A second set_value on the promise would throw, so only the
                                  // first notice gets through.
                                  if (!set.exchange(true)) got.set_value(uint32_t(id));
                              }));
            return true;
        }
        std::promise<uint32_t> got;
        std::atomic<bool> set{false};
    } worker;
    auto future = worker.got.get_future();
    ASSERT_TRUE(worker.Start());
    CKyNetReceptionWnd reception(worker.GetWindow(), 0xFFFFFF);
    reception.OnReceive();
    // The bounded wait comes first because get() alone would block forever if no notice came.
    ASSERT_EQ(future.wait_for(kLoopEventBound), std::future_status::ready);
    // The id travels as the message's WParam; a 24-bit value shows that it isn't cut to 16 bits on
    // the way.
    EXPECT_EQ(future.get(), 0xFFFFFFu);
}

TEST(CNetSingleThreadedTest, ServerThreadAndHotseatClientsExchangeInOrderWhilePlayersComeAndGo) {
    std::unique_ptr<IKyNetService> service;
    std::unique_ptr<IKyNetSession> session;
    CreateHotseatService(service, nullptr);
    ASSERT_TRUE(service->CreateSession(session, KyNetGuid{}, "threads", nullptr));
    // Declared after the session, so it is destroyed, and its thread stopped, before the session
    // it holds by raw pointer.
    LoopServerThread server(session.get());
    ASSERT_TRUE(server.Start());

    auto window = ky::Window::CreateMessageWindow();
    // These pointers don't own. An entry must go before its client does, or a late notice would
    // reach a destroyed player.
    std::map<uint32_t, IKyNetPlayer*> players; // the test thread's players by id
    auto makeClient = [&](std::vector<std::string>* events) {
        std::unique_ptr<IKyNetPlayerClient> player;
        auto reception = std::make_unique<CKyNetReceptionWnd>(window.get());
        CKyNetReceptionWnd* raw = reception.get();
        session->CreateClient(player, std::make_unique<LoopSystem>(events), std::move(reception), "p");
        if (player) {
            // The id exists only once the client does, so the reception gets it afterwards through
            // the raw pointer kept from before the move. Notices are dispatched later on this same
            // thread, so none is handled before the player is in the map.
            raw->SetPlayerId(player->GetId());
            players[player->GetId()] = player.get();
        }
        return player;
    };

    LoopClientSide clients[2];
    std::map<uint32_t, LoopClientSide*> mains;
    std::vector<std::unique_ptr<IKyNetPlayerClient>> extras;
    int extrasMade = 0;
    auto churn = [&] {
        // A new extra client says hello; the oldest one leaves, perhaps before its answer.
        extras.push_back(makeClient(nullptr));
        ++extrasMade;
        // Sequence 0 is what the server expects first from a new sender.
        if (extras.back()) extras.back()->Send(1, ThreadedFrame(0).data());
        if (extras.size() > 2) {
            // The map entry goes first, while the client can still give its id.
            players.erase(extras.front()->GetId());
            extras.erase(extras.begin());
        }
    };
    struct Answers {
        std::map<uint32_t, LoopClientSide*>* mains;
        std::function<void()> churn;
        bool OnClose(const CTestCloseMsg* msg, uint32_t, uint32_t to) {
            auto it = mains->find(to);
            // Returning here also means churn runs only while a main client is being served, so it
            // can't destroy the player whose messages the loop is handling.
            if (it == mains->end()) return true; // an extra client's answer
            LoopClientSide& c = *it->second;
            if (msg->m_sequence != c.answered) c.outOfOrder = true;
            ++c.answered;
            // One new message for each answer keeps the number in flight steady until the total is
            // sent.
            c.SendNext();
            if (c.answered % 500 == 0) churn();
            return true;
        }
    } answers{&mains, churn};
    CNetMsgMapRegistry registry;
    CNetMsgMap map(&registry);
    map.AddEntry(NewNetMsgEntry<CTestCloseMsg>(&answers, &Answers::OnClose));
    CKyNetReceiveLoop loop(&registry, [&](uint32_t id) { CKyNetReceptionWnd::PostNotice(window.get(), id); });

    int ticks = 0;
    window->SetProcedure([&](ky::Window*, uint32_t message, ky::WParam w, ky::LParam) -> ky::LResult {
        if (message == ky::WM_TIMER) ++ticks;
        if (message != CKyNetReceptionWnd::NoticeMessage()) return 0;
        auto it = players.find(uint32_t(w));
        // An id not in the map belongs to an extra client that left with a notice still queued.
        if (it != players.end()) loop.OnNotice(it->second);
        return 0;
    });
    // Guards against a hang only: the test ends as soon as every answer has come.
    window->SetTimer(1, 1000);
    const int tickBound = int(kLoopEventBound.count()) * 10;

    for (auto& c : clients) {
        c.player = makeClient(&c.events);
        ASSERT_NE(c.player, nullptr);
        mains[c.player->GetId()] = &c;
    }
    // Starts each client with 32 messages in flight; from here on, answers drive the sending.
    for (int i = 0; i < 32; ++i)
        for (auto& c : clients)
            c.SendNext();
    auto allAnswered = [&] {
        return clients[0].answered == kThreadedMessages && clients[1].answered == kThreadedMessages;
    };
    ky::Msg msg;
    // GetMessage blocks while the queue is empty, so without the timer's messages the tick bound
    // would never be checked if answers stopped.
    while (!allAnswered() && ticks < tickBound && ky::GetMessage(&msg))
        ky::DispatchMessage(msg);
    ASSERT_TRUE(allAnswered()) << clients[0].answered << " " << clients[1].answered;

    // The server goes: every client still here hears of it.
    server.Stop();
    // Stop has run the server's Done, so the notices of its going are already queued. PeekMessage
    // empties the queue without blocking.
    while (ky::PeekMessage(&msg, true))
        ky::DispatchMessage(msg);
    for (auto& c : clients) {
        EXPECT_FALSE(c.outOfOrder);
        EXPECT_EQ(c.sent, kThreadedMessages);
        ASSERT_FALSE(c.events.empty());
        // The server has id 1, and its going is the last event a remaining client gets.
        EXPECT_EQ(c.events.back(), "destroyed 1");
    }
    EXPECT_FALSE(server.m_outOfOrder);
    // The last sequence number is 9999, so the server is left expecting 10000.
    for (auto& c : clients)
        EXPECT_EQ(server.m_next[c.player->GetId()], kThreadedMessages);
    const uint32_t first = clients[0].player->GetId();
    ASSERT_GE(server.m_createdDestroyed.size(), 2u);
    // The main clients are created before any extra, so theirs are the first two events, with
    // consecutive ids.
    EXPECT_EQ(server.m_createdDestroyed[0], "created " + std::to_string(first));
    EXPECT_EQ(server.m_createdDestroyed[1], "created " + std::to_string(first + 1));
    EXPECT_GT(extrasMade, 30);
    const auto destroyedCount =
        std::count_if(server.m_createdDestroyed.begin(), server.m_createdDestroyed.end(),
                      [](const std::string& e) { return e.rfind("destroyed", 0) == 0; });
    // Churn keeps at most two extras. With 40 made, 38 left while the server ran; the last two and
    // the main clients outlive it and leave no such event.
    EXPECT_EQ(size_t(destroyedCount), size_t(extrasMade) - extras.size())
        << "each extra that left was seen going";
    window->KillTimer(1);
}
