// A raw peer of a session stream for the tests that play a hostile client: a plain TCP connection
// to a host on 127.0.0.1, from any loopback source address (so that one process can stand for
// many addresses), that sends whatever bytes it is given and reads the stream's frames back.
#pragma once

#include "PlatformNet/KyNetFrame.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace net2test {

class NetHostilePeer {
public:
    // Connects to 127.0.0.1:`port` from `from` (a 127.x.y.z address; empty: the system's choice).
    NetHostilePeer(uint16_t port, const std::string& from = std::string()) {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0) return;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        if (!from.empty()) {
            if (inet_pton(AF_INET, from.c_str(), &a.sin_addr) != 1 ||
                bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                Close();
                return;
            }
        }
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        if (connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) Close();
    }
    ~NetHostilePeer() { Close(); }
    NetHostilePeer(const NetHostilePeer&) = delete;
    NetHostilePeer& operator=(const NetHostilePeer&) = delete;

    bool Ok() const { return m_fd >= 0; }

    bool Send(const std::vector<uint8_t>& bytes) { return Send(bytes.data(), bytes.size()); }
    bool Send(const uint8_t* data, size_t n) {
        for (size_t at = 0; m_fd >= 0 && at < n;) {
            ssize_t w = send(m_fd, data + at, n - at, MSG_NOSIGNAL);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            at += size_t(w);
        }
        return m_fd >= 0;
    }

    // The next data frame (header included; keep-alives are skipped), waiting at most `wait`. False
    // when the stream ends, breaks or stays silent that long.
    bool ReadFrame(std::vector<uint8_t>& frame, std::chrono::milliseconds wait) {
        const auto until = std::chrono::steady_clock::now() + wait;
        for (;;) {
            if (m_pending.size() >= ky::kKyNetFrameHeaderSize) {
                ky::KyNetFrameKind kind;
                uint32_t size = 0;
                if (!ky::KyNetReadFrameHeader(m_pending.data(), kind, size)) return false;
                if (m_pending.size() >= size) {
                    frame.assign(m_pending.begin(), m_pending.begin() + size);
                    m_pending.erase(m_pending.begin(), m_pending.begin() + size);
                    if (kind == ky::KyNetFrameKind::Data) return true;
                    continue;
                }
            }
            if (!Fill(until)) return false;
        }
    }

    // Waits at most `wait` (0: only what has come) for the host to end the stream, reading and
    // dropping what comes.
    bool WaitClosed(std::chrono::milliseconds wait) {
        const auto until = std::chrono::steady_clock::now() + wait;
        while (m_fd >= 0) {
            m_pending.clear();
            if (!Fill(until)) return m_fd < 0 || m_ended;
        }
        return true;
    }

    void Close() {
        if (m_fd >= 0) close(m_fd);
        m_fd = -1;
    }

private:
    // Reads what is there, waiting until `until`. False at the end of the stream or when nothing
    // came in time.
    bool Fill(std::chrono::steady_clock::time_point until) {
        for (;;) {
            if (m_fd < 0 || m_ended) return false;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            pollfd p{m_fd, POLLIN, 0};
            int r = poll(&p, 1, left.count() > 0 ? int(left.count()) : 0);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
            uint8_t buffer[4096];
            ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                m_ended = true;
                return false;
            }
            m_pending.insert(m_pending.end(), buffer, buffer + n);
            return true;
        }
    }

    int m_fd = -1;
    bool m_ended = false;
    std::vector<uint8_t> m_pending;
};

} // namespace net2test
