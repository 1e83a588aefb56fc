// Feeds the input to a frame assembler in chunks whose sizes the input's first byte chooses (its
// frames from a pool, so storage is reused), then whole, and checks each frame it gives against
// the header rules.
#include "PlatformNet/KyNetFrame.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t chunk = std::size_t(data[0] % 17) + 1;
    ++data;
    --size;
    auto check = [](ky::KyNetFrameKind kind, ky::KyNetFrameBuffer&& f) {
        ky::KyNetFrameKind k2;
        std::uint32_t s2 = 0;
        if (f.size() < ky::kKyNetFrameMinSize || f.size() > ky::kKyNetFrameMaxSize ||
            !ky::KyNetReadFrameHeader(f.data(), k2, s2) || s2 != f.size() || k2 != kind)
            std::abort();
        if ((kind == ky::KyNetFrameKind::Data) != ky::KyNetIsDataFrame(f.data(), f.size())) std::abort();
    };
    ky::KyNetFrameAssembler split(std::make_shared<ky::KyNetFramePool>(std::size_t(1) << 20, nullptr));
    for (std::size_t at = 0; at < size; at += chunk) {
        std::size_t n = size - at < chunk ? size - at : chunk;
        if (!split.Feed(data + at, n, check)) break;
    }
    ky::KyNetFrameAssembler whole;
    whole.Feed(data, size, check);
    if (whole.Failed() != split.Failed()) std::abort();
    return 0;
}
