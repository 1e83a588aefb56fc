#pragma once
// The network transport: a service that hosts, lists and joins sessions over PlatformNet's TCP
// streams and UDP listing, its sessions, and the players that send and receive framed messages.
//
// The host process keeps the whole session: its server player (id 1) and its local client players
// live in it, and every remote client player has its own TCP connection to it, so the host always
// knows a frame's sender from the connection it came on. A joined session keeps one connection of
// its own (the session's facts) and one per client player created through it.
//
// Locking: one mutex (the core's) guards the service, its sessions and players and the state the
// network thread's callbacks touch. Callbacks reach their session or player through a Link that
// the owner clears under that mutex before it goes, so a late callback finds nothing. A player's
// receive thread touches only its event, its stop flag and its reception callback.
#include "Network2/IKyNetService.h"
#include "Network2/KyNetForwardingPlayer.h"
#include "Network2/KyNetFactory.h"
#include "Network2/impl/CNetDPlayJoinGuard.h"
#include "Network2/impl/NetDPlayWire.h"
#include "PlatformNet/KyNetListing.h"
#include "PlatformNet/KyNetStream.h"
#include "PlatformNet/KyNetTimer.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CLogFile;
class CNetDPlayCore;
class CNetDPlayService;
class CNetDPlaySession;
class CNetDPlayPlayer;

namespace netdplay {

// What a connection's callbacks reach. Cleared (under the service mutex) by its owner.
struct Link {
    CNetDPlayCore* core = nullptr;
    CNetDPlaySession* session = nullptr; // the host session (listener), or a joined session's link
    CNetDPlayPlayer* player = nullptr;   // a joined client player's link
    bool attached = false;               // false while the joining side still waits in its handshake
    // Handshake frames until attached (own mutex: the joining thread waits on it).
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<ky::KyNetFrameBuffer> pending;
    bool closed = false;
    // The envelope of the game message whose frame comes next (network thread only).
    bool expectPayload = false;
    uint32_t payloadSender = 0, payloadDestination = 0, payloadLength = 0;
};

} // namespace netdplay

// What the service, its sessions and its players share. Each of them holds it, so they may be
// destroyed in any order; the network thread ends with the service.
class CNetDPlayCore {
public:
    CNetDPlayCore(CLogFile* log, const KyNetTransportSettings& settings);

    // Writes "<object>: <message> '<error name>'" to the log, when there is one.
    void Log(const char* object, const char* message, int code);

    // The joining side of the handshake: connects, proves the password and waits for the host's
    // answer. True with the open connection (its link not attached yet) and the welcome.
    bool Handshake(const std::string& host, uint16_t port, uint32_t purpose, const KyNetGuid& application,
                   const std::string& password, const std::string& name,
                   std::shared_ptr<netdplay::Link>& link, ky::KyNetConnectionPtr& connection,
                   netdplay::ControlFrame& welcome, int& error);

    const KyNetTransportSettings& Settings() const { return settings_; }
    // The network thread, null once the service is gone.
    ky::KyNetIo* Io();
    // Ends the network thread (without the mutex: its last callbacks take it).
    void EndIo();

    std::recursive_mutex mutex;
    int openSessions = 0;

    // Under the mutex, on the network thread: a player's notice for the game messages of one read
    // waits for the end of that read's frames (FlushNotices), so that a burst wakes its receive
    // thread once and not once a message. A player going away is forgotten (ForgetNotice).
    void DeferNotice(CNetDPlayPlayer* player);
    void FlushNotices();
    void ForgetNotice(CNetDPlayPlayer* player);

private:
    CLogFile* log_;
    KyNetTransportSettings settings_;
    std::unique_ptr<ky::KyNetIo> io_;
    std::vector<CNetDPlayPlayer*> notices_; // deferred, each player once
};

class CNetDPlayService : public IKyNetService {
public:
    CNetDPlayService(CLogFile* log, const KyNetTransportSettings& settings, const KyNetGuid& provider);
    ~CNetDPlayService() override;

    bool HasSession() override;
    bool EnumSessions(std::vector<std::unique_ptr<IKyNetSessEnum>>& sessions, const KyNetGuid& application,
                      const char* hostAddress, bool all, bool passwordProtected) override;
    bool CreateSession(std::unique_ptr<IKyNetSession>& session, const KyNetGuid& application,
                       const char* name, const char* password) override;
    bool JoinSession(std::unique_ptr<IKyNetSession>& session, IKyNetSessEnum* listed,
                     const char* password) override;

    CNetDPlayCore& Core() { return *core_; }

private:
    std::shared_ptr<CNetDPlayCore> core_;
    KyNetGuid provider_;
};

// A session found by a listing.
class CNetDPlaySessEnum : public IKyNetSessEnum {
public:
    CNetDPlaySessEnum(netdplay::SessionFacts facts, std::string hostAddress)
        : facts_(std::move(facts)), hostAddress_(std::move(hostAddress)) {}
    std::string GetName() override { return facts_.name; }
    uint32_t GetPlayerCount() override { return facts_.players; }
    uint32_t GetMaxPlayers() override { return facts_.maxPlayers; }
    bool IsPasswordRequired() override { return facts_.password; }
    bool EnumPlayers(std::vector<std::unique_ptr<IKyNetPlayerEnum>>& players) override;

    const netdplay::SessionFacts& Facts() const { return facts_; }
    const std::string& HostAddress() const { return hostAddress_; }

private:
    netdplay::SessionFacts facts_;
    std::string hostAddress_;
};

class CNetDPlayPlayerEnum : public IKyNetPlayerEnum {
public:
    CNetDPlayPlayerEnum(uint32_t id, std::string name) : id_(id), name_(std::move(name)) {}
    std::string GetName() override { return name_; }
    uint32_t GetId() override { return id_; }

private:
    uint32_t id_;
    std::string name_;
};

class CNetDPlaySession : public IKyNetSession {
public:
    // A hosted session.
    CNetDPlaySession(std::shared_ptr<CNetDPlayCore> core, const KyNetGuid& application, std::string name,
                     std::string password);
    // A joined session over its handshaken link.
    CNetDPlaySession(std::shared_ptr<CNetDPlayCore> core, const netdplay::SessionFacts& facts,
                     std::string hostAddress, std::string password, std::shared_ptr<netdplay::Link> link,
                     ky::KyNetConnectionPtr connection);
    ~CNetDPlaySession() override;

    std::string GetName() override;
    uint32_t GetPlayerCount() override;
    uint32_t GetMaxPlayers() override;
    bool EnumPlayers(std::vector<std::unique_ptr<IKyNetPlayerEnum>>& players) override;
    bool CreateClient(std::unique_ptr<IKyNetPlayerClient>& player, std::unique_ptr<IKyNetSystem> system,
                      std::unique_ptr<IKyNetReception> reception, const char* name) override;
    bool CreateServer(std::unique_ptr<IKyNetPlayerServer>& player, std::unique_ptr<IKyNetSystem> system,
                      std::unique_ptr<IKyNetReception> reception) override;

    // Hosting: opens the TCP listener and the listing answer. False (logged) when either fails.
    bool StartHosting();
    bool IsHost() const { return host_; }
    // The ports the host listens on (0 when not hosting).
    uint16_t SessionPort() const;
    uint16_t ListingPort() const;

    // Under the service mutex: the host's side of its connections.
    void HostOnConnect(const ky::KyNetConnectionPtr& connection);
    void HostOnFrame(const ky::KyNetConnectionPtr& connection, ky::KyNetFrameBuffer&& frame);
    void HostOnClose(const ky::KyNetConnectionPtr& connection);
    // The host's timer: handshakes past their time, delayed answers, held-back log lines.
    void HostTick();
    void HostOnAcceptPaused(const std::string& error);
    bool HostAnswerListing(const std::vector<uint8_t>& request, std::vector<uint8_t>& reply);
    // A joined session's link: new session facts.
    void JoinedOnFrame(ky::KyNetFrameBuffer&& frame);

    // Under the service mutex, from the players.
    bool Deliver(CNetDPlayPlayer* from, uint32_t destination, const uint8_t* buffer, uint32_t size);
    void PlayerGone(CNetDPlayPlayer* player);
    bool HostKick(uint32_t id);
    bool HostChangeMax(uint32_t count);
    bool HostAllowJoin(bool allow);
    void HostRename(uint32_t id, const std::string& name);

private:
    struct Peer {
        std::string name;
        CNetDPlayPlayer* local = nullptr; // a player of this process, else a remote one on `connection`
        ky::KyNetConnectionPtr connection;
    };
    // AwaitChallenge: the hello came from an address that sent wrong proofs; the challenge waits.
    enum class Phase { AwaitHello, AwaitChallenge, AwaitResponse, Session, Player, Closing };
    struct HostConnection {
        ky::KyNetConnectionPtr connection;
        std::string address; // the peer's, without its port
        Phase phase = Phase::AwaitHello;
        bool refused = false; // its refusal is logged already
        std::chrono::steady_clock::time_point challengeAt;
        uint32_t purpose = 0;
        std::string name;
        std::vector<uint8_t> nonce;
        uint32_t playerId = 0;
        bool expectPayload = false;
        uint32_t payloadDestination = 0, payloadLength = 0;
    };

    netdplay::SessionFacts HostFacts(bool listing) const;
    void HostRefuse(HostConnection& hc, int reason);
    void HostChallenge(HostConnection& hc);
    // Closes a connection that has not joined, logging why unless it was refused already.
    void HostDrop(uint64_t id, int reason);
    void HostLogRefused(const std::string& address, int reason);
    void HostLogLines(const std::vector<CNetDPlayJoinGuard::Line>& lines);
    void HostPushInfo();
    // Sends (remote) or queues (local) a system message to a client.
    void SystemToClient(Peer& peer, const std::vector<uint8_t>& message);
    void SystemToAll(const std::vector<uint8_t>& message);
    bool Full() const;
    // Session links count against the maximum as players do: a client needs one.
    bool LinksFull() const;

    std::shared_ptr<CNetDPlayCore> core_;
    bool host_;
    KyNetGuid application_;
    KyNetGuid instance_;
    std::string password_;
    std::shared_ptr<netdplay::Link> link_;
    std::vector<CNetDPlayPlayer*> locals_; // client players created here
    // Hosting: the session's key derivation and the proof's key, derived once when it starts.
    netdplay::KdfParams kdf_;
    std::vector<uint8_t> proofKey_;

    // Hosting.
    std::string name_;
    uint32_t maxStored_ = netdplay::kMaxSessionPlayers + 1; // players with the server player
    bool joinDisabled_ = false;
    uint32_t nextId_ = 2;
    CNetDPlayPlayer* server_ = nullptr;
    std::map<uint32_t, Peer> clients_;
    std::map<uint64_t, HostConnection> connections_;
    CNetDPlayJoinGuard guard_;
    std::unique_ptr<ky::KyNetListener> listener_;
    std::unique_ptr<ky::KyNetListingHost> listing_;
    std::unique_ptr<ky::KyNetTimer> ticker_;

    // Joined.
    netdplay::SessionFacts facts_;
    std::string hostAddress_;
    ky::KyNetConnectionPtr connection_;

    friend class CNetDPlayPlayer;
};

// Sends a game message as its envelope and the message's own frame.
bool NetDPlaySendGame(const ky::KyNetConnectionPtr& connection, uint32_t sender, uint32_t destination,
                      const uint8_t* buffer, uint32_t size);

// A player of either kind: its queues, its event and receive thread, its sends.
class CNetDPlayPlayer {
public:
    CNetDPlayPlayer(std::shared_ptr<CNetDPlayCore> core, CNetDPlaySession* session, uint32_t id,
                    std::string name, std::unique_ptr<IKyNetSystem> system,
                    std::unique_ptr<IKyNetReception> reception);
    // Leaves the session, stops and joins the receive thread, then frees the callbacks.
    ~CNetDPlayPlayer();
    CNetDPlayPlayer(const CNetDPlayPlayer&) = delete;
    CNetDPlayPlayer& operator=(const CNetDPlayPlayer&) = delete;

    // A joined client player's connection to the host.
    void AttachRemote(std::shared_ptr<netdplay::Link> link, ky::KyNetConnectionPtr connection);

    std::string GetName();
    uint32_t GetId() const { return id_; }
    IKyNetSession* GetSession();
    uint32_t GetMessageCount();
    bool Send(uint32_t destination, const uint8_t* buffer);
    int Receive(uint32_t& sender, uint8_t* buffer);
    void SetSystem(std::unique_ptr<IKyNetSystem> system);
    void SetTraffic(std::unique_ptr<IKyNetTraffic> traffic);
    bool ChangeName(const char* name);

    // Under the service mutex. `deferNotice`: on the network thread, the notice waits for the end
    // of the read (CNetDPlayCore::FlushNotices).
    void PushGame(uint32_t sender, uint32_t length, ky::KyNetFrameBuffer&& bytes, bool deferNotice = false);
    void PushSystem(std::vector<uint8_t> message);
    // Session lost, once: the host went or the connection broke.
    void Lost();
    void Detach() { session_ = nullptr; }
    // Removed by the host: its own player-destroyed is queued, no session lost follows.
    void Kicked() {
        lost_ = true;
        session_ = nullptr;
    }
    void RemoteOnFrame(ky::KyNetFrameBuffer&& frame, bool deferNotice = false);
    CNetDPlayCore* Core() const { return core_.get(); }
    // The notice of messages pushed before (under the service mutex).
    void Signal();

private:
    struct GameItem {
        uint32_t sender;
        uint32_t length;            // as the envelope (or the local sender) gave it
        ky::KyNetFrameBuffer bytes; // a received frame, held against its connection's bound
    };

    std::shared_ptr<CNetDPlayCore> core_;
    CNetDPlaySession* session_;
    uint32_t id_;
    std::string name_;
    std::unique_ptr<IKyNetSystem> system_;
    std::unique_ptr<IKyNetTraffic> traffic_;
    std::deque<GameItem> game_;
    std::deque<std::vector<uint8_t>> systemQueue_;
    bool lost_ = false; // kicked or session lost: nothing more is sent

    std::shared_ptr<netdplay::Link> link_;
    ky::KyNetConnectionPtr connection_;

    // The receive thread's share: it keeps it alive, so a player destroyed from inside its own
    // OnReceive leaves the thread nothing freed to touch.
    struct ThreadState {
        std::mutex mutex;
        std::condition_variable event;
        bool signalled = false;
        bool stop = false;
        std::unique_ptr<IKyNetReception> reception;
    };
    static void ThreadMain(std::shared_ptr<ThreadState> state);
    std::shared_ptr<ThreadState> threadState_;
    std::thread thread_;
};

class CNetDPlayPlayerServer : public KyNetForwardingPlayer<IKyNetPlayerServer, CNetDPlayPlayer> {
public:
    explicit CNetDPlayPlayerServer(std::unique_ptr<CNetDPlayPlayer> inner)
        : KyNetForwardingPlayer(std::move(inner)) {}
    bool DestroyRemotePlayer(uint32_t id) override;
    bool ChangeMaxPlayers(uint32_t count) override;
    bool AllowJoin(bool allow) override;

private:
    CNetDPlaySession* Session();
};

class CNetDPlayPlayerClient : public KyNetForwardingPlayer<IKyNetPlayerClient, CNetDPlayPlayer> {
public:
    CNetDPlayPlayerClient(std::unique_ptr<CNetDPlayPlayer> inner, bool host)
        : KyNetForwardingPlayer(std::move(inner)), host_(host) {}
    bool ChangeName(const char* name) override { return m_inner->ChangeName(name); }
    bool IsHost() override { return host_; }

private:
    bool host_;
};
