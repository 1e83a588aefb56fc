/*
 * Builds small fonts with CTextFontWriter, turns them into bytes and loads those through
 * CTextFont, so the expected sizes and pixels can be worked out by hand. The loading tests compare
 * the bytes with a known layout or damage them one way at a time. The drawing tests compare a
 * Canvas with rows of characters, or with a second drawing made pixel by pixel by DrawByPixels.
 * The last test writes font files and follows the use count that CTextFontRef handles keep in the
 * shared CTextFontList; the list outlasts the handles, so those checks depend on the order in
 * which handles are made and dropped.
 */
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
    // The third number is carried through the file and comes back from GetExtra; the line height
    // is the sum of the first two, 3 + 1 = 4.
    writer.SetMetrics(3, 1, 77);
    CTextFontWriter::CGlyph& a = writer.AddGlyph('a', 3, 4);
    for (int32_t i = 0; i < 3; ++i)
        CTextFontWriter::SetInk(a, i, i);
    CTextFontWriter::CGlyph& b = writer.AddGlyph('b', 10, 4);
    // The last column of the last row. Column 9 lies in the second byte of its row, so this ink is
    // found again only if the pitch of 2 is honoured.
    CTextFontWriter::SetInk(b, 9, 3);
    writer.AddGlyph('c', 2, 2);
    return writer;
}

// Loads into a fresh font, so no case can be helped or spoilt by what an earlier one left behind.
bool LoadBytes(const std::vector<uint8_t>& bytes) {
    CTextFont font;
    return font.LoadFromMemory(bytes.data(), bytes.size());
}

// Overwrites four bytes in place, lowest byte first as the file stores its numbers. Negative
// values are passed as their unsigned pattern, 0xFFFFFFFF for -1. The vector must already reach
// offset + 4, since nothing is grown here.
void PutInt32At(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

TEST(CTextFontTest, WriterBytesAndLoadedFields) {
    const std::vector<uint8_t> bytes = SmallFont().GetBytes();
    // Header: magic, version 2, name length 5, "Small", ascent 3, descent 1, 77.
    const std::vector<uint8_t> header = {'M', 'F', 'T', 0, 2, 0, 0, 0, 5, 0, 0,  0, 'S', 'm', 'a',
                                         'l', 'l', 3,   0, 0, 0, 1, 0, 0, 0, 77, 0, 0,   0};
    // Stops the test if the bytes are too short, because the next line would otherwise step past
    // the end of the vector.
    ASSERT_GE(bytes.size(), header.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + header.size()), header);
    // 256 flags, three glyphs of 16 header bytes and their bitmaps (4, 8 and 2 bytes).
    EXPECT_EQ(bytes.size(), header.size() + 256 + 3 * 16 + 4 + 8 + 2);
    // The record of 'a' (after 97 empty flags): present, 3, 4, 0, pitch 1, rows 0x80 0x40 0x20 0x00.
    const size_t a = header.size() + 'a';
    // Numbers take four bytes each, lowest first. The bitmap follows the pitch directly, one byte
    // per row, with the leftmost pixel in the highest bit: ink in column 1 is 0x40. The fourth row
    // has no ink.
    const std::vector<uint8_t> recordA = {1, 3, 0, 0, 0, 4, 0,    0,    0,    0, 0,
                                          0, 0, 1, 0, 0, 0, 0x80, 0x40, 0x20, 0};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + a, bytes.begin() + a + recordA.size()), recordA);

    kytest::TempDir dir;
    const std::string path = dir / "small.mft";
    // The file on disk must hold exactly what GetBytes returns, so the tests that load from memory
    // also speak for files.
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
    // A character whose flag is 0 has no glyph and gives null, which callers have to check before
    // use.
    EXPECT_EQ(font.GetGlyph('d'), nullptr);
    EXPECT_FALSE(font.Load((dir / "missing.mft").c_str()));
    EXPECT_FALSE(font.Load(nullptr));
}

// Each case starts from the valid small font and changes one thing. Edits to the writer run before
// the bytes are made and give a complete file with a bad value; edits to the bytes run afterwards
// and can also cut the file short.
TEST(CTextFontTest, BrokenFilesFailToLoad) {
    const size_t nameLength = 8;   // offset of the name length
    const size_t ascent = 12 + 5;  // after the name "Small"
    // 12 bytes up to the name, 5 of name and 12 for the three metrics make 29.
    const size_t firstRecord = 29; // flag of character 0
    using WriterEdit = std::function<void(CTextFontWriter&)>;
    using ByteEdit = std::function<void(std::vector<uint8_t>&)>;
    const WriterEdit keepFont = [](CTextFontWriter&) {};
    const ByteEdit keepBytes = [](std::vector<uint8_t>&) {};
    // Makes an edit that adds a glyph 'x' of the given sizes to the font. The sizes are captured
    // by value because the edit runs long after this call has returned.
    auto glyph = [](int32_t width, int32_t height, int32_t pitch) {
        return WriterEdit([=](CTextFontWriter& w) {
            CTextFontWriter::CGlyph g;
            g.width = width;
            g.height = height;
            g.pitch = pitch;
            // Negative sizes would turn into huge counts when cast to size_t, so such glyphs get
            // no bitmap. The product is taken in 64 bits to keep it from overflowing. The limit
            // also leaves the 1000 x 1000 byte case without its bitmap: the record promises
            // 1,000,000 bytes and the file ends far sooner.
            if (width >= 0 && height >= 0 && pitch >= 0 && int64_t{height} * pitch < 100000)
                g.bits.assign(static_cast<size_t>(height) * pitch, 0);
            w.SetGlyph('x', g);
        });
    };
    auto int32At = [](size_t offset, uint32_t value) {
        return ByteEdit([=](std::vector<uint8_t>& b) { PutInt32At(b, offset, value); });
    };
    // Keeps the first bytes of the file. A size of firstRecord + 40 leaves 40 empty flags where
    // 256 records are due, and a size of 10 ends in the middle of the name length.
    auto cutTo = [](size_t size) { return ByteEdit([=](std::vector<uint8_t>& b) { b.resize(size); }); };
    struct Case {
        const char* name;
        bool loads;
        WriterEdit writerEdit;
        ByteEdit byteEdit;
    };
    // The valid rows show what the loader tolerates, such as bytes after the last record or a
    // pitch of 5 where 9 pixels need 2. Without them a loader that refused everything would pass
    // the rest of the table.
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
        // A new writer for each case, since the edit changes it.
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
    // The last byte is the flag of character 255, so the metrics and all three glyphs still lie
    // whole in front of the cut. The checks below thus show that nothing of a partly readable file
    // is kept.
    bytes.resize(bytes.size() - 1);
    EXPECT_FALSE(font.LoadFromMemory(bytes.data(), bytes.size()));
    EXPECT_EQ(font.GetGlyph('a'), nullptr);
    EXPECT_EQ(font.GetHeight(), 0);
}

// The widths are 3, 10 and 2, so "abc" gives 15. A length of -1 means up to the terminating zero,
// and a zero inside a given length ends the text as well: "ab\0c" with length 4 still measures 13.
// The height is the font's 4 even for empty text.
TEST(CTextFontTest, MeasureSumsGlyphsUpToLengthOrZero) {
    const std::vector<uint8_t> bytes = SmallFont().GetBytes();
    CTextFont font;
    ASSERT_TRUE(font.LoadFromMemory(bytes.data(), bytes.size()));
    struct Case {
        // A std::string, so that the cases with a zero in the middle keep the characters after it.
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
    // In bytes, at two bytes per pixel, as the drawing calls take it.
    int32_t Pitch() const { return width * 2; }
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (int32_t y = 0; y < height; ++y) {
            std::string row;
            // Values of 3 and above all show as '?', which also keeps the index inside the four
            // characters.
            for (int32_t x = 0; x < width; ++x)
                row += ".#o?"[std::min<uint16_t>(pixels[static_cast<size_t>(y) * width + x], 3)];
            rows.push_back(row);
        }
        return rows;
    }
};

// The pen's top left corner is where the text starts and its far edges cut the glyphs. The end
// point is the start plus the widths and the line height: from (1, 1) two glyphs of 3 x 4 end at
// (7, 5), even when the pen cuts part of them off. The outline is bounded by its own clip and not
// by the pen, so it may reach column 0 although the pen starts at 1.
TEST(CTextFontTest, DrawTextInkOutlineAndClips) {
    const std::vector<uint8_t> bytes = SmallFont().GetBytes();
    CTextFont font;
    ASSERT_TRUE(font.LoadFromMemory(bytes.data(), bytes.size()));
    struct Case {
        const char* name;
        CKyRect pen;
        CKyRect outlineClip;
        // When set, a line that does not fit the pen's height is left out entirely and the end
        // stays at the start. The line is 4 high, so a pen from y 1 to 4 is a row short and one
        // from 1 to 5 fits, the lower edge being exclusive.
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
        // Ink is written as 1 and the outline as 2, which Rows shows as '#' and 'o'.
        font.DrawText(end, canvas.pixels.data(), canvas.Pitch(), c.pen, c.outlineClip, c.wholeLines, 1, 2,
                      c.outline, c.text, -1);
        EXPECT_EQ(end, c.end) << c.name;
        EXPECT_EQ(canvas.Rows(), c.rows) << c.name;
    }
    // A clip inside the pen bounds the glyphs as well.
    Canvas canvas(8, 6);
    CKyPoint end;
    // The pen reaches far beyond the 8 x 6 canvas, so here the clip alone keeps the writes inside
    // it. Its right edge 3 is exclusive: the first glyph loses its ink at x 3 and the second,
    // starting at x 4, is gone, yet the end point counts both widths.
    font.DrawTextClipped(end, canvas.pixels.data(), canvas.Pitch(), CKyRect(1, 1, 100, 100),
                         CKyRect(0, 0, 3, 6), all, false, 1, 2, false, "aa", -1);
    EXPECT_EQ(end, CKyPoint(7, 5));
    EXPECT_EQ(canvas.Rows(), (std::vector<std::string>{"........", ".#......", "..#.....", "........",
                                                       "........", "........"}));
}

// The glyphs drawn pixel by pixel as DrawTextClipped defines it: ink inside the pen and the clip
// takes the colour 1; with outline its four neighbours take 2 unless they hold 1 or lie past the
// outline clip's edge on their side. Glyphs follow one another by their widths.
void DrawByPixels(const CTextFont& font, Canvas& canvas, const CKyRect& pen, const CKyRect& clip,
                  const CKyRect& outlineClip, bool outline, const char* text) {
    // Both rectangles must hold a pixel for its ink to be drawn, so one intersection serves for
    // the whole text.
    const CKyRect inside = pen.Intersect(clip);
    // There is no bounds check, so a case's clip and outline clip have to stay within the canvas;
    // the pen may be larger.
    auto pixel = [&](int32_t x, int32_t y) -> uint16_t& {
        return canvas.pixels[static_cast<size_t>(y) * canvas.width + x];
    };
    int32_t x = pen.x1;
    for (const char* c = text; *c; ++c) {
        // The cast keeps characters above 127 from becoming negative indexes.
        const CTextGlyph* glyph = font.GetGlyph(static_cast<uint8_t>(*c));
        // A character without a glyph draws nothing and takes no room.
        if (!glyph) continue;
        for (int32_t gy = 0; gy < glyph->height; ++gy) {
            for (int32_t gx = 0; gx < glyph->width; ++gx) {
                const int32_t px = x + gx;
                const int32_t py = pen.y1 + gy;
                if (!glyph->IsInk(gx, gy) || px < inside.x1 || px >= inside.x2 || py < inside.y1 ||
                    py >= inside.y2)
                    continue;
                // Ink replaces whatever is there, including an outline pixel left by an earlier
                // neighbour. With the test for 1 below, this makes the result the same whichever
                // of two touching pixels comes first.
                pixel(px, py) = 1;
                if (!outline) continue;
                // Each neighbour is tested against the outline clip's edge on its own side only.
                auto edge = [&](bool open, int32_t nx, int32_t ny) {
                    if (open && pixel(nx, ny) != 1) pixel(nx, ny) = 2;
                };
                // With an outline clip ending at x 110, ink at x 112 gets no neighbour on its
                // right but still gets one at x 111, because the left side asks only about the
                // left edge.
                edge(py > outlineClip.y1, px, py - 1);
                edge(py < outlineClip.y2 - 1, px, py + 1);
                edge(px > outlineClip.x1, px - 1, py);
                edge(px < outlineClip.x2 - 1, px + 1, py);
            }
        }
        // The advance does not depend on clipping, so glyphs outside the clip still push the
        // following ones along.
        x += glyph->width;
    }
}

// Compares the real drawing with DrawByPixels over bitmaps that mix full, empty and irregular
// bytes. Clips starting or ending inside a byte, on its edge or outside the glyph are where
// reading several bits at once could differ from asking pixel by pixel.
TEST(CTextFontTest, DrawingMatchesThePixelRuleAcrossByteEdgesAndClips) {
    // 'w' is 13 wide on rows of 3 bytes, 'W' 70 wide on rows of 9, 'n' fills exactly one byte, 'z'
    // has no width, 'e' no ink. Every bit of the rows is set in some row, the spare bits past the
    // width included: they are never ink.
    CTextFontWriter writer;
    writer.SetName("Rows");
    writer.SetMetrics(4, 2);
    // A fixed start gives the same bits in every run, so a failure can be repeated.
    uint32_t seed = 12345;
    // The seed is captured by reference and runs on from call to call, so the two glyphs get
    // different patterns.
    auto rowBits = [&seed](size_t count) {
        std::vector<uint8_t> bits(count);
        for (uint8_t& b : bits) {
            seed = seed * 1103515245u + 12345u;
            b = static_cast<uint8_t>(seed >> 16);
        }
        return bits;
    };
    // 13 pixels need two bytes, so the third byte of each row and the low three bits of the second
    // are spare.
    std::vector<uint8_t> wide = rowBits(6 * 3);
    wide[0] = wide[1] = wide[2] = 0xFF; // the first row all ink, its spare bits too
    writer.SetGlyph('w', {13, 6, 0, 3, wide});
    std::vector<uint8_t> wider = rowBits(6 * 9);
    // Fills the last of the six rows, its two spare bits included: 9 bytes hold 72 bits for 70
    // pixels.
    std::fill(wider.begin() + 9 * 5, wider.end(), 0xFF);
    writer.SetGlyph('W', {70, 6, 0, 9, wider});
    writer.SetGlyph('n', {8, 6, 0, 1, {0xFF, 0xA5, 0x00, 0x81, 0x5A, 0xFF}});
    writer.SetGlyph('z', {0, 3, 0, 0, {}});
    writer.AddGlyph('e', 3, 6);
    const std::vector<uint8_t> bytes = writer.GetBytes();
    CTextFont font;
    ASSERT_TRUE(font.LoadFromMemory(bytes.data(), bytes.size()));

    struct Case {
        const char* name;
        CKyRect pen;
        CKyRect clip;
        CKyRect outlineClip;
        bool outline;
    };
    const CKyRect all(0, 0, 120, 12);
    const Case cases[] = {
        {"whole", {0, 0, 120, 12}, all, all, false},
        {"whole, outlined", {1, 1, 120, 12}, all, all, true},
        {"clip inside bytes", {0, 0, 120, 12}, {3, 1, 29, 4}, all, true},
        {"clip in one byte of a glyph", {0, 0, 120, 12}, {9, 0, 12, 12}, all, false},
        {"clip on byte edges", {0, 0, 120, 12}, {8, 0, 16, 12}, all, true},
        {"clip inside the wide glyph", {0, 0, 120, 12}, {40, 1, 77, 5}, all, true},
        {"pen beyond the memory", {5, 2, 1000, 1000}, all, {4, 2, 110, 11}, true},
        {"pen ends inside a glyph", {2, 0, 21, 12}, all, all, true},
        {"glyphs cut at the memory's edges", {3, 7, 1000, 1000}, all, all, true},
        {"empty clip", {0, 0, 120, 12}, {10, 0, 10, 12}, all, true},
    };
    for (const Case& c : cases) {
        Canvas drawn(120, 12);
        // Some pixels already hold the colour, which the outline keeps, or another value.
        for (size_t i = 0; i < drawn.pixels.size(); ++i)
            drawn.pixels[i] = i % 11 == 0 ? 1 : i % 11 == 5 ? 3 : 0;
        // Copied before drawing, so both canvases start from the same mixture of values.
        Canvas expected = drawn;
        CKyPoint end;
        font.DrawTextClipped(end, drawn.pixels.data(), drawn.Pitch(), c.pen, c.clip, c.outlineClip, false, 1,
                             2, c.outline, "wnzwWew", -1);
        DrawByPixels(font, expected, c.pen, c.clip, c.outlineClip, c.outline, "wnzwWew");
        EXPECT_EQ(drawn.Rows(), expected.Rows()) << c.name;
        // The widths of "wnzwWew" are 13 + 8 + 0 + 13 + 70 + 3 + 13 = 120. The end is the same for
        // every clip, the empty one included.
        EXPECT_EQ(end, CKyPoint(c.pen.x1 + 120, c.pen.y1 + 6)) << c.name;
    }
}

// The expected counts are running totals, so a handle added or dropped in the middle shifts those
// after it. They also assume that nothing else holds a font named "Counted".
TEST(CTextFontTest, RegistrySharesFontsByFileAndFindsThemByName) {
    ASSERT_TRUE(kytest::RegisterFixtureFonts());
    kytest::TempDir dir;
    CTextFontWriter writer = SmallFont();
    writer.SetName("Counted");
    const std::string path = dir / "Counted.mft";
    // The same bytes under another path, to tell sharing by file apart from sharing by name.
    const std::string twin = dir / "Twin.mft";
    ASSERT_TRUE(writer.Write(path.c_str()));
    ASSERT_TRUE(writer.Write(twin.c_str()));
    // Looks the entry up afresh each time and uses it without a null check, so the name must
    // already be registered.
    auto uses = [](const char* name) { return CTextFontList::Get()->FindByName(name)->uses; };

    CTextFontRef first = LoadTextFont(path.c_str());
    ASSERT_TRUE(first.IsValid());
    EXPECT_EQ(uses("Counted"), 1);
    // The same file in another case is the same font.
    std::string upper = path;
    // "Counted.mft" has 11 characters, of which the first 7 are replaced; the directory keeps its
    // case.
    upper.replace(upper.size() - 11, 7, "COUNTED");
    CTextFontRef again = LoadTextFont(upper.c_str());
    EXPECT_EQ(again.Get(), first.Get());
    EXPECT_EQ(uses("Counted"), 2);
    {
        CTextFontRef copy = first;
        CTextFontRef byName = GetTextFont("cOUNTED");
        EXPECT_EQ(byName.Get(), first.Get());
        EXPECT_EQ(uses("Counted"), 4);
        // Assigning an empty handle gives up the use at once, 4 to 3; byName gives up its own at
        // the end of the block, leaving first and again.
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
        // The target drops its own use and takes over the one from moved, so two handles' uses
        // become one: 4 to 3.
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
    // The new handle points to another font but raises the count found under the shared name,
    // which is why dropping it below is needed to reach 0.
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
