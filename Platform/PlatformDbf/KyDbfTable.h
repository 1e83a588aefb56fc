#pragma once
// A handle on a dBASE table: its own record position, filter, current record and changed flag, over
// a data file shared with its clones. It walks the records that are not deleted and pass its filter,
// reads and writes fields by name or number, appends and deletes. The current record is read in
// place in the block of records the handle holds; the first change copies it into the handle's own
// buffer. A changed record goes back to the file when the handle moves, is flushed or closes; the
// file is packed when its last handle closes after a record was deleted. Past the last record the
// handle stands on a blank record: its fields read as blanks, and nothing is written there. One
// thread uses a handle at a time; clones of one table may be used on different threads.
#include "PlatformDbf/KyDbfError.h"
#include "PlatformBase/KyShortCopy.h"
#include "PlatformDbf/KyDbfFile.h"
#include "PlatformDbf/KyDbfFilter.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ky {

class DbfTable {
public:
    DbfTable() = default;
    ~DbfTable();
    DbfTable(const DbfTable&) = delete;
    DbfTable& operator=(const DbfTable&) = delete;

    // Opens the table at `name` (mapped through ky::MapPath) with a filter and stands on the first
    // matching record. A handle that is open is closed first. A failed open writes nothing.
    bool Open(std::string_view name, std::string_view filter);
    // Opens a second handle on the file of an open table, with its own position and filter.
    bool OpenClone(const DbfTable& source, std::string_view filter);
    // Writes a new empty table (fields of types C, N and L) and opens it with the filter ".T.".
    // An existing file is an error unless `replace` is set; `wideCharacters` as in DbfFile::Create.
    bool Create(std::string_view name, const std::vector<DbfField>& fields, bool replace = false,
                bool wideCharacters = false);
    // Writes back the current record; the last handle of a file packs it (when records were
    // deleted) and closes it. False when any of that failed.
    bool Close();

    bool IsOpen() const { return m_file != nullptr; }
    // The name as given to Open (a clone has its source's), and the filter text.
    const std::string& Name() const { return m_name; }
    const std::string& FilterText() const { return m_file ? m_filter.Text() : NoText(); }

    // Moving. Both write back a changed record first; when that fails the handle does not move.
    bool First();
    bool Next() { return StepInBlock() || NextStep(); }
    // The usual step of Next, on its own: to the next record of the block the handle stands in,
    // when that record is unchanged since the block was fetched (no write moved the file's
    // generation on), live and selected. False, with nothing changed, when the step needs Next.
    bool StepInBlock() {
        if (m_index + 1 < m_blockEnd && m_blockGeneration == m_file->Generation()) {
            const uint8_t* record = m_current + m_recordLength;
            if (record[0] != '*' && (m_selectsAll || m_filter.Matches(record))) {
                m_current = record;
                ++m_index;
                return Succeed();
            }
        }
        return false;
    }
    // Stands on record `index` (from 0) whatever the filter, deleted or not, after writing back a
    // changed record; walking on from there follows the filter again. A number past the last
    // record fails and the handle stays; a record that cannot be read leaves it at the end.
    bool Go(uint32_t index) {
        // The usual move: to a record of the block held, unchanged since it was fetched, with no
        // changed record to write back first.
        if (m_file && !m_changed && m_block && index < m_file->RecordCount() && m_block->Covers(index) &&
            m_blockGeneration == m_file->Generation()) [[likely]] {
            StandInBlock(index);
            return Succeed();
        }
        // The next record after one changed in a run of write-backs: the changed one is finished
        // and goes back with the run.
        if (m_backOn && m_changed && index == m_index + 1 && m_current == BackSlot(m_backDone) &&
            m_block->Covers(index) && m_blockGeneration == m_file->Generation() && FinishBackRecord()) {
            m_changed = false;
            StandInBlock(index);
            return Succeed();
        }
        return GoFar(index);
    }
    // Hands the records that a walk of Next goes through from record `index` (from 0) on to
    // `take(number, record)`, one after the other: every live record the filter selects, with its
    // number from 1 and its bytes as stored, valid during the call. The records are read in place a
    // block at a time, without standing on each; `take` neither uses the handle nor writes to the
    // file. A changed record is written back first. The handle then stands at the end, as such a
    // walk leaves it, also when a record cannot be read (with the error).
    template <class Take>
    bool Scan(uint32_t index, Take&& take);
    // Go, then EditRecord after a Go that succeeded, in one call: the step of a write that rewrites
    // records in order. The outcome is Go's; `record` gets what EditRecord gives, null after a Go
    // that failed. The usual step, to the next record of a run of write-backs that has room for
    // it, finishes the record before it and takes the next in the run's buffer.
    bool GoEdit(uint32_t index, uint8_t*& record) {
        if (m_backOn && m_changed && index == m_index + 1 && m_current == BackSlot(m_backDone) &&
            m_backDone + 1 < m_backCapacity && m_blockGeneration == m_file->Generation() &&
            FinishBackRecord()) [[likely]] {
            // The run's records are those of the block held from its first one on, so the block
            // holds this one; the handle owns it from now on, as OwnRecord would make it.
            if (m_backDone == m_backFilled) FillBack();
            m_current = m_own = BackSlot(m_backDone);
            m_index = index;
            record = m_own;
            return Succeed();
        }
        record = nullptr;
        if (!Go(index)) return false;
        record = EditRecord();
        return true;
    }
    // Past the last matching record (also when there is none).
    bool Eof() const { return m_eof; }
    // Before the first record: after a First that found no matching record.
    bool Bof() const { return m_bof; }
    // The current record's number from 1, 0 at the end.
    uint32_t RecordNumber() const { return m_eof ? 0 : m_index + 1; }
    // Records in the file, deleted ones included.
    uint32_t RecordCount() const;
    // Whether the current record carries the deleted mark.
    bool Deleted() const;

    // Appends a blank record to the file and makes it the current one, whatever the filter.
    bool AppendBlank();
    // Marks the current record deleted and writes the mark at once, so every handle skips it from
    // then on; it leaves the file when the file is packed.
    bool Delete();
    // Writes the current record back when it was changed.
    bool Flush() { return m_file && !m_changed && !m_backOn ? Succeed() : WriteBack(); }
    // Holds the file's record writes back in runs (see DbfFile::HoldWrites), or lets them go.
    bool HoldWrites(bool hold);
    // Reads the file's records ahead in the background (see DbfFile::ReadAhead).
    void ReadAhead() {
        if (m_file) m_file->ReadAhead();
    }
    // Lets go of the block of records the handle holds, the current record kept as its own: a
    // handle left standing keeps no block from being changed in place by the writes of the others.
    // Nothing else changes; a handle in a run of write-backs keeps its block.
    void LetBlockGo();
    // Advisory lock of the whole file, shared with the clones.
    bool Lock();
    bool Unlock();

    // Fields, numbered from 0.
    int FieldCount() const;
    const DbfField* Field(int index) const;
    // The fields' vector, shared by the files opened on the same field descriptors; null when closed.
    std::shared_ptr<const std::vector<DbfField>> SharedFields() const {
        return m_file ? m_file->SharedFields() : nullptr;
    }
    const std::vector<DbfField>* FieldList() const { return m_fields; }
    // An exact name first, then one differing in ASCII letter case; -1 when there is none.
    int FieldIndex(std::string_view name) const;

    // The current record as stored (the deleted flag, then the fields at their offsets), for an
    // open handle; valid until the handle moves or changes the record.
    const uint8_t* Record() const { return m_current; }
    // The field's characters in the current record, as stored; valid until the handle moves or
    // changes the record.
    bool GetRaw(int index, std::string_view& out) {
        if (m_file && unsigned(index) < m_fields->size()) {
            const DbfField& f = (*m_fields)[size_t(index)];
            out = std::string_view(reinterpret_cast<const char*>(m_current) + f.offset, size_t(f.width));
            return Succeed();
        }
        return GetRawFailed(index);
    }
    bool GetRaw(std::string_view name, std::string_view& out);
    // The current record made the handle's own, for writes in place at the fields' offsets (see
    // LayChars); from now on it counts as changed and goes back to the file when the handle moves.
    // Valid until the handle moves. Null, changing nothing, for a handle that is not open, a file
    // that cannot be written and at the end.
    uint8_t* EditRecord() {
        if (!m_file || m_eof || !m_file->Writable()) return nullptr;
        m_changed = true;
        return m_current == m_own ? m_own : OwnRecord();
    }
    // Lays characters into a field of `width` at `p` as SetRaw (or SetRawRight) stores them:
    // blank-filled on the right (on the left). The text is at most `width` long.
    [[gnu::always_inline]] static void LayChars(uint8_t* p, size_t width, std::string_view text,
                                                bool rightAlign) {
        if (width <= 16) [[likely]] {
            StoreShort(p, width, text.data(), text.size(), rightAlign);
        } else {
            std::memset(p, ' ', width);
            std::memcpy(p + (rightAlign ? width - text.size() : 0), text.data(), text.size());
        }
    }
    // Stores characters as they are, blank-filled on the right to the field's width.
    bool SetRaw(int index, std::string_view text) { return SetRawAligned(index, text, false); }
    // The same, blank-filled on the left: the characters end at the field's end.
    bool SetRawRight(int index, std::string_view text) { return SetRawAligned(index, text, true); }
    bool SetRaw(std::string_view name, std::string_view text);
    // Character fields: the text without trailing blanks; a text longer than the field is refused.
    bool GetString(std::string_view name, std::string& out);
    bool SetString(std::string_view name, std::string_view text);
    // Numeric fields: blanks read as 0; values are written right-aligned with the field's decimals,
    // and a value that does not fit the width is refused.
    bool GetNumber(std::string_view name, double& out);
    bool SetNumber(std::string_view name, double value);
    bool SetInteger(std::string_view name, int64_t value);
    // Logical fields: true for T, t, Y or y; written as T or F.
    bool GetLogical(std::string_view name, bool& out);
    bool SetLogical(std::string_view name, bool value);

    // The outcome of the last operation: a code, its stable text, and a note naming what failed.
    DbfError Error() const { return m_error; }
    const char* ErrorText() const { return DbfErrorText(m_error); }
    const std::string& ErrorDetail() const { return m_detail; }

private:
    bool Fail(DbfError error, std::string detail = {});
    // The detail is empty whenever the error is None.
    bool Succeed() {
        if (m_error != DbfError::None) {
            m_error = DbfError::None;
            m_detail.clear();
        }
        return true;
    }
    bool GetRawFailed(int index);
    // Go, when the record is not one of the block held or a changed record goes back first.
    bool GoFar(uint32_t index);
    // Stands on record `index` of the block held.
    void StandInBlock(uint32_t index) {
        m_current = m_block->Record(index, m_recordLength);
        m_blockEnd = m_block->first + m_block->records;
        m_index = index;
        m_eof = false;
        m_bof = false;
    }
    // Next, when the record to come is not simply the next one of the block held.
    bool NextStep();
    // Where a Scan stands: the record `at` and its bytes, the end of the block that holds it, the
    // filter's sole equality when it has one, and the records walked, counted towards a value
    // index as a walk of Next counts them (every record that Seek goes through).
    static constexpr uint32_t kNoRecord = UINT32_MAX;
    struct ScanState {
        uint32_t from = 0;
        uint32_t at = 0;
        uint32_t end = 0;
        uint32_t count = 0;
        const uint8_t* record = nullptr;
        int offset = 0;
        std::string_view field;
        bool upper = false;
        bool sole = false;
        bool counted = false;
        uint64_t walked = 0;
        uint32_t last = kNoRecord; // the last record taken, and the end of its block
        uint32_t lastEnd = 0;
        DbfError error = DbfError::None;
    };
    bool BeginScan(uint32_t index, ScanState& s);
    // The block that holds the next record the scan may take, from `s.at` on; false at the end and
    // when it cannot be read (s.error).
    bool NextScanBlock(ScanState& s);
    bool EndScan(ScanState& s);
    // Whether the filter selects a live record: a sole equality on a field of 8 to 16 characters
    // (a scenario's identifier has 10) is decided in two words, each upper-cased first when the
    // condition says; the value has no small letters (see DbfFilter::Parse), so a field holding
    // it exactly passes either way. Made once per scan, it holds what it needs by value.
    class ScanSelector {
    public:
        ScanSelector(const DbfTable& table, const ScanState& s)
            : m_table(table), m_all(table.m_selectsAll),
              m_words(!m_all && s.sole && s.field.size() >= 8 && s.field.size() <= 16), m_upper(s.upper),
              m_offset(s.offset), m_tail(m_words ? s.field.size() - 8 : 0) {
            if (m_words) {
                std::memcpy(&m_head, s.field.data(), 8);
                std::memcpy(&m_tailWord, s.field.data() + m_tail, 8);
            }
        }
        bool operator()(const uint8_t* record) const {
            if (m_all) return true;
            if (m_words) {
                const uint8_t* at = record + m_offset;
                uint64_t a, c;
                std::memcpy(&a, at, 8);
                std::memcpy(&c, at + m_tail, 8);
                if (a == m_head && c == m_tailWord) return true;
                return m_upper && UpperAsciiWord(a) == m_head && UpperAsciiWord(c) == m_tailWord;
            }
            return m_table.m_filter.Matches(record);
        }

    private:
        const DbfTable& m_table;
        bool m_all;
        bool m_words;
        bool m_upper;
        int m_offset;
        size_t m_tail;
        uint64_t m_head = 0;
        uint64_t m_tailWord = 0;
    };
    bool WriteBack();
    const uint8_t* BlankRecord() const { return m_record.data() + m_recordLength; }
    // Makes the current record the handle's own before a change: the next record of a run of
    // write-backs when it can be, else m_record.
    uint8_t* OwnRecord();
    // Runs of write-backs (DbfFile::BackRun): while the file's writes are held, records of the
    // block held that the handle changes one after the other are laid in the run's buffer (their
    // place in the file's held run, or m_back), record m_backRun.first + i at i, and finished by
    // the move to the next one without a call to the file; they go back together when the run
    // ends (at the first move or write back of any other kind) or when another handle or call
    // locks the file.
    uint8_t* BackSlot(uint32_t i) { return m_backRun.bytes + size_t(i) * m_recordLength; }
    bool FinishBackRecord() {
        uint64_t expected = m_backState;
        if (!m_backRun.state.compare_exchange_strong(expected, m_backState + 1, std::memory_order_release,
                                                     std::memory_order_relaxed))
            return false;
        ++m_backState;
        ++m_backDone;
        return true;
    }
    // The run's buffer takes the next few records of the block held, ahead of their changes: the
    // block held does not change while the run is on (another handle's write takes a copy of it).
    void FillBack();
    bool StartBackRun();
    // Ends the run, the current record with it when it is the run's; false, with the error, when
    // writing the records failed.
    bool EndBackRun();
    // Stands on the blank record past the end, and lets the block go.
    void StandAtEnd(uint32_t count, bool bof);
    bool Attach(std::shared_ptr<DbfFile> file, std::string_view name, std::string_view filter);
    static const std::string& NoText();
    // Moves to the first matching record at `from` or after it.
    bool Seek(uint32_t from);
    // Picks the value index of the filter's last equality condition, when it has one.
    void ChooseValueIndex();
    void Reset();
    // Resolves a field for a read (needs a current record) or a write (also a writable file),
    // optionally of one type.
    const DbfField* Resolve(int index, bool write, char type);
    const DbfField* Resolve(std::string_view name, bool write, char type);
    void Store(const DbfField& f, std::string_view text, bool rightAlign) {
        uint8_t* p = (m_current == m_own ? m_own : OwnRecord()) + f.offset;
        LayChars(p, size_t(f.width), text, rightAlign);
        m_changed = true;
    }
    // Most fields are at most 16 characters wide: their blanks and text go in whole words, which may
    // overlap, without a call.
    static void StoreShort(uint8_t* p, size_t width, const char* text, size_t n, bool rightAlign) {
        if (width >= 8) {
            const uint64_t blanks = 0x2020202020202020ull;
            std::memcpy(p, &blanks, 8);
            std::memcpy(p + width - 8, &blanks, 8);
        } else if (width >= 4) {
            const uint32_t blanks = 0x20202020u;
            std::memcpy(p, &blanks, 4);
            std::memcpy(p + width - 4, &blanks, 4);
        } else {
            for (size_t i = 0; i < width; ++i)
                p[i] = ' ';
        }
        CopyShort(p + (rightAlign ? width - n : 0), text, n);
    }
    // The field a write of `length` characters goes to when every check of the write passes (an
    // open, writable file, a current record, a field of that number as wide as the text at least);
    // null otherwise.
    const DbfField* StorableField(int index, size_t length) const {
        if (!m_file || m_eof || unsigned(index) >= m_fields->size() || !m_file->Writable()) return nullptr;
        const DbfField& f = (*m_fields)[size_t(index)];
        return length <= size_t(f.width) ? &f : nullptr;
    }
    // SetRaw and SetRawRight: the write stored at once when every check passes, else checked one
    // by one for the failure's error.
    bool SetRawAligned(int index, std::string_view text, bool rightAlign) {
        if (const DbfField* f = StorableField(index, text.size())) [[likely]] {
            Store(*f, text, rightAlign);
            return Succeed();
        }
        return SetRawChecked(index, text, rightAlign);
    }
    // SetRaw and SetRawRight with every check, and the failures' errors.
    bool SetRawChecked(int index, std::string_view text, bool rightAlign);

    std::shared_ptr<DbfFile> m_file;
    const std::vector<DbfField>* m_fields = nullptr; // the file's
    std::string m_name;
    // The filter, and the fields it was parsed against when it parsed (else null). Both outlive a
    // close, holding nothing of the file: an open of the same text on those fields (the same table
    // opened again by the next transfer) takes the filter as it is instead of parsing it again.
    DbfFilter m_filter;
    std::shared_ptr<const std::vector<DbfField>> m_filterFields;
    std::string m_path; // the path an open is given, kept to spare its allocation
    bool m_selectsAll = false;
    // The file's value index and list that hold every record the filter can select; -1 when the
    // walk visits every record.
    int m_valueIndex = -1;
    uint32_t m_valueList = 0;
    DbfFile::BlockRef m_block;
    uint64_t m_blockGeneration = 0;
    const uint8_t* m_current = nullptr; // in m_block, or m_record
    // The handle's own record, followed by a blank record that stays blank, which AppendBlank
    // appends: one buffer, made when the handle opens.
    std::vector<uint8_t> m_record;
    // The record the handle owns and changes: m_record's first, or the current one of the run.
    uint8_t* m_own = nullptr;
    DbfFile::BackRun m_backRun;
    // A run's records are copied in from the block before they are read or written.
    std::vector<uint8_t, DbfFile::UninitAllocator<uint8_t>> m_back;
    uint64_t m_backState = 0;    // the run's state after the last finish
    uint32_t m_backDone = 0;     // records finished
    uint32_t m_backCapacity = 0; // records the run's buffer has room for
    uint32_t m_backFilled = 0;   // records the run's buffer holds from the block
    bool m_backOn = false;
    uint32_t m_recordLength = 0;
    uint32_t m_index = 0;
    // While the current record lies in m_block: the number just past the block's last record;
    // otherwise 0, so that Next takes its full path.
    uint32_t m_blockEnd = 0;
    bool m_eof = true;
    bool m_bof = true;
    bool m_changed = false;
    DbfError m_error = DbfError::None;
    std::string m_detail;
};

template <class Take>
bool DbfTable::Scan(uint32_t index, Take&& take) {
    ScanState s;
    if (!BeginScan(index, s)) return false;
    // The walk's state stays in locals for a block's records: `take` may write anywhere, as far as
    // the compiler knows, and the state it could reach would be read again for every record.
    const uint32_t length = m_recordLength, from = s.from;
    const ScanSelector selects(*this, s);
    uint32_t last = s.last, lastEnd = s.lastEnd;
    uint64_t walked = s.walked;
    while (NextScanBlock(s)) {
        const uint32_t end = s.end;
        const uint8_t* record = s.record;
        for (uint32_t at = s.at; at < end; ++at, record += length) {
            if (record[0] == '*' || !selects(record)) continue;
            // Next steps to the record that follows in the block without a Seek; any other step
            // seeks.
            if (last == kNoRecord)
                walked += at - from + 1;
            else if (at != last + 1 || at >= lastEnd)
                walked += at - last;
            last = at;
            lastEnd = end;
            take(at + 1, record);
        }
        s.at = end;
    }
    s.last = last;
    s.lastEnd = lastEnd;
    s.walked = walked;
    return EndScan(s);
}

} // namespace ky
