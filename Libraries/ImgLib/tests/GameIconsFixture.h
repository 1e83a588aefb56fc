#pragma once
// The fixture of the face, icon and cursor tests: the sample images folder with some packs replaced
// by small ones the test writes, opened as the process's image library over a recording renderer,
// with RGB565 the display format and the sample global data loaded. Pictures of the replaced image
// packs are plain rectangles of one palette index, told apart by their sizes.
#include "ImgLibTestHelpers.h"
#include "TestSupport/KyDisplayTestSupport/KyRecordingRenderer.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace imglibtest {

// A picture of an image pack: its name and size, filled with one palette index of the sample palette
// (0 is the transparent magenta).
struct PackPicture {
    std::string name;
    int32_t width = 8;
    int32_t height = 8;
    uint8_t index = 5;
};

// An RGB565 pixel mixed with a 0xBBGGRR colour at `alpha` out of 255, each channel
// pixel x (255 - alpha) / 255 + colour x alpha / 255: the reference of the tints.
uint16_t MixRgb565(uint16_t pixel, uint32_t colour, uint32_t alpha);

class GameIconsTest : public kytest::WorldSuite {
protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces an image pack ("Icons.ff") of the folder with one holding the pictures; then
    // OpenLibrary makes the library over the folder as it stands.
    void WriteImagePack(const std::string& file, const std::vector<PackPicture>& pictures);
    // Replaces a record pack ("Faces.ff", "IconBld.ff") with one holding the records.
    void WriteRecordPack(const std::string& file, const Records& records);
    void OpenLibrary();

    kytest::RecordingRenderer& Renderer() { return m_presentation->Renderer(); }
    // The pixels the owner of the image's last drawn texture writes now, rows without padding.
    std::vector<uint16_t> Pixels(uint32_t textureId) { return Renderer().Upload(textureId); }

    std::unique_ptr<kytest::TempDir> m_dir;
    std::string m_imgs;
    std::unique_ptr<Rgb565Format> m_format;
    std::unique_ptr<kytest::RecordingPresentation> m_presentation;
};

} // namespace imglibtest
