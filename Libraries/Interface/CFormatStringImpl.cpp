/*
 * Writes the format codes of the text engine. Each method sets `out` to the given text followed by
 * its code and returns `out`, so codes are stacked by passing the result on as the next text. The
 * helpers build the code in a small buffer and leave the joining to Append.
 */
#include "Interface/CFormatStringImpl.h"

#include "Interface/CTextToken.h"

#include <cstdio>
#include <utility>

namespace {

// Replaces `out` rather than adding to it: its old content survives only when passed as `text`. A
// null text counts as empty.
b_s& Append(b_s& out, const char* text, const char* code) {
    // Built apart first: `text` may be `out` itself.
    b_s result(text ? text : "");
    result += code;
    out = std::move(result);
    return out;
}

// A colour code: escape, letter and "RRR;GGG;BBB;".
b_s& AppendColour(b_s& out, char letter, uint32_t colour, const char* text) {
    // The lowest byte comes first: 0x00FF8000 gives "000;128;255;".
    char colourText[16];
    std::snprintf(colourText, sizeof(colourText), "%03d;%03d;%03d;", static_cast<int>(colour & 0xFF),
                  static_cast<int>((colour >> 8) & 0xFF), static_cast<int>(colour >> 16));
    char code[32];
    std::snprintf(code, sizeof(code), "%c%c%s", kTextEscape, letter, colourText);
    return Append(out, text, code);
}

// An alignment code; a value outside 0 to 2 writes the escape and the letter alone.
b_s& AppendAlign(b_s& out, char letter, const char* names, int32_t align, const char* text) {
    // The unset bytes are zero, which ends the string in both cases. Align 1 with names "LCR"
    // gives the letter, then "C;".
    char code[8] = {kTextEscape, letter};
    if (align >= 0 && align <= 2) {
        code[2] = names[align];
        code[3] = ';';
    }
    return Append(out, text, code);
}

// Prefix "s" and value 40 give the escape and "s40;".
b_s& AppendNumber(b_s& out, const char* prefix, int32_t value, const char* text) {
    char code[32];
    std::snprintf(code, sizeof(code), "%c%s%d;", kTextEscape, prefix, static_cast<int>(value));
    return Append(out, text, code);
}

} // namespace

b_s& CFormatStringImpl::AddFont(b_s& out, const char* name, const char* text) {
    // Held in a string, not a fixed buffer, because a font name can have any length.
    b_s code("\\f");
    code += name ? name : "";
    code += ";";
    return Append(out, text, code.c_str());
}

b_s& CFormatStringImpl::AddColour(b_s& out, uint32_t colour, const char* text) {
    return AppendColour(out, 'c', colour, text);
}

b_s& CFormatStringImpl::AddBackColour(b_s& out, uint32_t colour, const char* text) {
    return AppendColour(out, 'b', colour, text);
}

b_s& CFormatStringImpl::AddOutlineColour(b_s& out, uint32_t colour, const char* text) {
    return AppendColour(out, 'o', colour, text);
}

b_s& CFormatStringImpl::AddHAlign(b_s& out, int32_t align, const char* text) {
    return AppendAlign(out, 'h', "LCR", align, text);
}

b_s& CFormatStringImpl::AddVAlign(b_s& out, int32_t align, const char* text) {
    return AppendAlign(out, 'v', "TCB", align, text);
}

b_s& CFormatStringImpl::AddNewLine(b_s& out, const char* text) {
    return Append(out, text, "\\n");
}

b_s& CFormatStringImpl::AddTabs(b_s& out, int32_t count, const char* text) {
    // Puts the text into `out` first; a count of 0 or less then adds no tab.
    Append(out, text, "");
    for (int32_t i = 0; i < count; ++i)
        out += "\\t";
    return out;
}

b_s& CFormatStringImpl::AddTabSize(b_s& out, int32_t pixels, const char* text) {
    // A tab step is at least 1, while indents and margins may be 0.
    return AppendNumber(out, "s", pixels < 1 ? 1 : pixels, text);
}

b_s& CFormatStringImpl::AddIndent(b_s& out, int32_t pixels, const char* text) {
    return AppendNumber(out, "p", pixels < 0 ? 0 : pixels, text);
}

b_s& CFormatStringImpl::AddMargin(b_s& out, bool right, int32_t pixels, const char* text) {
    return AppendNumber(out, right ? "mR" : "mL", pixels < 0 ? 0 : pixels, text);
}

b_s& CFormatStringImpl::AddLiteral(b_s& out, const char* text) {
    return Append(out, text, "\\-;");
}

b_s& CFormatStringImpl::Concat(b_s& out, const char* text, const char* more) {
    // `more` may also point into `out`, which is replaced only after both parts are joined.
    return Append(out, text, more ? more : "");
}
