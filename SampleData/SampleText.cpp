/*
 * Converts text between UTF-8 and the OEM code page, using the page's table of 128 characters for
 * the bytes from 0x80 up. Bytes below 0x80 are the same on both sides and skip the table. Toward
 * OEM each character is decoded strictly and looked up in the table; the way back indexes the
 * table directly.
 */
#include "SampleData/SampleText.h"

#include "GlobalData/OemAnsi.h"

#include <cstdint>

namespace {

// Writes at most three bytes, so `c` must not exceed 0xFFFF. 0xE9 becomes C3 A9.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one character at `at` and advances; false for a malformed sequence.
bool DecodeUtf8(std::string_view text, size_t& at, char32_t& c) {
    uint8_t lead = static_cast<uint8_t>(text[at]);
    int extra = lead < 0x80             ? 0
                : (lead & 0xE0) == 0xC0 ? 1
                : (lead & 0xF0) == 0xE0 ? 2
                : (lead & 0xF8) == 0xF0 ? 3
                                        : -1;
    // Needs `at` inside the text. A sequence cut off by the end of the text is refused before its
    // missing bytes are read.
    if (extra < 0 || text.size() - at <= static_cast<size_t>(extra)) return false;
    c = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : extra == 2 ? (lead & 0x0F) : (lead & 0x07);
    for (int i = 1; i <= extra; ++i) {
        uint8_t next = static_cast<uint8_t>(text[at + i]);
        if ((next & 0xC0) != 0x80) return false;
        c = (c << 6) | (next & 0x3F);
    }
    // Overlong forms and surrogates are not characters.
    static const char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // The bytes C0 80 decode to 0, below the 0x80 a two-byte form must reach, and are refused.
    if (c < kMin[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return false;
    at += static_cast<size_t>(extra) + 1;
    return true;
}

} // namespace

bool SampleUtf8ToOem(std::string_view utf8, std::string& out, std::string& error) {
    const CodePageUpperHalf& page = OemCodePage();
    // Collected apart, so `out` keeps its old value on failure.
    std::string result;
    for (size_t at = 0; at < utf8.size();) {
        char32_t c = 0;
        if (!DecodeUtf8(utf8, at, c)) {
            error = "broken UTF-8 in \"" + std::string(utf8) + "\"";
            return false;
        }
        if (c < 0x80) {
            result += static_cast<char>(c);
            continue;
        }
        int found = -1;
        // The first match wins; index 5 becomes byte 0x85.
        for (int i = 0; i < 128 && found < 0; ++i)
            if (page.chars[i] == c) found = i;
        if (found < 0) {
            error = "a character of \"" + std::string(utf8) + "\" is not in " + page.name;
            return false;
        }
        result += static_cast<char>(0x80 + found);
    }
    out = std::move(result);
    return true;
}

std::string SampleOemToUtf8(std::string_view oem) {
    const CodePageUpperHalf& page = OemCodePage();
    std::string out;
    for (char ch : oem) {
        uint8_t b = static_cast<uint8_t>(ch);
        AppendUtf8(out, b < 0x80 ? char32_t(b) : char32_t(page.chars[b - 0x80]));
    }
    return out;
}
