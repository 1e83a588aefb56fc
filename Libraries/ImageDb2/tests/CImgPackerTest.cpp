#include "ImageDb2/CImgPacker.h"
#include "ImageDb2/tests/ImageDb2TestPack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using imgdbtest::TestPack;

std::vector<FFPieceRect> PiecesOf(const PackedImage* packed) {
    return packed ? std::vector<FFPieceRect>(packed->pieces, packed->pieces + packed->pieceCount)
                  : std::vector<FFPieceRect>();
}

std::string PieceText(const FFPieceRect& p) {
    return std::to_string(p.imageX) + "," + std::to_string(p.imageY) + " @" + std::to_string(p.pageX) + "," +
           std::to_string(p.pageY) + " " + std::to_string(p.width) + "x" + std::to_string(p.height);
}

// A pack with page 3 (256 x 64) holding "Arrow" as two pieces and page 9 holding "Other".
class PackerTest : public ::testing::Test {
protected:
    void SetUp() override {
        pack.AddPage(3, 256, 64);
        pack.AddPage(9, 64, 64);
        pack.images["Arrow"] = imgdbtest::Image{3, 40, 20, {{0, 0, 10, 4, 20, 20}, {20, 0, 100, 30, 20, 20}}};
        pack.AddImage("Other", 9, 64, 10);
        packer = imgdbtest::MakePacker(pack);
    }

    struct Answer {
        uint32_t page = 0;
        const PackedImage* packed = nullptr;
    };
    Answer Ask(const char* name, bool mirrored) {
        Answer a;
        a.page = 77;
        packer->GetPacked(name, mirrored, &a.page, &a.packed);
        return a;
    }

    TestPack pack;
    std::unique_ptr<CImgPacker> packer;
};

TEST_F(PackerTest, AnswersEachNameAndSideOnceFromTheLoader) {
    struct Case {
        const char* name;
        bool mirrored;
        uint32_t page;
        std::vector<std::string> pieces; // empty: no description
        std::vector<std::string> calls;  // the loader's questions on the first asking
    };
    const Case cases[] = {
        {"Arrow", false, 3, {"0,0 @10,4 20x20", "20,0 @100,30 20x20"}, {"size Arrow", "fill Arrow"}},
        // Mirrored pieces: x in the image from the right edge, x on the page from the page's right.
        {"Arrow", true, 3, {"20,0 @226,4 20x20", "0,0 @136,30 20x20"}, {"size Arrow m", "fill Arrow m"}},
        {"Other", false, 9, {"0,0 @0,0 64x10"}, {"size Other", "fill Other"}},
        {"Other", true, 9, {"0,0 @0,0 64x10"}, {"size Other m", "fill Other m"}},
        // Letter case counts: a different key the loader does not know.
        {"arrow", false, 0, {}, {"size arrow"}},
        {"Missing", true, 0, {}, {"size Missing m"}},
        // No name: the loader is not asked.
        {"", false, 0, {}, {}},
        {nullptr, true, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name ? c.name : "(null)") + (c.mirrored ? " mirrored" : ""));
        for (int round = 0; round < 2; ++round) {
            pack.calls.clear();
            const Answer a = Ask(c.name, c.mirrored);
            EXPECT_EQ(a.page, c.page);
            std::vector<std::string> pieces;
            for (const FFPieceRect& p : PiecesOf(a.packed))
                pieces.push_back(PieceText(p));
            EXPECT_EQ(pieces, c.pieces);
            // A kept answer is not asked again; an unknown name is asked each time.
            const bool kept = round == 1 && c.page != 0;
            EXPECT_EQ(pack.calls, kept ? std::vector<std::string>() : c.calls) << "round " << round;
        }
    }
    EXPECT_EQ(packer->GetCount(), 4u);
    const Answer plain = Ask("Arrow", false);
    const Answer mirrored = Ask("Arrow", true);
    EXPECT_NE(plain.packed, mirrored.packed);
    EXPECT_EQ(plain.packed->width, 40);
    EXPECT_EQ(mirrored.packed->height, 20);
}

TEST_F(PackerTest, ALoaderFailureKeepsNoBlock) {
    struct Case {
        const char* what;
        bool failFill;
        uint32_t extraPieces;
    };
    const Case cases[] = {
        {"the loader cannot fill", true, 0},
        {"the description claims more pieces than its block holds", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pack.failFill = c.failFill;
        pack.extraPieces = c.extraPieces;
        const uint64_t used = packer->GetPoolStats().used;
        const Answer a = Ask("Arrow", false);
        EXPECT_EQ(a.page, 0u);
        EXPECT_EQ(a.packed, nullptr);
        EXPECT_EQ(packer->GetPoolStats().used, used);
        EXPECT_EQ(packer->GetCount(), 0u);
    }
    pack.failFill = false;
    pack.extraPieces = 0;
    EXPECT_EQ(Ask("Arrow", false).page, 3u);
    EXPECT_GT(packer->GetPoolStats().used, 0u);
}

// Pieces follow the header at their own alignment, whatever the pointer size: a description of 40
// pieces, plain and mirrored, reads back whole (the sanitizer build watches the block's bounds).
TEST_F(PackerTest, ManyPiecesFitTheirBlock) {
    EXPECT_GE(PackedImage::PiecesOffset(), sizeof(PackedImage));
    EXPECT_EQ(PackedImage::PiecesOffset() % alignof(FFPieceRect), 0u);
    EXPECT_EQ(PackedImage::SizeFor(40), PackedImage::PiecesOffset() + 40 * sizeof(FFPieceRect));
    imgdbtest::Image big{3, 8 * 40, 8, {}};
    for (int32_t i = 0; i < 40; ++i)
        big.pieces.push_back(FFPieceRect{8 * i, 0, 4 * i, 8, 8, 8});
    pack.images["Big"] = big;
    const Answer plain = Ask("Big", false);
    const Answer mirrored = Ask("Big", true);
    ASSERT_NE(plain.packed, nullptr);
    ASSERT_NE(mirrored.packed, nullptr);
    ASSERT_EQ(plain.packed->pieceCount, 40u);
    ASSERT_EQ(mirrored.packed->pieceCount, 40u);
    for (int32_t i = 0; i < 40; ++i) {
        EXPECT_EQ(PieceText(plain.packed->pieces[i]), PieceText(big.pieces[i]));
        EXPECT_EQ(PieceText(mirrored.packed->pieces[i]),
                  PieceText(FFPieceRect{320 - 8 * i - 8, 0, 256 - 8 - 4 * i, 8, 8, 8}));
    }
    EXPECT_EQ(plain.packed->width, 320);
}

// The table grows past its first buckets and every answer handed out stays where it was.
TEST_F(PackerTest, AnswersStayValidAsTheTableGrows) {
    std::vector<std::string> names;
    for (int i = 0; i < 600; ++i) {
        names.push_back("Img" + std::to_string(i));
        pack.AddImage(names.back(), 9, 1 + i % 64, 2);
    }
    std::vector<const PackedImage*> first;
    for (const std::string& name : names)
        first.push_back(Ask(name.c_str(), false).packed);
    pack.calls.clear();
    for (size_t i = 0; i < names.size(); ++i) {
        const Answer a = Ask(names[i].c_str(), false);
        ASSERT_EQ(a.packed, first[i]) << names[i];
        EXPECT_EQ(a.packed->width, 1 + static_cast<int32_t>(i) % 64);
    }
    EXPECT_TRUE(pack.calls.empty());
    EXPECT_EQ(packer->GetCount(), 600u);
}

} // namespace
