#include "PlatformDbf/KyDbfFile.h"
#include "PlatformBase/KyByteOrder.h"

#include "PlatformBase/KyClock.h"
#include "PlatformBase/KyFileIo.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <functional>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_set>

namespace ky {

namespace {

constexpr uint32_t kPrefixSize = 32;     // fixed part of the header
constexpr uint32_t kDescriptorSize = 32; // one field descriptor
constexpr uint8_t kTerminator = 0x0D;    // ends the field descriptors
constexpr uint8_t kEndOfFile = 0x1A;     // follows the last record
constexpr uint8_t kNewVersion = 0x03;    // dBASE III without memo
constexpr uint32_t kLanguageDriverAt = 29;
// Records are read in blocks of at least this size: few enough reads that a scan costs about one
// read of the file, small enough to stay in a core's cache.
constexpr uint32_t kBlockBytes = 256 * 1024;
// The bytes of blocks a file keeps; a block read past them lets the others go first.
constexpr size_t kKeptBlockBytes = 64 * 1024 * 1024;
// Held writes go to the file in runs of at most this size.
constexpr size_t kHeldRunBytes = 256 * 1024;
// Packing moves the live records down in runs of this size.
constexpr uint32_t kPackBytes = 64 * 1024;
// A header is at most 65535 bytes long, so this first read holds all of it and a whole block of the
// records that follow it, which become the first block: a table of up to this size is read whole
// in one call, and its size is that of the read. A block holds the records that this read has room
// for after the file's header, so that the first block ends where the first read ends: a table
// read whole is one block, and a scan of a larger one reads on from there, reading no byte twice.
constexpr uint64_t kFirstRead = 64 * 1024 + kBlockBytes;

// Version bytes of the dBASE III layout: plain, and the memo variants of dBASE III, dBASE IV and
// FoxPro 2, whose records and descriptors are the same. Visual FoxPro (0x30 and up) and dBASE 7
// (0x04) lay out their fields differently and are refused.
bool KnownVersion(uint8_t v) {
    return v == 0x03 || v == 0x83 || v == 0x8B || v == 0xF5;
}

// Copies runs of records in pieces below the size from which the C library's copy turns to the
// string-move instruction: no slower here, and the instruction counts the benchmarks are compared
// by then count the copy as what it costs rather than byte by byte.
// The piece's size is hidden from the compiler, which would otherwise copy a piece of a known size
// with the string-move instruction itself.
void CopyInPieces(uint8_t* to, const uint8_t* from, size_t n) {
    size_t piece = 2048;
    asm("" : "+r"(piece));
    for (; n > piece; n -= piece, to += piece, from += piece)
        std::memcpy(to, from, piece);
    std::memcpy(to, from, n);
}

// Last-update date as the header keeps it: years since 1900, month, day.
void PutToday(uint8_t* p) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    p[0] = uint8_t(tm.tm_year < 0 ? 0 : tm.tm_year > 255 ? 255 : tm.tm_year);
    p[1] = uint8_t(tm.tm_mon + 1);
    p[2] = uint8_t(tm.tm_mday);
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    return true;
}

std::string Printf(const char* format, auto... args) {
    char buf[256];
    std::snprintf(buf, sizeof buf, format, args...);
    return buf;
}

// The field types and widths accepted when reading. Writers differ in numeric widths, so those are
// read up to 32 characters; the fixed-width types must have their one dBASE width.
bool CheckReadField(const DbfField& f, std::string& why) {
    switch (f.type) {
    case 'C':
        if (f.width >= 1) return true;
        break;
    case 'N':
    case 'F':
        if (f.width >= 1 && f.width <= 32 && f.decimals < f.width) return true;
        break;
    case 'L':
        if (f.width == 1) return true;
        break;
    case 'D':
        if (f.width == 8) return true;
        break;
    case 'M':
        if (f.width == 10) return true;
        break;
    default:
        why = Printf("field '%s' has the unknown type 0x%02X", f.name.c_str(), unsigned(uint8_t(f.type)));
        return false;
    }
    why =
        Printf("field '%s' of type %c has the bad width %d.%d", f.name.c_str(), f.type, f.width, f.decimals);
    return false;
}

// What the last open of a path found: the field descriptors' bytes and the record length, the fields
// made of them, and the file's size.
struct ParsedFile {
    std::string descriptors;
    uint32_t recordLength = 0;
    std::shared_ptr<const std::vector<DbfField>> fields;
    uint64_t size = 0;
};
// What the process keeps per file path, under a lock of its own; never destroyed, as files may open
// and close at exit.
template <class Entry>
struct ByPath {
    std::mutex lock;
    std::unordered_map<std::string, Entry> byPath;

    static ByPath& Get() {
        static ByPath* const kept = new ByPath();
        return *kept;
    }
};
using ParsedFiles = ByPath<ParsedFile>;
ParsedFiles& Parsed() {
    return ParsedFiles::Get();
}

// The size of the file at `path` when it was last opened, 0 when unknown.
uint64_t LastSize(const std::string& path) {
    ParsedFiles& parsed = Parsed();
    std::lock_guard guard(parsed.lock);
    auto found = parsed.byPath.find(path);
    return found == parsed.byPath.end() ? 0 : found->second.size;
}

// Updates the size remembered for a file opened before, which a writer changed.
void RememberSize(const std::string& path, uint64_t size) {
    ParsedFiles& parsed = Parsed();
    std::lock_guard guard(parsed.lock);
    if (auto found = parsed.byPath.find(path); found != parsed.byPath.end()) found->second.size = size;
}

// The descriptors of files that closed without a write and without a lock, kept open by path for
// the next open of the path, which then makes no open call: a scenario load opens every table of
// its folder each time. A kept descriptor is used again only when the path names the same file
// (device and inode, which no other file can take while the descriptor holds this one open) with
// the same mode and owner, so that it is the file a new open would give, with the same access;
// anything else closes it and opens anew. A file that was read whole keeps its snapshot with its
// descriptor: the next open takes it in place of reading the file only when the file's size and
// change stamps are still those of the snapshot (see StampsProve); any other open reads the file's
// bytes again through the descriptor, so a file another program rewrote in place is read as it now
// is, and one it replaced is opened anew. A snapshot goes whenever its descriptor goes.
struct KeptDescriptor {
    int fd = -1;
    bool writable = false;
    DbfFile::Identity identity;
    std::shared_ptr<DbfFile::Snapshot> snapshot;
    uint64_t age = 0; // the order in which the snapshots were kept
};
struct KeptDescriptors : ByPath<KeptDescriptor> {
    size_t snapshotBytes = 0;
    uint64_t snapshotsKept = 0;
};
KeptDescriptors& Kept() {
    static KeptDescriptors* const kept = new KeptDescriptors(); // never destroyed, like ByPath's
    return *kept;
}
// At most this many are kept: past it, every one kept is closed.
constexpr size_t kMaxKept = 256;
// The bytes of the snapshots kept together; past them, the oldest snapshots go first.
constexpr size_t kMaxSnapshotBytes = 32 * 1024 * 1024;
std::atomic<uint64_t> g_opensFromSnapshots{0};
std::atomic<uint64_t> g_bytesRead{0};

// Every read of a table file goes through these two, which count the bytes it gave.
ssize_t ReadSome(int fd, void* buffer, size_t count, uint64_t offset) {
    ssize_t got;
    do
        got = ::pread(fd, buffer, count, off_t(offset));
    while (got < 0 && errno == EINTR);
    if (got > 0) g_bytesRead.fetch_add(uint64_t(got), std::memory_order_relaxed);
    return got;
}
bool ReadAll(int fd, void* buffer, size_t count, uint64_t offset) {
    if (!ReadAt(fd, buffer, count, offset)) return false;
    g_bytesRead.fetch_add(count, std::memory_order_relaxed);
    return true;
}
// How long before a read the file's last change must lie; see StampsProve.
std::atomic<int64_t> g_snapshotSettle{1'000'000'000};

DbfFile::Identity IdentityOf(const struct stat& st) {
    return {uint64_t(st.st_dev), uint64_t(st.st_ino), uint32_t(st.st_mode),
            uint32_t(st.st_uid), uint32_t(st.st_gid), true};
}

// The clock the kernel stamps a file's changes with.
void CoarseNow(int64_t now[2]) {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &ts);
    now[0] = ts.tv_sec;
    now[1] = ts.tv_nsec;
}

} // namespace

struct DbfFile::Snapshot {
    // The file's size and change stamps (seconds, nanoseconds); known once `stamped`.
    bool stamped = false;
    uint64_t size = 0;
    int64_t mtime[2] = {0, 0};
    int64_t ctime[2] = {0, 0};
    // What the header gave.
    uint8_t version = 0;
    uint8_t languageDriver = 0;
    uint32_t count = 0;
    uint32_t headerLength = 0;
    uint32_t recordLength = 0;
    uint32_t perBlock = 1;
    std::shared_ptr<const std::vector<DbfField>> fields;
    // Every byte of the file; its records as the first block, laid out as TakeHeader laid them.
    std::shared_ptr<Block> block;
};

namespace {

bool SameStamps(const DbfFile::Snapshot& s, const struct stat& st) {
    return s.size == uint64_t(st.st_size) && s.mtime[0] == st.st_mtim.tv_sec &&
           s.mtime[1] == st.st_mtim.tv_nsec && s.ctime[0] == st.st_ctim.tv_sec &&
           s.ctime[1] == st.st_ctim.tv_nsec;
}

// Whether a stat's stamps prove that bytes read after `readStart` (the coarse clock before the
// read) are the file as these stamps describe it. The kernel stamps a write from the clock
// CoarseNow reads, when the write begins, so a write begun once the read began bears stamps no
// earlier than readStart, and every later write moves ctime, which nothing can set back: stamps
// found equal later prove that no write began since. A write begun before the read may still be
// landing while it reads, though (its writer held up between pages): the stamps must therefore lie
// a settling time (a second) before the read, far longer than a write of a table takes. A stamp without
// nanoseconds comes from a file system that keeps whole seconds (or two), which rounds a later
// write's stamp down: both stamps must then lie 2 seconds more before it. Stamps that prove nothing
// leave the file to be read again at the next open, which may then prove them.
bool StampsProve(const struct stat& st, const int64_t readStart[2]) {
    constexpr int64_t kNano = 1'000'000'000;
    int64_t settle = g_snapshotSettle.load(std::memory_order_relaxed);
    if (st.st_mtim.tv_nsec == 0 || st.st_ctim.tv_nsec == 0) settle += 2 * kNano;
    // A stamp past the read proves nothing; the others are added to in whole seconds and
    // nanoseconds apart, which cannot overflow.
    auto before = [&](const timespec& t) {
        if (int64_t(t.tv_sec) > readStart[0]) return false;
        const int64_t sec = int64_t(t.tv_sec) + settle / kNano;
        const int64_t nsec = int64_t(t.tv_nsec) + settle % kNano;
        const int64_t s = sec + nsec / kNano, ns = nsec % kNano;
        return s < readStart[0] || (s == readStart[0] && ns < readStart[1]);
    };
    return before(st.st_mtim) && before(st.st_ctim);
}

// Gives a snapshot the stamps of `st` when they prove its bytes, read after `readStart`; false
// otherwise.
bool StampSnapshot(DbfFile::Snapshot& snapshot, const struct stat& st, const int64_t readStart[2]) {
    if (uint64_t(st.st_size) != snapshot.block->bytes.size() || !StampsProve(st, readStart)) return false;
    snapshot.size = uint64_t(st.st_size);
    snapshot.mtime[0] = st.st_mtim.tv_sec;
    snapshot.mtime[1] = st.st_mtim.tv_nsec;
    snapshot.ctime[0] = st.st_ctim.tv_sec;
    snapshot.ctime[1] = st.st_ctim.tv_nsec;
    snapshot.stamped = true;
    return true;
}

// The descriptor kept for `path`, taken out of the keeping, when the path still names its file; -1
// otherwise (a descriptor kept for another file is closed). `st` gets the path's stat. `snapshot`
// gets the descriptor's snapshot when the file's stamps are still its own; else it goes.
int TakeKeptDescriptor(const std::string& path, bool& writable, DbfFile::Identity& identity, struct stat& st,
                       std::shared_ptr<DbfFile::Snapshot>& snapshot) {
    KeptDescriptor kept;
    {
        KeptDescriptors& all = Kept();
        std::lock_guard guard(all.lock);
        auto found = all.byPath.find(path);
        if (found == all.byPath.end() || found->second.fd < 0) return -1;
        // The entry stays, without a descriptor, for the one this open will keep.
        kept = std::exchange(found->second, KeptDescriptor{});
        if (kept.snapshot) all.snapshotBytes -= kept.snapshot->size;
    }
    if (::stat(path.c_str(), &st) != 0 || !(IdentityOf(st) == kept.identity)) {
        ::close(kept.fd);
        return -1;
    }
    writable = kept.writable;
    identity = kept.identity;
    if (kept.snapshot && SameStamps(*kept.snapshot, st)) snapshot = std::move(kept.snapshot);
    return kept.fd;
}

// Keeps the descriptor of a regular file for the next open of `path`, with the snapshot of its
// first read if it has one; false when it is not kept, and the caller closes it. A snapshot without
// stamps (the open made no stat before its read) takes those of the stat made here when they
// prove its bytes: no write since the read began.
bool KeepDescriptor(const std::string& path, int fd, bool writable, DbfFile::Identity identity,
                    std::shared_ptr<DbfFile::Snapshot> snapshot, const int64_t readStart[2]) {
    if (!identity.known) {
        struct stat st;
        if (::fstat(fd, &st) != 0) return false;
        identity = IdentityOf(st);
        if (snapshot && !snapshot->stamped) StampSnapshot(*snapshot, st, readStart);
    }
    if (!S_ISREG(identity.mode)) return false;
    if (snapshot && !snapshot->stamped) snapshot.reset();
    KeptDescriptors& all = Kept();
    std::lock_guard guard(all.lock);
    auto found = all.byPath.find(path);
    if (found == all.byPath.end()) {
        if (all.byPath.size() >= kMaxKept) {
            for (const auto& [keptPath, kept] : all.byPath)
                if (kept.fd >= 0) ::close(kept.fd);
            all.byPath.clear();
            all.snapshotBytes = 0;
        }
        found = all.byPath.emplace(path, KeptDescriptor{}).first;
    }
    if (found->second.fd >= 0) return false;
    const size_t bytes = snapshot ? snapshot->size : 0;
    found->second = KeptDescriptor{fd, writable, identity, std::move(snapshot), ++all.snapshotsKept};
    all.snapshotBytes += bytes;
    while (all.snapshotBytes > kMaxSnapshotBytes) {
        KeptDescriptor* oldest = nullptr;
        for (auto& [keptPath, kept] : all.byPath)
            if (kept.snapshot && (!oldest || kept.age < oldest->age)) oldest = &kept;
        all.snapshotBytes -= oldest->snapshot->size;
        oldest->snapshot.reset();
    }
    return true;
}

// Blocks of files that closed, kept with their buffers for the first blocks of the next opens: a
// scenario transfer opens and closes every table each time. Only the buffer is of use: an open
// reads the file's bytes into it, and uses only the bytes read.
struct SpareBlocks {
    std::mutex lock;
    std::vector<std::shared_ptr<DbfFile::Block>> blocks;
};
SpareBlocks& Spares() {
    static SpareBlocks* const spares = new SpareBlocks(); // never destroyed: files may close at exit
    return *spares;
}
constexpr size_t kMaxSpareBlocks = 64;
constexpr size_t kMaxSpareBlockBytes = 64 * 1024;

std::shared_ptr<DbfFile::Block> TakeSpareBlock() {
    SpareBlocks& spares = Spares();
    {
        std::lock_guard guard(spares.lock);
        if (!spares.blocks.empty()) {
            std::shared_ptr<DbfFile::Block> block = std::move(spares.blocks.back());
            spares.blocks.pop_back();
            return block;
        }
    }
    return std::make_shared<DbfFile::Block>();
}

// Keeps a block that nothing else holds (references to a block of no snapshot are taken and dropped
// under its file's lock, which the caller holds), when it is small enough and there is room;
// `block` is let go either way.
void KeepSpareBlock(std::shared_ptr<DbfFile::Block>& block) {
    if (block && !block->inSnapshot && block.use_count() == 1 &&
        block->bytes.capacity() <= kMaxSpareBlockBytes) {
        block->first = 0;
        block->records = 0;
        block->offset = 0;
        block->bytes.clear();
        SpareBlocks& spares = Spares();
        std::lock_guard guard(spares.lock);
        if (spares.blocks.size() < kMaxSpareBlocks) spares.blocks.push_back(std::move(block));
    }
    block.reset();
}

} // namespace

// What the reading thread reads ahead: the file, until it closes. A read holds the lock, so a file
// that closes waits for the read in progress, and none begins after it.
struct DbfFile::ReadAheadTask {
    std::mutex lock;
    const DbfFile* file = nullptr;
};

namespace {

// Threads that run the engine's tasks of one kind, made as they are first needed and kept for the
// process, like their queue, which is never destroyed (as the other process-wide tables here). A
// task that fails, even for want of memory, leaves its work to whoever would have done it.
struct TaskThreads {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::function<void()>> tasks;
    size_t unfinished = 0; // queued or running
    size_t threads = 0;
    bool failed = false; // no thread could be made: the tasks are not run

    // Queues the tasks, with up to `most` threads to run them; false when there is no thread.
    bool Queue(std::vector<std::function<void()>> more, size_t most) {
        std::lock_guard guard(lock);
        while (!failed && threads < most) {
            try {
                std::thread([this] { Run(); }).detach();
                ++threads;
            } catch (const std::exception&) {
                if (threads == 0) failed = true;
                break;
            }
        }
        if (failed) return false;
        for (auto& task : more)
            tasks.push_back(std::move(task));
        unfinished += more.size();
        changed.notify_all();
        return true;
    }
    // Waits until every task queued has ended.
    void Finish() {
        std::unique_lock guard(lock);
        changed.wait(guard, [this] { return unfinished == 0; });
    }

private:
    void Run() {
        std::unique_lock guard(lock);
        for (;;) {
            changed.wait(guard, [this] { return !tasks.empty(); });
            std::function<void()> task = std::move(tasks.front());
            tasks.pop_front();
            guard.unlock();
            try {
                task();
            } catch (const std::exception&) {
            }
            task = nullptr;
            guard.lock();
            --unfinished;
            changed.notify_all();
        }
    }
};

// The one thread that reads ahead for every file.
TaskThreads& ReadAheads() {
    static TaskThreads* const threads = new TaskThreads();
    return *threads;
}

} // namespace

void DbfFile::ReadAhead() {
    std::shared_ptr<ReadAheadTask> task;
    {
        std::lock_guard lock(m_mutex);
        // The task stays until the file closes: one request per opening.
        if (m_readAhead || m_fd < 0 || RecordCount() <= m_perBlock) return;
        task = m_readAhead = std::make_shared<ReadAheadTask>();
        task->file = this;
    }
    std::vector<std::function<void()>> read;
    read.push_back([task] {
        std::lock_guard reading(task->lock);
        if (task->file) task->file->ReadAheadBlocks();
    });
    ReadAheads().Queue(std::move(read), 1);
}

void DbfFile::FinishReadAheads() {
    ReadAheads().Finish();
}

void DbfFile::ReadAheadBlocks() const {
    // Block by block, each under the lock, so that the file's handles go on between them.
    for (uint64_t index = m_perBlock;; index += m_perBlock) {
        std::lock_guard lock(m_mutex);
        if (m_fd < 0 || index >= RecordCount() || m_runCount > 0 || m_backRun) return;
        const size_t place = size_t(index / m_perBlock);
        if (place < m_blocks.size() && m_blocks[place] && m_blocks[place]->Covers(uint32_t(index))) continue;
        if (m_keptBytes + size_t(m_perBlock) * m_recordLength > kKeptBlockBytes) return;
        DbfError error = DbfError::None;
        if (!KeptBlockLocked(uint32_t(index), error)) return;
    }
}

void DbfFile::CancelReadAhead() {
    std::shared_ptr<ReadAheadTask> task;
    {
        std::lock_guard lock(m_mutex);
        task = std::move(m_readAhead);
    }
    if (!task) return;
    std::lock_guard reading(task->lock);
    task->file = nullptr;
}

DbfFile::~DbfFile() {
    std::string ignored;
    Close(ignored);
}

int DbfFile::FieldIndex(std::string_view name) const {
    const std::vector<DbfField>& fields = *m_fields;
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == name) return int(i);
    for (size_t i = 0; i < fields.size(); ++i)
        if (SameIgnoringCase(fields[i].name, name)) return int(i);
    return -1;
}

namespace {

// Writes to table files begun and ended in the process, in all: a file opened ahead is taken only
// when no write began since its open began, and none was going on then.
std::atomic<uint64_t> g_writesBegun{0};
std::atomic<uint64_t> g_writesEnded{0};
std::atomic<uint64_t> g_opensAheadTaken{0};

// Marks a change of a table file for as long as it lasts.
struct ChangingTables {
    ChangingTables() { g_writesBegun.fetch_add(1, std::memory_order_seq_cst); }
    ~ChangingTables() { g_writesEnded.fetch_add(1, std::memory_order_seq_cst); }
    ChangingTables(const ChangingTables&) = delete;
    ChangingTables& operator=(const ChangingTables&) = delete;
};

// The threads that open ahead: a few, leaving a core to the operation itself.
TaskThreads& Openers() {
    static TaskThreads* const threads = new TaskThreads();
    return *threads;
}
size_t MostOpeners() {
    return std::clamp<size_t>(std::thread::hardware_concurrency(), 2, 5) - 1;
}

// The paths the last operation of each name opened, in order; a few names are kept.
struct OpenedLists {
    std::mutex lock;
    std::vector<std::pair<std::string, std::vector<std::string>>> lists;
};
OpenedLists& Lists() {
    static OpenedLists* const lists = new OpenedLists();
    return *lists;
}
constexpr size_t kKeptLists = 16;

} // namespace

struct DbfOpenAhead::State {
    struct Entry {
        enum Step : uint8_t { kQueued, kOpening, kDone, kTaken };
        Step step = kQueued;
        uint64_t writesBefore = 0; // the writes begun when its open began
        std::shared_ptr<DbfFile> file;
    };
    std::string name;
    std::mutex lock;
    std::condition_variable done;
    std::unordered_map<std::string, Entry> entries;
    std::atomic<bool> ended{false};
    // What the operation opened, in order (under the lock).
    std::vector<std::string> opened;
    std::unordered_set<std::string> seen;
};

namespace {

// The operation opening ahead on this thread, if any; one that ended is let go at the next look.
thread_local std::shared_ptr<DbfOpenAhead::State> t_openAhead;

DbfOpenAhead::State* OpenAheadOnThread() {
    DbfOpenAhead::State* state = t_openAhead.get();
    if (state && state->ended.load(std::memory_order_acquire)) {
        t_openAhead.reset();
        return nullptr;
    }
    return state;
}

} // namespace

DbfOpenAhead::DbfOpenAhead(const std::string& name) {
    if (OpenAheadOnThread()) return;
    m_state = std::make_shared<State>();
    m_state->name = name;
    t_openAhead = m_state;
    std::vector<std::string> paths;
    {
        OpenedLists& lists = Lists();
        std::lock_guard guard(lists.lock);
        for (const auto& [listName, list] : lists.lists)
            if (listName == name) paths = list;
    }
    if (paths.empty()) return;
    std::vector<std::function<void()>> tasks;
    tasks.reserve(paths.size());
    for (const std::string& path : paths) {
        if (!m_state->entries.try_emplace(path).second) continue;
        tasks.push_back([state = m_state, path] {
            {
                std::lock_guard guard(state->lock);
                State::Entry& entry = state->entries.find(path)->second;
                if (entry.step != State::Entry::kQueued || state->ended.load(std::memory_order_relaxed))
                    return;
                entry.step = State::Entry::kOpening;
            }
            const uint64_t begun = g_writesBegun.load(std::memory_order_seq_cst);
            std::shared_ptr<DbfFile> file;
            // The entry is done whatever happens: the operation may be waiting for it. An open
            // that fails, even for want of memory, leaves the file to the operation's own open.
            if (g_writesEnded.load(std::memory_order_seq_cst) == begun) {
                try {
                    DbfError error = DbfError::None;
                    std::string detail;
                    file = DbfFile::OpenNow(path, error, detail);
                } catch (const std::exception&) {
                    file.reset();
                }
            }
            std::shared_ptr<DbfFile> closing; // closed here, outside the lock
            {
                std::lock_guard guard(state->lock);
                State::Entry& entry = state->entries.find(path)->second;
                entry.step = State::Entry::kDone;
                entry.writesBefore = begun;
                if (state->ended.load(std::memory_order_relaxed))
                    closing = std::move(file);
                else
                    entry.file = std::move(file);
            }
            state->done.notify_all();
        });
    }
    const size_t most = std::min(MostOpeners(), tasks.size());
    if (!Openers().Queue(std::move(tasks), most)) {
        std::lock_guard guard(m_state->lock);
        m_state->entries.clear();
    }
}

DbfOpenAhead::~DbfOpenAhead() {
    if (!m_state) return;
    std::vector<std::shared_ptr<DbfFile>> closing;
    std::vector<std::string> opened;
    {
        std::lock_guard guard(m_state->lock);
        m_state->ended.store(true, std::memory_order_release);
        for (auto& [path, entry] : m_state->entries) {
            if (entry.file) closing.push_back(std::move(entry.file));
            entry.step = State::Entry::kTaken;
        }
        opened = std::move(m_state->opened);
    }
    if (t_openAhead == m_state) t_openAhead.reset();
    if (!opened.empty()) {
        OpenedLists& lists = Lists();
        std::lock_guard guard(lists.lock);
        auto found = std::find_if(lists.lists.begin(), lists.lists.end(),
                                  [this](const auto& entry) { return entry.first == m_state->name; });
        if (found == lists.lists.end()) {
            if (lists.lists.size() >= kKeptLists) lists.lists.erase(lists.lists.begin());
            found = lists.lists.emplace(lists.lists.end(), m_state->name, std::vector<std::string>{});
        }
        found->second = std::move(opened);
    }
}

uint64_t DbfOpenAhead::Taken() {
    return g_opensAheadTaken.load(std::memory_order_relaxed);
}

void DbfOpenAhead::FinishOpens() {
    Openers().Finish();
}

std::shared_ptr<DbfFile> DbfFile::Open(const std::string& path, DbfError& error, std::string& detail) {
    if (DbfOpenAhead::State* state = OpenAheadOnThread()) {
        std::shared_ptr<DbfFile> file;
        {
            std::unique_lock guard(state->lock);
            if (state->seen.insert(path).second) state->opened.push_back(path);
            auto found = state->entries.find(path);
            if (found != state->entries.end()) {
                DbfOpenAhead::State::Entry& entry = found->second;
                if (entry.step == DbfOpenAhead::State::Entry::kOpening)
                    state->done.wait(guard,
                                     [&entry] { return entry.step != DbfOpenAhead::State::Entry::kOpening; });
                // One still queued is opened here; the opening thread leaves it.
                if (entry.step == DbfOpenAhead::State::Entry::kDone) {
                    file = std::move(entry.file);
                    if (file && g_writesBegun.load(std::memory_order_seq_cst) != entry.writesBefore) {
                        guard.unlock();
                        file.reset(); // closed unwritten: the open below takes its descriptor
                        guard.lock();
                    }
                }
                entry.step = DbfOpenAhead::State::Entry::kTaken;
            }
        }
        if (file) {
            g_opensAheadTaken.fetch_add(1, std::memory_order_relaxed);
            detail.clear();
            return file;
        }
    }
    return OpenNow(path, error, detail);
}

std::shared_ptr<DbfFile> DbfFile::OpenNow(const std::string& path, DbfError& error, std::string& detail) {
    detail.clear();
    std::shared_ptr<DbfFile> file(new DbfFile());
    file->m_path = path;
    // Before the stat and the read: the stamps of a write made since are no earlier.
    CoarseNow(file->m_readStart);
    // O_NONBLOCK keeps a FIFO or device from hanging the open; it is refused just below. For the
    // regular file that is left the flag changes nothing, so it stays.
    struct stat before;
    std::shared_ptr<Snapshot> snapshot;
    int fd = TakeKeptDescriptor(path, file->m_writable, file->m_identity, before, snapshot);
    const struct stat* stated = fd >= 0 ? &before : nullptr;
    if (snapshot) {
        file->m_fd = fd;
        file->TakeSnapshot(std::move(snapshot));
        g_opensFromSnapshots.fetch_add(1, std::memory_order_relaxed);
        return file;
    }
    if (fd < 0) {
        fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        file->m_writable = fd >= 0;
        if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM || errno == ETXTBSY))
            fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) {
            int e = errno;
            error = e == ENOENT || e == ENOTDIR ? DbfError::FileNotFound
                    : e == EISDIR               ? DbfError::NotDbf
                                                : DbfError::OpenFailed;
            detail = path + ": " + std::strerror(e);
            return nullptr;
        }
    }
    file->m_fd = fd;
    // One read takes the header and the records of a small table, and its size: a regular file reads
    // short only at its end. Anything else, a read that fills the buffer (a larger file) or a table
    // the bytes read refuse, goes the long way, which asks the system what the file is and how long,
    // and answers as it always did. A file opened before is read into the first block at its size
    // then and a byte more (which it fills only when it has grown), or a whole first read when it
    // was as large; other reads go to a buffer the thread keeps, and the first block takes the bytes
    // read, at their size.
    std::shared_ptr<Block> first = TakeSpareBlock();
    ssize_t got = -1;
    bool inBlock = false; // the bytes read are those of the first block, not of the thread's buffer
    if (const uint64_t last = LastSize(path); last >= kPrefixSize) {
        const size_t n = size_t(std::min(last + 1, kFirstRead));
        first->bytes.resize(n);
        got = ReadSome(fd, first->bytes.data(), n, 0);
        if (got >= 0 && size_t(got) < n) {
            first->bytes.resize(size_t(got));
            std::string quiet;
            if (file->TakeHeader(first, uint64_t(got), quiet) == DbfError::None) {
                file->NoteWholeRead(std::move(first), stated);
                return file;
            }
        }
        inBlock = got >= 0 && size_t(got) == n && n == kFirstRead;
    }
    thread_local std::unique_ptr<uint8_t[]> readBuffer;
    if (!inBlock) {
        if (!readBuffer) readBuffer.reset(new uint8_t[size_t(kFirstRead)]);
        got = ReadSome(fd, readBuffer.get(), size_t(kFirstRead), 0);
        if (got >= 0 && uint64_t(got) < kFirstRead) {
            first->bytes.assign(readBuffer.get(), readBuffer.get() + got);
            std::string quiet;
            if (file->TakeHeader(first, uint64_t(got), quiet) == DbfError::None) {
                file->NoteWholeRead(std::move(first), stated);
                return file;
            }
        }
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = DbfError::NotDbf;
        detail = path + ": not a regular file";
        return nullptr;
    }
    const uint64_t size = uint64_t(st.st_size);
    if (size < kPrefixSize) {
        error = DbfError::NotDbf;
        detail = Printf("%llu bytes are too few for a table header", (unsigned long long)size);
        return nullptr;
    }
    // A first read of every byte the long way reads is taken as it is; else it reads again.
    const size_t want = size_t(std::min(size, kFirstRead));
    const bool haveAll = got >= 0 && size_t(got) == want;
    if (!inBlock || !haveAll) {
        first->bytes.resize(want);
        if (!inBlock && haveAll) {
            std::memcpy(first->bytes.data(), readBuffer.get(), want);
        } else if (!ReadAll(fd, first->bytes.data(), first->bytes.size(), 0)) {
            error = DbfError::ReadFailed;
            detail = path;
            return nullptr;
        }
    }
    error = file->TakeHeader(first, size, detail);
    if (error != DbfError::None) return nullptr;
    return file;
}

DbfError DbfFile::TakeHeader(std::shared_ptr<Block>& first, uint64_t size, std::string& detail) {
    // The long way refuses a shorter file before it reads.
    if (first->bytes.size() < kPrefixSize) return DbfError::NotDbf;
    DbfError error = ReadPrefix(first->bytes.data(), size, detail);
    if (error == DbfError::None) {
        // A file whose field descriptors and record length are those of the file at this path when
        // it was last opened takes the fields read then: a scenario load opens the same tables each
        // time. The bytes decide, so a file changed since is read again whatever its dates say.
        constexpr size_t kMaxParsed = 4096;
        ParsedFiles& parsed = Parsed();
        const std::string_view descriptors(reinterpret_cast<const char*>(first->bytes.data()) + kPrefixSize,
                                           m_headerLength - kPrefixSize);
        std::lock_guard guard(parsed.lock);
        auto found = parsed.byPath.find(m_path);
        if (found != parsed.byPath.end() && found->second.recordLength == m_recordLength &&
            found->second.descriptors == descriptors) {
            m_fields = found->second.fields;
            found->second.size = size;
        } else if (error = ReadFields(first->bytes.data(), detail); error == DbfError::None) {
            if (found == parsed.byPath.end() && parsed.byPath.size() >= kMaxParsed) parsed.byPath.clear();
            ParsedFile& entry = parsed.byPath[m_path];
            entry.descriptors.assign(descriptors);
            entry.recordLength = m_recordLength;
            entry.fields = m_fields;
            entry.size = size;
        }
    }
    if (error != DbfError::None) return error;
    const uint64_t need = uint64_t(m_headerLength) + uint64_t(RecordCount()) * m_recordLength;
    if (need > size) {
        detail = Printf("%u records of %u bytes need %llu bytes, the file has %llu", RecordCount(),
                        m_recordLength, (unsigned long long)need, (unsigned long long)size);
        return DbfError::Truncated;
    }
    m_perBlock = std::max(1u, uint32_t((kFirstRead - m_headerLength) / m_recordLength));
    first->first = 0;
    first->offset = m_headerLength;
    first->records = uint32_t(std::min<uint64_t>(
        {RecordCount(), m_perBlock, (first->bytes.size() - m_headerLength) / m_recordLength}));
    if (first->records > 0) Publish(std::move(first));
    return DbfError::None;
}

void DbfFile::NoteWholeRead(std::shared_ptr<Block> whole, const struct ::stat* st) {
    // TakeHeader kept the block when it holds records.
    if (!whole) whole = m_blocks[0];
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->version = m_version;
    snapshot->languageDriver = m_languageDriver;
    snapshot->count = RecordCount();
    snapshot->headerLength = m_headerLength;
    snapshot->recordLength = m_recordLength;
    snapshot->perBlock = m_perBlock;
    snapshot->fields = m_fields;
    snapshot->block = std::move(whole);
    // Without a stat before the read, the one the close makes decides.
    if (st && !StampSnapshot(*snapshot, *st, m_readStart)) return;
    // The file is not shared with another thread yet: the mark is made before any other reads it.
    snapshot->block->inSnapshot = true;
    m_snapshot = std::move(snapshot);
}

void DbfFile::TakeSnapshot(std::shared_ptr<Snapshot> snapshot) {
    m_version = snapshot->version;
    m_languageDriver = snapshot->languageDriver;
    m_count.store(snapshot->count, std::memory_order_relaxed);
    m_headerLength = snapshot->headerLength;
    m_recordLength = snapshot->recordLength;
    m_perBlock = snapshot->perBlock;
    m_fields = snapshot->fields;
    if (snapshot->block->records > 0) Publish(snapshot->block);
    m_snapshot = std::move(snapshot);
}

uint64_t DbfFile::OpensFromSnapshots() {
    return g_opensFromSnapshots.load(std::memory_order_relaxed);
}

uint64_t DbfFile::BytesRead() {
    return g_bytesRead.load(std::memory_order_relaxed);
}

int64_t DbfFile::SetSnapshotSettle(int64_t nanoseconds) {
    return g_snapshotSettle.exchange(std::max<int64_t>(0, nanoseconds));
}

int64_t DbfFile::SnapshotSettle() {
    return g_snapshotSettle.load(std::memory_order_relaxed);
}

bool DbfFile::SnapshotKept(const std::string& path) {
    KeptDescriptors& all = Kept();
    std::lock_guard guard(all.lock);
    auto found = all.byPath.find(path);
    return found != all.byPath.end() && found->second.fd >= 0 && found->second.snapshot;
}

DbfError DbfFile::ReadPrefix(const uint8_t* prefix, uint64_t size, std::string& detail) {
    m_version = prefix[0];
    if (!KnownVersion(prefix[0])) {
        detail = Printf("version byte 0x%02X", unsigned(prefix[0]));
        return DbfError::BadVersion;
    }
    m_count.store(GetLe32(prefix + 4), std::memory_order_relaxed);
    m_headerLength = GetLe16(prefix + 8);
    m_recordLength = GetLe16(prefix + 10);
    m_languageDriver = prefix[kLanguageDriverAt];
    if (m_headerLength < kPrefixSize + kDescriptorSize + 1) {
        detail = Printf("header length %u is too small", m_headerLength);
        return DbfError::BadHeader;
    }
    if (m_headerLength > size) {
        detail = Printf("header length %u, file size %llu", m_headerLength, (unsigned long long)size);
        return DbfError::Truncated;
    }
    return DbfError::None;
}

DbfError DbfFile::ReadFields(const uint8_t* header, std::string& detail) {
    uint32_t pos = kPrefixSize;
    uint32_t offset = 1; // after the deleted flag
    std::vector<DbfField> fields;
    fields.reserve((m_headerLength - kPrefixSize) / kDescriptorSize);
    while (true) {
        if (pos >= m_headerLength) {
            detail = "the field descriptors have no terminator";
            return DbfError::BadHeader;
        }
        if (header[pos] == kTerminator) break;
        if (pos + kDescriptorSize > m_headerLength) {
            detail = "the field descriptors have no terminator";
            return DbfError::BadHeader;
        }
        const uint8_t* d = header + pos;
        DbfField f;
        size_t n = 0;
        while (n < 11 && d[n] != 0)
            ++n;
        f.name.assign(reinterpret_cast<const char*>(d), n);
        while (!f.name.empty() && f.name.back() == ' ')
            f.name.pop_back();
        bool nameOk = !f.name.empty();
        for (unsigned char c : f.name)
            if (c <= 0x20 || c == 0x7F) nameOk = false;
        if (!nameOk) {
            detail = Printf("field %zu has no usable name", fields.size() + 1);
            return DbfError::BadField;
        }
        f.type = char(d[11]);
        f.width = d[16];
        // Character fields carry no decimals; some writers leave a byte there, which is ignored.
        f.decimals = f.type == 'C' ? 0 : d[17];
        f.offset = int(offset);
        if (!CheckReadField(f, detail)) return DbfError::BadField;
        offset += uint32_t(f.width);
        fields.push_back(std::move(f));
        pos += kDescriptorSize;
    }
    if (fields.empty()) {
        detail = "the table has no fields";
        return DbfError::BadHeader;
    }
    if (offset != m_recordLength) {
        detail = Printf("record length %u, the fields need %u", m_recordLength, offset);
        return DbfError::BadHeader;
    }
    m_fields = std::make_shared<const std::vector<DbfField>>(std::move(fields));
    return DbfError::None;
}

DbfError DbfFile::CheckNewFields(std::vector<DbfField>& fields, std::string& detail, bool wideCharacters) {
    if (fields.empty()) {
        detail = "a table needs at least one field";
        return DbfError::BadField;
    }
    uint32_t offset = 1;
    for (size_t i = 0; i < fields.size(); ++i) {
        DbfField& f = fields[i];
        bool nameOk = !f.name.empty() && f.name.size() <= 10 &&
                      ((f.name[0] >= 'A' && f.name[0] <= 'Z') || (f.name[0] >= 'a' && f.name[0] <= 'z'));
        for (char c : f.name)
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
                nameOk = false;
        if (!nameOk) {
            detail = "bad field name '" + f.name + "'";
            return DbfError::BadField;
        }
        for (size_t j = 0; j < i; ++j)
            if (SameIgnoringCase(fields[j].name, f.name)) {
                detail = "field '" + f.name + "' is named twice";
                return DbfError::BadField;
            }
        bool ok = false;
        switch (f.type) {
        case 'C':
            ok = f.width >= 1 && f.width <= (wideCharacters ? kMaxWideCharacterWidth : kMaxCharacterWidth) &&
                 f.decimals == 0;
            break;
        // A number with decimals needs room for the point and one digit before it.
        case 'N':
            ok = f.width >= 1 && f.width <= 20 && f.decimals >= 0 && f.decimals <= 15 &&
                 (f.decimals == 0 || f.decimals <= f.width - 2);
            break;
        case 'L':
            ok = f.width == 1 && f.decimals == 0;
            break;
        default:
            detail =
                Printf("field '%s': type 0x%02X is not C, N or L", f.name.c_str(), unsigned(uint8_t(f.type)));
            return DbfError::BadField;
        }
        if (!ok) {
            detail = Printf("field '%s' of type %c has the bad width %d.%d", f.name.c_str(), f.type, f.width,
                            f.decimals);
            return DbfError::BadField;
        }
        f.offset = int(offset);
        offset += uint32_t(f.width);
    }
    if (offset > 0xFFFF || kPrefixSize + kDescriptorSize * fields.size() + 1 > 0xFFFF) {
        detail = "the fields are too many or too wide";
        return DbfError::BadField;
    }
    return DbfError::None;
}

DbfError DbfFile::Create(const std::string& path, const std::vector<DbfField>& fieldList, bool replace,
                         std::string& detail, bool wideCharacters) {
    const ChangingTables changing;
    detail.clear();
    std::vector<DbfField> fields = fieldList;
    if (DbfError e = CheckNewFields(fields, detail, wideCharacters); e != DbfError::None) return e;

    const uint32_t headerLength = uint32_t(kPrefixSize + kDescriptorSize * fields.size() + 1);
    uint32_t recordLength = 1;
    for (const DbfField& f : fields)
        recordLength += uint32_t(f.width);
    std::vector<uint8_t> bytes(headerLength + 1, 0);
    bytes[0] = kNewVersion;
    PutToday(&bytes[1]);
    PutLe32(&bytes[4], 0);
    PutLe16(&bytes[8], headerLength);
    PutLe16(&bytes[10], recordLength);
    bytes[kLanguageDriverAt] = kDbfLanguageDriverCp850;
    for (size_t i = 0; i < fields.size(); ++i) {
        uint8_t* d = &bytes[kPrefixSize + kDescriptorSize * i];
        std::memcpy(d, fields[i].name.data(), fields[i].name.size());
        d[11] = uint8_t(fields[i].type);
        d[16] = uint8_t(fields[i].width);
        d[17] = uint8_t(fields[i].decimals);
    }
    bytes[headerLength - 1] = kTerminator;
    bytes[headerLength] = kEndOfFile;

    // A replaced table is written beside the old one and renamed over it, so a failed write
    // leaves the old table as it was.
    const std::string target = replace ? path + ".new" : path;
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0 && replace && errno == EEXIST && ::unlink(target.c_str()) == 0)
        fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        int e = errno;
        detail = target + ": " + std::strerror(e);
        return e == EEXIST                   ? DbfError::FileExists
               : e == ENOENT || e == ENOTDIR ? DbfError::FileNotFound
                                             : DbfError::OpenFailed;
    }
    bool ok = WriteFully(fd, bytes.data(), bytes.size()) == bytes.size();
    int e = errno;
    ok = ::close(fd) == 0 && ok;
    if (ok && replace && ::rename(target.c_str(), path.c_str()) != 0) {
        ok = false;
        e = errno;
    }
    if (!ok) {
        ::unlink(target.c_str());
        detail = target + ": " + std::strerror(e);
        return DbfError::WriteFailed;
    }
    return DbfError::None;
}

void DbfFile::MarkDeleted() {
    std::lock_guard lock(m_mutex);
    m_deletedSome = true;
}

void DbfFile::Publish(std::shared_ptr<Block> block) const {
    const size_t place = block->first / m_perBlock;
    if (place < m_blocks.size() && m_blocks[place]) {
        m_keptBytes -= m_blocks[place]->bytes.size();
        m_blocks[place].reset();
    }
    if (m_keptBytes + block->bytes.size() > kKeptBlockBytes) ForgetBlocks();
    if (place >= m_blocks.size()) m_blocks.resize(place + 1);
    m_coveredEnd = std::max(m_coveredEnd, block->first + block->records);
    m_keptBytes += block->bytes.size();
    m_blocks[place] = std::move(block);
}

void DbfFile::ForgetBlocks() const {
    m_blocks.clear();
    m_keptBytes = 0;
}

DbfError DbfFile::WriteFailedLocked() const {
    // The file may hold part of what was written: every block is read again, and no index is trusted.
    ForgetBlocks();
    m_indexesTrusted = false;
    m_generation.fetch_add(1, std::memory_order_release);
    return DbfError::WriteFailed;
}

DbfError DbfFile::ReadBlockLocked(uint32_t index, std::shared_ptr<Block>& block) const {
    // The file is read as written: held records go first.
    if (DbfError e = WriteRunLocked(); e != DbfError::None) return e;
    const uint32_t first = index / m_perBlock * m_perBlock;
    const uint32_t n = std::min(m_perBlock, RecordCount() - first);
    block = std::make_shared<Block>();
    block->first = first;
    block->offset = 0;
    block->records = n;
    block->bytes.resize(size_t(n) * m_recordLength);
    const uint64_t pos = uint64_t(m_headerLength) + uint64_t(first) * m_recordLength;
    if (!ReadAll(m_fd, block->bytes.data(), block->bytes.size(), pos)) {
        block.reset();
        return DbfError::ReadFailed;
    }
    return DbfError::None;
}

const DbfFile::Block* DbfFile::KeptBlockLocked(uint32_t index, DbfError& error) const {
    const size_t place = index / m_perBlock;
    if (place < m_blocks.size() && m_blocks[place] && m_blocks[place]->Covers(index))
        return m_blocks[place].get();
    std::shared_ptr<Block> fresh;
    if (error = ReadBlockLocked(index, fresh); error != DbfError::None) return nullptr;
    const Block* kept = fresh.get();
    Publish(std::move(fresh));
    return kept;
}

DbfError DbfFile::FetchBlock(uint32_t index, BlockRef& block, uint64_t& generation) const {
    std::lock_guard lock(m_mutex);
    block.reset();
    if (m_fd < 0) return DbfError::NotOpen;
    if (DbfError e = SettleBackRunLocked(); e != DbfError::None) return e;
    if (index >= RecordCount()) return DbfError::NoRecord;
    DbfError error = DbfError::None;
    if (!KeptBlockLocked(index, error)) return error;
    block = m_blocks[index / m_perBlock];
    generation = m_generation.load(std::memory_order_relaxed);
    return DbfError::None;
}

void DbfFile::ReleaseBlock(BlockRef& block) const {
    if (!block) return;
    std::lock_guard lock(m_mutex);
    block.reset();
}

DbfError DbfFile::WriteRecord(uint32_t index, const uint8_t* record, BlockRef* block, uint64_t* generation) {
    std::lock_guard lock(m_mutex);
    if (DbfError e = SettleBackRunLocked(); e != DbfError::None) return e;
    return WriteRecordsLocked(index, 1, record, block, generation);
}

DbfError DbfFile::HoldWrites(bool hold) {
    std::lock_guard lock(m_mutex);
    // A run of write-backs ends its round: its later records go as the holding now says.
    const DbfError settled = SettleBackRunLocked();
    if (hold) {
        ++m_holders;
        m_held.store(true, std::memory_order_relaxed);
        return settled;
    }
    if (m_holders > 0) --m_holders;
    m_held.store(m_holders > 0, std::memory_order_relaxed);
    if (settled != DbfError::None) return settled;
    return m_holders == 0 ? WriteRunLocked() : DbfError::None;
}

DbfError DbfFile::SettleBackRunLocked() const {
    BackRun* run = m_backRun;
    if (!run) [[likely]]
        return DbfError::None;
    // The handle's next finish sees the round moved, and ends its run under the lock.
    const auto done = uint32_t(run->state.fetch_add(uint64_t(1) << 32, std::memory_order_acq_rel));
    if (done <= run->written) return DbfError::None;
    const uint32_t from = run->written;
    run->written = done;
    return const_cast<DbfFile*>(this)->WriteRecordsLocked(
        run->first + from, done - from, run->bytes + size_t(from) * m_recordLength, nullptr, nullptr);
}

bool DbfFile::StartBackRun(BackRun& run, uint32_t index, uint8_t* own, uint32_t ownRecords,
                           const BlockRef& block, uint64_t& generation, uint64_t& state, uint32_t& records) {
    std::lock_guard lock(m_mutex);
    const uint64_t now = m_generation.load(std::memory_order_relaxed);
    const size_t place = index / m_perBlock;
    if (m_backRun || m_holders == 0 || m_fd < 0 || !m_writable || generation != now || !block ||
        place >= m_blocks.size() || m_blocks[place].get() != block.get() || !block->Covers(index))
        return false;
    const uint32_t inBlock = block->first + block->records - index;
    // Records that begin a held run or continue it are laid in their place there: written with
    // it, without a copy. Appends held end the run with the last record, which a run of
    // write-backs cannot continue.
    const uint32_t runRecords = uint32_t(kHeldRunBytes / m_recordLength);
    const uint32_t lent = m_runCount == 0 ? std::min(inBlock, runRecords)
                          : index == m_runFirst + m_runCount
                              ? std::min(inBlock, runRecords - std::min(runRecords, m_runCount))
                              : 0;
    if (lent >= 2) {
        if (m_runCount == 0) m_runFirst = index;
        // Room for the lent records at once, and for the longest run the file's records can make,
        // as a held run takes it: the buffer never moves while they are lent, and whatever would
        // be laid past them is laid in another buffer.
        const size_t at = size_t(index - m_runFirst) * m_recordLength;
        const size_t room = std::max(at + size_t(lent) * m_recordLength,
                                     std::min(kHeldRunBytes, size_t(RecordCount()) * m_recordLength)) +
                            1;
        if (m_run.capacity() < room) m_run.reserve(room);
        if (m_run.size() < at + size_t(lent) * m_recordLength)
            m_run.resize(at + size_t(lent) * m_recordLength);
        run.bytes = m_run.data() + at;
        records = lent;
        m_runLent = true;
    } else {
        records = std::min(inBlock, ownRecords);
        if (records < 2) return false;
        run.bytes = own;
    }
    run.first = index;
    run.written = 0;
    state = ((run.state.load(std::memory_order_relaxed) >> 32) + 1) << 32;
    run.state.store(state, std::memory_order_relaxed);
    m_backRun = &run;
    // Every other handle reads again under the lock once the run has finished records, which
    // that lock writes first.
    m_generation.store(now + 1, std::memory_order_release);
    generation = now + 1;
    return true;
}

DbfError DbfFile::EndBackRun(BackRun& run, uint32_t done, BlockRef* block, uint64_t* generation) {
    std::lock_guard lock(m_mutex);
    if (m_backRun != &run) return DbfError::None;
    m_backRun = nullptr;
    run.state.fetch_add(uint64_t(1) << 32, std::memory_order_relaxed);
    const uint32_t from = run.written;
    run.written = done;
    const DbfError e = done <= from
                           ? DbfError::None
                           : WriteRecordsLocked(run.first + from, done - from,
                                                run.bytes + size_t(from) * m_recordLength, block, generation);
    // What the run did not finish lies past the held run's records, which the next write overwrites.
    m_runLent = false;
    return e;
}

DbfError DbfFile::HoldRecordsLocked(uint32_t index, uint32_t count, const uint8_t* records) const {
    // The records of a run of write-backs laid in the place lent to it are in the run already.
    if (m_runLent && index >= m_runFirst && index - m_runFirst <= m_runCount &&
        records == m_run.data() + size_t(index - m_runFirst) * m_recordLength) {
        m_runCount = std::max(m_runCount, index - m_runFirst + count);
        return DbfError::None;
    }
    // Records that begin in the run or right after it join it while it has room, but for the lent
    // place past the run's records; others first write the run, which then goes on in another
    // buffer while a place in this one is lent.
    const bool joins = m_runCount > 0 && index >= m_runFirst && index - m_runFirst <= m_runCount &&
                       size_t(index - m_runFirst + count) * m_recordLength <= kHeldRunBytes &&
                       (!m_runLent || index - m_runFirst + count <= m_runCount);
    if (!joins) {
        if (DbfError e = WriteRunLocked(); e != DbfError::None) return e;
        if (m_runLent) {
            std::swap(m_run, m_runSpare);
            m_runLent = false;
        }
        m_runFirst = index;
    }
    const uint32_t at = index - m_runFirst;
    m_runCount = std::max(m_runCount, at + count);
    if (const size_t need = size_t(m_runCount) * m_recordLength; m_run.size() < need) {
        // Room for the longest run the file's records can make, and the end byte after it, taken
        // at once: growing step by step would copy the run's bytes each time.
        if (m_run.capacity() < need + 1)
            m_run.reserve(std::max(need, std::min(kHeldRunBytes, size_t(RecordCount()) * m_recordLength)) +
                          1);
        m_run.resize(need);
    }
    CopyInPieces(m_run.data() + size_t(at) * m_recordLength, records, size_t(count) * m_recordLength);
    return DbfError::None;
}

DbfError DbfFile::WriteRecordsLocked(uint32_t index, uint32_t count, const uint8_t* records, BlockRef* block,
                                     uint64_t* generation) {
    if (m_fd < 0) return DbfError::NotOpen;
    if (!m_writable) return DbfError::ReadOnly;
    if (index >= RecordCount() || count > RecordCount() - index) return DbfError::NoRecord;
    const uint64_t before = m_generation.load(std::memory_order_relaxed);
    const size_t place = index / m_perBlock;
    std::shared_ptr<Block>* kept = place < m_blocks.size() && m_blocks[place] ? &m_blocks[place] : nullptr;
    const bool writerCurrent =
        block && generation && *generation == before && kept && block->get() == kept->get();
    const size_t bytes = size_t(count) * m_recordLength;
    if (m_holders > 0) {
        if (DbfError e = HoldRecordsLocked(index, count, records); e != DbfError::None) return e;
        // The header's date and count wait for the run, which no one sees before it is written.
        if (!m_dated) m_countHeld = true;
    } else {
        const uint64_t pos = uint64_t(m_headerLength) + uint64_t(index) * m_recordLength;
        if (!WriteBytes(records, bytes, pos)) {
            return WriteFailedLocked();
        }
        if (!m_dated)
            if (DbfError e = WriteCount(); e != DbfError::None) return e;
    }
    // Rewritten as they were, the records change no block, no index and no handle's view.
    if (kept && (*kept)->Covers(index) && (*kept)->Covers(index + count - 1) &&
        std::memcmp((*kept)->Record(index, m_recordLength), records, bytes) == 0)
        return DbfError::None;
    bool moved = false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t number = index + i;
        const uint8_t* record = records + size_t(i) * m_recordLength;
        // As in WriteRecord, record by record.
        const uint8_t* old =
            kept && (*kept)->Covers(number) ? (*kept)->Record(number, m_recordLength) : nullptr;
        if (old && std::memcmp(old, record, m_recordLength) == 0) continue;
        IndexRecordLocked(number, record, old);
        if (number >= m_coveredEnd) continue;
        if (old) {
            if ((*kept)->inSnapshot || kept->use_count() > (writerCurrent ? 2 : 1)) {
                *kept = std::make_shared<Block>(**kept);
                (*kept)->inSnapshot = false;
            }
            std::memcpy(const_cast<uint8_t*>((*kept)->Record(number, m_recordLength)), record,
                        m_recordLength);
        }
        moved = true;
    }
    if (!moved) return DbfError::None;
    m_generation.store(before + 1, std::memory_order_release);
    if (writerCurrent) {
        *block = *kept;
        *generation = before + 1;
    }
    return DbfError::None;
}

DbfError DbfFile::WriteRunLocked() const {
    if (m_runCount == 0) return DbfError::None;
    size_t bytes = size_t(m_runCount) * m_recordLength;
    const uint64_t pos = uint64_t(m_headerLength) + uint64_t(m_runFirst) * m_recordLength;
    m_runCount = 0;
    if (m_fd < 0) return DbfError::NotOpen;
    // Appends are always the run's last records: the end byte follows them in the same write.
    const bool appended = m_appendsHeld;
    m_appendsHeld = false;
    // The end byte follows the records in the same write, but for a run whose place past its
    // records is lent (appends, which end the run, and a run of write-backs, which continues it, do
    // not go together there).
    const bool endAfter = appended && m_runLent;
    if (appended && !endAfter) {
        if (m_run.size() < bytes + 1) m_run.resize(bytes + 1);
        m_run[bytes++] = kEndOfFile;
    }
    const bool dating = appended || m_countHeld;
    m_countHeld = false;
    // A run of rewritten records from the first goes in one write with the header's date and
    // count before it, and the header's other bytes between them as the open read them (nothing
    // here changes them). The count grows only with appends, which it follows instead.
    const Block* first = m_blocks.empty() ? nullptr : m_blocks[0].get();
    if (dating && !appended && m_runFirst == 0 && first && first->first == 0 &&
        first->offset == m_headerLength && first->bytes.size() >= m_headerLength) {
        uint8_t dated[7];
        PutToday(dated);
        PutLe32(dated + 3, RecordCount());
        const WritePiece pieces[] = {
            {dated, sizeof dated},
            {first->bytes.data() + 1 + sizeof dated, m_headerLength - 1 - sizeof dated},
            {m_run.data(), bytes}};
        if (!WriteBytesInPieces(pieces, 3, 1)) return WriteFailedLocked();
        m_dated = true;
        return DbfError::None;
    }
    if (!WriteBytes(m_run.data(), bytes, pos) || (endAfter && !WriteBytes(&kEndOfFile, 1, pos + bytes)) ||
        (dating && WriteCount() != DbfError::None)) {
        return WriteFailedLocked();
    }
    return DbfError::None;
}

DbfError DbfFile::AppendRecord(const uint8_t* record, uint32_t& index) {
    std::lock_guard lock(m_mutex);
    if (m_fd < 0) return DbfError::NotOpen;
    if (!m_writable) return DbfError::ReadOnly;
    if (DbfError e = SettleBackRunLocked(); e != DbfError::None) return e;
    const uint32_t count = RecordCount();
    if (count == UINT32_MAX) return DbfError::TableFull;
    if (m_holders > 0) {
        // The new record is the last one: once in the run, it stays the run's last until written.
        if (DbfError e = HoldRecordsLocked(count, 1, record); e != DbfError::None) return e;
        m_appendsHeld = true;
        m_count.store(count + 1, std::memory_order_release);
        index = count;
        IndexRecordLocked(index, record, nullptr);
        return DbfError::None;
    }
    const uint64_t pos = uint64_t(m_headerLength) + uint64_t(count) * m_recordLength;
    // The record and the end byte in one write, through a buffer that is kept for the next append.
    m_appendBytes.resize(size_t(m_recordLength) + 1);
    std::memcpy(m_appendBytes.data(), record, m_recordLength);
    m_appendBytes[m_recordLength] = kEndOfFile;
    if (!WriteBytes(m_appendBytes.data(), m_appendBytes.size(), pos)) return DbfError::WriteFailed;
    m_count.store(count + 1, std::memory_order_release);
    if (DbfError e = WriteCount(); e != DbfError::None) {
        m_count.store(count, std::memory_order_release); // the slot is reused by the next append
        return e;
    }
    index = count;
    IndexRecordLocked(index, record, nullptr);
    return DbfError::None;
}

bool DbfFile::WriteBytes(const void* bytes, size_t count, uint64_t offset) const {
    const WritePiece piece{bytes, count};
    return WriteBytesInPieces(&piece, 1, offset);
}

bool DbfFile::WriteBytesInPieces(const WritePiece* pieces, size_t count, uint64_t offset) const {
    const ChangingTables changing;
    m_wrote = true;
    // A written file keeps no snapshot; the snapshot's block is copied at its first change.
    m_snapshot.reset();
    return count == 1 ? WriteAt(m_fd, pieces[0].bytes, pieces[0].count, offset)
                      : WriteAtPieces(m_fd, pieces, count, offset);
}

DbfError DbfFile::WriteCount() const {
    uint8_t bytes[7];
    PutToday(bytes);
    PutLe32(bytes + 3, RecordCount());
    if (!WriteBytes(bytes, sizeof bytes, 1)) return DbfError::WriteFailed;
    m_dated = true;
    return DbfError::None;
}

void DbfFile::ValueOf(const ValueIndexData& index, const uint8_t* record, std::string& value) {
    const char* chars = reinterpret_cast<const char*>(record) + index.offset;
    size_t n = size_t(index.width);
    while (n > 0 && chars[n - 1] == ' ')
        --n;
    value.assign(chars, n);
    if (index.upper)
        for (char& c : value)
            c = UpperAscii(c);
}

bool DbfFile::HasValue(const ValueIndexData& index, const uint8_t* record, std::string_view value) {
    const char* chars = reinterpret_cast<const char*>(record) + index.offset;
    size_t n = size_t(index.width);
    while (n > 0 && chars[n - 1] == ' ')
        --n;
    if (n != value.size()) return false;
    for (size_t i = 0; i < n; ++i)
        if ((index.upper ? UpperAscii(chars[i]) : chars[i]) != value[i]) return false;
    return true;
}

uint32_t DbfFile::ListOfValueLocked(ValueIndexData& index, std::string_view value) {
    if (auto found = index.lists.find(value); found != index.lists.end()) return found->second;
    const uint32_t list = uint32_t(index.records.size());
    index.records.emplace_back();
    // The map's keys stay where they are as it grows.
    index.values.push_back(&index.lists.emplace(std::string(value), list).first->first);
    return list;
}

int DbfFile::ValueIndex(int offset, int width, bool upper, bool build) {
    std::lock_guard lock(m_mutex);
    if (m_fd < 0 || offset < 1 || width < 1 || uint32_t(offset + width) > m_recordLength) return -1;
    if (SettleBackRunLocked() != DbfError::None) return -1;
    for (size_t i = 0; i < m_indexes.size(); ++i)
        if (m_indexes[i]->offset == offset && m_indexes[i]->width == width && m_indexes[i]->upper == upper)
            return int(i);
    if (!build) return -1;
    auto index = std::make_unique<ValueIndexData>();
    index->offset = offset;
    index->width = width;
    index->upper = upper;
    const uint32_t count = RecordCount();
    index->listOf.reserve(count);
    // Rows of one scenario or owner lie together: a field as the record before had it takes its list.
    const uint8_t* previous = nullptr;
    uint32_t list = 0;
    for (uint32_t i = 0; i < count;) {
        DbfError error = DbfError::None;
        const Block* block = KeptBlockLocked(i, error);
        if (!block) return -1;
        previous = nullptr; // reading a block may have let the one before go
        for (const uint32_t end = block->first + block->records; i < end; ++i) {
            const uint8_t* field = block->Record(i, m_recordLength) + offset;
            if (!previous || std::memcmp(field, previous, size_t(width)) != 0) {
                ValueOf(*index, field - offset, m_valueScratch);
                list = ListOfValueLocked(*index, m_valueScratch);
            }
            previous = field;
            index->records[list].push_back(i);
            index->listOf.push_back(list);
        }
    }
    m_indexes.push_back(std::move(index));
    return int(m_indexes.size() - 1);
}

uint32_t DbfFile::ValueList(int index, std::string_view value) {
    std::lock_guard lock(m_mutex);
    return size_t(index) < m_indexes.size() ? ListOfValueLocked(*m_indexes[size_t(index)], value) : 0;
}

uint32_t DbfFile::NextOfValue(int index, uint32_t list, uint32_t from) const {
    std::lock_guard lock(m_mutex);
    // A run of write-backs may have finished records the indexes do not know yet: every record is
    // a candidate, read through the blocks, which write them first.
    if (!m_indexesTrusted || m_backRun || size_t(index) >= m_indexes.size() ||
        list >= m_indexes[size_t(index)]->records.size())
        return from;
    const std::vector<uint32_t>& records = m_indexes[size_t(index)]->records[list];
    auto next = std::lower_bound(records.begin(), records.end(), from);
    return next == records.end() ? RecordCount() : *next;
}

void DbfFile::IndexRecordLocked(uint32_t number, const uint8_t* record, const uint8_t* old) {
    for (const std::unique_ptr<ValueIndexData>& index : m_indexes) {
        // A record written again mostly keeps its value: the scenario's rows are overwritten in place.
        // With the record as it was at hand, the field's bytes tell; else its value does.
        if (number < index->listOf.size() &&
            (old ? std::memcmp(old + index->offset, record + index->offset, size_t(index->width)) == 0
                 : HasValue(*index, record, *index->values[index->listOf[number]])))
            continue;
        // Rows of one scenario or owner are written together: a field as the record written before
        // had it takes its list. Appended records are blank, and their values are written next, so
        // they leave the list remembered as it is.
        const char* field = reinterpret_cast<const char*>(record) + index->offset;
        uint32_t list = index->lastList;
        if (list == kNoList || std::memcmp(field, index->lastField.data(), size_t(index->width)) != 0) {
            ValueOf(*index, record, m_valueScratch);
            list = ListOfValueLocked(*index, m_valueScratch);
            if (number != index->listOf.size()) {
                index->lastList = list;
                index->lastField.assign(field, size_t(index->width));
            }
        }
        if (number == index->listOf.size()) {
            index->listOf.push_back(list);
            index->records[list].push_back(number);
            continue;
        }
        if (number > index->listOf.size()) {
            // A record the index never saw: it no longer answers for the file.
            m_indexesTrusted = false;
            continue;
        }
        const uint32_t was = index->listOf[number];
        if (was == list) continue;
        std::vector<uint32_t>& from = index->records[was];
        from.erase(std::lower_bound(from.begin(), from.end(), number));
        std::vector<uint32_t>& to = index->records[list];
        to.insert(std::lower_bound(to.begin(), to.end(), number), number);
        index->listOf[number] = list;
    }
}

DbfError DbfFile::Lock() {
    int fd;
    {
        std::lock_guard lock(m_mutex);
        fd = m_fd;
    }
    if (fd < 0) return DbfError::NotOpen;
    // The wait for another process's lock does not hold up the clones' reads.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_lockTaken.store(true, std::memory_order_release);
            return DbfError::None;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        SleepMs(10);
    }
    return DbfError::Locked;
}

DbfError DbfFile::Unlock() {
    std::lock_guard lock(m_mutex);
    if (m_fd < 0) return DbfError::NotOpen;
    // Whoever takes the lock next reads what was written under it.
    if (DbfError e = SettleBackRunLocked(); e != DbfError::None) return e;
    if (DbfError e = WriteRunLocked(); e != DbfError::None) return e;
    return ::flock(m_fd, LOCK_UN) == 0 ? DbfError::None : DbfError::Locked;
}

DbfError DbfFile::Pack(std::string& detail) {
    // Live records move down over the deleted ones in file order, a block at a time; the header
    // count is lowered only after every live record has its place, so an interrupted pack loses no
    // live record. A block is read whole before any of it is written, and live records only ever
    // move towards the start, so no write reaches a record that is still to be read.
    const ChangingTables changing;
    ForgetBlocks();
    m_indexes.clear();
    m_generation.fetch_add(1, std::memory_order_release);
    const uint32_t count = RecordCount();
    const uint32_t perBlock = std::max(1u, kPackBytes / m_recordLength);
    std::vector<uint8_t> block;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count;) {
        const uint32_t n = std::min(perBlock, count - i);
        block.resize(size_t(n) * m_recordLength);
        if (!ReadAll(m_fd, block.data(), block.size(),
                     uint64_t(m_headerLength) + uint64_t(i) * m_recordLength)) {
            detail = Printf("packing: record %u", i + 1);
            return DbfError::ReadFailed;
        }
        uint32_t live = 0;
        for (uint32_t j = 0; j < n; ++j) {
            const uint8_t* record = block.data() + size_t(j) * m_recordLength;
            if (record[0] == '*') continue;
            if (live != j) std::memmove(block.data() + size_t(live) * m_recordLength, record, m_recordLength);
            ++live;
        }
        if (live > 0 && (kept != i || live != n) &&
            !WriteBytes(block.data(), size_t(live) * m_recordLength,
                        uint64_t(m_headerLength) + uint64_t(kept) * m_recordLength)) {
            detail = Printf("packing: record %u", kept + 1);
            return DbfError::WriteFailed;
        }
        kept += live;
        i += n;
    }
    if (kept == count) return DbfError::None;
    m_count.store(kept, std::memory_order_release);
    const uint64_t end = uint64_t(m_headerLength) + uint64_t(kept) * m_recordLength;
    if (WriteCount() != DbfError::None || !WriteBytes(&kEndOfFile, 1, end) ||
        ::ftruncate(m_fd, off_t(end + 1)) != 0) {
        detail = "packing: finishing the file";
        return DbfError::WriteFailed;
    }
    return DbfError::None;
}

DbfError DbfFile::Close(std::string& detail) {
    CancelReadAhead();
    std::lock_guard lock(m_mutex);
    if (m_fd < 0) return DbfError::None;
    DbfError result = SettleBackRunLocked();
    m_backRun = nullptr;
    m_runLent = false;
    if (result == DbfError::None) result = WriteRunLocked();
    if (result != DbfError::None)
        detail = m_path + ": writing held records"; // the deleted records stay marked, unpacked
    else if (m_deletedSome && m_writable)
        result = Pack(detail);
    m_holders = 0;
    m_held.store(false, std::memory_order_relaxed);
    m_deletedSome = false;
    // A file written here ends with its end byte after the last record: the next open reads it at
    // that size. Should it hold more, that open reads it the long way.
    if (m_dated && result == DbfError::None)
        RememberSize(m_path, uint64_t(m_headerLength) + uint64_t(RecordCount()) * m_recordLength + 1);
    // A file that was never written nor locked here keeps its descriptor for the next open; a
    // written one is closed, whose failure is the write's.
    const bool keep =
        result == DbfError::None && !m_wrote && !m_lockTaken.load(std::memory_order_acquire) &&
        KeepDescriptor(m_path, m_fd, m_writable, m_identity, std::move(m_snapshot), m_readStart);
    m_snapshot.reset();
    if (!keep && ::close(m_fd) != 0 && result == DbfError::None) {
        result = DbfError::WriteFailed;
        detail = m_path + ": " + std::strerror(errno);
    }
    m_fd = -1;
    for (std::shared_ptr<Block>& block : m_blocks)
        KeepSpareBlock(block);
    ForgetBlocks();
    m_indexes.clear();
    return result;
}

} // namespace ky
