#pragma once
// A dBASE environment: opens tables by file name with a filter expression and keeps the books of
// the handles bound to them. Opening never throws; a failed open gives an unbound handle and
// ErrorText tells why.
#include "KyDbf/CDBTable.h"
#include "KyDbf/IDBHandleRegistry.h"

class IDBTable;

class IDBenvironment : public IDBHandleRegistry {
public:
    virtual ~IDBenvironment() = default;

    // Opens `name` (the path as the data gives it) restricted to the records `filter` selects; the
    // handle stands on the first of them. The int carries nothing.
    virtual CDBTable OpenTable(const char* name, const char* filter, int unused = 0) = 0;
    // The filter that selects every record: ".T.".
    virtual const char* TrueLiteral() = 0;
    // The text of the last open's outcome.
    virtual const char* ErrorText() = 0;
    // A handle bound to this environment and `table`, unbound for a null table.
    virtual CDBTable MakeHandle(IDBTable* table);
};
