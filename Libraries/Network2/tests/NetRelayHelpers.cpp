// The test relay: plain POSIX sockets, one thread per direction of each stream, one for datagrams.
#include "Network2/tests/NetRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

namespace net2test {

namespace {

sockaddr_in RelayAddress(const std::string& address, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    return a;
}

// Asks the socket itself, because a requested port of 0 lets the system choose one and only the
// bound socket knows which. Returns 0 when the query fails.
uint16_t RelayBoundPort(int fd) {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) return 0;
    return ntohs(a.sin_port);
}

// Serves both socket kinds: a stream socket is also set listening, a datagram socket is only
// bound. The caller owns the descriptor returned; on failure it is closed here and -1 comes back.
int RelayBind(int type, const std::string& address, uint16_t port) {
    int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = RelayAddress(address, port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        (type == SOCK_STREAM && listen(fd, 16) != 0)) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool NetBytesContain(const std::vector<uint8_t>& bytes, const std::string& part) {
    // Without this, an empty part would not be found in empty bytes: std::search would return
    // begin, which then equals end.
    if (part.empty()) return true;
    return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

// The datagram socket is bound first, so that if it fails m_listen stays -1 and Ok() is false.
// Threads start only once both binds have succeeded; after a failure the destructor finds nothing
// to join and just closes what was opened.
NetRelay::NetRelay(NetRelayOptions options) : m_options(std::move(options)) {
    if (m_options.udpFrontPort != 0) {
        m_udp = RelayBind(SOCK_DGRAM, m_options.frontAddress, m_options.udpFrontPort);
        if (m_udp < 0) return;
    }
    m_listen = RelayBind(SOCK_STREAM, m_options.frontAddress, m_options.frontPort);
    if (m_listen < 0) return;
    m_port = RelayBoundPort(m_listen);
    m_acceptThread = std::thread([this] { AcceptLoop(); });
    if (m_udp >= 0) m_udpThread = std::thread([this] { DatagramLoop(); });
}

NetRelay::~NetRelay() {
    m_stop = true;
    // The accept thread blocks in accept4 without a timeout; shutting the listening socket down
    // makes that call return. The descriptor is closed only at the end, when no thread uses it.
    if (m_listen >= 0) shutdown(m_listen, SHUT_RDWR);
    // Joined before the sockets are walked: from here on no new stream can add to m_sockets or
    // m_pumps.
    if (m_acceptThread.joinable()) m_acceptThread.join();
    if (m_udpThread.joinable()) m_udpThread.join();
    std::vector<std::thread> pumps;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (int fd : m_sockets)
            shutdown(fd, SHUT_RDWR);
        // The threads are moved out so that they can be joined without the lock. A recording pump
        // takes m_mutex in Forward, and joining it with the lock held would deadlock.
        pumps.swap(m_pumps);
    }
    for (std::thread& t : pumps)
        t.join();
    // Closed only after the pumps have ended; otherwise the system could give the same descriptor
    // number to another socket while a pump still used it.
    for (int fd : m_sockets)
        close(fd);
    if (m_listen >= 0) close(m_listen);
    if (m_udp >= 0) close(m_udp);
}

std::vector<uint8_t> NetRelay::Recorded() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_recorded;
}

void NetRelay::AcceptLoop() {
    for (;;) {
        int client = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Catches a connection that came in just as the destructor set the flag.
        if (m_stop) {
            close(client);
            return;
        }
        int target = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = RelayAddress("127.0.0.1", m_options.targetPort);
        // The target is connected before anything is registered, so a client whose target refuses
        // is closed, gets no pumps and is not counted in m_accepted.
        if (target < 0 || connect(target, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            if (target >= 0) close(target);
            close(client);
            continue;
        }
        int one = 1;
        // Without this, Nagle's algorithm could join the one-byte writes into larger segments and
        // hide the splits the peer is meant to see.
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        setsockopt(target, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Both sockets and both pumps are added under one lock, so each registered stream is
        // complete for the destructor.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sockets.push_back(client);
        m_sockets.push_back(target);
        m_pumps.emplace_back([this, client, target] { Pump(client, target, true); });
        m_pumps.emplace_back([this, client, target] { Pump(target, client, false); });
        ++m_accepted;
    }
}

// Records, then sends all n bytes, going on after partial writes. The recording therefore holds
// frames as rewritten, and includes bytes whose send then fails. False means that the stream is
// over. The lock is released before sending, so a blocked send does not hold up the other
// direction.
bool NetRelay::Forward(int to, const uint8_t* data, size_t n) {
    if (m_options.record) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_recorded.insert(m_recorded.end(), data, data + n);
    }
    // With oneByteWrites a 44-byte frame takes 44 sends; otherwise the first send offers all of
    // it.
    const size_t step = m_options.oneByteWrites ? 1 : n;
    for (size_t at = 0; at < n;) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the test process.
        ssize_t w = send(to, data + at, std::min(step, n - at), MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        at += size_t(w);
    }
    return true;
}

// Runs on its own thread until its source ends or a send fails. Unframed bytes go on as they
// arrive; framed ones collect in pending, since one recv may bring part of a frame or several.
void NetRelay::Pump(int from, int to, bool toTarget) {
    const bool framed = toTarget && m_options.rewriteToTarget;
    std::vector<uint8_t> pending; // bytes of frames not yet whole (framed only)
    uint8_t buffer[65536];
    for (;;) {
        ssize_t r = recv(from, buffer, sizeof buffer, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        if (!framed) {
            if (!Forward(to, buffer, size_t(r))) break;
            continue;
        }
        pending.insert(pending.end(), buffer, buffer + r);
        bool ok = true;
        while (ok && pending.size() >= 8) {
            // The size is little-endian and counts the header: bytes 58 01 00 00 give 0x58 + 0x100
            // = 344.
            uint32_t size = uint32_t(pending[4]) | uint32_t(pending[5]) << 8 | uint32_t(pending[6]) << 16 |
                            uint32_t(pending[7]) << 24;
            // This also keeps the loop moving: a size of 0 would take nothing out of pending and
            // repeat for ever.
            if (size < 8) size = uint32_t(pending.size()); // not a frame: pass on as it stands
            if (pending.size() < size) break;
            std::vector<uint8_t> frame(pending.begin(), pending.begin() + size);
            pending.erase(pending.begin(), pending.begin() + size);
            // The function runs on this pump's thread, so with several clients it can be called
            // from several threads at once. It may change the length too, as Forward reads the
            // size afterwards.
            m_options.rewriteToTarget(frame);
            ok = Forward(to, frame.data(), frame.size());
        }
        if (!ok) break;
    }
    // One side ended: end the other side's stream too, and wake its pump.
    shutdown(to, SHUT_RDWR);
    // Only shut down, not closed: the descriptors stay in m_sockets and belong to the destructor.
    shutdown(from, SHUT_RDWR);
}

// Gives each client its own socket towards the target, so the socket a reply arrives on tells
// which client it is for. Both maps are local to this thread and need no lock.
void NetRelay::DatagramLoop() {
    std::map<std::pair<uint32_t, uint16_t>, int> backs; // client address -> socket towards the target
    std::map<int, sockaddr_in> clients;
    while (!m_stop) {
        // Rebuilt on each pass to take in new clients. Entry 0 is the front socket, the rest are
        // client sockets; one added during this pass is polled from the next.
        std::vector<pollfd> fds{{m_udp, POLLIN, 0}};
        for (const auto& c : clients)
            fds.push_back({c.first, POLLIN, 0});
        // A short poll so that the destructor's stop flag is seen; no test waits on this period.
        if (poll(fds.data(), fds.size(), 50) <= 0) continue;
        uint8_t buffer[2048];
        if (fds[0].revents & POLLIN) {
            sockaddr_in from{};
            socklen_t n = sizeof from;
            ssize_t r = recvfrom(m_udp, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &n);
            if (r >= 0) {
                // Address and port stay in network order, as they serve only as a key.
                auto key = std::make_pair(uint32_t(from.sin_addr.s_addr), uint16_t(from.sin_port));
                auto it = backs.find(key);
                if (it == backs.end()) {
                    int back = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
                    sockaddr_in target = RelayAddress("127.0.0.1", m_options.udpTargetPort);
                    if (back >= 0 &&
                        connect(back, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0) {
                        it = backs.emplace(key, back).first;
                        clients[back] = from;
                    } else if (back >= 0) {
                        close(back);
                    }
                }
                if (it != backs.end()) send(it->second, buffer, size_t(r), 0);
            }
        }
        for (size_t i = 1; i < fds.size(); ++i) {
            if (!(fds[i].revents & POLLIN)) continue;
            ssize_t r = recv(fds[i].fd, buffer, sizeof buffer, 0);
            if (r < 0) continue;
            const sockaddr_in& to = clients[fds[i].fd];
            // Sent from the front socket, so that the client sees the reply come from the address
            // it asked.
            sendto(m_udp, buffer, size_t(r), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        }
    }
    for (const auto& c : clients)
        close(c.first);
}

} // namespace net2test
