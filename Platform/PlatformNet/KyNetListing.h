#pragma once
// Listing hosts by UDP. A host answers listing requests on a port; a client sends a request by
// broadcast on every broadcast-capable interface plus loopback, or to one address "host[:port]",
// and collects the replies that arrive within a window.
//
// A datagram is a 4-byte tag ("KYLQ" request, "KYLR" reply), a version byte (1) and a payload of
// at most kKyNetListingMaxPayload bytes, which the layer above fills and reads (session name,
// counts ...). A datagram with another tag, version or length is dropped.
#include "PlatformNet/KyNetStream.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ky {

inline constexpr std::size_t kKyNetListingMaxPayload = 1200;
inline constexpr int kKyNetDefaultListingWindowMs = 1000;

enum class KyNetListingKind { Request, Reply };

// The datagram of `kind` carrying `payload`; empty when the payload is too long.
std::vector<std::uint8_t> KyNetMakeListingDatagram(KyNetListingKind kind,
                                                   const std::vector<std::uint8_t>& payload);
// True, with the payload, when `data` is a well-formed datagram of `kind`.
bool KyNetParseListingDatagram(KyNetListingKind kind, const std::uint8_t* data, std::size_t n,
                               std::vector<std::uint8_t>& payload);

// Splits "host", "host:port", "[v6]" or "[v6]:port"; a missing port is `defaultPort`. False for
// an empty host or a port that is not 1..65535.
bool KyNetParseHostPort(const std::string& text, std::uint16_t defaultPort, std::string& host,
                        std::uint16_t& port);

struct KyNetEndpoint {
    std::string address;
    std::uint16_t port = 0;
};

// The destinations of a LAN listing: the broadcast address of every interface that is up and can
// broadcast (IPv4), then 127.0.0.1, all at `port`.
std::vector<KyNetEndpoint> KyNetLanListingTargets(std::uint16_t port);

struct KyNetListingReply {
    KyNetEndpoint from; // the host that answered
    std::vector<std::uint8_t> payload;
};

// Sends a request with `payload` to each of `targets` and collects the replies that arrive within
// `windowMs`, or until `enoughReplies` (0: no such limit) have come. Replies that do not parse are
// dropped. Blocks the calling thread (not the network thread) for at most the window.
std::vector<KyNetListingReply> KyNetListHosts(const std::vector<KyNetEndpoint>& targets,
                                              const std::vector<std::uint8_t>& payload,
                                              int windowMs = kKyNetDefaultListingWindowMs,
                                              std::size_t enoughReplies = 0, std::string* error = nullptr);

// Answers listing requests on `bindAddress`:`port` (port 0: a free one) until destroyed. For each
// well-formed request `answer` gets the request's payload and gives the reply's payload; when it
// answers false nothing is sent. `answer` runs on the network thread.
class KyNetListingHost {
public:
    using AnswerFn =
        std::function<bool(const std::vector<std::uint8_t>& request, std::vector<std::uint8_t>& reply)>;
    virtual ~KyNetListingHost() = default;
    virtual std::uint16_t Port() const = 0;
};

std::unique_ptr<KyNetListingHost> KyNetServeListing(KyNetIo& io, const std::string& bindAddress,
                                                    std::uint16_t port, KyNetListingHost::AnswerFn answer,
                                                    std::string* error = nullptr);

} // namespace ky
