/*
 * Lets a test thread wait for what a transport does on other threads: callbacks set a flag under a
 * lock and signal, and waits end at kytest::kEventBound. Inbox hands a player two adapters that
 * forward to it. A notice wakes WaitFor, which drains the player through Receive, and player
 * events sit in pending lists until Drain publishes them. The public lists are used without the
 * lock, so they belong to the draining thread. MakeMsg and its readers share one layout, so a
 * received message can be checked against a rebuilt one.
 */
#include "NetDPlayFixture.h"

#include "Network2/CNetMsg.h"
#include "Network2/impl/NetDPlayWire.h"
#include "TestSupport/KyTestWait.h"

#include <cstring>

namespace dplaytest {

const KyNetGuid kApplication = {{0x4B, 0x59, 0x32, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};

void RecordingLog::Write(const char* line) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.emplace_back(line);
}

std::vector<std::string> RecordingLog::Lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

bool RecordingLog::Contains(const std::string& line) {
    // Lines() takes the lock and returns a copy, so the search runs unlocked. Holding the mutex
    // here as well would deadlock.
    for (const auto& l : Lines())
        if (l == line) return true;
    return false;
}

bool RecordingLog::AnyContains(const std::string& part) {
    for (const auto& l : Lines())
        if (l.find(part) != std::string::npos) return true;
    return false;
}

ky::KyNetHandlers CloseWatch::Handlers() {
    ky::KyNetHandlers handlers;
    // The handler captures this, so the watch must outlive the connections that use it.
    handlers.onClose = [this](const ky::KyNetConnectionPtr&, ky::KyNetCloseReason) {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    };
    return handlers;
}

bool CloseWatch::WaitClosed() {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate makes a close that came before the wait count, and ignores spurious wakeups.
    return changed_.wait_for(lock, kytest::kEventBound, [&] { return closed_; });
}

namespace {

struct DPlayFixtureSystem : IKyNetSystem {
    explicit DPlayFixtureSystem(Inbox* inbox) : inbox_(inbox) {}
    void PlayerCreated(uint32_t id) override { inbox_->AddCreated(id); }
    void PlayerDestroyed(uint32_t id) override { inbox_->AddDestroyed(id); }
    Inbox* inbox_;
};

struct DPlayFixtureReception : IKyNetReception {
    explicit DPlayFixtureReception(Inbox* inbox) : inbox_(inbox) {}
    void OnReceive() override { inbox_->Notify(); }
    Inbox* inbox_;
};

} // namespace

std::unique_ptr<IKyNetSystem> Inbox::System() {
    return std::make_unique<DPlayFixtureSystem>(this);
}
std::unique_ptr<IKyNetReception> Inbox::Reception() {
    return std::make_unique<DPlayFixtureReception>(this);
}

void Inbox::Notify() {
    std::lock_guard<std::mutex> lock(mutex_);
    notified_ = true;
    changed_.notify_all();
}

// System callbacks come on the thread that calls Receive (the test's); kept apart under the lock
// all the same.
void Inbox::AddCreated(uint32_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    pendingCreated_.push_back(id);
}

void Inbox::AddDestroyed(uint32_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    pendingDestroyed_.push_back(id);
}

void Inbox::Drain(IKyNetPlayer* player) {
    // Receive gets only a pointer, so the buffer must hold the largest message.
    std::vector<uint8_t> buffer(kNetMsgMaxSize);
    for (;;) {
        uint32_t sender = 0;
        const int r = player->Receive(sender, buffer.data());
        if (r == kNetReceiveNothing) break;
        if (r == kNetReceiveGame) {
            // Receive returns a kind, not a length; the length is read from the message itself, at
            // offset 4.
            const uint32_t size = NetMsgReadU32(buffer.data() + 4);
            games.push_back({sender, std::vector<uint8_t>(buffer.begin(), buffer.begin() + size)});
        } else if (r == kNetReceiveError) {
            ++errors;
        }
    }
    // Locked only after the receive loop: Receive can call AddCreated or AddDestroyed on this
    // thread, and they take the same mutex.
    std::lock_guard<std::mutex> lock(mutex_);
    created.insert(created.end(), pendingCreated_.begin(), pendingCreated_.end());
    destroyed.insert(destroyed.end(), pendingDestroyed_.begin(), pendingDestroyed_.end());
    pendingCreated_.clear();
    pendingDestroyed_.clear();
}

bool Inbox::WaitFor(IKyNetPlayer* player, const std::function<bool()>& done) {
    // One deadline covers all rounds, so a stream of notices can't extend the wait.
    const auto until = std::chrono::steady_clock::now() + kytest::kEventBound;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Cleared before the drain. A notice that arrives during it sets the flag again and
            // the wait returns at once; clearing afterwards would lose it.
            notified_ = false;
        }
        Drain(player);
        if (done()) return true;
        std::unique_lock<std::mutex> lock(mutex_);
        if (!changed_.wait_until(lock, until, [this] { return notified_; })) return false;
    }
}

KyNetTransportSettings LocalSettings(uint16_t listingPort, int windowMs) {
    KyNetTransportSettings s;
    s.bindAddress = "127.0.0.1";
    s.sessionPort = 0;
    s.listingPort = listingPort;
    s.listingWindowMs = windowMs;
    s.proofCostLog2 = netdplay::kKdfMinCostLog2; // the least a joining side accepts: joins stay fast
    return s;
}

std::unique_ptr<IKyNetService> MakeService(CLogFile* log, const KyNetTransportSettings& settings) {
    std::vector<DPConnectionInfo> connections;
    std::unique_ptr<IKyNetService> service;
    if (!CKyNetFactoryDPlay::EnumConnections(connections, true) || connections.size() != 1) return nullptr;
    CKyNetFactoryDPlay::CreateService(service, connections[0], log, settings);
    return service;
}

// The size must be at least 22, the end of the 14-byte name at offset 8. The size is stored low
// byte first: 300 gives 2C 01 00 00. The pattern starts at offset 48; with seq 5 its first byte is
// 48 * 7 + 5 = 341, cut to 85.
std::vector<uint8_t> MakeMsg(uint32_t size, uint32_t seq) {
    std::vector<uint8_t> m(size, 0);
    m[0] = 0xFF;
    m[1] = 0xFF;
    for (int i = 0; i < 4; ++i)
        m[4 + i] = uint8_t(size >> (8 * i));
    std::memcpy(m.data() + 8, ".?AVCTestMsg@@", 14);
    if (size >= 48)
        for (int i = 0; i < 4; ++i)
            m[44 + i] = uint8_t(seq >> (8 * i));
    for (uint32_t i = 48; i < size; ++i)
        m[i] = uint8_t(i * 7 + seq);
    return m;
}

// Gives 0 for a message too short to hold a sequence number, the same as for a real 0.
uint32_t MsgSeq(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= 48 ? NetMsgReadU32(bytes.data() + 44) : 0;
}

// Rebuilds the message from its own size and sequence number and compares every byte; one under 48
// bytes never counts as intact.
bool MsgIntact(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= 48 && MakeMsg(uint32_t(bytes.size()), MsgSeq(bytes)) == bytes;
}

} // namespace dplaytest
