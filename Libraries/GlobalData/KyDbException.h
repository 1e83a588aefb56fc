#pragma once
// The one exception of dBASE reading and global-data loading, and the routines that format its
// messages. Each routine formats its whole message, whatever its length (long paths and texts are
// never cut), and throws. Table names are the names under which the dBASE layer opened the tables.
#include "GlobalData/CNorvastID.h"
#include "KyBase/b_s.h"
#include "KyBase/os_exception.h"

#include <cstdint>

class CDBTable;
class IDBenvironment;

class KyDbException : public os_exception {
public:
    // A null text becomes the empty text.
    explicit KyDbException(const char* text);
    ~KyDbException() override;
    // The message text.
    const char* what() const override;

private:
    b_s m_message;
};

// Formats like printf and throws the result.
[[noreturn]] void ThrowDbFormatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The text itself; a null or empty text gives "DB: Unknown error".
[[noreturn]] void ThrowGenericException(const char* text);
// "DB: Error with file '%s'"
[[noreturn]] void ThrowDbFileError(const char* file);
// "DB: Error opening '%s': %s" with the environment's error text.
[[noreturn]] void ThrowDbOpenError(const char* path, IDBenvironment* env);
// "DB: Missing '%s' from '%s'": the missing name, then the file.
[[noreturn]] void ThrowDbMissing(const char* file, const char* name);
// "DB: Error invalid value '%s' in table '%s'"
[[noreturn]] void ThrowDbInvalidValue(const char* text, const char* table);
// "DB: Error reading field '%s' in table '%s' \n %s" with the table's last error text.
[[noreturn]] void ThrowDbFieldReadError(const char* field, const CDBTable& table);
// "DB: Invalid value '%s' in field '%s'.\n    Table is '%s'\n    Query is '%s'"
[[noreturn]] void ThrowDbInvalidFieldValue(const char* text, const char* field, const CDBTable& table);
// "DB: Invalid value '%d' in field '%s' in table '%s'\n    Query is '%s'"
[[noreturn]] void ThrowDbInvalidFieldInt(int32_t value, const char* field, const CDBTable& table);
// "DB: Value '%d' from '%s' is out of bound [%+d:%+d]. Table '%s'"
[[noreturn]] void ThrowDbValueOutOfBound(int32_t value, int32_t min, int32_t max, const char* field,
                                         const char* table);
// "DB: Error finding lookup '%d'. field '%s', table '%s'"
[[noreturn]] void ThrowDbLookupError(const char* table, const char* field, int32_t value);
// "DB: Error duplicate record. id '%s', table '%s'"
[[noreturn]] void ThrowDbDuplicateRecord(const char* table, const CNorvastID& id);
// "DB: Error duplicate record. id '%d', table '%s'"
[[noreturn]] void ThrowDbDuplicateRecordNumber(const char* table, int32_t number);
// "DB: Error invalid subclass. id '%s', table '%s'"
[[noreturn]] void ThrowDbInvalidSubclass(const char* table, const CNorvastID& id);
// "DB: Error invalid parent. id '%s', table '%s'"
[[noreturn]] void ThrowDbInvalidParent(const char* tableName, const CNorvastID& id);
// "GLOBAL: Error linking '%s' to '%s' in file '%s'": the record, the unresolved identifier, the file.
[[noreturn]] void ThrowGlobalLinkError(const CNorvastID& id, const CNorvastID& target, const char* file);
