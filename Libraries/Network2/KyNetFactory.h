#pragma once
// Creating network services: the in-process loop-back (single player and hot-seat), and the
// network transport over TCP with its listing of sessions by UDP.
#include "Network2/IKyNetService.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CLogFile;

// The loop-back service for a single-player game (one client player at most). Always true.
bool CreateLoopbackService(std::unique_ptr<IKyNetService>& service, CLogFile* log);
// The loop-back service for a hot-seat game (any number of client players). Always true.
bool CreateHotseatService(std::unique_ptr<IKyNetService>& service, CLogFile* log);

// Where a network service listens and how it watches its peers. The defaults are the game's;
// port 0 asks for a free port (tests run side by side).
struct KyNetTransportSettings {
    std::string bindAddress = "0.0.0.0";
    uint16_t sessionPort = 28850; // TCP, the host's sessions
    uint16_t listingPort = 28851; // UDP, where hosts answer listing requests
    int listingWindowMs = 1000;   // how long a listing waits for replies
    int keepAlivePeriodMs = 1000;
    int keepAliveTimeoutMs = 5000;     // a peer silent this long is gone
    size_t sendQueueLimit = 32u << 20; // bytes a connection queues for a peer that does not read
    // The cost a host asks of the join proof's key derivation (scrypt's N as a power of two, with
    // r 8 and p 1): each guess at the password from a recorded join costs this much. Tests lower it
    // to the least a joining side accepts (10).
    uint32_t proofCostLog2 = 14;
};

// The ports a session hosted by a network service listens on (useful when the settings asked for
// free ones). False for a session that this process does not host over the network.
bool KyNetGetHostPorts(IKyNetSession* session, uint16_t& sessionPort, uint16_t& listingPort);

// A connection the network factory offers.
struct DPConnectionInfo {
    bool valid = false;
    std::vector<uint8_t> data;
    KyNetGuid provider;
    std::string name;
};

class CKyNetFactoryDPlay {
public:
    // A game launched by an outside lobby program.
    class DPLobbySession {
    public:
        virtual ~DPLobbySession() = default;
        virtual std::string GetSessionName() = 0;
        virtual std::string GetPlayerName() = 0;
        virtual bool IsHost() = 0;
    };

    // Clears `connections` and lists the connections this machine offers.
    static bool EnumConnections(std::vector<DPConnectionInfo>& connections, bool tcpIpOnly);
    // A service over a valid connection record; false (null) otherwise.
    static bool CreateService(std::unique_ptr<IKyNetService>& service, const DPConnectionInfo& connection,
                              CLogFile* log, const KyNetTransportSettings& settings = {});
    // Whether a lobby program launched the game: true with a null session when none did.
    static bool GetLobbySession(std::unique_ptr<DPLobbySession>& session);
    // A service and session for a lobby launch.
    static bool CreateLobbyService(std::unique_ptr<IKyNetService>& service,
                                   std::unique_ptr<IKyNetSession>& session, CLogFile* log,
                                   DPLobbySession* lobby);
};
