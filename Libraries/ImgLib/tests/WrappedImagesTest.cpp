/*
 * Checks three kinds of image wrapper: one that ignores clipping, one that draws only while a
 * switch is on, and one that centres pictures with an optional frame. Each wrapper gets an inner
 * image that writes its draws to a journal, so a test reads the position, window and clip that
 * reached it as text. Frames go through the fixture's renderer instead and are checked in its draw
 * list. The switches are shared state, so the banner test saves them first and puts them back
 * before it ends.
 */
#include "ImgLib/Images/BorderedImg/CBorderedImg.h"
#include "ImgLib/Images/BorderedImg/CImage2NoClip.h"
#include "ImgLib/Iso/BannerImage.h"

#include "GameIconsFixture.h"
#include "ImgLib/CImageLibrary.h"
#include "TestSupport/KyDisplayTestSupport/KyNotingImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace imglibtest;
using Journal = std::vector<std::string>;

TEST(WrappedImages, NoClipDrawsTheWholeImageWhateverWindowOrClipItIsGiven) {
    Journal journal;
    CImage2NoClip image(new kytest::NotingImage(&journal, "inner", CKyPoint(40, 30)));
    const CKyPoint at(5, 6), from(3, 4), size(10, 10);
    const CKyRect clip(0, 0, 8, 8);
    struct Case {
        const CKyPoint* from;
        const CKyPoint* size;
        const CKyRect* clip;
    };
    // No window or clip, all of them, and a clip alone must leave the same journal entry, which
    // names only the position: the 8 by 8 clip would otherwise cut a 40 by 30 image.
    const Case cases[] = {{nullptr, nullptr, nullptr}, {&from, &size, &clip}, {nullptr, nullptr, &clip}};
    for (const Case& c : cases) {
        journal.clear();
        image.Draw(nullptr, &at, c.from, c.size, c.clip);
        EXPECT_EQ(journal, Journal{"inner at 5,6"});
    }
    // Everything else is the inner image's.
    CKyPoint got;
    EXPECT_EQ(*image.GetSize(&got), CKyPoint(40, 30));
}

TEST(WrappedImages, BannersDrawOnlyWhileASwitchIsOnAndNeedNoRebuild) {
    BannerSwitches* switches = GetBannerSwitches();
    // Repeated calls return the same object, so changes made here are seen by other users of the
    // switches until they are restored.
    ASSERT_EQ(switches, GetBannerSwitches());
    const BannerSwitches before = *switches;
    Journal journal;
    // The banner is made once, before the switches are set, so the cases below pass only if it
    // reads them at each draw.
    std::unique_ptr<IKyImage2> banner(
        MakeBannerImage(switches, new kytest::NotingImage(&journal, "flag", CKyPoint(12, 20))));
    ASSERT_TRUE(banner);
    EXPECT_FALSE(MakeBannerImage(switches, nullptr));
    const CKyPoint at(1, 2);
    const CKyRect clip(0, 0, 50, 50);
    struct Case {
        uint8_t first, second;
        bool drawn;
    };
    // Either switch is enough. The second {0, 0} shows that drawing stops again after it was on,
    // and 7 shows that a value other than 1 also counts as on.
    const Case cases[] = {{0, 0, false}, {1, 0, true},  {0, 1, true},
                          {1, 1, true},  {0, 0, false}, {7, 0, true}};
    for (const Case& c : cases) {
        SetBannerSwitch1(c.first);
        SetBannerSwitch2(c.second);
        journal.clear();
        banner->Draw(nullptr, &at, nullptr, nullptr, &clip);
        EXPECT_EQ(journal, c.drawn ? Journal{"flag at 1,2 clip 0,0,50,50"} : Journal{})
            << int(c.first) << " " << int(c.second);
        // The size is answered whatever the switches.
        CKyPoint size;
        EXPECT_EQ(*banner->GetSize(&size), CKyPoint(12, 20));
    }
    *switches = before;
    // Deleting the banner deletes the image it was given; the journal is declared earlier and so
    // is still there to take that last entry.
    banner.reset();
    EXPECT_EQ(journal.back(), "flag deleted");
}

class BorderedImageTest : public GameIconsTest {};

TEST_F(BorderedImageTest, FramesCentreTheirPicturesAndTheSizeIsTheLargerOnEachAxis) {
    // The large unit frame is missing from the pack.
    WriteImagePack("Icons.ff", {{"BORDERUNITSMALL", 60, 60},
                                {"BORDERLORDSMALL", 50, 70},
                                {"BORDERLORDLARGE", 20, 20},
                                {"BORDERITEM", 44, 44}});
    // The pack has to be written before the library is opened on it.
    OpenLibrary();
    using Maker = IKyImage2* (*)(IKyImage2*);
    struct Case {
        const char* what;
        Maker make;
        CKyPoint picture;
        CKyPoint size;
        CKyPoint pictureAt; // at a position of (100, 200)
        bool frame;
        CKyPoint frameAt;
    };
    // Both picture and frame are centred in the larger size. For "unit small" the picture moves by
    // (60 - 40) / 2 = 10 and (60 - 30) / 2 = 15, giving (110, 215). For the 41 by 31 picture over
    // a 20 by 20 frame it is the frame that moves, by 21 / 2 = 10 and 11 / 2 = 5 with the halves
    // dropped, giving (110, 205).
    const Case cases[] = {
        {"unit small", MakeBorderedImage1, {40, 30}, {60, 60}, {110, 215}, true, {100, 200}},
        {"unit large, no frame", MakeBorderedImage2, {40, 30}, {40, 30}, {100, 200}, false, {}},
        {"lord small", MakeBorderedImage3, {40, 30}, {50, 70}, {105, 220}, true, {100, 200}},
        {"larger than the frame", MakeBorderedImage4, {41, 31}, {41, 31}, {100, 200}, true, {110, 205}},
        {"item", MakeBorderedImage5, {44, 44}, {44, 44}, {100, 200}, true, {100, 200}},
    };
    const CKyPoint at(100, 200);
    const CKyRect clip(0, 0, 640, 480);
    for (const Case& c : cases) {
        Journal journal;
        std::unique_ptr<IKyImage2> image(c.make(new kytest::NotingImage(&journal, "picture", c.picture)));
        CKyPoint size;
        EXPECT_EQ(*image->GetSize(&size), c.size) << c.what;
        EXPECT_EQ(image->GetFrameCount(), 1u) << c.what;
        // Clearing the list makes its first entry this case's frame.
        Renderer().draws.clear();
        Renderer().inFrame = true;
        image->Draw(&Renderer(), &at, nullptr, nullptr, &clip);
        Renderer().inFrame = false;
        const std::string expected = "picture at " + std::to_string(c.pictureAt.x) + "," +
                                     std::to_string(c.pictureAt.y) + " clip 0,0,640,480";
        EXPECT_EQ(journal, Journal{expected}) << c.what;
        // The frame goes first, through the renderer.
        ASSERT_EQ(!Renderer().draws.empty(), c.frame) << c.what;
        // The assertion above stops the test on a mismatch, so front() is not called on an empty
        // list.
        if (c.frame) {
            EXPECT_EQ(Renderer().draws.front().position, c.frameAt) << c.what;
        }
    }

    // Kind 0 has no frame; a null picture is left out.
    Journal journal;
    CBorderedImg plain(kBorderNone);
    plain.AddImage(nullptr);
    CKyPoint size;
    EXPECT_EQ(*plain.GetSize(&size), CKyPoint(0, 0));
    // Several pictures share one box, 40 by 50 here. "a" is 20 shorter and moves down 10 to (100,
    // 210); "b" is 20 narrower and moves right 10 to (110, 200). The window is passed on to both
    // unchanged.
    plain.AddImage(new kytest::NotingImage(&journal, "a", CKyPoint(40, 30)));
    plain.AddImage(new kytest::NotingImage(&journal, "b", CKyPoint(20, 50)));
    EXPECT_EQ(*plain.GetSize(&size), CKyPoint(40, 50));
    const CKyPoint from(1, 2), part(5, 5);
    plain.Draw(nullptr, &at, &from, &part, nullptr);
    EXPECT_EQ(journal, (Journal{"a at 100,210 from 1,2 size 5,5", "b at 110,200 from 1,2 size 5,5"}));
    EXPECT_EQ(GetBorderFrameName(6), nullptr);
    EXPECT_EQ(GetBorderFrameName(-1), nullptr);
}

TEST_F(BorderedImageTest, AnOutlineOfTheSizeAndColourGiven) {
    std::unique_ptr<IKyImage2> outline(MakeOutlineImage(CKyPoint(12, 9), 0x0000FF));
    CKyPoint size;
    EXPECT_EQ(*outline->GetSize(&size), CKyPoint(12, 9));
    // The entry with the highest key is taken as the outline's texture, so the test relies on the
    // newest texture having the highest id.
    const uint32_t texture = Renderer().textures.rbegin()->first;
    EXPECT_EQ(Renderer().textures[texture].blend, 255);
    const std::vector<uint16_t> pixels = Pixels(texture);
    const int width = Renderer().textures[texture].size.x;
    // The colour holds red in its low byte, while the 16-bit pixel holds it in the top five bits,
    // so 0x0000FF becomes 0xF800.
    EXPECT_EQ(pixels[0], 0xF800);              // the frame in red
    // Row 8, column 11 is the last pixel of a 12 by 9 outline. Rows are stepped by the texture's
    // own width, which need not be 12.
    EXPECT_EQ(pixels[8 * width + 11], 0xF800); // its far corner
    EXPECT_NE(pixels[4 * width + 5], 0xF800);  // the inside is ground
}

} // namespace
