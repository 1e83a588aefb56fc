#pragma once
// The in-process loop-back transport: single-player and hot-seat games run the server and every
// client in one process and exchange, through in-memory queues, exactly the framed buffers and the
// player-created and player-destroyed system messages the network transport carries.
//
// Two modes, fixed when the service is made: single (one client player at most) and hot-seat (any
// number of client players). The server player's id is 1; client players take the next value of a
// process-wide counter that starts at 0xFFFFFF.
//
// One recursive lock per service guards the service, its session and its players. Callbacks run
// under it on the calling thread: the receiver's OnReceive during a Send (on the sender's thread),
// the system events during Receive. They may call the transport again on that thread, replace the
// player's receiver or even destroy the player; OnReceive must not block.
//
// Destruction in any order is safe. A destroyed service leaves its session working without a
// service. A destroyed session detaches its players: they keep the messages already queued and can
// still take them, but Send answers false, GetSession null, and nobody hears of them again. A
// player enumeration whose player is gone answers its id and an empty name.
#include "Network2/IKyNetService.h"
#include "Network2/KyNetForwardingPlayer.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CLogFile;
class CNetSingleSession;
class CNetSinglePlayer;
struct CNetSingleShared;

inline constexpr int kNetSingleModeSingle = 0;
inline constexpr int kNetSingleModeHotseat = 1;
// The id of the first client player made in the process.
inline constexpr uint32_t kNetSingleFirstClientId = 0xFFFFFF;

class CNetSingleService : public IKyNetService {
public:
    CNetSingleService(int mode, CLogFile* log);
    ~CNetSingleService() override;
    CNetSingleService(const CNetSingleService&) = delete;
    CNetSingleService& operator=(const CNetSingleService&) = delete;

    int GetMode() const { return m_mode; }
    CLogFile* GetLog() const { return m_log; }

    bool HasSession() override;
    // Adds nothing.
    bool EnumSessions(std::vector<std::unique_ptr<IKyNetSessEnum>>& sessions, const KyNetGuid& application,
                      const char* hostAddress, bool all, bool passwordProtected) override;
    // The one session, for a non-empty name; null when one exists. GUID and password are ignored.
    bool CreateSession(std::unique_ptr<IKyNetSession>& session, const KyNetGuid& application,
                       const char* name, const char* password) override;
    // Always null: nothing to join in one process.
    bool JoinSession(std::unique_ptr<IKyNetSession>& session, IKyNetSessEnum* listed,
                     const char* password) override;

private:
    friend class CNetSingleSession;
    const int m_mode;
    CLogFile* m_log; // kept for the owner's sake; the loop-back writes no log lines
    std::shared_ptr<CNetSingleShared> m_shared;
    CNetSingleSession* m_session = nullptr;
};

class CNetSingleSession : public IKyNetSession {
public:
    ~CNetSingleSession() override;
    CNetSingleSession(const CNetSingleSession&) = delete;
    CNetSingleSession& operator=(const CNetSingleSession&) = delete;

    std::string GetName() override;
    // Hot-seat: the number of client players; single: 1 or 0.
    uint32_t GetPlayerCount() override;
    // 1.
    uint32_t GetMaxPlayers() override;
    bool EnumPlayers(std::vector<std::unique_ptr<IKyNetPlayerEnum>>& players) override;
    // Null for an empty name, and in single mode when the client exists. Tells the server player,
    // if there is one, that the client came.
    bool CreateClient(std::unique_ptr<IKyNetPlayerClient>& player, std::unique_ptr<IKyNetSystem> system,
                      std::unique_ptr<IKyNetReception> reception, const char* name) override;
    // Null when the server player exists. In single mode tells the client, if there is one; in
    // hot-seat mode the server hears only of the clients made after it, so it is made first.
    bool CreateServer(std::unique_ptr<IKyNetPlayerServer>& player, std::unique_ptr<IKyNetSystem> system,
                      std::unique_ptr<IKyNetReception> reception) override;

private:
    friend class CNetSingleService;
    friend class CNetSinglePlayer;
    friend class CNetSinglePlayerEnum;
    CNetSingleSession(CNetSingleService* service, std::shared_ptr<CNetSingleShared> shared, std::string name);

    // Under the lock.
    CNetSinglePlayer* FindClientLocked(uint32_t id) const;
    // Forgets the player and tells every remaining one; nothing for a player it does not know.
    void RemovePlayerLocked(CNetSinglePlayer* player);

    const int m_mode;
    const std::string m_name;
    std::shared_ptr<CNetSingleShared> m_shared;
    CNetSingleService* m_service;
    CNetSinglePlayer* m_server = nullptr;
    // Single mode: at most one. Hot-seat: in order of creation.
    std::vector<CNetSinglePlayer*> m_clients;
};

// The player both outer players forward to.
class CNetSinglePlayer : public IKyNetPlayer {
public:
    CNetSinglePlayer(int mode, IKyNetPlayer* outer, CNetSingleSession* session,
                     std::shared_ptr<CNetSingleShared> shared, uint32_t id, std::string name,
                     std::unique_ptr<IKyNetSystem> system, std::unique_ptr<IKyNetReception> reception);
    // Leaves the session: every remaining player is told.
    ~CNetSinglePlayer() override;
    CNetSinglePlayer(const CNetSinglePlayer&) = delete;
    CNetSinglePlayer& operator=(const CNetSinglePlayer&) = delete;

    std::string GetName() override;
    uint32_t GetId() override { return m_id; }
    IKyNetSession* GetSession() override;
    uint32_t GetMessageCount() override;
    bool Send(uint32_t destination, const uint8_t* buffer) override;
    int Receive(uint32_t& sender, uint8_t* buffer) override;
    void SetSystem(std::unique_ptr<IKyNetSystem> system) override;
    void SetTraffic(std::unique_ptr<IKyNetTraffic> traffic) override;

    bool SetName(const char* name);
    // Queues a system message as the session does for players coming and going, and tells the owner.
    void QueueSystem(std::vector<uint8_t> message);
    // Copies the first waiting system message, leaving it queued; false when none waits.
    bool PeekSystemMessage(std::vector<uint8_t>& message);
    int GetMode() const { return m_mode; }
    IKyNetPlayer* GetOuter() const { return m_outer; }

private:
    friend class CNetSingleSession;
    struct GameMessage {
        uint32_t sender;
        std::unique_ptr<uint8_t[]> bytes;
    };

    // Under the lock: appends and tells the owner.
    void DeliverLocked(uint32_t sender, const uint8_t* buffer, uint32_t size);
    void QueueSystemLocked(std::vector<uint8_t> message);

    const int m_mode;
    IKyNetPlayer* const m_outer;
    const uint32_t m_id;
    std::shared_ptr<CNetSingleShared> m_shared;
    CNetSingleSession* m_session;
    std::string m_name;
    std::unique_ptr<IKyNetSystem> m_system;
    std::unique_ptr<IKyNetTraffic> m_traffic;
    std::unique_ptr<IKyNetReception> m_reception;
    std::deque<GameMessage> m_game;
    std::deque<std::vector<uint8_t>> m_systemQueue;
    // While a system event runs: receivers replaced meanwhile (freed once it has returned), and
    // whether the player itself still exists (its receiver may destroy it).
    struct SystemCall {
        bool playerAlive = true;
        std::vector<std::unique_ptr<IKyNetSystem>> retired;
    };
    std::shared_ptr<SystemCall> m_systemCall;
};

class CNetSinglePlayerServer : public KyNetForwardingPlayer<IKyNetPlayerServer, CNetSinglePlayer> {
public:
    CNetSinglePlayerServer(int mode, CNetSingleSession* session, std::shared_ptr<CNetSingleShared> shared,
                           std::unique_ptr<IKyNetSystem> system, std::unique_ptr<IKyNetReception> reception);
    ~CNetSinglePlayerServer() override;

    // False: the loop-back removes no one.
    bool DestroyRemotePlayer(uint32_t id) override;
    // Nothing to change: true in hot-seat mode, false in single mode.
    bool ChangeMaxPlayers(uint32_t count) override;
    bool AllowJoin(bool allow) override;

    CNetSinglePlayer* GetPlayer() const { return m_inner.get(); }

private:
    const int m_mode;
};

class CNetSinglePlayerClient : public KyNetForwardingPlayer<IKyNetPlayerClient, CNetSinglePlayer> {
public:
    CNetSinglePlayerClient(int mode, CNetSingleSession* session, std::shared_ptr<CNetSingleShared> shared,
                           uint32_t id, std::string name, std::unique_ptr<IKyNetSystem> system,
                           std::unique_ptr<IKyNetReception> reception);
    ~CNetSinglePlayerClient() override;

    // False for an empty name.
    bool ChangeName(const char* name) override { return m_inner->SetName(name); }
    // True: every loop-back player lives in the hosting process.
    bool IsHost() override { return true; }

    CNetSinglePlayer* GetPlayer() const { return m_inner.get(); }

private:
};

// One client player of a session, as listed. Looks the player up by id on every call, so it stays
// safe after the player is gone (its id, an empty name).
class CNetSinglePlayerEnum : public IKyNetPlayerEnum {
public:
    CNetSinglePlayerEnum(std::shared_ptr<CNetSingleShared> shared, uint32_t id);
    std::string GetName() override;
    uint32_t GetId() override { return m_id; }

private:
    std::shared_ptr<CNetSingleShared> m_shared;
    const uint32_t m_id;
};
