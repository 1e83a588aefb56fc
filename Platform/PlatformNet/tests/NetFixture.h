#pragma once
// Helpers of the network layer's tests: frames with a sequence number, a recorder of the events of
// a KyNetHandlers, and a raw TCP peer that writes and reads bytes as it is told.
#include "PlatformNet/KyNetFrame.h"
#include "PlatformNet/KyNetStream.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace kynettest {

// A data frame of `size` bytes carrying `seq` at offset 8 and a pattern after it.
std::vector<std::uint8_t> MakeFrame(std::uint32_t size, std::uint32_t seq);
std::uint32_t FrameSeq(const std::vector<std::uint8_t>& frame);
// True when `frame` is exactly MakeFrame(frame.size(), FrameSeq(frame)).
bool FrameIntact(const std::vector<std::uint8_t>& frame);

// A frame header of `kind` (byte 2) and `size`.
std::vector<std::uint8_t> Header(std::uint8_t kind, std::uint32_t size);

// Records what a connection's handlers are told; every wait is bounded by kytest::kEventBound.
class Recorder {
public:
    ky::KyNetHandlers Handlers();
    bool WaitConnections(std::size_t n);
    bool WaitFrames(std::uint64_t id, std::size_t n);
    bool WaitClosed(std::uint64_t id);
    bool WaitAnyClosed(std::size_t n);

    std::vector<ky::KyNetConnectionPtr> Connections();
    std::vector<std::vector<std::uint8_t>> Frames(std::uint64_t id);
    ky::KyNetCloseReason Reason(std::uint64_t id);
    // Frames or closes that came for a connection after its close.
    int EventsAfterClose();

private:
    bool Wait(const std::function<bool()>& done);
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<ky::KyNetConnectionPtr> connections_;
    std::map<std::uint64_t, std::vector<std::vector<std::uint8_t>>> frames_;
    std::map<std::uint64_t, ky::KyNetCloseReason> closed_;
    int afterClose_ = 0;
};

// A blocking TCP client of plain sockets.
class RawPeer {
public:
    explicit RawPeer(std::uint16_t port, int receiveBuffer = 0);
    ~RawPeer();
    bool Ok() const { return fd_ >= 0; }
    bool WriteAll(const std::vector<std::uint8_t>& bytes);
    bool WriteByteByByte(const std::vector<std::uint8_t>& bytes);
    // Reads one whole frame (any kind); false at end of stream or on an error.
    bool ReadFrame(std::vector<std::uint8_t>& frame);
    // True once the peer has closed the stream (reading and dropping what still comes).
    bool WaitEnd();

private:
    bool ReadExact(std::uint8_t* p, std::size_t n);
    int fd_ = -1;
};

} // namespace kynettest
