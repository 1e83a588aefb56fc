#pragma once
// Callbacks and frames for the tests of the loop-back transport, the reception notice and the
// receive loop.
#include "Network2/CNetMsg.h"
#include "Network2/IKyNetService.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace net2loop {

// How long a test waits for an event before it fails; never the reason a test passes.
inline constexpr std::chrono::seconds kLoopEventBound{30};

// A raw frame of `size` bytes: marker, size, a class name, then `tag` at offset 44 when it fits.
inline std::vector<uint8_t> LoopFrame(uint32_t size, uint32_t tag = 0) {
    std::vector<uint8_t> frame(size < kNetMsgHeaderSize ? kNetMsgHeaderSize : size, 0);
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            frame[at + i] = uint8_t(v >> (8 * i));
    };
    put(0, kNetMsgMarker);
    put(4, size);
    const char name[] = ".?AVCTestLoopMsg@@";
    std::copy(name, name + sizeof(name), frame.begin() + kNetMsgNameOffset);
    if (frame.size() >= kNetMsgHeaderSize + 4) put(kNetMsgHeaderSize, tag);
    return frame;
}

// Records events as text ("created 1", "destroyed 16777215"); sets `*destroyedFlag` when freed.
struct LoopSystem : IKyNetSystem {
    explicit LoopSystem(std::vector<std::string>* events = nullptr, bool* destroyedFlag = nullptr)
        : log(events), freed(destroyedFlag) {}
    ~LoopSystem() override {
        if (freed) *freed = true;
    }
    void PlayerCreated(uint32_t id) override { Add("created ", id); }
    void PlayerDestroyed(uint32_t id) override { Add("destroyed ", id); }
    void Add(const char* what, uint32_t id) {
        if (log) log->push_back(what + std::to_string(id));
    }
    std::vector<std::string>* log;
    bool* freed;
};

// Counts notices; sets `*destroyedFlag` when freed.
struct LoopReception : IKyNetReception {
    explicit LoopReception(std::atomic<int>* counter = nullptr, bool* destroyedFlag = nullptr)
        : count(counter), freed(destroyedFlag) {}
    ~LoopReception() override {
        if (freed) *freed = true;
    }
    void OnReceive() override {
        if (count) ++*count;
    }
    std::atomic<int>* count;
    bool* freed;
};

struct LoopTraffic : IKyNetTraffic {
    explicit LoopTraffic(std::vector<std::string>* events, bool* destroyedFlag = nullptr)
        : log(events), freed(destroyedFlag) {}
    ~LoopTraffic() override {
        if (freed) *freed = true;
    }
    void Sent(uint32_t to, uint32_t word, uint32_t size) override {
        log->push_back("sent " + std::to_string(to) + " " + std::to_string(word) + " " +
                       std::to_string(size));
    }
    void Received(uint32_t from, uint32_t word, uint32_t size) override {
        log->push_back("received " + std::to_string(from) + " " + std::to_string(word) + " " +
                       std::to_string(size));
    }
    std::vector<std::string>* log;
    bool* freed;
};

} // namespace net2loop
