/*
 * Builds both conversion tables at compile time and converts single characters, zero-terminated
 * texts and byte ranges through them. BuildTable matches the bytes of two code pages by character,
 * once per direction, and a static_assert stops the build unless the two results undo each other.
 * At run time a character is one lookup; the text and range functions hand that lookup as a
 * template argument to ConvertText or ConvertBytes, so both directions share the same loops. The
 * tables are constants, so no call has to come first.
 */
#include "GlobalData/OemAnsi.h"

#include <array>

// CP850 as the C library and the common character-set tables define it.
constexpr CodePageUpperHalf g_codePage850 = {
    "CP850",
    {
        0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
        0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
        0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
        0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
        0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557,
        0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
        0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB,
        0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
        0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9,
        0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
        0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
    },
};

// CP1252; its five unassigned bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the control characters
// of the same number, as on the system the data comes from.
constexpr CodePageUpperHalf g_codePage1252 = {
    "CP1252",
    {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039,
        0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3,
        0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
        0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB,
        0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
        0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3,
        0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,
        0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB,
        0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
        0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
    },
};

namespace {

// The one place that chooses the pair.
constexpr const CodePageUpperHalf& kOem = g_codePage850;
constexpr const CodePageUpperHalf& kAnsi = g_codePage1252;

using ByteTable = std::array<unsigned char, 128>;

// The result is an index 0..127, to which callers add 0x80 to get the byte, or -1 when the page
// lacks the character.
constexpr int IndexOf(const CodePageUpperHalf& page, char16_t c) {
    for (int i = 0; i < 128; ++i)
        if (page.chars[i] == c) return i;
    return -1;
}

// Maps every upper byte of `from` to the byte of `to` with the same character; the bytes left over
// on both sides are paired in ascending order.
constexpr ByteTable BuildTable(const CodePageUpperHalf& from, const CodePageUpperHalf& to) {
    ByteTable table{};
    std::array<int, 128> leftFrom{}, leftTo{};
    int nFrom = 0, nTo = 0;
    for (int i = 0; i < 128; ++i) {
        // Example from CP850 to CP1252: byte 0x80 (i = 0) is U+00C7, found at j = 0x47, so
        // table[0] becomes 0xC7.
        int j = IndexOf(to, from.chars[i]);
        if (j >= 0)
            table[i] = static_cast<unsigned char>(0x80 + j);
        else
            leftFrom[nFrom++] = i;
        // Here i counts the bytes of `to`, independently of the match above, so both leftover
        // lists fill in ascending order.
        if (IndexOf(from, to.chars[i]) < 0) leftTo[nTo++] = i;
    }
    // With distinct characters on each page both lists have the same length. For CP850 to CP1252
    // the first pair is 0xB0 (U+2591) with 0x80 (U+20AC); the opposite table pairs the same two,
    // which makes it the inverse.
    for (int k = 0; k < nFrom && k < nTo; ++k)
        table[leftFrom[k]] = static_cast<unsigned char>(0x80 + leftTo[k]);
    return table;
}

constexpr bool AreInverse(const ByteTable& a, const ByteTable& b) {
    // An entry left at 0 by BuildTable would index outside `b`, which a constant expression may
    // not do, so that too stops the build.
    for (int i = 0; i < 128; ++i)
        if (b[a[i] - 0x80] != 0x80 + i) return false;
    return true;
}

constexpr ByteTable kOemToAnsi = BuildTable(kOem, kAnsi);
constexpr ByteTable kAnsiToOem = BuildTable(kAnsi, kOem);
static_assert(AreInverse(kOemToAnsi, kAnsiToOem) && AreInverse(kAnsiToOem, kOemToAnsi),
              "each code page needs 128 distinct characters for a lossless pairing");

} // namespace

const CodePageUpperHalf& OemCodePage() {
    return kOem;
}
const CodePageUpperHalf& AnsiCodePage() {
    return kAnsi;
}

unsigned char OemToAnsiChar(unsigned char c) {
    // Upper bytes map to 0x80..0xFF, so a nonzero byte never turns into a zero.
    return c < 0x80 ? c : kOemToAnsi[c - 0x80];
}
unsigned char AnsiToOemChar(unsigned char c) {
    return c < 0x80 ? c : kAnsiToOem[c - 0x80];
}

namespace {

// Writes the terminator too, so `destination` needs as many bytes as `source` including its zero.
// A destination that starts inside the source text would overwrite bytes not yet read; the same
// start is fine.
template <unsigned char (*Convert)(unsigned char)>
void ConvertText(const char* source, char* destination) {
    if (!source || !destination) return;
    for (;; ++source, ++destination) {
        // Held in `c` because in place the next write replaces the source byte, and the end test
        // must see the original.
        unsigned char c = static_cast<unsigned char>(*source);
        *destination = static_cast<char>(Convert(c));
        if (!c) break;
    }
}

template <unsigned char (*Convert)(unsigned char)>
void ConvertBytes(char* bytes, size_t count) {
    // A zero byte does not end this loop, only `count` does; a null `bytes` does nothing.
    for (size_t i = 0; bytes && i < count; ++i)
        bytes[i] = static_cast<char>(Convert(static_cast<unsigned char>(bytes[i])));
}

} // namespace

// Convert a text once: a second pass changes it again, as OEM 0x80 becomes 0xC7 and then 0xC3.
void OemToAnsi(char* text) {
    ConvertText<OemToAnsiChar>(text, text);
}
void AnsiToOem(char* text) {
    ConvertText<AnsiToOemChar>(text, text);
}
void OemToAnsi(const char* source, char* destination) {
    ConvertText<OemToAnsiChar>(source, destination);
}
void AnsiToOem(const char* source, char* destination) {
    ConvertText<AnsiToOemChar>(source, destination);
}
void OemToAnsi(char* bytes, size_t count) {
    ConvertBytes<OemToAnsiChar>(bytes, count);
}
void AnsiToOem(char* bytes, size_t count) {
    ConvertBytes<AnsiToOemChar>(bytes, count);
}
