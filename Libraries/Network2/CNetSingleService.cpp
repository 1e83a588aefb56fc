/*
 * Carries framed messages between players of one process by copying each sent buffer into the
 * receiving player's queue, where it waits until that player calls Receive. A service makes one
 * session at a time, the session makes the players, and each outer player owns the inner
 * CNetSinglePlayer that does the work. Callers own these objects; between themselves they hold
 * plain pointers, which the destructors clear under the lock in CNetSingleShared. Methods ending
 * in Locked expect the caller to hold that lock.
 */
#include "Network2/CNetSingleService.h"

#include "Network2/CNetMsg.h"
#include "Network2/KyNetFactory.h"
#include "Network2/NetSystemMessages.h"
#include "PlatformBase/KyCriticalSection.h"

#include <algorithm>
#include <atomic>
#include <cstring>

// What the service, its session and its players share: the one lock, and the open session (for
// the player listings, which outlive sessions safely). Held by every object of the service, so
// the lock lives as long as the last of them.
struct CNetSingleShared {
    // Must be recursive: public methods take it again while it is held, as when
    // CNetSinglePlayerEnum::GetName calls the player's GetName, or when a callback calls back into
    // the transport.
    ky::CriticalSection lock;
    // Not owned. Set by CreateSession and cleared by the session's destructor, so it is null
    // whenever no session is open.
    CNetSingleSession* session = nullptr;
};

namespace {

// Holds the shared lock for a scope. It keeps only a plain pointer to the lock, so the caller must
// keep the CNetSingleShared alive until the scope ends.
class SingleLock {
public:
    explicit SingleLock(const std::shared_ptr<CNetSingleShared>& shared) : m_cs(&shared->lock) {
        ky::EnterCriticalSection(m_cs);
    }
    ~SingleLock() { ky::LeaveCriticalSection(m_cs); }
    SingleLock(const SingleLock&) = delete;
    SingleLock& operator=(const SingleLock&) = delete;

private:
    ky::CriticalSection* m_cs;
};

// Atomic because the counter serves all services of the process, while each service has a lock of
// its own.
std::atomic<uint32_t> g_nextSingleClientId{kNetSingleFirstClientId};

// The next client id of the process; never 0 (all) nor 1 (the server), even once the count wraps.
uint32_t TakeSingleClientId() {
    // After 0xFFFFFFFF the counter yields 0 and then 1; both are skipped and the caller gets 2.
    for (;;) {
        const uint32_t id = g_nextSingleClientId.fetch_add(1);
        if (id != kNetPlayerAll && id != kNetPlayerServer) return id;
    }
}

} // namespace

// ---- service

CNetSingleService::CNetSingleService(int mode, CLogFile* log)
    : m_mode(mode == kNetSingleModeHotseat ? kNetSingleModeHotseat : kNetSingleModeSingle), m_log(log),
      m_shared(std::make_shared<CNetSingleShared>()) {}

CNetSingleService::~CNetSingleService() {
    SingleLock lock(m_shared);
    // The session may outlive the service and would otherwise write to it from its own destructor.
    // It copied the mode when it was made, so it needs nothing more from the service.
    if (m_session) m_session->m_service = nullptr;
}

bool CNetSingleService::HasSession() {
    SingleLock lock(m_shared);
    return m_session != nullptr;
}

bool CNetSingleService::EnumSessions(std::vector<std::unique_ptr<IKyNetSessEnum>>&, const KyNetGuid&,
                                     const char*, bool, bool) {
    return true;
}

bool CNetSingleService::CreateSession(std::unique_ptr<IKyNetSession>& session, const KyNetGuid&,
                                      const char* name, const char*) {
    // Runs before the check for an open session: if the caller passes the pointer that owns the
    // current session, that session closes here and the new one can be made.
    session.reset();
    if (!name || !*name) return false;
    SingleLock lock(m_shared);
    if (m_session) return false;
    // The constructor is private and open to the service as a friend, which std::make_unique is
    // not; hence the plain new.
    auto made = std::unique_ptr<CNetSingleSession>(new CNetSingleSession(this, m_shared, name));
    m_session = made.get();
    m_shared->session = made.get();
    session = std::move(made);
    return true;
}

bool CNetSingleService::JoinSession(std::unique_ptr<IKyNetSession>& session, IKyNetSessEnum*, const char*) {
    session.reset();
    return false;
}

// ---- session

CNetSingleSession::CNetSingleSession(CNetSingleService* service, std::shared_ptr<CNetSingleShared> shared,
                                     std::string name)
    : m_mode(service->GetMode()), m_name(std::move(name)), m_shared(std::move(shared)), m_service(service) {}

// Cuts every link to the session in one locked step. Players with a null m_session skip
// RemovePlayerLocked when they are destroyed later, so no player-destroyed messages are queued for
// a closing session.
CNetSingleSession::~CNetSingleSession() {
    SingleLock lock(m_shared);
    if (m_server) m_server->m_session = nullptr;
    for (CNetSinglePlayer* client : m_clients)
        client->m_session = nullptr;
    m_server = nullptr;
    m_clients.clear();
    // Frees the service's single slot, so CreateSession can succeed again.
    if (m_service) m_service->m_session = nullptr;
    if (m_shared->session == this) m_shared->session = nullptr;
}

std::string CNetSingleSession::GetName() {
    return m_name;
}

uint32_t CNetSingleSession::GetPlayerCount() {
    SingleLock lock(m_shared);
    return uint32_t(m_clients.size());
}

uint32_t CNetSingleSession::GetMaxPlayers() {
    return 1;
}

bool CNetSingleSession::EnumPlayers(std::vector<std::unique_ptr<IKyNetPlayerEnum>>& players) {
    SingleLock lock(m_shared);
    // Lists clients only, not the server player, and appends to whatever the vector already holds.
    // Each listing stores the id rather than a pointer, so it may outlive the player.
    for (CNetSinglePlayer* client : m_clients)
        players.push_back(std::make_unique<CNetSinglePlayerEnum>(m_shared, client->GetId()));
    return true;
}

bool CNetSingleSession::CreateClient(std::unique_ptr<IKyNetPlayerClient>& player,
                                     std::unique_ptr<IKyNetSystem> system,
                                     std::unique_ptr<IKyNetReception> reception, const char* name) {
    // Destroys any player the caller still holds there, even if the call then fails. In single
    // mode this lets a client be replaced through the same pointer.
    player.reset();
    if (!name || !*name) return false;
    SingleLock lock(m_shared);
    if (m_mode == kNetSingleModeSingle && !m_clients.empty()) return false;
    const uint32_t id = TakeSingleClientId();
    auto client = std::make_unique<CNetSinglePlayerClient>(m_mode, this, m_shared, id, name,
                                                           std::move(system), std::move(reception));
    // The list holds the inner player without owning it; the inner player's destructor takes it
    // out again through RemovePlayerLocked.
    m_clients.push_back(client->GetPlayer());
    if (m_server) {
        // The new client is already in the list. In hot-seat mode the first client gives 1 + 1 = 2
        // and the second gives 3; in single mode the value stays 1.
        const uint32_t current = m_mode == kNetSingleModeSingle ? 1 : uint32_t(m_clients.size()) + 1;
        m_server->QueueSystemLocked(NetMakePlayerCreatedMsg(id, current));
    }
    player = std::move(client);
    return true;
}

bool CNetSingleSession::CreateServer(std::unique_ptr<IKyNetPlayerServer>& player,
                                     std::unique_ptr<IKyNetSystem> system,
                                     std::unique_ptr<IKyNetReception> reception) {
    player.reset();
    SingleLock lock(m_shared);
    if (m_server) return false;
    auto server = std::make_unique<CNetSinglePlayerServer>(m_mode, this, m_shared, std::move(system),
                                                           std::move(reception));
    m_server = server->GetPlayer();
    // At most one client exists in single mode, so the front one is the only one to tell, and the
    // count sent is 1.
    if (m_mode == kNetSingleModeSingle && !m_clients.empty())
        m_clients.front()->QueueSystemLocked(
            NetMakePlayerCreatedMsg(kNetPlayerServer, uint32_t(m_clients.size())));
    player = std::move(server);
    return true;
}

CNetSinglePlayer* CNetSingleSession::FindClientLocked(uint32_t id) const {
    for (CNetSinglePlayer* client : m_clients)
        if (client->GetId() == id) return client;
    return nullptr;
}

// Takes the player out of the session before queuing the message, so the leaving player gets no
// notice of its own end. Each remaining player receives its own copy.
void CNetSingleSession::RemovePlayerLocked(CNetSinglePlayer* player) {
    if (player == m_server) {
        m_server = nullptr;
    } else {
        auto it = std::find(m_clients.begin(), m_clients.end(), player);
        if (it == m_clients.end()) return;
        m_clients.erase(it);
    }
    const std::vector<uint8_t> destroyed = NetMakePlayerDestroyedMsg(player->GetId());
    for (CNetSinglePlayer* client : m_clients)
        client->QueueSystemLocked(destroyed);
    if (m_server) m_server->QueueSystemLocked(destroyed);
}

// ---- inner player

CNetSinglePlayer::CNetSinglePlayer(int mode, IKyNetPlayer* outer, CNetSingleSession* session,
                                   std::shared_ptr<CNetSingleShared> shared, uint32_t id, std::string name,
                                   std::unique_ptr<IKyNetSystem> system,
                                   std::unique_ptr<IKyNetReception> reception)
    : m_mode(mode), m_outer(outer), m_id(id), m_shared(std::move(shared)), m_session(session),
      m_name(std::move(name)), m_system(std::move(system)), m_reception(std::move(reception)) {}

CNetSinglePlayer::~CNetSinglePlayer() {
    {
        SingleLock lock(m_shared);
        // A null session means that the session was destroyed first and has already dropped this
        // player.
        if (m_session) m_session->RemovePlayerLocked(this);
        m_session = nullptr;
        // Destroyed by its own receiver: the receiver lives on until its event has returned.
        if (m_systemCall) {
            // Receive is still on the stack below this destructor. It reads this flag from its own
            // reference to the SystemCall and then leaves the destroyed player's members alone.
            m_systemCall->playerAlive = false;
            if (m_system) m_systemCall->retired.push_back(std::move(m_system));
        }
    }
    // Nobody reaches the player any more: its queues and callbacks go with it.
}

std::string CNetSinglePlayer::GetName() {
    SingleLock lock(m_shared);
    return m_name;
}

IKyNetSession* CNetSinglePlayer::GetSession() {
    SingleLock lock(m_shared);
    return m_session;
}

uint32_t CNetSinglePlayer::GetMessageCount() {
    SingleLock lock(m_shared);
    return uint32_t(m_game.size() + m_systemQueue.size());
}

bool CNetSinglePlayer::SetName(const char* name) {
    if (!name || !*name) return false;
    SingleLock lock(m_shared);
    m_name = name;
    return true;
}

bool CNetSinglePlayer::Send(uint32_t destination, const uint8_t* buffer) {
    // Gives the message size, or 0 for a send that is refused; this needs no lock.
    const uint32_t size = NetCheckSend(m_id, destination, buffer);
    if (size == 0) return false;
    SingleLock lock(m_shared);
    if (!m_session) return false;
    // A client's message goes to the server player whatever the destination; only the server's
    // sends are routed by id.
    if (m_id != kNetPlayerServer) {
        CNetSinglePlayer* server = m_session->m_server;
        if (!server) return false;
        server->DeliverLocked(m_id, buffer, size);
    } else if (destination == kNetPlayerAll) {
        if (m_session->m_clients.empty()) return false;
        for (CNetSinglePlayer* client : m_session->m_clients)
            client->DeliverLocked(m_id, buffer, size);
    } else {
        // Client ids are never 1, so a server message addressed to the server itself finds no
        // player and answers false.
        CNetSinglePlayer* client = m_session->FindClientLocked(destination);
        if (!client) return false;
        client->DeliverLocked(m_id, buffer, size);
    }
    // Counted once per call, even when a broadcast was copied to several clients.
    if (m_traffic) m_traffic->Sent(destination, NetMsgReadU32(buffer), size);
    return true;
}

void CNetSinglePlayer::DeliverLocked(uint32_t sender, const uint8_t* buffer, uint32_t size) {
    // The bytes are left uninitialised because the copy below fills all of them. The sender can
    // reuse its buffer as soon as Send returns.
    GameMessage message{sender, std::make_unique_for_overwrite<uint8_t[]>(size)};
    std::memcpy(message.bytes.get(), buffer, size);
    m_game.push_back(std::move(message));
    // Called after the message is queued, so a Receive made from inside the callback already finds
    // it.
    if (m_reception) m_reception->OnReceive();
}

void CNetSinglePlayer::QueueSystemLocked(std::vector<uint8_t> message) {
    m_systemQueue.push_back(std::move(message));
    if (m_reception) m_reception->OnReceive();
}

void CNetSinglePlayer::QueueSystem(std::vector<uint8_t> message) {
    SingleLock lock(m_shared);
    QueueSystemLocked(std::move(message));
}

bool CNetSinglePlayer::PeekSystemMessage(std::vector<uint8_t>& message) {
    SingleLock lock(m_shared);
    if (m_systemQueue.empty()) return false;
    message = m_systemQueue.front();
    return true;
}

// Takes one message per call, and waiting system messages go before game messages. A system
// message is handed to the IKyNetSystem receiver and leaves sender and buffer untouched; a game
// message is copied into buffer, which must have room for its full size.
int CNetSinglePlayer::Receive(uint32_t& sender, uint8_t* buffer) {
    if (!buffer) return kNetReceiveError;
    GameMessage message;
    {
        const std::shared_ptr<CNetSingleShared> shared = m_shared; // the lock outlives the player
        SingleLock lock(shared);
        if (!m_systemQueue.empty()) {
            // Taken off the queue before the event runs, so a nested Receive from the handler gets
            // the next message, not this one again.
            const std::vector<uint8_t> system = std::move(m_systemQueue.front());
            m_systemQueue.pop_front();
            // The event may replace the receiver or destroy the player: from here on only `call`.
            const bool outermost = !m_systemCall;
            // A nested Receive shares the outer call's record. Replaced receivers therefore stay
            // alive until the outermost event returns, even if an inner one has finished.
            if (outermost) m_systemCall = std::make_shared<SystemCall>();
            const std::shared_ptr<SystemCall> call = m_systemCall;
            const bool handled = NetDispatchSystemMessage(m_system.get(), system.data(), system.size());
            // The flag is tested first because m_systemCall is gone once the player is destroyed.
            // After the reset, the local reference is the last one, and the retired receivers are
            // freed with it at the end of this scope.
            if (call->playerAlive && outermost) m_systemCall.reset();
            return handled ? kNetReceiveSystem : kNetReceiveError;
        }
        if (m_game.empty()) return kNetReceiveNothing;
        message = std::move(m_game.front());
        m_game.pop_front();
    }
    // The queue entry stores no size of its own; it is read back from the frame, four bytes in.
    const uint32_t size = NetMsgReadU32(message.bytes.get() + 4);
    std::memcpy(buffer, message.bytes.get(), size);
    sender = message.sender;
    message.bytes.reset();
    if (m_traffic) m_traffic->Received(sender, NetMsgReadU32(buffer), size);
    return kNetReceiveGame;
}

void CNetSinglePlayer::SetSystem(std::unique_ptr<IKyNetSystem> system) {
    SingleLock lock(m_shared);
    // A receiver replaced from inside its own event is freed once the event has returned.
    if (m_systemCall && m_system) m_systemCall->retired.push_back(std::move(m_system));
    m_system = std::move(system);
}

void CNetSinglePlayer::SetTraffic(std::unique_ptr<IKyNetTraffic> traffic) {
    SingleLock lock(m_shared);
    m_traffic = std::move(traffic);
}

// ---- outer players

CNetSinglePlayerServer::CNetSinglePlayerServer(int mode, CNetSingleSession* session,
                                               std::shared_ptr<CNetSingleShared> shared,
                                               std::unique_ptr<IKyNetSystem> system,
                                               std::unique_ptr<IKyNetReception> reception)
    : m_mode(mode) {
    // Only builds the inner player, with the fixed server id and an empty name. CreateServer then
    // enters it in the session.
    m_inner = std::make_unique<CNetSinglePlayer>(mode, this, session, std::move(shared), kNetPlayerServer,
                                                 std::string(), std::move(system), std::move(reception));
}

CNetSinglePlayerServer::~CNetSinglePlayerServer() = default;

bool CNetSinglePlayerServer::DestroyRemotePlayer(uint32_t) {
    return false;
}

bool CNetSinglePlayerServer::ChangeMaxPlayers(uint32_t) {
    return m_mode == kNetSingleModeHotseat;
}

bool CNetSinglePlayerServer::AllowJoin(bool) {
    return m_mode == kNetSingleModeHotseat;
}

CNetSinglePlayerClient::CNetSinglePlayerClient(int mode, CNetSingleSession* session,
                                               std::shared_ptr<CNetSingleShared> shared, uint32_t id,
                                               std::string name, std::unique_ptr<IKyNetSystem> system,
                                               std::unique_ptr<IKyNetReception> reception) {
    m_inner = std::make_unique<CNetSinglePlayer>(mode, this, session, std::move(shared), id, std::move(name),
                                                 std::move(system), std::move(reception));
}

// Releasing the inner player is what makes the client leave the session and the remaining players
// hear of it.
CNetSinglePlayerClient::~CNetSinglePlayerClient() = default;

// ---- player listing

CNetSinglePlayerEnum::CNetSinglePlayerEnum(std::shared_ptr<CNetSingleShared> shared, uint32_t id)
    : m_shared(std::move(shared)), m_id(id) {}

std::string CNetSinglePlayerEnum::GetName() {
    SingleLock lock(m_shared);
    // The lock is held from the lookup until the name is copied, so the player cannot be destroyed
    // in between. An id whose session has closed finds nothing, as client ids come from a counter
    // shared by all sessions.
    CNetSinglePlayer* player = m_shared->session ? m_shared->session->FindClientLocked(m_id) : nullptr;
    return player ? player->GetName() : std::string();
}

// ---- entry points

bool CreateLoopbackService(std::unique_ptr<IKyNetService>& service, CLogFile* log) {
    // Single mode: CreateClient refuses a second client while the first exists.
    service = std::make_unique<CNetSingleService>(kNetSingleModeSingle, log);
    return true;
}

bool CreateHotseatService(std::unique_ptr<IKyNetService>& service, CLogFile* log) {
    // Hot-seat mode: the session accepts further clients, each with its own id and queues.
    service = std::make_unique<CNetSingleService>(kNetSingleModeHotseat, log);
    return true;
}
