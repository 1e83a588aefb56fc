/*
 * Checks where a picture widget puts its image within a 100 x 60 area, which positions it accepts,
 * and how it reports clicks. The images note their draws and their deletion in a journal that the
 * tests read back as text, so one string shows both placement and ownership. The placement tests
 * use a widget without a parent and call Draw directly, while the click test pushes a root and
 * sends mouse input to it.
 */
#include "Interface/CPictureInterf.h"

#include "InterfTestFixture.h"
#include "TestSupport/KyDisplayTestSupport/KyNotingImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using kytest::InterfTest;
using kytest::NotingImage;

// A picture over (100, 100)-(200, 160), drawn to see where its image lands.
class PictureTest : public InterfTest {
protected:
    void SetUp() override {
        InterfTest::SetUp();
        made = std::make_unique<CPictureInterf>(nullptr, &area);
    }
    // The picture goes before the base fixture is torn down, so it does not outlive what that
    // takes away.
    void TearDown() override {
        made.reset();
        InterfTest::TearDown();
    }

    // Clearing first leaves only the notes of this draw. A deletion noted earlier is lost here, so
    // a test that wants it must call Take() before.
    std::string Placed() {
        journal.clear();
        made->Draw(nullptr);
        return Take();
    }

    const CKyRect area{100, 100, 200, 160};
    std::unique_ptr<CPictureInterf> made;
};

TEST_F(PictureTest, AlignmentFlagsPlaceTheImage) {
    // With a 20 x 10 image, 8 | 1 centres: 100 + (100 - 20) / 2 = 140 and 100 + (60 - 10) / 2 =
    // 125. 0x20 | 4 sets it against the right and bottom edges: 200 - 20 = 180 and 160 - 10 = 150.
    // For 121 x 71 the halves are -10.5 and -5.5, cut to -10 and -5.
    const struct {
        uint32_t flags;
        CKyPoint size;
        const char* at;
    } cases[] = {
        {0, {20, 10}, "100,100"},        {8 | 1, {20, 10}, "140,125"},
        {0x20 | 4, {20, 10}, "180,150"}, {8 | 0x20 | 1 | 4, {20, 10}, "140,125"}, // centring wins
        {8 | 1, {121, 71}, "90,95"}, // larger: shifted left and up, halves toward zero
        {0x20 | 4, {121, 71}, "79,89"},
    };
    for (const auto& c : cases) {
        made->SetImageAligned(new NotingImage(&journal, "i", c.size), c.flags);
        EXPECT_EQ(Placed(), std::string("i at ") + c.at + " size " + std::to_string(c.size.x) + "," +
                                std::to_string(c.size.y) + " clip 100,100,200,160")
            << c.flags;
    }
    // A null image empties the widget: the old one is deleted at once and the next draw notes
    // nothing.
    made->SetImageAligned(nullptr, 8);
    EXPECT_EQ(Take(), "i deleted");
    EXPECT_EQ(Placed(), "");
}

TEST_F(PictureTest, PositionsUpToTheAreaSizeAreAcceptedOthersRefusedAndDeleted) {
    // Positions count from the area's corner and the limit is inclusive, so (100, 60) is taken
    // although the image then lies outside the clip.
    made->SetImage(new NotingImage(&journal, "edge", {5, 5}), CKyPoint(100, 60));
    EXPECT_EQ(Placed(), "edge at 200,160 size 5,5 clip 100,100,200,160");
    const CKyPoint beyond[] = {{101, 0}, {0, 61}};
    for (const CKyPoint& p : beyond) {
        // Ownership passes even when the position is refused: the widget deletes the new image and
        // keeps the one it had.
        made->SetImage(new NotingImage(&journal, "beyond", {5, 5}), p);
        EXPECT_EQ(Take(), "beyond deleted") << p.x << "," << p.y;
        EXPECT_EQ(Placed(), "edge at 200,160 size 5,5 clip 100,100,200,160");
    }
    made->SetImage(nullptr, CKyPoint());
    EXPECT_EQ(Take(), "edge deleted");
}

TEST_F(PictureTest, SetAreaMovesTheWidgetToo) {
    made->SetImage(new NotingImage(&journal, "i", {5, 5}), CKyPoint(1, 2));
    const CKyRect moved(10, 20, 60, 80);
    EXPECT_TRUE(made->SetArea(&moved));
    EXPECT_EQ(Placed(), "i at 11,22 size 5,5 clip 10,20,60,80");
    const CKyRect outside(700, 500, 900, 700);
    EXPECT_FALSE(made->SetArea(&outside));
    EXPECT_EQ(*made->GetArea(), moved);
}

TEST_F(InterfTest, PictureReportsRightClicksAndDoubleClicksThroughItsFunctors) {
    auto* root = new CInterfFullScreen;
    ASSERT_TRUE(interf->PushInterface(root));
    const CKyRect area(100, 100, 200, 200);
    auto* picture = new CPictureInterf(root, &area);
    root->AddChild(picture);
    Move(150, 150);
    // Without functors clicks are ignored.
    Button(false, true, 150, 150);
    Button(true, true, 150, 150);
    Button(true, false, 150, 150);
    EXPECT_EQ(Take(), "");
    picture->SetOnRightClick(
        MakeFunctorFn<CPictureInterf::RightClickFunctor>([&](unsigned message, CPictureInterf* p) {
            journal.push_back("right " + std::to_string(message) + (p == picture ? " picture" : ""));
        }));
    picture->SetOnDoubleClick(MakeFunctorFn<CPictureInterf::DoubleClickFunctor>(
        [&](CPictureInterf* p) { journal.push_back(p == picture ? "double picture" : "double"); }));
    // Ends the right press made before the functors were set. This release reports nothing; 516 is
    // the message of a right button going down.
    Button(false, false, 150, 150);
    Button(false, true, 150, 150);
    // The loop time stands still while the test pumps: this click follows the earlier one closely.
    Button(true, true, 150, 150);
    Button(true, false, 150, 150);
    EXPECT_EQ(Take(), "right 516 picture, double picture");
}

} // namespace
