#pragma once
// Test fixtures for the PNG wrapper: a minimal PNG builder independent of the wrapper's writer, a
// chunk walker to aim damage at a chunk, and sample pixels.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kypngtest {

using Bytes = std::vector<uint8_t>;

// A non-interlaced PNG with one IDAT chunk. `rows` holds the packed rows without filter bytes
// (height rows of the row size the depth and colour type give); `palette` (3 bytes an entry) is
// written as a PLTE chunk when not empty.
Bytes BuildPng(uint32_t width, uint32_t height, int depth, int colorType, const Bytes& rows,
               const Bytes& palette = {});

struct Chunk {
    size_t offset; // of the length field
    uint32_t length;
    std::string type;
};
std::vector<Chunk> Chunks(const Bytes& png);
// The first chunk of a type; fails the test when there is none.
Chunk FindChunk(const Bytes& png, const std::string& type);
// Recomputes a chunk's CRC after its data were changed on purpose.
void FixCrc(Bytes& png, const Chunk& chunk);

// Deterministic pixel bytes, different in every row and column.
Bytes Pattern(size_t count, uint32_t seed);
// A 256-entry palette with distinct entries.
Bytes SamplePalette();

} // namespace kypngtest
