#include "Interface/CTextFont.h"
#include "Interface/CTextFontList.h"
#include "Interface/CTextFontWriter.h"
#include "TestSupport/KyTestSupport.h"
#include "TestSupport/KyTextTestSupport/KyFixtureFonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// A small font: ascent 3, descent 1; 'a' 3 x 4 with ink at (0,0), (1,1), (2,2); 'b' 10 wide
// (pitch 2); 'c' a 2 x 2 glyph with no ink.
CTextFontWriter SmallFont() {
    CTextFontWriter writer;
    writer.SetName("Small");
    writer.SetMetrics(3, 1, 77);
    CTextFontWriter::CGlyph& a = writer.AddGlyph('a', 3, 4);
    for (int32_t i = 0; i < 3; ++i)
        CTextFontWriter::SetInk(a, i, i);
    CTextFontWriter::CGlyph& b = writer.AddGlyph('b', 10, 4);
    CTextFontWriter::SetInk(b, 9, 3);
    writer.AddGlyph('c', 2, 2);
    return writer;
}

bool LoadBytes(const std::vector<uint8_t>& bytes) {
    CTextFont font;
    return font.LoadFromMemory(bytes.data(), bytes.size());
}

void PutInt32At(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

TEST(CTextFontTest, WriterBytesAndLoadedFields) {
    const std::vector<uint8_t> bytes = SmallFont().GetBytes();
    // Header: magic, version 2, name length 5, "Small", ascent 3, descent 1, 77.
    const std::vector<uint8_t> header = {'M', 'F', 'T', 0, 2, 0, 0, 0, 5, 0, 0,  0, 'S', 'm', 'a',
                                         'l', 'l', 3,   0, 0, 0, 1, 0, 0, 0, 77, 0, 0,   0};
    ASSERT_GE(bytes.size(), header.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + header.size()), header);
    // 256 flags, three glyphs of 16 header bytes and their bitmaps (4, 8 and 2 bytes).
    EXPECT_EQ(bytes.size(), header.size() + 256 + 3 * 16 + 4 + 8 + 2);
    // The record of 'a' (after 97 empty flags): present, 3, 4, 0, pitch 1, rows 0x80 0x40 0x20 0x00.
    const size_t a = header.size() + 'a';
    const std::vector<uint8_t> recordA = {1, 3, 0, 0, 0, 4, 0,    0,    0,    0, 0,
                                          0, 0, 1, 0, 0, 0, 0x80, 0x40, 0x20, 0};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + a, bytes.begin() + a + recordA.size()), recordA);

    kytest::TempDir dir;
    const std::string path = dir / "small.mft";
    ASSERT_TRUE(SmallFont().Write(path.c_str()));
    EXPECT_EQ(kytest::ReadBytes(path), bytes);
    CTextFont font;
    ASSERT_TRUE(font.Load(path.c_str()));
    EXPECT_STREQ(font.GetName().c_str(), "Small");
    EXPECT_EQ(font.GetAscent(), 3);
    EXPECT_EQ(font.GetHeight(), 4);
    EXPECT_EQ(font.GetExtra(), 77);
    ASSERT_NE(font.GetGlyph('b'), nullptr);
    EXPECT_EQ(font.GetGlyph('b')->pitch, 2);
    EXPECT_TRUE(font.GetGlyph('b')->IsInk(9, 3));
    EXPECT_EQ(font.GetGlyph('d'), nullptr);
    EXPECT_FALSE(font.Load((dir / "missing.mft").c_str()));
    EXPECT_FALSE(font.Load(nullptr));
}

TEST(CTextFontTest, BrokenFilesFailToLoad) {
    const size_t nameLength = 8;   // offset of the name length
    const size_t ascent = 12 + 5;  // after the name "Small"
    const size_t firstRecord = 29; // flag of character 0
    using WriterEdit = std::function<void(CTextFontWriter&)>;
    using ByteEdit = std::function<void(std::vector<uint8_t>&)>;
    const WriterEdit keepFont = [](CTextFontWriter&) {};
    const ByteEdit keepBytes = [](std::vector<uint8_t>&) {};
    auto glyph = [](int32_t width, int32_t height, int32_t pitch) {
        return WriterEdit([=](CTextFontWriter& w) {
            CTextFontWriter::CGlyph g;
            g.width = width;
            g.height = height;
            g.pitch = pitch;
            if (width >= 0 && height >= 0 && pitch >= 0 && int64_t{height} * pitch < 100000)
                g.bits.assign(static_cast<size_t>(height) * pitch, 0);
            w.SetGlyph('x', g);
        });
    };
    auto int32At = [](size_t offset, uint32_t value) {
        return ByteEdit([=](std::vector<uint8_t>& b) { PutInt32At(b, offset, value); });
    };
    auto cutTo = [](size_t size) { return ByteEdit([=](std::vector<uint8_t>& b) { b.resize(size); }); };
    struct Case {
        const char* name;
        bool loads;
        WriterEdit writerEdit;
        ByteEdit byteEdit;
    };
    const Case cases[] = {
        {"valid", true, keepFont, keepBytes},
        {"trailing bytes", true, keepFont, [](std::vector<uint8_t>& b) { b.push_back(9); }},
        {"wider pitch than needed", true, glyph(9, 2, 5), keepBytes},
        {"empty glyph", true, glyph(0, 0, 0), keepBytes},
        {"magic with a non-zero fourth byte", false, keepFont, [](std::vector<uint8_t>& b) { b[3] = 1; }},
        {"version 1", false, [](CTextFontWriter& w) { w.SetVersion(1); }, keepBytes},
        {"version 3", false, [](CTextFontWriter& w) { w.SetVersion(3); }, keepBytes},
        {"name past the end", false, keepFont, int32At(nameLength, 0x7FFFFFFF)},
        {"negative name length", false, keepFont, int32At(nameLength, 0xFFFFFFFF)},
        {"negative ascent", false, keepFont, int32At(ascent, 0xFFFFFFFF)},
        {"oversized descent", false, keepFont, int32At(ascent + 4, 0x01000000)},
        {"negative width", false, glyph(-1, 2, 1), keepBytes},
        {"negative height", false, glyph(8, -2, 1), keepBytes},
        {"oversized width", false, glyph(CTextFont::kMaxGlyphSize + 1, 1, 200), keepBytes},
        {"oversized pitch", false, glyph(8, 1, CTextFont::kMaxGlyphPitch + 1), keepBytes},
        {"pitch below ceil(width / 8)", false, glyph(9, 2, 1), keepBytes},
        {"bitmap past the end", false, glyph(8, 1000, 1000), keepBytes},
        {"cut inside a glyph", false, keepFont, [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); }},
        {"cut inside the records", false, keepFont, cutTo(firstRecord + 40)},
        {"cut inside the header", false, keepFont, cutTo(10)},
        {"empty", false, keepFont, cutTo(0)},
    };
    for (const Case& c : cases) {
        CTextFontWriter writer = SmallFont();
        c.writerEdit(writer);
        std::vector<uint8_t> bytes = writer.GetBytes();
        c.byteEdit(bytes);
        EXPECT_EQ(LoadBytes(bytes), c.loads) << c.name;
    }
    // A failed load leaves the font empty, even one that had loaded before.
    CTextFont font;
    std::vector<uint8_t> bytes = SmallFont().GetBytes();
    ASSERT_TRUE(font.LoadFromMemory(bytes.data(), bytes.size()));
    bytes.resize(bytes.size() - 1);
    EXPECT_FALSE(font.LoadFromMemory(bytes.data(), bytes.size()));
    EXPECT_EQ(font.GetGlyph('a'), nullptr);
    EXPECT_EQ(font.GetHeight(), 0);
}

TEST(CTextFontTest, MeasureSumsGlyphsUpToLengthOrZero) {
    const std::vector<uint8_t> bytes = SmallFont().GetBytes();
    CTextFont font;
    ASSERT_TRUE(font.LoadFromMemory(bytes.data(), bytes.size()));
    struct Case {
        std::string text;
        int32_t length;
        int32_t width;
    };
    const Case cases[] = {
        {"abc", -1, 15},
        {"", -1, 0},
        {"a\x80z\tb", -1, 13}, // no glyph for 0x80, 'z', tab
        {"abc", 2, 13},
        {"abc", 0, 0},
        {std::string("ab\0c", 4), 4, 13},
        {std::string("a\0b", 3), -1, 3},
    };
    for (const Case& c : cases) {
        CKyPoint size;
        EXPECT_EQ(font.Measure(size, c.text.c_str(), c.length), CKyPoint(c.width, 4))
            << c.text << " " << c.length;
    }
}

// A 16-bit buffer drawn as rows of '.' (background 0), '#' (1) and 'o' (2).
struct Canvas {
    int32_t width;
    int32_t height;
    std::vector<uint16_t> pixels;
    Canvas(int32_t w, int32_t h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0) {}
    int32_t Pitch() const { return width * 2; }
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (int32_t y = 0; y < height; ++y) {
            std::string row;
            for (int32_t x = 0; x < width; ++x)
                row += ".#o?"[std::min<uint16_t>(pixels[static_cast<size_t>(y) * width + x], 3)];
            rows.push_back(row);
        }
        return rows;
    }
};

TEST(CTextFontTest, DrawTextInkOutlineAndClips) {
    const std::vector<uint8_t> bytes = SmallFont().GetBytes();
    CTextFont font;
    ASSERT_TRUE(font.LoadFromMemory(bytes.data(), bytes.size()));
    struct Case {
        const char* name;
        CKyRect pen;
        CKyRect outlineClip;
        bool wholeLines;
        bool outline;
        const char* text;
        CKyPoint end;
        std::vector<std::string> rows;
    };
    const CKyRect all(0, 0, 8, 6);
    const Case cases[] = {
        {"ink, a line break skipped",
         {1, 1, 8, 6},
         all,
         false,
         false,
         "a\na",
         {7, 5},
         {"........", ".#..#...", "..#..#..", "...#..#.", "........", "........"}},
        {"clipped to the pen",
         {1, 1, 5, 3},
         all,
         false,
         false,
         "aa",
         {7, 5},
         {"........", ".#..#...", "..#.....", "........", "........", "........"}},
        {"outline around the ink, ink kept",
         {1, 1, 8, 6},
         all,
         false,
         true,
         "a",
         {4, 5},
         {".o......", "o#o.....", ".o#o....", "..o#o...", "...o....", "........"}},
        {"outline clip",
         {1, 1, 8, 6},
         CKyRect(1, 1, 4, 4),
         false,
         true,
         "a",
         {4, 5},
         {"........", ".#o.....", ".o#o....", "..o#....", "........", "........"}},
        {"whole lines: one row short draws nothing",
         {1, 1, 8, 4},
         all,
         true,
         false,
         "a",
         {1, 1},
         {"........", "........", "........", "........", "........", "........"}},
        {"whole lines: the line fits",
         {1, 1, 8, 5},
         all,
         true,
         false,
         "a",
         {4, 5},
         {"........", ".#......", "..#.....", "...#....", "........", "........"}},
        {"pen out of order",
         {3, 1, 2, 6},
         all,
         false,
         false,
         "a",
         {0, 0},
         {"........", "........", "........", "........", "........", "........"}},
        {"negative pen",
         {-1, 1, 8, 6},
         all,
         false,
         false,
         "a",
         {0, 0},
         {"........", "........", "........", "........", "........", "........"}},
    };
    for (const Case& c : cases) {
        Canvas canvas(8, 6);
        CKyPoint end;
        font.DrawText(end, canvas.pixels.data(), canvas.Pitch(), c.pen, c.outlineClip, c.wholeLines, 1, 2,
                      c.outline, c.text, -1);
        EXPECT_EQ(end, c.end) << c.name;
        EXPECT_EQ(canvas.Rows(), c.rows) << c.name;
    }
    // A clip inside the pen bounds the glyphs as well.
    Canvas canvas(8, 6);
    CKyPoint end;
    font.DrawTextClipped(end, canvas.pixels.data(), canvas.Pitch(), CKyRect(1, 1, 100, 100),
                         CKyRect(0, 0, 3, 6), all, false, 1, 2, false, "aa", -1);
    EXPECT_EQ(end, CKyPoint(7, 5));
    EXPECT_EQ(canvas.Rows(), (std::vector<std::string>{"........", ".#......", "..#.....", "........",
                                                       "........", "........"}));
}

TEST(CTextFontTest, RegistrySharesFontsByFileAndFindsThemByName) {
    ASSERT_TRUE(kytest::RegisterFixtureFonts());
    kytest::TempDir dir;
    CTextFontWriter writer = SmallFont();
    writer.SetName("Counted");
    const std::string path = dir / "Counted.mft";
    const std::string twin = dir / "Twin.mft";
    ASSERT_TRUE(writer.Write(path.c_str()));
    ASSERT_TRUE(writer.Write(twin.c_str()));
    auto uses = [](const char* name) { return CTextFontList::Get()->FindByName(name)->uses; };

    CTextFontRef first = LoadTextFont(path.c_str());
    ASSERT_TRUE(first.IsValid());
    EXPECT_EQ(uses("Counted"), 1);
    // The same file in another case is the same font.
    std::string upper = path;
    upper.replace(upper.size() - 11, 7, "COUNTED");
    CTextFontRef again = LoadTextFont(upper.c_str());
    EXPECT_EQ(again.Get(), first.Get());
    EXPECT_EQ(uses("Counted"), 2);
    {
        CTextFontRef copy = first;
        CTextFontRef byName = GetTextFont("cOUNTED");
        EXPECT_EQ(byName.Get(), first.Get());
        EXPECT_EQ(uses("Counted"), 4);
        copy = CTextFontRef();
        EXPECT_EQ(uses("Counted"), 3);
    }
    EXPECT_EQ(uses("Counted"), 2);
    {
        // A move hands its use over; a move onto a handle releases that handle's use.
        CTextFontRef source = first;
        EXPECT_EQ(uses("Counted"), 3);
        CTextFontRef moved = std::move(source);
        EXPECT_FALSE(source.IsValid());
        EXPECT_EQ(uses("Counted"), 3);
        CTextFontRef target = first;
        EXPECT_EQ(uses("Counted"), 4);
        target = std::move(moved);
        EXPECT_FALSE(moved.IsValid());
        EXPECT_EQ(target.Get(), first.Get());
        EXPECT_EQ(uses("Counted"), 3);
        // Handles moved about as a list grows keep their count.
        std::vector<CTextFontRef> list;
        for (int i = 0; i < 20; ++i)
            list.push_back(target);
        EXPECT_EQ(uses("Counted"), 23);
    }
    EXPECT_EQ(uses("Counted"), 2);
    // A second file of the same name is a font of its own, counted on the first entry.
    CTextFontRef second = LoadTextFont(twin.c_str());
    ASSERT_TRUE(second.IsValid());
    EXPECT_NE(second.Get(), first.Get());
    EXPECT_EQ(uses("Counted"), 3);
    EXPECT_EQ(GetTextFont("Counted").Get(), first.Get());
    // Fonts stay loaded whatever their uses.
    first = CTextFontRef();
    again = CTextFontRef();
    second = CTextFontRef();
    EXPECT_EQ(uses("Counted"), 0);
    EXPECT_TRUE(GetTextFont("Counted").IsValid());

    // Unknown names and empty names fall back to "Normal"; a file that does not load gives nothing.
    EXPECT_STREQ(GetTextFont("NoSuchFont")->GetName().c_str(), "Normal");
    EXPECT_STREQ(GetTextFont("")->GetName().c_str(), "Normal");
    EXPECT_FALSE(LoadTextFont((dir / "missing.mft").c_str()).IsValid());
    EXPECT_FALSE(CTextFontRef().IsValid());
}

} // namespace
