#include "KyPack/CNamedRecordDb.h"
#include "PlatformBase/KyByteOrder.h"

#include "KyBase/KyStrUtil.h"
#include "KyFile/CStdFile.h"
#include "KyPack/KyPackFile.h"
#include "PlatformBase/KyPath.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint8_t kKindRecord[8] = {'Q', 'T', 'B', 0, CNamedRecordDb::kVersion, 0, 0, 0};

// FNV-1a, a byte at a time, for the hash index of the names.
constexpr uint32_t kHashStart = 2166136261u;
uint32_t HashStep(uint32_t h, char c) {
    return (h ^ static_cast<uint8_t>(c)) * 16777619u;
}

uint32_t NameHash(const char* name) {
    uint32_t h = kHashStart;
    for (; *name; ++name)
        h = HashStep(h, *name);
    return h;
}

} // namespace

// The program runs in the "C" locale, where upper-casing changes the ASCII letters only.
uint32_t CNamedRecordDb::Normalise(const char* name, char (&out)[kNameLength + 1]) {
    uint32_t h = kHashStart;
    size_t n = 0;
    for (; name && n < kNameLength && name[n]; ++n) {
        const char c = name[n] >= 'a' && name[n] <= 'z' ? static_cast<char>(name[n] - 'a' + 'A') : name[n];
        out[n] = c;
        h = HashStep(h, c);
    }
    out[n] = 0;
    return h;
}

bool CNamedRecordDb::Create(const char* path) {
    if (!CKyDb::Create(path)) return false;
    CKyDb db;
    if (!db.Open(path)) return false;
    const uint8_t emptyIndex[4] = {};
    return db.Add(kKindRecord, sizeof kKindRecord) == kKindKey &&
           db.Add(emptyIndex, sizeof emptyIndex) == kIndexKey;
}

CNamedRecordDb* CNamedRecordDb::Open(const char* path) {
    std::unique_ptr<CNamedRecordDb> db(new CNamedRecordDb);
    if (!db->m_db.Open(path)) return nullptr;
    db->m_mappedPath = ky::MapPath(path);
    uint32_t size = 0;
    uint8_t kind[8];
    if (!db->m_db.GetSize(kKindKey, size) || size != sizeof kind ||
        !db->m_db.Read(kKindKey, kind, sizeof kind) || std::memcmp(kind, kKindRecord, 4) != 0 ||
        ky::GetLe32(kind + 4) != kVersion)
        return nullptr;
    if (!db->ReadIndex()) return nullptr;
    return db.release();
}

bool CNamedRecordDb::ReadIndex() {
    uint32_t size = 0;
    uint8_t head[4];
    if (!m_db.GetSize(kIndexKey, size) || !m_db.Read(kIndexKey, head, sizeof head)) return false;
    const uint64_t count = ky::GetLe32(head);
    if (count * kIndexEntrySize + 4 != size) return false;
    std::vector<uint8_t> raw(size);
    if (!m_db.Read(kIndexKey, raw.data(), size)) return false;

    m_names.clear();
    m_names.reserve(static_cast<size_t>(count));
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* p = raw.data() + 4 + i * kIndexEntrySize;
        Entry e;
        // The stored field may fill all 256 bytes without a terminator.
        StrCopyN(e.name, reinterpret_cast<const char*>(p), sizeof e.name);
        e.key = ky::GetLe32(p + kNameLength);
        // A name on the table of contents, the kind record or the index itself would let a
        // deletion by name destroy the database.
        if (e.key <= kIndexKey) return false;
        m_names.push_back(e);
    }
    // Sorting stably and keeping the first of equal names gives the table that entering the names
    // one by one would give, where a name already present is not entered again.
    auto less = [](const Entry& a, const Entry& b) { return std::strcmp(a.name, b.name) < 0; };
    std::stable_sort(m_names.begin(), m_names.end(), less);
    auto last = std::unique(m_names.begin(), m_names.end(),
                            [](const Entry& a, const Entry& b) { return std::strcmp(a.name, b.name) == 0; });
    m_names.erase(last, m_names.end());
    Reindex();
    return true;
}

void CNamedRecordDb::Reindex() {
    size_t capacity = 16;
    while (capacity < 2 * m_names.size())
        capacity *= 2;
    m_slots.assign(m_names.empty() ? 0 : capacity, Slot{});
    for (size_t i = 0; i < m_names.size(); ++i) {
        Entry& e = m_names[i];
        e.hash = NameHash(e.name);
        e.listed = m_db.GetSize(e.key, e.size) && m_db.GetDataOffset(e.key, e.offset);
        size_t at = e.hash & (capacity - 1);
        while (m_slots[at].entry != kEmptySlot)
            at = (at + 1) & (capacity - 1);
        m_slots[at] = Slot{e.hash, static_cast<uint32_t>(i)};
    }
}

bool CNamedRecordDb::WriteIndex() {
    const uint64_t bytes = 4 + uint64_t{m_names.size()} * kIndexEntrySize;
    if (bytes > 0xFFFFFFFFu) return false;
    std::vector<uint8_t> raw(static_cast<size_t>(bytes), 0);
    ky::PutLe32(raw.data(), static_cast<uint32_t>(m_names.size()));
    uint8_t* p = raw.data() + 4;
    for (const Entry& e : m_names) {
        const size_t length = strnlen(e.name, kNameLength);
        for (size_t i = 0; i < length; ++i)
            p[i] = static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(e.name[i])));
        ky::PutLe32(p + kNameLength, e.key);
        p += kIndexEntrySize;
    }
    const auto size = static_cast<uint32_t>(bytes);
    if (m_db.Exists(kIndexKey)) return m_db.Rewrite(kIndexKey, raw.data(), size);
    return m_db.Add(raw.data(), size) == kIndexKey;
}

size_t CNamedRecordDb::LowerBound(const char* normalised) const {
    size_t low = 0, high = m_names.size();
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (std::strcmp(m_names[mid].name, normalised) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

const CNamedRecordDb::Entry* CNamedRecordDb::Lookup(const char* name) const {
    if (m_slots.empty()) return nullptr;
    char key[kNameLength + 1];
    const uint32_t hash = Normalise(name, key);
    const size_t mask = m_slots.size() - 1;
    for (size_t at = hash & mask; m_slots[at].entry != kEmptySlot; at = (at + 1) & mask) {
        const Entry& e = m_names[m_slots[at].entry];
        if (m_slots[at].hash == hash && std::strcmp(e.name, key) == 0) return &e;
    }
    return nullptr;
}

void CNamedRecordDb::GetNames(KyList<b_s>& names) const {
    names.clear();
    for (const Entry& e : m_names)
        names.push_back(b_s(e.name));
}

void CNamedRecordDb::DropNames() {
    KyVector<Entry>().swap(m_names);
    std::vector<Slot>().swap(m_slots);
    m_namesDropped = true;
}

bool CNamedRecordDb::HasName(const char* name) const {
    return Lookup(name) != nullptr;
}

int CNamedRecordDb::OpenRecordFile(const char* name) const {
    const Entry* e = Lookup(name);
    return e && e->listed ? OpenRecordFileAt(e->offset, e->size) : kInvalidFile;
}

int CNamedRecordDb::OpenRecordFileByKey(uint32_t key) const {
    uint32_t offset = 0, size = 0;
    if (key == 0 || !m_db.GetDataOffset(key, offset) || !m_db.GetSize(key, size)) return kInvalidFile;
    return OpenRecordFileAt(offset, size);
}

int CNamedRecordDb::OpenRecordFileAt(uint32_t offset, uint32_t size) const {
    // The handle locks the file for sharing like the container's own, so no writer can have the
    // file while it lives, also once the database is closed.
    int fd = KyPackReopenFile(m_mappedPath.c_str());
    if (fd < 0) return kInvalidFile;
    // The hint changes the read-ahead only for records longer than its usual window.
    if (size > kSequentialHintSize) posix_fadvise(fd, offset, size, POSIX_FADV_SEQUENTIAL);
    if (lseek(fd, offset, SEEK_SET) != static_cast<off_t>(offset)) {
        KyPackCloseFile(fd);
        return kInvalidFile;
    }
    return fd;
}

uint32_t CNamedRecordDb::GetRecordSize(const char* name) const {
    const Entry* e = Lookup(name);
    return e ? e->size : 0;
}

uint32_t CNamedRecordDb::GetRecordSizeByKey(uint32_t key) const {
    uint32_t size = 0;
    if (key != 0) m_db.GetSize(key, size);
    return size;
}

int64_t CNamedRecordDb::GetRecordOffset(const char* name) const {
    const Entry* e = Lookup(name);
    return e && e->listed ? int64_t{e->offset} : -1;
}

bool CNamedRecordDb::ReadRecord(const char* name, void* buffer, uint32_t size) {
    const Entry* e = Lookup(name);
    return e && e->listed && m_db.ReadData(e->offset, e->size, buffer, size);
}

bool CNamedRecordDb::AddRecord(const char* name, const void* data, uint32_t size) {
    if (m_namesDropped) return false;
    Entry entry;
    Normalise(name, entry.name);
    // Checked before the data goes in, so a name given twice leaves no record without a name.
    const size_t at = LowerBound(entry.name);
    if (at < m_names.size() && std::strcmp(m_names[at].name, entry.name) == 0) return false;
    const ReindexAtEnd reindex{this};
    const uint32_t key = m_db.Add(data, size);
    if (key == 0 || key == CKyDb::kFailedKey) return false;
    entry.key = key;
    if (m_names.size() == m_names.capacity()) m_names.reserve(m_names.empty() ? 15 : m_names.capacity() * 2);
    m_names.insert(m_names.begin() + static_cast<ptrdiff_t>(at), entry);
    if (!WriteIndex()) return false;
    return m_db.GetCount() == static_cast<int32_t>(m_names.size()) + 2;
}

bool CNamedRecordDb::AddRecordFromFile(const char* name, const char* path) {
    CStdFile file;
    if (!file.Open(path, true, false, OPEN_EXISTING)) return false;
    const uint32_t size = file.GetSize();
    if (size == 0) return false;
    std::vector<uint8_t> bytes(size);
    const bool read = file.Read(bytes.data(), size) == size;
    file.Close();
    return read && AddRecord(name, bytes.data(), size);
}

bool CNamedRecordDb::DeleteRecord(const char* name) {
    if (m_namesDropped) return false;
    char key[kNameLength + 1];
    Normalise(name, key);
    const size_t at = LowerBound(key);
    if (at >= m_names.size() || std::strcmp(m_names[at].name, key) != 0) return false;
    const ReindexAtEnd reindex{this};
    // The name goes even when its record cannot be deleted (a name left pointing at a missing
    // record can be removed this way); the record count check below reports the mismatch.
    m_db.Delete(m_names[at].key);
    m_names.erase(m_names.begin() + static_cast<ptrdiff_t>(at));
    if (!WriteIndex()) return false;
    return m_db.GetCount() == static_cast<int32_t>(m_names.size()) + 2;
}
