/*
 * Runs the game server on its own thread, with a message loop that serves network notices, timer
 * ticks and posted work. Init sets up the handlers, the network player and the logic, in that
 * order, and Done takes them down. Incoming messages go from the notice through the receiver to
 * the maps on the shared registry, while outgoing ones are framed in a single buffer and counted
 * per receiver. Other threads reach the logic by posting work to this loop.
 */
#include "Server/CNorServer.h"

#include "KyBase/CBFunctorDispatch.h"
#include "KyBase/CKyStream.h"
#include "KyCrash/CrashReport.h"
#include "Network2/CKyNetReceptionWnd.h"
#include "Network2/CKyNetSystemProxy.h"
#include "Network2/CNetMsg.h"
#include "Server/INorServerLogic.h"
#include "Server/INorServerBuilder.h"

#include <condition_variable>
#include <csignal>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

namespace {

// The process's command line, its arguments joined by spaces.
std::string NorServerCommandLine() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The kernel ends each argument with a zero byte, so the last one leaves a trailing space.
    for (char& c : line)
        if (c == '\0') c = ' ';
    return line;
}

} // namespace

CNorServer::CNorServer(IKyNetSession* session, INorServerBuilder* builder, int32_t timerPeriodMs)
    : CKyThread(timerPeriodMs), m_session(session), m_builder(builder),
      m_receive(&m_registry, [this](uint32_t id) { CKyNetReceptionWnd::PostNotice(GetWindow(), id); }) {}

CNorServer::~CNorServer() {
    // The thread is stopped first, because its handlers use the logic released next.
    Stop();
    m_logic.reset();
    m_builder.reset();
}

bool CNorServer::Init() {
    m_sendBuffer = std::make_unique<uint8_t[]>(kNetMsgMaxSize);
    // The handlers are registered before the network server exists, so its first notice already
    // finds one.
    m_noticeHandler =
        AddMessageHandler(CKyNetReceptionWnd::NoticeMessage(),
                          MakeFunctorFn<MessageFunctor>([this](ky::WParam, ky::LParam) { OnNetNotice(); }));
    m_workMessage = RegisterMessage("CNorServer work");
    m_workHandler = AddMessageHandler(
        m_workMessage, MakeFunctorFn<MessageFunctor>([](ky::WParam w, ky::LParam) {
            // The message carries a heap pointer from RunOnThread; taking it into a unique_ptr
            // frees it even when the work throws.
            std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(w));
            (*work)();
        }));
    if (!m_session) return false;
    std::unique_ptr<IKyNetPlayerServer> player;
    if (!m_session->CreateServer(player, std::make_unique<CKyNetSystemProxy>(this),
                                 std::make_unique<CKyNetReceptionWnd>(GetWindow(), kNetPlayerServer)) ||
        !player)
        return false;
    m_player = std::move(player);
    const bool multiplayer = m_builder && m_builder->IsMultiplayer();
    if (multiplayer) {
        // Joining stays closed while the logic is created and the scenario loaded, so that no
        // player arrives at a half-built game; it opens again at the end of Init.
        m_player->AllowJoin(false);
        m_player->ChangeMaxPlayers(uint32_t(m_builder->GetMaxPlayers()));
    }
    if (m_builder) {
        m_logic.reset(m_builder->CreateLogic(this));
        // A failed load leaves the logic with an empty scenario; it says why in its log.
        if (m_logic) m_builder->LoadScenario(this, m_logic.get());
    }
    if (multiplayer) m_player->AllowJoin(true);
    return true;
}

void CNorServer::Done() {
    RemoveMessageHandler(m_noticeHandler);
    RemoveMessageHandler(m_workHandler);
    m_noticeHandler = m_workHandler = 0;
    // The logic's map leaves the registry with it; the player leaves the session first, so that no
    // notice reaches a logic that is gone.
    m_player.reset();
    m_logic.reset();
}

bool CNorServer::Loop() {
    // Settled before the loop runs, so the handler below need not read the command line while an
    // exception is in flight.
    const bool report = CrashReportEnabled(NorServerCommandLine());
    try {
        return CKyThread::Loop();
    } catch (...) {
        // Faults come through the process's armed signal handlers; an exception that escapes the
        // thread body is reported here, then goes on to end the process as it would have.
        ky::CrashEvent event;
        event.signal = SIGABRT;
        WriteCrashReport(&event, report);
        throw;
    }
}

void CNorServer::OnTimer() {
    // A tick that arrives while another is still being handled is dropped, not queued.
    if (m_inTimer || !m_logic) return;
    m_inTimer = true;
    m_logic->OnTimer();
    m_inTimer = false;
}

void CNorServer::PlayerCreated(uint32_t id) {
    if (m_logic) m_logic->OnPlayerJoined(id);
}

void CNorServer::PlayerDestroyed(uint32_t id) {
    if (m_logic) m_logic->OnPlayerLeft(id);
}

void CNorServer::OnNetNotice() {
    m_receive.OnNotice(m_player.get());
}

bool CNorServer::SendNetMessage(CNetMsg& message, uint32_t to) {
    if (!m_player || !m_sendBuffer) return false;
    // The buffer is shared by all sends, so calls must not overlap; a message that cannot be
    // framed in kNetMsgMaxSize bytes is not sent.
    CStreamBits stream(m_sendBuffer.get(), int32_t(kNetMsgMaxSize));
    if (!FrameNetMsg(message, stream)) return false;
    return SendFrame(m_sendBuffer.get(), to);
}

bool CNorServer::SendFrame(const uint8_t* frame, uint32_t to) {
    if (!m_player || !frame || !m_player->Send(to, frame)) return false;
    // Only sends that succeeded get this far. A broadcast is counted once in its own counter, not
    // under each player.
    if (to == kNetPlayerAll)
        ++m_sentToAll;
    else
        ++m_sentTo[to];
    return true;
}

uint64_t CNorServer::CountSentTo(uint32_t to) const {
    const auto it = m_sentTo.find(to);
    // After 3 broadcasts and 2 messages to player 5 this gives 5 for that player, and 3 for an id
    // never addressed directly.
    return m_sentToAll + (it == m_sentTo.end() ? 0 : it->second);
}

uint32_t CNorServer::GetNetPlayerId() const {
    // Before Init has made the player, and after Done, the fixed server id stands in.
    return m_player ? m_player->GetId() : kNetPlayerServer;
}

std::unique_ptr<CNetMsgMap> CNorServer::NewMessageMap() {
    return std::make_unique<CNetMsgMap>(&m_registry);
}

bool CNorServer::RunOnThread(std::function<void()> work) {
    // The message id is 0 until Init registers it, so earlier work is refused.
    if (!m_workMessage) return false;
    auto* held = new std::function<void()>(std::move(work));
    // Once posted, the function belongs to the handler; if posting fails it is still owned here
    // and deleted.
    if (PostMessage(m_workMessage, reinterpret_cast<ky::WParam>(held), 0)) return true;
    delete held;
    return false;
}

// Must not be called from the server thread itself: it would wait for a message that only this
// same thread can handle. The references captured stay valid because the caller does not return
// until the work is done.
bool CNorServer::RunAndWait(std::function<void()> work) {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    const bool posted = RunOnThread([&] {
        work();
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
        // Notified under the lock, so the waiting caller cannot return and destroy the condition
        // variable during the call.
        done.notify_one();
    });
    if (!posted) return false;
    std::unique_lock<std::mutex> lock(mutex);
    // The flag covers work that finished before the wait began, as well as spurious wake-ups.
    done.wait(lock, [&] { return finished; });
    return true;
}
