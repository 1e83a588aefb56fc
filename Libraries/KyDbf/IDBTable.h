#pragma once
// The table interface of the dBASE layer: a table walks its records in file order, skipping deleted
// records and those its filter rejects, and reads and writes fields by name. Texts answered by a
// table stay valid while the table lives. Nothing is thrown: every operation answers its success.
#include "KyBase/b_s.h"

#include <cstddef>
#include <cstdint>

class IDBTable {
public:
    virtual ~IDBTable() = default;

    // The name the table was opened with.
    virtual const char* GetName() = 0;
    // The filter expression's text; ".T." selects every record.
    virtual const char* GetFilter() = 0;
    virtual bool BeginEdit() = 0;
    virtual bool EndEdit() = 0;
    virtual bool AppendBlank() = 0;
    virtual bool Delete() = 0;
    virtual bool First() = 0;
    virtual bool Next() = 0;
    // Stands on the record of `number` (from 1) whatever the filter, after writing back a changed
    // record; it leaves edit mode. Next walks on from there through the records the filter selects.
    virtual bool Go(uint32_t number) = 0;
    // The current record's number from 1; 0 past the last record.
    virtual uint32_t RecordNumber() = 0;
    virtual bool LockAll() = 0;
    virtual bool Unlock() = 0;
    virtual bool NotBof() = 0;
    virtual bool Eof() = 0;
    virtual bool WriteString(const char* field, const char* text) = 0;
    virtual bool WriteBool(const char* field, bool value) = 0;
    virtual bool WriteFloat(const char* field, float value) = 0;
    virtual bool WriteInt(const char* field, int32_t value) = 0;
    // Whether the write of the same name would succeed, with its checks and its error text, changing
    // nothing of the record.
    virtual bool CanWriteString(const char* field, const char* text) = 0;
    virtual bool CanWriteBool(const char* field) = 0;
    virtual bool CanWriteInt(const char* field, int32_t value) = 0;
    // Copies the field without its trailing blanks into `buffer` of `size` bytes, zero-terminated.
    // A text that does not fit is not cut: the read fails and the buffer holds the empty text.
    virtual bool ReadString(const char* field, char* buffer, size_t size) = 0;
    virtual bool ReadBool(const char* field, bool& out) = 0;
    virtual bool ReadFloat(const char* field, float& out) = 0;
    virtual bool ReadInt(const char* field, int32_t& out) = 0;
    virtual bool IsEmpty(const char* field) = 0;
    // The text of the last operation's outcome.
    virtual const char* ErrorText() = 0;
    // ReadString into a string of any length.
    virtual bool ReadString(const char* field, b_s& out) = 0;
    // Holds the record writes to the table's file back in runs of consecutive records (true), or
    // lets them go (false): the last release writes what is held and answers whether that
    // succeeded. Meant for one whole operation, such as a save: while writes are held, another
    // program reading the file does not see them yet. A table that cannot hold answers false.
    virtual bool HoldWrites(bool) { return false; }
    // Asks for the table's file to be read in the background, for a table about to be walked and
    // rewritten whole (a save's): a walk soon after finds the records read. Changes nothing that
    // can be seen; a table that cannot read ahead does nothing.
    virtual void ReadAhead() {}
};
