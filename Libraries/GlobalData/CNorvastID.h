#pragma once
// The 32-bit identifier of every global record, scenario object, campaign and text: category in bits
// 30-31, number 0..255 in bits 22-29, type 0..57 in bits 16-21 and counter in bits 0-15. Its text
// form has ten characters ("G000UU0021"), written with a lower-case hexadecimal counter and read in
// either case. Every construction validates its parts; what fails gives the invalid identifier.
#include "KyBase/KyGeometry.h"
#include "KyBase/b_s.h"

#include <cstdint>

class CNorvastID {
public:
    static constexpr uint32_t kEmptyRaw = 0;
    // Type bits all set (type 63): no valid identifier has this value.
    static constexpr uint32_t kInvalidRaw = 0x003F0000;
    static constexpr int kTypeCount = 58;
    // The ten characters and the terminating zero.
    static constexpr int kTextSize = 11;

    // Out-of-range part values, answered by the accessors of the invalid identifier and by the part
    // parsers on failure.
    static constexpr int kBadCategory = 4;
    static constexpr int kBadNumber = 256;
    static constexpr int kBadType = 58;
    static constexpr int kBadCounter = 0x10000;

    // The empty identifier ("none").
    constexpr CNorvastID() = default;
    // Keeps the raw value when its four parts are in range, else the invalid identifier.
    explicit constexpr CNorvastID(uint32_t raw) : m_value(IsValidRaw(raw) ? raw : kInvalidRaw) {}
    // Parses a text; a text that does not parse gives the invalid identifier.
    explicit CNorvastID(const char* text) : m_value(FromString(text).m_value) {}

    static constexpr CNorvastID FromRaw(uint32_t raw) { return CNorvastID(raw); }
    static CNorvastID FromString(const char* text);
    // The identifier of the four parts, or the invalid identifier when one is out of range.
    static CNorvastID FromParts(int category, int number, int type, int counter);
    // A position identifier of category "S": the counter holds y * 256 + x. Coordinates outside
    // 0..255 give the invalid identifier (they would fold into another position).
    static CNorvastID FromPoint(int number, int type, const CKyPoint& point);

    static constexpr CNorvastID MakeEmpty() { return CNorvastID(); }
    static constexpr CNorvastID MakeInvalid() {
        CNorvastID id;
        id.m_value = kInvalidRaw;
        return id;
    }

    constexpr uint32_t GetRaw() const { return m_value; }
    constexpr bool IsEmpty() const { return m_value == kEmptyRaw; }
    constexpr bool IsInvalid() const { return m_value == kInvalidRaw; }

    constexpr int GetCategory() const { return IsInvalid() ? kBadCategory : static_cast<int>(m_value >> 30); }
    constexpr int GetNumber() const {
        return IsInvalid() ? kBadNumber : static_cast<int>((m_value >> 22) & 0xFF);
    }
    constexpr int GetType() const {
        return IsInvalid() ? kBadType : static_cast<int>((m_value >> 16) & 0x3F);
    }
    constexpr int GetCounter() const {
        return IsInvalid() ? kBadCounter : static_cast<int>(m_value & 0xFFFF);
    }
    // The point of a position identifier: x = counter & 0xFF, y = counter >> 8.
    CKyPoint GetPoint() const;

    // Writes the text form ("INVALID-ID" for the invalid identifier) and a zero into a buffer of
    // kTextSize bytes; returns the buffer.
    char* ToString(char* buffer) const;
    b_s ToString() const;

    static bool IsValidString(const char* text);
    // Both absent: true; one absent: false; else the values compare.
    static bool PtrEqual(const CNorvastID* a, const CNorvastID* b);

    // Exact look-up of a two-character code; true and its index when found.
    static bool TypeIndexFromCode(const char* code, int& index);
    // The two-character code of a type index; true when the index is a type. The code (a static
    // text) is stored only when `code` is given.
    static bool TypeCodeFromIndex(const char** code, int index);

    // Copies part 0..3 of a text (category, number, type code, counter) into a buffer of at least
    // five bytes and terminates it; a text shorter than the part gives what it holds of it. False for
    // a part index outside 0..3.
    static bool ExtractTextPart(char* buffer, const char* text, int part);

    // The part parsers of a text treated as padded with blanks to ten characters. Each answers its
    // out-of-range value on failure. They take the text as it stands: upper-casing the category
    // letter and the type code is FromString's step.
    static int ParseCategory(const char* text);
    static int ParseNumber(const char* text);
    static int ParseTypeCode(const char* text);
    static int ParseCounter(const char* text);

    // Identifiers order as unsigned 32-bit numbers, so texts (category "X") sort after all others.
    friend constexpr bool operator==(const CNorvastID& a, const CNorvastID& b) {
        return a.m_value == b.m_value;
    }
    friend constexpr bool operator!=(const CNorvastID& a, const CNorvastID& b) {
        return a.m_value != b.m_value;
    }
    friend constexpr bool operator<(const CNorvastID& a, const CNorvastID& b) {
        return a.m_value < b.m_value;
    }
    friend constexpr bool operator>(const CNorvastID& a, const CNorvastID& b) {
        return a.m_value > b.m_value;
    }
    friend constexpr bool operator<=(const CNorvastID& a, const CNorvastID& b) {
        return a.m_value <= b.m_value;
    }
    friend constexpr bool operator>=(const CNorvastID& a, const CNorvastID& b) {
        return a.m_value >= b.m_value;
    }

private:
    static constexpr bool IsValidRaw(uint32_t raw) { return ((raw >> 16) & 0x3F) < kTypeCount; }

    uint32_t m_value = kEmptyRaw;
};

// The two-letter codes of the identifier types by type index: the one table of the letters, which
// the text form writes and reads.
// clang-format off
inline constexpr char kNorvastIdTypeCodes[CNorvastID::kTypeCount][3] = {
    "00", "TA", "BB", "RR", "LR", "SS", "UU", "UG", "UM", "AA", "TG", "MG", "IG", "NA", "DU", "DA",
    "AL", "DC", "AC", "CC", "CW", "CO", "PN", "OB", "SC", "MP", "MB", "IF", "ET", "FT", "PL", "KS",
    "FG", "PB", "RA", "KC", "UN", "MM", "IM", "BG", "SI", "RU", "TB", "RD", "CR", "DP", "ST", "LO",
    "TM", "EV", "SD", "TC", "MT", "ML", "SR", "BR", "QL", "TS"};
// clang-format on

// The type index of a two-letter code, for the constants that name a type by its letters: letters
// that are no type's do not compile.
consteval int NorvastIdType(const char* code) {
    for (int index = 0; index < CNorvastID::kTypeCount; ++index)
        if (code[0] == kNorvastIdTypeCodes[index][0] && code[0] != '\0' &&
            code[1] == kNorvastIdTypeCodes[index][1] && code[2] == '\0')
            return index;
    throw "NorvastIdType: no identifier type has these letters";
}

// The two special values, constant-initialised so they exist before any other code runs.
inline constexpr CNorvastID g_emptyNorvastId = CNorvastID::MakeEmpty();
inline constexpr CNorvastID g_invalidNorvastId = CNorvastID::MakeInvalid();
