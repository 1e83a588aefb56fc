#pragma once
// An enumeration field of a scenario object, carried as one byte: the constant's value on writing,
// the table's constant of that value on reading.
#include "GlobalData/CEnumConstant.h"
#include "GlobalData/CGlobalData.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/StreamFieldHelpers.h"

#include <cstdint>

// Reading a byte that has no row in `table` throws "StreamLookup: Invalid lookup %s: %d" (field name,
// byte) and keeps the constant. Writing a constant that is unresolved or whose value does not fit
// a byte throws the same message with the value, before anything is written: such a value could
// never be read back. The schema recorder takes any constant: it keeps no value.
template <class L>
void StreamLookup(INorvastStream& stream, const char* name, L& constant, const CEnumConstantTable<L>* table) {
    if (stream.IsWriting()) {
        const int32_t value = constant.GetValue();
        if (!IsRecordingSchema(stream) && (!constant.IsResolved() || value < 0 || value > 255))
            ThrowScenarioFormatted("StreamLookup: Invalid lookup %s: %d", name ? name : "", value);
        uint8_t byte = static_cast<uint8_t>(value);
        stream.StreamByte(name, &byte);
        return;
    }
    uint8_t byte = 0;
    stream.StreamByte(name, &byte);
    const L found = table ? table->Find(byte) : L();
    if (!found.IsResolved())
        ThrowScenarioFormatted("StreamLookup: Invalid lookup %s: %d", name ? name : "", byte);
    constant = found;
}

// The loaded table of L; null while the global data is not loaded.
template <class L>
const CEnumConstantTable<L>* LoadedEnumTable() {
    const CGlobalData* globals = GlobalDataGet();
    return globals ? globals->GetEnumTable<L>() : nullptr;
}
