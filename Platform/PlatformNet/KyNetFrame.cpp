#include "PlatformNet/KyNetFrame.h"

#include <algorithm>
#include <cstring>

namespace ky {

bool KyNetReadFrameHeader(const std::uint8_t* header, KyNetFrameKind& kind, std::uint32_t& size) {
    if (header[0] != 0xFF || header[1] != 0xFF || header[3] != 0) return false;
    if (header[2] != std::uint8_t(KyNetFrameKind::Data) &&
        header[2] != std::uint8_t(KyNetFrameKind::KeepAlive))
        return false;
    size = std::uint32_t(header[4]) | std::uint32_t(header[5]) << 8 | std::uint32_t(header[6]) << 16 |
           std::uint32_t(header[7]) << 24;
    if (size < kKyNetFrameMinSize || size > kKyNetFrameMaxSize) return false;
    kind = KyNetFrameKind(header[2]);
    return true;
}

bool KyNetIsDataFrame(const std::uint8_t* frame, std::size_t length) {
    KyNetFrameKind kind;
    std::uint32_t size;
    if (!frame || length < kKyNetFrameHeaderSize || !KyNetReadFrameHeader(frame, kind, size)) return false;
    return kind == KyNetFrameKind::Data && size == length;
}

std::vector<std::uint8_t> KyNetMakeKeepAlive() {
    std::vector<std::uint8_t> f(kKyNetFrameMinSize, 0);
    f[0] = 0xFF;
    f[1] = 0xFF;
    f[2] = std::uint8_t(KyNetFrameKind::KeepAlive);
    f[4] = std::uint8_t(kKyNetFrameMinSize);
    return f;
}

bool KyNetFrameAssembler::Feed(const std::uint8_t* data, std::size_t n, const FrameFn& onFrame) {
    while (!failed_ && n > 0) {
        if (headerHave_ < kKyNetFrameHeaderSize) {
            std::size_t take = std::min(n, kKyNetFrameHeaderSize - headerHave_);
            std::memcpy(header_ + headerHave_, data, take);
            headerHave_ += take;
            data += take;
            n -= take;
            if (headerHave_ < kKyNetFrameHeaderSize) break;
            std::uint32_t size = 0;
            if (!KyNetReadFrameHeader(header_, kind_, size)) {
                failed_ = true;
                break;
            }
            frame_.assign(size, 0);
            std::memcpy(frame_.data(), header_, kKyNetFrameHeaderSize);
            frameHave_ = kKyNetFrameHeaderSize;
        }
        std::size_t take = std::min(n, frame_.size() - frameHave_);
        std::memcpy(frame_.data() + frameHave_, data, take);
        frameHave_ += take;
        data += take;
        n -= take;
        if (frameHave_ == frame_.size()) {
            headerHave_ = 0;
            frameHave_ = 0;
            std::vector<std::uint8_t> done;
            done.swap(frame_);
            onFrame(kind_, std::move(done));
        }
    }
    return !failed_;
}

} // namespace ky
