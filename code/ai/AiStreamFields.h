#pragma once
// The fields of the computer players' saved state: 32-bit little-endian integers and identifiers as
// their raw 32-bit value, moved in the stream's direction.
#include "GlobalData/CNorvastID.h"
#include "KyBase/CKyStream.h"

#include <cstdint>

inline bool AiStreamInt32(CKyStream& stream, int32_t& value) {
    uint8_t bytes[4];
    const auto raw = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(raw >> (8 * i));
    if (!stream.Stream(bytes, 4)) return false;
    if (stream.IsReading()) {
        uint32_t read = 0;
        for (int i = 0; i < 4; ++i)
            read |= uint32_t(bytes[i]) << (8 * i);
        value = static_cast<int32_t>(read);
    }
    return true;
}

// Reading rebuilds the id with the validating constructor: a raw value of no known type reads as
// the invalid id.
inline bool AiStreamId(CKyStream& stream, CNorvastID& id) {
    auto raw = static_cast<int32_t>(id.GetRaw());
    if (!AiStreamInt32(stream, raw)) return false;
    if (stream.IsReading()) id = CNorvastID(static_cast<uint32_t>(raw));
    return true;
}

// The bytes a reading stream still holds.
inline int32_t AiStreamBytesLeft(const CKyStream& stream) {
    return stream.GetSize() - stream.GetPosition();
}

// Reading: a count that is negative or needs more than `recordBytes` per record beyond what the
// stream holds is refused before anything is made of it.
inline bool AiStreamCount(CKyStream& stream, int32_t& count, int32_t recordBytes) {
    if (!AiStreamInt32(stream, count)) return false;
    if (!stream.IsReading()) return true;
    return count >= 0 && int64_t(count) * recordBytes <= AiStreamBytesLeft(stream);
}
