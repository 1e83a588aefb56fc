/*
 * Keeps numbered records in one file by means of two in-memory tables, used and free blocks, which
 * Open fills and Add, Rewrite and Delete write back. Add and Rewrite first obtain a block through
 * Place or Resize, which write its header and leave m_position at the first data byte;
 * WriteRecordAndToc continues from there with the data and then stores both tables. Seek, ReadHere
 * and WriteHere share m_position and m_fileSize, so the order of these calls matters.
 */
#include "KyPack/CKyDb.h"
#include "PlatformBase/KyByteOrder.h"

#include "KyPack/KyPackFile.h"
#include "PlatformBase/KyFileIo.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kEntrySize = 16;
constexpr uint64_t kMaxFileOffset = 0xFFFFFFFFu; // offsets and sizes are 32-bit in the format

// An error text is state as well as a message: while one is set IsOk is false, so Add, Rewrite,
// Delete, Read and ReadData refuse to work until Open clears it.
constexpr const char* kErrOpen = "KyDB: Error opening file";
constexpr const char* kErrReadHeader = "KyDB: Error reading file header";
constexpr const char* kErrBadHeader = "KyDB: Invalid file header";
constexpr const char* kErrBadVersion = "KyDB: Invalid version";
constexpr const char* kErrReadToc = "KyDB: Error reading TOC";
constexpr const char* kErrWriteToc = "KyDB: Error writing TOC";
constexpr const char* kErrReopen = "KyDb: Error opening in read-write";
constexpr const char* kErrSeekFree = "KyDb: Error seeking to free block";
constexpr const char* kErrSeekEof = "KyDb: Error seeking to eof";
constexpr const char* kErrWriteNewHeader = "KyDb: Error writing new record header";
constexpr const char* kErrDuplicate = "KyDb: Error duplicate record";
constexpr const char* kErrWriteData = "KyDb: Error writing new record data";
constexpr const char* kErrSeekRewrite = "KyDb: Error seeking to rewrite record";
constexpr const char* kErrReadRewrite = "KyDb: Error reading rewrite record";
constexpr const char* kErrWriteRewrite = "KyDb: Error writing rewrite record header";
constexpr const char* kErrSeekRecord = "KyDb: Error seeking to record";
constexpr const char* kErrInvalidRecord = "KyDb: Error invalid record";
constexpr const char* kErrWriteFree = "KyDb: Error writing free record";

// Record header fields, at their offsets inside the 28 bytes.
constexpr size_t kHdrKey = 8;
constexpr size_t kHdrSize = 12;
constexpr size_t kHdrCapacity = 16;
constexpr size_t kHdrInUse = 20;

void EncodeRecordHeader(uint8_t* out, uint32_t key, uint32_t size, uint32_t capacity, uint32_t inUse) {
    // Clearing first also zeroes the byte after the four-letter tag, which MagicIs requires, and
    // the header bytes that have no field.
    std::memset(out, 0, CKyDb::kRecordHeaderSize);
    std::memcpy(out, "KYRC", 4);
    ky::PutLe32(out + kHdrKey, key);
    ky::PutLe32(out + kHdrSize, size);
    ky::PutLe32(out + kHdrCapacity, capacity);
    ky::PutLe32(out + kHdrInUse, inUse);
}

// The magic field matches when its bytes up to the first zero are exactly the tag.
bool MagicIs(const uint8_t* field, const char* tag) {
    const size_t n = std::strlen(tag);
    return std::memcmp(field, tag, n) == 0 && field[n] == 0;
}

void EncodeEntry(uint8_t* out, const KyDbEntry& e) {
    ky::PutLe32(out, e.key);
    ky::PutLe32(out + 4, e.size);
    ky::PutLe32(out + 8, e.capacity);
    ky::PutLe32(out + 12, e.offset);
}

} // namespace

CKyDb::~CKyDb() {
    Close();
}

void CKyDb::ResetState() {
    KyPackCloseFile(m_fd);
    m_fd = -1;
    m_readWrite = false;
    m_tocPosition = 0;
    m_nextKey = 1;
    m_position = 0;
    m_fileSize = 0;
    m_used.clear();
    m_free.clear();
}

void CKyDb::Close() {
    ResetState();
}

bool CKyDb::Create(const char* path) {
    int fd = KyPackOpenFile(path, KyPackAccess::CreateExclusive);
    if (fd < 0) return false;
    uint8_t header[kFileHeaderSize] = {};
    std::memcpy(header, "KYDB", 4);
    ky::PutLe32(header + 8, kVersion);
    // The table-of-contents position (offset 24) stays 0 until the first write.
    const bool ok = ky::WriteAt(fd, header, sizeof header, 0);
    KyPackCloseFile(fd);
    return ok;
}

bool CKyDb::Open(const char* path) {
    ResetState();
    m_name = path ? path : "";
    m_error.clear();
    m_fd = KyPackOpenFile(path, KyPackAccess::ReadShared);
    if (m_fd < 0) {
        SetError(kErrOpen);
        return false;
    }
    const int64_t size = KyPackFileSize(m_fd);
    m_fileSize = size < 0 ? 0 : static_cast<uint64_t>(size);

    // ReadToc may have filled part of the tables before it refuses the file, so a failure drops
    // them with the descriptor. ResetState leaves m_error alone, so the text set first survives.
    auto fail = [this](const char* text) {
        SetError(text);
        ResetState();
        return false;
    };
    uint8_t header[24];
    if (!ReadHere(header, sizeof header)) return fail(kErrReadHeader);
    if (!MagicIs(header, "KYDB")) return fail(kErrBadHeader);
    if (ky::GetLe32(header + 8) != kVersion) return fail(kErrBadVersion);
    uint8_t position[4];
    if (!ReadHere(position, sizeof position)) return fail(kErrReadHeader);
    const uint32_t toc = ky::GetLe32(position);
    // Position 0 is accepted only for a file of exactly 28 bytes, as Create leaves it; a longer
    // file without a table of contents is refused.
    if (toc == 0) {
        if (m_fileSize != kFileHeaderSize) return fail(kErrReadToc);
    } else if (!ReadToc(toc)) {
        return fail(kErrReadToc);
    }
    m_tocPosition = toc;

    // Free blocks count too, because they carry keys from the same range: used keys 0, 1 and 2
    // with a free block 5 give 6 as the next key. Empty tables give 1.
    uint32_t largest = 0;
    for (const auto& [key, entry] : m_used)
        largest = std::max(largest, key);
    for (const auto& [key, entry] : m_free)
        largest = std::max(largest, key);
    m_nextKey = largest + 1;
    return true;
}

// Reads both lists and checks them against the file: every block lies inside the file after the
// header and apart from every other, each key is listed once, and the lists themselves lie inside
// record 0, whose data starts at the recorded position. Keys stay below kFailedKey, so the key
// counter can never wrap round onto record 0.
bool CKyDb::ReadToc(uint32_t position) {
    if (position < kFileHeaderSize + kRecordHeaderSize || !Seek(position)) return false;
    std::vector<std::pair<uint64_t, uint64_t>> spans;
    uint64_t listBytes = 0;
    for (Table* table : {&m_used, &m_free}) {
        uint8_t countBytes[4];
        if (!ReadHere(countBytes, sizeof countBytes)) return false;
        const uint64_t count = ky::GetLe32(countBytes);
        const uint64_t bytes = count * kEntrySize;
        // Checked before the buffer is allocated, so that a count is bounded by the bytes left in
        // the file; the 64-bit product cannot wrap.
        if (bytes > m_fileSize - m_position) return false;
        std::vector<uint8_t> raw(static_cast<size_t>(bytes));
        if (bytes && !ReadHere(raw.data(), bytes)) return false;
        listBytes += 4 + bytes;
        for (uint64_t i = 0; i < count; ++i) {
            const uint8_t* p = raw.data() + i * kEntrySize;
            KyDbEntry e{ky::GetLe32(p), ky::GetLe32(p + 4), ky::GetLe32(p + 8), ky::GetLe32(p + 12)};
            // Summed in 64 bits: an offset near 0xFFFFFFFF plus a large capacity would wrap in 32
            // bits and could pass the comparison with the file size.
            const uint64_t end = uint64_t{e.offset} + kRecordHeaderSize + e.capacity;
            if (e.key >= kFailedKey || e.size > e.capacity || e.offset < kFileHeaderSize || end > m_fileSize)
                return false;
            if (m_used.contains(e.key) || m_free.contains(e.key)) return false;
            table->try_emplace(e.key, e);
            spans.emplace_back(e.offset, end);
        }
    }
    auto toc = m_used.find(0);
    if (toc == m_used.end() || uint64_t{toc->second.offset} + kRecordHeaderSize != position ||
        listBytes > toc->second.size)
        return false;
    // Once sorted by start, comparing neighbours is enough to find an overlap. Blocks may touch:
    // spans 28 to 156 and 156 to 1208 pass.
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i)
        if (spans[i].first < spans[i - 1].second) return false;
    return true;
}

bool CKyDb::Seek(uint64_t position) {
    if (m_fd < 0 || position > m_fileSize || position > kMaxFileOffset) return false;
    m_position = position;
    return true;
}

bool CKyDb::ReadHere(void* buffer, uint64_t count) {
    if (m_fd < 0 || m_position + count > m_fileSize) return false;
    if (!ky::ReadAt(m_fd, buffer, count, m_position)) return false;
    m_position += count;
    return true;
}

// Continues from m_position and, unlike ReadHere, may go past the end of the file. Zero bytes
// succeed without touching the file, which lets an empty record pass with a null buffer.
bool CKyDb::WriteHere(const void* buffer, uint64_t count) {
    if (m_fd < 0 || !m_readWrite || m_position + count > kMaxFileOffset) return false;
    if (count && !ky::WriteAt(m_fd, buffer, count, m_position)) {
        // Part of it may have landed; take the size from the file.
        const int64_t size = KyPackFileSize(m_fd);
        if (size >= 0) m_fileSize = static_cast<uint64_t>(size);
        return false;
    }
    m_position += count;
    m_fileSize = std::max(m_fileSize, m_position);
    return true;
}

bool CKyDb::ReopenReadWrite() {
    if (m_fd < 0) return false;
    if (m_readWrite) return true;
    // The read-only descriptor is given up before the new one is requested, so when the reopen
    // fails m_fd is negative and the container stays unusable until the next Open.
    KyPackCloseFile(m_fd);
    m_fd = KyPackOpenFile(m_name.c_str(), KyPackAccess::ReadWriteExclusive);
    if (m_fd < 0) {
        SetError(kErrReopen);
        return false;
    }
    m_readWrite = true;
    const int64_t size = KyPackFileSize(m_fd);
    m_fileSize = size < 0 ? 0 : static_cast<uint64_t>(size);
    return true;
}

bool CKyDb::TakeKey(uint32_t& key) {
    // The counter only grows; it stops short of kFailedKey, which no record may carry.
    if (m_nextKey >= kFailedKey) return false;
    key = m_nextKey++;
    return true;
}

// Finds room for a record, writes its header and enters it in m_used, leaving m_position at its
// data. The free block with the least surplus wins: for 120 bytes among capacities 100, 300 and
// 150 it takes the 150. The block is not split, so the record keeps all 150 bytes; without a
// fitting block it is appended with capacity equal to size.
bool CKyDb::Place(uint32_t key, uint32_t size) {
    const KyDbEntry* best = nullptr;
    for (const auto& [k, e] : m_free) {
        if (e.capacity >= size && (!best || e.capacity - size < best->capacity - size)) best = &e;
    }
    uint8_t header[kRecordHeaderSize];
    KyDbEntry placed{key, size, size, 0};
    if (best) {
        // Copied because best points into m_free and that entry is erased below, while its
        // capacity and offset are still needed.
        const KyDbEntry block = *best;
        if (!Seek(block.offset)) {
            SetError(kErrSeekFree);
            return false;
        }
        EncodeRecordHeader(header, key, size, block.capacity, 1);
        if (!WriteHere(header, sizeof header)) {
            SetError(kErrWriteNewHeader);
            return false;
        }
        m_free.erase(block.key);
        placed.capacity = block.capacity;
        placed.offset = block.offset;
    } else {
        // A new record must end within the 32-bit offsets of the format.
        if (m_fileSize + kRecordHeaderSize + size > kMaxFileOffset || !Seek(m_fileSize)) {
            SetError(kErrSeekEof);
            return false;
        }
        placed.offset = static_cast<uint32_t>(m_position);
        EncodeRecordHeader(header, key, size, size, 1);
        if (!WriteHere(header, sizeof header)) {
            SetError(kErrWriteNewHeader);
            return false;
        }
    }
    if (!m_used.try_emplace(key, placed).second) {
        SetError(kErrDuplicate);
        return false;
    }
    return true;
}

// Gives a record room for a new size and leaves m_position at its data. With a capacity of 150,
// sizes up to 150 only rewrite the header and keep the capacity; 151 moves the record. A move
// copies no data, so the caller must write the whole contents afterwards.
bool CKyDb::Resize(uint32_t key, uint32_t size) {
    auto it = m_used.find(key);
    if (it == m_used.end() || !ReopenReadWrite()) return false;
    const KyDbEntry entry = it->second;
    if (entry.capacity >= size) {
        uint8_t header[kRecordHeaderSize];
        if (!Seek(entry.offset)) {
            SetError(kErrSeekRewrite);
            return false;
        }
        if (!ReadHere(header, sizeof header)) {
            SetError(kErrReadRewrite);
            return false;
        }
        // Only a header that belongs to this record is rewritten.
        if (!MagicIs(header, "KYRC") || ky::GetLe32(header + kHdrCapacity) != entry.capacity) {
            SetError(kErrInvalidRecord);
            return false;
        }
        ky::PutLe32(header + kHdrSize, size);
        if (!Seek(entry.offset)) {
            SetError(kErrSeekRewrite);
            return false;
        }
        if (!WriteHere(header, sizeof header)) {
            SetError(kErrWriteRewrite);
            return false;
        }
        it->second.size = size;
        return true;
    }
    // The moved record keeps its key, so the block it leaves needs a fresh one; a key listed in
    // both tables would make ReadToc refuse the file. Place cannot choose the freed block, as its
    // capacity is below the new size.
    uint32_t freeKey = 0;
    if (!TakeKey(freeKey) || !FreeBlock(entry.offset, freeKey)) return false;
    m_free.try_emplace(freeKey, KyDbEntry{freeKey, 0, entry.capacity, entry.offset});
    m_used.erase(key);
    return Place(key, size);
}

// Changes only the header in the file; the callers update the tables after it succeeds. The
// capacity in the header is kept, since the whole block becomes available.
bool CKyDb::FreeBlock(uint32_t headerOffset, uint32_t freeKey) {
    uint8_t header[kRecordHeaderSize];
    if (!Seek(headerOffset)) {
        SetError(kErrSeekRecord);
        return false;
    }
    if (!ReadHere(header, sizeof header)) return false;
    if (!MagicIs(header, "KYRC") || ky::GetLe32(header + kHdrCapacity) < ky::GetLe32(header + kHdrSize)) {
        SetError(kErrInvalidRecord);
        return false;
    }
    ky::PutLe32(header + kHdrKey, freeKey);
    ky::PutLe32(header + kHdrSize, 0);
    ky::PutLe32(header + kHdrInUse, 0);
    if (!Seek(headerOffset)) {
        SetError(kErrSeekRecord);
        return false;
    }
    if (!WriteHere(header, sizeof header)) {
        SetError(kErrWriteFree);
        return false;
    }
    return true;
}

// The room of record 0 is sized from the entries counted before it is placed or moved, in steps
// of 1 KB; placing or moving it changes the lists by at most one entry, which the 24 bytes of
// counts and spare entry absorb.
bool CKyDb::WriteToc() {
    const uint64_t counted = uint64_t{m_used.size()} + m_free.size();
    // Rounds the entries plus 24 bytes up to a multiple of 1024: 62 entries need 1016 bytes and
    // get 1024, 63 need 1032 and get 2048.
    const uint64_t room = (counted * kEntrySize + 1047) / 1024 * 1024;
    if (room > kMaxFileOffset) return false;
    const auto capacity = static_cast<uint32_t>(room);
    if (!m_used.contains(0) && !Place(0, capacity)) return false;
    if (!Resize(0, capacity)) return false;
    // Taken only now, because Resize may have moved record 0.
    m_tocPosition = m_used.at(0).offset + kRecordHeaderSize;

    const uint64_t lists = 8 + (uint64_t{m_used.size()} + m_free.size()) * kEntrySize;
    // When record 0 was appended, the tables have grown by one entry and lists plus filler come to
    // exactly room: with one entry before, 40 bytes of lists and 984 of filler make 1024. The file
    // then reaches the end of the block, as ReadToc demands.
    const uint64_t filler = room - (counted * kEntrySize + 24);
    if (lists + filler > room) return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(lists + filler), 0); // the filler is zeros
    uint8_t* p = bytes.data();
    for (const Table* table : {&m_used, &m_free}) {
        ky::PutLe32(p, static_cast<uint32_t>(table->size()));
        p += 4;
        for (const auto& [key, entry] : *table) {
            EncodeEntry(p, entry);
            p += kEntrySize;
        }
    }
    if (!Seek(m_tocPosition) || !WriteHere(bytes.data(), bytes.size())) return false;
    uint8_t position[4];
    ky::PutLe32(position, m_tocPosition);
    // The file header is pointed at the lists only after they have been written.
    return Seek(24) && WriteHere(position, sizeof position);
}

bool CKyDb::WriteRecordAndToc(const void* data, uint32_t size) {
    // The data must go first: for an appended record the file so far ends at its header, and
    // WriteToc may append record 0 at m_fileSize, which would land on the data area. WriteToc also
    // moves m_position.
    if (!WriteHere(data, size)) {
        SetError(kErrWriteData);
        return false;
    }
    if (!WriteToc()) {
        SetError(kErrWriteToc);
        return false;
    }
    return true;
}

uint32_t CKyDb::Add(const void* data, uint32_t size) {
    // The 0 cannot be mistaken for a new key, because m_nextKey is at least 1.
    if (!IsOk() || !ReopenReadWrite()) return 0;
    if (size && !data) return kFailedKey;
    uint32_t key = 0;
    if (!TakeKey(key) || !Place(key, size)) return kFailedKey;
    return WriteRecordAndToc(data, size) ? key : kFailedKey;
}

bool CKyDb::Rewrite(uint32_t key, const void* data, uint32_t size) {
    // Record 0 is the table of contents: it is only ever written by WriteToc.
    if (!IsOk() || key == 0 || (size && !data)) return false;
    // An unknown key fails here without an error text, so the container stays usable.
    if (!Resize(key, size)) return false;
    return WriteRecordAndToc(data, size);
}

bool CKyDb::Delete(uint32_t key) {
    if (!IsOk() || key == 0 || !ReopenReadWrite()) return false;
    auto it = m_used.find(key);
    if (it == m_used.end()) return false;
    const KyDbEntry entry = it->second;
    if (!FreeBlock(entry.offset, key)) return false;
    // The free block takes over the deleted key, so no new one is drawn from the counter.
    m_free.try_emplace(key, KyDbEntry{key, 0, entry.capacity, entry.offset});
    m_used.erase(key);
    // Written now, so that the deletion survives closing the container.
    if (!WriteToc()) {
        SetError(kErrWriteToc);
        return false;
    }
    return true;
}

bool CKyDb::Read(uint32_t key, void* buffer, uint32_t size) {
    if (!IsOk()) return false;
    auto it = m_used.find(key);
    if (it == m_used.end() || size > it->second.size || (size && !buffer)) return false;
    return Seek(uint64_t{it->second.offset} + kRecordHeaderSize) && ReadHere(buffer, size);
}

bool CKyDb::ReadData(uint32_t dataOffset, uint32_t recordSize, void* buffer, uint32_t size) {
    if (!IsOk() || size > recordSize || (size && !buffer)) return false;
    return Seek(dataOffset) && ReadHere(buffer, size);
}

bool CKyDb::GetSize(uint32_t key, uint32_t& size) const {
    auto it = m_used.find(key);
    size = it == m_used.end() ? 0 : it->second.size;
    return it != m_used.end();
}

bool CKyDb::GetDataOffset(uint32_t key, uint32_t& offset) const {
    auto it = m_used.find(key);
    // A missing key gives 0, which no record can have: the earliest header lies at 28, so data
    // starts at 56 or later.
    offset = it == m_used.end() ? 0 : it->second.offset + kRecordHeaderSize;
    return it != m_used.end();
}

void CKyDb::GetKeys(KyVector<uint32_t>& keys) const {
    keys.clear();
    keys.reserve(m_used.size());
    for (const auto& [key, entry] : m_used)
        keys.push_back(key);
}
