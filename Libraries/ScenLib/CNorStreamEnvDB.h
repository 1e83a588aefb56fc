#pragma once
// The table stream environment: scenarios kept in a folder of dBASE tables, the scenario tables.
// Every stream name is a table's file name in the folder; every row carries its scenario's
// identifier text in "NO_SCEN", so one set of tables holds many scenarios, and every field is one
// column. A stream selects the rows of this scenario whose key columns hold the key list's values
// (filter UPPER(NO_SCEN) = "..." .AND. UPPER(key) = "..."): the transfer opens each table once, on
// the scenario's rows, groups them by their key values, and every stream walks its own group over
// that one handle, in table order. Texts go to the text table
// "TScen.dbf", list counts to the count table "SCount.dbf". Character columns hold the OEM code
// page; the fields in memory the ANSI one.
//
// Writing overwrites the scenario's rows of each stream in order and appends the rest. Close ends
// the write: the text rows, then the count rows (the text count among them), then, only when no
// error was recorded, the rows of each stream that this write did not reuse are deleted. It answers
// whether the whole transfer went without errors; the destructor closes when nobody did.
//
// A write that fails midway leaves the rows it overwrote out of step with the texts and counts, so
// the scenario stored before could no longer be read. A checking write runs every conversion and
// check of the write (key and field values against their columns, binary lengths, identifiers,
// amounts, texts, counts, and the objects' own refusals) with the same errors, and touches no
// table: SaveScenarioToTables runs one before the write, and writes only when it passes. What it
// cannot foresee is a failure of the disk itself during the write. The write follows the checking
// write's log (CNorStreamDBLog) instead of streaming the map a second time.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyMap.h"
#include "KyBase/KyVector.h"
#include "KyBase/b_s.h"
#include "KyDbf/CDBTable.h"
#include "ScenLib/CStreamKeys.h"
#include "ScenLib/CStreamTableMap.h"
#include "ScenLib/INorvastStream.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class CNorStreamDB;
struct CNorStreamDBLog;
class CNorStreamEnvDB;
class CNorvastScenarioMap;
class CProxyCodeBaseEnv;

// One table of a transfer: the one handle through which the table's streams read and write, and the
// scenario's rows of the table by the values of the key columns, numbered from 1 in table order.
// Each stream walks the rows of its key values over the handle, going to each row as its record
// begins: a transfer opens thousands of streams over one table, most of them with few rows or none.
struct CNorStreamTableDB {
    // A key text of at most this many characters is kept as two words: its characters, the first
    // lowest, then zeros. With its length, the words tell texts apart as their characters do, and
    // compare and hash without a call: most streams have one key of ten characters.
    static constexpr size_t kShortText = 16;
    // The rows of one value list: `count` rows from `first` in the list's `rows`, whether a
    // stream of a write walks them, and the list's hash and text: its words when short, else
    // where its characters lie in `texts`.
    struct Group {
        uint32_t first = 0;
        uint32_t count = 0;
        bool taken = false;
        uint32_t textAt = 0;
        uint32_t textLength = 0;
        uint64_t hash = 0;
        uint64_t words[2] = {0, 0};
    };
    // A short key text as a look-up takes it.
    struct ShortKey {
        uint64_t words[2] = {0, 0};
        size_t length = 0;
        uint64_t hash = 0; // KeyRows::Hash of the text
    };
    // The rows of one key-name list, by the key values as the filter compares them (see KeyText):
    // every group's rows in one array, group after group, each in table order. The groups come in
    // the order their values were first seen, found through an open-addressed index of their
    // hashes, with the texts that are not short back to back: a table has thousands of them.
    struct KeyRows {
        static constexpr uint32_t kNone = UINT32_MAX;
        std::string names;
        std::vector<Group> list;
        // 1 + the group's number, 0 for a free slot; a power of two of them, at most half taken.
        std::vector<uint32_t> slots;
        std::string texts;
        std::vector<uint32_t> rows;
        // Groups that a replay made from its log (CNorStreamEnvDB::ReadKeyRows), one per stream of
        // the list the log opens, in its order: group g is that of the log's open order[g], and
        // order[orderAt] takes its group next. They hold their streams' values, short, and have no
        // key texts, hashes and index (`indexed` false) until a look-up asks: Use makes them.
        std::vector<uint32_t> order;
        size_t orderAt = 0;
        bool indexed = true;

        static uint64_t Hash(std::string_view text);
        // The group of the key text, or kNone; of a list that is indexed.
        uint32_t Find(std::string_view text, uint64_t hash) const;
        // The group of the key text, made without rows when there is none.
        uint32_t Use(std::string_view text, uint64_t hash);
        // The same for a short key text.
        uint32_t Find(const ShortKey& key) const;
        uint32_t Use(const ShortKey& key);
        // Room for `groups` groups in all, made at once.
        void Reserve(size_t groups);
        // Gives groups made from a log their key texts, hashes and the index.
        void Index();

    private:
        // Adds the group of a text not there yet.
        uint32_t Add(std::string_view text, uint64_t hash);
    };

    CDBTable handle;
    // The stream whose row the handle stands on; another stream goes back to its own row first.
    const CNorStreamDB* at = nullptr;
    bool held = false; // the handle holds the file's writes until the transfer closes
    // The scenario's first row as the handle stood on it when it opened (0: none), where a scan of
    // the scenario's rows starts over the one handle.
    uint32_t first = 0;
    // By key-name list, in the order the lists came; a write walks the first only.
    std::vector<std::unique_ptr<KeyRows>> lists;
    // A write's columns by number, with their places in the record, where its streams lay the
    // fields the check passed (none on a table of another kind).
    const ky::DbfField* columns = nullptr;
    size_t columnCount = 0;
    // The one row of a stream that reads only its first row (CNorStreamEnvDB::UseHeadStream), once
    // one such stream of the table took it.
    uint32_t headRow = 0;
    bool headTaken = false;
    // What a replaying write's head (CNorStreamDB::SetHeadColumns) takes of the record for the
    // columns of the scenario and the keys: pieces of adjacent columns (offset in the record,
    // length), and an image of them in the order of the columns with the scenario's characters
    // laid, and where each key's characters go in it (place, width). The streams of a table have
    // the same columns: the shape of the columns a stream gave last is kept for the next.
    struct HeadShape {
        static constexpr size_t kImageBytes = 64;
        static constexpr size_t kPieces = 4;
        struct Piece {
            uint16_t offset;
            uint16_t length;
        };
        std::vector<int32_t> columns; // the columns it was made for
        // False when a column or the scenario's characters allow no image, or it is larger: the
        // head then goes column by column.
        bool usable = false;
        size_t used = 0; // the image's bytes
        uint8_t image[kImageBytes] = {};
        std::vector<std::pair<uint16_t, uint16_t>> keys;
        Piece pieces[kPieces] = {};
        uint8_t pieceCount = 0;
    };
    HeadShape head;
};

// Column::Names inlined wherever it is called, except in a sanitizer's build: inlined, its reads
// would lose their exemption from the sanitizer's checks.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KY_STREAM_NAMES_INLINE
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KY_STREAM_NAMES_INLINE
#endif
#endif
#ifndef KY_STREAM_NAMES_INLINE
#define KY_STREAM_NAMES_INLINE [[gnu::always_inline]]
#endif

// A checking write's one handle on a table, in edit mode for the whole check, and what its checks
// learned of the table's columns: a stream puts the same fields in the same order in every record,
// and the streams of a table put the same ones, so a record's k-th put is answered by the column
// the k-th put of the record before found, when its name is the same. Per place of a put in a
// record, and per column of the scenario and the keys, the name checked there last and the facts
// of its column that decide a check.
struct CNorStreamCheckTableDB {
    struct Column {
        uint64_t name[2] = {0, 0}; // the name's characters, then zeros to the end
        uint64_t mask[2] = {0, 0}; // ones over the characters and the zero after them
        int32_t number = -1;
        int32_t width = 0;
        char type = 0; // none until a check learned the place

        // Whether the text at `name` is this column's name: the masked words compare exactly when
        // the characters and the zero after them do.
        KY_STREAM_NAMES_INLINE KY_DBF_READS_WORDS bool Names(const char* text) const {
            if (NearPageEnd(text)) [[unlikely]]
                return NamesNearPageEnd(text);
            return NamesByWords(text);
        }
        // Names without a call: false for a text near the end of a page, which Names answers.
        KY_STREAM_NAMES_INLINE KY_DBF_READS_WORDS bool NamesAwayFromPageEnd(const char* text) const {
            return !NearPageEnd(text) && NamesByWords(text);
        }
        // Whether the text lies within 16 bytes of the end of a page, where its words are not read
        // whole.
        static bool NearPageEnd(const char* text) {
            return reinterpret_cast<uintptr_t>(text) % 4096 > 4096 - 16;
        }
        KY_STREAM_NAMES_INLINE KY_DBF_READS_WORDS bool NamesByWords(const char* text) const {
            const char* at = text;
            asm("" : "+r"(at)); // the compiler is not to reason about the object behind `at`
            uint64_t word;
            std::memcpy(&word, at, sizeof word);
            if ((word & mask[0]) != name[0]) return false;
            if (mask[1] == 0) return true;
            std::memcpy(&word, at + 8, sizeof word);
            return (word & mask[1]) == name[1];
        }
        // Names for a text within 16 bytes of the end of a page, whose characters are taken one
        // by one; apart, so that the usual compare needs no room for them.
        [[gnu::noinline]] bool NamesNearPageEnd(const char* text) const;
    };
    CDBTable handle;
    // Kept in place, so that learning allocates nothing: puts past them are checked by the table
    // each time.
    static constexpr size_t kLearnedPuts = 64;
    static constexpr size_t kLearnedHead = 8;
    std::array<Column, kLearnedPuts> puts;
    std::array<Column, kLearnedHead> head;
    // Every column a check of the table learned, by its name (StreamNameSlot of its characters):
    // the records of one table do not all put the same fields (an event's effects of different
    // kinds), and a put whose place learned another name is answered by the column of its own.
    static constexpr unsigned kNamedBits = 6;
    std::array<Column, size_t(1) << kNamedBits> named;
    // The head (the scenario and the keys) that a stream's first record passed last, with up to
    // kKeys keys: a check opens thousands of streams of one table and key-name list, whose heads
    // differ only in the values. A head of the same key names whose values fit the columns passes
    // as that one did. The key names' words (CStreamKeyText::Word), their columns' widths, the
    // columns of the scenario and the keys, and where a log holds those columns (heads).
    struct LastHead {
        static constexpr size_t kKeys = 2;
        uint32_t keyCount = UINT32_MAX; // none passed yet
        uint64_t names[kKeys][2] = {};
        int32_t widths[kKeys] = {};
        int32_t columns[1 + kKeys] = {};
        const CNorStreamDBLog* log = nullptr;
        uint32_t logAt = 0;
    };
    LastHead lastHead;
};

// What a checking write saw, in order, so that the write can follow it without streaming the map
// again: the streams it opened, the records begun and ended, each field's characters and the column
// they go to, and the texts and counts entered. A write that replays it makes the calls the map
// would have made, with the same values, so it writes the same bytes and fails where they would.
//
// The calls are recorded in one buffer of bytes, each a kind byte and what it takes: a stream's,
// text's or count's number (4 bytes), or for a put its column and its length (2 bytes each) and
// then its characters. A put names no stream: it goes to the stream a kBegin or a kSelect named
// last. A kSelect is recorded only when a put's stream differs from that one: a record's puts
// follow its kBegin as a rule, and need none.
struct CNorStreamDBLog {
    enum Kind : uint8_t { kOpen, kBegin, kSelect, kPut, kPutRight, kEnd, kText, kCountStream, kCount };
    // A put's header: its kind, column and length.
    static constexpr size_t kPutHead = 5;
    // Room kept past the recorded bytes: a put's header is stored as one word, and a short put's
    // characters are copied in whole words.
    static constexpr size_t kSlack = 16;
    // A table name of at most 12 characters, zeros after them (StreamNameWords).
    struct Name {
        char chars[16] = {};
        const char* c_str() const { return chars; }
    };
    struct Opened {
        Name name;
        CStreamKeys keys;
        uint64_t keyHash = 0; // the stream map's hash of the keys (CStreamTableMap::KeyHash)
        // Where the columns of the scenario and of each key begin in `heads`, once a record of the
        // stream passed their checks (kNoHead before).
        uint32_t head = kNoHead;
    };
    static constexpr uint32_t kNoHead = UINT32_MAX;
    // A text's owner and number, and where its field name's characters lie in the texts'
    // characters, its own right after them: a save enters thousands of texts, without an
    // allocation each.
    struct Text {
        CNorvastID owner;
        int32_t number = 0;
        size_t field = 0;
        uint32_t fieldLength = 0;
        uint32_t textLength = 0;
        // Whether the field name and the text go to their columns' puts as they stand: no zero
        // byte and none of the upper half in either (CNorStreamTextDB::Write learns it as it
        // checks, for the write that replays the check).
        bool plain = false;

        std::string_view Field(const std::string& chars) const { return {chars.data() + field, fieldLength}; }
        std::string_view Chars(const std::string& chars) const {
            return {chars.data() + field + fieldLength, textLength};
        }
    };
    struct Count {
        int32_t type = 0;
        CNorvastID owner;
        int32_t count = 0;
    };
    std::vector<Opened> opened;
    std::vector<Text> texts;
    std::string textChars; // the texts' characters (see Text)
    std::vector<Count> counts;
    // Per stream whose record began: the column of NO_SCEN, then those of its keys in order.
    std::vector<int32_t> heads;
    // False once a call could not be recorded (a table that cannot write by column): the write
    // then streams the map itself.
    bool complete = true;

    CNorStreamDBLog() = default;
    CNorStreamDBLog(const CNorStreamDBLog&) = delete;
    CNorStreamDBLog& operator=(const CNorStreamDBLog&) = delete;

    // A call of one of the kinds that take a number.
    [[gnu::always_inline]] void Add(Kind kind, uint32_t index) {
        uint8_t* at = Room(5);
        at[0] = kind;
        std::memcpy(at + 1, &index, sizeof index);
        m_size += 5;
    }
    void Add(Kind kind) {
        *Room(1) = kind;
        m_size += 1;
    }
    // Add of a kind that takes a number when the log has room for it as it stands, with no call;
    // false, having recorded nothing, when the log would have to grow first.
    [[gnu::always_inline]] bool AddAsItStands(Kind kind, uint32_t index) {
        if (m_capacity - m_size < 5 + kSlack) [[unlikely]]
            return false;
        uint8_t* at = m_data.get() + m_size;
        at[0] = kind;
        std::memcpy(at + 1, &index, sizeof index);
        m_size += 5;
        return true;
    }
    // A record of stream `stream` begun: the puts that follow go to it.
    void Begin(uint32_t stream) {
        Add(kBegin, stream);
        m_putStream = stream;
    }
    // Begin as AddAsItStands records it.
    [[gnu::always_inline]] bool BeginAsItStands(uint32_t stream) {
        if (!AddAsItStands(kBegin, stream)) [[unlikely]]
            return false;
        m_putStream = stream;
        return true;
    }
    // Room for the characters of a put of `length` of them into `column` of stream `stream`'s
    // record, with kSlack bytes more that may be written over; the put is recorded. Null, and the
    // log incomplete, for a column or a length that the log cannot hold.
    [[gnu::always_inline]] char* PutRoom(uint32_t stream, int32_t column, size_t length, bool right) {
        if (static_cast<uint32_t>(column) > 0xFFFF || length > 0xFFFF) [[unlikely]] {
            complete = false;
            return nullptr;
        }
        if (stream != m_putStream) [[unlikely]] {
            Add(kSelect, stream);
            m_putStream = stream;
        }
        uint8_t* at = Room(kPutHead + length);
        const uint64_t head =
            uint64_t(right ? kPutRight : kPut) | uint64_t(column) << 8 | uint64_t(length) << 24;
        std::memcpy(at, &head, sizeof head);
        m_size += kPutHead + length;
        return reinterpret_cast<char*>(at + kPutHead);
    }
    // PutRoom for a put that the log has room for as it stands, with no call: null, having recorded
    // nothing, when the log would have to grow first or cannot hold the put.
    [[gnu::always_inline]] char* PutRoomAsItStands(uint32_t stream, int32_t column, size_t length,
                                                   bool right) {
        if (static_cast<uint32_t>(column) > 0xFFFF || length > 0xFFFF ||
            m_capacity - m_size < 5 + kPutHead + length + kSlack) [[unlikely]]
            return nullptr;
        // The size is kept in a local: the bytes written below could be taken for it.
        size_t size = m_size;
        uint8_t* at = m_data.get() + size;
        if (stream != m_putStream) {
            // The bytes of Add(kSelect, stream).
            at[0] = kSelect;
            std::memcpy(at + 1, &stream, sizeof stream);
            at += 5;
            size += 5;
            m_putStream = stream;
        }
        m_size = size + kPutHead + length;
        const uint64_t head =
            uint64_t(right ? kPutRight : kPut) | uint64_t(column) << 8 | uint64_t(length) << 24;
        std::memcpy(at, &head, sizeof head);
        return reinterpret_cast<char*>(at + kPutHead);
    }
    // Inline: a checking write logs every field it checks.
    void Put(uint32_t stream, int32_t column, std::string_view text, bool right) {
        if (char* at = PutRoom(stream, column, text.size(), right)) std::memcpy(at, text.data(), text.size());
    }
    // The recorded calls.
    const uint8_t* Data() const { return m_data.get(); }
    size_t Size() const { return m_size; }
    // How much a recorded log holds; room for as much, made before the recording starts (a save
    // reserves what the last save of its scenario took).
    struct Sizes {
        size_t bytes = 0;
        size_t opened = 0;
        size_t texts = 0;
        size_t textChars = 0;
        size_t counts = 0;
        size_t heads = 0;
    };
    Sizes GetSizes() const {
        return {m_size, opened.size(), texts.size(), textChars.size(), counts.size(), heads.size()};
    }
    void Reserve(const Sizes& sizes);

private:
    // Room for `more` bytes at the end, and kSlack past them.
    [[gnu::always_inline]] uint8_t* Room(size_t more) {
        if (m_capacity - m_size < more + kSlack) [[unlikely]]
            Grow(more + kSlack);
        return m_data.get() + m_size;
    }
    void Grow(size_t more);

    // Not initialised: only the first m_size bytes are the log's.
    std::unique_ptr<uint8_t[]> m_data;
    size_t m_size = 0;
    size_t m_capacity = 0;
    uint32_t m_putStream = UINT32_MAX; // the stream of the puts, as the last kSelect named it
};

// A record stream of the table environment: the scenario's rows of one table with one key list.
// Reading walks them in table order; writing overwrites them in order and appends when they run
// out. Failures throw CNorScenException.
class CNorStreamDB : public INorvastStream {
public:
    // A binary field holds at most this many bytes: 255 characters in its column.
    static constexpr int32_t kMaxBinary = 191;

    // A stream through a handle of its own, opened with the stream's filter.
    CNorStreamDB(const CDBTable& table, CNorStreamEnvDB* env, const CStreamKeys& keys);
    // A stream over `rows` of the transfer's one handle on `table`.
    CNorStreamDB(CNorStreamTableDB& table, const uint32_t* rows, size_t count, CNorStreamEnvDB* env,
                 const CStreamKeys& keys);
    // Writes back a record a failure left open (over a shared handle the environment has done so).
    // While its environment closes a write without errors: deletes the rows from the current one
    // to the end of the selection, those the write did not reuse.
    ~CNorStreamDB() override;
    CNorStreamDB(const CNorStreamDB&) = delete;
    CNorStreamDB& operator=(const CNorStreamDB&) = delete;
    // Streams are made in their environment's room (CNorStreamEnvDB::TakeStreamRoom), which the
    // environment frees when it closes: deleting a stream only ends its life, and leaves its room
    // poisoned for the address sanitizer.
    static void* operator new(size_t, void* room) noexcept { return room; }
    static void operator delete(void* room) noexcept;

    INorvastStreamEnv* GetEnv() const final;
    // The environment's direction, kept by the stream: every field it streams asks.
    bool IsWriting() const final { return !m_reading; }
    bool IsReading() const final { return m_reading; }
    const char* GetErrors() const final;
    // Adds "StreamDB: <text> \nTable: '<table>' \nQuery: '<key list>'" to the environment's errors.
    void AddError(const char* text) final;
    // Writing takes the current row, or appends one at the end, and writes NO_SCEN and the keys into
    // it; reading fails at the end ("Error reading past end of file"). Not inlined into the shared
    // writes' steps below, which call them only for the steps they do not take.
    [[gnu::noinline]] void BegRecord() override;
    // Moves to the next row of the selection.
    [[gnu::noinline]] void EndRecord() override;
    // Every column is present: the tables have one version.
    bool HasField(const char*) final { return true; }
    void StreamString(const char* name, char* buffer, int32_t capacity) override;
    void StreamInt(const char* name, int32_t* value) override;
    // Through StreamInt; a stored value outside 0..255 is an invalid value.
    void StreamByte(const char* name, uint8_t* value) override;
    void StreamBool(const char* name, bool* value) override;
    // In the printable 6-bit form: at most 191 bytes; a stored block longer than `capacity` is an
    // error, and nothing of it is copied.
    void StreamBinary(const char* name, void* bytes, int32_t* length, int32_t capacity) final;
    // The ten-character text; a text that is no identifier (a blank one too) is an invalid value.
    void StreamId(const char* name, CNorvastID* id) override;
    // The amount's text; anything but a valid amount is an invalid value, in both directions.
    void StreamCurrency(const char* name, CCurrency* value) final;
    // Through the environment's text table.
    void StreamText(const char* name, ScenarioText* text) final;

    // The handle the stream reads and writes through.
    const CDBTable& GetTable() const { return *m_handle; }
    const CStreamKeys& GetKeys() const { return m_keys; }
    // The rows of a stream over the transfer's shared handle; 0 for any other stream.
    size_t RowCount() const { return m_shared ? m_rowCount : 0; }
    // The filter that selects the stream's rows (CNorStreamEnvDB::BuildFilter).
    b_s GetFilter() const;
    // The log of a checking write and the stream's number in it (CNorStreamEnvDB::Replay).
    void SetLog(CNorStreamDBLog* log, uint32_t index) {
        m_log = log;
        m_logIndex = index;
    }
    // A replaying write's stream: the columns of the scenario and the keys, which its records write
    // by number as the check found them (CNorStreamDBLog::heads).
    // The stream keeps its own copy: it may write records (the text rows at the close) after the log
    // is gone.
    void SetHeadColumns(const int32_t* columns);
    // BegRecord and EndRecord with the usual step of a write over the transfer's shared handle
    // inline: a save's replay and its closes write tens of thousands of records one after the
    // other. Any other step goes through BegRecord and EndRecord.
    void BegSharedWriteRecord() {
        if (m_shared && !m_inRecord && !m_checking && !m_reading) [[likely]] {
            BegSharedRecord();
            m_inRecord = true;
            return;
        }
        BegRecord();
    }
    [[gnu::always_inline]] void EndSharedWriteRecord() {
        if (m_shared && m_inRecord && !m_checking && !m_reading) [[likely]] {
            // As EndRecord: the record goes to the file when the handle next moves.
            m_inRecord = false;
            ++m_next;
            m_edit = nullptr;
            if (m_shared->at == this) m_shared->handle.EndEdit();
            return;
        }
        EndRecord();
    }
    // A write of a field the log recorded: its characters into column `column` of the row.
    void PutLogged(int32_t column, std::string_view text, bool right) {
        if (m_inRecord && LayInPlace(column, text, right)) [[likely]]
            return;
        PutLoggedByTable(column, text, right);
    }
    // Where PutLogged lays the characters of a put that fits its column, with the columns of the
    // record (`count` of them), while nothing but this stream's puts comes: the record in place,
    // when the stream's record is begun over the shared handle, which stands on it in edit mode;
    // null when PutLogged must answer.
    uint8_t* ReplayRecord(const ky::DbfField*& columns, size_t& count) const {
        if (!m_inRecord || !m_shared || m_shared->at != this || !m_edit) return nullptr;
        columns = m_shared->columns;
        count = m_shared->columnCount;
        return m_edit;
    }

    // A field of the rows a close writes (texts and counts): its name and, once a put by name
    // passed, its column and width (column -1 before, and on a table that cannot write by
    // column).
    struct RowField {
        const char* name;
        int32_t column = -1;
        int32_t width = 0;
    };
    // The puts of those rows: a value that fits the column found goes there by number; any other
    // value goes through the field's own write, with its checks and errors, and the column is
    // then found. Each has the outcome of StreamId, ::StreamString and StreamInt with the field's
    // name.
    void PutRowId(RowField& field, const CNorvastID& id);
    void PutRowString(RowField& field, b_s& value);
    void PutRowInt(RowField& field, int32_t value);
    // A text of the lower half, followed by a zero byte, as StreamString writes it.
    void PutRowChars(RowField& field, const char* text, size_t length);
    // One field of a row laid whole: the characters its put by column lays, and their alignment.
    struct RowChars {
        const RowField* field;
        std::string_view text;
        bool right;
    };
    // A write's whole row at once, into the record begun: what the puts by column of its fields
    // lay one after the other, when the handle stands on the record in edit mode and each field's
    // column is known and takes its characters. False, having done nothing, when the puts must go
    // one by one (with their checks and errors).
    template <size_t N>
    bool LayRow(const RowChars (&row)[N]) {
        if (m_checking || !m_inRecord || !m_shared || m_shared->at != this) return false;
        // Every field is checked before any is laid, as each put by column would find it.
        const ky::DbfField* columns = m_shared->columns;
        const size_t columnCount = m_shared->columnCount;
        uint32_t offsets[N];
        uint32_t widths[N];
        for (size_t i = 0; i < N; ++i) {
            const RowField& field = *row[i].field;
            const auto number = static_cast<size_t>(field.column);
            if (field.column < 0 || row[i].text.size() > static_cast<size_t>(field.width) ||
                number >= columnCount || row[i].text.size() > static_cast<size_t>(columns[number].width))
                return false;
            offsets[i] = static_cast<uint32_t>(columns[number].offset);
            widths[i] = static_cast<uint32_t>(columns[number].width);
        }
        uint8_t* record = m_edit ? m_edit : (m_edit = Handle().EditRecord());
        if (!record) return false;
        for (size_t i = 0; i < N; ++i)
            ky::DbfTable::LayChars(record + offsets[i], widths[i], row[i].text, row[i].right);
        return true;
    }
    // Whether a record of a checking write would do nothing but check its puts: the scenario and
    // the keys passed their checks in a record before, and no record is begun.
    bool ChecksOnlyPuts() const;

protected:
    // A stream of a checking write through the handle the write keeps for the table (see
    // CNorStreamCheckDB).
    CNorStreamDB(CNorStreamCheckTableDB* checkTable, CNorStreamEnvDB* env, const CStreamKeys& keys);
    // BegRecord and EndRecord of a checking write, apart: a save's check begins and ends tens of
    // thousands of records. The usual record, whose head was checked, goes without a call; any
    // other through the Slow ones.
    [[gnu::noinline]] void BegCheckRecord();
    [[gnu::noinline]] void EndCheckRecord();
    // The fields of a checking write, apart from the reads and writes: the usual put on that path.
    [[gnu::noinline]] void CheckInt(const char* name, int32_t* value);
    [[gnu::noinline]] void CheckByte(const char* name, uint8_t* value);
    [[gnu::noinline]] void CheckBool(const char* name, bool* value);
    [[gnu::noinline]] void CheckId(const char* name, CNorvastID* id);
    [[gnu::noinline]] void CheckString(const char* name, const char* buffer, size_t capacity);

private:
    CDBTable& Handle() { return *m_handle; }
    // The handle standing on this stream's row: another stream of the table may have moved it.
    CDBTable& RecordTable() {
        if (m_shared && m_shared->at != this) [[unlikely]]
            StandOnRow();
        return Handle();
    }
    void StandOnRow();
    // PutLogged through the table's write, with its error.
    void PutLoggedByTable(int32_t column, std::string_view text, bool right);
    // Lays a field's characters into column `column` of the record in place, as WriteRaw stores
    // them, when the handle stands on this stream's record in edit mode and they fit; false,
    // having done nothing, when WriteRaw must write them (and give its error).
    [[gnu::always_inline]] bool LayInPlace(int32_t column, std::string_view text, bool right) {
        if (!m_shared || m_shared->at != this || static_cast<size_t>(column) >= m_shared->columnCount)
            return false;
        const ky::DbfField& field = m_shared->columns[column];
        const auto width = static_cast<size_t>(field.width);
        if (text.size() > width || (!m_edit && !(m_edit = Handle().EditRecord()))) return false;
        ky::DbfTable::LayChars(m_edit + field.offset, width, text, right);
        return true;
    }
    // Reads an identifier from the record in place; false, having read nothing, when StreamString
    // must read it.
    bool ReadIdInPlace(const char* name, CNorvastID* id);
    void BegSharedRecord();
    // Writes the scenario and the key values into the record begun (a checking write checks them
    // once: they and the columns are the same for every record).
    void PutHead();
    // A checking write's check of the head as its table's last head passed (CNorStreamCheckTableDB::
    // LastHead); false, having done nothing, when the head must be checked.
    bool TakeLastHead();
    // Notes the head that passed with these columns as the table's last.
    void LearnLastHead(const int32_t* columns);
    [[gnu::noinline]] void BegCheckRecordSlow();
    [[gnu::noinline]] void EndCheckRecordSlow();
    // "Scenario: '<field>' <the table's error text>".
    [[noreturn]] void ThrowFieldError(const char* name) const;
    [[noreturn]] void ThrowTableError() const;
    void DeleteUnusedRows();
    // The writes to the table, or only their checks while the environment checks. `length` is the
    // text's.
    void PutString(const char* name, const char* text, size_t length);
    void PutInt(const char* name, int32_t value);
    void PutBool(const char* name, bool value);
    // StreamId's write.
    void PutId(const char* name, const CNorvastID& id);
    // The check of a put of `chars` (`length` of them) into the field `name`, whose column must be of
    // `type` ('C' for a text, 'N' for the digits of `value`, 'L'): the column, from `learned[slot]`
    // when that holds the name and the value fits, else from the table's own check, which throws
    // when it refuses and is then learned. -1 for a table that cannot write by column.
    int32_t CheckColumn(std::span<CNorStreamCheckTableDB::Column> learned, size_t slot, const char* name,
                        char type, const char* chars, size_t length, int32_t value) {
        if (slot < learned.size()) {
            // The table's check passes exactly when the column has the type and the characters fit.
            const CNorStreamCheckTableDB::Column& c = learned[slot];
            if (c.type == type && (type == 'L' || length <= static_cast<size_t>(c.width)) && c.Names(name))
                return c.number;
        }
        return CheckColumnOfTable(learned, slot, name, type, chars, length, value);
    }
    // The column that the learned place `slot` answers for a put of `length` characters into the
    // field `name` of `type` (as CheckColumn); -1 when the table's check must answer.
    // With `withoutCall`, a name near the end of a page is not compared (-1).
    [[gnu::always_inline]] int32_t LearnedColumn(size_t slot, const char* name, char type, size_t length,
                                                 bool withoutCall = false) const {
        if (!m_checkTable || slot >= CNorStreamCheckTableDB::kLearnedPuts) return -1;
        const CNorStreamCheckTableDB::Column& c = m_checkTable->puts[slot];
        if (c.type != type || (type != 'L' && length > static_cast<size_t>(c.width)) ||
            !(withoutCall ? c.NamesAwayFromPageEnd(name) : c.Names(name)))
            return -1;
        // A place learns only a column that was found (CheckColumnOfTable).
        if (c.number < 0) __builtin_unreachable();
        return c.number;
    }
    // The column that the table's checks learned for the name, when it answers a put of `length`
    // characters of `type` (as CheckColumn); the place `slot` of `learned` then learns it too. -1
    // when the table's check must answer.
    [[gnu::noinline]] int32_t NamedColumn(std::span<CNorStreamCheckTableDB::Column> learned, size_t slot,
                                          const char* name, char type, size_t length);
    // A checking write's put that the learned place of the next put or its name answers
    // (LearnedColumn, NamedColumn): it
    // is counted and recorded, and `room` is where its characters go in the log (kSlack bytes more
    // may be written there), null when nothing is to be written. False, having done nothing, when
    // the put must go through the table's check.
    bool LearnedPut(const char* name, char type, size_t length, bool right, char*& room);
    // The usual put of a checking write (whose fields alone call it), as LearnedPut records it, on a
    // path without calls: the learned place answers it and the log has room for it as it stands.
    // Where its characters go
    // in the log (kSlack bytes more may be written there); null, having done nothing, for any
    // other put, which goes the whole way.
    char* QuickPut(const char* name, char type, size_t length, bool right);
    // A number's put on that path: a value of one to three digits; false, having done nothing,
    // for any other.
    bool QuickPutInt(const char* name, int32_t value);
    // The checking write's fields (CheckInt and the others) for a field that the usual put does not
    // answer, with the write's checks: apart, so that the usual put needs no room for the calls.
    [[gnu::noinline]] void CheckIntByTable(const char* name, int32_t* value);
    [[gnu::noinline]] void CheckByteByTable(const char* name, uint8_t* value);
    [[gnu::noinline]] void CheckBoolByTable(const char* name, bool* value);
    [[gnu::noinline]] void CheckIdByTable(const char* name, CNorvastID* id);
    // StreamBinary's usual put of a checking write: false, having done nothing, for any other.
    bool CheckBinary(const char* name, const void* bytes, int32_t length);
    // StreamString's write, past its checks of the parameters.
    void WriteString(const char* name, const char* buffer, int32_t capacity);
    // The same through the table's own check.
    int32_t CheckColumnOfTable(std::span<CNorStreamCheckTableDB::Column> learned, size_t slot,
                               const char* name, char type, const char* chars, size_t length, int32_t value);
    // What the table's checks learned of its puts; none for a handle of the stream's own.
    std::span<CNorStreamCheckTableDB::Column> LearnedPuts() {
        if (!m_checkTable) return {};
        return m_checkTable->puts;
    }
    // The environment's log of a checking write, or null.
    CNorStreamDBLog* Log() const;
    // A row field's put by column (see RowField); false when it must go by name.
    bool PutRowByColumn(const RowField& field, std::string_view text, bool right);
    // Finds the column of a row field whose put by name passed, when it is of `type`.
    void LearnRowField(RowField& field, char type);

    CDBTable m_table; // not open for a stream over a shared handle or a checking write's
    CNorStreamTableDB* m_shared = nullptr;
    CDBTable* m_handle; // the handle the stream works through
    // Over a shared handle: the stream's rows, the index of the row the next record takes (past
    // them, records are appended) and the record number of the record begun.
    const uint32_t* m_rows = nullptr;
    size_t m_rowCount = 0;
    size_t m_next = 0;
    uint32_t m_row = 0;
    // The record in place that LayInPlace writes into, once taken; null whenever the handle may have
    // moved since (another stream took it, or the record ended).
    uint8_t* m_edit = nullptr;
    CNorStreamEnvDB* m_env;
    bool m_reading;
    bool m_checking; // the environment's, kept by the stream: every put asks
    CStreamKeys m_keys;
    // The key columns' names as the environment keeps them (see FieldName), found when first asked:
    // a replaying write's streams write the keys by column.
    const char* KeyName(size_t index);
    // Nearly every stream has a key or none: the names and head columns of a few keys are kept in
    // place, the rest in the vectors.
    static constexpr size_t kKeptKeys = 3;
    const char* m_keyNamesKept[kKeptKeys] = {};
    std::vector<const char*> m_keyNames;
    bool m_keyNamesFound = false;
    bool m_inRecord = false;
    // A checking write's stream once a record's scenario and keys passed their checks.
    bool m_headChecked = false;
    CNorStreamDBLog* m_log = nullptr;
    uint32_t m_logIndex = 0;
    // A checking write's table, whose columns its checks learn (null for a handle of its own), and
    // the place in the record of the next put.
    CNorStreamCheckTableDB* m_checkTable = nullptr;
    uint32_t m_put = 0;
    // The head columns: none (the fields are written by name), or 1 + the key count of them.
    const int32_t* HeadColumns() const { return m_headMore.empty() ? m_headKept : m_headMore.data(); }
    bool m_hasHeadColumns = false;
    int32_t m_headKept[1 + kKeptKeys] = {};
    // The values of the first keys, which the head columns take in every record.
    std::string_view m_headValues[kKeptKeys];
    std::vector<int32_t> m_headMore;
    // A replaying write's head over a shared handle as every record takes it: the characters that
    // LayInPlace lays for the scenario and the keys, in pieces of adjacent columns (offset in the
    // record, length), laid in the order of the columns. No pieces when a column or a value does
    // not allow it or the head is larger: the head then goes column by column.
    uint8_t m_headImage[CNorStreamTableDB::HeadShape::kImageBytes];
    CNorStreamTableDB::HeadShape::Piece m_headPieces[CNorStreamTableDB::HeadShape::kPieces];
    uint8_t m_headPieceCount = 0;
    void MakeHeadImage();
    // The shape of the head columns in `shape`, for the table's columns and the scenario's text.
    static void MakeHeadShape(CNorStreamTableDB::HeadShape& shape, const CNorStreamTableDB& table,
                              const int32_t* columns, size_t count, std::string_view scenario);
};

// A stream of a checking write through the handle the write keeps for its table: its records and
// fields go straight to their checks, which the streams of a save's check make hundreds of
// thousands of times. It is a CNorStreamDB in all else.
class CNorStreamCheckDB final : public CNorStreamDB {
public:
    CNorStreamCheckDB(CNorStreamCheckTableDB* checkTable, CNorStreamEnvDB* env, const CStreamKeys& keys)
        : CNorStreamDB(checkTable, env, keys) {}

    void BegRecord() override { BegCheckRecord(); }
    void EndRecord() override { EndCheckRecord(); }
    void StreamString(const char* name, char* buffer, int32_t capacity) override;
    void StreamInt(const char* name, int32_t* value) override { CheckInt(name, value); }
    void StreamByte(const char* name, uint8_t* value) override { CheckByte(name, value); }
    void StreamBool(const char* name, bool* value) override { CheckBool(name, value); }
    void StreamId(const char* name, CNorvastID* id) override { CheckId(name, id); }
};

// The count stream of the table environment: (count type, owner) -> count, read whole from the
// count table when reading, and written there whole when the write closes.
class CNorStreamCountDB final : public INorvastStreamCount {
public:
    // Reading: reads the scenario's count rows; a failure goes to the environment's errors and
    // leaves the stream invalid. Writing: opens the count table (its failure throws).
    CNorStreamCountDB(CNorStreamEnvDB* env, const CNorvastID& scenarioId);
    ~CNorStreamCountDB() override;

    // Writing enters the count (a pair entered twice is an error); reading gives the stored one.
    void StreamCount(int32_t type, const CNorvastID& owner, int32_t* count) override;
    bool HasCount(const CNorvastID&) override { return true; }

    // Writes one row per count, in (type, owner) order, with the row of the type "COUNTSTREAM" that
    // holds the number of rows. Failures throw. Nothing when the stream is invalid.
    void Write();
    bool IsValid() const { return m_valid; }
    // A write's room for `count` counts, made at once (before the first is entered).
    void Reserve(size_t count);
    // Writing: the count `index` of the log, which its checking write entered and which can
    // therefore be no duplicate and has a type with a name: it joins the counts without a
    // look-up (see m_unindexed). The first of the log takes the log's counts whole: a replay
    // appends them all, in their order.
    void AppendChecked(const CNorStreamDBLog& log, uint32_t index) {
        if (m_fromLog && index == m_logNext) [[likely]] {
            ++m_logNext;
            return;
        }
        AppendCheckedSlow(log, index);
    }

private:
    struct CountKeyLess {
        bool operator()(const std::pair<int32_t, CNorvastID>& a,
                        const std::pair<int32_t, CNorvastID>& b) const;
    };
    using Key = std::pair<int32_t, CNorvastID>;
    void ReadTable();
    // A pair as one integer that orders as CountKeyLess: the type with its sign bit turned over,
    // then the owner's value.
    static uint64_t SortKey(const Key& key) {
        return uint64_t(static_cast<uint32_t>(key.first) ^ 0x80000000u) << 32 | key.second.GetRaw();
    }
    // Puts m_written in (type, owner) order.
    void SortWritten();
    // The same when every type is below 64; false, having done nothing, for any other.
    bool SortWrittenByType();
    // Enters a count read from the table; false when its pair is there already.
    bool EnterRead(const Key& key, int32_t count);
    // The slot of a write's pair in m_writtenSlots: the one that holds its count, else the free one
    // it would take.
    uint32_t& WrittenSlot(const Key& key);
    // The place of a write's pair among the counts, or their count, found without the index.
    size_t FindWritten(const Key& key) const;
    void AppendCheckedSlow(const CNorStreamDBLog& log, uint32_t index);
    // Leaves the counts of the log that were not appended out of m_written.
    void EndLogCounts() {
        if (!m_fromLog) return;
        m_written.resize(m_logBase + m_logNext);
        m_fromLog = false;
    }

    CNorStreamEnvDB* m_env;
    CNorvastID m_scenarioId;
    bool m_valid = false;
    INorvastStream* m_stream = nullptr; // the count table without keys; the environment holds it
    KyMap<Key, int32_t, CountKeyLess> m_counts;
    // A read's counts while the rows come in (type, owner) order, as a write leaves them: in that
    // order, with no map to keep. A row out of order moves them into m_counts, which then takes
    // every count.
    std::vector<std::pair<Key, int32_t>> m_ordered;
    bool m_inOrder = true;
    // A write's counts in the order they came, put in (type, owner) order when written, and an
    // open-addressed index of their pairs: a power of two of slots, at most half taken, each the
    // count's place plus one (0: free). A save enters thousands of counts, with no allocation each.
    std::vector<std::pair<Key, int32_t>> m_written;
    std::vector<uint32_t> m_writtenSlots;
    // Once AppendChecked entered counts, which the index does not hold: the few counts of the
    // close that follow are looked up among the counts themselves.
    bool m_unindexed = false;
    // The count types below 64 whose names a write found.
    uint64_t m_namedTypes = 0;
    // While a replay appends a log's counts in the log's order: m_written holds every count of the
    // log from m_logBase on, the write's up to the log's count m_logNext.
    bool m_fromLog = false;
    size_t m_logBase = 0;
    size_t m_logNext = 0;
};

// The texts of the scenario's objects: rows of (owner, field name, number, text) of the text
// table, read whole when reading and written whole when the write closes.
class CNorStreamTextDB {
public:
    // The text row's number that answers a text of any number.
    static constexpr int32_t kAnyNumber = 64;

    // Reading: reads the scenario's text rows (as many as the count of type "TEXT" says). Failures
    // throw.
    CNorStreamTextDB(CNorStreamEnvDB* env, const CNorvastID& scenarioId);
    ~CNorStreamTextDB();

    // Writing records the text (twice for one owner, field and number is an error); reading gives
    // the recorded one (missing is an error).
    void StreamText(const char* field, ScenarioText* text);
    // Writing: the text `index` of the log, which its checking write entered and which can therefore
    // be no duplicate; it is not entered for look-ups, so the table takes no other text. The first
    // takes the log's texts whole: a replay appends them all, in their order.
    void AppendChecked(CNorStreamDBLog& log, uint32_t index) {
        // Inline the usual step: the next of the texts taken.
        if (index == m_logTaken && m_logTaken != 0 && m_texts.empty()) [[likely]] {
            ++m_logTaken;
            return;
        }
        AppendCheckedSlow(log, index);
    }
    // Writes the text count and then one row per text, in the order they came. Failures throw.
    void Write();
    // How many texts there are.
    size_t GetCount() const { return m_texts.size() + m_logTaken + m_rows.size(); }
    // Room for `count` texts of `chars` characters, made at once.
    void Reserve(size_t count, size_t chars);
    // Moves the texts, in the order they came, to the end of the log's; none are left.
    void MoveTexts(CNorStreamDBLog& log);

private:
    static constexpr uint32_t kNoEntry = UINT32_MAX;
    // The slot of a write's owner and field in m_keySlots: the first and the last of its texts,
    // chained through m_next in list order.
    struct KeySlot {
        uint64_t hash = 0;
        uint32_t first = kNoEntry; // kNoEntry: a free slot
        uint32_t last = kNoEntry;
    };
    // The slot of the owner's field among the texts entered: the one that holds them, else the free
    // one it would take.
    KeySlot& FindKeySlot(const CNorvastID& owner, const char* field, size_t length, uint64_t hash);
    // Room in m_keySlots for `count` owners and fields, at most half of the slots taken.
    void GrowKeySlots(size_t count);
    // Copies the texts taken from the log into the write's own list, before a text that does not
    // follow them.
    void OwnLogTexts();
    void AppendCheckedSlow(CNorStreamDBLog& log, uint32_t index);
    // Appends a text of a log, whose characters `chars` holds, to the write's own list.
    void AppendText(const CNorStreamDBLog::Text& entry, const std::string& chars);

    // A reading table's rows: the characters of their fields and texts in one buffer, each ended by
    // a zero, and the rows of each owner and field chained in table order from one slot of an
    // open-addressed index (a load reads thousands of texts and looks each up once).
    static constexpr uint32_t kNoRow = UINT32_MAX;
    struct Row {
        CNorvastID owner;
        int32_t number = 0;
        size_t field = 0; // where the field's characters begin in m_chars
        size_t fieldLength = 0;
        size_t text = 0;
        uint32_t next = kNoRow;
    };
    struct Slot {
        uint64_t hash = 0;
        uint32_t first = kNoRow; // kNoRow: a free slot
        uint32_t last = kNoRow;
    };
    static uint64_t RowKeyHash(const CNorvastID& owner, const char* field, size_t length);
    // The slot of the owner's field: the one that holds its rows, else the free one it would take.
    Slot& RowSlot(const CNorvastID& owner, const char* field, size_t length, uint64_t hash);
    void IndexRows();
    // The first row, in table order, of the owner and field whose number is `number` or the one
    // that answers any number; null when there is none.
    const Row* FindRow(const CNorvastID& owner, const char* field, int32_t number);

    CNorStreamEnvDB* m_env;
    CNorvastID m_scenarioId;
    bool m_valid = false;
    INorvastStream* m_stream = nullptr;
    std::vector<Row> m_rows;
    std::string m_chars;
    std::vector<Slot> m_slots; // a power of two of them, at most half taken
    // A write's texts in the order they came, and their characters, as the log takes them whole.
    std::vector<CNorStreamDBLog::Text> m_texts;
    std::string m_textChars;
    // A write's texts of each owner and field name, chained in list order from one slot of an
    // open-addressed index (a power of two of them, at most half taken): a scenario has a text or
    // more per object, and each is checked as its object streams. The index and the chains hold
    // no allocation per text.
    std::vector<uint32_t> m_next; // per text entered for look-ups, the next of its chain
    std::vector<KeySlot> m_keySlots;
    size_t m_keysUsed = 0;
    // A replaying write's texts as the log held them, and how many of them, from the first, the
    // write has: while they come in the log's order, the write's list is empty and these are its
    // texts.
    std::vector<CNorStreamDBLog::Text> m_logTexts;
    std::string m_logChars;
    size_t m_logTaken = 0;
};

class CNorStreamEnvDB final : public INorvastStreamEnv {
public:
    // The tag of a checking write.
    struct CheckOnly {};

    // The environment of one transfer of `scenarioId` over the tables of `folder`.
    CNorStreamEnvDB(const CNorvastID& scenarioId, bool reading, const char* folder);
    // A checking write of `scenarioId` over the tables of `folder` (see the file comment): it
    // streams as a write does and records the same errors, but changes no row of any table. With a
    // log, it records there what it streams, until it closes.
    CNorStreamEnvDB(const CNorvastID& scenarioId, const char* folder, CheckOnly,
                    CNorStreamDBLog* log = nullptr);
    // Closes when that has not happened; no exception leaves it.
    ~CNorStreamEnvDB() override;
    CNorStreamEnvDB(const CNorStreamEnvDB&) = delete;
    CNorStreamEnvDB& operator=(const CNorStreamEnvDB&) = delete;

    int GetEnvType() const override { return kStreamEnvDatabase; }
    bool IsWriting() const override { return !m_reading; }
    bool IsReading() const override { return m_reading; }
    const char* GetErrors() const override;
    // Appends "StreamDB: Scenario '<id>'\n", the text and "\n".
    void AddError(const char* text) override;
    // Made on first use; when making it fails (writing), the failure throws.
    INorvastStreamCount* GetCountStream() override;
    INorvastStream* FindStream(const char* name, const CStreamKeys& keys) override;
    // Opens the table `name` of the folder on this scenario's rows with these keys. Throws when the
    // stream is open already, when the name is longer than 12 characters and when the table does
    // not open.
    void OpenStream(const char* name, const CStreamKeys& keys) override;
    // One look-up for a stream already open; otherwise as OpenStream.
    INorvastStream* FindOrOpenStream(const char* name, const CStreamKeys& keys, bool& opened) override;
    // Only checks that the stream is open: streams stay open until the environment closes.
    void CloseStream(INorvastStream* stream, const char* name, const CStreamKeys& keys) override;
    // FindOrOpenStream and CloseStream with the name's words taken from the opener.
    INorvastStream* FindOrOpenShort(const char* name, const uint64_t (&words)[2], const CStreamKeys& keys,
                                    bool& opened) override;
    void CloseShort(INorvastStream* stream, const char* name, const uint64_t (&words)[2],
                    const CStreamKeys& keys) override;
    void BegObject(const CNorvastID&) override {}
    void EndObject(const CNorvastID&) override {}

    // Makes the calls of a checking write's log, as a write of a map that streams as the checked one
    // did. A failure ends it and goes to the errors as the map's streaming records it; false then.
    // The write takes the log's texts.
    bool Replay(CNorStreamDBLog& log);

    // Ends the transfer (see the file comment). Answers whether it ends without errors; nothing can
    // be streamed afterwards.
    bool Close();

    // The filter of a stream: UPPER(NO_SCEN) = "<id>" and one such condition per key, upper-cased
    // and joined by " .AND. ". A value holding a double quote throws.
    static b_s BuildFilter(const CNorvastID& scenarioId, const CStreamKeys& keys);

    const CNorvastID& GetScenarioId() const { return m_scenarioId; }
    // The scenario identifier's text, which every row carries.
    const char* GetScenarioText() const { return m_scenarioText; }
    std::string_view ScenarioTextView() const { return {m_scenarioText, m_scenarioLength}; }
    const char* GetFolder() const { return m_folder.c_str(); }
    // The stream of (name, keys), opened when it is not open yet.
    INorvastStream* UseStream(const char* name, const CStreamKeys& keys);
    // The same for a read of the stream's first record only: a read's stream of one key opened
    // here may hold that first row alone, found without grouping the table's rows by the key.
    INorvastStream* UseHeadStream(const char* name, const CStreamKeys& keys);
    // A text field, for the record streams.
    void StreamText(const char* field, ScenarioText* text);
    // True while Close releases the streams of a write that recorded no error.
    bool IsDeletingUnusedRows() const { return m_deletingUnused; }
    // Whether this is a checking write.
    bool IsChecking() const { return m_checking; }
    // The log a checking write records into, until it closes; else null.
    CNorStreamDBLog* GetLog() const { return m_log; }
    // The one copy of a column name that every stream of the transfer writes through: a table
    // remembers its look-ups by the name's address, and each stream's keys hold their own copy.
    const char* FieldName(const char* name);
    // The name a key's column reads by, on the record `scan` stands on: the filter finds a column
    // whatever the letter case of its name, the reads by its exact name; so the name as the key
    // gives it, else in capitals, as tables name their columns.
    const char* KeyColumnName(CDBTable& scan, const char* key);
    // The key values as the filter compares them: each upper-cased (as BuildFilter does) without
    // its trailing blanks, joined by zero bytes.
    static std::string KeyText(const CStreamKeys& keys);
    // The same text, appended to `text`.
    static void AppendKeyText(const CStreamKeys& keys, std::string& text);

private:
    [[noreturn]] void ThrowOpenError(const char* name, const b_s& path);
    // OpenStream once the stream is known not to be open; answers the stream. With the place a
    // look-up of the stream left, the stream goes there.
    INorvastStream* Open(const char* name, const CStreamKeys& keys, CStreamTableMap::Place* place = nullptr);
    // FindOrOpenStream past the streams without keys found last; the second for a name whose
    // characters `words` holds. Apart, so that the usual find of a stream without keys needs no
    // registers saved.
    [[gnu::noinline]] INorvastStream* FindOrOpen(const char* name, const CStreamKeys& keys, bool& opened);
    [[gnu::noinline]] INorvastStream* FindOrOpen(const char* name, const uint64_t (&words)[2],
                                                 const CStreamKeys& keys, bool& opened);
    // A checking write's open of a stream of a valid name, whose characters `words` holds, that
    // FindOrOpenStream's look-up (m_place) did not find: as Open.
    INorvastStream* OpenChecking(const char* name, const uint64_t (&words)[2], const CStreamKeys& keys);
    // What an open notes of the stream it opened: it is the one opened last (see CloseStream), and
    // the log records it.
    void NoteOpened(CNorStreamDB* opened, const uint64_t (&words)[2], const CStreamKeys& keys,
                    const CStreamTableMap::Place* place);
    // A table name's path in the folder, joined once per name, and the transfer's table of it once
    // it is open.
    struct NamedTable {
        b_s path;
        CNorStreamTableDB* table = nullptr;
        CNorStreamCheckTableDB* check = nullptr; // a checking write's handle of the table, in m_checkTables
        CStreamTableMap::Place replayed{};       // where a replayed open puts its stream in m_streams
    };
    // For a valid table name, whose characters `words` holds (see StreamNameWords).
    NamedTable& Named(const char* name, const uint64_t (&words)[2]);
    // A write's stream of the named table: over the table's shared handle when TakeRows gives it
    // its rows, else through a handle of its own.
    std::unique_ptr<INorvastStream> OpenWriteStream(NamedTable& named, const char* name,
                                                    const CStreamKeys& keys);
    // Open for a replayed open of the log, whose stream is not open: the check refused its
    // duplicates. A stream with keys stays out of m_streams (see m_replayed).
    CNorStreamDB* OpenReplayed(const CNorStreamDBLog::Opened& opened);
    // Puts the replayed streams into m_streams.
    void InsertReplayed();
    // The transfer's table of `path`, opened on the scenario's rows when it is not open yet.
    CNorStreamTableDB& UseTable(const char* name, const b_s& path);
    // The rows of the stream of `keys`; null when a write must give the stream a handle of its own
    // (a key-name list other than the table's first, or key values another stream has taken).
    // The rows are `count` from the answer. A replayed stream whose list has its groups from the
    // log (ReadKeyRows) takes the group of its place in the log's order, with no look-up.
    const uint32_t* TakeRows(CNorStreamTableDB& table, const char* name, const b_s& path,
                             const CStreamKeys& keys, size_t& count);
    // For UseHeadStream: the first row of the stream of `keys` (`count` 1, or 0 without one), or
    // null when TakeRows must find its rows.
    const uint32_t* TakeHeadRow(CNorStreamTableDB& table, const CStreamKeys& keys, size_t& count);
    // Groups the scenario's rows of the table by the values of the columns `keys` names. The
    // first list of a table that a replay reads, of one key, has a group per stream of the log
    // over it when its runs of rows match those streams in order, as a save's steady rows do:
    // each stream then takes its group as it opens, with no look-up of its key (TakeRows).
    CNorStreamTableDB::KeyRows& ReadKeyRows(CNorStreamTableDB& table, const char* name, const b_s& path,
                                            const CStreamKeys& keys, std::string names);

    CNorvastID m_scenarioId;
    char m_scenarioText[CNorvastID::kTextSize] = {};
    size_t m_scenarioLength = 0;
    bool m_reading;
    bool m_checking = false;
    CNorStreamDBLog* m_log = nullptr;
    b_s m_folder;
    // The filter of the transfer's tables (the scenario's rows), built by the first UseTable.
    b_s m_tableFilter;
    std::unique_ptr<CProxyCodeBaseEnv> m_db;
    b_s m_errors;
    std::unique_ptr<CNorStreamCountDB> m_count;
    std::unique_ptr<CNorStreamTextDB> m_text;
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    template <class T>
    using TextMap = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;
    // The tables by path; their streams go first.
    TextMap<std::unique_ptr<CNorStreamTableDB>> m_tables;
    // The room of the streams: blocks of kStreamsPerBlock, taken in turn, freed when the transfer
    // closes (after its streams), so that a stream used after that is used after it was freed.
    struct StreamRoom {
        alignas(CNorStreamDB) unsigned char bytes[sizeof(CNorStreamDB)];
    };
    static constexpr size_t kStreamsPerBlock = 64;
    void* TakeStreamRoom();
    [[gnu::noinline]] void AddStreamBlock();
    std::vector<std::unique_ptr<StreamRoom[]>> m_streamBlocks;
    size_t m_streamsInBlock = kStreamsPerBlock;
    CStreamTableMap m_streams;
    CStreamTableMap::Place m_place; // FindOrOpenStream's look-up
    // The streams with keys that a replay opened, in the order it opened them: the replay finds
    // them by their numbers in the log, and they go to m_streams only when a look-up that would
    // have found one of them finds nothing. A save replays thousands of opens.
    struct Replayed {
        CNorStreamDB* stream;
        NamedTable* named;
        uint64_t hash;    // the stream map's hash of the keys (CStreamTableMap::KeyHash)
        uint64_t name[2]; // the name's characters (see StreamNameWords)
    };
    std::vector<Replayed> m_replayed;
    // While a replay opens a stream: its log and the number of the open in it, which ReadKeyRows
    // and TakeRows ask (kNoOpen otherwise); and per open of the log, the next of the same table
    // name (kNoOpen after the last), made when ReadKeyRows first asks.
    static constexpr uint32_t kNoOpen = UINT32_MAX;
    const CNorStreamDBLog* m_replayLog = nullptr;
    uint32_t m_replayIndex = kNoOpen;
    std::vector<uint32_t> m_replayNext;
    // The log's opens of the list that the replayed open m_replayIndex begins, into m_logStreams
    // and m_logValues: that one and every later one of its table name and its one key's name, when
    // each value fits `width` characters without a zero byte and no two have one key text; false
    // else.
    bool LogStreamsOfList(const CStreamKeys& keys, size_t width);
    // The streams without keys found last, by their names' characters (see StreamNameWords): every
    // object of a kind finds its own record's stream again. Streams stay until the transfer closes.
    struct RecentKeyless {
        uint64_t word[2] = {0, 0};
        INorvastStream* stream = nullptr;
    };
    std::array<RecentKeyless, 16> m_recentKeyless;
    // The stream opened last, by its name and keys: the usual close is of the stream just opened,
    // which is then known to be there.
    INorvastStream* m_lastOpened = nullptr;
    CStreamKeys m_lastOpenedKeys;
    uint64_t m_lastOpenedWords[2] = {0, 0}; // its name's characters (see StreamNameWords)
    // A checking write's one handle per table path.
    TextMap<CNorStreamCheckTableDB> m_checkTables;
    TextMap<NamedTable> m_paths; // by table name
    // The tables named, by their names' characters (see StreamNameWords), in an open-addressed set
    // that keeps them until the transfer closes: a transfer opens thousands of streams of a few
    // dozen tables, whose names may share a slot. The map's nodes stay where they are until it is
    // cleared.
    struct RecentName {
        uint64_t word[2] = {0, 0};
        NamedTable* named = nullptr;
    };
    std::array<RecentName, 64> m_recentNames;
    RecentName m_replayedName; // the table a replayed open named last
    // Named for a name that is not in its own slot `slot` of the recent ones: found at a later
    // slot, or looked up and set into the first free one.
    [[gnu::noinline]] NamedTable& NameTable(const char* name, const uint64_t (&words)[2], size_t slot);
    std::unordered_set<std::string, TextHash, std::equal_to<>> m_fieldNames;
    std::vector<std::pair<uint32_t, uint32_t>> m_foundRows; // ReadKeyRows' rows by group
    // ReadKeyRows' buffers: the rows of a scan, and the key columns' names, numbers, places, the
    // characters of the row before and the key text.
    std::vector<uint32_t> m_scanRows;
    std::vector<const char*> m_keyColumns;
    std::vector<int> m_keyNumbers;
    std::vector<std::pair<size_t, size_t>> m_keyPlaces;
    // ReadKeyRows' keys of the rows where their characters change, each with where its text lies
    // in m_seenTexts (SIZE_MAX for a short key), and their groups.
    std::vector<std::pair<CNorStreamTableDB::ShortKey, size_t>> m_seenKeys;
    // For groups made from a replay's log: the characters of each run of rows as stored (blanks
    // past the column), the log's streams of the list with their values as laid in the column
    // (LogStreamsOfList), and the group of each run.
    std::vector<std::array<uint64_t, 2>> m_runChars;
    std::vector<uint32_t> m_logStreams;
    std::vector<std::array<uint64_t, 2>> m_logValues;
    std::vector<uint32_t> m_logSlots; // LogStreamsOfList's set of the values in capitals
    std::vector<uint32_t> m_runGroups;
    std::string m_seenTexts;
    std::vector<uint32_t> m_seenGroups;
    std::string m_keyLast;
    std::string m_keyValue;
    std::string m_keyText; // TakeRows' key text
    bool m_closed = false;
    bool m_deletingUnused = false;
    bool m_headOnly = false; // within UseHeadStream
};

// Saves the map's objects to the tables of `folder`: a checking write first, then, only when it
// passes, the write, which replays the checking write's log. False with the environment's errors (those of
// the checking write when it fails: then no table has changed).
bool SaveScenarioToTables(CNorvastScenarioMap& map, const char* folder, b_s& errors);
