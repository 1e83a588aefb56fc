#pragma once
// Test helpers for containers: reading a container file's structure straight from its bytes, so
// that tests check the format independently of the reader under test, and small builders.
#include <cstdint>
#include <string>
#include <vector>

namespace kypack {

using Bytes = std::vector<uint8_t>;

uint32_t GetU32(const Bytes& bytes, size_t offset);
void PutU32(Bytes& bytes, size_t offset, uint32_t value);

struct FileEntry {
    uint32_t key, size, capacity, offset;
    bool operator==(const FileEntry&) const = default;
};

// The table of contents as it stands in a container file.
struct FileToc {
    uint32_t position = 0;
    std::vector<FileEntry> used;
    std::vector<FileEntry> freeBlocks;
    size_t usedListOffset = 0; // file offset of the used list's count
    size_t freeListOffset = 0; // file offset of the free list's count
    size_t end = 0;            // file offset just after the free list
    const FileEntry* Used(uint32_t key) const;
};

// Parses the lists at the position stored at offset 24; fails the calling test on a short file.
FileToc ParseToc(const Bytes& file);

// Bytes of a given length with a pattern that depends on the seed.
Bytes Pattern(size_t length, uint32_t seed);

// A container written through CKyDb with records of the given sizes, the i-th with Pattern(size,
// i + 1); the records whose keys are listed in `deleted` are deleted afterwards. Answers the keys
// in order of the sizes: 1..n while the table of contents has not moved (up to 61 records).
std::vector<uint32_t> BuildContainer(const std::string& path, const std::vector<uint32_t>& sizes,
                                     const std::vector<uint32_t>& deleted = {});

} // namespace kypack
