#include "PlatformDbf/KyDbfTable.h"

#include "PlatformBase/KyPath.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace ky {

namespace {

// Records that a filtered walk goes through without a value index.
constexpr uint32_t kIndexedRecords = 32;
// The bytes of a run of write-backs at most: a run ends within a block, and its buffer is kept.
constexpr uint32_t kBackBytes = 32 * 1024;
// The bytes of the block's records a run's buffer takes at a time.
constexpr uint32_t kBackFill = 32 * 1024;

std::string_view Trim(std::string_view s, bool left) {
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    while (left && !s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    return s;
}

// A dBASE number: blanks around an optional sign, digits and at most one point. All blanks is 0.
bool ParseNumber(std::string_view text, double& out) {
    text = Trim(text, true);
    if (text.empty()) {
        out = 0;
        return true;
    }
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int digits = 0, points = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.')
            ++points;
        else
            return false;
    }
    if (digits == 0 || points > 1) return false;
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    out = negative ? -value : value;
    return true;
}

// Drops the sign of a number that prints as zero ("-0.00").
void DropNegativeZero(std::string& s) {
    if (!s.empty() && s[0] == '-' && s.find_first_not_of("0.", 1) == std::string::npos) s.erase(0, 1);
}

} // namespace

DbfTable::~DbfTable() {
    Close();
}

bool DbfTable::Fail(DbfError error, std::string detail) {
    m_error = error;
    m_detail = error == DbfError::None ? std::string() : std::move(detail);
    return false;
}

void DbfTable::Reset() {
    if (m_backOn) m_file->EndBackRun(m_backRun, m_backDone, nullptr, nullptr);
    m_backOn = false;
    m_own = nullptr;
    if (m_file) m_file->ReleaseBlock(m_block);
    m_block.reset();
    m_blockGeneration = 0;
    m_current = nullptr;
    m_file.reset();
    m_fields = nullptr;
    m_name.clear();
    m_selectsAll = false;
    m_valueIndex = -1;
    m_valueList = 0;
    m_record.clear();
    m_recordLength = 0;
    m_index = 0;
    m_blockEnd = 0;
    m_eof = true;
    m_bof = true;
    m_changed = false;
}

const std::string& DbfTable::NoText() {
    static const std::string none;
    return none;
}

bool DbfTable::Attach(std::shared_ptr<DbfFile> file, std::string_view name, std::string_view filter) {
    if (!m_filterFields || m_filterFields != file->SharedFields() || m_filter.Text() != filter) {
        std::string detail;
        m_filterFields.reset();
        if (DbfError e = m_filter.Parse(filter, file->Fields(), detail); e != DbfError::None) {
            Reset();
            return Fail(e, detail);
        }
        m_filterFields = file->SharedFields();
    }
    m_file = std::move(file);
    m_fields = &m_file->Fields();
    m_name.assign(name);
    m_selectsAll = m_filter.SelectsAll();
    m_recordLength = m_file->RecordLength();
    m_record.assign(2 * size_t(m_recordLength), ' ');
    m_current = m_own = m_record.data();
    m_blockEnd = 0;
    m_valueIndex = -1; // chosen by the first walk
    if (!Seek(0)) {
        DbfError e = m_error;
        std::string d = m_detail;
        Reset();
        return Fail(e, d);
    }
    return Succeed();
}

bool DbfTable::Open(std::string_view name, std::string_view filter) {
    Close();
    DbfError error = DbfError::None;
    std::string detail;
    // A path that names the file as it stands opens at once; the mapping, which looks the path up
    // on disk, is needed only when it does not.
    std::string& path = m_path;
    path.assign(name);
    std::replace(path.begin(), path.end(), '\\', '/');
    std::shared_ptr<DbfFile> file;
    if (path.find("//") == std::string::npos) file = DbfFile::Open(path, error, detail);
    if (!file && (path.find("//") != std::string::npos || error == DbfError::FileNotFound))
        file = DbfFile::Open(MapPath(name), error, detail);
    if (!file) return Fail(error, detail);
    return Attach(std::move(file), name, filter);
}

bool DbfTable::OpenClone(const DbfTable& source, std::string_view filter) {
    if (!source.IsOpen()) return Fail(DbfError::NotOpen, "clone of a closed table");
    std::shared_ptr<DbfFile> file = source.m_file;
    if (&source != this) {
        Close();
        return Attach(std::move(file), source.m_name, filter);
    }
    std::string name = source.m_name;
    std::string filterText(filter); // the source is this handle
    Close();
    return Attach(std::move(file), name, filterText);
}

bool DbfTable::Create(std::string_view name, const std::vector<DbfField>& fields, bool replace,
                      bool wideCharacters) {
    Close();
    std::string detail;
    if (DbfError e = DbfFile::Create(MapPath(name), fields, replace, detail, wideCharacters);
        e != DbfError::None)
        return Fail(e, detail);
    return Open(name, DbfFilter::kTrue);
}

bool DbfTable::Close() {
    if (!m_file) return Succeed();
    bool ok = Flush();
    DbfError error = m_error;
    std::string detail = m_detail;
    m_current = nullptr;
    m_blockEnd = 0;
    m_file->ReleaseBlock(m_block);
    if (m_file.use_count() == 1) {
        std::string closeDetail;
        DbfError e = m_file->Close(closeDetail);
        if (ok && e != DbfError::None) {
            ok = false;
            error = e;
            detail = closeDetail;
        }
    }
    Reset();
    return ok ? Succeed() : Fail(error, detail);
}

void DbfTable::StandAtEnd(uint32_t count, bool bof) {
    // The blank record needs no block; one held by nobody else can take the next records read.
    m_file->ReleaseBlock(m_block);
    std::memset(m_record.data(), ' ', m_recordLength);
    m_current = m_own = m_record.data();
    m_blockEnd = 0;
    m_index = count;
    m_eof = true;
    m_bof = bof;
}

void DbfTable::ChooseValueIndex() {
    // Until the file has a few more records than are walked through faster than an index of them
    // is made, and until its index pays, the choice waits (-1); a filter that no index serves walks
    // every record (-2).
    m_valueIndex = -2;
    const uint32_t count = m_file->RecordCount();
    if (count < kIndexedRecords) {
        m_valueIndex = -1;
        return;
    }
    // The last equality condition: the filters name the widest selection first (the scenario) and
    // narrow it down after (the owner), so the last one selects the fewest records.
    DbfFilter::Equality e;
    if (!m_filter.LastEquality(e)) return;
    // The index is made once filtered walks have gone through the file's records twice: a table
    // read through one handle, as a load reads each, is walked at less cost than an index is made,
    // while the many handles of a file that has one share it.
    const bool build = m_file->Walked() >= 2 * uint64_t(count);
    const int index = m_file->ValueIndex(e.offset, e.width, e.upper, build);
    if (index < 0) {
        if (!build) m_valueIndex = -1;
        return;
    }
    m_valueIndex = index;
    m_valueList = m_file->ValueList(index, e.value);
}

bool DbfTable::Seek(uint32_t from) {
    const uint32_t count = m_file->RecordCount();
    if (m_valueIndex == -1 && count >= kIndexedRecords) ChooseValueIndex();
    // A walk that an index could have spared is counted towards making one.
    const bool counted = m_valueIndex == -1 && !m_selectsAll;
    const uint32_t length = m_file->RecordLength();
    uint64_t generation = m_file->Generation();
    for (uint32_t i = from; i < count; ++i) {
        // Only the records of the condition's value can pass.
        if (m_valueIndex >= 0 && (i = m_file->NextOfValue(m_valueIndex, m_valueList, i)) >= count) break;
        if (!m_block || m_blockGeneration != generation || !m_block->Covers(i)) {
            if (DbfError e = m_file->FetchBlock(i, m_block, m_blockGeneration); e != DbfError::None) {
                // A move that cannot read goes to the end, so a reading loop still stops.
                StandAtEnd(count, false);
                return Fail(e, "record " + std::to_string(i + 1) + " of '" + m_name + "'");
            }
            generation = m_blockGeneration;
        }
        const uint8_t* record = m_block->Record(i, length);
        if (record[0] != '*' && (m_selectsAll || m_filter.Matches(record))) {
            if (counted) m_file->CountWalked(i - from + 1);
            m_current = record;
            m_blockEnd = m_block->first + m_block->records;
            m_index = i;
            m_eof = false;
            m_bof = false;
            return Succeed();
        }
    }
    if (counted && count > from) m_file->CountWalked(count - from);
    StandAtEnd(count, from == 0);
    return Succeed();
}

bool DbfTable::BeginScan(uint32_t index, ScanState& s) {
    if (!m_file) return Fail(DbfError::NotOpen);
    if (!Flush()) return false;
    s.count = m_file->RecordCount();
    if (m_valueIndex == -1 && s.count >= kIndexedRecords) ChooseValueIndex();
    s.counted = m_valueIndex == -1 && !m_selectsAll;
    s.sole = !m_selectsAll && m_filter.SoleEquality(s.offset, s.field, s.upper);
    s.from = s.at = index;
    return true;
}

bool DbfTable::NextScanBlock(ScanState& s) {
    s.count = m_file->RecordCount();
    // Only the records of the condition's value can pass.
    if (m_valueIndex >= 0 && s.at < s.count) s.at = m_file->NextOfValue(m_valueIndex, m_valueList, s.at);
    if (s.at >= s.count) return false;
    if (!m_block || m_blockGeneration != m_file->Generation() || !m_block->Covers(s.at)) {
        if (DbfError e = m_file->FetchBlock(s.at, m_block, m_blockGeneration); e != DbfError::None) {
            s.error = e;
            return false;
        }
    }
    s.record = m_block->Record(s.at, m_recordLength);
    s.end = std::min(m_block->first + m_block->records, s.count);
    return true;
}

bool DbfTable::EndScan(ScanState& s) {
    if (s.error != DbfError::None) {
        // As a move that cannot read: to the end, so that a reading loop still stops.
        StandAtEnd(s.count, false);
        return Fail(s.error, "record " + std::to_string(s.at + 1) + " of '" + m_name + "'");
    }
    const uint32_t after = s.last == kNoRecord ? s.from : s.last + 1;
    if (s.counted) {
        if (s.count > after) s.walked += s.count - after;
        if (s.walked > 0) m_file->CountWalked(uint32_t(s.walked));
    }
    StandAtEnd(s.count, s.last == kNoRecord && s.from == 0);
    return Succeed();
}

uint8_t* DbfTable::OwnRecord() {
    if (m_current == m_own) return m_own;
    // A record of the block held (m_blockEnd is set) that follows the run's last one.
    if (m_blockEnd != 0 && (m_backOn || (m_file->MayHoldWrites() && StartBackRun())) &&
        m_index == m_backRun.first + m_backDone && m_backDone < m_backCapacity) {
        if (m_backDone == m_backFilled) FillBack();
        uint8_t* slot = BackSlot(m_backDone);
        m_current = m_own = slot;
        m_blockEnd = 0;
        return slot;
    }
    std::memcpy(m_record.data(), m_current, m_recordLength);
    m_current = m_own = m_record.data();
    m_blockEnd = 0;
    return m_own;
}

void DbfTable::FillBack() {
    const uint32_t n = std::min(m_backCapacity - m_backFilled, std::max(1u, kBackFill / m_recordLength));
    std::memcpy(BackSlot(m_backFilled), m_block->Record(m_backRun.first + m_backFilled, m_recordLength),
                size_t(n) * m_recordLength);
    m_backFilled += n;
}

bool DbfTable::StartBackRun() {
    // The handle's own buffer, for a run whose records the held run has no place for, is made once
    // with room for the longest such run.
    const uint32_t ownRecords = kBackBytes / m_recordLength;
    if (m_back.size() < size_t(ownRecords) * m_recordLength) {
        m_back.clear();
        m_back.resize(size_t(ownRecords) * m_recordLength);
    }
    uint32_t capacity = 0;
    if (!m_file->StartBackRun(m_backRun, m_index, m_back.data(), ownRecords, m_block, m_blockGeneration,
                              m_backState, capacity))
        return false;
    m_backCapacity = capacity;
    m_backDone = 0;
    m_backFilled = 0;
    m_backOn = true;
    return true;
}

bool DbfTable::EndBackRun() {
    const bool current = m_changed && !m_eof && m_current == BackSlot(m_backDone);
    m_backOn = false;
    // The record stays the handle's, in m_record, taken before the run's buffer goes back.
    if (current) std::memcpy(m_record.data(), m_current, m_recordLength);
    const DbfError e =
        m_file->EndBackRun(m_backRun, m_backDone + (current ? 1 : 0), &m_block, &m_blockGeneration);
    if (current) {
        // One that failed to go back is still changed.
        m_current = m_record.data();
        m_changed = e != DbfError::None;
    }
    m_own = m_record.data();
    if (e != DbfError::None) return Fail(e, "record " + std::to_string(m_index + 1) + " of '" + m_name + "'");
    return true;
}

bool DbfTable::First() {
    if (!m_file) return Fail(DbfError::NotOpen);
    if (!Flush()) return false;
    return Seek(0);
}

bool DbfTable::GoFar(uint32_t index) {
    if (!m_file) return Fail(DbfError::NotOpen);
    if (!Flush()) return false;
    const uint32_t count = m_file->RecordCount();
    if (index >= count)
        return Fail(DbfError::NoRecord, "record " + std::to_string(index + 1) + " of '" + m_name + "'");
    if (!m_block || m_blockGeneration != m_file->Generation() || !m_block->Covers(index)) {
        if (DbfError e = m_file->FetchBlock(index, m_block, m_blockGeneration); e != DbfError::None) {
            StandAtEnd(count, false);
            return Fail(e, "record " + std::to_string(index + 1) + " of '" + m_name + "'");
        }
    }
    StandInBlock(index);
    return Succeed();
}

bool DbfTable::NextStep() {
    if (!m_file) return Fail(DbfError::NotOpen);
    if (!Flush()) return false;
    if (m_eof) return Succeed();
    return Seek(m_index + 1);
}

bool DbfTable::WriteBack() {
    if (!m_file) return Fail(DbfError::NotOpen);
    if (m_backOn && !EndBackRun()) return false;
    if (m_changed && !m_eof) {
        if (DbfError e = m_file->WriteRecord(m_index, m_record.data(), &m_block, &m_blockGeneration);
            e != DbfError::None)
            return Fail(e, "record " + std::to_string(m_index + 1) + " of '" + m_name + "'");
        m_changed = false;
    }
    return Succeed();
}

uint32_t DbfTable::RecordCount() const {
    return m_file ? m_file->RecordCount() : 0;
}

bool DbfTable::Deleted() const {
    return m_file && !m_eof && m_current[0] == '*';
}

bool DbfTable::AppendBlank() {
    if (!m_file) return Fail(DbfError::NotOpen);
    if (!m_file->Writable()) return Fail(DbfError::ReadOnly, m_name);
    if (!Flush()) return false;
    uint32_t index = 0;
    if (DbfError e = m_file->AppendRecord(BlankRecord(), index); e != DbfError::None) return Fail(e, m_name);
    std::memcpy(m_record.data(), BlankRecord(), m_recordLength);
    m_current = m_own = m_record.data();
    m_blockEnd = 0;
    m_index = index;
    m_eof = false;
    m_bof = false;
    m_changed = false;
    return Succeed();
}

bool DbfTable::Delete() {
    if (!m_file) return Fail(DbfError::NotOpen);
    if (!m_file->Writable()) return Fail(DbfError::ReadOnly, m_name);
    if (m_eof) return Fail(DbfError::NoRecord, m_name);
    OwnRecord()[0] = '*';
    m_changed = true;
    m_file->MarkDeleted();
    return Flush();
}

void DbfTable::LetBlockGo() {
    if (!m_file || m_backOn || !m_block) return;
    // A changed record is the handle's own already; the others lie in the block.
    if (m_current != m_own) {
        std::memcpy(m_record.data(), m_current, m_recordLength);
        m_current = m_own = m_record.data();
    }
    m_blockEnd = 0;
    m_file->ReleaseBlock(m_block);
}

bool DbfTable::HoldWrites(bool hold) {
    if (!m_file) return Fail(DbfError::NotOpen);
    DbfError e = m_file->HoldWrites(hold);
    return e == DbfError::None ? Succeed() : Fail(e, m_name);
}

bool DbfTable::Lock() {
    if (!m_file) return Fail(DbfError::NotOpen);
    DbfError e = m_file->Lock();
    return e == DbfError::None ? Succeed() : Fail(e, m_name);
}

bool DbfTable::Unlock() {
    if (!m_file) return Fail(DbfError::NotOpen);
    DbfError e = m_file->Unlock();
    return e == DbfError::None ? Succeed() : Fail(e, m_name);
}

int DbfTable::FieldCount() const {
    return m_file ? int(m_file->Fields().size()) : 0;
}

const DbfField* DbfTable::Field(int index) const {
    if (!m_file || index < 0 || index >= FieldCount()) return nullptr;
    return &m_file->Fields()[size_t(index)];
}

int DbfTable::FieldIndex(std::string_view name) const {
    return m_file ? m_file->FieldIndex(name) : -1;
}

const DbfField* DbfTable::Resolve(int index, bool write, char type) {
    if (!m_file) {
        Fail(DbfError::NotOpen);
        return nullptr;
    }
    const DbfField* f = Field(index);
    if (!f) {
        Fail(DbfError::UnknownField, "field number " + std::to_string(index) + " of '" + m_name + "'");
        return nullptr;
    }
    const bool typeOk = type == 0 || f->type == type || (type == 'N' && f->type == 'F');
    if (!typeOk) {
        Fail(DbfError::FieldType,
             "field '" + f->name + "' of '" + m_name + "' has type " + std::string(1, f->type));
        return nullptr;
    }
    if (write && !m_file->Writable()) {
        Fail(DbfError::ReadOnly, m_name);
        return nullptr;
    }
    // Reads past the end see the blank record; nothing is written there.
    if (write && m_eof) {
        Fail(DbfError::NoRecord, "field '" + f->name + "' of '" + m_name + "'");
        return nullptr;
    }
    return f;
}

const DbfField* DbfTable::Resolve(std::string_view name, bool write, char type) {
    if (!m_file) {
        Fail(DbfError::NotOpen);
        return nullptr;
    }
    int index = m_file->FieldIndex(name);
    if (index < 0) {
        Fail(DbfError::UnknownField, "field '" + std::string(name) + "' of '" + m_name + "'");
        return nullptr;
    }
    return Resolve(index, write, type);
}

bool DbfTable::GetRawFailed(int index) {
    Resolve(index, false, 0); // reports the failure
    return false;
}

bool DbfTable::GetRaw(std::string_view name, std::string_view& out) {
    int index = FieldIndex(name);
    if (index < 0) return Resolve(name, false, 0) != nullptr; // reports the failure
    return GetRaw(index, out);
}

bool DbfTable::SetRawChecked(int index, std::string_view text, bool rightAlign) {
    const DbfField* f = Resolve(index, true, 0);
    if (!f) return false;
    if (text.size() > size_t(f->width))
        return Fail(DbfError::ValueTooLong, "field '" + f->name + "' of '" + m_name + "'");
    Store(*f, text, rightAlign);
    return Succeed();
}

bool DbfTable::SetRaw(std::string_view name, std::string_view text) {
    int index = FieldIndex(name);
    if (index < 0) return Resolve(name, true, 0) != nullptr;
    return SetRaw(index, text);
}

bool DbfTable::GetString(std::string_view name, std::string& out) {
    const DbfField* f = Resolve(name, false, 'C');
    if (!f) return false;
    out.assign(Trim(std::string_view(reinterpret_cast<const char*>(m_current) + f->offset, size_t(f->width)),
                    false));
    return Succeed();
}

bool DbfTable::SetString(std::string_view name, std::string_view text) {
    const DbfField* f = Resolve(name, true, 'C');
    if (!f) return false;
    if (text.size() > size_t(f->width))
        return Fail(DbfError::ValueTooLong, "field '" + f->name + "' of '" + m_name + "'");
    Store(*f, text, false);
    return Succeed();
}

bool DbfTable::GetNumber(std::string_view name, double& out) {
    const DbfField* f = Resolve(name, false, 'N');
    if (!f) return false;
    std::string_view text(reinterpret_cast<const char*>(m_current) + f->offset, size_t(f->width));
    if (!ParseNumber(text, out))
        return Fail(DbfError::BadNumber,
                    "field '" + f->name + "' of '" + m_name + "' holds '" + std::string(text) + "'");
    return Succeed();
}

bool DbfTable::SetNumber(std::string_view name, double value) {
    const DbfField* f = Resolve(name, true, 'N');
    if (!f) return false;
    char buf[512];
    std::to_chars_result r{buf, std::errc::value_too_large};
    if (std::isfinite(value))
        r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, f->decimals);
    std::string text(buf, r.ec == std::errc() ? r.ptr : buf);
    DropNegativeZero(text);
    if (r.ec != std::errc() || text.size() > size_t(f->width))
        return Fail(DbfError::ValueTooLong, "field '" + f->name + "' of '" + m_name + "'");
    Store(*f, text, true);
    return Succeed();
}

bool DbfTable::SetInteger(std::string_view name, int64_t value) {
    const DbfField* f = Resolve(name, true, 'N');
    if (!f) return false;
    std::string text = std::to_string(value);
    if (f->decimals > 0) text += "." + std::string(size_t(f->decimals), '0');
    if (text.size() > size_t(f->width))
        return Fail(DbfError::ValueTooLong, "field '" + f->name + "' of '" + m_name + "'");
    Store(*f, text, true);
    return Succeed();
}

bool DbfTable::GetLogical(std::string_view name, bool& out) {
    const DbfField* f = Resolve(name, false, 'L');
    if (!f) return false;
    char c = char(m_current[f->offset]);
    out = c == 'T' || c == 't' || c == 'Y' || c == 'y';
    return Succeed();
}

bool DbfTable::SetLogical(std::string_view name, bool value) {
    const DbfField* f = Resolve(name, true, 'L');
    if (!f) return false;
    Store(*f, value ? "T" : "F", false);
    return Succeed();
}

} // namespace ky
