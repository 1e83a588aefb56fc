/*
 * Converts between Windows-1252 and UTF-8 by way of Unicode code points. Bytes outside 0x80 to
 * 0x9F equal their code point, so one table of 32 entries serves both directions: indexed by byte
 * one way, searched by value the other. Decoding drops what it cannot represent instead of
 * failing.
 */
#include "PlatformWindow/KyCodePage.h"

#include <array>

namespace ky {
namespace {

// The code points of bytes 0x80 to 0x9F; the unassigned five keep their own value.
constexpr std::array<uint16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Writes at most three bytes, so cp must be below 0x10000, which holds for every table entry and
// plain byte. 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

uint8_t Cp1252FromCodePoint(uint32_t codePoint) {
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return static_cast<uint8_t>(codePoint);
    // The position in the table gives the byte: 0x2122 stands at index 25, so it returns 0x99.
    for (size_t i = 0; i < kCp1252High.size(); ++i)
        if (kCp1252High[i] == codePoint) return static_cast<uint8_t>(0x80 + i);
    return 0;
}

uint32_t CodePointFromCp1252(uint8_t byte) {
    return byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : byte;
}

std::string Cp1252FromUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<uint8_t>(utf8[i]);
        int extra;
        uint32_t cp;
        uint32_t least;
        if (lead < 0x80) {
            extra = 0;
            cp = lead;
            least = 0;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            cp = lead & 0x1F;
            least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            cp = lead & 0x0F;
            least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            cp = lead & 0x07;
            least = 0x10000;
        } else {
            ++i; // a stray continuation byte or an invalid lead
            continue;
        }
        size_t used = 1;
        bool whole = true;
        // On a break, used covers the lead and the good continuation bytes but not the offending
        // one, which is then read as a new lead. E2 82 41 thus drops two bytes and keeps the 'A'.
        for (int k = 0; k < extra; ++k, ++used) {
            if (i + used >= utf8.size() || (static_cast<uint8_t>(utf8[i + used]) & 0xC0) != 0x80) {
                whole = false;
                break;
            }
            cp = (cp << 6) | (static_cast<uint8_t>(utf8[i + used]) & 0x3F);
        }
        i += used;
        // Overlong forms, surrogates and values past Unicode are malformed.
        if (!whole || cp < least || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) continue;
        // Zero means the code page has no such character, so a NUL in the input is dropped too.
        if (const uint8_t b = Cp1252FromCodePoint(cp)) out += static_cast<char>(b);
    }
    return out;
}

std::string Utf8FromCp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
        AppendUtf8(out, CodePointFromCp1252(static_cast<uint8_t>(c)));
    return out;
}

} // namespace ky
