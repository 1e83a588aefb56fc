// The game's messages over the loop-back transport, headless: a server player on a worker thread
// and two hot-seat clients on the test thread, each client with two message maps on its own
// registry and the shared receive loop behind a window notice. Every step waits for its event.
#include "KyKernel/CKyThread.h"
#include "Network2/CKyNetReceiveLoop.h"
#include "Network2/CKyNetReceptionWnd.h"
#include "Network2/CKyNetSystemProxy.h"
#include "Network2/CNetMsgMap.h"
#include "Network2/KyNetFactory.h"
#include "PlatformWindow/KyWindow.h"
#include "Protocol/CCmdFieldlessMsgs.h"
#include "RefreshWorld.h"
#include "SampleData/CSampleSaveVariant.h"
#include "SampleData/SampleDataBuilder.h"
#include "SampleData/SampleScenarioFile.h"
#include "TestSupport/KyTestWait.h"

#include <chrono>
#include <functional>
#include <mutex>

namespace {

// Players created and destroyed, as "created <id>" and "destroyed <id>"; any thread.
class LoopProtocolEvents : public IKyNetSystem {
public:
    void PlayerCreated(uint32_t id) override { Add("created " + std::to_string(id)); }
    void PlayerDestroyed(uint32_t id) override { Add("destroyed " + std::to_string(id)); }
    std::vector<std::string> Get() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    bool Has(const std::string& event) const {
        const std::vector<std::string> events = Get();
        return std::find(events.begin(), events.end(), event) != events.end();
    }

private:
    void Add(const std::string& event) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(event);
    }
    mutable std::mutex m_mutex;
    std::vector<std::string> m_events;
};

std::vector<uint8_t> LoopProtocolFrame(CNetMsg& msg) {
    CStreamBits stream;
    if (!FrameNetMsg(msg, stream)) return {};
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
}

// The server: its player lives on the worker thread, made in Init and destroyed in Done; its
// notices come to the thread's window and go through the shared receive loop. Work is handed to
// it with Run.
class LoopProtocolServer : public CKyThread {
public:
    explicit LoopProtocolServer(IKyNetSession* session)
        : CKyThread(-1), m_session(session),
          m_loop(nullptr, [this](uint32_t id) { CKyNetReceptionWnd::PostNotice(GetWindow(), id); }) {}
    ~LoopProtocolServer() override { Stop(); }

    bool Init() override {
        m_runMessage = RegisterMessage("KYTEST_PROTOCOL_SERVER_RUN");
        AddMessageHandler(m_runMessage, MakeFunctorFn<MessageFunctor>([](ky::WParam w, ky::LParam) {
                              std::unique_ptr<std::function<void()>> work(
                                  reinterpret_cast<std::function<void()>*>(w));
                              (*work)();
                          }));
        AddMessageHandler(CKyNetReceptionWnd::NoticeMessage(),
                          MakeFunctorFn<MessageFunctor>(
                              [this](ky::WParam, ky::LParam) { m_loop.OnNotice(m_player.get()); }));
        return m_session->CreateServer(m_player, std::make_unique<CKyNetSystemProxy>(&events),
                                       std::make_unique<CKyNetReceptionWnd>(GetWindow(), kNetPlayerServer)) &&
               m_player;
    }
    // Destroying the server player ends the session for every client.
    void Done() override { m_player.reset(); }
    void OnTimer() override {}

    // Runs `work` on the server thread, after what was handed over before.
    bool Run(std::function<void()> work) {
        auto* held = new std::function<void()>(std::move(work));
        if (PostMessage(m_runMessage, reinterpret_cast<ky::WParam>(held), 0)) return true;
        delete held;
        return false;
    }
    // Sends a framed buffer; on the server thread. Failures are counted for the test thread.
    void Send(uint32_t to, const std::vector<uint8_t>& frame) {
        if (frame.empty() || !m_player->Send(to, frame.data())) ++failedSends;
    }

    LoopProtocolEvents events;
    std::atomic<int> failedSends{0};

private:
    IKyNetSession* m_session;
    CKyNetReceiveLoop m_loop;
    std::unique_ptr<IKyNetPlayerServer> m_player;
    uint32_t m_runMessage = 0;
};

struct LoopProtocolClient;

// One of a client's two message maps; with `leaveOnRefresh` it destroys itself in its refresh
// handler, while the registry's dispatch of that refresh runs.
class LoopProtocolMap : public CNetMsgMap {
public:
    LoopProtocolMap(LoopProtocolClient* client, const char* name, bool leaveOnRefresh);
    bool OnUpdate(const CCmdUpdateObjMsg* msg, uint32_t from);
    bool OnRefresh(const CRefreshInfo* msg, uint32_t from);
    bool OnSummary(const CCmdTurnSummaryMsg* msg, uint32_t from);
    bool OnMarker(const CCmdQueueCommandsMsg* msg, uint32_t from);

private:
    LoopProtocolClient* m_client;
    std::string m_name;
    bool m_leaveOnRefresh;
};

struct LoopProtocolClient {
    explicit LoopProtocolClient(ky::Window* window)
        : loop(&registry, [window](uint32_t id) { CKyNetReceptionWnd::PostNotice(window, id); }) {}

    std::unique_ptr<IKyNetPlayerClient> player;
    LoopProtocolEvents events;
    CNetMsgMapRegistry registry;
    CKyNetReceiveLoop loop;
    // What the maps got, in order: "<map> <message>".
    std::vector<std::string> got;
    std::vector<std::vector<std::string>> refreshRecords;
    std::vector<int32_t> updateSequences;
    int markers = 0;
    std::unique_ptr<LoopProtocolMap> second;
};

LoopProtocolMap::LoopProtocolMap(LoopProtocolClient* client, const char* name, bool leaveOnRefresh)
    : CNetMsgMap(&client->registry), m_client(client), m_name(name), m_leaveOnRefresh(leaveOnRefresh) {
    AddEntry(NewNetMsgEntry(this, &LoopProtocolMap::OnUpdate));
    AddEntry(NewNetMsgEntry(this, &LoopProtocolMap::OnRefresh));
    AddEntry(NewNetMsgEntry(this, &LoopProtocolMap::OnSummary));
    AddEntry(NewNetMsgEntry(this, &LoopProtocolMap::OnMarker));
}

bool LoopProtocolMap::OnUpdate(const CCmdUpdateObjMsg* msg, uint32_t from) {
    m_client->got.push_back(m_name + " update from " + std::to_string(from));
    m_client->updateSequences.push_back(msg->IsForAllPlayers() ? msg->GetSequenceNumber() : -2);
    return true;
}

bool LoopProtocolMap::OnRefresh(const CRefreshInfo* msg, uint32_t) {
    m_client->got.push_back(m_name + " refresh");
    if (!m_leaveOnRefresh) {
        m_client->refreshRecords.push_back(ObjectRecordSet(*msg->GetMap()));
        return true;
    }
    delete this;
    return true;
}

bool LoopProtocolMap::OnSummary(const CCmdTurnSummaryMsg*, uint32_t) {
    m_client->got.push_back(m_name + " summary");
    return true;
}

bool LoopProtocolMap::OnMarker(const CCmdQueueCommandsMsg*, uint32_t) {
    if (m_name == "second") ++m_client->markers;
    return true;
}

// Runs the test thread's messages until `done` holds. A timer on the window wakes the loop now and
// then, only so that a wait whose event never comes ends in a failure.
bool LoopProtocolPump(ky::Window* window, const std::function<bool()>& done) {
    constexpr uint32_t kWakeTimer = 77;
    window->SetTimer(kWakeTimer, 50);
    const auto until = std::chrono::steady_clock::now() + kytest::kEventBound;
    bool reached = true;
    while (!done()) {
        ky::Msg msg;
        if (std::chrono::steady_clock::now() > until || !ky::GetMessage(&msg)) {
            reached = false;
            break;
        }
        ky::DispatchMessage(msg);
    }
    window->KillTimer(kWakeTimer);
    return reached;
}

} // namespace

using LoopbackProtocol = RefreshWorldSuite;

TEST_F(LoopbackProtocol, ServerAndTwoHotseatClientsExchangeCommandsAndRefreshes) {
    const std::vector<std::string> records = ObjectRecordSet(*s_sample);
    CSampleSaveVariant corruption;
    std::string error;
    ASSERT_TRUE(LoadSampleSaveVariant(SampleDataSourceDir(), "merchant-item-unknown", corruption, error,
                                      kBrokenMessageFolder))
        << error;

    std::unique_ptr<IKyNetService> service;
    ASSERT_TRUE(CreateHotseatService(service, nullptr));
    std::unique_ptr<IKyNetSession> session;
    ASSERT_TRUE(service->CreateSession(session, KyNetGuid{}, "Protocol", nullptr));
    ASSERT_TRUE(session);

    auto server = std::make_unique<LoopProtocolServer>(session.get());
    ASSERT_TRUE(server->Start());

    // The clients' window on the test thread: a notice names its player (0 before the id is known).
    std::unique_ptr<ky::Window> window = ky::Window::CreateMessageWindow();
    LoopProtocolClient clients[2] = {LoopProtocolClient(window.get()), LoopProtocolClient(window.get())};
    window->SetProcedure(
        [&](ky::Window* w, uint32_t message, ky::WParam first, ky::LParam second) -> ky::LResult {
            if (message != CKyNetReceptionWnd::NoticeMessage())
                return w->DefaultProcedure(message, first, second);
            for (LoopProtocolClient& client : clients)
                if (client.player && (first == 0 || first == client.player->GetId()))
                    client.loop.OnNotice(client.player.get());
            return 0;
        });
    for (LoopProtocolClient& client : clients) {
        // Registered first, it leaves during the refresh; the second map still gets that refresh.
        new LoopProtocolMap(&client, "first", true);
        client.second = std::make_unique<LoopProtocolMap>(&client, "second", false);
        auto reception = std::make_unique<CKyNetReceptionWnd>(window.get());
        CKyNetReceptionWnd* notices = reception.get();
        ASSERT_TRUE(session->CreateClient(client.player, std::make_unique<CKyNetSystemProxy>(&client.events),
                                          std::move(reception), "Hotseat"));
        ASSERT_TRUE(client.player);
        notices->SetPlayerId(client.player->GetId());
    }
    const uint32_t ids[2] = {clients[0].player->GetId(), clients[1].player->GetId()};
    EXPECT_EQ(ids[1], ids[0] + 1);

    // The server hears of both clients, in order.
    ASSERT_TRUE(kytest::WaitUntil([&] { return server->events.Get().size() >= 2; }));
    EXPECT_EQ(server->events.Get(), (std::vector<std::string>{"created " + std::to_string(ids[0]),
                                                              "created " + std::to_string(ids[1])}));

    // A broadcast update, then the whole sample as a refresh.
    int32_t sequence = 0;
    ASSERT_TRUE(server->Run([&server, &sequence] {
        CCmdUpdateObjMsg update;
        update.AssignSequenceNumber();
        sequence = update.GetSequenceNumber();
        server->Send(kNetPlayerAll, LoopProtocolFrame(update));
        std::unique_ptr<CRefreshInfo> refresh = RefreshOfWholeMap(*s_sample);
        server->Send(kNetPlayerAll, LoopProtocolFrame(*refresh));
    }));
    ASSERT_TRUE(LoopProtocolPump(window.get(), [&] {
        return clients[0].refreshRecords.size() == 1 && clients[1].refreshRecords.size() == 1;
    }));
    for (LoopProtocolClient& client : clients) {
        EXPECT_EQ(client.got, (std::vector<std::string>{"first update from 1", "second update from 1",
                                                        "first refresh", "second refresh"}));
        EXPECT_EQ(client.updateSequences, (std::vector<int32_t>{sequence, sequence}));
        EXPECT_EQ(client.registry.GetMapCount(), 1u);
        EXPECT_EQ(client.refreshRecords[0], records);
        client.got.clear();
    }
    EXPECT_GE(sequence, 1);

    // A command for the second client only, then a marker for both: the first client's marker comes
    // after anything sent to it before.
    const uint32_t target = ids[1];
    ASSERT_TRUE(server->Run([&server, target] {
        CCmdTurnSummaryMsg summary(CNorvastID::FromString("S001PL0001"));
        server->Send(target, LoopProtocolFrame(summary));
        CCmdQueueCommandsMsg marker;
        server->Send(kNetPlayerAll, LoopProtocolFrame(marker));
    }));
    ASSERT_TRUE(
        LoopProtocolPump(window.get(), [&] { return clients[0].markers == 1 && clients[1].markers == 1; }));
    EXPECT_TRUE(clients[0].got.empty());
    EXPECT_EQ(clients[1].got, std::vector<std::string>{"second summary"});
    clients[1].got.clear();

    // A refresh with one corrupted object is refused by both clients and logged by each.
    const size_t logged = m_log.Lines().size();
    ASSERT_TRUE(server->Run([&server, corruption] {
        std::unique_ptr<CRefreshInfo> refresh = RefreshOfWholeMap(*s_sample);
        std::vector<uint8_t> frame = LoopProtocolFrame(*refresh);
        std::vector<uint8_t> objects(frame.begin() + 48, frame.end());
        std::string editError;
        if (frame.empty() || !corruption.Apply(objects, editError, false)) {
            ++server->failedSends;
            return;
        }
        frame.resize(48);
        frame.insert(frame.end(), objects.begin(), objects.end());
        RefreshPatchSize(frame);
        server->Send(kNetPlayerAll, frame);
        CCmdQueueCommandsMsg marker;
        server->Send(kNetPlayerAll, LoopProtocolFrame(marker));
    }));
    ASSERT_TRUE(
        LoopProtocolPump(window.get(), [&] { return clients[0].markers == 2 && clients[1].markers == 2; }));
    for (LoopProtocolClient& client : clients) {
        EXPECT_EQ(client.refreshRecords.size(), 1u);
        EXPECT_TRUE(client.got.empty());
    }
    const std::vector<std::string> lines = m_log.Lines();
    ASSERT_EQ(lines.size(), logged + 2);
    for (size_t i = logged; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], RefreshLogLine("Error reading objects", corruption.ExpectedMessage("")));
    EXPECT_EQ(server->failedSends.load(), 0);

    // The server goes: every client hears that player 1 is gone.
    server->Stop();
    ASSERT_TRUE(LoopProtocolPump(window.get(), [&] {
        return clients[0].events.Has("destroyed 1") && clients[1].events.Has("destroyed 1");
    }));
    server.reset();
    for (LoopProtocolClient& client : clients)
        client.player.reset();
    window->Destroy();
}
