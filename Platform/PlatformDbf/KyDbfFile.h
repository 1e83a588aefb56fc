#pragma once
// One open dBASE III data file, shared by every table handle opened on it (a table and its clones).
// It knows the header and the field layout, reads and writes whole records by number, appends,
// and packs out deleted records when the last handle lets it go. Reads go through a block of
// consecutive records kept in memory, since filtered tables are scanned from the start again and
// again. Its operations lock, so clones may be used on different threads.
#include "PlatformDbf/KyDbfError.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ky {

// The ASCII capital of `c`; other bytes, code-page letters among them, stay as they are. Field
// names, filter keywords and case-blind filter conditions compare through it.
inline char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// A field of a table: name, dBASE type letter (C, N, L, D, M or F), width, decimals, and its offset
// in the record (the deleted flag is byte 0, so the first field starts at 1). `offset` is filled
// in by the engine.
struct DbfField {
    std::string name;
    char type = 'C';
    int width = 0;
    int decimals = 0;
    int offset = 0;
};

class DbfFile {
public:
    DbfFile(const DbfFile&) = delete;
    DbfFile& operator=(const DbfFile&) = delete;
    // Packs when records were deleted, then closes; errors here go nowhere, use Close for them.
    ~DbfFile();

    // Opens and checks an existing table at an already mapped path. Nothing is written.
    static std::shared_ptr<DbfFile> Open(const std::string& path, DbfError& error, std::string& detail);
    // Character widths of new tables: dBASE III writers stop at 254; the width byte's whole range
    // only on request (`wideCharacters`), for tables whose texts need 255 characters.
    static constexpr int kMaxCharacterWidth = 254;
    static constexpr int kMaxWideCharacterWidth = 255;

    // Writes a new, empty table with the given fields (types C, N and L). Without `replace` an
    // existing file is an error; with it the old file is replaced only once the new one is complete.
    static DbfError Create(const std::string& path, const std::vector<DbfField>& fields, bool replace,
                           std::string& detail, bool wideCharacters = false);
    // Checks a field list for Create; fills in the offsets.
    static DbfError CheckNewFields(std::vector<DbfField>& fields, std::string& detail,
                                   bool wideCharacters = false);

    const std::string& Path() const { return m_path; }
    const std::vector<DbfField>& Fields() const { return m_fields; }
    // The field of a name: an exact match first, then one that differs in ASCII letter case; -1 if none.
    int FieldIndex(std::string_view name) const;
    uint32_t RecordCount() const;
    uint32_t RecordLength() const { return m_recordLength; }
    uint8_t Version() const { return m_version; }
    bool Writable() const { return m_writable; }

    // Whole records by number from 0; the buffer holds RecordLength bytes.
    DbfError ReadRecord(uint32_t index, uint8_t* record) const;
    DbfError WriteRecord(uint32_t index, const uint8_t* record);
    // Appends a record after the last one and stores the new count in the header at once. `index`
    // gets the new record's number, which a clone appending at the same time cannot take.
    DbfError AppendRecord(const uint8_t* record, uint32_t& index);
    // Remembers that a record was deleted: the file is packed when it closes.
    void MarkDeleted();

    // Advisory whole-file lock shared by the handles of this file; waits about a second.
    DbfError Lock();
    DbfError Unlock();

    // Packs when records were deleted and closes the file. Later calls do nothing.
    DbfError Close(std::string& detail);

private:
    DbfFile() = default;
    DbfError Pack(std::string& detail);
    DbfError ReadLocked(uint32_t index, uint8_t* record) const;
    DbfError WriteLocked(uint32_t index, const uint8_t* record);
    // Writes the last-update date and the record count into the header.
    DbfError WriteCount();

    std::string m_path;
    int m_fd = -1;
    bool m_writable = false;
    bool m_deletedSome = false;
    bool m_dated = false; // the header holds today's date and the current count
    uint8_t m_version = 0x03;
    uint32_t m_count = 0;
    uint32_t m_headerLength = 0;
    uint32_t m_recordLength = 0;
    std::vector<DbfField> m_fields;
    mutable std::mutex m_mutex; // guards the count, the flags, the block and the writes
    mutable std::vector<uint8_t> m_block;
    mutable uint32_t m_blockFirst = 0;
    mutable uint32_t m_blockRecords = 0;
};

} // namespace ky
