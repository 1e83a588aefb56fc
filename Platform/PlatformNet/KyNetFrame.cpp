/*
 * Cuts a session's byte stream into frames and recycles their storage. The assembler gathers an
 * eight-byte header, checks it, then fills a buffer that grows as bytes arrive, and hands the
 * finished frame to the caller's function. With a pool, storage comes from Take, a finished frame
 * is charged by Hold, and Release brings storage and charge back through Give. A frame still being
 * filled has no charge and no link to the pool. The pool's counters are guarded by its mutex,
 * while the assembler's state other than the limit belongs to whoever calls Feed.
 */
#include "PlatformNet/KyNetFrame.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace ky {

namespace {

// What a held frame costs beyond its storage (its place in the owner's queue), so that a flood of
// tiny frames meets the bound as well.
constexpr std::size_t kFrameHeldCharge = 64;
// A new frame's first storage when its bytes have not all arrived: it grows from there.
constexpr std::size_t kFrameFirstStorage = 16 * 1024;
// Storage a pool keeps for reuse.
constexpr std::size_t kPoolSpareBlocks = 32;
// Room for four blocks of the largest frame size: 4 * 524288 = 2097152.
constexpr std::size_t kPoolSpareBytes = 2u << 20;

} // namespace

// Reads eight bytes unconditionally, so the caller must have them. On a refused size, `size` has
// already been written but `kind` has not.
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
    // The length test must come before the read, which touches the whole header.
    if (!frame || length < kKyNetFrameHeaderSize || !KyNetReadFrameHeader(frame, kind, size)) return false;
    return kind == KyNetFrameKind::Data && size == length;
}

std::vector<std::uint8_t> KyNetMakeKeepAlive() {
    std::vector<std::uint8_t> f(kKyNetFrameMinSize, 0);
    f[0] = 0xFF;
    f[1] = 0xFF;
    f[2] = std::uint8_t(KyNetFrameKind::KeepAlive);
    // The minimum size, 44, fits the lowest size byte; the other three stay zero.
    f[4] = std::uint8_t(kKyNetFrameMinSize);
    return f;
}

// ---------------------------------------------------------------------------------------------

KyNetFrameBuffer::KyNetFrameBuffer(const std::uint8_t* data, std::size_t n)
    : bytes_(new std::uint8_t[n ? n : 1]), size_(n), capacity_(n) {
    // Empty input still gets one byte of storage, so data() is not null, and the copy is skipped
    // because `data` may be null then.
    if (n) std::memcpy(bytes_.get(), data, n);
}

// The pool link moves with the bytes and the source is left empty, so one charge is given back
// once, by the last owner.
KyNetFrameBuffer::KyNetFrameBuffer(KyNetFrameBuffer&& other) noexcept
    : bytes_(std::move(other.bytes_)), size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)), pool_(std::move(other.pool_)) {}

KyNetFrameBuffer& KyNetFrameBuffer::operator=(KyNetFrameBuffer&& other) noexcept {
    if (this != &other) {
        Release();
        bytes_ = std::move(other.bytes_);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        pool_ = std::move(other.pool_);
    }
    return *this;
}

KyNetFrameBuffer::~KyNetFrameBuffer() {
    Release();
}

void KyNetFrameBuffer::Release() {
    if (pool_) {
        // The local pointer keeps the pool alive until Give returns, even when this frame held the
        // last reference to it.
        auto pool = std::move(pool_);
        pool->Give(std::move(bytes_), capacity_, true);
    }
    bytes_.reset();
    size_ = capacity_ = 0;
}

// ---------------------------------------------------------------------------------------------

KyNetFramePool::KyNetFramePool(std::size_t limit, std::function<void()> onDrained)
    : limit_(std::max<std::size_t>(limit, 1)), onDrained_(std::move(onDrained)) {}

std::size_t KyNetFramePool::Held() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_;
}

// The test and the mark share one lock, so a frame freed on another thread cannot slip between
// them and leave the caller waiting for a drain that has already happened.
bool KyNetFramePool::StopIfFull() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (held_ < limit_) return false;
    stopped_ = true;
    return true;
}

void KyNetFramePool::Take(KyNetFrameBuffer& frame, std::size_t atLeast, std::size_t atMost) {
    {
        // The largest block that fits, so that the frame is least likely to grow again.
        std::lock_guard<std::mutex> lock(mutex_);
        // With atLeast 1000 and atMost 2000, spare blocks of 900, 1500 and 3000 yield the 1500
        // one.
        auto best = spare_.end();
        for (auto it = spare_.begin(); it != spare_.end(); ++it)
            if (it->capacity >= atLeast && it->capacity <= atMost &&
                (best == spare_.end() || it->capacity > best->capacity))
                best = it;
        if (best != spare_.end()) {
            frame.bytes_ = std::move(best->bytes);
            frame.capacity_ = best->capacity;
            spareBytes_ -= best->capacity;
            *best = std::move(spare_.back());
            spare_.pop_back();
            return;
        }
    }
    frame.bytes_.reset(new std::uint8_t[atLeast]);
    frame.capacity_ = atLeast;
}

void KyNetFramePool::Hold(KyNetFrameBuffer& frame) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Charges capacity, not size, because that is the memory really kept: a 44-byte frame in a
    // 44-byte block costs 108. The capacity must not change until Give subtracts the same sum.
    held_ += frame.capacity_ + kFrameHeldCharge;
    frame.pool_ = shared_from_this();
}

void KyNetFramePool::Give(std::unique_ptr<std::uint8_t[]> bytes, std::size_t capacity, bool held) {
    bool drained = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (held) held_ -= std::min(held_, capacity + kFrameHeldCharge);
        if (bytes && spare_.size() < kPoolSpareBlocks && spareBytes_ + capacity <= kPoolSpareBytes) {
            spare_.push_back(Block{std::move(bytes), capacity});
            spareBytes_ += capacity;
        }
        if (stopped_ && held_ < limit_) {
            stopped_ = false;
            drained = true;
        }
    }
    bytes.reset();
    // Runs after the lock is released, since the callback may call back into the pool and the
    // mutex is not recursive.
    if (drained && onDrained_) onDrained_();
}

// ---------------------------------------------------------------------------------------------

KyNetFrameAssembler::KyNetFrameAssembler(std::shared_ptr<KyNetFramePool> pool) : pool_(std::move(pool)) {}

// Feed reads the limit once per header, so a frame already begun is not affected.
void KyNetFrameAssembler::SetFrameLimit(std::uint32_t bytes) {
    limit_.store(std::min(bytes, kKyNetFrameMaxSize), std::memory_order_relaxed);
}

void KyNetFrameAssembler::Grow(std::size_t need) {
    if (need <= frame_.capacity_) return;
    // Doubling keeps the number of copies low. In a 100000-byte frame, a full 16384-byte block
    // that needs 17000 grows to 32768; the last step is cut to the frame's size.
    const std::size_t capacity = std::min<std::size_t>(frameSize_, std::max(need, 2 * frame_.capacity_));
    KyNetFrameBuffer bigger;
    if (pool_) {
        pool_->Take(bigger, capacity, 2 * std::size_t(frameSize_));
    } else {
        bigger.bytes_.reset(new std::uint8_t[capacity]);
        bigger.capacity_ = capacity;
    }
    if (frame_.size_) std::memcpy(bigger.bytes_.get(), frame_.bytes_.get(), frame_.size_);
    std::swap(bigger.bytes_, frame_.bytes_);
    std::swap(bigger.capacity_, frame_.capacity_);
    // The old block was never charged, hence `false`.
    if (pool_ && bigger.bytes_) pool_->Give(std::move(bigger.bytes_), bigger.capacity_, false);
}

bool KyNetFrameAssembler::Feed(const std::uint8_t* data, std::size_t n, const FrameFn& onFrame) {
    while (fault_ == KyNetFrameFault::None && n > 0) {
        // A header may be split over several calls; headerHave_ remembers how much of it has come.
        if (headerHave_ < kKyNetFrameHeaderSize) {
            std::size_t take = std::min(n, kKyNetFrameHeaderSize - headerHave_);
            std::memcpy(header_ + headerHave_, data, take);
            headerHave_ += take;
            data += take;
            n -= take;
            if (headerHave_ < kKyNetFrameHeaderSize) break;
            if (!KyNetReadFrameHeader(header_, kind_, frameSize_)) {
                fault_ = KyNetFrameFault::BadHeader;
                break;
            }
            if (frameSize_ > limit_.load(std::memory_order_relaxed)) {
                fault_ = KyNetFrameFault::TooLarge;
                break;
            }
            // Storage for what has arrived (a kept block may hold the whole frame at no new cost);
            // the rest grows as it comes.
            const std::size_t arrived = std::min<std::size_t>(frameSize_, kKyNetFrameHeaderSize + n);
            // With 1008 bytes arrived of a 100000-byte frame, this is 16384; a 44-byte frame gets
            // 44.
            const std::size_t first =
                std::min<std::size_t>(frameSize_, std::max(arrived, kFrameFirstStorage));
            if (pool_)
                pool_->Take(frame_, first, 2 * std::size_t(frameSize_));
            else
                Grow(first);
            std::memcpy(frame_.bytes_.get(), header_, kKyNetFrameHeaderSize);
            frame_.size_ = kKyNetFrameHeaderSize;
        }
        std::size_t take = std::min(n, frameSize_ - frame_.size_);
        Grow(frame_.size_ + take);
        std::memcpy(frame_.bytes_.get() + frame_.size_, data, take);
        frame_.size_ += take;
        data += take;
        n -= take;
        if (frame_.size_ == frameSize_) {
            // The assembler is ready for the next header before the callback runs, and the frame
            // is charged first, so StopIfFull called from inside the callback counts it.
            headerHave_ = 0;
            KyNetFrameBuffer done = std::move(frame_);
            if (pool_) pool_->Hold(done);
            onFrame(kind_, std::move(done));
        }
    }
    return fault_ == KyNetFrameFault::None;
}

} // namespace ky
