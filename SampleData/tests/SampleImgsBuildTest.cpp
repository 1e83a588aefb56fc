// The images folder that BuildSampleData writes: the image library opens it whole, and each named
// broken variant of it fails at its own pack with the tables left valid.
#include "Display2/CColorConversion.h"
#include "ImgLib/CImageLibrary.h"
#include "SampleData/SampleImgs/SampleImgs.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string BuildSampleImgsGame(const std::string& game, const std::string& variant) {
    std::string out;
    const int status = kytest::RunCommand(std::string(KY_SAMPLE_PROGRAM_DIR) + "/BuildSampleData " + game +
                                              (variant.empty() ? "" : " " + variant) + " 2>&1",
                                          &out);
    EXPECT_EQ(status, 0) << out;
    return out;
}

class SampleImgsBuild : public ::testing::Test {
protected:
    void SetUp() override {
        const uint32_t noAlpha = 0;
        m_previous = CColorConversion::Current;
        ASSERT_TRUE(CColorConversion::SelectFormat(0xF800, 0x07E0, 0x001F, &noAlpha));
    }
    void TearDown() override {
        ImageLibraryRelease();
        CColorConversion::Current = m_previous;
    }
    const CColorConversion::IImpl* m_previous = nullptr;
};

TEST_F(SampleImgsBuild, TheImageLibraryOpensTheBuiltFolder) {
    kytest::TempDir game;
    BuildSampleImgsGame(game.Path(), "");
    b_s failed;
    EXPECT_TRUE(ImageLibraryCreate((game.Path() + "/Imgs").c_str(), true, nullptr, &failed))
        << failed.c_str();
}

TEST_F(SampleImgsBuild, EachImagesVariantFailsAtItsPack) {
    for (const SampleImgsVariant& v : SampleImgsVariants()) {
        kytest::TempDir game;
        const std::string out = BuildSampleImgsGame(game.Path(), v.name);
        // The tables stay valid: the sample scenario is written on them.
        EXPECT_NE(out.find("sample scenario written"), std::string::npos) << v.name << "\n" << out;
        b_s failed;
        EXPECT_FALSE(ImageLibraryCreate((game.Path() + "/Imgs").c_str(), false, nullptr, &failed)) << v.name;
        EXPECT_EQ(failed.str(), game.Path() + "/Imgs/" + v.pack) << v.name;
    }
}

} // namespace
