/*
 * Carries values and lists of scenario objects between memory and a stream, one routine serving
 * both directions. Several value helpers load a temporary from the held value when writing, let
 * the stream's typed operation send or fill it, check it and store it back. List lengths travel
 * either through the environment's count stream or as a field of the owner's record. Bad
 * parameters and bad data leave by exception, so callers get no status to test.
 */
#include "ScenLib/StreamFieldHelpers.h"

#include "GlobalData/CCurrency.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/CNorvastID.h"
#include "GlobalData/CUnitGenerator.h"
#include "GlobalData/CUnitTypeTable.h"
#include "GlobalData/IUsUnit.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/StreamOpener.h"

#include <cstring>

namespace {

// The buffer a text is read into: room for more than the 256 characters a field may hold.
constexpr int32_t kReadBuffer = 260;

// Copies the bytes back in both directions, so writing narrows the held members too: a width of
// 300 goes out as 44 (300 - 256) and is 44 afterwards.
void StreamBytePair(INorvastStream& stream, const char* first, const char* second, int32_t& a, int32_t& b) {
    uint8_t x = stream.IsWriting() ? static_cast<uint8_t>(a) : 0;
    uint8_t y = stream.IsWriting() ? static_cast<uint8_t>(b) : 0;
    stream.StreamByte(first, &x);
    stream.StreamByte(second, &y);
    a = x;
    b = y;
}

} // namespace

void StreamString(INorvastStream& stream, const char* name, b_s* value) {
    if (!value) ThrowScenarioFieldError(name, "StreamString: param");
    if (value->length() >= kStreamStringBuffer) ThrowScenarioFieldError(name, "StreamString: param size");
    if (stream.IsReading()) {
        value->clear();
        char buffer[kReadBuffer] = {};
        stream.StreamString(name, buffer, kReadBuffer);
        *value = buffer;
        return;
    }
    char buffer[kStreamStringBuffer] = {};
    // The length check leaves at least one byte of the zero-filled buffer untouched, so the text
    // ends in a zero although its terminator is not copied.
    std::memcpy(buffer, value->c_str(), value->size());
    stream.StreamString(name, buffer, kStreamStringBuffer);
}

void StreamLimit(INorvastStream& stream, const char* name, int32_t* value, int32_t low, int32_t high) {
    if (high < low || !value) ThrowScenarioFieldError(name, "StreamLimit: param");
    stream.StreamInt(name, value);
    // Both ends are allowed: with 1..99, 99 passes and 100 throws. The caller's variable is not
    // restored when this throws.
    if (*value < low || *value > high) ThrowValueOutOfBound(name, *value, low, high);
}

// Writing splits the type into base and level; reading asks the generator for the id that the pair
// stands for and has that type generated before looking it up. The base and the level must be
// streamed in this order in both directions.
IUsUnit* StreamUnitLevel(INorvastStream& stream, CNorvastID* unitType, const char* typeName,
                         const char* levelName) {
    if (!unitType) ThrowScenarioFieldError(typeName, "StreamUnitLevel: param");
    const CGlobalData* globals = GlobalDataGet();
    const IUnitGenerator* generator = globals ? globals->GetUnitGenerator() : nullptr;
    const CUnitTypeTable* units = globals ? globals->GetUnits() : nullptr;
    char text[CNorvastID::kTextSize];

    CNorvastID base;
    int32_t level = 0;
    IUsUnit* type = nullptr;
    // An empty type skips this block and is written as an empty base with level 0. A type that is
    // not a soldier also gets level 0.
    if (stream.IsWriting() && !unitType->IsEmpty()) {
        base = generator ? generator->GetBaseUnitType(*unitType) : CNorvastID();
        type = units ? units->Find(*unitType) : nullptr;
        const IUsSoldier* soldier = QueryIUsSoldier(type);
        level = soldier ? soldier->GetLevel() : 0;
        // A type the generator cannot trace to a base would be written as none and lost.
        if (base.IsEmpty())
            ThrowScenarioFormatted("NorUnit: Invalid unit type '%s'", unitType->ToString(text));
    }
    stream.StreamId(typeName, &base);
    stream.StreamInt(levelName, &level);
    if (stream.IsReading()) {
        // A stored type the units table does not know is an error, not a unit without a type.
        IUsUnit* baseType = base.IsEmpty() || !units ? nullptr : units->Find(base);
        if (!base.IsEmpty() && !baseType)
            ThrowScenarioFormatted("NorUnit: Invalid unit type '%s'", base.ToString(text));
        *unitType = CNorvastID();
        if (!base.IsEmpty()) {
            *unitType = generator ? generator->GetGeneratedUnitId(base, level) : CNorvastID();
            // At the stored type's own level the unit has that type, found above: it exists, so
            // there is nothing to generate and no need to look it up again.
            if (*unitType == base) return baseType;
            // A non-empty id can only have come from the generator, so the pointer needs no second
            // null test here.
            if (!unitType->IsEmpty()) generator->GenerateUnitType(*unitType);
            // From here `base` holds the generated id, so the look-up below checks that generation
            // really put the type into the units table.
            base = *unitType;
        }
    }
    if (base.IsEmpty()) return type;
    IUsUnit* found = units ? units->Find(base) : nullptr;
    if (!found) ThrowScenarioFormatted("NorUnit: Invalid unit type '%s'", base.ToString(text));
    // When writing, `found` is the base type, while the caller needs the unit's own, possibly
    // generated, type.
    return stream.IsReading() ? found : type;
}

void StreamSize(INorvastStream& stream, const char* widthName, const char* heightName, CScenSize* size) {
    if (!size) ThrowScenarioFieldError(widthName, "StreamSize: param");
    StreamBytePair(stream, widthName, heightName, size->width, size->height);
}

void StreamPoint(INorvastStream& stream, const char* xName, const char* yName, CKyPoint* point) {
    if (!point) ThrowScenarioFieldError(xName, "StreamPoint: param");
    StreamBytePair(stream, xName, yName, point->x, point->y);
}

void StreamPercent(INorvastStream& stream, const char* name, CPercent* value) {
    if (!value) ThrowScenarioFieldError(name, "StreamPercent: param");
    int32_t v = stream.IsWriting() ? value->Get() : 0;
    stream.StreamInt(name, &v);
    if (!CPercent::IsValidValue(v)) ThrowInvalidIntValue(name, v);
    // Reached only with a valid number, so a bad one read from the stream leaves the held
    // percentage as it was.
    value->Set(v);
}

// A stream without an environment counts as not recording.
bool IsRecordingSchema(const INorvastStream& stream) {
    return stream.GetEnv() && stream.GetEnv()->IsRecordingSchema();
}

void StreamTurn(INorvastStream& stream, const char* name, TurnValue* value) {
    if (!value) ThrowScenarioFieldError(name, "StreamTurn: param");
    int32_t v = stream.IsWriting() ? value->Get() : 0;
    stream.StreamInt(name, &v);
    if (!TurnValue::IsValidTurnValue(v)) ThrowInvalidIntValue(name, v);
    value->Set(v);
}

// `count` works both ways: the caller sets it to the list's size before writing and finds the
// stored number in it after reading.
void StreamListCount(INorvastStreamEnv* env, int32_t type, const CNorvastID& owner, int32_t* count) {
    INorvastStreamCount* counts = env ? env->GetCountStream() : nullptr;
    if (!counts) ThrowInvalidStream("");
    counts->StreamCount(type, owner, count);
}

int32_t StreamRecordListLength(INorvastStream& stream, const char* field, size_t held) {
    int32_t count = static_cast<int32_t>(held);
    stream.StreamInt(field, &count);
    if (count < 0) ThrowInvalidIntValue(field, count);
    return count;
}

void StreamListLength(INorvastStreamEnv* env, int32_t type, const CNorvastID& owner, int32_t* count) {
    StreamListCount(env, type, owner, count);
    // `env` needs no null test: StreamListCount has already thrown if it was null.
    if (env->IsReading() && *count < 0) {
        char text[CNorvastID::kTextSize];
        ThrowScenarioFieldError(owner.ToString(text), "Invalid count");
    }
}

void StreamVisiterSet(INorvastStreamEnv* env, const char* stream, const char* ownerField, int32_t countType,
                      const CNorvastID& owner, KySet<CNorvastID>& visiters) {
    StreamOpener opener(env, stream, CStreamKeys());
    if (opener.HasFailed()) ThrowInvalidStream("");
    INorvastStream& v = *opener;
    int32_t count = static_cast<int32_t>(visiters.size());
    StreamListLength(env, countType, owner, &count);
    if (v.IsWriting()) {
        for (const CNorvastID& player : visiters) {
            v.BegRecord();
            // StreamId takes a pointer it may write through, so the const owner and the set's
            // element are passed as local copies.
            CNorvastID stored = owner;
            CNorvastID visiter = player;
            v.StreamId(ownerField, &stored);
            v.StreamId("VISITER", &visiter);
            v.EndRecord();
        }
    } else {
        KySet<CNorvastID> read;
        for (int32_t i = 0; i < count; ++i) {
            v.BegRecord();
            CNorvastID stored;
            CNorvastID visiter;
            v.StreamId(ownerField, &stored);
            v.StreamId("VISITER", &visiter);
            v.EndRecord();
            // The owner id read with each record is dropped without comparison. A repeated visiter
            // merges, so three records with two equal players give a set of two.
            read.insert(visiter);
        }
        // Replaced only after the last record was read, so an exception on the way leaves the old
        // set whole.
        visiters = std::move(read);
    }
    // Closing here lets a failure reach the caller as an exception; the destructor would only add
    // it to the environment's errors.
    opener.Close();
}
