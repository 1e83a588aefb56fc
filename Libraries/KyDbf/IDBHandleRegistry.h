#pragma once
// The books an environment keeps of the handles bound to its tables: what a handle (CDBTable) asks
// of the environment that made it, without knowing the environment that opens tables and makes
// handles.
class CDBTable;
class IDBTable;

class IDBHandleRegistry {
public:
    // The table to use for a handle's table: the table itself, in every environment (handles rely
    // on it and work on their table directly).
    virtual IDBTable* Resolve(IDBTable* table) = 0;
    // Registers and unregisters a handle with its table; Release also unbinds the handle.
    virtual void AddRef(CDBTable* handle, IDBTable* table) = 0;
    virtual void Release(CDBTable* handle, IDBTable* table) = 0;

protected:
    ~IDBHandleRegistry() = default;
};
