#pragma once
// TCP streams of frames (KyNetFrame.h) between a host and its clients, with the layer's own thread.
//
// A KyNetIo owns one thread, "the network thread"; every callback of its listeners and connections
// (connect, frame, close) runs on that thread, one at a time, so a callback must not block for long
// and must not destroy its KyNetIo. Whatever the callbacks use must outlive the KyNetIo: its
// destructor still tells of the connections it closes. Send, Close, Listen and Connect may be called from any
// thread.
//
// Sends are guaranteed and ordered and never block: a frame goes to the connection's send queue
// and is written by the network thread; a large one with nothing queued before it goes straight to
// the socket from the sender's thread, as far as the socket takes it without waiting. A peer that stops
// reading fills the queue; once the queued bytes would pass KyNetOptions::sendQueueLimit the send fails and
// the connection is closed (reason SendQueueFull), so a stuck peer costs bounded memory and the sender learns
// of it. Receiving is bounded the same way: the frames a connection has handed on and that are still alive
// (KyNetFrameBuffer) are its held bytes; once they reach KyNetOptions::receiveQueueLimit the
// connection reads no more until the owner frees enough of them, so TCP slows the peer down and
// nothing is dropped. A connection accepts frames up to its frame limit (KyNetHandlers::frameLimit,
// then SetFrameLimit); a larger one closes it (reason FrameTooLarge).
// Each connection sends a keep-alive frame after every keepAlivePeriodMs without other sends, and
// is closed (reason KeepAliveTimeout) when nothing has arrived for keepAliveTimeoutMs, so a silent
// or stopped peer is noticed (while it does not read for its owner, a connection waits without that
// time-out).
//
// Sessions (players, ids, passwords, system messages) are the business of the layer above: this
// one only moves data frames and tells of connections opening and closing.
#include "PlatformNet/KyNetFrame.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace ky {

// Defaults: the session port of a host, and the port its listing answers on.
inline constexpr std::uint16_t kKyNetDefaultSessionPort = 28850;
inline constexpr std::uint16_t kKyNetDefaultListingPort = 28851;

struct KyNetOptions {
    int keepAlivePeriodMs = 1000;
    int keepAliveTimeoutMs = 5000;
    std::size_t sendQueueLimit = 32u << 20;   // bytes queued per connection
    std::size_t receiveQueueLimit = 4u << 20; // bytes held per connection (see above)
};

enum class KyNetCloseReason {
    Local,            // Close(), or the KyNetIo ends
    PeerClosed,       // the peer closed the stream
    Error,            // a socket error
    BadFrame,         // a header with another marker, or a size out of bounds
    KeepAliveTimeout, // nothing arrived within the keep-alive time-out
    SendQueueFull,    // the peer does not read: the send queue passed its limit
    FrameTooLarge,    // a frame above the connection's frame limit
};

const char* KyNetCloseReasonName(KyNetCloseReason reason);

// A frame to send, borrowed for the call.
struct KyNetFrameRef {
    const std::uint8_t* data;
    std::size_t length;
};

class KyNetConnection {
public:
    virtual ~KyNetConnection() = default;
    // Unique within the process, never 0.
    virtual std::uint64_t Id() const = 0;
    // The peer's address and port, "a.b.c.d:port".
    virtual std::string PeerAddress() const = 0;
    // Sends whole data frames (header included, KyNetIsDataFrame), in order, one after the other;
    // what is not written at once is copied to the queue. False, with nothing sent, when one is not
    // a data frame or the connection is closed; false, and the connection closed, when the queue
    // would pass its limit.
    virtual bool Send(std::initializer_list<KyNetFrameRef> frames) = 0;
    bool Send(const std::uint8_t* frame, std::size_t length) { return Send({KyNetFrameRef{frame, length}}); }
    bool Send(const std::vector<std::uint8_t>& frame) { return Send(frame.data(), frame.size()); }
    bool Send(const KyNetFrameBuffer& frame) { return Send(frame.data(), frame.size()); }
    // The largest frame accepted from the peer from now on (at most kKyNetFrameMaxSize).
    virtual void SetFrameLimit(std::uint32_t bytes) = 0;
    // Closes the connection (reason Local); frames still queued are dropped. Idempotent.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
};

using KyNetConnectionPtr = std::shared_ptr<KyNetConnection>;

// The callbacks of a listener's or an outgoing connection's streams, on the network thread.
// onConnect comes first, then onFrame for each data frame in order (onFramesEnd after those of each
// read), then onClose exactly once; nothing comes after onClose. Any of them may be empty.
struct KyNetHandlers {
    std::function<void(const KyNetConnectionPtr&)> onConnect;
    std::function<void(const KyNetConnectionPtr&, KyNetFrameBuffer&&)> onFrame;
    std::function<void(const KyNetConnectionPtr&, KyNetCloseReason)> onClose;
    // After the data frames that one read from the socket brought (at least one) went to onFrame,
    // while the connection is open: a receiver may gather what each frame would wake (a reader
    // thread, say) and wake it once here. One read may bring many small frames.
    std::function<void(const KyNetConnectionPtr&)> onFramesEnd;
    // A listener's: accepting failed (out of descriptors, say) and pauses; once per run of failures,
    // which ends at the next connection accepted.
    std::function<void(const std::string& error)> onAcceptPaused;
    // The largest frame a new connection accepts until its SetFrameLimit says otherwise.
    std::uint32_t frameLimit = kKyNetFrameMaxSize;
};

// How long a listener waits after a failed accept before it tries again: a failure such as
// running out of descriptors leaves the connection waiting, so trying at once would only spin.
// A listener holds a few descriptors in reserve and gives them back while it waits, so that the
// process is never left without any.
inline constexpr int kKyNetAcceptRetryMs = 250;

// Accepts connections until destroyed. Its connections stay open after it ends.
class KyNetListener {
public:
    virtual ~KyNetListener() = default;
    virtual std::uint16_t Port() const = 0;
};

class KyNetIo {
public:
    explicit KyNetIo(KyNetOptions options = {});
    // Closes every connection (onClose with reason Local) and ends the network thread. Not to be
    // called on the network thread.
    ~KyNetIo();
    KyNetIo(const KyNetIo&) = delete;
    KyNetIo& operator=(const KyNetIo&) = delete;

    // Listens on `bindAddress` ("0.0.0.0", "127.0.0.1" ...) and `port` (0: a free one, see Port()).
    // Null with `error` set when the address cannot be used.
    std::unique_ptr<KyNetListener> Listen(const std::string& bindAddress, std::uint16_t port,
                                          KyNetHandlers handlers, std::string* error = nullptr);

    // Connects to `host`:`port`, waiting at most `timeoutMs`. The open connection, or null with
    // `error` set. onConnect follows on the network thread.
    KyNetConnectionPtr Connect(const std::string& host, std::uint16_t port, KyNetHandlers handlers,
                               int timeoutMs = 5000, std::string* error = nullptr);

    const KyNetOptions& Options() const;

    struct Impl;

private:
    friend class KyNetIoAccess;
    std::shared_ptr<Impl> impl_;
};

} // namespace ky
