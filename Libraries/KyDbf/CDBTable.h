#pragma once
// The copyable handle through which every reader and writer works on a dBASE table. A bound handle
// is registered with its environment (each copy registers itself); an unbound handle answers false,
// or null for texts, to everything but Eof, which is true. The environment unbinds every handle
// when it closes its tables. An environment answers Resolve with the table itself, so the
// operations of a bound handle go to its table directly. The operations of a reading loop (Eof,
// Next and the reads) are inline on a table of the engine's one kind, CDBcodeBaseTable.
#include "KyBase/b_s.h"
#include "KyDbf/CDBcodeBaseTable.h"
#include "KyDbf/IDBTable.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

class IDBHandleRegistry;

class CDBTable {
public:
    CDBTable() noexcept = default;
    // Bound to `table` of `env` when the environment is given.
    CDBTable(IDBHandleRegistry* env, IDBTable* table);
    CDBTable(const CDBTable& other);
    CDBTable& operator=(const CDBTable& other);
    virtual ~CDBTable();

    bool IsOpen() const;
    const char* GetName() const;
    const char* GetFilter() const;
    bool AppendBlank();
    bool Delete();
    bool Eof() const {
        if (CDBcodeBaseTable* t = Engine()) [[likely]]
            return t->CDBcodeBaseTable::Eof();
        return EofOther();
    }
    bool Next() {
        if (CDBcodeBaseTable* t = Engine()) [[likely]]
            return t->CDBcodeBaseTable::Next();
        return NextOther();
    }
    // See IDBTable::Go and IDBTable::RecordNumber; a handle that is not open fails, and has 0.
    bool Go(uint32_t number) {
        if (CDBcodeBaseTable* t = Engine()) [[likely]]
            return t->CDBcodeBaseTable::Go(number);
        return GoOther(number);
    }
    // See CDBcodeBaseTable::GoEdit; on a table of another kind, Go and BeginEdit, and no record.
    bool GoEdit(uint32_t number, uint8_t** record) {
        if (CDBcodeBaseTable* t = Engine()) [[likely]]
            return t->CDBcodeBaseTable::GoEdit(number, record);
        if (record) *record = nullptr;
        return GoOther(number) && BeginEditOther();
    }
    uint32_t RecordNumber() const {
        if (CDBcodeBaseTable* t = Engine()) [[likely]]
            return t->CDBcodeBaseTable::RecordNumber();
        return RecordNumberOther();
    }
    bool BeginEdit() {
        if (CDBcodeBaseTable* t = Engine()) [[likely]]
            return t->CDBcodeBaseTable::BeginEdit();
        return BeginEditOther();
    }
    // See IDBTable::HoldWrites.
    bool HoldWrites(bool hold);
    // See IDBTable::ReadAhead.
    void ReadAhead();
    bool EndEdit() {
        if (CDBcodeBaseTable* t = Engine()) [[likely]]
            return t->CDBcodeBaseTable::EndEdit();
        return EndEditOther();
    }
    bool WriteInt(const char* field, int32_t value);
    bool WriteString(const char* field, const char* text);
    bool WriteBool(const char* field, bool value);
    // The checks of the writes of the same name, changing nothing.
    bool CanWriteInt(const char* field, int32_t value);
    bool CanWriteString(const char* field, const char* text);
    bool CanWriteBool(const char* field);
    // The same, answering the column a write that passes goes to, for WriteRaw; -1 on a table of
    // another kind, which cannot write by column.
    bool CanWriteInt(const char* field, int32_t value, int& number);
    bool CanWriteString(const char* field, const char* text, int& number);
    bool CanWriteBool(const char* field, int& number);
    // See CDBcodeBaseTable::WriteRaw; false on a table of another kind.
    bool WriteRaw(int number, std::string_view text, bool right) {
        CDBcodeBaseTable* t = Engine();
        return t && t->WriteRaw(number, text, right);
    }
    // See CDBcodeBaseTable::EditRecord and Columns; null on a table of another kind.
    uint8_t* EditRecord() {
        CDBcodeBaseTable* t = Engine();
        return t ? t->EditRecord() : nullptr;
    }
    const ky::DbfField* Columns(size_t& count) const {
        count = 0;
        CDBcodeBaseTable* t = Engine();
        return t ? t->Columns(count) : nullptr;
    }
    // The type letter and width of column `number` (from 0); false on a table of another kind and
    // for a number no column has.
    bool ColumnShape(int number, char& type, int& width) const {
        CDBcodeBaseTable* t = Engine();
        return t && t->ColumnShape(number, type, width);
    }
    // See CDBcodeBaseTable::ColumnName; empty on a table of another kind.
    const char* ColumnName(int number) const {
        CDBcodeBaseTable* t = Engine();
        return t ? t->ColumnName(number) : "";
    }
    // Whether a filter condition can compare the column `field` (CDBcodeBaseTable::IsFilterText);
    // false for a handle that is not open and for any other kind of table, which a caller then
    // asks by opening the table with the filter.
    bool IsFilterText(const char* field) const {
        CDBcodeBaseTable* t = Engine();
        return t && t->IsFilterText(field);
    }
    bool ReadBool(const char* field, bool& out) {
        if (CDBcodeBaseTable* t = Engine()) [[likely]]
            return t->CDBcodeBaseTable::ReadBool(field, out);
        return ReadBoolOther(field, out);
    }
    bool ReadInt(const char* field, int32_t& out) {
        if (CDBcodeBaseTable* t = Engine()) [[likely]]
            return t->CDBcodeBaseTable::ReadInt(field, out);
        return ReadIntOther(field, out);
    }
    // The character field without trailing blanks, into a buffer of `size` bytes; false when it
    // does not fit. The array form takes the size from the array.
    bool ReadString(const char* field, char* buffer, size_t size) {
        if (CDBcodeBaseTable* t = Engine()) [[likely]]
            return t->CDBcodeBaseTable::ReadString(field, buffer, size);
        return ReadStringOther(field, buffer, size);
    }
    // Whether the reads below work, on a table of the engine's kind; on any other the caller reads
    // through ReadString.
    bool ReadsInPlace() const { return Engine() != nullptr; }
    // See CDBcodeBaseTable::ReadChars, ReadColumn, ColumnChars and Scan; only where ReadsInPlace.
    bool ReadChars(const char* field, std::string_view& out) { return Engine()->ReadChars(field, out); }
    int ReadColumn(const char* field) { return Engine()->ReadColumn(field); }
    std::string_view ColumnChars(int number) const { return Engine()->ColumnChars(number); }
    template <class Take>
    bool Scan(uint32_t number, Take&& take) {
        return Engine()->Scan(number, take);
    }
    template <size_t N>
    bool ReadString(const char* field, char (&buffer)[N]) {
        return ReadString(field, buffer, N);
    }
    bool ReadString(const char* field, b_s& out);
    bool IsEmpty(const char* field);
    const char* GetErrorText() const;
    // Lets the table go back to its environment; the handle is unbound afterwards. Always true.
    bool Close();

    // What the environments use for their bookkeeping.
    IDBHandleRegistry* GetEnvironment() const { return m_env; }
    IDBTable* GetTable() const { return m_table; }
    void ClearEnvironment() {
        m_env = nullptr;
        m_engine = nullptr;
    }

private:
    // The table to work on, or null when the handle is not open.
    IDBTable* Target() const { return m_env ? m_table : nullptr; }
    // The same when it is a CDBcodeBaseTable, whose operations the handle then calls directly.
    CDBcodeBaseTable* Engine() const { return m_engine; }
    void Bind(IDBHandleRegistry* env, IDBTable* table);
    // The operations of the reading loop on any other table, or on none.
    bool EofOther() const;
    bool BeginEditOther();
    bool EndEditOther();
    bool NextOther();
    bool GoOther(uint32_t number);
    uint32_t RecordNumberOther() const;
    bool ReadBoolOther(const char* field, bool& out);
    bool ReadIntOther(const char* field, int32_t& out);
    bool ReadStringOther(const char* field, char* buffer, size_t size);

    IDBHandleRegistry* m_env = nullptr;
    IDBTable* m_table = nullptr;
    CDBcodeBaseTable* m_engine = nullptr; // m_table while bound, when it is exactly a CDBcodeBaseTable
};
