/*
 * Acts as a network client driven by code: it joins a session, sends framed messages to the server
 * and keeps its own copy of the scenario objects from what comes back. The transport only signals
 * arrivals through Notice; the messages themselves are read when the owner pumps. PumpOnce records
 * each valid frame and then dispatches it through the registry to OnMessage, which updates the
 * copy before calling the observer. Sending and pumping share one buffer, so both belong on the
 * same thread, and neither does anything before a successful Join.
 */
#include "Server/CScriptedClient.h"

#include "KyBase/CKyStream.h"
#include "Network2/CNetMsg.h"
#include "Protocol/CCmdEraseObjMsg.h"
#include "Protocol/CRefreshInfo.h"
#include "Protocol/LobbyMsgs.h"
#include "Protocol/ProtocolMessages.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"

#include <cstring>

// Wakes the pumping thread; any thread.
class CScriptedClient::Notice : public IKyNetReception {
public:
    // The lock, condition and counter are shared rather than borrowed, because the session holds
    // this object and a late notice must still find them alive after the client is gone.
    Notice(std::shared_ptr<std::mutex> lock, std::shared_ptr<std::condition_variable> wake,
           std::shared_ptr<uint64_t> count)
        : m_lock(std::move(lock)), m_wake(std::move(wake)), m_count(std::move(count)) {}
    void OnReceive() override {
        std::lock_guard<std::mutex> hold(*m_lock);
        // Counted under the lock that Pump waits with, so a notice cannot slip in between its test
        // of the counter and its sleep.
        ++*m_count;
        m_wake->notify_all();
    }

private:
    std::shared_ptr<std::mutex> m_lock;
    std::shared_ptr<std::condition_variable> m_wake;
    std::shared_ptr<uint64_t> m_count;
};

// The session's player events, taken during Receive on the pumping thread.
class CScriptedClient::Events : public IKyNetSystem {
public:
    explicit Events(CScriptedClient* client) : m_client(client) {}
    void PlayerCreated(uint32_t id) override {
        m_client->m_systemEvents.push_back("created " + std::to_string(id));
    }
    void PlayerDestroyed(uint32_t id) override {
        m_client->m_systemEvents.push_back("destroyed " + std::to_string(id));
        // The loss of the server or of this client's own player ends the connection; other players
        // leaving are only logged. The player can still be null while CreateClient is running.
        if (id == kNetPlayerServer || (m_client->m_player && id == m_client->m_player->GetId()))
            m_client->m_dropped = true;
    }

private:
    CScriptedClient* m_client;
};

CScriptedClient::CScriptedClient()
    : m_buffer(std::make_unique<uint8_t[]>(kNetMsgMaxSize)), m_waitLock(std::make_shared<std::mutex>()),
      m_wake(std::make_shared<std::condition_variable>()), m_notices(std::make_shared<uint64_t>(0)) {
    m_map = std::make_unique<CNetMsgMap>(&m_registry);
    // Every registered protocol class leads to the same handler, which tells them apart by dynamic
    // type.
    RegisterProtocolMessages(*m_map, [this](const CNetMsg& message, uint32_t from, uint32_t to) {
        return OnMessage(message, from, to);
    });
}

CScriptedClient::~CScriptedClient() {
    Leave();
}

bool CScriptedClient::Join(IKyNetSession* session, const char* name) {
    // A client holds one player at a time; joining again needs a Leave first.
    if (!session || m_player) return false;
    std::unique_ptr<IKyNetPlayerClient> player;
    if (!session->CreateClient(player, std::make_unique<Events>(this),
                               std::make_unique<Notice>(m_waitLock, m_wake, m_notices), name) ||
        !player)
        return false;
    m_player = std::move(player);
    m_dropped = false;
    return true;
}

void CScriptedClient::Leave() {
    // Only the connection goes. The received frames, the system events and the object copy stay
    // readable.
    m_player.reset();
}

uint32_t CScriptedClient::GetId() const {
    return m_player ? m_player->GetId() : 0;
}

bool CScriptedClient::Send(CNetMsg& message) {
    if (!m_player) return false;
    CStreamBits stream(m_buffer.get(), int32_t(kNetMsgMaxSize));
    if (!FrameNetMsg(message, stream)) return false;
    return m_player->Send(kNetPlayerServer, m_buffer.get());
}

int CScriptedClient::PumpOnce() {
    int taken = 0;
    // The player is tested on every round because an observer called from Dispatch may leave the
    // session.
    while (m_player && m_player->GetMessageCount() > 0) {
        uint32_t sender = 0;
        const int result = m_player->Receive(sender, m_buffer.get());
        if (result == kNetReceiveNothing) break;
        // Counts whatever was received, so the result also includes system messages and frames
        // dropped for a bad header.
        ++taken;
        if (result != kNetReceiveGame) continue;
        const uint32_t size = NetMsgCheckHeader(m_buffer.get());
        if (!size) continue;
        Received record;
        // One byte longer than the field, so a name that fills it completely is still terminated.
        char name[kNetMsgNameField + 1] = {};
        std::memcpy(name, m_buffer.get() + kNetMsgNameOffset, kNetMsgNameField);
        record.className = name;
        record.from = sender;
        record.to = m_player->GetId();
        // The frame is copied out and recorded before dispatch, so an observer already finds its
        // message in the list, and the copy survives reuse of the buffer.
        record.frame.assign(m_buffer.get(), m_buffer.get() + size);
        m_received.push_back(std::move(record));
        m_registry.Dispatch(m_buffer.get(), sender, m_player->GetId());
    }
    return taken;
}

bool CScriptedClient::Pump(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (true) {
        uint64_t seen = 0;
        {
            std::lock_guard<std::mutex> hold(*m_waitLock);
            // Read before pumping: a notice that arrives during PumpOnce then differs from this
            // value and ends the wait below at once.
            seen = *m_notices;
        }
        PumpOnce();
        // Tested before the time limit, so even a bound of zero pumps once and can succeed.
        if (done()) return true;
        // With a bound of 50 ms and no notices, the waits end at about 20, 40 and 50 ms, each
        // followed by another pump except the last, which returns a final test of the condition.
        std::unique_lock<std::mutex> hold(*m_waitLock);
        // A short wait as well: a transport may hold messages without a fresh notice.
        if (!m_wake->wait_until(
                hold, std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(20)),
                [&] { return *m_notices != seen; }) &&
            std::chrono::steady_clock::now() >= until)
            return done();
    }
}

bool CScriptedClient::PumpUntilClass(const char* className, size_t after, std::chrono::milliseconds bound) {
    // Frames carry the decorated type name, so "CRefreshInfo" is searched as ".?AVCRefreshInfo@@".
    const std::string wanted = std::string(".?AV") + className + "@@";
    return Pump(
        [&] {
            // Starts at an index into the received list; passing the list's size from before a
            // request keeps older messages of the same class from matching.
            for (size_t i = after; i < m_received.size(); ++i)
                if (m_received[i].className == wanted) return true;
            return false;
        },
        bound);
}

std::vector<std::string> CScriptedClient::ClassesSince(size_t from) const {
    std::vector<std::string> names;
    for (size_t i = from; i < m_received.size(); ++i) {
        const std::string& n = m_received[i].className;
        // Takes off the four leading and two trailing characters: the 18 of ".?AVCRefreshInfo@@"
        // leave the 12 of "CRefreshInfo". Names of six characters or fewer stay as they are.
        names.push_back(n.size() > 6 ? n.substr(4, n.size() - 6) : n);
    }
    return names;
}

bool CScriptedClient::OnMessage(const CNetMsg& message, uint32_t, uint32_t) {
    if (const auto* start = dynamic_cast<const CNewScenarioMsg*>(&message)) {
        // A new scenario discards the old copy and starts with an empty map, which later refreshes
        // fill.
        m_copy = std::make_unique<CNorvastScenarioMap>(start->scenario);
    } else if (const auto* refresh = dynamic_cast<const CRefreshInfo*>(&message)) {
        if (refresh->GetMap()) {
            // A refresh that arrives before any scenario message starts the copy itself, under the
            // id of the map it carries.
            if (!m_copy) m_copy = std::make_unique<CNorvastScenarioMap>(refresh->GetMap()->GetId());
            Merge(*refresh->GetMap());
        }
    } else if (const auto* erase = dynamic_cast<const CCmdEraseObjMsg*>(&message)) {
        // Without a copy there is nothing to erase, but the observer is still told.
        if (m_copy)
            for (const CNorvastID& id : erase->GetObjects())
                m_copy->EraseObject(id);
    }
    if (m_observer) m_observer(message);
    return true;
}

// Replaces known ids and inserts new ones. Objects missing from the refresh stay, since a refresh
// may hold only part of the map; removal comes through an erase message or a new scenario.
void CScriptedClient::Merge(const CNorvastScenarioMap& objects) {
    for (const CScenarioObjectTable::Node* node = objects.GetTable().First(); node;
         node = objects.GetTable().Next(node)) {
        if (m_copy->FindObject(node->id))
            m_copy->ReplaceObject(node->object);
        else
            m_copy->InsertObjectShared(node->object);
    }
}
