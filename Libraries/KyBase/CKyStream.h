#pragma once
// Byte streams with a direction. One serialising function calls Stream field by field and works for
// both reading and writing, depending on how the stream was made.
#include <cstdint>

class CKyStream {
public:
    explicit CKyStream(bool reading) : m_reading(reading) {}
    virtual ~CKyStream() = default;
    CKyStream(const CKyStream&) = delete;
    CKyStream& operator=(const CKyStream&) = delete;

    // Reading: copies `length` bytes from the stream into `buffer`; writing: copies them from `buffer`
    // into the stream. False, with nothing moved, for a null buffer, a length below 1, a read past the
    // end of the data or a write the stream has no room for.
    virtual bool Stream(void* buffer, int32_t length) = 0;
    // The bytes read or written so far.
    virtual int32_t GetPosition() const = 0;
    // Reading: the size of the whole data; writing: the bytes written so far.
    virtual int32_t GetSize() const = 0;
    virtual uint8_t* GetData() const = 0;

    bool IsReading() const { return m_reading; }

private:
    bool m_reading;
};

// A stream over a memory block: a growable write stream, a write stream into a caller's buffer, or a
// read stream over a caller's buffer. Owned blocks belong to the program heap (KyHeapAlloc).
class CStreamBits : public CKyStream {
public:
    // The capacities a growable stream moves through; it never holds more than the last.
    static constexpr int32_t kGrowthSteps[] = {1024, 4096, 16384, 65536, 131072, 262144, 524288, 1048576};
    static constexpr int32_t kMaxGrowable = 1048576;

    // Growable write stream, no block at first. Without ownership the caller takes the final block
    // (GetData) and frees it with KyHeapFree.
    explicit CStreamBits(bool ownsBlock = true);
    // Write stream into a caller's buffer of `size` bytes; never grows, never frees the buffer.
    CStreamBits(void* buffer, int32_t size);
    // Read stream over `size` bytes; with `ownsBlock` the buffer comes from KyHeapAlloc and is freed
    // with the stream.
    CStreamBits(const void* buffer, int32_t size, bool ownsBlock);
    ~CStreamBits() override;

    bool Stream(void* buffer, int32_t length) override;
    int32_t GetPosition() const override { return m_position; }
    int32_t GetSize() const override { return IsReading() ? m_capacity : m_position; }
    uint8_t* GetData() const override { return m_block; }

    int32_t GetCapacity() const { return m_capacity; }
    bool IsGrowable() const { return m_growable; }

private:
    bool Grow(int64_t required);

    uint8_t* m_block = nullptr;
    int32_t m_capacity = 0;
    int32_t m_position = 0;
    bool m_ownsBlock = false;
    bool m_growable = false;
};
