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
// found by exact name through an index shared with the table's clones. Past the last record the
// fields read as those of a blank record.
#include "KyBase/b_s.h"
#include "KyBase/refcount_ptr.h"
#include "KyDbf/CDBFieldIndex.h"
#include "KyDbf/CDBLibraryEnv.h"
#include "KyDbf/IDBTable.h"
#include "PlatformDbf/KyDbfTable.h"

#include <array>
#include <cstdint>
#include <memory>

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
    bool BeginEdit() override;
    bool EndEdit() override;
    bool AppendBlank() override;
    bool Delete() override;
    bool First() override;
    bool Next() override;
    bool LockAll() override;
    bool Unlock() override;
    bool NotBof() override;
    bool Eof() override;
    bool WriteString(const char* field, const char* text) override;
    bool WriteBool(const char* field, bool value) override;
    bool WriteFloat(const char* field, float value) override;
    bool WriteInt(const char* field, int32_t value) override;
    bool ReadString(const char* field, char* buffer, size_t size) override;
    bool ReadBool(const char* field, bool& out) override;
    bool ReadFloat(const char* field, float& out) override;
    bool ReadInt(const char* field, int32_t& out) override;
    bool IsEmpty(const char* field) override;
    const char* ErrorText() override;
    bool ReadString(const char* field, b_s& out) override;

    // Opens the table file `name` with a filter and stands on its first matching record. The
    // outcome also goes to the environment's error code. The int carries nothing.
    virtual bool Open(CDBLibraryEnv* env, const char* name, const char* filter, int unused = 0);
    // A second table on the file of an open table, with its own position and filter.
    bool OpenClone(const CDBcodeBaseTable& source, const char* filter);

    bool IsOpen() const { return m_table != nullptr; }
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
    // The field's number from 0, or -1 (with the error set) when the table is closed or the name
    // is not in the index.
    int FieldNumber(const char* name) {
        const NameMemo& m = m_memo[MemoSlot(name)];
        return Recalls(m, name) ? m.number : LookUpField(name);
    }
    int LookUpField(const char* name);
    // The current record's characters of a field found by name.
    bool FieldChars(const char* name, std::string_view& chars) {
        const NameMemo& m = m_memo[MemoSlot(name)];
        if (!Recalls(m, name)) return LookUpFieldChars(name, chars);
        chars = std::string_view(reinterpret_cast<const char*>(m_table->Record()) + m.offset, m.width);
        return Succeed();
    }
    bool LookUpFieldChars(const char* name, std::string_view& chars);
    // The field for a typed write: edit mode, an existing field of `type`.
    const ky::DbfField* WritableField(const char* name, char type, int& number);

    // The last look-ups by the address of the name, since readers pass the same literal for every
    // record: an entry answers only while the text at its address is still its field's name, so it
    // gives what the index gives.
    struct NameMemo {
        const char* name = nullptr;
        const char* field = nullptr; // the field's name, owned by the open file
        uint32_t length = 0;
        int number = -1;
        uint32_t offset = 0; // the field's place in the record
        uint32_t width = 0;
    };
    static bool Recalls(const NameMemo& m, const char* name) {
        if (m.name != name || !name) return false;
        size_t k = 0;
        while (k < m.length && name[k] == m.field[k])
            ++k;
        return k == m.length && name[k] == 0;
    }
    // By the low bits of the address: the literals of one reader lie next to each other.
    static size_t MemoSlot(const char* name) { return reinterpret_cast<uintptr_t>(name) % kMemoSlots; }
    static constexpr size_t kMemoSlots = 32;
    void ForgetLookUps() { m_memo.fill(NameMemo{}); }

    bool m_filterIsTrue = false;
    b_s m_name = "None";
    bool m_editMode = false;
    bool m_deletedSome = false;
    CDBLibraryEnv* m_library = nullptr;
    std::unique_ptr<ky::DbfTable> m_table;
    refcount_ptr<CDBFieldIndex> m_fieldIndex;
    const char* m_error = ky::kDbfNoErrorText;
    std::array<NameMemo, kMemoSlots> m_memo;
};
