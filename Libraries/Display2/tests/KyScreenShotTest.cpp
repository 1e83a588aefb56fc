/*
 * Checks TakeScreenShot through a real renderer: how it numbers its files, what bytes it writes,
 * and what it leaves behind when it fails. The fixture points the program folder at a temporary
 * folder and creates the presentation manager with a recording log. Each test then calls
 * TakeScreenShot and compares the returned path, the folder listing and the logged lines. The log
 * and the temporary folder are fixture members, so they outlive the manager, which TearDown
 * releases first.
 */
#include "Display2/KyScreenShot.h"

#include "Display2/CKyRasterizerFactoryD3D.h"
#include "Display2/CLockedSurface.h"
#include "Display2/CRendererImpl.h"
#include "Display2/IKyTexture.h"
#include "KyFile/KyFileUtil.h"
#include "TestSupport/KyDisplayTestSupport/KyDisplayTestLog.h"
#include "TestSupport/KyKernelTestSupport/KyKernelFixture.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>

namespace {

// A texture of one colour (five bits a channel, top bit clear).
class ShotTexture : public IKyTexture {
public:
    explicit ShotTexture(uint16_t colour) : m_colour(colour) {}
    // Writes two bytes a pixel over the half-open area x1..x2, y1..y2, counted from the start of
    // the surface's pixels. Rows step by the pitch, which may be wider than the area.
    void WritePixels(CLockedSurface& surface) override {
        const CKyRect& a = surface.GetArea();
        for (int32_t y = a.y1; y < a.y2; ++y)
            for (int32_t x = a.x1; x < a.x2; ++x)
                std::memcpy(static_cast<uint8_t*>(surface.GetPixels()) + int64_t{surface.GetPitch()} * y +
                                2 * x,
                            &m_colour, 2);
    }
    bool NeedsUpload() override { return false; }

private:
    uint16_t m_colour;
};

// The renderer over the hardware display in an 800 x 600 window, with the game folder in a
// temporary folder.
class ScreenShotTest : public kytest::KernelTest {
public:
    void SetUp() override {
        KernelTest::SetUp();
        Place();
        SetProgramFolder(m_dir.Path().c_str());
        CKyRasterizerFactoryD3D factory;
        CRendererCreateInfo info;
        CDisplayDeviceList devices;
        factory.EnumerateDevices(&devices);
        // An empty device list has to end the set-up here, because the next line takes its first
        // entry.
        ASSERT_FALSE(devices.empty());
        info.device = devices[0];
        ASSERT_TRUE(
            CreatePresentationManager(&m_log, std::make_unique<CKyRasterizerFactoryD3D>(), manager, info));
        m_renderer = GetPresentationManager()->GetRenderer();
    }
    void TearDown() override {
        ReleasePresentationManager();
        SetProgramFolder(nullptr);
        KernelTest::TearDown();
    }

    std::string Shots() const { return m_dir / "ScreenShots"; }
    // The names in the screenshot folder.
    std::set<std::string> Names() const {
        std::set<std::string> names;
        // With the error code, a folder that does not exist gives an empty listing instead of an
        // exception; FailuresLeaveNoFile may meet that case.
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(Shots(), ec))
            names.insert(e.path().filename().string());
        return names;
    }

    kytest::TempDir m_dir;
    kytest::RecordingLog m_log;
    IKyRenderer2* m_renderer = nullptr;
};

TEST_F(ScreenShotTest, NextNumberIsOnePastTheHighest) {
    struct Case {
        const char* name;
        std::vector<std::string> present;
        std::vector<std::string> written;
    };
    // Numbers compare by value, not as text: 41 and 2 give 042, and 999 is followed by 1000. Two
    // expected names in a case show that the second call counts the file written by the first.
    const Case cases[] = {
        {"empty", {}, {"ScreenShot000.bmp", "ScreenShot001.bmp"}},
        {"gaps are not filled", {"ScreenShot000.bmp", "ScreenShot007.bmp"}, {"ScreenShot008.bmp"}},
        {"past three digits", {"ScreenShot999.bmp"}, {"ScreenShot1000.bmp", "ScreenShot1001.bmp"}},
        {"letter case ignored", {"screenshot041.BMP", "SCREENSHOT2.bmp"}, {"ScreenShot042.bmp"}},
        {"names without a number",
         {"ScreenShotabc.bmp", "ScreenShot.bmp", "ScreenShot12x.bmp"},
         {"ScreenShot000.bmp"}},
        {"numbers too long to read", {"ScreenShot0000000000000000000000001.bmp"}, {"ScreenShot000.bmp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(Shots());
        // With no files present the folder is not made, so TakeScreenShot has to create it itself.
        if (!c.present.empty()) std::filesystem::create_directory(Shots());
        for (const std::string& name : c.present)
            kytest::WriteBytes(Shots() + "/" + name, {'k', 'e', 'e', 'p'});
        std::set<std::string> expected(c.present.begin(), c.present.end());
        for (const std::string& name : c.written) {
            EXPECT_EQ(TakeScreenShot(), Shots() + "/" + name);
            expected.insert(name);
        }
        EXPECT_EQ(Names(), expected);
        // What was there is there still.
        for (const std::string& name : c.present)
            EXPECT_EQ(kytest::ReadText(Shots() + "/" + name), "keep");
    }
    EXPECT_EQ(m_log.Count("Screenshot: "), 0);
}

// The screen's rows from the bottom up, three bytes a pixel: at 800 x 600 a file of 1440054 bytes.
TEST_F(ScreenShotTest, TheFileHoldsTheScreenBottomUp) {
    // 0x7C00 sets bits 10 to 14 only: red at its full 31, green and blue at zero.
    ShotTexture red(0x7C00);
    const CKyPoint size(8, 8), at(0, 0);
    CKyTextureHandle t = GetPresentationManager()->GetTexturer()->CreateTexture(&red, &size, 0, 255);
    m_renderer->BeginFrame();
    m_renderer->DrawTexture(t, &at, nullptr, nullptr, nullptr);
    m_renderer->EndFrame();
    const std::string path = TakeScreenShot();
    ASSERT_FALSE(path.empty());
    const std::vector<uint8_t> file = kytest::ReadBytes(path);
    ASSERT_EQ(file.size(), 1440054u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    // The screen's top row is the file's last: red there, black on the first.
    const size_t top = 54 + size_t{2400} * 599;
    // Bytes run blue, green, red, so offset 2 is red. Only the upper five bits are compared, since
    // the texture holds no more than five.
    EXPECT_EQ(file[top + 2] & 0xF8, 0xF8);
    EXPECT_EQ(file[top + 1], 0);
    EXPECT_EQ(file[54 + 2], 0);
    // Pixel 8 is the first to the right of the 8 pixel wide texture, so it must still be black.
    EXPECT_EQ(file[top + 3 * 8 + 2], 0);
    GetPresentationManager()->GetTexturer()->ReleaseTexture(t);
}

// A capture refused inside a frame, or a folder that cannot be written, leaves no file and one line.
TEST_F(ScreenShotTest, FailuresLeaveNoFile) {
    m_renderer->BeginFrame();
    EXPECT_EQ(TakeScreenShot(), "");
    m_renderer->EndFrame();
    EXPECT_EQ(Names(), std::set<std::string>());
    ASSERT_EQ(m_log.Count("Screenshot: "), 1) << testing::PrintToString(m_log.lines);

    // "ScreenShots" is a file: no folder, nothing to write into.
    kytest::WriteBytes(Shots(), {'x'});
    EXPECT_EQ(TakeScreenShot(), "");
    // The log is never cleared, so the count of 2 includes the line from the refused capture
    // above.
    EXPECT_EQ(m_log.Count("Screenshot: "), 2);
    EXPECT_EQ(kytest::ReadText(Shots()), "x");
    std::set<std::string> names;
    // Lists the parent folder, to catch a picture written beside the blocking file.
    for (const auto& e : std::filesystem::directory_iterator(m_dir.Path()))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>({"ScreenShots"}));
}

} // namespace
