/*
 * Checks the backslash codes of formatted text in both directions. Tokenize cuts a string into
 * tokens, the TextCode functions read the parameter out of one token, and CFormatStringImpl writes
 * the codes. The first tests compare each side with literal strings, and the last feeds the
 * writer's output back through the reader, so a change to the format has to be made on both sides.
 */
#include "Interface/CFormatStringImpl.h"
#include "Interface/CTextToken.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>

namespace {

// "code:text" of every token, joined by '|'.
std::string TokenList(const std::string& text) {
    std::string out;
    for (const CTextToken& token : Tokenize(text.c_str(), static_cast<int32_t>(text.size()))) {
        if (!out.empty()) out += '|';
        // A token's text is taken with its length, as it runs on into the following characters
        // instead of ending in a zero.
        out += std::to_string(token.code) + ":" + std::string(token.text, static_cast<size_t>(token.length));
    }
    return out;
}

// Colour codes have a fixed size, 2 characters and 12 more, and alignment codes take 4; font, tab
// size, margin and indent codes run to the next ';'. A code that is cut short becomes ordinary
// text and joins the text before it, so "ab" and a colour code one character short make a single
// token. After the literal code, backslash codes are text, while raw tabs and line feeds still
// cut.
TEST(CTextTokenTest, TokenizeCutsCodesTabsAndBreaks) {
    struct Case {
        const char* name;
        std::string text;
        std::string tokens;
    };
    const Case cases[] = {
        {"plain", "ab c", "0:ab c"},
        {"non-code letter is text", "a\\qb", "0:a\\qb"},
        {"escape at the end is text", "a\\", "0:a\\"},
        {"colour code", "\\c255;000;000;x", "1:\\c255;000;000;|0:x"},
        {"colour code one short at the end", "ab\\c255;000;00", "0:ab\\c255;000;00"},
        {"colour code taken whole whatever it holds", "\\bxxxxxxxxxxxxy", "2:\\bxxxxxxxxxxxx|0:y"},
        {"outline code", "\\o001;002;003;", "12:\\o001;002;003;"},
        {"alignments", "\\hC;\\vB;", "3:\\hC;|4:\\vB;"},
        {"alignment short at the end", "\\hC", "0:\\hC"},
        {"break and tab codes", "a\\nb\\tc", "0:a|5:\\n|0:b|8:\\t|0:c"},
        {"raw tab, line feed and carriage return", "x\t\r\ny", "0:x|8:\t|5:\r|5:\n|0:y"},
        {"font code", "\\fBig;x", "6:\\fBig;|0:x"},
        {"unclosed font code is text", "\\fBig x", "0:\\fBig x"},
        {"empty font name", "\\f;x", "6:\\f;|0:x"},
        {"tab size, margin and indent", "\\s20;\\mR12;\\p5;", "7:\\s20;|9:\\mR12;|10:\\p5;"},
        {"unclosed tab size is text", "\\s20", "0:\\s20"},
        {"codes after the literal code are text", "\\-;\\c255;000;000;z", "11:\\-;|0:\\c255;000;000;z"},
        {"a tab after the literal code still tabs", "\\-;a\tb\\tc\nd", "11:\\-;|0:a|8:\t|0:b\\tc|5:\n|0:d"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TokenList(c.text), c.tokens) << c.name;
}

// The array holds four characters: 'a', 'b', a backslash and 'n'. Read to the zero they give a
// text and a line break; with length 3 the backslash has lost its letter and all three are one
// text. A null pointer gives no tokens.
TEST(CTextTokenTest, TokenizeRunsToTheZeroWithoutLength) {
    const char text[] = "ab\\n";
    EXPECT_EQ(Tokenize(text, -1).size(), 2u);
    EXPECT_TRUE(Tokenize(nullptr, -1).empty());
    // A length cuts a code that would run past it.
    EXPECT_EQ(Tokenize(text, 3).size(), 1u);
}

// Reads a single code that starts at the first character; the callers pass string literals, which
// stay alive as long as any token made from them.
CTextToken CodeOf(const char* text) {
    return ReadTextCode(text, static_cast<int32_t>(std::strlen(text)));
}

TEST(CTextTokenTest, CodeParameters) {
    // Components are read at fixed offsets, so a colour not written with three digits is mis-read.
    EXPECT_EQ(TextCodeColour(CodeOf("\\c010;020;255;")), 0xFF140Au);
    // The components are read from offsets 2, 6 and 10. Here those hold "12;", "4;5" and ";78",
    // which read as 12, 4 and 0, and red goes in the lowest byte.
    EXPECT_EQ(TextCodeColour(CodeOf("\\c12;34;56;78;")), 12u | 4u << 8);
    struct AlignCase {
        const char* code;
        int32_t value;
    };
    // Letters count in either case, and an unknown one falls back to 0, the same value as left.
    for (const AlignCase& c : {AlignCase{"\\hL;", 0}, AlignCase{"\\hC;", 1}, AlignCase{"\\hc;", 1},
                               AlignCase{"\\hR;", 2}, AlignCase{"\\hr;", 2}, AlignCase{"\\hx;", 0}})
        EXPECT_EQ(TextCodeHAlign(CodeOf(c.code)), c.value) << c.code;
    for (const AlignCase& c : {AlignCase{"\\vT;", 0}, AlignCase{"\\vC;", 1}, AlignCase{"\\vc;", 1},
                               AlignCase{"\\vB;", 2}, AlignCase{"\\vb;", 2}, AlignCase{"\\vx;", 0}})
        EXPECT_EQ(TextCodeVAlign(CodeOf(c.code)), c.value) << c.code;
    EXPECT_TRUE(TextCodeMarginRight(CodeOf("\\mR12;")));
    EXPECT_TRUE(TextCodeMarginRight(CodeOf("\\mr12;")));
    EXPECT_FALSE(TextCodeMarginRight(CodeOf("\\mX12;")));
    // The number of a margin code starts after the side letter, one character later than in the
    // tab size and indent codes below.
    EXPECT_EQ(TextCodeMarginSize(CodeOf("\\mL34;")), 34);
    EXPECT_EQ(TextCodeNumber(CodeOf("\\s25;")), 25);
    EXPECT_EQ(TextCodeNumber(CodeOf("\\p;")), 0);
    // A number too large for 32 bits stops at the maximum instead of wrapping round.
    EXPECT_EQ(TextCodeNumber(CodeOf("\\p99999999999999;")), INT32_MAX);
    EXPECT_STREQ(TextCodeFontName(CodeOf("\\fMedBold;")).c_str(), "MedBold");
    EXPECT_STREQ(TextCodeFontName(CodeOf("\\f;")).c_str(), "");
}

// Each call puts its text followed by the new code into the output. Values outside the range are
// handled by kind: an unknown alignment writes the code's start without letter or ';', a tab size
// of 0 becomes 1, and negative indents and margins become 0.
TEST(CTextTokenTest, WriterAppendsEachCode) {
    CFormatStringImpl writer;
    using Call = std::function<b_s&(b_s&)>;
    struct Case {
        Call call;
        const char* expected;
    };
    const Case cases[] = {
        {[&](b_s& o) -> b_s& { return writer.AddFont(o, "Big", "ab"); }, "ab\\fBig;"},
        {[&](b_s& o) -> b_s& { return writer.AddColour(o, 0x0A14FF, "ab"); }, "ab\\c255;020;010;"},
        {[&](b_s& o) -> b_s& { return writer.AddBackColour(o, 0x000001, ""); }, "\\b001;000;000;"},
        {[&](b_s& o) -> b_s& { return writer.AddOutlineColour(o, 0xFFFFFF, "x"); }, "x\\o255;255;255;"},
        {[&](b_s& o) -> b_s& { return writer.AddHAlign(o, 0, ""); }, "\\hL;"},
        {[&](b_s& o) -> b_s& { return writer.AddHAlign(o, 1, ""); }, "\\hC;"},
        {[&](b_s& o) -> b_s& { return writer.AddHAlign(o, 2, ""); }, "\\hR;"},
        {[&](b_s& o) -> b_s& { return writer.AddHAlign(o, 3, ""); }, "\\h"},
        {[&](b_s& o) -> b_s& { return writer.AddVAlign(o, 0, ""); }, "\\vT;"},
        {[&](b_s& o) -> b_s& { return writer.AddVAlign(o, 1, ""); }, "\\vC;"},
        {[&](b_s& o) -> b_s& { return writer.AddVAlign(o, 2, ""); }, "\\vB;"},
        {[&](b_s& o) -> b_s& { return writer.AddVAlign(o, -1, ""); }, "\\v"},
        {[&](b_s& o) -> b_s& { return writer.AddNewLine(o, "a"); }, "a\\n"},
        {[&](b_s& o) -> b_s& { return writer.AddTabs(o, 3, "a"); }, "a\\t\\t\\t"},
        {[&](b_s& o) -> b_s& { return writer.AddTabs(o, 0, "a"); }, "a"},
        {[&](b_s& o) -> b_s& { return writer.AddTabSize(o, 25, ""); }, "\\s25;"},
        {[&](b_s& o) -> b_s& { return writer.AddTabSize(o, 0, ""); }, "\\s1;"},
        {[&](b_s& o) -> b_s& { return writer.AddIndent(o, 7, ""); }, "\\p7;"},
        {[&](b_s& o) -> b_s& { return writer.AddIndent(o, -7, ""); }, "\\p0;"},
        {[&](b_s& o) -> b_s& { return writer.AddMargin(o, true, 12, ""); }, "\\mR12;"},
        {[&](b_s& o) -> b_s& { return writer.AddMargin(o, false, -3, ""); }, "\\mL0;"},
        {[&](b_s& o) -> b_s& { return writer.AddLiteral(o, "a"); }, "a\\-;"},
        {[&](b_s& o) -> b_s& { return writer.Concat(o, "ab", "cd"); }, "abcd"},
    };
    for (const Case& c : cases) {
        // The old content must vanish, which shows that the output is replaced and that only the
        // text argument is carried over.
        b_s out("old");
        EXPECT_STREQ(c.call(out).c_str(), c.expected);
        // Checked besides the returned string, because callers may use either one.
        EXPECT_STREQ(out.c_str(), c.expected);
    }
    // The text may be the output itself.
    b_s out("ab");
    // The text argument points into the string being written, so the writer has to finish reading
    // it before it changes the output.
    writer.AddNewLine(out, out.c_str());
    EXPECT_STREQ(out.c_str(), "ab\\n");
}

TEST(CTextTokenTest, WrittenCodesReadBack) {
    CFormatStringImpl writer;
    b_s text;
    // The values cover both ends of the range, small components that need leading zeros, and a
    // zero between two larger ones.
    for (uint32_t colour : {0u, 0x010203u, 0xFFFFFFu, 0x7F00C8u}) {
        // The empty text argument makes each call start over, so one token is expected every time
        // round although the string is reused.
        writer.AddColour(text, colour, "");
        const std::vector<CTextToken> tokens = Tokenize(text.c_str(), -1);
        ASSERT_EQ(tokens.size(), 1u);
        EXPECT_EQ(tokens[0].code, TextColour);
        EXPECT_EQ(TextCodeColour(tokens[0]), colour);
    }
    writer.AddMargin(text, true, 40, "");
    // The token list is a temporary that lives to the end of the statement, long enough for the
    // number to be read. An empty list would make at() throw instead of reading past the end.
    EXPECT_EQ(TextCodeMarginSize(Tokenize(text.c_str(), -1).at(0)), 40);
    writer.AddFont(text, "Medium", "");
    EXPECT_STREQ(TextCodeFontName(Tokenize(text.c_str(), -1).at(0)).c_str(), "Medium");
}

} // namespace
