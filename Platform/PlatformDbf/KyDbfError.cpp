/*
 * Turns a table error code into a short English text through a single switch that hands back
 * constant strings.
 */
#include "PlatformDbf/KyDbfError.h"

namespace ky {

// The literals live as long as the program, so a caller may keep the pointer and must not free or
// change the text.
const char* DbfErrorText(DbfError code) {
    switch (code) {
    case DbfError::None:
        return kDbfNoErrorText;
    case DbfError::FileNotFound:
        return "file not found";
    case DbfError::OpenFailed:
        return "cannot open file";
    case DbfError::FileExists:
        return "file already exists";
    case DbfError::ReadFailed:
        return "read error";
    case DbfError::WriteFailed:
        return "write error";
    case DbfError::ReadOnly:
        return "table is read-only";
    case DbfError::Locked:
        return "table is locked by another user";
    case DbfError::TableFull:
        return "table is full";
    case DbfError::NotDbf:
        return "not a dBASE table";
    case DbfError::BadVersion:
        return "unsupported dBASE version";
    case DbfError::BadHeader:
        return "damaged table header";
    case DbfError::BadField:
        return "bad field description";
    case DbfError::Truncated:
        return "table is shorter than its header says";
    case DbfError::UnknownField:
        return "unknown field";
    case DbfError::FieldType:
        return "wrong field type";
    case DbfError::ValueTooLong:
        return "value does not fit the field";
    case DbfError::BadNumber:
        return "field does not hold a number";
    case DbfError::BadFilter:
        return "bad filter expression";
    case DbfError::FilterField:
        return "filter names an unknown or non-character field";
    case DbfError::NotOpen:
        return "table is not open";
    case DbfError::NoRecord:
        return "no current record";
    }
    // Reached only by a value outside the listed cases, such as a number cast to DbfError. With no
    // default label, a compiler that warns about unhandled enumerators can point at a code added
    // without a text.
    return "unknown error";
}

} // namespace ky
