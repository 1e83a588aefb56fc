#pragma once
// One open dBASE III data file, shared by every table handle opened on it (a table and its clones).
// It knows the header and the field layout, reads runs of records into blocks, writes and appends
// records, and packs out deleted records when the last handle lets it go. Its operations lock, so
// clones may be used on different threads.
//
// Reads go through blocks of consecutive records that the handles share: the file keeps the blocks
// it has read, each at its place (record k belongs to block k / records per block), up to a bound
// on their bytes, past which it lets the others go; a handle walks the records of the block it
// holds without locking. Every write of a record that a block may hold moves the file's write
// generation on; a handle whose block belongs to an older generation takes a new one before it
// reads on, so a write through one handle is seen by the others when they move. References to
// blocks are taken and dropped only under the file's lock, so a block that no other handle holds
// can be changed in place by a write.
//
// The filters' equality conditions find their records through value indexes: per character field
// asked for, the records of each value, in record order. Every write and append keeps them up to
// date, so a handle walks only the records its condition can select, and thousands of filtered
// handles on one file each cost what their own records cost.
#include "PlatformDbf/KyDbfError.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

struct stat;

namespace ky {

struct WritePiece;

// The ASCII capital of `c`; other bytes, code-page letters among them, stay as they are. Field
// names, filter keywords and case-blind filter conditions compare through it.
inline char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// The eight characters of a word with their ASCII letters upper-cased, as UpperAscii does one by
// one: a byte is a small letter when its low seven bits lie in 'a'..'z' and its top bit is clear.
inline uint64_t UpperAsciiWord(uint64_t w) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    const uint64_t low = w & (0x7F * kOnes);
    const uint64_t fromA = low + (0x80 - 'a') * kOnes;     // top bit set from 'a' on
    const uint64_t pastZ = low + (0x80 - 'z' - 1) * kOnes; // top bit set past 'z'
    const uint64_t small = fromA & ~pastZ & ~w & (0x80 * kOnes);
    return w ^ (small >> 2);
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

// The language-driver byte (header byte 29) of the tables the engine writes: code page 850, the
// code page the texts are stored in.
constexpr uint8_t kDbfLanguageDriverCp850 = 0x02;

class DbfFile {
public:
    // Leaves the bytes a vector grows by uninitialised: a block's bytes are always read into.
    template <class T>
    struct UninitAllocator : std::allocator<T> {
        template <class U>
        struct rebind {
            using other = UninitAllocator<U>;
        };
        UninitAllocator() = default;
        template <class U>
        UninitAllocator(const UninitAllocator<U>&) noexcept {}
        template <class U>
        void construct(U* p) noexcept {
            ::new (static_cast<void*>(p)) U;
        }
        template <class U, class... Args>
        void construct(U* p, Args&&... args) {
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
        }
    };
    // Consecutive records as read from the file: records first .. first + records - 1.
    struct Block {
        uint32_t first = 0;
        uint32_t records = 0;
        size_t offset = 0; // where the first record starts in `bytes`
        // A snapshot's block: opens of the file on other threads may read it under locks of their
        // own, so it is never changed in place nor kept for reuse; it goes with its last holder.
        bool inSnapshot = false;
        std::vector<uint8_t, UninitAllocator<uint8_t>> bytes;

        bool Covers(uint32_t index) const { return index >= first && index - first < records; }
        const uint8_t* Record(uint32_t index, uint32_t length) const {
            return bytes.data() + offset + size_t(index - first) * length;
        }
    };
    using BlockRef = std::shared_ptr<const Block>;

    DbfFile(const DbfFile&) = delete;
    DbfFile& operator=(const DbfFile&) = delete;
    // Packs when records were deleted, then closes; errors here go nowhere, use Close for them.
    ~DbfFile();

    // Opens and checks an existing table at an already mapped path. Nothing is written. Within an
    // operation opening ahead on this thread (DbfOpenAhead), takes the file opened for the path.
    static std::shared_ptr<DbfFile> Open(const std::string& path, DbfError& error, std::string& detail);
    // Character widths of new tables: dBASE III writers stop at 254; the width byte's whole range
    // only on request (`wideCharacters`), for tables whose texts need 255 characters.
    static constexpr int kMaxCharacterWidth = 254;
    static constexpr int kMaxWideCharacterWidth = 255;

    // Writes a new, empty table with the given fields (types C, N and L) that declares code page 850
    // in its language-driver byte. Without `replace` an existing file is an error; with it the old
    // file is replaced only once the new one is complete.
    static DbfError Create(const std::string& path, const std::vector<DbfField>& fields, bool replace,
                           std::string& detail, bool wideCharacters = false);
    // Checks a field list for Create; fills in the offsets.
    static DbfError CheckNewFields(std::vector<DbfField>& fields, std::string& detail,
                                   bool wideCharacters = false);

    const std::string& Path() const { return m_path; }
    const std::vector<DbfField>& Fields() const { return *m_fields; }
    // The same, shared with the files opened on the same field descriptors: the one vector for them.
    const std::shared_ptr<const std::vector<DbfField>>& SharedFields() const { return m_fields; }
    // The field of a name: an exact match first, then one that differs in ASCII letter case; -1 if none.
    int FieldIndex(std::string_view name) const;
    uint32_t RecordCount() const { return m_count.load(std::memory_order_acquire); }
    uint32_t RecordLength() const { return m_recordLength; }
    uint8_t Version() const { return m_version; }
    // Header byte 29 as the file has it; 0 when the writer declared no code page.
    uint8_t LanguageDriver() const { return m_languageDriver; }
    bool Writable() const { return m_writable; }

    // The write generation: it moves on with every write that may change a record a block holds.
    uint64_t Generation() const { return m_generation.load(std::memory_order_acquire); }
    // Replaces `block` with a block holding record `index` of the current generation, which goes
    // to `generation`. On failure `block` is empty.
    DbfError FetchBlock(uint32_t index, BlockRef& block, uint64_t& generation) const;
    // Drops a handle's block.
    void ReleaseBlock(BlockRef& block) const;

    // Writes a whole record (RecordLength bytes) by its number from 0. When `block` and
    // `generation` are the writer's current block and its generation, the block is brought up to
    // the write and `generation` moves on with the file's.
    DbfError WriteRecord(uint32_t index, const uint8_t* record, BlockRef* block = nullptr,
                         uint64_t* generation = nullptr);
    // Appends a record after the last one and stores the new count in the header at once; while
    // writes are held, the record joins the run and the end byte and the header's count follow
    // when the run is written. `index` gets the new record's number, which a clone appending at
    // the same time cannot take.
    DbfError AppendRecord(const uint8_t* record, uint32_t& index);
    // Remembers that a record was deleted: the file is packed when it closes.
    void MarkDeleted();
    // Holding (counted): record writes collect in a run of consecutive records, written to the file
    // in one call when a write leaves the run, when it grows past its bound, before anything is
    // read from the file, before an unlock, on close, and when the last holder lets go. The
    // handles of this file see held writes at once; another program sees them once they are
    // written. Letting go answers the outcome of writing the run; a run that fails to be written
    // is a failed write (no block or index is trusted), answered by the call that wrote it.
    DbfError HoldWrites(bool hold);
    // Whether writes may be held: a hint read without the lock, for a handle deciding whether to
    // ask for a run of write-backs.
    bool MayHoldWrites() const { return m_held.load(std::memory_order_relaxed); }

    // A handle's run of write-backs while writes are held: records first, first + 1, ... of the
    // block it holds, changed in a buffer the handle writes without the lock (record first + i at
    // i * RecordLength): the place the records take in the held run, lent to the handle, when
    // they continue it, else the handle's own buffer. The handle finishes a record by moving
    // `state` from (round, done) to (round, done + 1) without the lock. Whatever else locks the
    // file first writes the finished records as WriteRecord writes them and moves the round on,
    // so that the handle's next finish fails and it ends its run; a write of the run's records
    // that fails is answered by the call that made it. A record that is not finished is never
    // written, nor is any record of the block the handle did not finish. While a place of the
    // held run is lent, no other write lays anything there: one that would writes the run and
    // goes on in another buffer.
    struct BackRun {
        std::atomic<uint64_t> state{0}; // the round in the high half, the finished records in the low
        uint32_t first = 0;
        uint32_t written = 0; // finished records written (under the file's lock)
        uint8_t* bytes = nullptr;
    };
    // Starts `run` at record `index` when writes are held, no other run is on, and `block` is the
    // kept block of the current generation `generation`, which moves on (records the run finishes
    // are then read again by every other handle). Its records go in the held run's place for them
    // when they continue the run and it has room for two of them at least, else in `own`, which
    // has room for `ownRecords`; `records` gets how many the run may take (at most what the block
    // holds from `index` on), `run.bytes` where they go. False, changing nothing, otherwise, and
    // when it may take fewer than two. Writes nothing.
    // `state` gets the run's first state, from which the handle counts its finished records.
    bool StartBackRun(BackRun& run, uint32_t index, uint8_t* own, uint32_t ownRecords, const BlockRef& block,
                      uint64_t& generation, uint64_t& state, uint32_t& records);
    // Ends the handle's run, `done` records of it finished (the handle's own count: it is the only
    // one that finishes them), writing those not written yet; `block` and `generation` as for
    // WriteRecord.
    DbfError EndBackRun(BackRun& run, uint32_t done, BlockRef* block, uint64_t* generation);

    // The value index of a character field (by its offset and width in the record): the value of a
    // record is the field's characters without their trailing blanks, ASCII letters upper-cased when
    // `upper`. Built from every record (deleted ones too) when first asked for with `build`; -1 when
    // the records cannot be read, or when it is not built and `build` is false.
    int ValueIndex(int offset, int width, bool upper, bool build);
    // The records that filtered walks went through one by one for want of a value index, counted
    // by the walks: they tell when an index pays for its making.
    void CountWalked(uint32_t records) { m_walked.fetch_add(records, std::memory_order_relaxed); }
    uint64_t Walked() const { return m_walked.load(std::memory_order_relaxed); }
    // The list of the records of `value` in an index (an empty one for a value no record has yet).
    uint32_t ValueList(int index, std::string_view value);
    // The first record from `from` on in a list; RecordCount() when there is none. When a write
    // failed midway the indexes are no longer trusted, and every record is a candidate: `from`.
    uint32_t NextOfValue(int index, uint32_t list, uint32_t from) const;

    // Which file a descriptor is open on, and the mode and owner it had then (known: filled in).
    struct Identity {
        uint64_t device = 0;
        uint64_t inode = 0;
        uint32_t mode = 0;
        uint32_t owner = 0;
        uint32_t group = 0;
        bool known = false;
        bool operator==(const Identity&) const = default;
    };

    // What a file closed unwritten leaves with its kept descriptor: the bytes of its first read, which
    // held the whole file, what its header gave, and the file's size and change stamps that prove
    // those bytes. The next open of the path takes it in place of a read while the stamps are the
    // file's. Never changed once made.
    struct Snapshot;
    // For tests: the opens that took a snapshot in place of reading the file, and whether a
    // snapshot is kept for a path.
    static uint64_t OpensFromSnapshots();
    static bool SnapshotKept(const std::string& path);
    // For tests: the bytes that the reads of table files have given in all, in the whole process.
    static uint64_t BytesRead();
    // How long before a read the file's last change must lie for the read to make a snapshot
    // (nanoseconds; a second unless a test sets it); answers the one before.
    static int64_t SetSnapshotSettle(int64_t nanoseconds);
    static int64_t SnapshotSettle();

    // Reads the blocks of the records past the first block on the engine's reading thread, as a scan
    // reads them, for a file about to be walked and rewritten whole: the walk then finds them kept.
    // Asked once per open, it reads only while no written record is held (a read writes those
    // first, which is the holder's to do), stops at the bound on the blocks kept, and answers
    // nothing: a block it could not read is read again by the walk, which answers the error. Close
    // waits for it to stop.
    void ReadAhead();
    // For tests: waits until every read-ahead asked for has ended.
    static void FinishReadAheads();

    // Advisory whole-file lock shared by the handles of this file; waits about a second.
    DbfError Lock();
    DbfError Unlock();

    // Packs when records were deleted and closes the file. Later calls do nothing.
    DbfError Close(std::string& detail);

private:
    DbfFile() = default;
    // The checks of the fixed part of the header against the file's size, then those of the field
    // descriptors that follow it; both fill in the members they read.
    DbfError ReadPrefix(const uint8_t* prefix, uint64_t size, std::string& detail);
    DbfError ReadFields(const uint8_t* header, std::string& detail);
    // The checks and the fields of the header in the first bytes of a file of `size` bytes; when
    // they pass, the records among those bytes become the first block.
    DbfError TakeHeader(std::shared_ptr<Block>& first, uint64_t size, std::string& detail);
    // After TakeHeader took a first read that held the whole file (`whole`): the snapshot of it, if
    // it may be trusted. `st` is the stat made before the read, null when none was made (the
    // snapshot then takes the stamps that the close finds).
    void NoteWholeRead(std::shared_ptr<Block> whole, const struct ::stat* st);
    // Takes the header's values and the first block from a snapshot.
    void TakeSnapshot(std::shared_ptr<Snapshot> snapshot);
    DbfError Pack(std::string& detail);
    friend class DbfOpenAhead;
    // Open without the files opened ahead.
    static std::shared_ptr<DbfFile> OpenNow(const std::string& path, DbfError& error, std::string& detail);
    // The read-ahead of the file, which the reading thread holds while it reads.
    struct ReadAheadTask;
    void ReadAheadBlocks() const;
    // Lets go of the read-ahead, once a read of it in progress has ended.
    void CancelReadAhead();
    // Reads the records of the block place of record `index` into a new block.
    DbfError ReadBlockLocked(uint32_t index, std::shared_ptr<Block>& block) const;
    // The kept block that holds record `index`, read and kept when there is none; null on failure.
    const Block* KeptBlockLocked(uint32_t index, DbfError& error) const;
    void Publish(std::shared_ptr<Block> block) const;
    void ForgetBlocks() const;
    // After a failed write: forgets the blocks and the indexes' trust; returns WriteFailed.
    DbfError WriteFailedLocked() const;

    // The value of a record in an index; trailing blanks are cut, letters upper-cased as it says.
    struct ValueIndexData;
    static void ValueOf(const ValueIndexData& index, const uint8_t* record, std::string& value);
    // Whether a record's value in an index is `value`, without building it.
    static bool HasValue(const ValueIndexData& index, const uint8_t* record, std::string_view value);
    uint32_t ListOfValueLocked(ValueIndexData& index, std::string_view value);
    // Moves a written record to the list of its new value in every index; an appended record joins
    // the lists at their ends. `old`, when known, is the record as it was before the write.
    void IndexRecordLocked(uint32_t number, const uint8_t* record, const uint8_t* old);
    // Writes the held run, if any, and after held appends the end byte and the header's count.
    DbfError WriteRunLocked() const;
    // Writes the finished records of a run of write-backs that were not written yet and moves its
    // round on; done before anything else is done under the lock.
    DbfError SettleBackRunLocked() const;
    // Writes `count` records from `index` (of one block place): to the file, or to the held run
    // while writes are held; the kept block, the indexes and the writer's view follow.
    DbfError WriteRecordsLocked(uint32_t index, uint32_t count, const uint8_t* records, BlockRef* block,
                                uint64_t* generation);
    // Adds records to the held run, writing the run first when they cannot join it.
    DbfError HoldRecordsLocked(uint32_t index, uint32_t count, const uint8_t* records) const;
    // Every write to the file goes through here: a file written is closed, not kept open.
    bool WriteBytes(const void* bytes, size_t count, uint64_t offset) const;
    bool WriteBytesInPieces(const WritePiece* pieces, size_t count, uint64_t offset) const;
    // Writes the last-update date and the record count into the header.
    DbfError WriteCount() const;

    std::string m_path;
    int m_fd = -1;
    bool m_writable = false;
    bool m_deletedSome = false;
    mutable bool m_dated = false;         // the header holds today's date and the current count
    mutable bool m_wrote = false;         // a write to the file was made or tried
    std::atomic<bool> m_lockTaken{false}; // the advisory lock was taken
    Identity m_identity;                  // known when the descriptor was kept open before
    // The snapshot of the first read, kept with the descriptor when the file closes unwritten; let
    // go at the first write. While it is held its block is shared, and a write copies a shared
    // block before changing it.
    mutable std::shared_ptr<Snapshot> m_snapshot;
    // The coarse clock (seconds, nanoseconds) before the open's stat and read.
    int64_t m_readStart[2] = {0, 0};
    uint8_t m_version = 0x03;
    uint8_t m_languageDriver = 0;
    std::atomic<uint32_t> m_count{0}; // changed under the lock
    uint32_t m_headerLength = 0;
    uint32_t m_recordLength = 0;
    // Shared with the files opened later on the same field descriptors.
    std::shared_ptr<const std::vector<DbfField>> m_fields;
    mutable std::mutex m_mutex; // guards the flags, the writes, the blocks and every block reference
    mutable std::atomic<uint64_t> m_generation{0}; // changed under the lock
    uint32_t m_perBlock = 1;                       // records per block place
    // The blocks kept, of the current generation, by their place; null where none is kept.
    mutable std::vector<std::shared_ptr<Block>> m_blocks;
    mutable size_t m_keptBytes = 0;
    mutable uint32_t m_coveredEnd = 0;          // no block handed out holds a record from here on
    std::shared_ptr<ReadAheadTask> m_readAhead; // under the lock; asked for once per opening

    struct ValueHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    static constexpr uint32_t kNoList = UINT32_MAX;
    struct ValueIndexData {
        int offset = 0;
        int width = 0;
        bool upper = false;
        std::unordered_map<std::string, uint32_t, ValueHash, std::equal_to<>> lists; // value -> list
        std::vector<std::vector<uint32_t>> records; // per list, the record numbers in ascending order
        std::vector<const std::string*> values;     // per list, its value (the key in `lists`)
        std::vector<uint32_t> listOf;               // per record, its list
        // The field's characters in the record last given a list, and that list.
        std::string lastField;
        uint32_t lastList = kNoList;
    };
    std::vector<std::unique_ptr<ValueIndexData>> m_indexes;
    std::atomic<uint64_t> m_walked{0};
    mutable bool m_indexesTrusted = true;
    // Held writes: the holders, and the run of consecutive records not yet written.
    int m_holders = 0;
    std::atomic<bool> m_held{false};                              // m_holders > 0, for MayHoldWrites
    mutable BackRun* m_backRun = nullptr;                         // the run of write-backs on, if any
    mutable std::vector<uint8_t, UninitAllocator<uint8_t>> m_run; // every byte is copied in before use
    mutable uint32_t m_runFirst = 0;
    mutable uint32_t m_runCount = 0;
    // Whether the place past the held run's records is lent to the run of write-backs on; m_run
    // then keeps its buffer until the run ends, and a run begun anew meanwhile takes m_runSpare's.
    mutable bool m_runLent = false;
    mutable std::vector<uint8_t, UninitAllocator<uint8_t>> m_runSpare;
    // Records appended while held and not yet written: the file's end byte and the header's count
    // are behind until the run is written.
    mutable bool m_appendsHeld = false;
    // A record was written while held before the header was dated: the date and the count go
    // with the run.
    mutable bool m_countHeld = false;
    std::string m_valueScratch;         // a value being looked up, kept to spare its allocation
    std::vector<uint8_t> m_appendBytes; // an appended record and the end byte, kept likewise
};

// The opens of one operation over a set of tables, made on the thread that began it: a scenario's
// transfer opens every table of its folder, each time in about the same order. At its start the
// files that the last operation of the same name opened are opened on the engine's opening threads,
// in that order; an Open of one of those paths on this thread then takes the file opened for it, as
// if it had opened it then. A file is taken only when no write of a table was begun in the process
// since its open began, nor was going on then; else it is opened again. An operation begun on a
// thread while another is on there is part of that one. It ends when the object goes, which closes
// the files opened for it and not taken.
class DbfOpenAhead {
public:
    explicit DbfOpenAhead(const std::string& name);
    ~DbfOpenAhead();
    DbfOpenAhead(const DbfOpenAhead&) = delete;
    DbfOpenAhead& operator=(const DbfOpenAhead&) = delete;

    // For tests: the files opened ahead that an Open took, in the whole process; and a wait until
    // every open ahead begun has ended.
    static uint64_t Taken();
    static void FinishOpens();

    struct State;

private:
    std::shared_ptr<State> m_state; // none for an operation within another
};

} // namespace ky
