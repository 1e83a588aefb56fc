#pragma once
// A relay for the network tests: it listens on a front address and port, forwards each TCP stream
// to a target port on 127.0.0.1 and back, and can also forward the listing datagrams of a UDP port.
// Put in front of a host bound to 127.0.0.1 with the front address 127.0.0.2 and the host's own
// ports, it sits between a client and the host without either knowing: the client lists at the
// front, the replies come from the front, and the client connects there.
//
// What it does to the traffic, chosen at start: every byte forwarded as its own write (a peer must
// reassemble frames from any split); every byte of both directions recorded; each whole stream
// frame (8-byte header FF FF <kind> 00, uint32 size) from the client side handed to a rewrite
// function before it goes on. One thread per direction, blocking sockets: small and plain.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace net2test {

struct NetRelayOptions {
    std::string frontAddress = "127.0.0.1";
    uint16_t frontPort = 0;     // 0: a free one
    uint16_t targetPort = 0;    // on 127.0.0.1
    uint16_t udpFrontPort = 0;  // 0: no datagram forwarding
    uint16_t udpTargetPort = 0; // on 127.0.0.1
    bool oneByteWrites = false;
    bool record = false;
    // Called for each frame from the client side (when set); it may change the frame's bytes.
    std::function<void(std::vector<uint8_t>& frame)> rewriteToTarget;
};

class NetRelay {
public:
    explicit NetRelay(NetRelayOptions options);
    ~NetRelay();
    NetRelay(const NetRelay&) = delete;
    NetRelay& operator=(const NetRelay&) = delete;

    bool Ok() const { return m_listen >= 0; }
    uint16_t Port() const { return m_port; }
    // Every byte that passed so far, both directions (when recording).
    std::vector<uint8_t> Recorded();
    // Streams accepted so far.
    int Accepted() const { return m_accepted.load(); }

private:
    void AcceptLoop();
    void Pump(int from, int to, bool toTarget);
    void DatagramLoop();
    bool Forward(int to, const uint8_t* data, size_t n);

    NetRelayOptions m_options;
    int m_listen = -1;
    int m_udp = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_accepted{0};
    std::mutex m_mutex; // guards m_sockets, m_pumps and m_recorded
    std::vector<int> m_sockets;
    std::vector<std::thread> m_pumps;
    std::vector<uint8_t> m_recorded;
    std::thread m_acceptThread;
    std::thread m_udpThread;
};

// Bytes of `part` anywhere in `bytes`.
bool NetBytesContain(const std::vector<uint8_t>& bytes, const std::string& part);

} // namespace net2test
