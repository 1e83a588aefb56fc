#pragma once
// Builders for image pack tests: palettes and pictures made in code, packs written through the
// writer, and packs of raw records for the cases the writer never makes.
#include "FFImgFactory/CFFPackWriter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CNamedRecordDb;

namespace fftest {

using Bytes = std::vector<uint8_t>;

// 256 distinct colours, entry i = (i, 255 - i, i * 7).
std::vector<uint8_t> Palette();

// A picture of palette indices (pitch = width): index 0 (transparent) except for the cells of a
// `cell`-sided grid where (column + row + seed) is not a multiple of 3; those hold values from seed.
Bytes Picture(int32_t width, int32_t height, uint32_t seed, int32_t cell = 16);

// The image as drawn from its page: the part's pieces copied from the page, the rest transparent.
Bytes Reassemble(const FFPackPage& page, const FFPagePart& part);

// A page description's bytes.
Bytes PageDescBytes(const FFPageDesc& desc);

// Writes a named-record container holding exactly these records; fails the test when it cannot.
void WriteRecords(const std::string& path, const std::vector<std::pair<std::string, Bytes>>& records);

// The container key of a named record (0 when absent).
uint32_t RecordKey(const CNamedRecordDb& db, const char* name);

// An index entry's bytes.
void PutIndexEntry(Bytes& index, uint32_t id, const std::string& name, uint32_t offset, uint32_t length);
void PutU32(Bytes& bytes, uint32_t value);

// An 8-bit palette PNG of the given size and pixels (grey palette).
Bytes PalettePng(int32_t width, int32_t height, const Bytes& pixels);

} // namespace fftest
