/*
 * Finds hosts by UDP request and reply, and provides both sides of the exchange. KyNetListHosts
 * sends one request to each target it can resolve and collects replies on its own io_context,
 * blocking the caller until the window ends or enough have come. KyNetServeListing binds a socket
 * on the shared KyNetIo context and answers requests through the caller's function. Both sides
 * build and check datagrams with the same pair of functions: a four-byte tag, a version byte, then
 * the payload. The serving state is shared by the host object and the pending handler, so it lives
 * until both have let go.
 */
#include "PlatformNet/KyNetListing.h"

#include "PlatformNet/impl/KyNetIoImpl.h"

#include <asio.hpp>

#include <array>
#include <chrono>
#include <cstring>

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <arpa/inet.h>

namespace ky {

namespace {

using ListingUdp = asio::ip::udp;

constexpr std::uint8_t kListingVersion = 1;
constexpr std::size_t kListingHeader = 5;
// Four bytes with no terminator: use them with memcpy and memcmp, not as strings. Separate tags
// keep a request from being taken for a reply.
constexpr char kListingRequestTag[4] = {'K', 'Y', 'L', 'Q'};
constexpr char kListingReplyTag[4] = {'K', 'Y', 'L', 'R'};

const char* ListingTag(KyNetListingKind kind) {
    return kind == KyNetListingKind::Request ? kListingRequestTag : kListingReplyTag;
}

void ListingSetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

struct ListingHostState {
    ListingHostState(std::shared_ptr<KyNetIo::Impl> o, KyNetListingHost::AnswerFn a)
        : owner(std::move(o)), socket(owner->io), answer(std::move(a)) {}
    // Declared before the socket, so it is destroyed after it: the socket needs the owner's io
    // context until its end.
    std::shared_ptr<KyNetIo::Impl> owner;
    ListingUdp::socket socket;
    KyNetListingHost::AnswerFn answer;
    std::array<std::uint8_t, 2048> buffer{};
    ListingUdp::endpoint from;
};

// One receive is pending at a time, and the next is armed only after the reply is sent, so
// `buffer` and `from` are not overwritten while in use.
void ListingServe(const std::shared_ptr<ListingHostState>& state) {
    state->socket.async_receive_from(
        asio::buffer(state->buffer), state->from, [state](const asio::error_code& ec, std::size_t n) {
            // A handler already queued with success can run after the close, hence the second
            // test. Returning here drops the handler's hold on the state; other errors fall
            // through and serving goes on.
            if (ec == asio::error::operation_aborted || !state->socket.is_open()) return;
            std::vector<std::uint8_t> request, reply;
            if (!ec &&
                KyNetParseListingDatagram(KyNetListingKind::Request, state->buffer.data(), n, request) &&
                state->answer && state->answer(request, reply)) {
                auto datagram = KyNetMakeListingDatagram(KyNetListingKind::Reply, reply);
                asio::error_code ignored;
                // An oversized reply gives an empty datagram and is not sent. A failed send
                // concerns that one peer and is ignored.
                if (!datagram.empty()) state->socket.send_to(asio::buffer(datagram), state->from, 0, ignored);
            }
            ListingServe(state);
        });
}

class ListingHost final : public KyNetListingHost {
public:
    ListingHost(std::shared_ptr<ListingHostState> s, std::uint16_t port)
        : state_(std::move(s)), port_(port) {}
    ~ListingHost() override {
        auto impl = state_->owner;
        std::lock_guard<std::mutex> lock(impl->mutex);
        if (impl->stopping) return;
        // The socket is used by handlers on the io context, so it is closed there too. The
        // captured state keeps it alive until then, and the answer function may still be called
        // before the close has run.
        asio::post(impl->io, [state = state_] {
            asio::error_code ec;
            state->socket.close(ec);
        });
    }
    std::uint16_t Port() const override { return port_; }

private:
    std::shared_ptr<ListingHostState> state_;
    std::uint16_t port_;
};

} // namespace

std::vector<std::uint8_t> KyNetMakeListingDatagram(KyNetListingKind kind,
                                                   const std::vector<std::uint8_t>& payload) {
    // Empty means failure without doubt, as a valid datagram has at least five bytes.
    if (payload.size() > kKyNetListingMaxPayload) return {};
    std::vector<std::uint8_t> d(kListingHeader + payload.size());
    std::memcpy(d.data(), ListingTag(kind), 4);
    d[4] = kListingVersion;
    if (!payload.empty()) std::memcpy(d.data() + kListingHeader, payload.data(), payload.size());
    return d;
}

bool KyNetParseListingDatagram(KyNetListingKind kind, const std::uint8_t* data, std::size_t n,
                               std::vector<std::uint8_t>& payload) {
    // A datagram of exactly five bytes is valid and gives an empty payload.
    if (!data || n < kListingHeader || n > kListingHeader + kKyNetListingMaxPayload) return false;
    if (std::memcmp(data, ListingTag(kind), 4) != 0 || data[4] != kListingVersion) return false;
    payload.assign(data + kListingHeader, data + n);
    return true;
}

// Accepts "name", "name:7000", "[::1]:7000" and a bare "::1". A colon with no port after it is
// refused, and the outputs are written only on success.
bool KyNetParseHostPort(const std::string& text, std::uint16_t defaultPort, std::string& host,
                        std::uint16_t& port) {
    std::string h, p;
    if (!text.empty() && text[0] == '[') {
        auto close = text.find(']');
        if (close == std::string::npos) return false;
        h = text.substr(1, close - 1);
        std::string rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':') return false;
            p = rest.substr(1);
            if (p.empty()) return false;
        }
    } else {
        auto colon = text.find(':');
        // Two or more colons without brackets cannot be split into host and port, so the whole
        // text is the host and the default port applies.
        if (colon != std::string::npos && text.find(':', colon + 1) != std::string::npos) {
            h = text; // a bare IPv6 address
        } else if (colon != std::string::npos) {
            h = text.substr(0, colon);
            p = text.substr(colon + 1);
            if (p.empty()) return false;
        } else {
            h = text;
        }
    }
    if (h.empty()) return false;
    std::uint32_t value = defaultPort;
    if (!p.empty()) {
        // Five digits give at most 99999, so the sum cannot overflow before the range check.
        if (p.size() > 5) return false;
        value = 0;
        for (char c : p) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + std::uint32_t(c - '0');
        }
    }
    // This covers the default port too: text without a port fails when the default is zero.
    if (value == 0 || value > 65535) return false;
    host = h;
    port = std::uint16_t(value);
    return true;
}

std::vector<KyNetEndpoint> KyNetLanListingTargets(std::uint16_t port) {
    std::vector<KyNetEndpoint> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        for (ifaddrs* i = list; i; i = i->ifa_next) {
            if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
            if (!(i->ifa_flags & IFF_UP) || !(i->ifa_flags & IFF_BROADCAST) || !i->ifa_broadaddr) continue;
            char text[INET_ADDRSTRLEN] = {};
            auto* b = reinterpret_cast<const sockaddr_in*>(i->ifa_broadaddr);
            if (!inet_ntop(AF_INET, &b->sin_addr, text, sizeof text)) continue;
            bool seen = false;
            // Two interfaces on one subnet share a broadcast address; it should be asked once.
            for (const auto& e : out)
                seen = seen || e.address == text;
            if (!seen) out.push_back({text, port});
        }
        freeifaddrs(list);
    }
    // Reaches a host on this machine even when no interface can broadcast.
    out.push_back({"127.0.0.1", port});
    return out;
}

std::vector<KyNetListingReply> KyNetListHosts(const std::vector<KyNetEndpoint>& targets,
                                              const std::vector<std::uint8_t>& payload, int windowMs,
                                              std::size_t enoughReplies, std::string* error) {
    std::vector<KyNetListingReply> replies;
    auto request = KyNetMakeListingDatagram(KyNetListingKind::Request, payload);
    if (request.empty()) {
        ListingSetError(error, "listing request too long");
        return replies;
    }
    asio::io_context ctx;
    ListingUdp::socket socket(ctx);
    asio::error_code ec;
    socket.open(ListingUdp::v4(), ec);
    // Without this option the system refuses sends to broadcast addresses.
    if (!ec) socket.set_option(asio::socket_base::broadcast(true), ec);
    // Port 0 lets the system choose; hosts reply to the address the request came from.
    if (!ec) socket.bind(ListingUdp::endpoint(ListingUdp::v4(), 0), ec);
    if (ec) {
        ListingSetError(error, ec.message());
        return replies;
    }
    ListingUdp::resolver resolver(ctx);
    std::size_t sent = 0;
    for (const auto& t : targets) {
        auto results = resolver.resolve(ListingUdp::v4(), t.address, std::to_string(t.port), ec);
        // A target that fails is skipped; it is an error only when nothing could be sent at all.
        if (ec || results.empty()) continue;
        socket.send_to(asio::buffer(request), results.begin()->endpoint(), 0, ec);
        if (!ec) ++sent;
    }
    if (sent == 0) {
        ListingSetError(error, "no listing request could be sent");
        return replies;
    }
    asio::steady_timer window(ctx);
    window.expires_after(std::chrono::milliseconds(std::max(0, windowMs)));
    // Closing the socket aborts the pending receive, which leaves the context without work and
    // lets run() return. A cancelled timer arrives with an error and does nothing.
    window.async_wait([&](const asio::error_code& e) {
        if (!e) socket.close(ec);
    });
    std::array<std::uint8_t, 2048> buffer{};
    ListingUdp::endpoint from;
    // The handlers refer to these locals, which is sound because run() finishes before the
    // function returns.
    std::function<void()> receive = [&] {
        socket.async_receive_from(asio::buffer(buffer), from, [&](const asio::error_code& e, std::size_t n) {
            if (e == asio::error::operation_aborted || !socket.is_open()) return;
            std::vector<std::uint8_t> body;
            if (!e && KyNetParseListingDatagram(KyNetListingKind::Reply, buffer.data(), n, body)) {
                // Replies are not merged: a host that answers two requests is listed twice and
                // counts twice.
                replies.push_back({{from.address().to_string(), from.port()}, std::move(body)});
                if (enoughReplies != 0 && replies.size() >= enoughReplies) {
                    // Without the cancel, run() would still wait for the window to end. An
                    // enoughReplies of zero means the full window is used.
                    window.cancel();
                    socket.close(ec);
                    return;
                }
            }
            receive();
        });
    };
    receive();
    ctx.run();
    return replies;
}

std::unique_ptr<KyNetListingHost> KyNetServeListing(KyNetIo& io, const std::string& bindAddress,
                                                    std::uint16_t port, KyNetListingHost::AnswerFn answer,
                                                    std::string* error) {
    const auto& impl = KyNetIoAccess::Of(io);
    auto state = std::make_shared<ListingHostState>(impl, std::move(answer));
    asio::error_code ec;
    // Takes a numeric address only; names are not resolved here.
    auto address = asio::ip::make_address(bindAddress, ec);
    if (ec) {
        ListingSetError(error, "bad address '" + bindAddress + "'");
        return nullptr;
    }
    auto& s = state->socket;
    s.open(address.is_v6() ? ListingUdp::v6() : ListingUdp::v4(), ec);
    // Must be set before the bind to have an effect on it.
    if (!ec) s.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) s.bind(ListingUdp::endpoint(address, port), ec);
    if (ec) {
        ListingSetError(error, ec.message());
        return nullptr;
    }
    // When `port` is 0 the system picks one, so the real number is read back for Port().
    std::uint16_t bound = s.local_endpoint(ec).port();
    {
        std::lock_guard<std::mutex> lock(impl->mutex);
        // A weak reference, so the closer does not keep the socket open or the answer function
        // alive after the host is gone.
        std::weak_ptr<ListingHostState> weak = state;
        impl->closers.push_back([weak] {
            if (auto st = weak.lock()) {
                asio::error_code e;
                st->socket.close(e);
            }
        });
    }
    // Posted so that the first receive starts on the io context, like the later ones.
    asio::post(impl->io, [state] { ListingServe(state); });
    return std::make_unique<ListingHost>(state, bound);
}

} // namespace ky
