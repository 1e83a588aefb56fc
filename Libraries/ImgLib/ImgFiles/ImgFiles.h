#pragma once
// Pictures stored as PNG records of a named-record database (the ground tiles, the faces, the
// building icons): a record is read whole, decoded and handed back as 16-bit pixels in the current
// display format, or as raw 8-bit values for a caller that applies its own palette. Failures answer
// false and write nothing to any log; the output buffer may then have been resized already.
#include "KyBase/KyGeometry.h"
#include "KyBase/b_s.h"

#include <cstdint>

class CNamedRecordDb;
class RawBuffer;

// The largest width and height accepted: a PNG header may claim any size, and the loader would
// allocate for it before decoding a single row.
constexpr int32_t kImageRecordMaxSide = 4096;

// 16-bit pixels (rows of width x 2 bytes, top row first) from a palette or RGB picture; other
// kinds give false, as does a missing converter of the display format. `context` is passed
// through by the image library and not used. `size` is written once the header has been read.
bool LoadImageRecord16(RawBuffer& pixels, CKyPoint& size, const void* context, const CNamedRecordDb& db,
                       const char* name);
// Palette and grey pictures as one byte a pixel (index or grey level) with `is8Bit` true; RGB
// pictures as 16-bit pixels with `is8Bit` false; other kinds give false.
bool LoadImageRecord(RawBuffer& pixels, CKyPoint& size, bool& is8Bit, const void* context,
                     const CNamedRecordDb& db, const char* name);

// Whether a record name's extension (from the last '.' after the last '\\', '/' or ':') is ".PNG"
// in any letter case; the base name, without folder and extension, goes to `base` when given.
bool IsPngRecordName(const char* name, b_s* base = nullptr);
