#include "PlatformNet/KyNetStream.h"

#include "PlatformNet/KyNetFrame.h"
#include "PlatformNet/impl/KyNetIoImpl.h"

#include <asio.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <iterator>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace ky {

namespace {

using StreamTcp = asio::ip::tcp;
using StreamClock = std::chrono::steady_clock;

std::atomic<std::uint64_t> gStreamNextId{1};

void StreamSetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

std::string StreamEndpointText(const StreamTcp::endpoint& e) {
    return e.address().to_string() + ":" + std::to_string(e.port());
}

} // namespace

class KyNetStreamConnection final : public KyNetConnection,
                                    public std::enable_shared_from_this<KyNetStreamConnection> {
public:
    KyNetStreamConnection(std::shared_ptr<KyNetIo::Impl> owner, StreamTcp::socket socket,
                          std::shared_ptr<const KyNetHandlers> handlers)
        : owner_(std::move(owner)), socket_(std::move(socket)), timer_(owner_->io),
          handlers_(std::move(handlers)), id_(gStreamNextId++),
          readBuffer_(new std::uint8_t[kStreamReadSize]) {
        asio::error_code ec;
        auto peer = socket_.remote_endpoint(ec);
        peer_ = ec ? std::string("?") : StreamEndpointText(peer);
        socket_.set_option(StreamTcp::no_delay(true), ec);
    }

    std::uint64_t Id() const override { return id_; }
    std::string PeerAddress() const override { return peer_; }

    bool IsOpen() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return open_;
    }

    using KyNetConnection::Send;
    bool Send(std::initializer_list<KyNetFrameRef> frames) override {
        std::size_t total = 0;
        for (const KyNetFrameRef& f : frames) {
            if (!KyNetIsDataFrame(f.data, f.length)) return false;
            total += f.length;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        if (!open_) return false;
        if (queued_ + total > owner_->options.sendQueueLimit) {
            lock.unlock();
            PostClose(KyNetCloseReason::SendQueueFull);
            return false;
        }
        std::size_t written = 0;
        if (total >= kDirectSendSize && !writing_ && blocks_.empty()) written = WriteNowLocked(frames);
        for (const KyNetFrameRef& f : frames) {
            if (written >= f.length) {
                written -= f.length;
                continue;
            }
            EnqueueLocked(f.data + written, f.length - written);
            written = 0;
        }
        return true;
    }

    void SetFrameLimit(std::uint32_t bytes) override { assembler_->SetFrameLimit(bytes); }

    void Close() override { PostClose(KyNetCloseReason::Local); }

    // Once made, before anyone else sees the connection.
    void Init() {
        // The pool tells of a drained owner from the owner's thread: reading resumes on this one.
        std::weak_ptr<KyNetStreamConnection> weak = shared_from_this();
        pool_ = std::make_shared<KyNetFramePool>(owner_->options.receiveQueueLimit, [weak] {
            if (auto self = weak.lock()) self->PostResume();
        });
        assembler_ = std::make_unique<KyNetFrameAssembler>(pool_);
        assembler_->SetFrameLimit(handlers_->frameLimit);
    }

    // On the network thread: tells of the connection and starts reading and the keep-alive.
    void Start() {
        lastReceive_ = lastSend_ = StreamClock::now();
        if (handlers_->onConnect) handlers_->onConnect(shared_from_this());
        if (closed_) return;
        Read();
        ArmTimer();
    }

    // On the network thread.
    void CloseOnThread(KyNetCloseReason reason) {
        if (closed_) return;
        closed_ = true;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = false;
            // Blocks being written stay until their write ends.
            while (blocks_.size() > inFlight_)
                blocks_.pop_back();
            spare_.clear();
            queued_ = 0;
        }
        asio::error_code ec;
        socket_.shutdown(StreamTcp::socket::shutdown_both, ec);
        socket_.close(ec);
        timer_.cancel();
        auto self = shared_from_this();
        {
            std::lock_guard<std::mutex> lock(owner_->mutex);
            owner_->live.erase(id_);
        }
        if (handlers_->onClose) handlers_->onClose(self, reason);
    }

private:
    // Sent bytes are copied into blocks of this size, reused once written, so that small frames
    // share a block and a write, and no send allocates once the connection runs.
    static constexpr std::size_t kSendBlockSize = 64 * 1024;
    // Blocks kept for reuse after a burst, and while the connection idles.
    static constexpr std::size_t kSpareSendBlocks = 64;
    static constexpr std::size_t kIdleSendBlocks = 4;
    static constexpr std::size_t kWriteBlocks = 64; // blocks per gather write
    static constexpr std::size_t kStreamReadSize = 64 * 1024;
    // Sends from this size on try the socket first: copying them to the queue and waking the network
    // thread would cost more than the write. Smaller ones gather in the queue.
    static constexpr std::size_t kDirectSendSize = 8 * 1024;

    struct SendBlock {
        std::unique_ptr<std::uint8_t[]> bytes;
        std::size_t size = 0;
    };

    void PostClose(KyNetCloseReason reason) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!open_) return;
        }
        asio::post(owner_->io, [self = shared_from_this(), reason] { self->CloseOnThread(reason); });
    }

    // Any thread: the owner freed frames, reading may go on (posted while open, so it runs).
    void PostResume() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!open_) return;
        asio::post(owner_->io, [self = shared_from_this()] { self->Resume(); });
    }

    void Resume() {
        if (closed_ || !readStopped_) return;
        readStopped_ = false;
        lastReceive_ = StreamClock::now();
        Read();
    }

    // Writes what the socket takes without waiting, with nothing queued before it; the bytes written.
    // An error writes nothing: the queued write then meets it on the network thread.
    std::size_t WriteNowLocked(std::initializer_list<KyNetFrameRef> frames) {
        iovec parts[4];
        if (frames.size() > std::size(parts)) return 0;
        std::size_t count = 0;
        for (const KyNetFrameRef& f : frames)
            parts[count++] = iovec{const_cast<std::uint8_t*>(f.data), f.length};
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = count;
        const ssize_t n = ::sendmsg(socket_.native_handle(), &message, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n <= 0) return 0;
        directSend_ = StreamClock::now();
        return std::size_t(n);
    }

    void EnqueueLocked(const std::uint8_t* bytes, std::size_t length) {
        queued_ += length;
        while (length > 0) {
            // A block being written is never appended to.
            if (blocks_.size() == inFlight_ || blocks_.back().size == kSendBlockSize) {
                SendBlock block;
                if (!spare_.empty()) {
                    block.bytes = std::move(spare_.back());
                    spare_.pop_back();
                } else {
                    block.bytes.reset(new std::uint8_t[kSendBlockSize]);
                }
                blocks_.push_back(std::move(block));
            }
            SendBlock& last = blocks_.back();
            const std::size_t take = std::min(length, kSendBlockSize - last.size);
            std::memcpy(last.bytes.get() + last.size, bytes, take);
            last.size += take;
            bytes += take;
            length -= take;
        }
        if (!writing_) {
            writing_ = true;
            asio::post(owner_->io, [self = shared_from_this()] { self->Write(); });
        }
    }

    // On the network thread: writes the queued blocks as one gather write.
    void Write() {
        if (closed_) return;
        std::vector<asio::const_buffer> buffers;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (blocks_.empty()) {
                writing_ = false;
                return;
            }
            inFlight_ = std::min(blocks_.size(), kWriteBlocks);
            buffers.reserve(inFlight_);
            for (std::size_t i = 0; i < inFlight_; ++i)
                buffers.push_back(asio::buffer(blocks_[i].bytes.get(), blocks_[i].size));
        }
        asio::async_write(socket_, buffers,
                          [self = shared_from_this()](const asio::error_code& ec, std::size_t) {
                              if (self->closed_) return;
                              if (ec) {
                                  self->CloseOnThread(KyNetCloseReason::Error);
                                  return;
                              }
                              {
                                  std::lock_guard<std::mutex> lock(self->mutex_);
                                  std::size_t done = 0;
                                  for (; self->inFlight_ > 0; --self->inFlight_) {
                                      SendBlock& b = self->blocks_.front();
                                      done += b.size;
                                      if (self->spare_.size() < kSpareSendBlocks)
                                          self->spare_.push_back(std::move(b.bytes));
                                      self->blocks_.pop_front();
                                  }
                                  self->queued_ -= std::min(done, self->queued_);
                              }
                              self->lastSend_ = StreamClock::now();
                              self->Write();
                          });
    }

    void Read() {
        socket_.async_read_some(
            asio::buffer(readBuffer_.get(), kStreamReadSize),
            [self = shared_from_this()](const asio::error_code& ec, std::size_t n) {
                if (self->closed_) return;
                if (ec) {
                    self->CloseOnThread(ec == asio::error::eof ? KyNetCloseReason::PeerClosed
                                                               : KyNetCloseReason::Error);
                    return;
                }
                self->lastReceive_ = StreamClock::now();
                bool handed = false;
                bool ok = self->assembler_->Feed(
                    self->readBuffer_.get(), n,
                    [&self, &handed](KyNetFrameKind kind, KyNetFrameBuffer&& frame) {
                        if (kind == KyNetFrameKind::Data && !self->closed_ && self->handlers_->onFrame) {
                            handed = true;
                            self->handlers_->onFrame(self, std::move(frame));
                        }
                    });
                // Before a bad frame's close, so that the frames before it are told of as a whole.
                if (handed && !self->closed_ && self->handlers_->onFramesEnd)
                    self->handlers_->onFramesEnd(self);
                if (!ok) {
                    self->CloseOnThread(self->assembler_->Fault() == KyNetFrameFault::TooLarge
                                            ? KyNetCloseReason::FrameTooLarge
                                            : KyNetCloseReason::BadFrame);
                    return;
                }
                if (self->closed_) return;
                // The owner holds as much as it may: the next read waits until it frees some.
                if (self->pool_->StopIfFull()) {
                    self->readStopped_ = true;
                    return;
                }
                self->Read();
            });
    }

    void ArmTimer() {
        const int period = std::max(1, owner_->options.keepAlivePeriodMs);
        const int timeout = std::max(1, owner_->options.keepAliveTimeoutMs);
        timer_.expires_after(std::chrono::milliseconds(std::max(1, std::min(period, timeout / 2))));
        timer_.async_wait([self = shared_from_this(), period, timeout](const asio::error_code& ec) {
            if (ec || self->closed_) return;
            auto now = StreamClock::now();
            // While reading waits for the owner, the peer's bytes wait unread: that is no silence.
            if (!self->readStopped_ && now - self->lastReceive_ >= std::chrono::milliseconds(timeout)) {
                self->CloseOnThread(KyNetCloseReason::KeepAliveTimeout);
                return;
            }
            if (now - self->lastSend_ >= std::chrono::milliseconds(period)) {
                std::lock_guard<std::mutex> lock(self->mutex_);
                if (self->spare_.size() > kIdleSendBlocks) self->spare_.resize(kIdleSendBlocks);
                if (!self->writing_ && now - self->directSend_ >= std::chrono::milliseconds(period)) {
                    // The keep-alive is not counted against the queue limit: it is sent only when
                    // nothing else is waiting.
                    const auto keepAlive = KyNetMakeKeepAlive();
                    self->EnqueueLocked(keepAlive.data(), keepAlive.size());
                    self->lastSend_ = now;
                }
            }
            self->ArmTimer();
        });
    }

    std::shared_ptr<KyNetIo::Impl> owner_;
    StreamTcp::socket socket_;
    asio::steady_timer timer_;
    std::shared_ptr<const KyNetHandlers> handlers_;
    std::uint64_t id_;
    std::string peer_;

    // Guards open_, blocks_, inFlight_, spare_, queued_, writing_, directSend_, and writes to the
    // socket from other threads (the socket closes only once open_ is false).
    mutable std::mutex mutex_;
    bool open_ = true;
    StreamClock::time_point directSend_{}; // the last write from a sender's thread
    std::deque<SendBlock> blocks_;         // queued bytes; the first inFlight_ are being written
    std::size_t inFlight_ = 0;
    std::vector<std::unique_ptr<std::uint8_t[]>> spare_;
    std::size_t queued_ = 0; // queued and in-flight bytes
    bool writing_ = false;

    // Network thread only (the pool and the assembler are made by Init).
    bool closed_ = false;
    bool readStopped_ = false; // reading waits for the owner to free frames
    std::unique_ptr<std::uint8_t[]> readBuffer_;
    std::shared_ptr<KyNetFramePool> pool_;
    std::unique_ptr<KyNetFrameAssembler> assembler_;
    StreamClock::time_point lastReceive_{};
    StreamClock::time_point lastSend_{};
};

namespace {

// Descriptors a listener holds in reserve and gives back while it cannot accept, so that a process
// out of them keeps a few for what must still open one (a crash report, a sanitizer's own checks).
constexpr std::size_t kStreamSpareDescriptors = 4;

} // namespace

struct KyNetStreamAcceptor {
    KyNetStreamAcceptor(std::shared_ptr<KyNetIo::Impl> o, std::shared_ptr<const KyNetHandlers> h)
        : owner(std::move(o)), acceptor(owner->io), retry(owner->io), handlers(std::move(h)) {}
    ~KyNetStreamAcceptor() { ReleaseSpare(); }
    std::shared_ptr<KyNetIo::Impl> owner;
    StreamTcp::acceptor acceptor;
    asio::steady_timer retry; // the pause after a failed accept
    bool failing = false;     // since the last accepted connection (network thread only)
    std::vector<int> spare;   // the reserve, held while accepting (network thread only)
    std::shared_ptr<const KyNetHandlers> handlers;

    // False, holding none, when the process has not that many left.
    bool TakeSpare() {
        while (spare.size() < kStreamSpareDescriptors) {
            int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                ReleaseSpare();
                return false;
            }
            spare.push_back(fd);
        }
        return true;
    }
    void ReleaseSpare() {
        for (int fd : spare)
            ::close(fd);
        spare.clear();
    }
    // On the network thread.
    void Close() {
        asio::error_code ec;
        acceptor.close(ec);
        retry.cancel();
        ReleaseSpare();
    }
};

namespace {

// Registers and starts a connection on the network thread; null once the layer is stopping.
std::shared_ptr<KyNetStreamConnection> StreamAdopt(const std::shared_ptr<KyNetIo::Impl>& impl,
                                                   StreamTcp::socket socket,
                                                   const std::shared_ptr<const KyNetHandlers>& handlers) {
    auto conn = std::make_shared<KyNetStreamConnection>(impl, std::move(socket), handlers);
    conn->Init();
    {
        std::lock_guard<std::mutex> lock(impl->mutex);
        if (impl->stopping) return nullptr;
        impl->live.emplace(conn->Id(), conn);
    }
    asio::post(impl->io, [conn] { conn->Start(); });
    return conn;
}

void StreamAcceptLater(const std::shared_ptr<KyNetStreamAcceptor>& state);

void StreamAccept(const std::shared_ptr<KyNetStreamAcceptor>& state) {
    state->acceptor.async_accept([state](const asio::error_code& ec, StreamTcp::socket socket) {
        if (ec == asio::error::operation_aborted || !state->acceptor.is_open()) return;
        if (!ec) {
            state->failing = false;
            StreamAdopt(state->owner, std::move(socket), state->handlers);
            StreamAccept(state);
            return;
        }
        // The connection stays queued (out of descriptors or memory): the reserve goes back, the
        // owner hears once, and accepting starts again later.
        state->ReleaseSpare();
        if (!state->failing && state->handlers->onAcceptPaused) state->handlers->onAcceptPaused(ec.message());
        state->failing = true;
        StreamAcceptLater(state);
    });
}

void StreamAcceptLater(const std::shared_ptr<KyNetStreamAcceptor>& state) {
    state->retry.expires_after(std::chrono::milliseconds(kKyNetAcceptRetryMs));
    state->retry.async_wait([state](const asio::error_code& e) {
        if (e || !state->acceptor.is_open()) return;
        // Accepting again only with the reserve back in hand.
        if (state->TakeSpare())
            StreamAccept(state);
        else
            StreamAcceptLater(state);
    });
}

class StreamListener final : public KyNetListener {
public:
    StreamListener(std::shared_ptr<KyNetStreamAcceptor> state, std::uint16_t port)
        : state_(std::move(state)), port_(port) {}
    ~StreamListener() override {
        auto impl = state_->owner;
        std::lock_guard<std::mutex> lock(impl->mutex);
        if (impl->stopping) return; // already closed by the layer
        asio::post(impl->io, [state = state_] { state->Close(); });
    }
    std::uint16_t Port() const override { return port_; }

private:
    std::shared_ptr<KyNetStreamAcceptor> state_;
    std::uint16_t port_;
};

} // namespace

const char* KyNetCloseReasonName(KyNetCloseReason reason) {
    switch (reason) {
    case KyNetCloseReason::Local:
        return "closed";
    case KyNetCloseReason::PeerClosed:
        return "closed by the peer";
    case KyNetCloseReason::Error:
        return "connection error";
    case KyNetCloseReason::BadFrame:
        return "bad frame";
    case KyNetCloseReason::KeepAliveTimeout:
        return "keep-alive time-out";
    case KyNetCloseReason::SendQueueFull:
        return "send queue full";
    case KyNetCloseReason::FrameTooLarge:
        return "frame too large";
    }
    return "?";
}

KyNetIo::KyNetIo(KyNetOptions options) : impl_(std::make_shared<Impl>(options)) {
    impl_->thread = std::thread([impl = impl_.get()] { impl->io.run(); });
}

KyNetIo::~KyNetIo() {
    asio::post(impl_->io, [impl = impl_] {
        std::vector<std::shared_ptr<KyNetStreamConnection>> conns;
        std::vector<std::shared_ptr<KyNetStreamAcceptor>> acceptors;
        std::vector<std::function<void()>> closers;
        {
            std::lock_guard<std::mutex> lock(impl->mutex);
            impl->stopping = true;
            for (auto& [id, c] : impl->live)
                conns.push_back(c);
            for (auto& w : impl->acceptors)
                if (auto a = w.lock()) acceptors.push_back(a);
            impl->acceptors.clear();
            closers.swap(impl->closers);
        }
        for (auto& f : closers)
            f();
        for (auto& a : acceptors)
            a->Close();
        for (auto& c : conns)
            c->CloseOnThread(KyNetCloseReason::Local);
    });
    impl_->work.reset();
    impl_->thread.join();
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->live.clear();
}

const KyNetOptions& KyNetIo::Options() const {
    return impl_->options;
}

std::unique_ptr<KyNetListener> KyNetIo::Listen(const std::string& bindAddress, std::uint16_t port,
                                               KyNetHandlers handlers, std::string* error) {
    auto state = std::make_shared<KyNetStreamAcceptor>(
        impl_, std::make_shared<const KyNetHandlers>(std::move(handlers)));
    asio::error_code ec;
    auto address = asio::ip::make_address(bindAddress, ec);
    if (ec) {
        StreamSetError(error, "bad address '" + bindAddress + "'");
        return nullptr;
    }
    StreamTcp::endpoint endpoint(address, port);
    auto& a = state->acceptor;
    a.open(endpoint.protocol(), ec);
    if (!ec) a.set_option(StreamTcp::acceptor::reuse_address(true), ec);
    if (!ec) a.bind(endpoint, ec);
    if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        StreamSetError(error, ec.message());
        return nullptr;
    }
    std::uint16_t bound = a.local_endpoint(ec).port();
    state->TakeSpare(); // short of descriptors already: the first failed accept tells
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->acceptors.push_back(state);
    }
    asio::post(impl_->io, [state] { StreamAccept(state); });
    return std::make_unique<StreamListener>(state, bound);
}

KyNetConnectionPtr KyNetIo::Connect(const std::string& host, std::uint16_t port, KyNetHandlers handlers,
                                    int timeoutMs, std::string* error) {
    // Connects on a private context on the caller's thread, so that it may be called on any thread,
    // the network thread included; the socket then moves to the layer.
    asio::io_context ctx;
    StreamTcp::resolver resolver(ctx);
    asio::error_code ec;
    auto results = resolver.resolve(host, std::to_string(port), ec);
    if (ec) {
        StreamSetError(error, "cannot resolve '" + host + "': " + ec.message());
        return nullptr;
    }
    StreamTcp::socket socket(ctx);
    asio::steady_timer timer(ctx);
    asio::error_code result = asio::error::timed_out;
    bool finished = false;
    asio::async_connect(socket, results, [&](const asio::error_code& e, const StreamTcp::endpoint&) {
        finished = true;
        result = e;
        timer.cancel();
    });
    timer.expires_after(std::chrono::milliseconds(std::max(1, timeoutMs)));
    timer.async_wait([&](const asio::error_code& e) {
        if (!e && !finished) socket.cancel(ec);
    });
    ctx.run();
    if (!finished || result) {
        StreamSetError(error, result == asio::error::operation_aborted ? std::string("connection timed out")
                                                                       : result.message());
        return nullptr;
    }
    auto protocol = socket.local_endpoint(ec).protocol();
    auto fd = socket.release(ec);
    if (ec) {
        StreamSetError(error, ec.message());
        return nullptr;
    }
    StreamTcp::socket moved(impl_->io);
    moved.assign(protocol, fd, ec);
    if (ec) {
        ::close(fd);
        StreamSetError(error, ec.message());
        return nullptr;
    }
    auto conn =
        StreamAdopt(impl_, std::move(moved), std::make_shared<const KyNetHandlers>(std::move(handlers)));
    if (!conn) StreamSetError(error, "the network layer is stopping");
    return conn;
}

} // namespace ky
