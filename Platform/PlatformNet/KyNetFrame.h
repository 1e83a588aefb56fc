#pragma once
// The frames of a session stream: an 8-byte header, then the body. The header is the marker
// FF FF <kind> 00 and the frame's whole size (header included) as a little-endian uint32. Kind 0
// is a data frame, handed to the layer above as it stands (header included); kind 1 is the
// layer's own keep-alive, which never leaves it. A size below kKyNetFrameMinSize or above
// kKyNetFrameMaxSize, or another marker, ends the stream before anything is allocated for it.
//
// A received frame lives in a KyNetFrameBuffer lent by its connection's KyNetFramePool: while the
// layer above keeps it, its bytes count against the connection's bound on received bytes; when it
// goes, its storage goes back to the pool for a later frame, whatever thread frees it.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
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

class KyNetFramePool;

// The bytes of one frame. Move-only; a frame from a pool returns its storage to it when it goes.
class KyNetFrameBuffer {
public:
    KyNetFrameBuffer() = default;
    // A copy of `n` bytes of its own, outside any pool.
    KyNetFrameBuffer(const std::uint8_t* data, std::size_t n);
    KyNetFrameBuffer(KyNetFrameBuffer&& other) noexcept;
    KyNetFrameBuffer& operator=(KyNetFrameBuffer&& other) noexcept;
    KyNetFrameBuffer(const KyNetFrameBuffer&) = delete;
    KyNetFrameBuffer& operator=(const KyNetFrameBuffer&) = delete;
    ~KyNetFrameBuffer();

    const std::uint8_t* data() const { return bytes_.get(); }
    std::uint8_t* data() { return bytes_.get(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const std::uint8_t* begin() const { return bytes_.get(); }
    const std::uint8_t* end() const { return bytes_.get() + size_; }
    std::uint8_t operator[](std::size_t i) const { return bytes_[i]; }
    std::vector<std::uint8_t> ToVector() const { return std::vector<std::uint8_t>(begin(), end()); }

private:
    friend class KyNetFramePool;
    friend class KyNetFrameAssembler;
    void Release();

    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::shared_ptr<KyNetFramePool> pool_; // while the frame is held against the pool's bound
};

// A connection's received frames: storage to reuse, and the bytes of the frames handed on and not
// yet freed ("held"), against a bound. Frames go back from any thread.
class KyNetFramePool : public std::enable_shared_from_this<KyNetFramePool> {
public:
    // `onDrained` runs on the thread that frees a frame (without the pool's lock) when the held
    // bytes fall below `limit` after StopIfFull said they had reached it.
    KyNetFramePool(std::size_t limit, std::function<void()> onDrained);
    KyNetFramePool(const KyNetFramePool&) = delete;
    KyNetFramePool& operator=(const KyNetFramePool&) = delete;

    // Bytes held: the storage of frames handed on and alive, with a small charge per frame.
    std::size_t Held() const;
    // True when the held bytes have reached the bound: the pool then calls onDrained once they fall
    // below it again.
    bool StopIfFull();

private:
    friend class KyNetFrameBuffer;
    friend class KyNetFrameAssembler;
    // Storage of at least `atLeast` bytes and at most `atMost` (a kept block of up to twice the frame's
    // size, or a new one of `atLeast`).
    void Take(KyNetFrameBuffer& frame, std::size_t atLeast, std::size_t atMost);
    void Hold(KyNetFrameBuffer& frame);
    void Give(std::unique_ptr<std::uint8_t[]> bytes, std::size_t capacity, bool held);

    struct Block {
        std::unique_ptr<std::uint8_t[]> bytes;
        std::size_t capacity;
    };
    const std::size_t limit_;
    const std::function<void()> onDrained_;
    mutable std::mutex mutex_; // guards the members below
    std::vector<Block> spare_;
    std::size_t spareBytes_ = 0;
    std::size_t held_ = 0;
    bool stopped_ = false;
};

// Why an assembler stopped.
enum class KyNetFrameFault { None, BadHeader, TooLarge };

// Cuts a byte stream into frames, however the bytes are split. A frame's storage grows with the
// bytes that arrive, so a header alone commits little memory.
class KyNetFrameAssembler {
public:
    using FrameFn = std::function<void(KyNetFrameKind, KyNetFrameBuffer&&)>;

    // Frames come from `pool` and are held against its bound; without one they are plain copies.
    explicit KyNetFrameAssembler(std::shared_ptr<KyNetFramePool> pool = nullptr);

    // Takes the next `n` bytes and calls `onFrame` for each frame they complete. False (and every
    // later call false) once a header is bad or above the frame limit: the stream must then be
    // closed.
    bool Feed(const std::uint8_t* data, std::size_t n, const FrameFn& onFrame);

    // The largest frame accepted from now on (at most kKyNetFrameMaxSize). Any thread.
    void SetFrameLimit(std::uint32_t bytes);

    // Bytes of storage taken for the frame being filled.
    std::size_t Committed() const { return frame_.capacity_; }

    bool Failed() const { return fault_ != KyNetFrameFault::None; }
    KyNetFrameFault Fault() const { return fault_; }

private:
    void Grow(std::size_t need);

    std::shared_ptr<KyNetFramePool> pool_;
    std::atomic<std::uint32_t> limit_{kKyNetFrameMaxSize};
    std::uint8_t header_[kKyNetFrameHeaderSize] = {};
    std::size_t headerHave_ = 0;
    KyNetFrameBuffer frame_; // the frame being filled, header included
    std::uint32_t frameSize_ = 0;
    KyNetFrameKind kind_ = KyNetFrameKind::Data;
    KyNetFrameFault fault_ = KyNetFrameFault::None;
};

} // namespace ky
