/*
 * Builds sound names by joining a unit type's identifier text to a fixed ending, and reads checked
 * sound names from a table. Where variants exist, one function draws a number and another maps it
 * to the ending, so a given draw yields a repeatable name.
 */
#include "ImgLib/UnitSoundNames.h"

#include "GlobalData/KyDbException.h"
#include "KyBase/KyRandom.h"
#include "KyBase/KyStrUtil.h"
#include "KyDbf/CDBTable.h"

namespace {

b_s UnitSoundNameOf(const CNorvastID& unitType, const char* suffix) {
    b_s name = unitType.ToString();
    name += suffix;
    return name;
}

} // namespace

b_s UnitAckSoundNameFor(const CNorvastID& unitType, uint32_t draw) {
    return UnitSoundNameOf(unitType, draw <= 24 ? "ACK1" : draw <= 49 ? "ACK2" : "ACK3");
}

b_s UnitAckSoundName(const CNorvastID& unitType) {
    return UnitAckSoundNameFor(unitType, RandomModulo(100));
}

b_s UnitAttackSoundName(const CNorvastID& unitType) {
    return UnitSoundNameOf(unitType, "ATTK");
}

b_s UnitIdleSoundNameFor(const CNorvastID& unitType, uint32_t draw) {
    return UnitSoundNameOf(unitType, draw < 50 ? "IDLE1" : "IDLE2");
}

b_s UnitIdleSoundName(const CNorvastID& unitType) {
    return UnitIdleSoundNameFor(unitType, RandomModulo(100));
}

b_s UnitDeathSoundName(const CNorvastID& unitType) {
    return UnitSoundNameOf(unitType, "KILL");
}

void DbReadSoundName(char (&out)[9], CDBTable& table, const char* field) {
    b_s text;
    if (!table.ReadString(field, text)) ThrowDbFieldReadError(field, table);
    char name[9];
    StrCopyN(name, text.c_str(), sizeof name);
    // Upper-casing comes before the check, so lower-case letters in the table are accepted. An
    // empty name passes the loop as well.
    StrUpper(name);
    for (const char* c = name; *c; ++c)
        if (!((*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')))
            ThrowDbInvalidFieldValue(name, field, table);
    // Copied only after the check, so an invalid name leaves the caller's buffer as it was.
    StrCopyN(out, name, sizeof out);
}
