#include "GameIconsFixture.h"

#include "FFImgFactory/CFFPackWriter.h"
#include "ImgLib/CImageLibrary.h"
#include "SampleData/SampleImgs/SampleImgs.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace imglibtest {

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
