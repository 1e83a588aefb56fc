/*
 * Checks the frame rate overlay and the reader of the kernel's memory figure. The fixture runs the
 * real presentation manager over a recording renderer whose rate and statistics are plain fields.
 * A test sets these, calls Update() by hand on the registered animations so that no timing is
 * involved, and then reads the overlay's text or the draws of one presented frame.
 */
#include "Interface/CKyFps.h"

#include "Interface/CImage2Text.h"
#include "TestSupport/KyDisplayTestSupport/KyRecordingRenderer.h"
#include "TestSupport/KyTestSupport.h"
#include "TestSupport/KyTextTestSupport/KyFixtureFonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <regex>
#include <string>

namespace {

// The recording renderer with the frame rate and statistics a test sets.
class FpsRenderer : public kytest::RecordingRenderer {
public:
    float GetFps() override { return fps; }
    void GetFrameStats(CKyFrameStats* stats) override { *stats = frame; }
    void GetTextureStats(CKyTextureStats* stats) override { *stats = textures; }

    // Public, so that a test can change the figures between two updates.
    float fps = 0;
    CKyFrameStats frame;
    CKyTextureStats textures;
};

// A presentation noting that it was drawn.
class FpsOther : public CKyPresentationManager::IPresentation {
public:
    explicit FpsOther(FpsRenderer* r) : m_renderer(r) {}
    // Notes into the renderer's event list, because this presentation draws no image that would
    // show among the draws.
    void Present(IKyRenderer2*) override { m_renderer->events.push_back("other"); }

private:
    FpsRenderer* m_renderer;
};

// Over the fixture font "Normal": 6 pixels a character, lines of 10.
class FpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kytest::RegisterFixtureFonts());
        auto made = std::make_unique<FpsRenderer>();
        // The pointer is taken before the manager receives the renderer. It is valid until
        // TearDown releases the manager.
        renderer = made.get();
        ASSERT_TRUE(CreatePresentationManager(std::move(made), nullptr));
    }
    void TearDown() override { ReleasePresentationManager(); }

    // The draws of one frame as "x,y wxh", the other presentation's turn as "other".
    std::string Frame() {
        // Both lists are emptied first, so the text covers this one frame only. They are separate
        // lists: "other" comes before the draws in the text whatever their order within the frame.
        renderer->draws.clear();
        renderer->events.clear();
        GetPresentationManager()->PresentFrame();
        std::string text;
        for (const std::string& e : renderer->events)
            if (e == "other") text += "other ";
        for (const kytest::RecordingRenderer::Draw& d : renderer->draws)
            text += std::to_string(d.position.x) + "," + std::to_string(d.position.y) + " " +
                    std::to_string(d.size.x) + "x" + std::to_string(d.size.y) + (d.clipped ? " clipped" : "");
        return text;
    }

    FpsRenderer* renderer = nullptr;
};

TEST_F(FpsTest, PlainOverlayShowsTheRateAboveEverything) {
    renderer->fps = 60;
    FpsOther other(renderer);
    // A very high level, yet below 0xFFFFFFFF, which the overlay takes for itself.
    ASSERT_TRUE(GetPresentationManager()->AddPresentation(&other, 4000000000u));
    auto fps = std::make_unique<CKyFps>(false, "\\fNormal;");
    EXPECT_STREQ(fps->GetTextImage()->GetText(), "");
    // "60.00" measures (31, 10); the image is 15 pixels wider.
    CKyPoint size;
    fps->GetTextImage()->GetSize(&size);
    EXPECT_EQ(size, CKyPoint(46, 10));
    ASSERT_EQ(std::count(renderer->animations66.begin(), renderer->animations66.end(), fps.get()), 1);

    // Two decimals, rounded: 123.456 becomes 123.46. With six characters that text would need 6 *
    // 6 + 1 + 15 = 52 pixels, but the image stays at 46.
    const struct {
        float fps;
        const char* text;
    } ticks[] = {{60.0f, "\\fNormal;60.00"}, {7.5f, "\\fNormal;7.50"}, {123.456f, "\\fNormal;123.46"}};
    for (const auto& t : ticks) {
        renderer->fps = t.fps;
        for (IKyAnimation* a : renderer->animations66)
            a->Update();
        EXPECT_STREQ(fps->GetTextImage()->GetText(), t.text);
        // A wider text keeps the first size.
        fps->GetTextImage()->GetSize(&size);
        EXPECT_EQ(size, CKyPoint(46, 10));
    }

    EXPECT_EQ(Frame(), "other 0,0 46x10");
    fps->SetVisible(false);
    EXPECT_EQ(Frame(), "other ");
    fps->SetVisible(true);
    EXPECT_EQ(Frame(), "other 0,0 46x10");

    // Gone from the animations and the last level.
    IKyAnimation* was = fps.get();
    fps.reset();
    // The old address is only compared here, never followed.
    EXPECT_EQ(std::count(renderer->animations66.begin(), renderer->animations66.end(), was), 0);
    EXPECT_EQ(Frame(), "other ");
    FpsOther last(renderer);
    // Adding at this level succeeds only if the overlay's destructor has given it up.
    EXPECT_TRUE(GetPresentationManager()->AddPresentation(&last, 0xFFFFFFFFu));
    // Both presentations live on this function's stack while the manager lasts until TearDown, so
    // they are taken out here.
    GetPresentationManager()->RemovePresentation(0xFFFFFFFFu);
    GetPresentationManager()->RemovePresentation(4000000000u);
}

TEST_F(FpsTest, DetailedOverlayListsTheFiguresInGroups) {
    renderer->fps = 59.996f;
    // Sizes are shown in units of 1024, cut toward zero: 480000 gives 468k, -2047 gives -1k and
    // 1023 gives 0k.
    renderer->frame = {/*unique*/ 7,      /*used*/ 12,        /*created*/ 3,
                       /*loaded*/ 4,      /*texels*/ 4096000,
                       /*pixels*/ 480000, /*memory*/ -2047,   /*blits*/ 321};
    renderer->textures = {/*textures*/ 9, /*surfaces*/ 5, /*bytes*/ 1048576, /*videoBytes*/ 1023};
    CKyFps fps(true, "");
    for (IKyAnimation* a : renderer->animations66)
        a->Update();
    const std::string text = fps.GetTextImage()->GetText();
    // The first four counts are padded to three characters, the later figures are not. The texture
    // count 9 has no line of its own.
    const std::string figures = "FPS: 60.00\n\n"
                                "Unique : 7  \n"
                                "Used   : 12 \n"
                                "Loaded : 4  \n"
                                "Created: 3  \n\n"
                                "Pixels : 468k\n"
                                "Texels : 4000k\n\n"
                                "Memory : -1k\n\n"
                                "Surface: 5\n"
                                "Bytes  : 1024k\n"
                                "Video  : 0k\n\n"
                                "Blit count: 321\n\n";
    // Must stop the test on failure, since substr below throws when the text is shorter than the
    // expected figures.
    ASSERT_EQ(text.substr(0, figures.size()), figures);
    // The free memory follows the machine.
    EXPECT_TRUE(std::regex_match(text.substr(figures.size()), std::regex("System : [1-9][0-9]*k"))) << text;
}

// Only a MemAvailable line with a number in kB counts. MemFree is no substitute, anything
// unreadable gives 0, and a figure too large for 32 bits is held at INT32_MAX.
TEST(FpsMemory, AvailableMemoryFromTheKernelsFigure) {
    kytest::TempDir dir;
    const struct {
        const char* content;
        int32_t kb;
    } cases[] = {
        {"MemTotal:       16307596 kB\nMemFree:         1234567 kB\nMemAvailable:    8123456 kB\n", 8123456},
        {"MemTotal:       16307596 kB\nMemFree:         1234567 kB\n", 0},
        {"MemAvailable:    many kB\n", 0},
        {"MemAvailable:    8123456 MB\n", 0},
        {"MemAvailable:    99999999999 kB\n", INT32_MAX},
        {"", 0},
    };
    for (const auto& c : cases) {
        const std::string path = dir.Path() + "/meminfo";
        // The temporary stream closes at the end of this statement, so the content is on file
        // before it is read. Each case overwrites the one before.
        std::ofstream(path) << c.content;
        EXPECT_EQ(CKyFps::ReadAvailableMemoryKb(path.c_str()), c.kb) << c.content;
    }
    EXPECT_EQ(CKyFps::ReadAvailableMemoryKb((dir.Path() + "/missing").c_str()), 0);
    // Without a path the running machine's own figure is read, so this needs a kernel that reports
    // it.
    EXPECT_GT(CKyFps::ReadAvailableMemoryKb(), 0);
}

} // namespace
