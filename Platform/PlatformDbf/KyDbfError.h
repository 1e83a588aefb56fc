#pragma once
// Error codes of the dBASE table engine. The numbers and texts are stable: callers show the texts
// and may store the numbers. Every failure is negative, success is 0.
#include <cstdint>

namespace ky {

enum class DbfError : int32_t {
    None = 0,
    FileNotFound = -10,
    OpenFailed = -11,
    FileExists = -12,
    ReadFailed = -20,
    WriteFailed = -21,
    ReadOnly = -22,
    Locked = -23,
    TableFull = -24,
    NotDbf = -30,
    BadVersion = -31,
    BadHeader = -32,
    BadField = -33,
    Truncated = -34,
    UnknownField = -40,
    FieldType = -41,
    ValueTooLong = -42,
    BadNumber = -43,
    BadFilter = -50,
    FilterField = -51,
    NotOpen = -60,
    NoRecord = -61,
};

// The stable text of a code; codes outside the list give "unknown error".
const char* DbfErrorText(DbfError code);
// The text of DbfError::None, for callers that report success on every read.
inline constexpr const char kDbfNoErrorText[] = "no error";

} // namespace ky
