#pragma once
// The one table implementation: an open table of the dBASE engine with a field index, an edit mode
// and the reading and writing rules every reader of game and scenario tables relies on:
// - character fields read without their trailing blanks (leading blanks stay);
// - numeric fields read as 32-bit integers scanned from the right end of the field: digits add up
//   by place value, a blank or '-' ends the scan ('-' negates), anything else fails;
// - a logical field is true when it starts with T, Y, t or y;
// - writes need edit mode (WriteFloat excepted) and a field of the right type, and a value must
//   fit the field's width; a refused write changes nothing.
// A changed record goes back to the file when the cursor moves or the table closes. Fields are
// found by exact name through the table's own index, made when a name is first looked up. Past the
// last record the fields read as those of a blank record.
#include "KyBase/b_s.h"
#include "KyBase/refcount_ptr.h"
#include "KyDbf/CDBFieldIndex.h"
#include "KyDbf/CDBLibraryEnv.h"
#include "KyDbf/IDBTable.h"
#include "PlatformBase/KyShortCopy.h"
#include "PlatformDbf/KyDbfTable.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

// The reads take a field's characters and a name's bytes a word at a time, the first byte lowest.
static_assert(std::endian::native == std::endian::little);

// What a function needs that reads whole words at a text whose end it does not know yet.
#define KY_DBF_READS_WORDS __attribute__((no_sanitize_address, no_sanitize_thread))

class CDBcodeBaseTable : public IDBTable {
public:
    CDBcodeBaseTable() = default;
    // Writes back a changed record and closes; the file is packed when this was its last table
    // and records were deleted.
    ~CDBcodeBaseTable() override;
    CDBcodeBaseTable(const CDBcodeBaseTable&) = delete;
    CDBcodeBaseTable& operator=(const CDBcodeBaseTable&) = delete;

    const char* GetName() override;
    const char* GetFilter() override;
    bool BeginEdit() override {
        if (!m_table.IsOpen()) [[unlikely]]
            return BeginEditFailed();
        m_editMode = true;
        return Succeed();
    }
    bool EndEdit() override {
        m_editMode = false;
        return Succeed();
    }
    bool AppendBlank() override;
    bool Delete() override;
    bool First() override;
    bool Next() override {
        m_editMode = false;
        if (m_table.StepInBlock()) [[likely]]
            return Succeed();
        return MoveOn();
    }
    bool Go(uint32_t number) override {
        m_editMode = false;
        if (m_table.IsOpen() && number != 0 && m_table.Go(number - 1)) [[likely]]
            return Succeed();
        return GoFailed(number);
    }
    // Go, then BeginEdit, and with `record` given the record made the table's own for writes in
    // place (EditRecord), in one call: a write that rewrites records in order takes each so. The
    // outcome is Go's; after a Go that failed nothing else is done, and `record` is null.
    bool GoEdit(uint32_t number, uint8_t** record) {
        if (!record) return Go(number) && BeginEdit();
        m_editMode = false;
        *record = nullptr;
        if (!m_table.IsOpen() || number == 0 || !m_table.GoEdit(number - 1, *record)) [[unlikely]]
            return GoFailed(number);
        m_editMode = true; // BeginEdit on an open table
        return Succeed();
    }
    uint32_t RecordNumber() override { return m_table.RecordNumber(); }
    // The records a reading loop of Next goes through from record `number` (from 1) on, each to
    // `take(number, record)` as ky::DbfTable::Scan hands them; the table then stands at its end.
    template <class Take>
    bool Scan(uint32_t number, Take&& take) {
        m_editMode = false;
        if (!m_table.IsOpen()) return Fail(ky::DbfError::NotOpen);
        return Outcome(m_table.Scan(number == 0 ? 0 : number - 1, take));
    }
    bool LockAll() override;
    bool Unlock() override;
    bool NotBof() override;
    // A closed engine table stands at its end.
    bool Eof() override { return m_table.Eof(); }
    bool WriteString(const char* field, const char* text) override;
    bool WriteBool(const char* field, bool value) override;
    bool WriteFloat(const char* field, float value) override;
    bool WriteInt(const char* field, int32_t value) override;
    bool CanWriteString(const char* field, const char* text) override;
    bool CanWriteBool(const char* field) override;
    bool CanWriteInt(const char* field, int32_t value) override;
    // The same checks, answering the number of the column (from 0) that the write would go to,
    // for WriteRaw.
    bool CanWriteString(const char* field, const char* text, int& number);
    bool CanWriteBool(const char* field, int& number);
    bool CanWriteInt(const char* field, int32_t value, int& number);
    // Stores the characters of a write those checks passed into the column `number`, left-aligned
    // or right-aligned (a number), as the typed write would; needs edit mode.
    bool WriteRaw(int number, std::string_view text, bool right);
    // The current record for writes in place (ky::DbfTable::EditRecord), in edit mode only; null
    // otherwise.
    uint8_t* EditRecord() { return m_editMode ? m_table.EditRecord() : nullptr; }
    // The columns, numbered from 0, with their offsets and widths in the record; `count` of them.
    const ky::DbfField* Columns(size_t& count) const {
        count = size_t(m_table.FieldCount());
        return count ? m_table.Field(0) : nullptr;
    }
    // The name of column `number` (from 0) as the table has it, which is the name a check passed
    // for it; empty when there is none.
    const char* ColumnName(int number) const {
        const ky::DbfField* field = m_table.Field(number);
        return field ? field->name.c_str() : "";
    }
    // The type letter and width of column `number`; false when there is no such column.
    bool ColumnShape(int number, char& type, int& width) const {
        const ky::DbfField* field = m_table.Field(number);
        if (!field) return false;
        type = field->type;
        width = field->width;
        return true;
    }
    // The column (from 0) that a read of `field` reads, or -1, with the error that read would give,
    // when there is none.
    int ReadColumn(const char* field) { return FieldNumber(field); }
    // The characters of column `number` (one ReadColumn answered) of the current record as stored,
    // trailing blanks included: valid until the table moves or changes the record.
    std::string_view ColumnChars(int number) const {
        const ky::DbfField& f = *m_table.Field(number);
        return {reinterpret_cast<const char*>(m_table.Record()) + f.offset, size_t(f.width)};
    }
    // The characters a ReadString of `field` gives, in place: valid until the table moves or
    // changes the record. False, with the error the read gives, for a name the table does not have.
    bool ReadChars(const char* field, std::string_view& out) {
        FieldShape shape;
        if (const NameMemo* m = Recall(field)) [[likely]]
            shape = m->shape;
        else if (!FindField(field, shape))
            return false;
        const char* chars = Chars(shape);
        out = std::string_view(chars, TrimmedLength(chars, shape.width));
        return true;
    }
    bool ReadString(const char* field, char* buffer, size_t size) override {
        if (const NameMemo* m = Recall(field)) [[likely]]
            return StringFrom(m->shape, buffer, size);
        return ReadStringLookingUp(field, buffer, size);
    }
    bool ReadBool(const char* field, bool& out) override {
        if (const NameMemo* m = Recall(field)) [[likely]]
            return BoolFrom(m->shape, out);
        return ReadBoolLookingUp(field, out);
    }
    bool ReadFloat(const char* field, float& out) override;
    bool ReadInt(const char* field, int32_t& out) override {
        if (const NameMemo* m = Recall(field)) [[likely]]
            return IntFrom(m->shape, out);
        return ReadIntLookingUp(field, out);
    }
    bool IsEmpty(const char* field) override;
    const char* ErrorText() override;
    bool ReadString(const char* field, b_s& out) override;
    bool HoldWrites(bool hold) override;
    void ReadAhead() override;

    // Opens the table file `name` with a filter and stands on its first matching record. The
    // outcome also goes to the environment's error code. The int carries nothing.
    virtual bool Open(CDBLibraryEnv* env, const char* name, const char* filter, int unused = 0);
    // A second table on the file of an open table, with its own position and filter.
    bool OpenClone(const CDBcodeBaseTable& source, const char* filter);
    // Closes as the destructor does and leaves the table as a new one, holding nothing of the file,
    // with its buffers kept for the next open.
    void Recycle();

    bool IsOpen() const { return m_table.IsOpen(); }
    // Lets go of the block of records the table stands in (ky::DbfTable::LetBlockGo).
    void LetBlockGo() { m_table.LetBlockGo(); }
    // Whether a filter condition on the column `name` parses: a name of letters, digits and
    // underscores whose first field in any letter case is a character field. Answers without
    // opening a filtered table.
    bool IsFilterText(const char* name) const;
    // Whether the filter given at open was ".T.", and whether a record was deleted through this table.
    bool FilterIsTrue() const { return m_filterIsTrue; }
    bool DeletedSome() const { return m_deletedSome; }

private:
    bool Fail(const char* text);
    bool Fail(ky::DbfError code);
    bool Succeed() {
        m_error = ky::kDbfNoErrorText;
        return true;
    }
    // The engine's result of an operation: its error code's text on failure.
    bool Outcome(bool ok);
    bool Opened(bool ok);
    // Go's failures, each with its error.
    bool GoFailed(uint32_t number);
    bool BeginEditFailed();
    // Next, when the step is more than one record on in the block held.
    bool MoveOn();

    // What a read needs of a field: its place and width in the record, and for a field of up to
    // eight characters whose last eight bytes lie in the record (its first byte is the deleted
    // flag), the bits of the field's bytes in the word of those eight bytes (else 0).
    struct FieldShape {
        uint32_t offset = 0;
        uint32_t width = 0;
        uint64_t wordMask = 0;
    };
    static FieldShape ShapeOf(const ky::DbfField& field);
    const char* Chars(const FieldShape& s) const {
        return reinterpret_cast<const char*>(m_table.Record()) + s.offset;
    }

    // The last look-ups by the address of the name, since readers pass the same literal for every
    // record: an entry answers only while the text at its address is still its field's name, so it
    // gives what the index gives. The name and its zero byte fill at most 12 of the 16 bytes that
    // an entry compares as two words, read whole: names within 16 bytes of the end of a page (pages
    // are 4096 bytes or more) are not remembered, and the bytes past a shorter text's end are
    // masked off or follow its zero byte, which already differs from the field name. The table
    // being closed leaves every entry empty.
    static constexpr char kNoName = 0; // the key of an empty entry, which no caller can pass
    struct alignas(64) NameMemo {
        const char* name = &kNoName;
        // The field's name and its zero byte as two little-endian words, and the bytes they fill.
        uint64_t word[2] = {0, 0};
        uint64_t mask[2] = {0, 0};
        FieldShape shape;
        int32_t number = -1;
        char type = 0; // the field's type letter
    };
    static bool Rememberable(const char* name) {
        return reinterpret_cast<uintptr_t>(name) % 4096 <= 4096 - 16;
    }
    // Whether entry `m` answers for the text at `name`. The sanitizers let the whole-word reads be.
    KY_DBF_READS_WORDS static bool Recalls(const NameMemo& m, const char* name) {
        if (m.name != name) return false;
        const char* at = name;
        asm("" : "+r"(at)); // the compiler is not to reason about the object behind `at`
        uint64_t w;
        std::memcpy(&w, at, sizeof w);
        if ((w & m.mask[0]) != m.word[0]) return false;
        if (m.mask[1] == 0) return true; // a name of up to seven characters
        std::memcpy(&w, at + 8, sizeof w);
        return (w & m.mask[1]) == m.word[1];
    }
    // By the low bits of the address, folded: the literals of one reader lie next to each other.
    static size_t MemoSlot(const char* name) {
        const uintptr_t at = reinterpret_cast<uintptr_t>(name);
        return (at ^ (at >> 6)) % kMemoSlots;
    }
    // A record of the scenario tables has up to about 40 columns.
    static constexpr size_t kMemoSlots = 64;
    void ForgetLookUps() {
        for (uint64_t used = m_memoUsed; used != 0; used &= used - 1)
            m_memo[size_t(__builtin_ctzll(used))] = NameMemo{};
        m_memoUsed = 0;
    }
    // The look-ups learned by any table of one file with the same fields, which a clone and a later
    // open start from: a transfer opens a clone per stream, and a load opens the same tables each
    // time; each would otherwise learn the same names again. Tables may live on other threads, so it
    // is copied and added to under its own lock.
    struct MemoSeed {
        std::mutex lock;
        std::array<NameMemo, kMemoSlots> memo;
        uint64_t used = 0; // a bit per slot that holds an entry
        // The field index of these fields, made by the first table that needs it and never changed
        // after: a load opens the same tables each time, and each would make it again.
        std::shared_ptr<const CDBFieldIndex> index;
    };
    // Takes the entries of a seed in place of its own.
    void TakeLookUps(MemoSeed& seed);
    // The entry that remembers the field of a name, or null. A remembered name is a success. A
    // name is remembered in its slot or, when another name holds that, in the other slot of the
    // pair: two names of one reader whose slots meet would otherwise push each other out on every
    // record.
    const NameMemo* Recall(const char* name) {
        const size_t slot = MemoSlot(name);
        const NameMemo* m = &m_memo[slot];
        if (!Recalls(*m, name)) [[unlikely]] {
            m = &m_memo[slot ^ 1];
            if (!Recalls(*m, name)) return nullptr;
        }
        m_error = ky::kDbfNoErrorText;
        return m;
    }
    // The slot a name newly looked up is remembered in: its own when that is free, else the other
    // of the pair when that is free, else its own.
    size_t FreeMemoSlot(const char* name) const {
        const size_t slot = MemoSlot(name);
        if (m_memo[slot].name == &kNoName || m_memo[(slot ^ 1)].name != &kNoName) return slot;
        return slot ^ 1;
    }
    // The field's number from 0, or -1 (with the error set) when the table is closed or the name
    // is not in the index; the field index answers, and the name is remembered when it can be.
    int FieldNumber(const char* name) {
        const NameMemo* m = Recall(name);
        return m ? m->number : LookUpField(name);
    }
    int LookUpField(const char* name);
    // The shape of a field found by name, remembered or looked up; false (with the error set) for
    // an unknown name or a closed table.
    bool FindField(const char* name, FieldShape& shape);
    // The reads for a name not remembered.
    bool ReadStringLookingUp(const char* field, char* buffer, size_t size);
    bool ReadBoolLookingUp(const char* field, bool& out);
    bool ReadIntLookingUp(const char* field, int32_t& out);
    // The reading rules on a field of the current record. The usual cases are inline, so that a
    // reading loop makes no call: numbers of up to eight characters, and texts of up to 16
    // characters after the trailing blanks are cut.
    bool IntFrom(FieldShape s, int32_t& out) {
        if (s.wordMask == 0) return IntFromChars(s, out);
        uint64_t word;
        std::memcpy(&word, Chars(s) + s.width - 8, sizeof word);
        const RightDigits digits = ScanRightDigits(word, s.wordMask);
        out = digits.value;
        if (digits.stop == -1 || digits.stop == ' ') return true;
        return IntStoppedBy(digits.stop, out);
    }
    // The digits at the right end of a field of up to eight characters, found in one word: the
    // eight bytes that end with the field's last character (the word's highest byte), of which
    // `fieldMask` covers the field's bytes. `value` is what the digits are worth; `stop` is the
    // character that ended them, -1 when they reach the field's start.
    struct RightDigits {
        int32_t value;
        int stop;
    };
    static RightDigits ScanRightDigits(uint64_t word, uint64_t fieldMask) {
        constexpr uint64_t kOnes = 0x0101010101010101ull;
        constexpr uint64_t kHighBits = 0x80 * kOnes;
        // A digit becomes its value; a byte is no digit when it then holds 10 or more: its low
        // seven bits plus 0x76 reach the top bit (with no carry into the next byte), or its top
        // bit is set.
        const uint64_t t = word ^ ('0' * kOnes);
        const uint64_t others = (((t & ~kHighBits) + 0x76 * kOnes) | t) & fieldMask & kHighBits;
        RightDigits r{0, -1};
        uint64_t digits = fieldMask;
        if (others != 0) {
            const int top = 63 - __builtin_clzll(others); // the top bit of the highest other byte
            digits = (~uint64_t(0) << top) << 1;
            r.stop = int((word >> (top - 7)) & 0xFF);
        }
        // The digits' values, the first character's byte the most significant; then pairs, fours
        // and eights of them added up by place value.
        uint64_t v = t & digits;
        v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFull;
        v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFull;
        v = (v * 10000 + (v >> 32)) & 0xFFFFFFFFull;
        r.value = int32_t(v);
        return r;
    }
    // A digit scan ended by a character other than a blank: '-' negates what was summed, anything
    // else fails and leaves it.
    bool IntStoppedBy(int stop, int32_t& out);
    // The other numeric fields, scanned character by character.
    bool IntFromChars(FieldShape s, int32_t& out);
    bool WideIntFrom(const char* chars, size_t width, int32_t& out);
    bool StringFrom(FieldShape s, char* buffer, size_t size) {
        const char* chars = Chars(s);
        const size_t n = TrimmedLength(chars, s.width);
        if (!buffer || n >= size || n > 16) return StringFromChars(chars, n, buffer, size);
        ky::CopyShort(buffer, chars, n);
        buffer[n] = 0;
        return true;
    }
    // A text of `n` characters into the buffer; a text that does not fit is refused, not cut.
    bool StringFromChars(const char* chars, size_t n, char* buffer, size_t size);
    // The length of a text without its trailing blanks, eight bytes at a time (character fields are
    // mostly padding): in a word read from memory the last character is the highest byte.
    static size_t TrimmedLength(const char* chars, size_t n) {
        for (; n >= 8; n -= 8) {
            uint64_t word;
            std::memcpy(&word, chars + n - 8, sizeof word);
            if (const uint64_t other = word ^ 0x2020202020202020ull; other != 0)
                return n - size_t(__builtin_clzll(other) / 8);
        }
        while (n > 0 && chars[n - 1] == ' ')
            --n;
        return n;
    }
    bool BoolFrom(FieldShape s, bool& out) const {
        const char c = Chars(s)[0]; // every field is at least one character wide
        out = c == 'T' || c == 'Y' || c == 't' || c == 'y';
        return true;
    }
    // The remembered field of a typed write that passes the checks of WritableField, or null: the
    // usual write, which then goes straight to the field by its number.
    const NameMemo* RecallWritable(const char* name, char type) {
        if (!m_editMode) return nullptr;
        const NameMemo* m = Recall(name);
        return m && m->type == type ? m : nullptr;
    }
    // The field for a typed write: edit mode, an existing field of `type`.
    const ky::DbfField* WritableField(const char* name, char type, int& number);
    // The field a text or a number is written to when the value fits its width; null with the
    // error set otherwise.
    const ky::DbfField* StringField(const char* name, const char* text, int& number);
    // `digits`: the number of characters of the value's text.
    const ky::DbfField* IntField(const char* name, size_t digits, int& number);

    bool m_filterIsTrue = false;
    b_s m_name = "None";
    bool m_editMode = false;
    bool m_deletedSome = false;
    CDBLibraryEnv* m_library = nullptr;
    // The engine's table; closed until an open succeeds.
    ky::DbfTable m_table;
    std::shared_ptr<const CDBFieldIndex> m_fieldIndex; // the seed's, when there is one
    const char* m_error = ky::kDbfNoErrorText;
    std::array<NameMemo, kMemoSlots> m_memo;
    uint64_t m_memoUsed = 0;          // a bit per entry of m_memo that may hold a name
    std::shared_ptr<MemoSeed> m_seed; // shared with the clones
};
