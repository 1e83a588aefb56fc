#pragma once
// A client that a program or a test scripts: it joins a session over any transport, sends requests,
// records every message it receives with its bytes, and keeps its own copy of the scenario built only
// from what it receives (refreshes merged object by object, erased objects taken out). It runs on
// whichever thread calls Pump; the transport's notices only wake that thread.
#include "GlobalData/CNorvastID.h"
#include "Network2/CNetMsgMap.h"
#include "Network2/IKyNetService.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CNetMsg;
class CNorvastScenarioMap;

// The application of the sessions RunServer hosts over TCP, which its client mode looks for.
inline constexpr KyNetGuid kScriptedClientApplication = {
    {'K', 'e', 'l', 'v', 'o', 'r', 'n', ' ', 'R', 'u', 'n', 'S', 'e', 'r', 'v', 'r'}};

class CScriptedClient {
public:
    // One message as it arrived.
    struct Received {
        std::string className;
        uint32_t from = 0;
        uint32_t to = 0;
        std::vector<uint8_t> frame;
    };

    CScriptedClient();
    ~CScriptedClient();
    CScriptedClient(const CScriptedClient&) = delete;
    CScriptedClient& operator=(const CScriptedClient&) = delete;

    // Joins the session as a new client player; false when the session refuses.
    bool Join(IKyNetSession* session, const char* name);
    // Leaves the session (the server hears of it).
    void Leave();
    bool IsJoined() const { return m_player != nullptr; }
    uint32_t GetId() const;

    // Frames the message and sends it to the server.
    bool Send(CNetMsg& message);

    // Takes every message waiting now; answers how many.
    int PumpOnce();
    // Takes messages until `done` holds or `bound` has passed without it (false then). The bound
    // only ends a wait whose event never comes.
    bool Pump(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(60));
    // Until a message of that class has arrived beyond the first `after` messages.
    bool PumpUntilClass(const char* className, size_t after = 0,
                        std::chrono::milliseconds bound = std::chrono::seconds(60));

    const std::vector<Received>& GetReceived() const { return m_received; }
    void ClearReceived() { m_received.clear(); }
    // The class names received since message `from`.
    std::vector<std::string> ClassesSince(size_t from) const;
    // The copy; null before the first scenario arrived.
    CNorvastScenarioMap* GetCopy() const { return m_copy.get(); }
    // Whether the session told the client it was gone (the server player left or removed it).
    bool IsDropped() const { return m_dropped; }
    // Players the session reported created or destroyed, as "created <id>" / "destroyed <id>".
    const std::vector<std::string>& GetSystemEvents() const { return m_systemEvents; }
    // Also called for each message that streamed whole, after the copy took it.
    void SetObserver(std::function<void(const CNetMsg& message)> observer) {
        m_observer = std::move(observer);
    }

private:
    class Notice;
    class Events;
    bool OnMessage(const CNetMsg& message, uint32_t from, uint32_t to);
    void Merge(const CNorvastScenarioMap& objects);

    std::unique_ptr<IKyNetPlayerClient> m_player;
    CNetMsgMapRegistry m_registry;
    std::unique_ptr<CNetMsgMap> m_map;
    std::unique_ptr<uint8_t[]> m_buffer;
    std::vector<Received> m_received;
    std::unique_ptr<CNorvastScenarioMap> m_copy;
    std::function<void(const CNetMsg&)> m_observer;
    std::vector<std::string> m_systemEvents;
    bool m_dropped = false;

    std::shared_ptr<std::mutex> m_waitLock;
    std::shared_ptr<std::condition_variable> m_wake;
    std::shared_ptr<uint64_t> m_notices;
};
