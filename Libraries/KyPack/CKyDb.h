#pragma once
// The engine's packed container: many numbered records in one file ("KYDB" version 9). Each record
// is a 28-byte "KYRC" header and a data area reserved with room to grow; record 0 holds the table
// of contents, the only index of where records lie. Records are added, rewritten in place or moved
// when they outgrow their room, and deleted; the room left behind becomes free blocks that are
// reused best-fit. The image and sound packs and the campaign packages are containers.
//
// Everything the file says is checked at open against the file's own size: counts, offsets and
// capacities that point outside the file, records that overlap or keys listed twice refuse the
// container, so no later operation reads or writes outside it. Failures are results plus an error
// text that stays set until the container is opened again; nothing throws.
#include "KyBase/KyHashMap.h"
#include "KyBase/KyVector.h"
#include "KyBase/b_s.h"

#include <cstdint>

// One line of the table of contents: a record or a free block.
struct KyDbEntry {
    uint32_t key = 0;
    uint32_t size = 0;     // bytes of data in use; 0 for a free block
    uint32_t capacity = 0; // bytes reserved after the header
    uint32_t offset = 0;   // file offset of the record's header
};

class CKyDb {
public:
    static constexpr uint32_t kFileHeaderSize = 28;
    static constexpr uint32_t kRecordHeaderSize = 28;
    static constexpr uint32_t kVersion = 9;
    // Never a valid key: the result of an Add whose placing or writing failed.
    static constexpr uint32_t kFailedKey = 2147483647u;

    CKyDb() = default;
    ~CKyDb();
    CKyDb(const CKyDb&) = delete;
    CKyDb& operator=(const CKyDb&) = delete;

    // Writes a new empty container (28 bytes), replacing an existing file. False when the file
    // cannot be created, is open elsewhere in this process, or a write is short.
    static bool Create(const char* path);

    // Opens and checks a container, read-only with read sharing. The result is IsOk(); on failure
    // GetError() tells why and the file is closed. The file is never changed by an open.
    bool Open(const char* path);
    // Closes the file and drops the tables; the name and the error text stay for inspection.
    void Close();

    bool IsOk() const { return m_fd >= 0 && m_error.empty(); }
    const b_s& GetError() const { return m_error; }
    const b_s& GetName() const { return m_name; }
    // Records without the table of contents; -1 for a container that has never been written.
    int32_t GetCount() const { return static_cast<int32_t>(m_used.size()) - 1; }

    // The key of the new record; 0 when the container is not usable or cannot be reopened for
    // writing; kFailedKey when placing or writing failed.
    uint32_t Add(const void* data, uint32_t size);
    // Replaces the data of a record; it keeps its key and moves when it outgrows its room.
    bool Rewrite(uint32_t key, const void* data, uint32_t size);
    // Frees a record and writes the table of contents.
    bool Delete(uint32_t key);
    // Reads the first `size` bytes of a record; false when it is missing or smaller than `size`.
    bool Read(uint32_t key, void* buffer, uint32_t size);
    // The same for a record whose data offset and size the caller took from GetDataOffset and
    // GetSize while the container was unchanged, without looking the key up again.
    bool ReadData(uint32_t dataOffset, uint32_t recordSize, void* buffer, uint32_t size);

    // These answer from the tables alone.
    bool Exists(uint32_t key) const { return m_used.contains(key); }
    bool GetSize(uint32_t key, uint32_t& size) const;
    // The file offset of the record's data (header offset + 28).
    bool GetDataOffset(uint32_t key, uint32_t& offset) const;

    // The keys of every record, the table of contents included, in table order.
    void GetKeys(KyVector<uint32_t>& keys) const;
    // The key the next new record or moved block will get.
    uint32_t GetNextKey() const { return m_nextKey; }
    uint32_t GetTocPosition() const { return m_tocPosition; }
    bool IsReadWrite() const { return m_readWrite; }

private:
    using Table = KyHashMap<uint32_t, KyDbEntry>;

    void SetError(const char* text) { m_error = text; }
    void ResetState();
    bool ReadToc(uint32_t position);
    bool ReopenReadWrite();
    bool TakeKey(uint32_t& key);
    bool Place(uint32_t key, uint32_t size);
    bool Resize(uint32_t key, uint32_t size);
    bool FreeBlock(uint32_t headerOffset, uint32_t freeKey);
    bool WriteToc();
    // The bytes of the record placed at the position, then the table of contents; a failure sets
    // the error of the step that failed.
    bool WriteRecordAndToc(const void* data, uint32_t size);

    // File access at the container's own position: each operation seeks, then reads or writes on
    // from there, the way the format's records and lists follow one another.
    bool Seek(uint64_t position);
    bool ReadHere(void* buffer, uint64_t count);
    bool WriteHere(const void* buffer, uint64_t count);

    b_s m_name;
    b_s m_error;
    int m_fd = -1;
    bool m_readWrite = false;
    uint32_t m_tocPosition = 0;
    uint32_t m_nextKey = 1;
    uint64_t m_position = 0; // the file position
    uint64_t m_fileSize = 0; // kept up to date by every write
    Table m_used;
    Table m_free;
};
