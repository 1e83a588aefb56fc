#pragma once
// The network service interfaces. The game creates a service (the in-process loop-back or the
// network transport), asks it for a session (hosting, joining or listing sessions), asks the session
// for its local players (the one server player of the hosting process, or one client player per
// local human), and from then on only sends and receives framed buffers (CNetMsg.h) through them.
// Three callback interfaces go the other way: a player tells its owner that messages wait
// (IKyNetReception), that players came or went (IKyNetSystem), and what it sent and received
// (IKyNetTraffic).
//
// Ownership: the caller owns every object an interface hands out and destroys it through its
// virtual destructor. A player owns the callbacks given to it: it destroys the previous one when a
// new one is set, and all of them when it is destroyed. Owners therefore hand players small
// forwarding objects (CKyNetSystemProxy, CKyNetReceptionWnd), never the receivers themselves.
//
// No operation throws: failure is a false result, a null out pointer, a 0 count or Receive's 3.
// OnReceive comes from a transport's thread; every other operation is called on the owner's thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A 16-byte application or instance identifier.
struct KyNetGuid {
    uint8_t bytes[16] = {};
    bool operator==(const KyNetGuid&) const = default;
};

class IKyNetSessEnum;
class IKyNetSession;
class IKyNetPlayerEnum;
class IKyNetPlayerServer;
class IKyNetPlayerClient;

// Results of IKyNetPlayer::Receive.
enum : int {
    kNetReceiveNothing = 0, // nothing waiting
    kNetReceiveSystem = 1,  // a system message was taken and handled; the buffer is untouched
    kNetReceiveGame = 2,    // a game message was copied into the buffer and the sender set
    kNetReceiveError = 3,   // an error (a refused system message, a bad game message)
};

// Messages wait for a player. Called on a transport's thread: it must only hand the work over to
// the owner's thread, and must not block.
class IKyNetReception {
public:
    virtual ~IKyNetReception() = default;
    virtual void OnReceive() = 0;
};

// Players came or went. A lost session is told as PlayerDestroyed (1), the server player gone.
class IKyNetSystem {
public:
    virtual ~IKyNetSystem() = default;
    virtual void PlayerCreated(uint32_t id) = 0;
    virtual void PlayerDestroyed(uint32_t id) = 0;
};

// What a player sent (after every successful send) and received (after every game message).
class IKyNetTraffic {
public:
    virtual ~IKyNetTraffic() = default;
    virtual void Sent(uint32_t destination, uint32_t firstWord, uint32_t size) = 0;
    virtual void Received(uint32_t sender, uint32_t firstWord, uint32_t size) = 0;
};

class IKyNetService {
public:
    virtual ~IKyNetService() = default;
    // True while a session created or joined through this service is open.
    virtual bool HasSession() = 0;
    // Appends one enumeration per session found. `hostAddress` ("host[:port]") asks one host, null
    // the local network; `all` lists full and join-disabled sessions too; `passwordProtected` lists
    // the sessions that need a password too.
    virtual bool EnumSessions(std::vector<std::unique_ptr<IKyNetSessEnum>>& sessions,
                              const KyNetGuid& application, const char* hostAddress, bool all,
                              bool passwordProtected) = 0;
    // Hosts a session; `session` is null on failure.
    virtual bool CreateSession(std::unique_ptr<IKyNetSession>& session, const KyNetGuid& application,
                               const char* name, const char* password) = 0;
    // Joins a listed session; `session` is null on failure.
    virtual bool JoinSession(std::unique_ptr<IKyNetSession>& session, IKyNetSessEnum* listed,
                             const char* password) = 0;
};

// One listed session.
class IKyNetSessEnum {
public:
    virtual ~IKyNetSessEnum() = default;
    virtual std::string GetName() = 0;
    // Players and maximum, the server player not counted.
    virtual uint32_t GetPlayerCount() = 0;
    virtual uint32_t GetMaxPlayers() = 0;
    virtual bool IsPasswordRequired() = 0;
    virtual bool EnumPlayers(std::vector<std::unique_ptr<IKyNetPlayerEnum>>& players) = 0;
};

class IKyNetSession {
public:
    virtual ~IKyNetSession() = default;
    virtual std::string GetName() = 0;
    // Client players only.
    virtual uint32_t GetPlayerCount() = 0;
    virtual uint32_t GetMaxPlayers() = 0;
    virtual bool EnumPlayers(std::vector<std::unique_ptr<IKyNetPlayerEnum>>& players) = 0;
    // The callbacks pass to the new player, or are destroyed when it cannot be made (null out).
    virtual bool CreateClient(std::unique_ptr<IKyNetPlayerClient>& player, std::unique_ptr<IKyNetSystem> system,
                              std::unique_ptr<IKyNetReception> reception, const char* name) = 0;
    virtual bool CreateServer(std::unique_ptr<IKyNetPlayerServer>& player, std::unique_ptr<IKyNetSystem> system,
                              std::unique_ptr<IKyNetReception> reception) = 0;
};

class IKyNetPlayerEnum {
public:
    virtual ~IKyNetPlayerEnum() = default;
    virtual std::string GetName() = 0;
    virtual uint32_t GetId() = 0;
};

class IKyNetPlayer {
public:
    // Leaves the session: the other players get a player-destroyed event.
    virtual ~IKyNetPlayer() = default;
    virtual std::string GetName() = 0;
    virtual uint32_t GetId() = 0;
    virtual IKyNetSession* GetSession() = 0;
    // Game messages plus system messages waiting.
    virtual uint32_t GetMessageCount() = 0;
    // A client sends only to 1; the server player to one client id or to 0 (all), never to 1. The
    // buffer is a framed message; its length is the header's size field (at most 0x80000).
    virtual bool Send(uint32_t destination, const uint8_t* buffer) = 0;
    // `buffer` holds 0x80000 bytes. One of kNetReceive*.
    virtual int Receive(uint32_t& sender, uint8_t* buffer) = 0;
    virtual void SetSystem(std::unique_ptr<IKyNetSystem> system) = 0;
    virtual void SetTraffic(std::unique_ptr<IKyNetTraffic> traffic) = 0;
};

class IKyNetPlayerServer : public IKyNetPlayer {
public:
    // Removes a client from the session; false for 0 and 1.
    virtual bool DestroyRemotePlayer(uint32_t id) = 0;
    // The number of client players, 1 to 16.
    virtual bool ChangeMaxPlayers(uint32_t count) = 0;
    // True lets new players join, false stops joining.
    virtual bool AllowJoin(bool allow) = 0;
};

class IKyNetPlayerClient : public IKyNetPlayer {
public:
    // False for an empty name.
    virtual bool ChangeName(const char* name) = 0;
    // True when this client player lives in the hosting process.
    virtual bool IsHost() = 0;
};
