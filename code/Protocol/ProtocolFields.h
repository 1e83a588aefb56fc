#pragma once
// The field encodings the game's messages share, for both directions of a Stream: ids, bools, enum
// values, id and int lists and sets, strings whose length counts their zero, fixed-width texts and
// the currency text. Readers refuse (answer false) rather than trust a length or count from the
// wire: a message that does not read whole is not delivered.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"
#include "KyBase/KySet.h"
#include "KyBase/KyVector.h"
#include "Network2/CNetMsg.h"

#include <cstdint>
#include <string>

class CBattleState;

// The reader limits of length-prefixed strings: most strings, the stack requests' texts, and the
// imported leader's name.
inline constexpr int32_t kNetStringMax = 256;
inline constexpr int32_t kNetStackStringMax = 500;
inline constexpr int32_t kNetLeaderNameMax = 1024;
// The currency text "G0000:R0000:Y0000:E0000:W0000" and its zero.
inline constexpr int32_t kNetCurrencyWidth = 30;

// The bytes a read stream still holds; 0 for a write stream.
int32_t NetStreamBytesLeft(const CKyStream& stream);
// True when `count` elements of `elementSize` bytes can still be read: a negative count, or one the
// bytes left cannot hold, is refused before anything is allocated for it.
bool NetCountFits(const CKyStream& stream, int32_t count, int32_t elementSize);

// The raw 32-bit value of the id.
bool NetStreamId(CKyStream& stream, CNorvastID& id);
// One byte, 1 or 0; any byte other than 0 reads as true.
bool NetStreamBool(CKyStream& stream, bool& value);

// A map cell: int32 x, then int32 y.
bool NetStreamPoint(CKyStream& stream, CKyPoint& point);
// Four int32: x1, y1, x2, y2.
bool NetStreamRect(CKyStream& stream, CKyRect& rect);
// int32 count k, then k points in list order. Reading replaces the list.
bool NetStreamPointList(CKyStream& stream, KyVector<CKyPoint>& points);
// The battle record's 1456-byte image, written and read only by the record itself.
bool NetStreamBattleState(CKyStream& stream, CBattleState& battle);

// int32 count k, then k raw ids in ascending order. Reading replaces the set; duplicates collapse.
bool NetStreamIdSet(CKyStream& stream, KySet<CNorvastID>& ids);
// int32 count k, then k int32 in the set's order (by unsigned value, as the sets order integers);
// reading as for id sets.
bool NetStreamIntSet(CKyStream& stream, KySet<int32_t>& values);
// int32 count k, then k raw ids in list order. Reading replaces the list.
bool NetStreamIdList(CKyStream& stream, KyVector<CNorvastID>& ids);
// int32 count k, then k int32 in list order. Reading replaces the list.
bool NetStreamIntList(CKyStream& stream, KyVector<int32_t>& values);

// int32 length L counting the zero, then L bytes: the text and its zero. Reading refuses a length
// outside 1..maxLength, one beyond the bytes left, and bytes whose last is not the zero; the text
// ends at its first zero. Writing refuses a text whose length with its zero exceeds maxLength, so
// nothing is sent that the peer would refuse; writing stops at an embedded zero.
bool NetStreamString(CKyStream& stream, std::string& text, int32_t maxLength);

// A text field of `width` bytes sent whole: the text, a zero when it is shorter than the field, then
// zeros. Writing sends at most `width` characters; reading keeps at most `width`, up to the first
// zero, and never reads past the field.
bool NetStreamFixedText(CKyStream& stream, std::string& text, int32_t width);

// The 30-byte currency text and its zero. A field that does not parse reads as the invalid amount.
bool NetStreamCurrency(CKyStream& stream, CCurrency& amount);

// The constant of an enumeration as its int32 value. Reading looks the value up in the loaded table
// of L; a value without a row (or no table loaded) reads as the unresolved constant L().
template <class L>
bool NetStreamEnum(CKyStream& stream, L& value) {
    int32_t raw = value.GetValue();
    if (!NetStreamI32(stream, raw)) return false;
    if (stream.IsReading()) {
        const CGlobalData* globals = GlobalDataGet();
        const CEnumConstantTable<L>* table = globals ? globals->GetEnumTable<L>() : nullptr;
        value = table ? table->Find(raw) : L();
    }
    return true;
}

// int32 count k, then k enumeration values in list order, each read as NetStreamEnum reads one.
template <class L>
bool NetStreamEnumList(CKyStream& stream, KyVector<L>& values) {
    int32_t count = int32_t(values.size());
    if (!NetStreamI32(stream, count)) return false;
    if (!stream.IsReading()) {
        for (L& value : values)
            if (!NetStreamEnum(stream, value)) return false;
        return true;
    }
    values.clear();
    if (!NetCountFits(stream, count, 4)) return false;
    for (int32_t i = 0; i < count; ++i) {
        L value;
        if (!NetStreamEnum(stream, value)) return false;
        values.push_back(value);
    }
    return true;
}

// `text` cut to `maxChars` characters, for fields that are cut when a message is built.
std::string NetCutText(const char* text, size_t maxChars);
