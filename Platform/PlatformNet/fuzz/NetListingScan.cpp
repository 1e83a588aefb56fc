// Parses the input as a listing request and reply, and as a "host[:port]" text; a parsed datagram
// must be rebuilt to the same bytes.
#include "PlatformNet/KyNetListing.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (auto kind : {ky::KyNetListingKind::Request, ky::KyNetListingKind::Reply}) {
        std::vector<std::uint8_t> payload;
        if (ky::KyNetParseListingDatagram(kind, data, size, payload)) {
            auto again = ky::KyNetMakeListingDatagram(kind, payload);
            if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
        }
    }
    std::string host;
    std::uint16_t port = 0;
    if (ky::KyNetParseHostPort(std::string(reinterpret_cast<const char*>(data), size), 7, host, port) &&
        (host.empty() || port == 0))
        std::abort();
    return 0;
}
