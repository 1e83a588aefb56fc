#pragma once
// The inside of KyNetIo, shared by the stream and the listing sources.
#include "PlatformNet/KyNetStream.h"

#include <asio.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace ky {

class KyNetStreamConnection;
struct KyNetStreamAcceptor;

struct KyNetIo::Impl {
    explicit Impl(KyNetOptions o) : options(o) {}

    KyNetOptions options;
    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
    std::thread thread;

    std::mutex mutex; // guards the members below
    bool stopping = false;
    std::unordered_map<std::uint64_t, std::shared_ptr<KyNetStreamConnection>> live;
    std::vector<std::weak_ptr<KyNetStreamAcceptor>> acceptors;
    // Run on the network thread when the layer stops (listing sockets close through these).
    std::vector<std::function<void()>> closers;
};

class KyNetIoAccess {
public:
    static const std::shared_ptr<KyNetIo::Impl>& Of(KyNetIo& io) { return io.impl_; }
};

} // namespace ky
