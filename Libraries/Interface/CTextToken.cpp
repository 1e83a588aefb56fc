/*
 * Cuts marked-up text into tokens and decodes the parameters of code tokens. Tokenize walks the
 * text, asks ReadTextCode whether a backslash starts a code, and joins what is no code into plain
 * runs. Tokens point into the caller's text, so that text must outlive them. The TextCode
 * functions read at fixed offsets and do not look at the token's code, so the caller picks the one
 * that fits.
 */
#include "Interface/CTextToken.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Length of a code whose parameter runs to the first ';' after the letter, or 0 when none follows.
int32_t CodeToSemicolon(const char* p, int32_t remaining) {
    // ReadTextCode has already ensured two characters, so the count is not negative. For "\fBig;"
    // the ';' is at 5 and the length is 6.
    const void* semi = std::memchr(p + 2, ';', static_cast<size_t>(remaining - 2));
    if (!semi) return 0;
    return static_cast<int32_t>(static_cast<const char*>(semi) - p) + 1;
}

// atoi over at most the characters of the token from `offset` on: a token is not zero-terminated.
int32_t TokenNumber(const CTextToken& token, int32_t offset) {
    if (token.length <= offset) return 0;
    char buffer[64] = {};
    // Keeps the buffer's last byte zero. strtol stops at the ';', so the rest of the token does no
    // harm.
    const int32_t count = std::min<int32_t>(token.length - offset, static_cast<int32_t>(sizeof(buffer)) - 1);
    std::memcpy(buffer, token.text + offset, static_cast<size_t>(count));
    const long value = std::strtol(buffer, nullptr, 10);
    return static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

char TokenChar(const CTextToken& token, int32_t offset) {
    return token.length > offset ? token.text[offset] : '\0';
}

} // namespace

CTextToken ReadTextCode(const char* p, int32_t remaining) {
    CTextToken token{p, TextPlain, 0};
    if (remaining < 2 || p[0] != kTextEscape) return token;
    const char* letter = std::strchr(kTextCodeLetters, p[1]);
    // strchr also finds the terminating zero of the letter list, so a zero character must be
    // refused separately.
    if (!letter || p[1] == '\0') return token;
    // The position in the letter list gives the code: 'h' is at index 2, hence 3, TextHAlign. The
    // list and the enum must keep the same order.
    const int32_t code = static_cast<int32_t>(letter - kTextCodeLetters) + 1;
    int32_t length = 0;
    switch (code) {
    case TextColour:
    case TextBackColour:
    case TextOutline:
        // Backslash, letter and three groups of three digits and a ';': 2 + 3 x 4.
        length = 14;
        break;
    case TextHAlign:
    case TextVAlign:
        length = 4;
        break;
    case TextNewLine:
    case TextTab:
        length = 2;
        break;
    case TextLiteral:
        length = 3;
        break;
    default: // f, s, m, p
        length = CodeToSemicolon(p, remaining);
        if (length == 0) return token;
        break;
    }
    // A code cut off by the end of the text stays plain.
    if (remaining < length) return token;
    token.code = code;
    token.length = length;
    return token;
}

std::vector<CTextToken> Tokenize(const char* text, int32_t length) {
    std::vector<CTextToken> tokens;
    if (!text) return tokens;
    if (length < 0) length = static_cast<int32_t>(std::strlen(text));
    bool literal = false;
    CTextToken run{text, TextPlain, 0};
    auto closeRun = [&]() {
        if (run.length > 0) tokens.push_back(run);
        run.length = 0;
    };
    for (int32_t i = 0; i < length;) {
        const char* p = text + i;
        // Characters that start no code and break nothing join the run without a code read.
        if (*p != kTextEscape && *p != '\t' && *p != '\n' && *p != '\r') {
            if (run.length == 0) run.text = p;
            int32_t end = i + 1;
            while (end < length && text[end] != kTextEscape && text[end] != '\t' && text[end] != '\n' &&
                   text[end] != '\r')
                ++end;
            run.length += end - i;
            i = end;
            continue;
        }
        CTextToken token{p, TextPlain, 0};
        // After a literal code, backslashes are ordinary text to the end, while raw tabs and line
        // breaks still cut the run.
        if (!literal) token = ReadTextCode(p, length - i);
        if (token.code == TextPlain) {
            if (*p == '\t')
                token = {p, TextTab, 1};
            else if (*p == '\n' || *p == '\r')
                token = {p, TextNewLine, 1};
        }
        // A backslash that starts no code joins the run alone; the characters after it are looked
        // at afresh.
        if (token.code == TextPlain) {
            if (run.length == 0) run.text = p;
            ++run.length;
            ++i;
            continue;
        }
        // The run goes out before the code to keep text order, and the next run starts at a new
        // place.
        closeRun();
        tokens.push_back(token);
        if (token.code == TextLiteral) literal = true;
        i += token.length;
    }
    closeRun();
    return tokens;
}

// Components start at offsets 2, 6 and 10: "\c255;128;000;" gives 0x0080FF. Values above 255 keep
// their low byte, so 300 becomes 44.
uint32_t TextCodeColour(const CTextToken& token) {
    const uint32_t red = static_cast<uint32_t>(TokenNumber(token, 2)) & 0xFF;
    const uint32_t green = static_cast<uint32_t>(TokenNumber(token, 6)) & 0xFF;
    const uint32_t blue = static_cast<uint32_t>(TokenNumber(token, 10)) & 0xFF;
    return red | green << 8 | blue << 16;
}

// Either case is accepted; any other letter means left.
int32_t TextCodeHAlign(const CTextToken& token) {
    const char c = TokenChar(token, 2);
    if (c == 'C' || c == 'c') return 1;
    if (c == 'R' || c == 'r') return 2;
    return 0;
}

int32_t TextCodeVAlign(const CTextToken& token) {
    const char c = TokenChar(token, 2);
    if (c == 'B' || c == 'b') return 2;
    if (c == 'C' || c == 'c') return 1;
    return 0;
}

int32_t TextCodeNumber(const CTextToken& token) {
    return TokenNumber(token, 2);
}

bool TextCodeMarginRight(const CTextToken& token) {
    const char c = TokenChar(token, 2);
    return c == 'R' || c == 'r';
}

// The number starts at 3, after the side letter: "\mL20;" gives 20.
int32_t TextCodeMarginSize(const CTextToken& token) {
    return TokenNumber(token, 3);
}

b_s TextCodeFontName(const CTextToken& token) {
    // Drops the backslash, the letter and the closing ';', so "\fBig;" with length 6 leaves the 3
    // characters "Big".
    if (token.length < 3) return b_s();
    return b_s(token.text + 2, static_cast<size_t>(token.length - 3));
}
