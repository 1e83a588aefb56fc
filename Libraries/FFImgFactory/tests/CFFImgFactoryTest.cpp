// The pack's image factory: id bases, animation names, and images drawn through the renderer over a
// headless software display, compared pixel for pixel with the pictures they were packed from.
#include "Display2/CColorConversion.h"
#include "Display2/CKyRasterizerFactoryDDraw.h"
#include "Display2/CRendererImpl.h"
#include "FFImgFactory/CFFContents.h"
#include "FFImgFactory/CFFFactory.h"
#include "FFImgFactory/CFFImgFactory.h"
#include "FFImgFactory/CFFPackWriter.h"
#include "FFImgFactory/CIdManager.h"
#include "FFImgFactory/tests/FFPackTestHelpers.h"
#include "ImageDb2/CImgFactory.h"
#include "KyPack/CNamedRecordDb.h"
#include "TestSupport/KyDisplayTestSupport/KyDisplayTestLog.h"
#include "TestSupport/KyKernelTestSupport/KyKernelFixture.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

namespace {

using fftest::Bytes;

struct FactoryPicture {
    const char* name;
    int32_t width, height;
    uint32_t seed;
};
// Pieces of 8 a side: "SHIP" is 5 x 3 pieces, "BIG" 10 x 4 (40 pieces), the frames 2 x 2.
const FactoryPicture kFactoryPictures[] = {
    {"SHIP", 40, 24, 1}, {"BIG", 80, 32, 2}, {"F1", 16, 16, 4},
    {"F2", 16, 16, 5},   {"F3", 16, 16, 7},  {"ODD", 17, 16, 8},
};

// A pack of the pictures with the animations "RUN" (F1 F2 F3) and "BAD" (F1 F2 ODD).
void WriteFactoryPack(const std::string& path) {
    CFFPackWriter writer;
    ASSERT_TRUE(writer.SetLimits(128, 8));
    writer.SetImageFormat(fftest::Palette().data(), 0, 255);
    for (const FactoryPicture& p : kFactoryPictures) {
        const Bytes pixels = fftest::Picture(p.width, p.height, p.seed, 4);
        ASSERT_TRUE(writer.AddImage(p.name, p.width, p.height, pixels.data(), p.width)) << writer.GetError();
    }
    ASSERT_TRUE(writer.AddAnimation("RUN", {"F1", "F2", "F3"}));
    ASSERT_TRUE(writer.AddAnimation("BAD", {"F1", "F2", "ODD"}));
    ASSERT_TRUE(writer.Write(path.c_str())) << writer.GetError();
}

// The real renderer over the software display in an 800 x 600 window. Each drawing goes to a
// place of the screen not drawn before and is read back as 0xRRGGBB values, with the same place
// read just before, so that transparent pixels can be told from drawn ones.
class FFFactoryTest : public kytest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        Place();
        CKyRasterizerFactoryDDraw factory;
        CDisplayDeviceList devices;
        factory.EnumerateDevices(&devices);
        ASSERT_FALSE(devices.empty());
        CRendererCreateInfo info;
        info.device = devices[0];
        ASSERT_TRUE(
            CreatePresentationManager(&m_log, std::make_unique<CKyRasterizerFactoryDDraw>(), manager, info));
        m_renderer = GetPresentationManager()->GetRenderer();
        int32_t red = 0, green = 0, blue = 0, alpha = 0;
        GetPresentationManager()->GetTexturer()->GetPixelMasks(&red, &green, &blue, &alpha);
        m_masks = {static_cast<uint32_t>(red), static_cast<uint32_t>(green), static_cast<uint32_t>(blue),
                   static_cast<uint32_t>(alpha)};
        ASSERT_TRUE(CColorConversion::FindFormat(m_masks[0], m_masks[1], m_masks[2], m_masks[3], &m_format));
        WriteFactoryPack(m_dir / "pack.ff");
    }
    void TearDown() override {
        m_images.clear();
        m_factory.reset();
        ReleasePresentationManager();
        KernelTest::TearDown();
    }

    IKyImage2* Create(const char* name, bool mirrored) {
        std::unique_ptr<IKyImage2> image;
        if (!m_factory->CreateImage(name, mirrored, image)) return nullptr;
        m_images.push_back(std::move(image));
        return m_images.back().get();
    }

    // 16-bit pixels of the screen's format as 0xRRGGBB, the way the screen is read back.
    std::vector<uint32_t> ToRgb(const std::vector<uint16_t>& pixels, int32_t width, int32_t height) const {
        std::vector<uint8_t> bgr(static_cast<size_t>(width) * height * 3);
        CColorConversion::PixelsToBGR24Any(pixels.data(), width * 2, m_masks[0], m_masks[1], m_masks[2],
                                           m_masks[3], bgr.data(), width * 3, CKyRect(0, 0, width, height));
        std::vector<uint32_t> rgb(pixels.size());
        for (size_t i = 0; i < rgb.size(); ++i)
            rgb[i] = uint32_t{bgr[3 * i + 2]} << 16 | uint32_t{bgr[3 * i + 1]} << 8 | bgr[3 * i];
        return rgb;
    }

    // A rectangle of the back buffer as 0xRRGGBB values.
    std::vector<uint32_t> ReadScreen(const CKyRect& rect) {
        const int32_t pitch = 800 * 3;
        std::vector<uint8_t> bgr(static_cast<size_t>(pitch) * 600);
        std::vector<uint32_t> rgb;
        if (!m_renderer->CopyScreen(bgr.data(), pitch, &rect)) return rgb;
        for (int32_t y = rect.y1; y < rect.y2; ++y)
            for (int32_t x = rect.x1; x < rect.x2; ++x) {
                const uint8_t* p = bgr.data() + static_cast<size_t>(y) * pitch + 3 * x;
                rgb.push_back(uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
            }
        return rgb;
    }

    // The image drawn in one frame at the next free place, read back as `width` x `height`; the
    // place as it was before goes to m_before.
    std::vector<uint32_t> DrawAndRead(IKyImage2& image, int32_t width, int32_t height,
                                      const CKyPoint* window = nullptr) {
        const CKyPoint at(10 + (m_place % 7) * 110, 10 + (m_place / 7) * 70);
        ++m_place;
        const CKyRect rect = CKyRect::FromPosSize(at.x, at.y, width, height);
        m_before = ReadScreen(rect);
        m_renderer->BeginFrame();
        image.Draw(m_renderer, &at, nullptr, window, nullptr);
        m_renderer->EndFrame();
        return ReadScreen(rect);
    }

    // A picture as the screen shows it: each palette colour in the screen's format, transparent
    // pixels what was there before; mirrored, each row reversed. `shown` limits the drawn pixels.
    std::vector<uint32_t> Converted(const FactoryPicture& p, bool mirrored,
                                    const std::function<bool(int32_t, int32_t)>& shown = {}) const {
        Bytes pixels = fftest::Picture(p.width, p.height, p.seed, 4);
        if (mirrored)
            for (int32_t y = 0; y < p.height; ++y)
                std::reverse(pixels.begin() + y * p.width, pixels.begin() + (y + 1) * p.width);
        const std::vector<uint8_t> palette = fftest::Palette();
        const CColorConversion::IImpl& convert = CColorConversion::Get(m_format);
        std::vector<uint16_t> packed(pixels.size());
        for (size_t i = 0; i < pixels.size(); ++i) {
            const uint8_t* c = palette.data() + 4 * pixels[i];
            packed[i] = convert.PackRGB(c[0], c[1], c[2]);
        }
        std::vector<uint32_t> out = ToRgb(packed, p.width, p.height);
        for (int32_t y = 0; y < p.height; ++y)
            for (int32_t x = 0; x < p.width; ++x) {
                const size_t i = static_cast<size_t>(y) * p.width + x;
                if (pixels[i] == 0 || (shown && !shown(x, y))) out[i] = m_before.at(i);
            }
        return out;
    }

    kytest::TempDir m_dir;
    kytest::RecordingLog m_log;
    IKyRenderer2* m_renderer = nullptr;
    std::array<uint32_t, 4> m_masks{};
    CColorConversion::LFormat m_format = CColorConversion::RGB565;
    int m_place = 0;
    std::vector<uint32_t> m_before;
    std::unique_ptr<CFFImgFactory> m_factory;
    std::vector<std::unique_ptr<IKyImage2>> m_images;
};

TEST_F(FFFactoryTest, EachPackOpenedTakesTheNextBaseAndARefusedPackNone) {
    kytest::WriteBytes(m_dir / "junk.ff", {1, 2, 3});
    fftest::WriteRecords(m_dir / "noindex.ff", {{"-images.opt", {1}}});
    g_ffFactoryCount = 0;
    struct Case {
        const char* file;
        bool opens;
        uint32_t base;
    };
    const Case cases[] = {
        {"pack.ff", true, 0},  {"missing.ff", false, 0}, {"pack.ff", true, 100000},
        {"junk.ff", false, 0}, {"noindex.ff", false, 0}, {"pack.ff", true, 200000},
    };
    std::vector<std::unique_ptr<CFFImgFactory>> open;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = m_dir / c.file;
        std::unique_ptr<CFFImgFactory> factory = CFFImgFactory::Create(path.c_str(), true);
        ASSERT_EQ(factory != nullptr, c.opens);
        if (!factory) continue;
        EXPECT_EQ(factory->GetIdBase(), c.base);
        EXPECT_EQ(factory->GetPath(), path);
        open.push_back(std::move(factory));
    }
    EXPECT_EQ(g_ffFactoryCount, 3u);
    // Only the pack without an index says so.
    EXPECT_EQ(m_log.Count("FFImgFactory: no index in '" + (m_dir / "noindex.ff") + "'"), 1);
    EXPECT_EQ(m_log.Count("FFImgFactory:"), 1);
    // A pack opened again after its factory went gets a new base still.
    open.clear();
    EXPECT_EQ(CFFImgFactory::Create((m_dir / "pack.ff").c_str(), true)->GetIdBase(), 300000u);

    CIdManager ids(100000);
    EXPECT_EQ(ids.ToGlobal(7), 100007u);
    EXPECT_EQ(ids.ToLocal(100007), 7u);
    EXPECT_EQ(ids.ToLocal(100000), 100000u);
    EXPECT_EQ(ids.ToLocal(5), 5u);
}

TEST_F(FFFactoryTest, AnimationNamesGiveTheirFramesAndOtherNamesThemselves) {
    // A pack whose "BROKEN" animation runs past its record.
    Bytes anims, index;
    fftest::PutU32(anims, 1);
    anims.insert(anims.end(), {'S', 0});
    fftest::PutU32(index, 2);
    fftest::PutIndexEntry(index, 0xFFFFFFFFu, "BROKEN", 0, 40);
    fftest::PutIndexEntry(index, 0xFFFFFFFFu, "FINE", 0, static_cast<uint32_t>(anims.size()));
    fftest::WriteRecords(m_dir / "anims.ff", {{"-index.opt", index}, {"-anims.opt", anims}});

    struct Case {
        const char* pack;
        const char* name;
        std::vector<std::string> frames;
    };
    const Case cases[] = {
        {"pack.ff", "RUN", {"F1", "F2", "F3"}},
        {"pack.ff", "SHIP", {"SHIP"}},
        {"pack.ff", "run", {"run"}},
        {"anims.ff", "FINE", {"S"}},
        {"anims.ff", "BROKEN", {"BROKEN"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CNamedRecordDb> db(CNamedRecordDb::Open((m_dir / c.pack).c_str()));
        CFFContents contents(db.get());
        ASSERT_TRUE(contents.Init(true));
        CFFFactory loader(&contents, refcount_ptr<CIdManager>(new CIdManager(0)));
        std::vector<std::string> frames{"junk"};
        loader.GetAnimationFrames(c.name, frames);
        EXPECT_EQ(frames, c.frames);
    }
}

TEST_F(FFFactoryTest, StillsMirrorsAndFramesDrawAsTheirPictures) {
    m_factory = CFFImgFactory::Create((m_dir / "pack.ff").c_str(), true);
    ASSERT_TRUE(m_factory);
    for (const FactoryPicture& p : kFactoryPictures) {
        if (std::string(p.name) == "ODD") continue;
        for (bool mirrored : {false, true}) {
            SCOPED_TRACE(std::string(p.name) + (mirrored ? " mirrored" : ""));
            IKyImage2* image = Create(p.name, mirrored);
            ASSERT_TRUE(image);
            CKyPoint size;
            EXPECT_EQ(*image->GetSize(&size), CKyPoint(p.width, p.height));
            {
                const std::vector<uint32_t> drawn = DrawAndRead(*image, p.width, p.height);
                EXPECT_EQ(drawn, Converted(p, mirrored));
            }
        }
    }

    for (bool mirrored : {false, true}) {
        IKyImage2* run = Create("RUN", mirrored);
        ASSERT_TRUE(run);
        ASSERT_EQ(run->GetFrameCount(), 3u);
        run->StopAnimation();
        for (uint32_t frame = 0; frame < 3; ++frame) {
            SCOPED_TRACE(frame);
            run->SetFrame(frame);
            {
                const std::vector<uint32_t> drawn = DrawAndRead(*run, 16, 16);
                EXPECT_EQ(drawn, Converted(kFactoryPictures[2 + frame], mirrored));
            }
        }
    }
    // Frames of two sizes make no image; names the pack lacks, or in another case, neither.
    for (const char* name : {"BAD", "NOWHERE", "ship", ""})
        EXPECT_FALSE(Create(name, false)) << name;
}

TEST_F(FFFactoryTest, PiecesPartlyOutsideTheWindowAreSkippedWhole) {
    m_factory = CFFImgFactory::Create((m_dir / "pack.ff").c_str(), true);
    IKyImage2* ship = Create("SHIP", false);
    ASSERT_TRUE(ship);
    // A window of 12 x 12 holds only the top-left 8 x 8 piece wholly.
    const CKyPoint window(12, 12);
    const std::vector<uint32_t> drawn = DrawAndRead(*ship, 40, 24, &window);
    EXPECT_EQ(drawn,
              Converted(kFactoryPictures[0], false, [](int32_t x, int32_t y) { return x < 8 && y < 8; }));
}

TEST_F(FFFactoryTest, ImagesOutliveTheirFactory) {
    m_factory = CFFImgFactory::Create((m_dir / "pack.ff").c_str(), true);
    IKyImage2* big = Create("BIG", true);
    IKyImage2* run = Create("RUN", false);
    ASSERT_TRUE(big && run);
    m_factory.reset();
    {
        const std::vector<uint32_t> drawn = DrawAndRead(*big, 80, 32);
        EXPECT_EQ(drawn, Converted(kFactoryPictures[1], true));
    }
    run->StopAnimation();
    run->SetFrame(2);
    {
        const std::vector<uint32_t> drawn = DrawAndRead(*run, 16, 16);
        EXPECT_EQ(drawn, Converted(kFactoryPictures[4], false));
    }
}

TEST_F(FFFactoryTest, APageListingNoPartOfTheNameHasNoSuchImage) {
    FFPageDesc desc;
    desc.width = desc.height = 8;
    desc.parts.push_back({"OTHER", 8, 8, {{0, 0, 0, 0, 8, 8}}});
    const Bytes descBytes = fftest::PageDescBytes(desc);
    Bytes index;
    fftest::PutU32(index, 1);
    fftest::PutIndexEntry(index, 3, "LOST", 0, static_cast<uint32_t>(descBytes.size()));
    fftest::WriteRecords(m_dir / "lost.ff", {{"-index.opt", index}, {"-images.opt", descBytes}});
    std::unique_ptr<CNamedRecordDb> db(CNamedRecordDb::Open((m_dir / "lost.ff").c_str()));
    CFFContents contents(db.get());
    ASSERT_TRUE(contents.Init(true));
    CFFFactory loader(&contents, refcount_ptr<CIdManager>(new CIdManager(0)));
    EXPECT_EQ(loader.GetPackedSize("LOST", false), 0u);
    uint32_t page = 9;
    PackedImage* packed = reinterpret_cast<PackedImage*>(&page);
    alignas(PackedImage) uint8_t block[256];
    EXPECT_FALSE(loader.FillPacked("LOST", false, &page, &packed, block));
    EXPECT_EQ(page, 0u);
    EXPECT_EQ(packed, nullptr);

    m_factory = CFFImgFactory::Create((m_dir / "lost.ff").c_str(), true);
    ASSERT_TRUE(m_factory);
    EXPECT_FALSE(Create("LOST", false));
}

} // namespace
