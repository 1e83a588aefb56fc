/*
 * Hands each handle this environment, which keeps the books on it.
 */
#include "KyDbf/IDBenvironment.h"

CDBTable IDBenvironment::MakeHandle(IDBTable* table) {
    if (!table) return CDBTable();
    return CDBTable(this, table);
}
