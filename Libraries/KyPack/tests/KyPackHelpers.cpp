/*
 * Reads and patches little-endian 32-bit values in container bytes, and builds containers for
 * tests to inspect. ParseToc walks the used list and then the free list through GetU32, without
 * calling CKyDb, while BuildContainer goes through CKyDb and fills its records from Pattern.
 * Problems are reported as non-fatal gtest failures, so a helper carries on or returns what it has
 * so far.
 */
#include "KyPackHelpers.h"

#include "KyPack/CKyDb.h"
#include "PlatformBase/KyByteOrder.h"

#include <gtest/gtest.h>

namespace kypack {

uint32_t GetU32(const Bytes& bytes, size_t offset) {
    if (offset + 4 > bytes.size()) {
        ADD_FAILURE() << "read past the end at " << offset;
        return 0;
    }
    return ky::GetLe32(bytes.data() + offset);
}

void PutU32(Bytes& bytes, size_t offset, uint32_t value) {
    if (offset + 4 > bytes.size()) bytes.resize(offset + 4);
    ky::PutLe32(bytes.data() + offset, value);
}

const FileEntry* FileToc::Used(uint32_t key) const {
    for (const FileEntry& e : used)
        if (e.key == key) return &e;
    return nullptr;
}

FileToc ParseToc(const Bytes& file) {
    FileToc toc;
    toc.position = GetU32(file, 24);
    size_t at = toc.position;
    for (auto* list : {&toc.used, &toc.freeBlocks}) {
        (list == &toc.used ? toc.usedListOffset : toc.freeListOffset) = at;
        const uint32_t count = GetU32(file, at);
        at += 4;
        // The count is widened before multiplying: in 32 bits, 0x10000000 entries of 16 bytes
        // would come to 0 and pass. On failure toc.end stays 0.
        if (at + size_t{count} * 16 > file.size()) {
            ADD_FAILURE() << "list past the end";
            return toc;
        }
        for (uint32_t i = 0; i < count; ++i, at += 16)
            list->push_back(
                {GetU32(file, at), GetU32(file, at + 4), GetU32(file, at + 8), GetU32(file, at + 12)});
    }
    toc.end = at;
    return toc;
}

Bytes Pattern(size_t length, uint32_t seed) {
    Bytes b(length);
    uint32_t x = seed * 2654435761u + 12345u;
    for (auto& c : b) {
        x = x * 1103515245u + 12345u;
        // Takes bits 16 to 23, because the low bits of such a generator repeat after short
        // periods.
        c = static_cast<uint8_t>(x >> 16);
    }
    return b;
}

std::vector<uint32_t> BuildContainer(const std::string& path, const std::vector<uint32_t>& sizes,
                                     const std::vector<uint32_t>& deleted) {
    std::vector<uint32_t> keys;
    EXPECT_TRUE(CKyDb::Create(path.c_str()));
    CKyDb db;
    EXPECT_TRUE(db.Open(path.c_str()));
    for (size_t i = 0; i < sizes.size(); ++i) {
        Bytes data = Pattern(sizes[i], static_cast<uint32_t>(i + 1));
        const uint32_t key = db.Add(data.data(), sizes[i]);
        // Keys must rise strictly, so a repeated key fails here.
        EXPECT_TRUE(key != 0 && key != CKyDb::kFailedKey && (keys.empty() || key > keys.back())) << key;
        keys.push_back(key);
    }
    for (uint32_t key : deleted)
        EXPECT_TRUE(db.Delete(key)) << key;
    return keys;
}

} // namespace kypack
