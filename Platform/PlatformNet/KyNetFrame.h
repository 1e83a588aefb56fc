#pragma once
// The frames of a session stream: an 8-byte header, then the body. The header is the marker
// FF FF <kind> 00 and the frame's whole size (header included) as a little-endian uint32. Kind 0
// is a data frame, handed to the layer above as it stands (header included); kind 1 is the
// layer's own keep-alive, which never leaves it. A size below kKyNetFrameMinSize or above
// kKyNetFrameMaxSize, or another marker, ends the stream before anything is allocated for it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace ky {

inline constexpr std::size_t kKyNetFrameHeaderSize = 8;
inline constexpr std::uint32_t kKyNetFrameMinSize = 44;
inline constexpr std::uint32_t kKyNetFrameMaxSize = 0x80000;

enum class KyNetFrameKind : std::uint8_t { Data = 0, KeepAlive = 1 };

// Reads a frame header: true with its kind and size when the marker is known and the size is within
// the bounds.
bool KyNetReadFrameHeader(const std::uint8_t* header, KyNetFrameKind& kind, std::uint32_t& size);

// True when `frame` is a whole data frame: a good header whose size is the frame's length.
bool KyNetIsDataFrame(const std::uint8_t* frame, std::size_t length);

// A keep-alive frame: the header and zeros, kKyNetFrameMinSize bytes.
std::vector<std::uint8_t> KyNetMakeKeepAlive();

// Cuts a byte stream into frames, however the bytes are split. A frame's body is allocated only
// once its header has been checked.
class KyNetFrameAssembler {
public:
    using FrameFn = std::function<void(KyNetFrameKind, std::vector<std::uint8_t>&&)>;

    // Takes the next `n` bytes and calls `onFrame` for each frame they complete. False (and every
    // later call false) once a header is bad: the stream must then be closed.
    bool Feed(const std::uint8_t* data, std::size_t n, const FrameFn& onFrame);

    bool Failed() const { return failed_; }

private:
    std::uint8_t header_[kKyNetFrameHeaderSize] = {};
    std::size_t headerHave_ = 0;
    std::vector<std::uint8_t> frame_; // the frame being filled, header included
    std::size_t frameHave_ = 0;
    KyNetFrameKind kind_ = KyNetFrameKind::Data;
    bool failed_ = false;
};

} // namespace ky
