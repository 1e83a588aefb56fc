#pragma once
// Helpers of the network transport's tests: services on 127.0.0.1 with free ports, a recording
// log, and an inbox that a player's callbacks fill and a test waits on.
#include "KyFile/CLogFile.h"
#include "Network2/IKyNetService.h"
#include "Network2/KyNetFactory.h"
#include "PlatformNet/KyNetStream.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace dplaytest {

extern const KyNetGuid kApplication;

// A log that keeps its lines in memory.
class RecordingLog : public CLogFile {
public:
    RecordingLog() : CLogFile("") {}
    void Write(const char* line) override;
    std::vector<std::string> Lines();
    bool Contains(const std::string& line);
    bool AnyContains(const std::string& part);

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// What reached one player: system events, game messages, errors. Its callbacks (System(),
// Reception()) forward here, so it outlives the player that owns them.
class Inbox {
public:
    struct Game {
        uint32_t sender;
        std::vector<uint8_t> bytes;
    };
    std::unique_ptr<IKyNetSystem> System();
    std::unique_ptr<IKyNetReception> Reception();

    // Takes everything waiting for `player` into the inbox, then waits for a notice, until `done`
    // holds (checked after each drain). False when it never does within the test bound.
    bool WaitFor(IKyNetPlayer* player, const std::function<bool()>& done);
    void Drain(IKyNetPlayer* player);

    std::vector<uint32_t> created, destroyed;
    std::vector<Game> games;
    int errors = 0;

    void Notify();
    void AddCreated(uint32_t id);
    void AddDestroyed(uint32_t id);

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<uint32_t> pendingCreated_, pendingDestroyed_;
    bool notified_ = false;
};

// Handlers for a raw connection whose close by the other side a test waits for.
class CloseWatch {
public:
    ky::KyNetHandlers Handlers();
    // False when no close came within the test bound.
    bool WaitClosed();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool closed_ = false;
};

// Settings for a test service: 127.0.0.1, free ports, a listing window of `windowMs`, the cheapest
// join proof.
KyNetTransportSettings LocalSettings(uint16_t listingPort = 0, int windowMs = 1500);
std::unique_ptr<IKyNetService> MakeService(CLogFile* log, const KyNetTransportSettings& settings);
// A framed message of `size` bytes (name ".?AVCTestMsg@@"), `seq` at offset 44 and a pattern after.
std::vector<uint8_t> MakeMsg(uint32_t size, uint32_t seq);
uint32_t MsgSeq(const std::vector<uint8_t>& bytes);
bool MsgIntact(const std::vector<uint8_t>& bytes);

} // namespace dplaytest
