#pragma once
// A text identifier bound to its text table (not owned). Names and descriptions of global records
// are held this way; the text is the table's text, or the empty text while unbound.
#include "GlobalData/CNorvastID.h"

class CDBTable;
class CTextTable;

class CTextRef {
public:
    // Unbound, with the invalid identifier.
    CTextRef() = default;
    CTextRef(const CTextTable* table, const CNorvastID& id) : m_table(table), m_id(id) {}

    // Unbinds the table; the identifier stays.
    void Clear() { m_table = nullptr; }
    const char* GetText() const;
    const CNorvastID& GetId() const { return m_id; }
    const CTextTable* GetTable() const { return m_table; }

private:
    const CTextTable* m_table = nullptr;
    CNorvastID m_id = g_invalidNorvastId;
};

// Reads a text identifier field of a global record; the identifier must exist in `texts`, else
// "DB: Error missing requested text '%s', field '%s', table '%s'" is thrown.
void DbReadTextRef(CTextRef& out, CDBTable& table, const char* field, const CTextTable* texts);
