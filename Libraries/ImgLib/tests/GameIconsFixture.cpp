/*
 * Sets up and takes down what an icon test runs in: a temporary folder of sample packs, RGB565 as
 * the display format and a recording renderer. A test replaces packs in the folder first and opens
 * the image library over it afterwards.
 */
#include "GameIconsFixture.h"

#include "Display2/CColorConversion.h"
#include "FFImgFactory/CFFPackWriter.h"
#include "ImgLib/CImageLibrary.h"
#include "SampleData/SampleImgs/SampleImgs.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace imglibtest {

uint16_t MixRgb565(uint16_t pixel, uint32_t colour, uint32_t alpha) {
    const CColorConversion::IImpl& rgb565 = CColorConversion::Get(CColorConversion::RGB565);
    uint8_t c[3];
    rgb565.UnpackRGB(pixel, c[0], c[1], c[2]);
    // Both products are cut to whole numbers before they are added, so merging the divisions would
    // change results. The colour's lowest byte goes to red: 200 mixed with 255 at alpha 128 gives
    // 99 + 128 = 227.
    for (int i = 0; i < 3; ++i)
        c[i] = static_cast<uint8_t>(c[i] * (255 - alpha) / 255 + ((colour >> (8 * i)) & 0xFF) * alpha / 255);
    return rgb565.PackRGB(c[0], c[1], c[2]);
}

void GameIconsTest::SetUp() {
    ASSERT_NO_FATAL_FAILURE(WorldSuite::SetUp());
    m_format = std::make_unique<Rgb565Format>();
    m_presentation = std::make_unique<kytest::RecordingPresentation>();
    m_dir = std::make_unique<kytest::TempDir>();
    m_imgs = *m_dir / "Imgs";
    std::string error;
    ASSERT_TRUE(WriteSampleImgs(
        m_imgs, {"G000RR0001", "G000RR0002", "G000RR0003", "G000RR0004", "G000RR0005"}, "", error))
        << error;
}

void GameIconsTest::TearDown() {
    // The library goes first, while the renderer, the format and the folder it was opened with
    // still exist.
    ImageLibraryRelease();
    m_presentation.reset();
    m_format.reset();
    m_dir.reset();
}

void GameIconsTest::WriteImagePack(const std::string& file, const std::vector<PackPicture>& pictures) {
    CFFPackWriter writer;
    writer.SetImageFormat(SampleImgsPalette(), 0, ffpack::kBlendOpaque);
    for (const PackPicture& p : pictures) {
        const std::vector<uint8_t> pixels(static_cast<size_t>(p.width) * p.height, p.index);
        ASSERT_TRUE(writer.AddImage(p.name, p.width, p.height, pixels.data(), p.width)) << p.name;
    }
    ASSERT_TRUE(writer.Write((m_imgs + "/" + file).c_str())) << writer.GetError();
}

void GameIconsTest::WriteRecordPack(const std::string& file, const Records& records) {
    std::filesystem::remove(m_imgs + "/" + file);
    ASSERT_TRUE(MakePack(m_imgs + "/" + file, records));
}

void GameIconsTest::OpenLibrary() {
    b_s failed;
    ASSERT_TRUE(ImageLibraryCreate(m_imgs.c_str(), false, nullptr, &failed)) << failed.c_str();
}

} // namespace imglibtest
