#pragma once
// A dBASE environment: opens tables by file name with a filter expression and keeps the books of
// the handles bound to them. Opening never throws; a failed open gives an unbound handle and
// ErrorText tells why.
#include "KyDbf/CDBTable.h"

class IDBTable;

class IDBenvironment {
public:
    virtual ~IDBenvironment() = default;

    // Opens `name` (the path as the data gives it) restricted to the records `filter` selects; the
    // handle stands on the first of them. The int carries nothing.
    virtual CDBTable OpenTable(const char* name, const char* filter, int unused = 0) = 0;
    // The filter that selects every record: ".T.".
    virtual const char* TrueLiteral() = 0;
    // The text of the last open's outcome.
    virtual const char* ErrorText() = 0;
    // The table to use for a handle's table: the table itself, in every environment (handles rely
    // on it and work on their table directly).
    virtual IDBTable* Resolve(IDBTable* table) = 0;
    // Registers and unregisters a handle with its table; Release also unbinds the handle.
    virtual void AddRef(CDBTable* handle, IDBTable* table) = 0;
    virtual void Release(CDBTable* handle, IDBTable* table) = 0;
    // A handle bound to this environment and `table`, unbound for a null table.
    virtual CDBTable MakeHandle(IDBTable* table);
};
