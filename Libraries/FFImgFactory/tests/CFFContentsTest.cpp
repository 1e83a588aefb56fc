// Reading a pack's contents: bounded index and page description reads, mirrored pieces, the two
// first-in first-out caches and loading a page's pixels.
#include "Display2/CLockedSurface.h"
#include "FFImgFactory/CFFContents.h"
#include "FFImgFactory/CFFPackWriter.h"
#include "FFImgFactory/tests/FFPackTestHelpers.h"
#include "KyPack/CNamedRecordDb.h"
#include "KyPng/IKyPng.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using fftest::Bytes;
using DbPtr = std::unique_ptr<CNamedRecordDb>;

// The caller owns the opened pack; the pointer is null when opening failed.
DbPtr OpenPack(const std::string& path) {
    return DbPtr(CNamedRecordDb::Open(path.c_str()));
}

// An index record and what Init and the two name lists must give for it. `hasIndex` tells a pack
// without the record from one whose record is merely short.
struct IndexCase {
    const char* what;
    bool hasIndex;
    Bytes index;
    bool opens;
    std::vector<std::string> images;
    std::vector<std::string> animations;
};

// The count is written as given, apart from the number of entries, so a case can claim more than
// it holds. `cut` takes bytes off the end of the finished record and must not exceed its size.
Bytes IndexOf(uint32_t count, const std::vector<std::pair<uint32_t, std::string>>& entries, size_t cut = 0) {
    Bytes index;
    fftest::PutU32(index, count);
    for (const auto& [id, name] : entries)
        fftest::PutIndexEntry(index, id, name, 0, 10);
    index.resize(index.size() - cut);
    return index;
}

// A missing index refuses the pack, whereas a damaged one opens with the entries that are whole.
// Even two bytes, too few for the count, open as an empty pack.
TEST(CFFContentsTest, IndexReadsOnlyWhatItsRecordHolds) {
    const IndexCase cases[] = {
        {"no index record", false, {}, false, {}, {}},
        {"an index of two bytes", true, {1, 0}, true, {}, {}},
        {"whole entries",
         true,
         IndexOf(3, {{5, "A"}, {0xFFFFFFFFu, "RUN"}, {6, "B"}}),
         true,
         {"A", "B"},
         {"RUN"}},
        {"a count above the entries", true, IndexOf(1000, {{5, "A"}, {6, "B"}}), true, {"A", "B"}, {}},
        {"the last entry cut in its span", true, IndexOf(2, {{5, "A"}, {6, "B"}}, 1), true, {"A"}, {}},
        {"the last entry cut in its name", true, IndexOf(2, {{5, "A"}, {6, "BCDEF"}}, 10), true, {"A"}, {}},
    };
    for (const IndexCase& c : cases) {
        SCOPED_TRACE(c.what);
        kytest::TempDir dir;
        // A second record, so that the last check can see whether the container still knows its
        // names.
        std::vector<std::pair<std::string, Bytes>> records{{"OTHER", {1}}};
        if (c.hasIndex) records.push_back({"-index.opt", c.index});
        fftest::WriteRecords(dir / "p.ff", records);
        DbPtr db = OpenPack(dir / "p.ff");
        ASSERT_TRUE(db);
        CFFContents contents(db.get());
        // Init(true) lets go of the container's names when it succeeds, which is why HasRecord
        // below must be the opposite of `opens`.
        EXPECT_EQ(contents.Init(true), c.opens);
        EXPECT_EQ(contents.GetImageNames(), c.images);
        EXPECT_EQ(contents.GetAnimationNames(), c.animations);
        // A pack refused keeps its names.
        EXPECT_EQ(db->HasRecord("OTHER"), !c.opens);
    }
}

TEST(CFFContentsTest, LookupsNeedByteOrderAndExactCase) {
    kytest::TempDir dir;
    // All five entries share page id 3, so the results below can only be positions in the name
    // list.
    fftest::WriteRecords(dir / "p.ff",
                         {{"-index.opt", IndexOf(5, {{3, "B"}, {3, "A"}, {3, "C"}, {3, "D"}, {3, "E"}})}});
    DbPtr db = OpenPack(dir / "p.ff");
    CFFContents contents(db.get());
    ASSERT_TRUE(contents.Init(true));
    // "A" stands after "B", where a halving search never looks for it.
    EXPECT_EQ(contents.FindImage("A"), -1);
    // The entry out of place costs its own lookup here, not that of "D".
    EXPECT_EQ(contents.FindImage("D"), 3);
    EXPECT_EQ(contents.FindImage("d"), -1);
    EXPECT_EQ(contents.FindImage(""), -1);
}

// Fields get values other than their defaults, so that one lost between Encode and Decode shows up
// in a comparison. Blend 400 is 0x190 and needs both of its bytes.
FFPageDesc OnePartPage(int32_t pageWidth, int32_t partWidth, std::vector<FFPieceRect> pieces) {
    FFPageDesc desc;
    desc.width = pageWidth;
    desc.height = 64;
    desc.transparent = 7;
    desc.blend = 400;
    desc.palette[5] = 9;
    desc.parts.push_back({"IMG", partWidth, 32, std::move(pieces)});
    return desc;
}

TEST(CFFContentsTest, PageDescriptionDropsWhatRunsPastItsEnd) {
    FFPageDesc whole = OnePartPage(256, 64, {{0, 0, 10, 0, 20, 32}, {20, 0, 30, 0, 44, 32}});
    whole.parts.push_back({"SECOND", 8, 8, {{0, 0, 0, 40, 8, 8}}});
    const Bytes bytes = fftest::PageDescBytes(whole);
    struct Case {
        const char* what;
        size_t keep;
        bool decodes;
        size_t parts;
    };
    // The second part takes 7 bytes for "SECOND" and its zero, 12 for the counts and 24 for its
    // one piece, 43 in all.
    const size_t secondStart = bytes.size() - (7 + 12 + 24);
    // Each cut stops just short of something Decode needs: a header of 1038 bytes instead of 1039,
    // a name left as "SEC" without its zero, 11 of the 12 count bytes, or 23 of the 24 piece
    // bytes. A header alone still decodes, although its count promises two parts.
    const Case cases[] = {
        {"whole", bytes.size(), true, 2},
        {"the header cut", ffpack::kPageHeaderSize - 1, false, 0},
        {"no part", ffpack::kPageHeaderSize, true, 0},
        {"the second part's last piece cut", bytes.size() - 1, true, 1},
        {"the second part's name cut", secondStart + 3, true, 1},
        {"the second part's counts cut", secondStart + 7 + 11, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FFPageDesc desc;
        const Bytes cut(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(c.keep));
        EXPECT_EQ(desc.Decode(cut.data(), cut.size()), c.decodes);
        EXPECT_EQ(desc.parts.size(), c.parts);
        // Two parts remain only in the uncut case, where the comparison covers every field of the
        // description.
        if (c.parts == 2) {
            EXPECT_EQ(desc, whole);
        }
    }
    // A piece count far beyond the record is no allocation of its size.
    Bytes huge = fftest::PageDescBytes(OnePartPage(256, 64, {}));
    // "IMG" and its zero take four bytes after the header, so the piece count starts at offset 4.
    // Setting its lowest and highest byte makes it 0x7F0000FF, over two thousand million pieces of
    // 24 bytes.
    huge[ffpack::kPageHeaderSize + 4] = 0xFF;
    huge[ffpack::kPageHeaderSize + 7] = 0x7F;
    FFPageDesc desc;
    // The header is whole, so decoding succeeds and just the part is dropped.
    EXPECT_TRUE(desc.Decode(huge.data(), huge.size()));
    EXPECT_TRUE(desc.parts.empty());
}

TEST(CFFContentsTest, MirroredPiecesTurnLeftForRight) {
    struct Case {
        int32_t pageWidth, partWidth;
        FFPieceRect piece;
        int32_t imageX, pageX;
    };
    // In the first case imageX becomes 64 - 0 - 20 = 44 and pageX 256 - 20 - 10 = 226. The second
    // feeds that result back and must return to 0 and 10. A piece as wide as both image and page
    // stays put.
    const Case cases[] = {
        {256, 64, {0, 0, 10, 0, 20, 8}, 44, 226},
        {256, 64, {44, 0, 226, 0, 20, 8}, 0, 10},
        {64, 64, {0, 0, 0, 0, 64, 8}, 0, 0},
    };
    for (const Case& c : cases) {
        FFPageDesc desc = OnePartPage(c.pageWidth, c.partWidth, {c.piece});
        desc.Mirror();
        const FFPieceRect& r = desc.parts[0].pieces[0];
        EXPECT_EQ(r.imageX, c.imageX);
        EXPECT_EQ(r.pageX, c.pageX);
        // Mirroring is sideways only, so the vertical position and the width must not change.
        EXPECT_EQ(r.imageY, c.piece.imageY);
        EXPECT_EQ(r.width, c.piece.width);
    }
}

// A pack of `pages` pages of one 8 x 8 image each, "P00", "P01" ...
void WriteManyPages(const std::string& path, int pages) {
    // A failed ASSERT in here leaves this helper and not the test that called it.
    CFFPackWriter writer;
    for (int i = 0; i < pages; ++i) {
        FFPackPage page;
        page.desc.width = page.desc.height = 8;
        // Two digits keep the byte order of the names equal to the page order, so image i lies on
        // page i; that holds for up to 100 pages.
        page.desc.parts.push_back({"P" + std::string(1, static_cast<char>('0' + i / 10)) +
                                       std::string(1, static_cast<char>('0' + i % 10)),
                                   8,
                                   8,
                                   {{0, 0, 0, 0, 8, 8}}});
        // AddPage wants exactly width x height pixels, here 8 x 8.
        page.pixels.assign(64, static_cast<uint8_t>(i));
        ASSERT_TRUE(writer.AddPage(page));
    }
    ASSERT_TRUE(writer.Write(path.c_str())) << writer.GetError();
}

// The cache keeps 20 descriptions, and 21 pages are just enough to push one out.
TEST(CFFContentsTest, PageDescriptionsLeaveInTheOrderTheyCame) {
    kytest::TempDir dir;
    WriteManyPages(dir / "p.ff", 21);
    DbPtr db = OpenPack(dir / "p.ff");
    CFFContents contents(db.get());
    ASSERT_TRUE(contents.Init(true));
    ASSERT_EQ(contents.GetImageNames().size(), 21u);
    const auto page = [&](int i) { return contents.GetPageId(i); };
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(contents.GetPageDesc(i, false));
    // Asked again, the first stays the oldest.
    const FFPageDescRef first = contents.GetPageDesc(0, false);
    // The same object comes back, not an equal copy; FindCachedPageDesc looks in the cache without
    // reading the page in.
    EXPECT_TRUE(contents.FindCachedPageDesc(page(0), false) == first);
    ASSERT_TRUE(contents.GetPageDesc(20, false));
    EXPECT_EQ(contents.GetCachedPageCount(), 20u);
    // Page 0 was asked for last of all and still goes first, because a hit does not renew an
    // entry's place.
    EXPECT_FALSE(contents.FindCachedPageDesc(page(0), false));
    for (int i = 1; i <= 20; ++i)
        EXPECT_TRUE(contents.FindCachedPageDesc(page(i), false)) << i;
    // A description handed out outlives its eviction.
    EXPECT_EQ(first->parts[0].name, "P00");

    // Plain and mirrored are two entries.
    const FFPageDescRef mirrored = contents.GetPageDesc(20, true);
    // The mirrored form of page 20 is a further entry in a full cache, so it pushes out page 1, by
    // now the oldest, while the plain form of page 20 stays.
    ASSERT_TRUE(mirrored);
    EXPECT_TRUE(mirrored->mirrored);
    EXPECT_TRUE(contents.FindCachedPageDesc(page(20), false));
    EXPECT_FALSE(contents.FindCachedPageDesc(page(1), false));
}

// An index entry gives an offset and a length in another record, and neither can be relied on. A
// span that leaves its record must read as missing, not be shortened to fit.
TEST(CFFContentsTest, SpansPastTheirRecordReadAsMissing) {
    kytest::TempDir dir;
    const Bytes desc = fftest::PageDescBytes(OnePartPage(64, 64, {}));
    Bytes anims;
    // Four bytes of count and three names of three bytes each, 13 bytes in all; `frame + 3` below
    // takes in the ending zero.
    fftest::PutU32(anims, 3);
    for (const char* frame : {"F1", "F2", "F3"})
        anims.insert(anims.end(), frame, frame + 3);
    Bytes index;
    // Images and animations each stand in byte order, which the lookups by name below depend on.
    fftest::PutU32(index, 7);
    fftest::PutIndexEntry(index, 3, "A", 0, static_cast<uint32_t>(desc.size()));
    // Starts one byte late with the full length, so it ends one byte past the record.
    fftest::PutIndexEntry(index, 4, "B", 1, static_cast<uint32_t>(desc.size()));
    // In 32 bits 0xFFFFFFF0 + 0x20 wraps round to 0x10, which would seem to end inside the record;
    // the check must not be fooled by that sum.
    fftest::PutIndexEntry(index, 5, "C", 0xFFFFFFF0u, 0x20);
    fftest::PutIndexEntry(index, 0xFFFFFFFFu, "RUN", 0, static_cast<uint32_t>(anims.size()));
    // 11 of the 13 bytes leave the third name as "F" without its zero, so two frames are read
    // although the count says three.
    fftest::PutIndexEntry(index, 0xFFFFFFFFu, "SHORT", 0, static_cast<uint32_t>(anims.size() - 2));
    fftest::PutIndexEntry(index, 0xFFFFFFFFu, "WALK", 0, static_cast<uint32_t>(anims.size() + 1));
    // An empty span lies within the record but has no room for the frame count, so reading it
    // fails.
    fftest::PutIndexEntry(index, 0xFFFFFFFFu, "X", 2, 0);
    fftest::WriteRecords(dir / "p.ff", {{"-index.opt", index}, {"-images.opt", desc}, {"-anims.opt", anims}});
    DbPtr db = OpenPack(dir / "p.ff");
    CFFContents contents(db.get());
    ASSERT_TRUE(contents.Init(true));
    EXPECT_TRUE(contents.GetPageDesc(contents.FindImage("A"), false));
    EXPECT_FALSE(contents.GetPageDesc(contents.FindImage("B"), false));
    EXPECT_FALSE(contents.GetPageDesc(contents.FindImage("C"), true));

    struct Case {
        const char* name;
        bool reads;
        std::vector<std::string> frames;
    };
    const Case cases[] = {
        {"RUN", true, {"F1", "F2", "F3"}},
        {"SHORT", true, {"F1", "F2"}},
        {"WALK", false, {}},
        {"X", false, {}},
    };
    for (const Case& c : cases) {
        // The old entry must be gone afterwards even when reading fails, so callers never see
        // frames left from before.
        std::vector<std::string> frames{"junk"};
        EXPECT_EQ(contents.ReadAnimation(contents.FindAnimation(c.name), frames), c.reads) << c.name;
        EXPECT_EQ(frames, c.frames) << c.name;
    }
}

// Page loading: a 128 x 64 page and surfaces of every kind around it.
class PageLoadTest : public ::testing::Test {
protected:
    static constexpr int32_t kWidth = 128;
    static constexpr int32_t kHeight = 64;

    void SetUp() override {
        m_pixels.resize(kWidth * kHeight);
        // 251 shares no factor with the width of 128, so the 64 rows all differ and a row put in
        // the wrong place is noticed.
        for (size_t i = 0; i < m_pixels.size(); ++i)
            m_pixels[i] = static_cast<uint8_t>(i % 251);
        uint8_t rgb[kWidth * kHeight * 3] = {};
        // Goes in as the room in the buffer, twice the raw pixels, and comes back as the size of
        // the PNG, to which the buffer is then cut.
        uint32_t rgbSize = sizeof rgb * 2;
        Bytes rgbPng(rgbSize);
        ASSERT_TRUE(KyPngCreate()->WriteRGB(rgbPng.data(), &rgbSize, rgb, kWidth, kHeight, kWidth * 3));
        rgbPng.resize(rgbSize);
        Bytes garbage = fftest::PalettePng(kWidth, kHeight, m_pixels);
        // The first half of a good PNG, so the failure comes after the reader has seen a proper
        // beginning.
        garbage.resize(garbage.size() / 2);
        fftest::WriteRecords(m_dir / "p.ff",
                             {{"GOOD", fftest::PalettePng(kWidth, kHeight, m_pixels)},
                              {"SHORT", fftest::PalettePng(kWidth, kHeight - 1, Bytes(kWidth * 63))},
                              {"RGB", rgbPng},
                              {"CUT", garbage}});
        m_db = OpenPack(m_dir / "p.ff");
        ASSERT_TRUE(m_db);
        m_desc.width = kWidth;
        m_desc.height = kHeight;
        m_desc.transparent = 5;
    }

    kytest::TempDir m_dir;
    DbPtr m_db;
    FFPageDesc m_desc;
    Bytes m_pixels;
};

// A load either fills the whole surface or leaves it alone; the cases vary one thing at a time
// from the first, which loads.
TEST_F(PageLoadTest, LoadsOnlyIntoAnEightBitSurfaceOfThePageSize) {
    struct Case {
        const char* what;
        bool eightBit;
        int32_t width, height;
        const char* record;
        bool loads;
    };
    const Case cases[] = {
        {"the page's size", true, 128, 64, "GOOD", true},
        {"turned", true, 64, 128, "GOOD", false},
        {"one wider", true, 129, 64, "GOOD", false},
        {"one lower", true, 128, 63, "GOOD", false},
        {"16 bits", false, 128, 64, "GOOD", false},
        {"a PNG one row short", true, 128, 64, "SHORT", false},
        {"an RGB PNG", true, 128, 64, "RGB", false},
        {"a PNG cut half-way", true, 128, 64, "CUT", false},
        {"no record", true, 128, 64, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One buffer serves every case: 260 bytes a row hold 128 pixels of 16 bits or 129 of 8,
        // and 130 rows hold the tallest surface.
        const int32_t pitch = 2 * 130;
        Bytes surfacePixels(static_cast<size_t>(pitch) * 130, 0xEE);
        const CKyRect area(0, 0, c.width, c.height);
        CLockedSurface surface =
            c.eightBit ? CLockedSurface(surfacePixels.data(), area, c.width, c.height, pitch, m_desc.palette)
                       : CLockedSurface(surfacePixels.data(), area, c.width, c.height, pitch, 0xF800, 0x7E0,
                                        0x1F, 0);
        // 999 stands for a key without a record.
        const uint32_t key = c.record ? fftest::RecordKey(*m_db, c.record) : 999;
        EXPECT_EQ(CFFContents::LoadPage(*m_db, key, m_desc, surface), c.loads);
        // Every byte must still be 0xEE, also for the cut PNG, so rows decoded before an error
        // must not reach the surface.
        if (!c.loads) {
            EXPECT_TRUE(
                std::all_of(surfacePixels.begin(), surfacePixels.end(), [](uint8_t v) { return v == 0xEE; }));
            continue;
        }
        // Loading also hands the description's transparent index to the surface.
        EXPECT_EQ(surface.GetTransparentColor(), 5u);
        // Rows are 128 bytes apart in the source and 260 in the surface, so they are compared one
        // by one.
        for (int32_t y = 0; y < kHeight; ++y)
            ASSERT_TRUE(std::equal(m_pixels.begin() + y * kWidth, m_pixels.begin() + (y + 1) * kWidth,
                                   surfacePixels.begin() + y * pitch))
                << y;
    }
}

TEST_F(PageLoadTest, MirroredPageReversesEachRow) {
    // LoadPage turns the pixels because of this flag; the record in the pack is the same one the
    // plain load reads.
    m_desc.mirrored = true;
    Bytes surfacePixels(kWidth * kHeight);
    CLockedSurface surface(surfacePixels.data(), CKyRect(0, 0, kWidth, kHeight), kWidth, kHeight, kWidth,
                           m_desc.palette);
    ASSERT_TRUE(CFFContents::LoadPage(*m_db, fftest::RecordKey(*m_db, "GOOD"), m_desc, surface));
    // The reverse iterator starts at the last pixel of row y and runs back to its first: for row 0
    // it skips 63 rows from the end and begins at pixel 127.
    for (int32_t y = 0; y < kHeight; ++y)
        ASSERT_TRUE(std::equal(m_pixels.begin() + y * kWidth, m_pixels.begin() + (y + 1) * kWidth,
                               surfacePixels.rbegin() + (kHeight - 1 - y) * kWidth))
            << y;
}

} // namespace
