/*
 * Builds test frames that can be checked from their own bytes, records connection events, and
 * drives a plain TCP socket against the layer. Recorder's handlers store each event under one
 * mutex and signal a condition variable, on which the Wait methods sleep in the test thread.
 * RawPeer moves bytes with blocking calls, so a test decides exactly how a stream is cut.
 */
#include "NetFixture.h"

#include "TestSupport/KyTestWait.h"

#include <chrono>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kynettest {

// The size goes out low byte first: 0x80000 becomes 0, 0, 8, 0. Nothing is checked, so tests can
// build invalid headers too.
std::vector<std::uint8_t> Header(std::uint8_t kind, std::uint32_t size) {
    return {0xFF,
            0xFF,
            kind,
            0,
            std::uint8_t(size),
            std::uint8_t(size >> 8),
            std::uint8_t(size >> 16),
            std::uint8_t(size >> 24)};
}

// Needs a size of at least 12, since the sequence number fills bytes 8 to 11. The pattern depends
// on position and sequence, so shifted or mixed bytes show: byte 12 of frame 7 is 12 * 31 + 7 =
// 379, stored as 123.
std::vector<std::uint8_t> MakeFrame(std::uint32_t size, std::uint32_t seq) {
    std::vector<std::uint8_t> f = Header(0, size);
    f.resize(size);
    for (int i = 0; i < 4; ++i)
        f[8 + i] = std::uint8_t(seq >> (8 * i));
    for (std::size_t i = 12; i < size; ++i)
        f[i] = std::uint8_t(i * 31 + seq);
    return f;
}

std::uint32_t FrameSeq(const std::vector<std::uint8_t>& frame) {
    std::uint32_t seq = 0;
    for (int i = 0; i < 4; ++i)
        seq |= std::uint32_t(frame[8 + i]) << (8 * i);
    return seq;
}

bool FrameIntact(const std::vector<std::uint8_t>& frame) {
    // The length test comes first because FrameSeq reads up to byte 11 unchecked.
    return frame.size() >= 44 && frame == MakeFrame(std::uint32_t(frame.size()), FrameSeq(frame));
}

// The handlers capture this, so the Recorder must outlive every connection that uses them.
ky::KyNetHandlers Recorder::Handlers() {
    ky::KyNetHandlers h;
    h.onConnect = [this](const ky::KyNetConnectionPtr& c) {
        std::lock_guard<std::mutex> lock(mutex_);
        connections_.push_back(c);
        changed_.notify_all();
    };
    h.onFrame = [this](const ky::KyNetConnectionPtr& c, ky::KyNetFrameBuffer&& f) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_.count(c->Id())) ++afterClose_;
        frames_[c->Id()].push_back(f.ToVector());
        changed_.notify_all();
    };
    h.onClose = [this](const ky::KyNetConnectionPtr& c, ky::KyNetCloseReason r) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_.count(c->Id())) ++afterClose_;
        closed_[c->Id()] = r;
        changed_.notify_all();
    };
    return h;
}

// The predicate runs with mutex_ held, so it must read the members directly; calling a public
// method that locks would deadlock.
bool Recorder::Wait(const std::function<bool()>& done) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kytest::kEventBound, done);
}

bool Recorder::WaitConnections(std::size_t n) {
    return Wait([&] { return connections_.size() >= n; });
}
bool Recorder::WaitFrames(std::uint64_t id, std::size_t n) {
    return Wait([&] { return frames_[id].size() >= n; });
}
bool Recorder::WaitClosed(std::uint64_t id) {
    return Wait([&] { return closed_.count(id) != 0; });
}
bool Recorder::WaitAnyClosed(std::size_t n) {
    return Wait([&] { return closed_.size() >= n; });
}

std::vector<ky::KyNetConnectionPtr> Recorder::Connections() {
    std::lock_guard<std::mutex> lock(mutex_);
    return connections_;
}
std::vector<std::vector<std::uint8_t>> Recorder::Frames(std::uint64_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_[id];
}
// Throws std::out_of_range if no close was recorded, so wait for the close first.
ky::KyNetCloseReason Recorder::Reason(std::uint64_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    return closed_.at(id);
}
int Recorder::EventsAfterClose() {
    std::lock_guard<std::mutex> lock(mutex_);
    return afterClose_;
}

RawPeer::RawPeer(std::uint16_t port, int receiveBuffer) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) return;
    // Set before connect, because TCP settles its window scale during the handshake.
    if (receiveBuffer > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

RawPeer::~RawPeer() {
    if (fd_ >= 0) ::close(fd_);
}

bool RawPeer::WriteAll(const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return instead of a SIGPIPE that would end the test process.
        ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

bool RawPeer::WriteByteByByte(const std::vector<std::uint8_t>& bytes) {
    for (std::uint8_t b : bytes)
        if (::send(fd_, &b, 1, MSG_NOSIGNAL) != 1) return false;
    return true;
}

bool RawPeer::ReadExact(std::uint8_t* p, std::size_t n) {
    while (n > 0) {
        ssize_t got = ::recv(fd_, p, n, 0);
        if (got <= 0) return false;
        p += got;
        n -= std::size_t(got);
    }
    return true;
}

bool RawPeer::ReadFrame(std::vector<std::uint8_t>& frame) {
    frame.assign(8, 0);
    if (!ReadExact(frame.data(), 8)) return false;
    // The top byte is cast to unsigned before its shift, as shifting a large int value by 24 could
    // reach the sign bit.
    std::uint32_t size = frame[4] | frame[5] << 8 | frame[6] << 16 | std::uint32_t(frame[7]) << 24;
    // Bounding the size before the resize keeps a corrupt header from causing a huge allocation. A
    // size of 8 is a bare header, and the read of zero bytes then succeeds.
    if (size < 8 || size > 0x80000) return false;
    frame.resize(size);
    return ReadExact(frame.data() + 8, size - 8);
}

bool RawPeer::WaitEnd() {
    // The bound only guards a stream that never ends.
    timeval tv{};
    tv.tv_sec = std::chrono::duration_cast<std::chrono::seconds>(kytest::kEventBound).count();
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::uint8_t buf[4096];
    for (;;) {
        ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n == 0) return true;
        // A reset also counts as closed; a receive that times out gives another errno and so
        // false.
        if (n < 0) return errno == ECONNRESET;
    }
}

} // namespace kynettest
