// The pack writer: what it lays out reads back equal and writes the same bytes again.
#include "FFImgFactory/CFFContents.h"
#include "FFImgFactory/CFFPackWriter.h"
#include "FFImgFactory/tests/FFPackTestHelpers.h"
#include "KyPack/CNamedRecordDb.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using fftest::Bytes;

// The names cover a prefix (A, AB), lower case and a byte above 127, for the sort order. The sizes
// cover a full page (ARROW) and uneven cuts: "b", 17 x 33, becomes 2 x 3 pieces, the last column
// and row one pixel wide.
struct WriterImage {
    std::string name;
    int32_t width;
    int32_t height;
    uint32_t seed;
};

// Small pages (64 a side, pieces of 16) so that a few images fill several pages.
const WriterImage kWriterImages[] = {
    {"SHIP", 40, 24, 1},    {"ARROW", 64, 64, 2}, {"DOT", 5, 3, 4},
    {"b", 17, 33, 5},       {"AB", 16, 16, 6},    {"A", 30, 10, 7},
    {"\xC9TOILE", 9, 9, 8}, {"EMPTY", 12, 12, 0}, {"WIDE", 48, 16, 10},
};

// Gives the tests the same content each time. Callers that check pixels must build their expected
// picture with the same cell size of 8.
void FillWriter(CFFPackWriter& writer) {
    ASSERT_TRUE(writer.SetLimits(64, 16));
    // Index 0 is the transparent one, and 300 is the blend value that each page has to carry.
    writer.SetImageFormat(fftest::Palette().data(), 0, 300);
    for (const WriterImage& image : kWriterImages) {
        Bytes pixels = fftest::Picture(image.width, image.height, image.seed, 8);
        // Seed 0 alone would not give a blank picture, as cells numbered 1 or 2 are still
        // coloured, so the pixels are cleared by hand.
        if (image.name == "EMPTY") std::fill(pixels.begin(), pixels.end(), 0);
        ASSERT_TRUE(writer.AddImage(image.name, image.width, image.height, pixels.data(), image.width))
            << image.name << ": " << writer.GetError();
    }
    ASSERT_TRUE(writer.AddAnimation("WALK", {"A", "AB", "b"}));
    ASSERT_TRUE(writer.AddAnimation("IDLE", {"DOT"}));
    // Added out of alphabetical order and in mixed case, so the round trip also covers how record
    // names are kept.
    ASSERT_TRUE(writer.AddRecord("notes.PNG", {1, 2, 3}));
    ASSERT_TRUE(writer.AddRecord("ALPHA.PNG", {9}));
}

TEST(CFFPackWriterTest, WrittenPackReadsBackEqualAndWritesTheSameBytes) {
    kytest::TempDir dir;
    CFFPackWriter writer;
    FillWriter(writer);
    ASSERT_TRUE(writer.Write((dir / "first.ff").c_str())) << writer.GetError();
    const FFPackModel& written = writer.GetModel();
    // Guards the test itself: with a single page, the order of pages would go unchecked. ARROW's
    // 64 x 64 pixels already take one page alone.
    ASSERT_GT(written.pages.size(), 2u);

    FFPackModel read;
    std::string error;
    ASSERT_TRUE(CFFPackWriter::Read((dir / "first.ff").c_str(), read, &error)) << error;
    EXPECT_EQ(read, written);

    // No limits or image format are set here, since the pages read back are already cut and carry
    // their own settings.
    CFFPackWriter again;
    for (const FFPackPage& page : read.pages)
        ASSERT_TRUE(again.AddPage(page)) << again.GetError();
    for (const FFPackAnimation& anim : read.animations)
        ASSERT_TRUE(again.AddAnimation(anim.name, anim.frames));
    for (const FFPackRecord& record : read.records)
        ASSERT_TRUE(again.AddRecord(record.name, record.data));
    ASSERT_TRUE(again.Write((dir / "second.ff").c_str())) << again.GetError();
    // Equal bytes require the output to depend on the model alone, not on the path or on whether
    // images or finished pages were added.
    EXPECT_EQ(kytest::ReadBytes(dir / "first.ff"), kytest::ReadBytes(dir / "second.ff"));
}

// The model is inspected without a Write, so the pages must already be laid out when GetModel
// returns.
TEST(CFFPackWriterTest, ImagesAreCutIntoPiecesThatRebuildThemOnOnePage) {
    CFFPackWriter writer;
    FillWriter(writer);
    const FFPackModel& model = writer.GetModel();
    for (const WriterImage& image : kWriterImages) {
        SCOPED_TRACE(image.name);
        const FFPackPage* page = nullptr;
        const FFPagePart* part = nullptr;
        // Page and part are set together, so a found part means a valid page. All pieces of an
        // image hang on one part and therefore lie on one page.
        for (const FFPackPage& p : model.pages)
            if (const FFPagePart* found = p.desc.FindPart(image.name)) page = &p, part = found;
        ASSERT_TRUE(part);
        EXPECT_EQ(part->width, image.width);
        EXPECT_EQ(part->height, image.height);
        EXPECT_LE(page->desc.width, 64);
        EXPECT_LE(page->desc.height, 64);
        EXPECT_EQ(page->desc.blend, 300);
        Bytes expected = fftest::Picture(image.width, image.height, image.seed, 8);
        // A fully transparent image keeps its part and its size but has no pieces, so it can still
        // be found by name.
        if (image.name == "EMPTY") {
            EXPECT_TRUE(part->pieces.empty());
            continue;
        }
        // Areas whose pieces were dropped come back as the transparent index, so leaving out blank
        // pieces must not change the result.
        EXPECT_EQ(fftest::Reassemble(*page, *part), expected);
        for (const FFPieceRect& r : part->pieces) {
            EXPECT_LE(r.width, 16);
            EXPECT_LE(r.height, 16);
            // A piece is kept only when it shows something.
            bool shows = false;
            // Looks at the source picture, not the page, at the place the piece claims to come
            // from.
            for (int32_t y = 0; y < r.height; ++y)
                for (int32_t x = 0; x < r.width; ++x)
                    shows |= expected[static_cast<size_t>(r.imageY + y) * image.width + r.imageX + x] != 0;
            EXPECT_TRUE(shows) << r.imageX << "," << r.imageY;
        }
    }
}

TEST(CFFPackWriterTest, IndexListsNamesInByteOrderWithTheKeysOfThePageRecords) {
    kytest::TempDir dir;
    CFFPackWriter writer;
    FillWriter(writer);
    ASSERT_TRUE(writer.Write((dir / "p.ff").c_str()));
    std::unique_ptr<CNamedRecordDb> db(CNamedRecordDb::Open((dir / "p.ff").c_str()));
    ASSERT_TRUE(db);
    CFFContents contents(db.get());
    ASSERT_TRUE(contents.Init(true));
    const std::vector<std::string>& names = contents.GetImageNames();
    // Bytes compare as unsigned: capitals come before "b" (0x62), and 0xC9 comes last, where a
    // signed comparison would put it first. A prefix precedes the longer name.
    EXPECT_EQ(names, (std::vector<std::string>{"A", "AB", "ARROW", "DOT", "EMPTY", "SHIP", "WIDE", "b",
                                               "\xC9TOILE"}));
    EXPECT_EQ(contents.GetAnimationNames(), (std::vector<std::string>{"IDLE", "WALK"}));
    for (size_t i = 0; i < names.size(); ++i) {
        // FindImage answers with the position in the sorted list. The ASSERT stops a wrong
        // position from being used for the page id below.
        const int32_t at = contents.FindImage(names[i]);
        ASSERT_EQ(at, static_cast<int32_t>(i));
        // The page id is a record of the container holding the page's pixels.
        EXPECT_GT(db->GetRecordSizeByKey(contents.GetPageId(at)), 0u) << names[i];
    }
}

TEST(CFFPackWriterTest, RefusesWhatItCannotWrite) {
    kytest::TempDir dir;
    // Large enough for the biggest case; the smaller images use its top-left corner, hence the
    // stride of 80. At 80 x 80 with pieces of 16, BIG needs 5 x 5 = 25 pieces, while a 64 x 64
    // page has room for 16.
    const Bytes pixels = fftest::Picture(80, 80, 1, 8);
    struct Case {
        // The lambdas capture nothing, so they convert to plain function pointers and get the
        // writer and pixels as arguments.
        const char* what;
        bool (*act)(CFFPackWriter&, const Bytes&);
    };
    const Case cases[] = {
        {"an image of more pieces than a page holds",
         [](CFFPackWriter& w, const Bytes& p) { return w.AddImage("BIG", 80, 80, p.data(), 80); }},
        {"an empty name",
         [](CFFPackWriter& w, const Bytes& p) { return w.AddImage("", 8, 8, p.data(), 80); }},
        {"a name given twice",
         [](CFFPackWriter& w, const Bytes& p) { return w.AddImage("ONE", 8, 8, p.data(), 80); }},
        {"a size of 0",
         [](CFFPackWriter& w, const Bytes& p) { return w.AddImage("ZERO", 0, 8, p.data(), 80); }},
        {"a page whose pixels miss",
         [](CFFPackWriter& w, const Bytes&) {
             // An 8 x 8 page needs 64 pixels, and none are given.
             FFPackPage page;
             page.desc.width = page.desc.height = 8;
             return w.AddPage(page);
         }},
        {"a page with a taken name",
         [](CFFPackWriter& w, const Bytes&) {
             FFPackPage page;
             page.desc.width = page.desc.height = 8;
             page.desc.parts.push_back({"ONE", 8, 8, {}});
             // The pixel count is right here, so the name ONE is the sole reason to refuse.
             page.pixels.resize(64);
             return w.AddPage(page);
         }},
        {"an animation without frames",
         [](CFFPackWriter& w, const Bytes&) { return w.AddAnimation("RUN", {}); }},
        {"a record name of the pack's own",
         [](CFFPackWriter& w, const Bytes&) { return w.AddRecord("-index.opt", {1}); }},
        {"a record given twice in another case",
         [](CFFPackWriter& w, const Bytes&) { return w.AddRecord("r.png", {1}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh writer for each case, already holding ONE and R.PNG so that the repeated names
        // have something to clash with. Record names clash regardless of case: "r.png" is refused
        // because of "R.PNG".
        CFFPackWriter writer;
        ASSERT_TRUE(writer.SetLimits(64, 16));
        ASSERT_TRUE(writer.AddImage("ONE", 8, 8, pixels.data(), 80));
        ASSERT_TRUE(writer.AddRecord("R.PNG", {2}));
        EXPECT_FALSE(c.act(writer, pixels));
        EXPECT_FALSE(writer.GetError().empty());
        // What was refused left nothing behind.
        ASSERT_TRUE(writer.Write((dir / "p.ff").c_str())) << writer.GetError();
        // Reading the pack back must show just the content added before the refusal: one page with
        // one part, no animation and one record.
        FFPackModel model;
        ASSERT_TRUE(CFFPackWriter::Read((dir / "p.ff").c_str(), model));
        ASSERT_EQ(model.pages.size(), 1u);
        EXPECT_EQ(model.pages[0].desc.parts.size(), 1u);
        EXPECT_TRUE(model.animations.empty());
        EXPECT_EQ(model.records.size(), 1u);
    }

    // Frame names are checked at Write and not at AddAnimation, so an animation may be added
    // before its images. The error has to name the missing frame.
    CFFPackWriter writer;
    ASSERT_TRUE(writer.AddAnimation("RUN", {"NOWHERE"}));
    EXPECT_FALSE(writer.Write((dir / "q.ff").c_str()));
    EXPECT_NE(writer.GetError().find("NOWHERE"), std::string::npos);
}

} // namespace
