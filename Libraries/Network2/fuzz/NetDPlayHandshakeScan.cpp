// Offers arbitrary bytes to the network transport's parsers: the control frames of a session
// stream (the join handshake among them), the challenge's body with its key derivation, the session
// facts of a welcome or a listing reply, and the listing request. Whatever they accept must build
// back to the same bytes, and a derivation accepted must be within the bounds.
#include "Network2/impl/NetDPlayWire.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    netdplay::ControlFrame frame;
    if (netdplay::ParseControlFrame(data, size, frame)) {
        if (netdplay::MakeControlFrame(frame) != std::vector<uint8_t>(data, data + size)) std::abort();
    }
    netdplay::SessionFacts facts;
    if (netdplay::ParseFacts(data, size, facts)) {
        if (netdplay::MakeFacts(facts) != std::vector<uint8_t>(data, data + size)) std::abort();
    }
    KyNetGuid application;
    std::vector<uint8_t> payload(data, data + size);
    std::vector<uint8_t> nonce;
    netdplay::KdfParams kdf;
    if (netdplay::ParseChallenge(payload, nonce, kdf)) {
        if (netdplay::MakeChallenge(nonce, kdf) != payload || !netdplay::KdfParamsAcceptable(kdf))
            std::abort();
    }
    if (netdplay::ParseListingRequest(payload, application)) {
        if (netdplay::MakeListingRequest(application) != payload) std::abort();
    }
    return 0;
}
