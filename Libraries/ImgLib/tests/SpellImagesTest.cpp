/*
 * Checks how a spell's pictures are found by name and put on map layers, and what stands in when
 * there are none. The fixture opens a library over the small spell pack below, and its tests call
 * GetSpellMapImages, which adds its results to the caller's list. A picture name is read as a
 * ten-character spell id, a two-character layer code and a three-digit number. The last test needs
 * no library: it drives one blank image by hand through an animator that just takes notes.
 */
#include "ImgLib/Images/SpellImg/SpellImg.h"

#include "Display2/IKyRenderer2.h"
#include "ImgLib/CImageLibrary.h"
#include "ImgLibTestHelpers.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// An animator that notes what joins and leaves its 66-millisecond list.
class NotingAnimator : public IKyAnimator2 {
public:
    // Joining this list is noted as add and joining the other as add33, so a registration on the
    // wrong list shows up in the notes.
    bool AddAnimation(IKyAnimation* animation) override {
        notes.push_back({"add", animation});
        return true;
    }
    bool AddAnimation2(IKyAnimation* animation) override {
        notes.push_back({"add33", animation});
        return true;
    }
    void RemoveAnimation(IKyAnimation* animation) override { notes.push_back({"remove", animation}); }
    void RemoveAnimation2(IKyAnimation* animation) override { notes.push_back({"remove33", animation}); }

    std::vector<std::pair<std::string, IKyAnimation*>> notes;
};

// The spells of the spell pack: G000SS0001 has two pictures, G000SS0002 and G000SS0003 four each
// (every layer code once, in the pack's sorted order), G000SS0004 five, G000SS0005 none; names of other
// lengths do not count.
const std::vector<imglibtest::PicturePack> kSpellPacks = {
    {"IsoSpell.ff",
     {"G000SS0001G1005", "G000SS0001T2010", "G000SS0001G10051", "G000SS0001G1", "G000SS0002G2001",
      "G000SS0002U1002", "G000SS0002U2003", "G000SS0002F1004", "G000SS0003F2120", "G000SS0003O1999",
      "G000SS0003O2000", "G000SS0003T1007", "G000SS0004G1001", "G000SS0004G1002", "G000SS0004G1003",
      "G000SS0004G1004", "G000SS0004G1005", "G000SS0006XX0A7"},
     {}},
};

class SpellImagesTest : public imglibtest::PackLibraryTest {
protected:
    void SetUp() override {
        PackLibraryTest::SetUp();
        // A fatal assertion inside OpenLibrary returns from that function alone; the wrapper also
        // ends SetUp, and googletest then skips the test body.
        ASSERT_NO_FATAL_FAILURE(OpenLibrary(kSpellPacks));
    }
};

TEST_F(SpellImagesTest, PicturesOnTheLayersTheirNamesGive) {
    using Entry = std::pair<std::string, int32_t>;
    // G000SS0001G1005 splits into G000SS0001, G1 and 005, which gives SPELLS_GROUND1 and 5. Its
    // neighbours of 16 and 12 characters add nothing, so two entries remain. Five pictures are
    // refused with false and an empty list.
    struct {
        const char* spell;
        bool answer;
        std::vector<Entry> entries;
    } const cases[] = {
        {"G000SS0001", true, {{"SPELLS_GROUND1", 5}, {"SPELLS_TOP2", 10}}},
        {"G000SS0002",
         true,
         {{"SPELLS_FRONT1", 4}, {"SPELLS_GROUND2", 1}, {"SPELLS_UNDER1", 2}, {"SPELLS_UNDER2", 3}}},
        {"G000SS0003",
         true,
         {{"SPELLS_FRONT2", 120}, {"SPELLS_OVER1", 999}, {"SPELLS_OVER2", 0}, {"SPELLS_TOP1", 7}}},
        {"G000SS0004", false, {}},
        // An unknown code and a number with a letter: the leading digits count.
        {"G000SS0006", true, {{"SPELLS_TOP2", 0}}},
    };
    for (const auto& c : cases) {
        std::vector<SpellMapImage> images;
        EXPECT_EQ(GetSpellMapImages(kytest::Id(c.spell), images), c.answer) << c.spell;
        // Entries hold text, so layers compare by content and not by pointer, and the vector
        // comparison also fixes the order.
        std::vector<Entry> entries;
        for (const SpellMapImage& image : images) {
            EXPECT_TRUE(image.image) << c.spell;
            EXPECT_FALSE(dynamic_cast<CBlankSpellImg*>(image.image.get())) << c.spell;
            entries.emplace_back(image.layer, image.number);
        }
        EXPECT_EQ(entries, c.entries) << c.spell;
    }
}

TEST_F(SpellImagesTest, ASpellWithoutPicturesShowsItsIdentifier) {
    std::vector<SpellMapImage> images(1);
    images[0].layer = "kept";
    ASSERT_TRUE(GetSpellMapImages(kytest::Id("G000SS0005"), images));
    ASSERT_EQ(images.size(), 2u);
    EXPECT_STREQ(images[0].layer, "kept");
    EXPECT_STREQ(images[1].layer, "SPELLS_TOP1");
    EXPECT_EQ(images[1].number, 7);
    auto* blank = dynamic_cast<CBlankSpellImg*>(images[1].image.get());
    ASSERT_TRUE(blank);
    CKyPoint size;
    blank->GetSize(&size);
    EXPECT_EQ(size, CKyPoint(128, 128));
    const std::string text = blank->GetText();
    EXPECT_EQ(text.substr(text.size() - 10), "G000SS0005");
    EXPECT_NE(text.find("\\c255;255;255;"), std::string::npos) << text;
    EXPECT_NE(text.find("\\b000;000;000;"), std::string::npos) << text;

    // Without a library every spell is blank.
    ImageLibraryRelease();
    // The call appends, so the list must be emptied for the count of 1 to hold.
    images.clear();
    ASSERT_TRUE(GetSpellMapImages(kytest::Id("G000SS0001"), images));
    ASSERT_EQ(images.size(), 1u);
    EXPECT_TRUE(dynamic_cast<CBlankSpellImg*>(images[0].image.get()));
}

TEST(BlankSpellImg, CountsFifteenFramesRoundWhileRunning) {
    // The animator is declared outside the block because the image still calls it while being
    // destroyed.
    NotingAnimator animator;
    {
        CBlankSpellImg blank(kytest::Id("G000SS0005"), &animator);
        ASSERT_EQ(animator.notes.size(), 1u);
        EXPECT_EQ(animator.notes[0].first, "add");
        EXPECT_EQ(animator.notes[0].second, static_cast<IKyAnimation*>(&blank));
        EXPECT_EQ(blank.GetFrameCount(), 15u);

        std::vector<uint32_t> frames;
        for (int i = 0; i < 16; ++i) {
            blank.Update();
            frames.push_back(blank.GetFrame());
        }
        // Frames run from 0 to 14: starting at 0, the 14th tick gives 14, the 15th wraps to 0 and
        // the 16th gives 1.
        EXPECT_EQ(frames, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0, 1}));
        blank.StopAnimation();
        blank.Update();
        EXPECT_EQ(blank.GetFrame(), 1u);
        EXPECT_FALSE(blank.IsRunning());
        blank.StartAnimation();
        // A frame set past the end is kept, and the next tick starts again.
        blank.SetFrame(40);
        EXPECT_EQ(blank.GetFrame(), 40u);
        blank.Update();
        EXPECT_EQ(blank.GetFrame(), 0u);
    }
    // Two notes in total mean that stopping and starting left the list alone; the image joined
    // when built and left when destroyed.
    ASSERT_EQ(animator.notes.size(), 2u);
    EXPECT_EQ(animator.notes[1].first, "remove");
}

} // namespace
