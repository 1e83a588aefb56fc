#pragma once
// The loader of the units table (slot 37): builds one unit type per row of "GUnits.dbf", of the
// class its unit category names. Apart from the table, which the unit types look up while they
// link and so must not know them.
#include "GlobalData/CUnitTypeTable.h"

#include <memory>

class CDBTable;
class CGlobalData;
class IDBenvironment;
struct CUnitSubTables;

// Builds the type of the current "GUnits.dbf" row by its UNIT_CAT: a value without a row in
// "LUnitC.dbf" throws the lookup message; a category that is none of the six unit categories throws
// "DB: Invalid value '%d' in field '%s' in table '%s'\n    Query is '%s'" for UNIT_CAT.
std::unique_ptr<IUsUnit> CreateUnitType(CDBTable& table, const CUnitSubTables& subTables,
                                        const CGlobalData& holder);

// Loader of slot 37: loads the four companion tables, then one type per row of "GUnits.dbf";
// throws a KyDbException at the first bad row.
std::unique_ptr<CUnitTypeTable> LoadUnitTypes(const char* folder, IDBenvironment* env,
                                              const CGlobalData& holder);
