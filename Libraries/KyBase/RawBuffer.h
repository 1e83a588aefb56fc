#pragma once
// A raw memory block on the program heap with its size. A refused allocation is reported and the
// object stays consistent: either the old block with its old size, or no block and size 0.
#include <cstdint>

class RawBuffer {
public:
    // At least one byte; Data() is null and Size() 0 when the heap refuses the block.
    explicit RawBuffer(int32_t size);
    ~RawBuffer();
    RawBuffer(const RawBuffer&) = delete;
    RawBuffer& operator=(const RawBuffer&) = delete;

    // Gives the block `size` bytes, keeping the old contents (up to the smaller size) only with
    // `keep`; without it the old block is freed first. A size below 1 frees the block. False when the
    // heap refuses: with `keep` the old block and size stay, otherwise the buffer is left empty.
    bool Resize(int32_t size, bool keep);
    // Frees the block: size 0, no data.
    void Free();

    int32_t Size() const { return m_size; }
    uint8_t* Data() const { return m_data; }

private:
    int32_t m_size = 0;
    uint8_t* m_data = nullptr;
};
