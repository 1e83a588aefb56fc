/*
 * Builds the text of database and linking errors and throws it as a KyDbException. The specific
 * routines replace null strings with empty ones, turn identifiers into text and pass everything to
 * ThrowDbFormatted, which formats the message and throws. Control never returns to the caller, so
 * a routine can end a failed check without a return statement after it.
 */
#include "GlobalData/KyDbException.h"

#include "KyBase/KyStrUtil.h"
#include "KyDbf/CDBTable.h"
#include "KyDbf/IDBenvironment.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Passing null to a %s conversion is undefined behaviour, so the routines below wrap their string
// arguments in this.
const char* Text(const char* s) {
    return s ? s : "";
}

} // namespace

KyDbException::KyDbException(const char* text) : m_message(Text(text)) {}

KyDbException::~KyDbException() = default;

const char* KyDbException::what() const {
    // The pointer belongs to m_message, so it is valid only while the exception object lives.
    return m_message.c_str();
}

void ThrowDbFormatted(const char* format, ...) {
    // Measured first, then formatted into a buffer of exactly that size.
    va_list args;
    va_start(args, format);
    const b_s message = FormatArgs(format, args);
    // va_end has to run before the throw, since nothing after the throw is reached.
    va_end(args);
    throw KyDbException(message.c_str());
}

void ThrowGenericException(const char* text) {
    if (!text || !*text) throw KyDbException("DB: Unknown error");
    // The text goes in as an argument, not as the format, so a percent sign in it, as in "50%
    // read", is printed as it stands.
    ThrowDbFormatted("%s", text);
}

void ThrowDbFileError(const char* file) {
    ThrowDbFormatted("DB: Error with file '%s'", Text(file));
}

void ThrowDbOpenError(const char* path, IDBenvironment* env) {
    // With a null environment the message simply ends after the colon and space.
    ThrowDbFormatted("DB: Error opening '%s': %s", Text(path), env ? Text(env->ErrorText()) : "");
}

void ThrowDbMissing(const char* file, const char* name) {
    // The parameters come file first, but the message names the missing entry first: ("a.dbf",
    // "GOLD") gives "DB: Missing 'GOLD' from 'a.dbf'".
    ThrowDbFormatted("DB: Missing '%s' from '%s'", Text(name), Text(file));
}

void ThrowDbInvalidValue(const char* text, const char* table) {
    ThrowDbFormatted("DB: Error invalid value '%s' in table '%s'", Text(text), Text(table));
}

void ThrowDbFieldReadError(const char* field, const CDBTable& table) {
    ThrowDbFormatted("DB: Error reading field '%s' in table '%s' \n %s", Text(field), Text(table.GetName()),
                     Text(table.GetErrorText()));
}

void ThrowDbInvalidFieldValue(const char* text, const char* field, const CDBTable& table) {
    ThrowDbFormatted("DB: Invalid value '%s' in field '%s'.\n    Table is '%s'\n    Query is '%s'",
                     Text(text), Text(field), Text(table.GetName()), Text(table.GetFilter()));
}

void ThrowDbInvalidFieldInt(int32_t value, const char* field, const CDBTable& table) {
    ThrowDbFormatted("DB: Invalid value '%d' in field '%s' in table '%s'\n    Query is '%s'", value,
                     Text(field), Text(table.GetName()), Text(table.GetFilter()));
}

void ThrowDbValueOutOfBound(int32_t value, int32_t min, int32_t max, const char* field, const char* table) {
    // %+d prints the sign of both bounds: value 0 with limits 1 and 150 shows '0' and [+1:+150].
    ThrowDbFormatted("DB: Value '%d' from '%s' is out of bound [%+d:%+d]. Table '%s'", value, Text(field),
                     min, max, Text(table));
}

void ThrowDbLookupError(const char* table, const char* field, int32_t value) {
    ThrowDbFormatted("DB: Error finding lookup '%d'. field '%s', table '%s'", value, Text(field),
                     Text(table));
}

void ThrowDbDuplicateRecord(const char* table, const CNorvastID& id) {
    char text[CNorvastID::kTextSize];
    ThrowDbFormatted("DB: Error duplicate record. id '%s', table '%s'", id.ToString(text), Text(table));
}

void ThrowDbDuplicateRecordNumber(const char* table, int32_t number) {
    ThrowDbFormatted("DB: Error duplicate record. id '%d', table '%s'", number, Text(table));
}

void ThrowDbInvalidSubclass(const char* table, const CNorvastID& id) {
    char text[CNorvastID::kTextSize];
    ThrowDbFormatted("DB: Error invalid subclass. id '%s', table '%s'", id.ToString(text), Text(table));
}

void ThrowDbInvalidParent(const char* tableName, const CNorvastID& id) {
    char text[CNorvastID::kTextSize];
    ThrowDbFormatted("DB: Error invalid parent. id '%s', table '%s'", id.ToString(text), Text(tableName));
}

void ThrowGlobalLinkError(const CNorvastID& id, const CNorvastID& target, const char* file) {
    // Both identifiers are converted within one call, so each needs its own buffer; with a shared
    // one, the second text would overwrite the first.
    char a[CNorvastID::kTextSize];
    char b[CNorvastID::kTextSize];
    ThrowDbFormatted("GLOBAL: Error linking '%s' to '%s' in file '%s'", id.ToString(a), target.ToString(b),
                     Text(file));
}
