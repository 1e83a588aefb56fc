#pragma once
// The field helpers that object stream routines share. Each works in both directions through the
// stream's own operations; a range check runs after the value was transferred, so a bad value has
// been written, or read into the target or a temporary, when it throws.
#include "KyBase/KyGeometry.h"
#include "KyBase/KySet.h"
#include "KyBase/b_s.h"

#include <cstddef>
#include <cstdint>

class CNorvastID;
class CPercent;
class INorvastStream;
class INorvastStreamEnv;
class IUsUnit;
class TurnValue;

// A width and a height, streamed as two bytes.
struct CScenSize {
    int32_t width = 0;
    int32_t height = 0;
};

// True while the schema recorder streams (INorvastStreamEnv::IsRecordingSchema): its sample values
// need no global data, so the checks against it skip them.
bool IsRecordingSchema(const INorvastStream& stream);
// A text of at most 256 characters. A held text of 257 or more fails with "StreamString: param
// size" in both directions.
void StreamString(INorvastStream& stream, const char* name, b_s* value);
// An integer that must lie within low..high.
void StreamLimit(INorvastStream& stream, const char* name, int32_t* value, int32_t low, int32_t high);
// A unit type as its base type and its level, so that generated types travel as what makes them.
// Returns the units table's type of *unitType after the transfer (null when *unitType is empty), so
// that a caller needs no look-up of its own.
IUsUnit* StreamUnitLevel(INorvastStream& stream, CNorvastID* unitType, const char* typeName,
                         const char* levelName);
// Two bytes; writing keeps the low 8 bits of each member, reading gives 0..255.
void StreamSize(INorvastStream& stream, const char* widthName, const char* heightName, CScenSize* size);
void StreamPoint(INorvastStream& stream, const char* xName, const char* yName, CKyPoint* point);
// A percentage within -100..100.
void StreamPercent(INorvastStream& stream, const char* name, CPercent* value);
// A turn: -1 or 0..999.
void StreamTurn(INorvastStream& stream, const char* name, TurnValue* value);
// A list's length kept as an integer field of its owner's record: writing gives `held`; a number
// read below zero is a broken list and fails with the invalid-value message of the field.
int32_t StreamRecordListLength(INorvastStream& stream, const char* field, size_t held);
// The length of an owner's list through the environment's count stream; an environment without a
// count stream is an invalid stream.
void StreamListCount(INorvastStreamEnv* env, int32_t type, const CNorvastID& owner, int32_t* count);
// The number of entries of an owner's list, as StreamListCount; a number read below zero is a broken
// list, not an empty one (read as empty, the entries stored after it would be lost at the next save),
// and fails with "Scenario: '<owner>' Invalid count".
void StreamListLength(INorvastStreamEnv* env, int32_t type, const CNorvastID& owner, int32_t* count);

// The players who visited an object: in the named stream one record per player, the owner's id in
// `ownerField` and the player in "VISITER", counted as `countType` under the owner. Reading replaces
// the set; the set grows as records come, so a count from the data allocates nothing by itself.
void StreamVisiterSet(INorvastStreamEnv* env, const char* stream, const char* ownerField, int32_t countType,
                      const CNorvastID& owner, KySet<CNorvastID>& visiters);
