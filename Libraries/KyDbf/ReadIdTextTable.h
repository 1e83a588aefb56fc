#pragma once
// Reads a table of (integer, text) rows, such as an enumeration table with its fields "ID" and
// "TEXT", refusing a table in which a value or a text occurs twice.
#include "KyBase/KyVector.h"
#include "KyBase/b_s.h"
#include "KyDbf/CDBTable.h"

#include <cstdint>

struct IdTextPair {
    int32_t value = 0;
    b_s text;
};
using IdTextPairList = KyVector<IdTextPair>;

// Reads from where the handle stands to the end of the table and appends the rows, in table order,
// to `out`. False when the handle is not open, a field does not read, or a value or a text
// (compared byte for byte) repeats; `out` then holds the rows read before the failing one.
bool ReadIdTextTable(IdTextPairList& out, CDBTable& table, const char* intField, const char* textField);
