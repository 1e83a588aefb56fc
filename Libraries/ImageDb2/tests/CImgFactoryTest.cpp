/*
 * Checks the factory from name to screen in two settings. The first fixture runs over a recording
 * renderer and compares draws, refreshes, animation registrations and store counts as plain
 * values; the second runs over the real renderer and checks textures, palettes and pixels. Both
 * fill the same pack of pages, images and animations, build a factory from it and create images by
 * name. The pack stays in use after the factory is made, so tests may change it or read its call
 * list and live page count at any point.
 */
#include "ImageDb2/CImgFactory.h"
#include "ImageDb2/FactoryImage2.h"
#include "ImageDb2/tests/ImageDb2RendererTest.h"
#include "ImageDb2/tests/ImageDb2TestPack.h"
#include "TestSupport/KyDisplayTestSupport/KyNotingImage.h"
#include "TestSupport/KyDisplayTestSupport/KyRecordingRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using imgdbtest::TestPack;

// Makes a recorded draw comparable as one string, such as "at 5,6 from 16,20 size 8x8"; the clip
// part appears only when a clip was passed.
std::string DrawText(const kytest::RecordingRenderer::Draw& d) {
    std::string text = "at " + std::to_string(d.position.x) + "," + std::to_string(d.position.y) + " from " +
                       std::to_string(d.srcOffset.x) + "," + std::to_string(d.srcOffset.y) + " size " +
                       std::to_string(d.size.x) + "x" + std::to_string(d.size.y);
    if (d.clipped)
        text += " clip " + std::to_string(d.clip.x1) + "," + std::to_string(d.clip.y1) + "," +
                std::to_string(d.clip.x2) + "," + std::to_string(d.clip.y2);
    return text;
}

// The pack every factory test uses, over the recording renderer:
// - page 1 (64 x 64): "S" (10 x 10), frames "F0" to "F4" (8 x 8 each, side by side from (0, 20)) and
//   "Quad" (20 x 20 of four 10 x 10 pieces from (30, 0));
// - page 2: "Wide" (10 x 8); page 3, 4 pixels wide: "Refused";
// - animations "One" (S), "Walk" (F0 to F2), "Five" (F0 to F4), "Odd" (F0, F1, Wide), "Holey" (F0, Missing),
//   "BadPage" (F0, Refused); "Ghost" has no frame at all.
void FillPack(TestPack& pack) {
    pack.AddPage(1, 64, 64);
    pack.AddPage(2, 32, 32);
    pack.AddPage(3, 4, 16);
    pack.AddImage("S", 1, 10, 10);
    // Frame i starts at x 8 * i, so F2 lies at (16, 20), which the animation test relies on.
    for (int i = 0; i < 5; ++i)
        pack.AddImage("F" + std::to_string(i), 1, 8, 8, 8 * i, 20);
    // Each piece lists its place in the image, its place on the page, then its size. The second
    // one, {10, 0, 40, 0, 10, 10}, is the top right quarter, taken from page position (40, 0).
    pack.images["Quad"] = imgdbtest::Image{
        1,
        20,
        20,
        {{0, 0, 30, 0, 10, 10}, {10, 0, 40, 0, 10, 10}, {0, 10, 30, 10, 10, 10}, {10, 10, 40, 10, 10, 10}}};
    // As tall as the F frames and 2 pixels wider, so "Odd" can fail on width alone.
    pack.AddImage("Wide", 2, 10, 8);
    pack.AddImage("Refused", 3, 4, 16);
    pack.anims["One"] = {"S"};
    pack.anims["Walk"] = {"F0", "F1", "F2"};
    pack.anims["Five"] = {"F0", "F1", "F2", "F3", "F4"};
    pack.anims["Odd"] = {"F0", "F1", "Wide"};
    // The missing or refused frame comes second in these two lists, so F0 has already been built
    // and must be given back on failure.
    pack.anims["Holey"] = {"F0", "Missing"};
    pack.anims["BadPage"] = {"F0", "Refused"};
    pack.unknownNames.insert("Ghost");
}

// Members are destroyed in reverse order: the factory goes first, while the pack it reads and the
// presentation its store releases through still exist.
class FactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        FillPack(pack);
        factory = imgdbtest::MakeFactory(pack);
    }
    kytest::RecordingRenderer& R() { return presentation.Renderer(); }

    // Uses EXPECT because ASSERT cannot return from a function with a result; on failure the
    // caller gets null and has to check for it.
    std::unique_ptr<IKyImage2> Create(const char* name, bool mirrored = false,
                                      CImgFactory::IdManager* ids = nullptr) {
        std::unique_ptr<IKyImage2> out;
        EXPECT_TRUE(factory->CreateImage(name, mirrored, out, ids)) << name;
        return out;
    }
    // Draws the image in a frame of its own after clearing the record, so the result holds this
    // call's draws alone, in the order they were issued.
    std::vector<std::string> Draws(IKyImage2& image, CKyPoint at, const CKyPoint* from, const CKyPoint* size,
                                   const CKyRect* clip = nullptr) {
        R().draws.clear();
        R().BeginFrame();
        image.Draw(&R(), &at, from, size, clip);
        R().EndFrame();
        std::vector<std::string> texts;
        for (const auto& d : R().draws)
            texts.push_back(DrawText(d));
        return texts;
    }

    kytest::RecordingPresentation presentation;
    TestPack pack;
    std::unique_ptr<CImgFactory> factory;
};

TEST_F(FactoryTest, NamesGiveStillsAnimationsOrNothing) {
    struct Case {
        const char* name;
        bool mirrored;
        const char* kind; // "still", "anim" or null for a failure
        uint32_t frames;
        CKyPoint size;
    };
    const Case cases[] = {
        {"S", false, "still", 1, {10, 10}},
        {"S", true, "still", 1, {10, 10}},
        {"One", false, "still", 1, {10, 10}}, // a list of one name
        {"Walk", false, "anim", 3, {8, 8}},
        {"Walk", true, "anim", 3, {8, 8}},
        {"Odd", false, nullptr, 0, {}}, // the third frame is 2 pixels wider
        {"Holey", false, nullptr, 0, {}},
        {"BadPage", false, nullptr, 0, {}}, // a frame whose page gives no texture
        {"Refused", false, nullptr, 0, {}},
        {"Ghost", false, nullptr, 0, {}},
        {"Missing", false, nullptr, 0, {}},
        {"", false, nullptr, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.mirrored ? " mirrored" : ""));
        std::vector<std::string> journal;
        // `out` starts with an image that notes its own deletion, which shows that CreateImage
        // lets go of the old content on success and on failure alike.
        std::unique_ptr<IKyImage2> out =
            std::make_unique<kytest::NotingImage>(&journal, "old", CKyPoint(1, 1));
        const bool made = factory->CreateImage(c.name, c.mirrored, out, nullptr);
        EXPECT_EQ(journal, std::vector<std::string>{"old deleted"});
        // Failure cases end here. Since nothing else is alive in the loop, the counts below must
        // be exactly zero, including for lists whose first frame had been built.
        if (!c.kind) {
            EXPECT_FALSE(made);
            EXPECT_EQ(out, nullptr);
            // No frame is left behind: no page texture, no store entry, no animation.
            EXPECT_EQ(factory->GetStore().GetEntryCount(), 0u);
            EXPECT_TRUE(R().textures.empty());
            EXPECT_TRUE(R().animations66.empty());
            continue;
        }
        ASSERT_TRUE(made);
        auto* image = dynamic_cast<CImgFactory::Image*>(out.get());
        ASSERT_NE(image, nullptr);
        const bool anim = std::string(c.kind) == "anim";
        EXPECT_EQ(dynamic_cast<FactoryImageAnim*>(image) != nullptr, anim);
        EXPECT_EQ(dynamic_cast<FactoryImageStill*>(image) != nullptr, !anim);
        EXPECT_EQ(image->GetFrameCount(), c.frames);
        EXPECT_EQ(image->IsAnimating(), anim);
        for (uint32_t i = 0; i < c.frames; ++i)
            EXPECT_NE(dynamic_cast<FactoryImage2*>(image->GetFrameImage(i)), nullptr) << i;
        // One past the last index gives null rather than wrapping round.
        EXPECT_EQ(image->GetFrameImage(c.frames), nullptr);
        CKyPoint size;
        EXPECT_EQ(*image->GetSize(&size), c.size);
        // Only an animation joins the 66-millisecond list, and it joins once, not once per frame.
        EXPECT_EQ(R().animations66.size(), anim ? 1u : 0u);
        // Destroying the image must undo both registrations: its place in the animation list and
        // its page entry in the store.
        out.reset();
        EXPECT_TRUE(R().animations66.empty());
        EXPECT_EQ(factory->GetStore().GetEntryCount(), 0u);
    }
}

// The pack's page ids reach the store with the id manager's base added.
TEST_F(FactoryTest, PageIdsReachTheStoreThroughTheIdManager) {
    for (uint32_t base : {0u, 100000u, 200000u}) {
        SCOPED_TRACE(base);
        // The pack and the id manager get the same base, so both speak of the same global page:
        // with 100000, "Wide" on page 2 becomes 100002.
        pack.base = base;
        pack.calls.clear();
        imgdbtest::BaseIds ids(base);
        std::unique_ptr<IKyImage2> image = Create("Wide", false, &ids);
        ASSERT_NE(image, nullptr);
        auto* frame =
            dynamic_cast<FactoryImage2*>(dynamic_cast<CImgFactory::Image&>(*image).GetFrameImage(0));
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->GetTextureRef().GetPageId(), base + 2);
        // The count is 1, not 2: the reference used while building the frame is gone once creation
        // returns.
        EXPECT_EQ(factory->GetStore().GetRefCount(base + 2, false), 1);
        EXPECT_NE(std::find(pack.calls.begin(), pack.calls.end(), "create " + std::to_string(base + 2)),
                  pack.calls.end());
    }
}

TEST_F(FactoryTest, AnAnimationStepsOnEachTickUnlessStopped) {
    std::unique_ptr<IKyImage2> five = Create("Five");
    ASSERT_NE(five, nullptr);
    ASSERT_EQ(R().animations66.size(), 1u);
    // Stands in for the animator's timer by updating every registered animation once.
    const auto tick = [&] {
        for (IKyAnimation* a : R().animations66)
            a->Update();
    };
    // Each step: what is done, then the frame expected.
    struct Step {
        const char* what;
        std::function<void()> act;
        uint32_t frame;
    };
    // The steps form one sequence, each starting from the frame the last one left: 0, 0, 4, 0, 1,
    // 1, 1, 2, 2, 3. Inserting or moving a step changes the frames expected after it.
    const Step steps[] = {
        {"start", [] {}, 0},
        {"SetFrame(5) of five is ignored", [&] { five->SetFrame(5); }, 0},
        {"SetFrame(4) takes the last", [&] { five->SetFrame(4); }, 4},
        {"a tick after the last goes to the first", tick, 0},
        {"tick", tick, 1},
        {"stop", [&] { five->StopAnimation(); }, 1},
        {"a stopped animation keeps its frame", [&] { tick(), tick(), tick(); }, 1},
        {"SetFrame works while stopped", [&] { five->SetFrame(2); }, 2},
        {"start again", [&] { five->StartAnimation(); }, 2},
        {"it continues from there", tick, 3},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(five->GetFrame(), s.frame) << s.what;
    }
    EXPECT_TRUE(dynamic_cast<CImgFactory::Image&>(*five).IsAnimating());
    five->StopAnimation();
    EXPECT_FALSE(dynamic_cast<CImgFactory::Image&>(*five).IsAnimating());
    // The current frame is the one drawn: F2 lies at (16, 20) of the page.
    five->SetFrame(2);
    EXPECT_EQ(Draws(*five, {5, 6}, nullptr, nullptr), std::vector<std::string>{"at 5,6 from 16,20 size 8x8"});
    // A still does not animate.
    std::unique_ptr<IKyImage2> still = Create("S");
    // Both calls do nothing on a still. The list size checked below stays 1 because "Five" is
    // still registered.
    still->SetFrame(0);
    still->StartAnimation();
    EXPECT_EQ(still->GetFrame(), 0u);
    EXPECT_EQ(still->GetFrameCount(), 1u);
    EXPECT_EQ(R().animations66.size(), 1u);
}

TEST_F(FactoryTest, DrawingTakesThePiecesWhollyInsideTheWindow) {
    std::unique_ptr<IKyImage2> quad = Create("Quad");
    ASSERT_NE(quad, nullptr);
    struct Case {
        const char* what;
        const CKyPoint* from;
        const CKyPoint* size;
        std::vector<std::string> draws;
    };
    // These points serve as offsets and as far corners. `tall` ends at x 15, so the right pieces,
    // which reach 20, are left out; `five` starts at x 5, so the left pieces, which begin at 0,
    // are left out.
    const CKyPoint origin(0, 0), ten(10, 10), tall(15, 20), right(10, 0), five(5, 0), whole(20, 20);
    // Names give column then row. Each string is the position (100, 50) plus the piece's place in
    // the image, then its place on the page, 30 further right than in the image.
    const std::string p00 = "at 100,50 from 30,0 size 10x10", p10 = "at 110,50 from 40,0 size 10x10",
                      p01 = "at 100,60 from 30,10 size 10x10", p11 = "at 110,60 from 40,10 size 10x10";
    const Case cases[] = {
        {"no window", nullptr, nullptr, {p00, p10, p01, p11}},
        {"from the origin", &origin, nullptr, {p00, p10, p01, p11}},
        {"the top-left 10 x 10", nullptr, &ten, {p00}},
        {"a window cutting the right pieces", &origin, &tall, {p00, p01}},
        {"from x 10: the right pieces at their usual places", &right, nullptr, {p10, p11}},
        {"from x 5 to the far corner", &five, &whole, {p10, p11}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Draws(*quad, {100, 50}, c.from, c.size), c.draws) << c.what;
    // The clip is passed on to the renderer unchanged and plays no part in choosing pieces; the
    // 10x10 window alone selects the first one.
    const CKyRect clip(0, 0, 105, 300);
    EXPECT_EQ(Draws(*quad, {0, 0}, nullptr, &ten, &clip),
              std::vector<std::string>{"at 0,0 from 30,0 size 10x10 clip 0,0,105,300"});
}

TEST_F(FactoryTest, RefreshBringsEveryFrameTextureUpToDate) {
    std::unique_ptr<IKyImage2> walk = Create("Walk");
    std::unique_ptr<IKyImage2> wide = Create("Wide");
    ASSERT_TRUE(walk && wide);
    // Gives the texture id of an image's first frame, or 0 when the casts fail; two failures would
    // be caught by the inequality check below.
    const auto idOf = [](IKyImage2& image) {
        auto* frame = dynamic_cast<FactoryImage2*>(dynamic_cast<CImgFactory::Image&>(image).GetFrameImage(0));
        return frame ? frame->GetTextureRef().GetTexture().GetId() : 0u;
    };
    const uint32_t page1 = idOf(*walk), page2 = idOf(*wide);
    EXPECT_NE(page1, page2);
    walk->Refresh();
    wide->Refresh();
    // "Walk" has three frames on page 1 and refreshes each, so the same id appears three times
    // before the single one for "Wide".
    EXPECT_EQ(R().refreshed, (std::vector<uint32_t>{page1, page1, page1, page2}));
}

// The real renderer: textures, palettes and pixels.
class FactoryRendererTest : public imgdbtest::RendererTest {
protected:
    // The base must be set up first, because the store fetches the presentation manager when it is
    // constructed.
    void SetUp() override {
        RendererTest::SetUp();
        FillPack(pack);
        factory = imgdbtest::MakeFactory(pack);
    }
    void DropObjects() override { factory.reset(); }
    std::unique_ptr<IKyImage2> Create(const char* name, bool mirrored = false) {
        std::unique_ptr<IKyImage2> out;
        EXPECT_TRUE(factory->CreateImage(name, mirrored, out, nullptr)) << name;
        return out;
    }

    TestPack pack;
    std::unique_ptr<CImgFactory> factory;
};

TEST_F(FactoryRendererTest, ImagesOfOnePageShareOneTextureUntilBothGo) {
    std::unique_ptr<IKyImage2> s = Create("S");
    std::unique_ptr<IKyImage2> walk = Create("Walk");
    ASSERT_TRUE(s && walk);
    CImgStore2& store = factory->GetStore();
    EXPECT_EQ(store.GetEntryCount(), 1u);
    // Counts go up per frame, not per image, and the frames share the still's page because the
    // plain side of page 1 is a single entry.
    EXPECT_EQ(store.GetRefCount(1, false), 4); // one still and three frames
    EXPECT_EQ(TextureCount(), 1);
    EXPECT_TRUE(HasPalette(1));
    EXPECT_EQ(pack.livePages, 1);
    // The count falls from 4 to 3, so the texture and its palette must stay for the animation.
    s.reset();
    EXPECT_EQ(TextureCount(), 1);
    EXPECT_TRUE(HasPalette(1));
    // Destroying the three frames takes the count from 3 to 0, and the last release removes the
    // texture, the palette and the page picture.
    walk.reset();
    EXPECT_EQ(store.GetEntryCount(), 0u);
    EXPECT_EQ(TextureCount(), 0);
    EXPECT_FALSE(HasPalette(1));
    EXPECT_EQ(pack.livePages, 0);
}

// Images keep what they draw from after their factory is gone, and give it back when they go.
TEST_F(FactoryRendererTest, ImagesOutliveTheirFactory) {
    std::unique_ptr<IKyImage2> still = Create("S", true);
    std::unique_ptr<IKyImage2> walk = Create("Walk");
    ASSERT_TRUE(still && walk);
    // Only the factory object goes. Each frame still holds the shared parts, so the store and both
    // textures, one plain and one mirrored, stay.
    factory.reset();
    EXPECT_EQ(TextureCount(), 2);
    Frame([&] {
        const CKyPoint at(0, 0), later(20, 0);
        still->Draw(renderer, &at, nullptr, nullptr, nullptr);
        walk->Draw(renderer, &later, nullptr, nullptr, nullptr);
    });
    // One blit per image: each draws a single frame made of a single piece.
    EXPECT_EQ(journal->blits.size(), 2u);
    walk->Refresh();
    still.reset();
    walk.reset();
    EXPECT_EQ(TextureCount(), 0);
    EXPECT_FALSE(HasPalette(1));
    // The mirrored page's palette key is its id plus 0x80000000, so page 1 gives 0x80000001.
    EXPECT_FALSE(HasPalette(0x80000001u));
    EXPECT_EQ(pack.livePages, 0);
    // The store is destroyed along with the last frame and logs a line for each entry it still
    // finds. No such line means every count had reached zero before that.
    EXPECT_EQ(log.Count("IMAGESTORE"), 0);
}

// An image of two pieces scattered on its page, drawn plain and mirrored beside the whole page: the
// plain picture is the pieces' parts of the page, the mirror that picture reversed left to right.
TEST_F(FactoryRendererTest, AStillAndItsMirrorShowThePagePixels) {
    // Added after the factory was built, which works because the pack is read when an image is
    // created. Image columns 0 to 5 come from page position (2, 3), columns 6 to 11 from (20, 5).
    pack.images["Arrow"] = imgdbtest::Image{1, 12, 8, {{0, 0, 2, 3, 6, 8}, {6, 0, 20, 5, 6, 8}}};
    std::unique_ptr<IKyImage2> plain = Create("Arrow");
    std::unique_ptr<IKyImage2> mirrored = Create("Arrow", true);
    ASSERT_TRUE(plain && mirrored);
    auto* frame = dynamic_cast<FactoryImage2*>(dynamic_cast<CImgFactory::Image&>(*plain).GetFrameImage(0));
    ASSERT_NE(frame, nullptr);
    // All three pictures are drawn in one frame at places that do not overlap, so they can be read
    // back separately. The page is drawn with the plain frame's texture and gives the pixels to
    // compare with.
    Frame([&] {
        const CKyPoint a(0, 0), b(0, 20), page(100, 0), pageSize(64, 64), origin(0, 0);
        plain->Draw(renderer, &a, nullptr, nullptr, nullptr);
        mirrored->Draw(renderer, &b, nullptr, nullptr, nullptr);
        renderer->DrawTexture(frame->GetTextureRef().GetTexture(), &page, &origin, &pageSize, nullptr);
    });
    const std::vector<uint16_t> drawn = Screen(0, 0, 12, 8), flipped = Screen(0, 20, 12, 8),
                                pageShown = Screen(100, 0, 64, 64);
    std::vector<uint16_t> want, wantFlipped;
    // Rebuilds the picture from the page shown, 64 pixels to a row. For x 7 and y 0 the source is
    // in the second piece: 5 * 64 + 20 + 7 - 6 = 341, which is column 21 of row 5.
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 12; ++x)
            want.push_back(x < 6 ? pageShown[(3 + y) * 64 + 2 + x] : pageShown[(5 + y) * 64 + 20 + x - 6]);
        // The last 12 values of `want` are the row just added, so reading them backwards gives
        // that row mirrored: its pixel 11 comes first.
        wantFlipped.insert(wantFlipped.end(), want.rbegin(), want.rbegin() + 12);
    }
    EXPECT_EQ(drawn, want);
    EXPECT_EQ(flipped, wantFlipped);
    // Guards against a test that proves nothing: with a flat or symmetric picture, wrong pieces or
    // a missing mirror could still compare equal.
    EXPECT_NE(want[0], want[5]);
    EXPECT_NE(want, wantFlipped);
}

} // namespace
