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
// found by exact name through an index shared with the table's clones.
#include "KyBase/StringTree.h"
#include "KyBase/b_s.h"
#include "KyBase/refcount_ptr.h"
#include "KyDbf/CDBLibraryEnv.h"
#include "KyDbf/IDBTable.h"
#include "PlatformDbf/KyDbfTable.h"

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
    bool Succeed();
    // The engine's result of an operation: its error code's text on failure.
    bool Outcome(bool ok);
    bool Opened(bool ok);
    // The field's number from 0, or -1 (with the error set) when the table is closed or the name
    // is not in the index.
    int FieldNumber(const char* name);
    // The current record's characters of a field found by name.
    bool FieldChars(const char* name, std::string_view& chars);
    // The field for a typed write: edit mode, an existing field of `type`.
    const ky::DbfField* WritableField(const char* name, char type, int& number);

    bool m_filterIsTrue = false;
    b_s m_name = "None";
    bool m_editMode = false;
    bool m_deletedSome = false;
    CDBLibraryEnv* m_library = nullptr;
    std::unique_ptr<ky::DbfTable> m_table;
    refcount_ptr<StringTree> m_fieldIndex;
    const char* m_error = "no error";
};
