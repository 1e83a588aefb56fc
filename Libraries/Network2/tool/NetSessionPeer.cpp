// A session peer for the tests that run the network transport between processes: it hosts a
// session, joins one, or only lists them, as its arguments say, then takes commands from its
// standard input, one per line, and tells what happens on its standard output, one event per line,
// so that the driving process waits for events by reading lines.
//
//   NetSessionPeer host|client|list [key=value ...]
//     port=<tcp> listing=<udp>   the ports (0 or missing: free ones, printed in READY)
//     bind=<address>             where the host listens (default 127.0.0.1)
//     keepalive=<period>,<timeout>   in milliseconds
//     sendqueue=<bytes>          what each connection may queue for a peer that does not read
//     window=<ms>                the listing window
//     log=<file>                 the log file (created empty first, so that it is written)
//     name=<text> password=<text> max=<n>   the session (host) or the player name and password (client)
//     proofcost=<n>              the host's cost of the join proof's key (scrypt's N as a power of
//                                two); default: the least a joining side accepts, so tests stay fast
//     players=<n>                the client joins n players (default 1) and says JOINED or
//                                JOIN_FAILED for each; the first one sends and receives
//     at=<host[:port]>           list (and join) at this address; missing: the local network
//     quiet=1                    no MSG lines: only RECEIVED <n> once n game messages came in all
//                                (command expect <n>)
//     echo=1                     every game message goes back to its sender
//     nofile=<n>                 the process may hold at most n descriptors (a host out of them)
//   NetSessionPeer rawecho | rawclient port=<p>
//     The same bytes over a plain TCP stream, for the benchmark's baseline: rawecho echoes what
//     comes (READY port=<p>); rawclient takes send <count> <size> and says RECEIVED <count> once
//     all of it came back.
//
// Events: READY port=<p> listing=<l> | LISTED name=<n> players=<c> max=<m> password=<0|1>, then
// PLAYER id=<id> name=<n> for each player the listing shows |
// LIST_END count=<n> | JOINED id=<id> | JOIN_FAILED | PLAYERS joined=<j> refused=<r> (after more
// than one player) | CREATED <id> | DESTROYED <id> |
// MSG from=<id> seq=<s> size=<n> intact=<0|1> | RECEIVE 3 | SENT <n> | SEND_REFUSED <i> | OK | FAILED |
// WAITING <n>
// Commands: send <destination> <count> <size> | kick <id> | max <n> | allow <0|1> | expect <n> |
// pause (take no messages until resume; OK) | resume (OK, then take them) | waiting (how many
// messages wait to be taken) | quit
// The end of the standard input is quit as well.
#include "KyFile/CLogFile.h"
#include "Network2/CNetMsg.h"
#include "Network2/KyNetFactory.h"
#include "Network2/impl/NetDPlayWire.h"

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <deque>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The test messages: a sequence number, then bytes that follow from it, so that the receiver can
// tell a message arrived whole and in order.
constexpr const char* kPeerMsgName = ".?AVCPeerSeqMsg@@";

// Fills `m` (reused from message to message) with the message `seq` of `size` bytes.
void PeerMakeMsg(std::vector<uint8_t>& m, uint32_t seq, uint32_t size) {
    m.assign(size < 48 ? 48 : size, 0);
    size = uint32_t(m.size());
    m[0] = 0xFF, m[1] = 0xFF;
    for (int i = 0; i < 4; ++i)
        m[4 + i] = uint8_t(size >> (8 * i)), m[44 + i] = uint8_t(seq >> (8 * i));
    std::memcpy(&m[kNetMsgNameOffset], kPeerMsgName, std::strlen(kPeerMsgName));
    for (uint32_t i = 48; i < size; ++i)
        m[i] = uint8_t(seq * 7 + i);
}

// Whether a received message is one PeerMakeMsg made, and its sequence number.
bool PeerMsgIntact(const uint8_t* m, uint32_t size, uint32_t& seq) {
    if (size < 48 || NetMsgReadU32(m + 4) != size) return false;
    if (std::strcmp(reinterpret_cast<const char*>(m + kNetMsgNameOffset), kPeerMsgName) != 0) return false;
    seq = NetMsgReadU32(m + 44);
    for (uint32_t i = 48; i < size; ++i)
        if (m[i] != uint8_t(seq * 7 + i)) return false;
    return true;
}

std::mutex g_outMutex;

void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* format, ...) {
    std::lock_guard<std::mutex> lock(g_outMutex);
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// What the main thread waits for: a command line, the end of the input, or a reception notice.
struct PeerInbox {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> commands;
    bool inputEnded = false;
    bool noticed = false;
};

class PeerReception : public IKyNetReception {
public:
    explicit PeerReception(PeerInbox& inbox) : m_inbox(inbox) {}
    void OnReceive() override {
        std::lock_guard<std::mutex> lock(m_inbox.mutex);
        m_inbox.noticed = true;
        m_inbox.changed.notify_all();
    }

private:
    PeerInbox& m_inbox;
};

class PeerSystem : public IKyNetSystem {
public:
    void PlayerCreated(uint32_t id) override { Say("CREATED %u", id); }
    void PlayerDestroyed(uint32_t id) override { Say("DESTROYED %u", id); }
};

void PeerListed(IKyNetSessEnum& s) {
    Say("LISTED name=%s players=%u max=%u password=%d", s.GetName().c_str(), s.GetPlayerCount(),
        s.GetMaxPlayers(), s.IsPasswordRequired() ? 1 : 0);
    std::vector<std::unique_ptr<IKyNetPlayerEnum>> players;
    if (s.EnumPlayers(players))
        for (auto& p : players)
            Say("PLAYER id=%u name=%s", p->GetId(), p->GetName().c_str());
}

std::map<std::string, std::string> PeerArguments(int argc, char** argv) {
    std::map<std::string, std::string> args;
    for (int i = 2; i < argc; ++i) {
        const char* eq = std::strchr(argv[i], '=');
        if (eq) args[std::string(argv[i], size_t(eq - argv[i]))] = eq + 1;
    }
    return args;
}

const KyNetGuid& PeerApplication() {
    static const KyNetGuid guid{{0x4B, 0x59, 0x4E, 0x45, 0x54, 0x50, 0x45, 0x45, 0x52, 1, 2, 3, 4, 5, 6, 7}};
    return guid;
}

// The plain TCP baseline of the benchmark: an echo, and a client that sends and reads back.
int PeerRawEcho() {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
        Say("FAILED listen");
        return 1;
    }
    Say("READY port=%u", unsigned(ntohs(a.sin_port)));
    int fd = accept(listener, nullptr, nullptr);
    std::vector<uint8_t> buffer(1 << 16);
    for (;;) {
        ssize_t r = recv(fd, buffer.data(), buffer.size(), 0);
        if (r <= 0) break;
        for (ssize_t at = 0; at < r;) {
            ssize_t w = send(fd, buffer.data() + at, size_t(r - at), MSG_NOSIGNAL);
            if (w <= 0) return 0;
            at += w;
        }
    }
    return 0;
}

int PeerRawClient(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        Say("FAILED connect");
        return 1;
    }
    Say("READY port=%u", unsigned(port));
    std::string line;
    std::vector<uint8_t> buffer(1 << 16);
    uint32_t seq = 0;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string verb;
        uint32_t count = 0, size = 0;
        in >> verb >> count >> size;
        if (verb != "send") continue;
        // The same bytes as the transport's messages, written while the echo is read back.
        std::thread writer([fd, count, size, &seq] {
            std::vector<uint8_t> m;
            for (uint32_t i = 0; i < count; ++i) {
                PeerMakeMsg(m, seq++, size);
                for (size_t at = 0; at < m.size();) {
                    ssize_t w = send(fd, m.data() + at, m.size() - at, MSG_NOSIGNAL);
                    if (w <= 0) return;
                    at += size_t(w);
                }
            }
        });
        size_t left = size_t(count) * (size < 48 ? 48 : size);
        while (left > 0) {
            ssize_t r = recv(fd, buffer.data(), std::min(buffer.size(), left), 0);
            if (r <= 0) break;
            left -= size_t(r);
        }
        writer.join();
        Say("RECEIVED %u", count);
    }
    close(fd);
    return 0;
}

int PeerRun(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: NetSessionPeer host|client|list [key=value ...]\n");
        return 2;
    }
    const std::string mode = argv[1];
    std::map<std::string, std::string> args = PeerArguments(argc, argv);
    auto arg = [&args](const char* key, const char* fallback = "") {
        auto it = args.find(key);
        return it == args.end() ? std::string(fallback) : it->second;
    };
    if (!arg("nofile").empty()) {
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = rlim_t(std::atoi(arg("nofile").c_str()));
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
            Say("FAILED nofile");
            return 1;
        }
    }
    if (mode == "rawecho") return PeerRawEcho();
    if (mode == "rawclient") return PeerRawClient(uint16_t(std::atoi(arg("port", "0").c_str())));
    const bool quiet = arg("quiet") == "1", echo = arg("echo") == "1";

    KyNetTransportSettings settings;
    settings.bindAddress = arg("bind", "127.0.0.1");
    settings.sessionPort = uint16_t(std::atoi(arg("port", "0").c_str()));
    settings.listingPort = uint16_t(std::atoi(arg("listing", "0").c_str()));
    if (!arg("window").empty()) settings.listingWindowMs = std::atoi(arg("window").c_str());
    settings.proofCostLog2 =
        arg("proofcost").empty() ? netdplay::kKdfMinCostLog2 : uint32_t(std::atoi(arg("proofcost").c_str()));
    if (!arg("keepalive").empty()) {
        std::string k = arg("keepalive");
        settings.keepAlivePeriodMs = std::atoi(k.c_str());
        size_t comma = k.find(',');
        if (comma != std::string::npos) settings.keepAliveTimeoutMs = std::atoi(k.c_str() + comma + 1);
    }
    if (!arg("sendqueue").empty()) settings.sendQueueLimit = size_t(std::atoll(arg("sendqueue").c_str()));
    std::unique_ptr<CLogFile> log;
    if (!arg("log").empty()) log = std::make_unique<CLogFile>(arg("log").c_str());

    std::vector<DPConnectionInfo> connections;
    std::unique_ptr<IKyNetService> service;
    if (!CKyNetFactoryDPlay::EnumConnections(connections, true) || connections.empty() ||
        !CKyNetFactoryDPlay::CreateService(service, connections[0], log.get(), settings) || !service) {
        Say("FAILED no service");
        return 1;
    }

    PeerInbox inbox;
    std::unique_ptr<IKyNetSession> session;
    std::unique_ptr<IKyNetPlayer> player;
    std::vector<std::unique_ptr<IKyNetPlayer>> others; // further players of a client, idle
    IKyNetPlayerServer* server = nullptr;
    const std::string password = arg("password");
    const char* passwordArg = args.count("password") ? password.c_str() : nullptr;

    if (mode == "host") {
        if (!service->CreateSession(session, PeerApplication(), arg("name", "Peer Session").c_str(),
                                    passwordArg) ||
            !session) {
            Say("FAILED create session");
            return 1;
        }
        std::unique_ptr<IKyNetPlayerServer> p;
        if (!session->CreateServer(p, std::make_unique<PeerSystem>(),
                                   std::make_unique<PeerReception>(inbox)) ||
            !p) {
            Say("FAILED create server");
            return 1;
        }
        if (!arg("max").empty()) p->ChangeMaxPlayers(uint32_t(std::atoi(arg("max").c_str())));
        server = p.get();
        player = std::move(p);
        uint16_t sessionPort = 0, listingPort = 0;
        if (!KyNetGetHostPorts(session.get(), sessionPort, listingPort)) {
            Say("FAILED no ports");
            return 1;
        }
        Say("READY port=%u listing=%u", unsigned(sessionPort), unsigned(listingPort));
    } else {
        std::vector<std::unique_ptr<IKyNetSessEnum>> found;
        const std::string at = arg("at");
        // A LAN listing waits its window; on a loaded machine the reply may come after it, so
        // the listing is asked again while it finds nothing.
        for (int attempt = 0; attempt < (at.empty() ? 20 : 1) && found.empty(); ++attempt)
            service->EnumSessions(found, PeerApplication(), at.empty() ? nullptr : at.c_str(), true, true);
        for (auto& s : found)
            PeerListed(*s);
        Say("LIST_END count=%zu", found.size());
        if (mode != "client") return 0;
        if (found.empty() || !service->JoinSession(session, found[0].get(), passwordArg) || !session) {
            Say("JOIN_FAILED");
            return 0;
        }
        const int count = std::max(1, std::atoi(arg("players", "1").c_str()));
        int refused = 0;
        for (int i = 0; i < count; ++i) {
            std::unique_ptr<IKyNetPlayerClient> p;
            if (!session->CreateClient(p, std::make_unique<PeerSystem>(),
                                       std::make_unique<PeerReception>(inbox),
                                       arg("name", "Peer Player").c_str()) ||
                !p) {
                Say("JOIN_FAILED");
                ++refused;
                continue;
            }
            Say("JOINED id=%u", p->GetId());
            if (player)
                others.push_back(std::move(p));
            else
                player = std::move(p);
        }
        if (count > 1) Say("PLAYERS joined=%d refused=%d", count - refused, refused);
        if (!player) return 0;
    }

    std::thread reader([&inbox] {
        std::string line;
        while (std::getline(std::cin, line)) {
            std::lock_guard<std::mutex> lock(inbox.mutex);
            inbox.commands.push_back(line);
            inbox.changed.notify_all();
        }
        std::lock_guard<std::mutex> lock(inbox.mutex);
        inbox.inputEnded = true;
        inbox.changed.notify_all();
    });
    reader.detach(); // it may stay blocked on the input; the process ends without it

    std::vector<uint8_t> buffer(kNetMsgMaxSize), outgoing;
    std::map<uint32_t, uint32_t> nextSeq; // per sender
    uint32_t sendSeq = 0;
    uint64_t received = 0, expected = 0;
    bool expecting = false;
    bool paused = false; // the owner takes no messages: they wait in the transport
    for (;;) {
        std::string command;
        bool ended = false;
        {
            std::unique_lock<std::mutex> lock(inbox.mutex);
            inbox.changed.wait(lock,
                               [&] { return inbox.noticed || !inbox.commands.empty() || inbox.inputEnded; });
            inbox.noticed = false;
            if (!inbox.commands.empty()) {
                command = inbox.commands.front();
                inbox.commands.pop_front();
            } else {
                ended = inbox.inputEnded;
            }
        }
        // Take every message that waits: one notice may stand for many.
        while (!paused) {
            uint32_t sender = 0;
            int r = player->Receive(sender, buffer.data());
            if (r == kNetReceiveNothing) break;
            if (r == kNetReceiveError) Say("RECEIVE 3");
            if (r != kNetReceiveGame) continue;
            uint32_t size = NetMsgReadU32(buffer.data() + 4), seq = 0;
            ++received;
            if (echo && !player->Send(sender, buffer.data())) Say("SEND_REFUSED echo");
            if (quiet) continue;
            bool intact = PeerMsgIntact(buffer.data(), size, seq) && seq == nextSeq[sender];
            nextSeq[sender] = seq + 1;
            Say("MSG from=%u seq=%u size=%u intact=%d", sender, seq, size, intact ? 1 : 0);
        }
        if (expecting && received >= expected) {
            expecting = false;
            Say("RECEIVED %llu", static_cast<unsigned long long>(expected));
        }
        if (ended) break;
        if (command.empty()) continue;
        std::istringstream in(command);
        std::string verb;
        in >> verb;
        if (verb == "quit") break;
        if (verb == "send") {
            uint32_t destination = 0, count = 0, size = 0;
            in >> destination >> count >> size;
            uint32_t sent = 0;
            for (; sent < count; ++sent) {
                PeerMakeMsg(outgoing, sendSeq, size);
                if (!player->Send(destination, outgoing.data())) break;
                ++sendSeq;
            }
            if (sent == count)
                Say("SENT %u", sent);
            else
                Say("SEND_REFUSED %u", sent);
        } else if (verb == "expect") {
            in >> expected;
            expecting = true;
            if (received >= expected) {
                expecting = false;
                Say("RECEIVED %llu", static_cast<unsigned long long>(expected));
            }
        } else if (verb == "pause" || verb == "resume") {
            paused = verb == "pause";
            if (!paused) {
                // The notices that came while paused were spent: take what waits now.
                std::lock_guard<std::mutex> lock(inbox.mutex);
                inbox.noticed = true;
            }
            Say("OK");
        } else if (verb == "waiting") {
            Say("WAITING %u", player->GetMessageCount());
        } else if (verb == "kick" || verb == "max" || verb == "allow") {
            uint32_t value = 0;
            in >> value;
            bool ok = server && (verb == "kick"  ? server->DestroyRemotePlayer(value)
                                 : verb == "max" ? server->ChangeMaxPlayers(value)
                                                 : server->AllowJoin(value != 0));
            Say(ok ? "OK" : "FAILED");
        } else {
            Say("FAILED unknown command");
        }
    }
    others.clear();
    player.reset();
    session.reset();
    service.reset();
    Say("BYE");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    int status = PeerRun(argc, argv);
    // The input reader may still be blocked: end without waiting for it.
    std::fflush(stdout);
    _exit(status);
}
