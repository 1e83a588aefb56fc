#pragma once
// The names of a unit type's own sounds, made from the text of its identifier, and the reader of a
// sound-name field of a dBASE table.
#include "GlobalData/CNorvastID.h"
#include "KyBase/b_s.h"

#include <cstdint>

class CDBTable;

// Identifier + "ACK" + a variant drawn with RandomModulo(100): "1" for 0..24, "2" for 25..49, "3"
// for 50..99.
b_s UnitAckSoundName(const CNorvastID& unitType);
// The same with the draw given (0..99).
b_s UnitAckSoundNameFor(const CNorvastID& unitType, uint32_t draw);
// Identifier + "ATTK".
b_s UnitAttackSoundName(const CNorvastID& unitType);
// Identifier + "IDLE" + "1" when RandomModulo(100) is below 50, else "2".
b_s UnitIdleSoundName(const CNorvastID& unitType);
b_s UnitIdleSoundNameFor(const CNorvastID& unitType, uint32_t draw);
// Identifier + "KILL".
b_s UnitDeathSoundName(const CNorvastID& unitType);

// Reads a character field as a sound name: at most its first 8 characters, upper-cased, each an
// upper-case letter or a digit. A missing field throws the table's field-read error, an invalid
// name the invalid-value error with the name.
void DbReadSoundName(char (&out)[9], CDBTable& table, const char* field);
