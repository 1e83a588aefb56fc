/*
 * Builds the path of a table file, opens it through the dBASE environment and turns its fields
 * into checked values. The path is built once per opening, so the file that is tried and the file
 * named in the error are the same. Each reader works on local variables and writes the caller's
 * output last, so a throw leaves the output as it was.
 */
#include "GlobalData/GlobalDbRead.h"

#include "GlobalData/KyDbException.h"
#include "KyBase/KyStrUtil.h"
#include "KyDbf/IDBenvironment.h"

#include <cstring>

b_s GlobalDbPath(const char* folder, const char* file) {
    b_s path(folder ? folder : "");
    // "Globals" and "GVars.dbf" give "Globals/GVars.dbf"; a folder ending in a backslash keeps it
    // and gets no slash.
    if (!path.empty() && path[path.size() - 1] != '/' && path[path.size() - 1] != '\\') path += '/';
    path += file ? file : "";
    return path;
}

CDBTable OpenGlobalDbTable(IDBenvironment* env, const char* folder, const char* file, const char* filter) {
    b_s path = GlobalDbPath(folder, file);
    // Checked before the next line, which asks the environment for its true literal.
    if (!env) ThrowDbOpenError(path.c_str(), nullptr);
    const char* where = filter && *filter ? filter : env->TrueLiteral();
    CDBTable table = env->OpenTable(path.c_str(), where, 0);
    if (!table.IsOpen()) ThrowDbOpenError(path.c_str(), env);
    return table;
}

void DbReadInt(int32_t& out, CDBTable& table, const char* field, int32_t min, int32_t max) {
    int32_t value = 0;
    if (!table.ReadInt(field, value)) ThrowDbFieldReadError(field, table);
    // Both bounds are allowed values: with 0..100, 100 passes and 101 throws.
    if (value < min || value > max) ThrowDbValueOutOfBound(value, min, max, field, table.GetName());
    out = value;
}

void DbReadBool(bool& out, CDBTable& table, const char* field) {
    bool value = false;
    if (!table.ReadBool(field, value)) ThrowDbFieldReadError(field, table);
    out = value;
}

void DbReadId(CNorvastID& out, CDBTable& table, const char* field) {
    b_s text;
    if (!table.ReadString(field, text)) ThrowDbFieldReadError(field, table);
    CNorvastID id = CNorvastID::FromString(text.c_str());
    if (id.IsInvalid()) ThrowDbInvalidFieldValue(text.c_str(), field, table);
    out = id;
}

void DbReadIntPair(int32_t& a, int32_t& b, CDBTable& table, const char* fieldA, const char* fieldB) {
    int32_t first = 0;
    int32_t second = 0;
    DbReadInt(first, table, fieldA);
    DbReadInt(second, table, fieldB);
    a = first;
    b = second;
}

void DbReadShortName(char (&out)[9], CDBTable& table, const char* field) {
    b_s text;
    if (!table.ReadString(field, text)) ThrowDbFieldReadError(field, table);
    // Eight characters and the terminating zero exactly fill the nine-byte buffer, so a longer
    // text is refused instead of being cut.
    if (text.size() > 8) ThrowDbInvalidFieldValue(text.c_str(), field, table);
    StrUpper(text);
    StrCopyN(out, text.c_str(), sizeof out);
}
