#include "Display2/CColorConversion.h"
#include "Display2/CLockedSurface.h"
#include "Interface/CFormattedTextImpl.h"
#include "Interface/IFormatString.h"
#include "TestSupport/KyDisplayTestSupport/KyGoldenImage.h"
#include "TestSupport/KyTestSupport.h"
#include "TestSupport/KyTextTestSupport/KyFixtureFonts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Fixture fonts: "Normal" 6 pixels a character, line 10 (ascent 8); "Big" 10 pixels, line 16 (ascent
// 12); and "Five", 5 pixels a character, line 10, registered here. Ink of a character drawn at x
// starts with its stem in column x + 1 from row 1.
class CFormattedTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kytest::RegisterFixtureFonts());
        if (!GetTextFont("Five").IsValid() ||
            std::strcmp(GetTextFont("Five")->GetName().c_str(), "Five") != 0) {
            kytest::TempDir dir;
            const std::string path = dir / "five.mft";
            ASSERT_TRUE(kytest::MakeFixtureFont({"Five", 5, 8, 2}).Write(path.c_str()));
            ASSERT_TRUE(LoadTextFont(path.c_str()).IsValid());
        }
        engine.SetDefaultColour(0xFFFFFF);        // 0xFFFF in RGB565
        engine.SetDefaultOutlineColour(0x0000FF); // 0xF800
    }

    int32_t Height(const char* text, int32_t width) { return engine.GetHeight(text, width); }
    CKyPoint Caret(const char* text, int32_t index, const CKyRect& rect) {
        CKyPoint out;
        return engine.GetCaretPos(out, text, text + index, rect);
    }
    std::vector<int> Offsets(const std::vector<const char*>& pointers, const char* text) {
        std::vector<int> offsets;
        for (const char* p : pointers)
            offsets.push_back(static_cast<int>(p - text));
        return offsets;
    }

    kytest::ConverterScope converter{CColorConversion::RGB565};
    CFormattedTextImpl engine;
};

// A 16-bit RGB565 buffer whose surface may cover only a part of it.
struct TextCanvas {
    int32_t width;
    int32_t height;
    std::vector<uint16_t> pixels;
    CLockedSurface surface;
    TextCanvas(int32_t w, int32_t h, CKyRect area)
        : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0),
          surface(pixels.data(), area, w, h, w * 2, 0xF800, 0x07E0, 0x001F, 0) {}
    TextCanvas(int32_t w, int32_t h) : TextCanvas(w, h, CKyRect(0, 0, w, h)) {}
    uint16_t At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // Rows of '.' (untouched), '#' (white ink) and 'o' (red outline).
    std::vector<std::string> Rows(int32_t y1, int32_t y2) const {
        std::vector<std::string> rows;
        for (int32_t y = y1; y < y2; ++y) {
            std::string row;
            for (int32_t x = 0; x < width; ++x)
                row += At(x, y) == 0 ? '.' : At(x, y) == 0xFFFF ? '#' : At(x, y) == 0xF800 ? 'o' : '?';
            rows.push_back(row);
        }
        return rows;
    }
    // The columns and rows that hold anything but the background, as a rectangle.
    CKyRect Inked() const {
        CKyRect r(width, height, -1, -1);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                if (At(x, y) != 0)
                    r = CKyRect(std::min(r.x1, x), std::min(r.y1, y), std::max(r.x2, x + 1),
                                std::max(r.y2, y + 1));
        return r;
    }
};

TEST_F(CFormattedTextTest, LineBreaksAndHeights) {
    struct Case {
        const char* text;
        int32_t width;
        int32_t height;
    };
    const Case cases[] = {
        {"ab cd", 31, 10},           // fits at its GetWidth
        {"ab cd", 30, 20},           // one pixel less breaks it: a line never reaches its width
        {"", 100, 0},                //
        {"ab\\ncd", 100, 20},        //
        {"ab\ncd\r", 100, 20},       // raw breaks; the last one's line ends the text
        {"\\fBig;ab", 100, 16},      //
        {"ab\\fBig;cd", 100, 16},    // the tallest font sets the line
        {"\\fNoSuch;ab", 100, 10},   // unknown fonts are "Normal"
        {"abcdef gh", 20, 20},       // a word wider than the line takes a line of its own
        {"abcdef\\tx", 41, 20},      // the tab fits (4 pixels), x goes on
        {"abcdef\\tx", 40, 30},      // the tab does not fit and takes the next line alone
        {"ab\\mL10;cd", 100, 20},    // a margin code breaks the line
        {"\\mL10;ab", 100, 10},      // but not before the first element
        {"ab\\n\\mL10;cd", 100, 20}, // nor after a break
        {"ab\\p10;cd", 100, 10},     // an indent code does not
        {"\\mR10;abc def", 50, 20},  // the right margin narrows the line
        {"abc def", 50, 10},         //
        {"ab \\p10;cd ef", 30, 30},  // the indent narrows the lines after it
        {"\\-;ab\\ncd", 100, 10},    // no codes after the literal code
    };
    for (const Case& c : cases)
        EXPECT_EQ(Height(c.text, c.width), c.height) << c.text << " in " << c.width;
}

TEST_F(CFormattedTextTest, WidthIsTheWidestUnwrappedLinePlusOne) {
    struct Case {
        const char* text;
        int32_t width;
    };
    const Case cases[] = {
        {"", 1},
        {"ab cd", 31},
        {"ab\\ncd e", 25},
        {"\\mL10;ab\\mR7;c", 13},  // margins are not added
        {"\\o255;255;255;ab", 15}, // an outlined word is 2 wider
        {"\\fFive;abcde\\tx", 46}, // at x = 25 a tab of step 40 is 15 wide
        {"\\s10;abc\\tx", 27},     // step 10 at x = 18: 2 wide
        {"\\s0;\\tx", 47},         // step 0 is 40
        {"\\t\\hR;\\tx", 87},      // each group tabs from its own start
        {"\\hC;ab\\hR;c\\hL;d", 25},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine.GetWidth(c.text), c.width) << c.text;
    CKyPoint size;
    EXPECT_EQ(engine.Measure(size, "ab\\ncd e"), CKyPoint(25, 20));
    // A rectangle of the measured size holds the text on the measured lines.
    for (const char* text : {"ab cd", "\\fBig;a b\\fNormal; c\\nd", "\\hC;ab\\hR;c d"}) {
        engine.Measure(size, text);
        EXPECT_EQ(Height(text, size.x), engine.GetHeight(text, INT32_MAX / 2)) << text;
    }
}

TEST_F(CFormattedTextTest, DrawTextPlacesGroupsAndClipsAtTheRectangle) {
    struct Case {
        const char* name;
        const char* text;
        CKyRect rect;
        CKyPoint end;
        CKyRect inked; // the rectangle that holds every drawn pixel
    };
    const Case cases[] = {
        {"left", "ab", {2, 3, 40, 20}, {14, 13}, {3, 4, 13, 11}},
        // The right group starts one pixel further left: the last column stays empty.
        {"right", "\\hR;ab", {0, 0, 30, 20}, {29, 10}, {18, 1, 28, 8}},
        {"centre", "\\hC;ab", {0, 0, 30, 20}, {21, 10}, {10, 1, 20, 8}},
        // A word wider than its line is clipped at the rectangle's right edge.
        {"word wider than the line", "abcdef gh", {0, 0, 20, 30}, {18, 20}, {1, 1, 20, 18}},
        // Bottom-aligned: at the bottom when it fits, from the top when it does not.
        {"bottom, fits", "\\vB;ab\\ncd", {0, 0, 30, 40}, {12, 40}, {1, 21, 11, 38}},
        {"bottom, too tall", "\\vB;ab\\ncd\\nef", {0, 0, 30, 20}, {12, 20}, {1, 1, 11, 18}},
        {"centre, fits", "\\vC;ab", {0, 0, 30, 30}, {12, 20}, {1, 11, 11, 18}},
        {"margin", "ab\\mL10;cd", {0, 0, 40, 30}, {22, 20}, {1, 1, 21, 18}},
        {"outline", "\\o000;000;255;a", {2, 2, 20, 20}, {8, 12}, {2, 2, 8, 11}},
        {"mixed fonts share the baseline", "a\\fBig;b", {0, 0, 40, 30}, {16, 16}, {1, 1, 15, 12}},
    };
    for (const Case& c : cases) {
        TextCanvas canvas(50, 45);
        CKyPoint end;
        engine.DrawText(end, &canvas.surface, c.text, c.rect, false);
        EXPECT_EQ(end, c.end) << c.name;
        const CKyRect inked = canvas.Inked();
        EXPECT_EQ(CKyPoint(inked.x1, inked.y1), CKyPoint(c.inked.x1, c.inked.y1)) << c.name;
        EXPECT_EQ(CKyPoint(inked.x2, inked.y2), CKyPoint(c.inked.x2, c.inked.y2)) << c.name;
    }
}

TEST_F(CFormattedTextTest, DrawTextGolden) {
    TextCanvas canvas(16, 12);
    CKyPoint end;
    engine.DrawText(end, &canvas.surface, "a\\o255;000;000;b", CKyRect(0, 0, 16, 12), false);
    EXPECT_EQ(end, CKyPoint(12, 10));
    EXPECT_EQ(canvas.Rows(0, 10), (std::vector<std::string>{
                                      ".......o........",
                                      ".#....o#o.......",
                                      ".#....o#o.......",
                                      ".#....o#o.......",
                                      ".#....o#o.......",
                                      ".#....o#o.......",
                                      ".#....o#ooo.....",
                                      ".####.o####o....",
                                      ".......oooo.....",
                                      "................",
                                  }));
    // Outline for all draws every element outlined.
    TextCanvas all(8, 12);
    engine.SetOutlineAll(true);
    engine.DrawText(end, &all.surface, "a", CKyRect(0, 0, 8, 12), false);
    EXPECT_EQ(all.Rows(6, 9), (std::vector<std::string>{"o#ooo...", "o####o..", ".oooo..."}));
}

TEST_F(CFormattedTextTest, DrawTextRefusalsAndWholeLines) {
    TextCanvas canvas(30, 30);
    CKyPoint end;
    EXPECT_EQ(engine.DrawText(end, &canvas.surface, nullptr, CKyRect(0, 0, 30, 30), false), CKyPoint(0, 0));
    EXPECT_EQ(engine.DrawText(end, nullptr, "a", CKyRect(0, 0, 30, 30), false), CKyPoint(0, 0));
    EXPECT_EQ(engine.DrawText(end, &canvas.surface, "a", CKyRect(-1, 0, 30, 30), false), CKyPoint(0, 0));
    EXPECT_EQ(engine.DrawText(end, &canvas.surface, "a", CKyRect(5, 0, 4, 30), false), CKyPoint(0, 0));
    EXPECT_EQ(engine.DrawText(end, &canvas.surface, "a", CKyRect(0, 5, 30, 4), false), CKyPoint(0, 0));
    uint8_t bytes[64] = {};
    CLockedSurface eight(bytes, CKyRect(0, 0, 8, 8), 8, 8, 8, nullptr);
    EXPECT_EQ(engine.DrawText(end, &eight, "a", CKyRect(0, 0, 8, 8), false), CKyPoint(0, 0));
    EXPECT_EQ(engine.DrawText(end, &canvas.surface, "", CKyRect(0, 0, 30, 30), false), CKyPoint(-1, -1));
    EXPECT_EQ(canvas.Inked().x2, -1);
    // Whole lines only: the second line, one pixel short, is not drawn.
    engine.DrawText(end, &canvas.surface, "ab\\ncd", CKyRect(0, 0, 30, 19), true);
    EXPECT_EQ(end, CKyPoint(0, 10));
    EXPECT_EQ(canvas.Inked().y2, 8);
    engine.DrawText(end, &canvas.surface, "ab\\ncd", CKyRect(0, 0, 30, 20), true);
    EXPECT_EQ(canvas.Inked().y2, 18);
}

TEST_F(CFormattedTextTest, DrawingStaysInsideTheSurfaceArea) {
    // The memory is 40 x 30; the surface covers (4, 2)-(20, 12) of it; the rectangle reaches far
    // beyond. Nothing outside the area changes, the outline included.
    TextCanvas canvas(40, 30, CKyRect(4, 2, 20, 12));
    CKyPoint end;
    engine.SetOutlineAll(true);
    engine.DrawText(end, &canvas.surface, "abcdefgh\\nabcdefgh", CKyRect(0, 0, 1000, 1000), false);
    EXPECT_EQ(end, CKyPoint(48, 20));
    const CKyRect inked = canvas.Inked();
    EXPECT_GE(inked.x1, 4);
    EXPECT_GE(inked.y1, 2);
    EXPECT_LE(inked.x2, 20);
    EXPECT_LE(inked.y2, 12);
    EXPECT_EQ(canvas.At(7, 7), 0xFFFF); // a baseline stroke inside the area is drawn
}

TEST_F(CFormattedTextTest, CaretPositions) {
    const CKyRect rect(5, 7, 100, 100);
    struct Case {
        const char* text;
        int32_t index;
        CKyPoint caret;
    };
    const Case cases[] = {
        {"", 0, {5, 17}},                  // the start of the first line, its bottom
        {"\\c001;002;003;", 0, {5, 17}},   // codes alone
        {"\\c001;002;003;ab", 0, {5, 17}}, // before the first element
        {"ab cd", 0, {5, 17}},
        {"ab cd", 1, {11, 17}},
        {"ab cd", 3, {23, 17}},
        {"ab cd", 5, {35, 17}}, // the end of the text
        {"ab\\ncd", 5, {11, 27}},
        {"ab\\mL10;cd", 9, {21, 27}},        // the margin's line starts at 10
        {"ab\\p10;cd", 8, {23, 17}},         // the indent waits for the next line
        {"\\fFive;abcde\\tx", 12, {30, 17}}, // before the tab
        {"\\fFive;abcde\\tx", 14, {45, 17}}, // after the 15-pixel tab
        {"\\fBig;ab", 7, {15, 23}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Caret(c.text, c.index, rect), c.caret) << c.text << " at " << c.index;
    // The indent takes effect on the lines that start after it.
    const char* indented = "ab \\p10;cd ef";
    EXPECT_EQ(Caret(indented, 8, CKyRect(0, 0, 30, 50)), CKyPoint(10, 20));
    EXPECT_EQ(Caret(indented, 11, CKyRect(0, 0, 30, 50)), CKyPoint(10, 30));
}

TEST_F(CFormattedTextTest, LineStarts) {
    struct Case {
        const char* text;
        int32_t width;
        std::vector<int> starts;
    };
    const Case cases[] = {
        {"", 20, {0}},
        {"ab cd ef", 20, {0, 3, 6}},
        {"ab cd ef", 100, {0}},
        {"abcdefghijklmnop ", 10, {0}}, // two elements are never split
        {"abcdefghijklmnop qrstuvwxyz", 10, {0, 17}},
        {"ab\\ncd", 100, {0, 4}},
        {"\\c001;002;003;", 100, {0}},
    };
    for (const Case& c : cases) {
        std::vector<const char*> starts{c.text}; // cleared first
        engine.GetLineStarts(starts, c.text, CKyRect(0, 0, c.width, 100));
        EXPECT_EQ(Offsets(starts, c.text), c.starts) << c.text << " in " << c.width;
    }
}

TEST_F(CFormattedTextTest, CharAboveAndBelow) {
    // Lines "ab ", "cd ", "ef"; characters 6 pixels wide.
    const char* text = "ab cd ef";
    const CKyRect rect(0, 0, 20, 100);
    struct Case {
        int32_t from;
        int32_t above;
        int32_t below;
    };
    const Case cases[] = {
        {0, 0, 3}, {1, 1, 4}, {2, 2, 5}, {4, 1, 7}, {3, 0, 6}, {5, 2, 7}, {6, 3, 6}, {7, 4, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine.GetCharAbove(text, text + c.from, rect) - text, c.above) << "above " << c.from;
        EXPECT_EQ(engine.GetCharBelow(text, text + c.from, rect) - text, c.below) << "below " << c.from;
    }
}

TEST_F(CFormattedTextTest, WordEndsHeightsColoursAndMarkup) {
    std::vector<const char*> ends{nullptr};
    const char* words = "ab  cd";
    engine.GetWordEnds(ends, words);
    EXPECT_EQ(Offsets(ends, words), (std::vector<int>{0, 2, 4, 6}));
    const char* coded = "\\c255;000;000;ab cd";
    engine.GetWordEnds(ends, coded);
    EXPECT_EQ(Offsets(ends, coded), (std::vector<int>{0, 16, 17, 19}));
    engine.GetWordEndsIn(ends, words, words + 1, words + 5);
    EXPECT_EQ(Offsets(ends, words), (std::vector<int>{1, 2, 4, 5}));
    engine.GetWordEndsIn(ends, words, words + 3, words + 3);
    EXPECT_TRUE(ends.empty());

    const char* mixed = "ab\\fBig;cd";
    EXPECT_EQ(engine.GetHeightAt(mixed, mixed), 10);
    EXPECT_EQ(engine.GetHeightAt(mixed, mixed + 4), 10); // inside the code: the element before
    EXPECT_EQ(engine.GetHeightAt(mixed, mixed + 8), 16);
    EXPECT_EQ(engine.GetHeightAt("", ""), 10);
    EXPECT_EQ(engine.GetHeightAt("\\fBig;", "\\fBig;"), 10);

    const char* colours = "\\c001;000;000;a\\c002;000;000;b\\c001;000;000;\\b003;000;000;\\o004;000;000;\\-;"
                          "\\c005;000;000;";
    std::vector<uint32_t> list{99};
    engine.CollectColours(colours, list);
    EXPECT_EQ(list, (std::vector<uint32_t>{1, 2}));
    engine.CollectBackColours(colours, list);
    EXPECT_EQ(list, (std::vector<uint32_t>{3}));
    engine.CollectOutlineColours(colours, list);
    EXPECT_EQ(list, (std::vector<uint32_t>{4}));

    const char* marked = "\\c001;000;000;\\hC;ab";
    EXPECT_EQ(engine.SkipMarkup(marked), marked + 18);
    const char* codesOnly = "\\n\\t";
    EXPECT_EQ(engine.SkipMarkup(codesOnly), codesOnly + 4);
}

TEST_F(CFormattedTextTest, TheProcessEngineAndItsWriter) {
    refcount_ptr<IFormattedText> text = GetFormattedText();
    ASSERT_NE(text.get(), nullptr);
    EXPECT_EQ(GetFormattedText().get(), text.get());
    b_s out;
    text->GetFormatString()->AddColour(out, 0x0000FF, "x");
    EXPECT_STREQ(out.c_str(), "x\\c255;000;000;");
    ReleaseFormattedText();
    EXPECT_NE(GetFormattedText().get(), nullptr);
}

} // namespace
