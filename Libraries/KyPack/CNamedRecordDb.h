#pragma once
// Records by name on top of a packed container: record 1 marks the kind ("QTB" version 5), record 2
// is the name index, and the data records follow from key 3. The index is held in memory as a
// table of upper-cased names sorted by their bytes; lookups ignore letter case and see only the
// first 256 characters of a name. A record can also be streamed in place through a separate
// read-only file handle positioned on its data.
#include "KyBase/KyList.h"
#include "KyBase/KyVector.h"
#include "KyBase/b_s.h"
#include "KyPack/CKyDb.h"

#include <cstdint>
#include <string>
#include <vector>

class CNamedRecordDb {
public:
    // The file handle of OpenRecordFile when there is none.
    static constexpr int kInvalidFile = -1;
    static constexpr uint32_t kKindKey = 1;
    static constexpr uint32_t kIndexKey = 2;
    static constexpr uint32_t kVersion = 5;
    static constexpr uint32_t kNameLength = 256;
    static constexpr uint32_t kIndexEntrySize = kNameLength + 4;

    ~CNamedRecordDb() = default;
    CNamedRecordDb(const CNamedRecordDb&) = delete;
    CNamedRecordDb& operator=(const CNamedRecordDb&) = delete;

    // Writes a new database with no names, replacing an existing file.
    static bool Create(const char* path);
    // A new database over the file (owned by the caller), or null when the file is missing, is no
    // container, has no valid kind record, or an index whose size does not match its count or
    // that names one of the records 0 to 2.
    static CNamedRecordDb* Open(const char* path);

    // Empties the list, then appends every name in table order.
    void GetNames(KyList<b_s>& names) const;
    void ListNames(KyList<b_s>& names) const { GetNames(names); }
    // Frees the name table. Afterwards only the operations by key work; name lookups find nothing
    // and AddRecord and DeleteRecord refuse, since they would write an empty index over the names.
    void DropNames();
    void DropNameIndex() { DropNames(); }

    bool HasName(const char* name) const;
    bool HasRecord(const char* name) const { return HasName(name); }

    // A new read-only file descriptor on the database file positioned at the record's data, or
    // kInvalidFile; the caller reads at most GetRecordSize bytes and closes it. It cannot be had
    // while the database is open for writing.
    int OpenRecordFile(const char* name) const;
    int OpenRecordFileByKey(uint32_t key) const;
    // The record's size; 0 for a missing name or key 0.
    uint32_t GetRecordSize(const char* name) const;
    uint32_t GetRecordSizeByKey(uint32_t key) const;
    // The file offset of the record's data, -1 for a missing name.
    int64_t GetRecordOffset(const char* name) const;
    // Reads the first `size` bytes of the named record; false when it is missing or smaller.
    bool ReadRecord(const char* name, void* buffer, uint32_t size);

    // Adds a record under a name that is not present yet (false, nothing added, when it is).
    bool AddRecord(const char* name, const void* data, uint32_t size);
    bool WriteRecord(const char* name, const void* data, uint32_t size) {
        return AddRecord(name, data, size);
    }
    // Adds the whole content of a file; an empty or unreadable file fails.
    bool AddRecordFromFile(const char* name, const char* path);
    bool DeleteRecord(const char* name);

    const b_s& GetFileName() const { return m_db.GetName(); }
    const b_s& GetPath() const { return GetFileName(); }
    const CKyDb& GetDb() const { return m_db; }

private:
    // A name of the table with its record's size and data offset as the container lists them
    // (`listed` is false for a name whose record is missing), kept so that a read by name needs
    // no look-up in the container's tables.
    struct Entry {
        char name[kNameLength + 1];
        uint32_t key;
        uint32_t hash = 0;
        uint32_t size = 0;
        uint32_t offset = 0;
        bool listed = false;
    };
    // A slot of the hash index over the table: the name's hash and its entry, kEmptySlot if none.
    struct Slot {
        uint32_t hash = 0;
        uint32_t entry = kEmptySlot;
    };
    static constexpr uint32_t kEmptySlot = 0xFFFFFFFFu;

    // Changes of the table and of the container end with a Reindex, whichever way they return.
    struct ReindexAtEnd {
        CNamedRecordDb* db;
        ~ReindexAtEnd() { db->Reindex(); }
    };
    // Records longer than this get the sequential-read hint on their own handle.
    static constexpr uint32_t kSequentialHintSize = 128 * 1024;

    CNamedRecordDb() = default;
    int OpenRecordFileAt(uint32_t offset, uint32_t size) const;
    // Cuts a name to 256 characters and upper-cases it; answers its hash.
    static uint32_t Normalise(const char* name, char (&out)[kNameLength + 1]);
    // The entry of a name, or null.
    const Entry* Lookup(const char* name) const;
    size_t LowerBound(const char* normalised) const;
    bool ReadIndex();
    bool WriteIndex();
    // Takes the sizes and offsets from the container again and rebuilds the hash index; every
    // change of the table or of the container ends with it.
    void Reindex();

    CKyDb m_db;
    KyVector<Entry> m_names;
    std::vector<Slot> m_slots; // open addressing, a power of two at least twice the names
    std::string m_mappedPath;  // the file as the file layer found it at open
    bool m_namesDropped = false;
};
