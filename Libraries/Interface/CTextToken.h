#pragma once
// The mark-up of screen texts: a backslash, a code letter and for most codes a parameter closed by
// ';'. Texts are cut into tokens (plain text, one code, a raw tab or line break); the parameter
// readers decode a code token. What is not a complete code is text.
#include "KyBase/b_s.h"

#include <cstdint>
#include <vector>

// Code numbers of the mark-up, in the order of their letters "cbhvnfstmp-o".
enum LTextCode : int32_t {
    TextPlain = 0,
    TextColour = 1,     // \cRRR;GGG;BBB;
    TextBackColour = 2, // \bRRR;GGG;BBB;
    TextHAlign = 3,     // \hL; \hC; \hR;
    TextVAlign = 4,     // \vT; \vC; \vB;
    TextNewLine = 5,    // \n
    TextFont = 6,       // \fname;
    TextTabSize = 7,    // \sN;
    TextTab = 8,        // \t
    TextMargin = 9,     // \mLN; \mRN;
    TextIndent = 10,    // \pN;
    TextLiteral = 11,   // \-;
    TextOutline = 12,   // \oRRR;GGG;BBB;
};

inline constexpr char kTextEscape = '\\';
inline constexpr char kTextCodeLetters[] = "cbhvnfstmp-o";

// A piece of a text: its first character, its code (TextPlain for text) and its length.
struct CTextToken {
    const char* text = nullptr;
    int32_t code = TextPlain;
    int32_t length = 0;
};

// The code that starts at `p` with `remaining` characters left (p[0] is the escape), as a token;
// code TextPlain when there is none.
CTextToken ReadTextCode(const char* p, int32_t remaining);

// Cuts `length` characters of `text` into tokens; -1 takes the text up to its terminating zero.
std::vector<CTextToken> Tokenize(const char* text, int32_t length);

// Parameters of a code token. Colours are 0xBBGGRR from the three-digit components; alignments
// are 0 to 2; the margin gives (right, pixels); the font name runs to the first ';'.
uint32_t TextCodeColour(const CTextToken& token);
int32_t TextCodeHAlign(const CTextToken& token);
int32_t TextCodeVAlign(const CTextToken& token);
int32_t TextCodeNumber(const CTextToken& token); // s and p
bool TextCodeMarginRight(const CTextToken& token);
int32_t TextCodeMarginSize(const CTextToken& token);
b_s TextCodeFontName(const CTextToken& token);
