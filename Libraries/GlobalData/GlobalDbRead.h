#pragma once
// Opening a table of the Globals folder and the typed field readers of global records. Every
// failure throws a KyDbException with the message of its check.
#include "GlobalData/CNorvastID.h"
#include "KyBase/b_s.h"
#include "KyDbf/CDBTable.h"

#include <climits>
#include <cstdint>

class IDBenvironment;

// The path of a file in a folder: one separator between them, none added when the folder is empty
// or already ends with one.
b_s GlobalDbPath(const char* folder, const char* file);

// Opens `file` in `folder` with a filter (an empty or null filter selects every record). A table
// that does not open throws "DB: Error opening '%s': %s" with the path and the environment's text.
CDBTable OpenGlobalDbTable(IDBenvironment* env, const char* folder, const char* file, const char* filter);

// A numeric field whose value must lie in min..max.
void DbReadInt(int32_t& out, CDBTable& table, const char* field, int32_t min = INT32_MIN,
               int32_t max = INT32_MAX);
void DbReadBool(bool& out, CDBTable& table, const char* field);
// A character field holding an identifier; G000000000 gives the empty identifier and is accepted,
// a text that does not parse is refused.
void DbReadId(CNorvastID& out, CDBTable& table, const char* field);
void DbReadIntPair(int32_t& a, int32_t& b, CDBTable& table, const char* fieldA, const char* fieldB);
// A character field of at most 8 characters, stored upper-cased.
void DbReadShortName(char (&out)[9], CDBTable& table, const char* field);
