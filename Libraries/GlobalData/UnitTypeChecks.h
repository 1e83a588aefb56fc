#pragma once
// The row checks and link messages that the composed unit-type classes share. Every message names
// the unit by its identifier and the table as "GUnits.dbf".
#include "GlobalData/CNorvastID.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"

#include <cstdint>

class CDBTable;
class CGlobalData;
class IUsSoldier;

inline constexpr const char* kUnitTableName = "GUnits.dbf";

// Formats one of the "... for unit '%s', table '%s'" messages and throws it.
[[noreturn]] void ThrowUnitError(const char* format, const CNorvastID& unit);

// "DB Unit: Error missing race for unit '%s', table '%s'" when the race is empty.
void CheckUnitRace(const IUsSoldier& soldier, const CNorvastID& unit);
// "DB Unit: Error invalid branch '%s' for unit '%s', table '%s'" with the branch's text.
[[noreturn]] void ThrowUnitBranch(const LUnitBranch& branch, const CNorvastID& unit);
// "DB Unit: Error invalid level '%d' for unit '%s', table '%s'" outside min..max.
void CheckUnitLevel(int32_t level, int32_t min, int32_t max, const CNorvastID& unit);

// A numeric field read over the whole int range, then held to min..max with
// "DB: Invalid value '%d' in field '%s' in table '%s'\n    Query is '%s'".
int32_t ReadUnitInt(CDBTable& table, const char* field, int32_t min, int32_t max);

extern const char* const kUnitErrorMissingPrevious;
extern const char* const kUnitErrorInvalidPrevious;

// The IUsUnitExtension part of view V of a composed type, as Cast answers it.
template <class V, class T>
IUsUnitExtension* UnitViewOf(T* self) {
    return static_cast<IUsUnitExtension*>(static_cast<V*>(self));
}
