#pragma once
// The copyable handle through which every reader and writer works on a dBASE table. A bound handle
// is registered with its environment (each copy registers itself); an unbound handle answers false,
// or null for texts, to everything but Eof, which is true. The environment unbinds every handle
// when it closes its tables.
#include "KyBase/b_s.h"

#include <cstddef>
#include <cstdint>

class IDBenvironment;
class IDBTable;

class CDBTable {
public:
    CDBTable() noexcept = default;
    // Bound to `table` of `env` when the environment is given.
    CDBTable(IDBenvironment* env, IDBTable* table);
    CDBTable(const CDBTable& other);
    CDBTable& operator=(const CDBTable& other);
    virtual ~CDBTable();

    bool IsOpen() const;
    const char* GetName() const;
    const char* GetFilter() const;
    bool AppendBlank();
    bool Delete();
    bool Eof() const;
    bool Next();
    bool BeginEdit();
    bool EndEdit();
    bool WriteInt(const char* field, int32_t value);
    bool WriteString(const char* field, const char* text);
    bool WriteBool(const char* field, bool value);
    bool ReadBool(const char* field, bool& out);
    bool ReadInt(const char* field, int32_t& out);
    // The character field without trailing blanks, into a buffer of `size` bytes; false when it
    // does not fit. The array form takes the size from the array.
    bool ReadString(const char* field, char* buffer, size_t size);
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
    IDBenvironment* GetEnvironment() const { return m_env; }
    IDBTable* GetTable() const { return m_table; }
    void ClearEnvironment() { m_env = nullptr; }

private:
    // The table to work on, or null when the handle is not open.
    IDBTable* Target() const;

    IDBenvironment* m_env = nullptr;
    IDBTable* m_table = nullptr;
};
