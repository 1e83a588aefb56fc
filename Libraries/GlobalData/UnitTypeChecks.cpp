/*
 * Gathers the checks that unit types run on a row, so that they fail with the same wording. Each
 * check returns quietly on a good value and throws on a bad one, which ends the construction of
 * the type that called it.
 */
#include "GlobalData/UnitTypeChecks.h"

#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/KyDbException.h"

const char* const kUnitErrorMissingPrevious = "DB Unit: Error missing previous for unit '%s', table '%s'";
const char* const kUnitErrorInvalidPrevious = "DB Unit: Error invalid previous for unit '%s', table '%s'";

void ThrowUnitError(const char* format, const CNorvastID& unit) {
    char text[CNorvastID::kTextSize];
    // The arguments go in as unit, then table, so a format passed here must hold exactly two %s in
    // that order.
    ThrowDbFormatted(format, unit.ToString(text), kUnitTableName);
}

void CheckUnitRace(const IUsSoldier& soldier, const CNorvastID& unit) {
    if (soldier.GetRaceId().IsEmpty())
        ThrowUnitError("DB Unit: Error missing race for unit '%s', table '%s'", unit);
}

void ThrowUnitBranch(const LUnitBranch& branch, const CNorvastID& unit) {
    char text[CNorvastID::kTextSize];
    ThrowDbFormatted("DB Unit: Error invalid branch '%s' for unit '%s', table '%s'", branch.GetText(),
                     unit.ToString(text), kUnitTableName);
}

void CheckUnitLevel(int32_t level, int32_t min, int32_t max, const CNorvastID& unit) {
    if (level >= min && level <= max) return;
    char text[CNorvastID::kTextSize];
    ThrowDbFormatted("DB Unit: Error invalid level '%d' for unit '%s', table '%s'", level,
                     unit.ToString(text), kUnitTableName);
}

int32_t ReadUnitInt(CDBTable& table, const char* field, int32_t min, int32_t max) {
    int32_t value = 0;
    DbReadInt(value, table, field);
    // Both bounds are allowed values: with a minimum of 1, 1 passes and 0 throws.
    if (value < min || value > max) ThrowDbInvalidFieldInt(value, field, table);
    return value;
}
