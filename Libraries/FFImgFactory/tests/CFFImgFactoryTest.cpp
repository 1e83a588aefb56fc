// The pack's image factory: id bases, animation names, and images drawn through the renderer over a
// headless recording display, compared pixel for pixel with the pictures they were packed from.
#include "Display2/CColorConversion.h"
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
#include "TestSupport/KyDisplayTestSupport/KyRecordingRasterizer.h"
#include "TestSupport/KyKernelTestSupport/KyKernelFixture.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using fftest::Bytes;

// Each row feeds both the packer and Converted, so the expected pixels are computed again from
// size and seed instead of being stored. Tests also pick rows by position (0 is SHIP, 1 BIG, 2 to
// 4 the frames), so new rows belong at the end.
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
    // Pages of at most 128 a side, cut into pieces of at most 8. The ASSERTs here leave just this
    // function, but as it runs within SetUp, a failure also keeps the test body from starting.
    CFFPackWriter writer;
    ASSERT_TRUE(writer.SetLimits(128, 8));
    writer.SetImageFormat(fftest::Palette().data(), 0, 255);
    for (const FactoryPicture& p : kFactoryPictures) {
        // Cells of 4 in pieces of 8 give every full piece three neighbouring cell numbers, one of
        // them a multiple of 3, so each mixes coloured and transparent pixels. Converted has to
        // pass the same cell size.
        const Bytes pixels = fftest::Picture(p.width, p.height, p.seed, 4);
        ASSERT_TRUE(writer.AddImage(p.name, p.width, p.height, pixels.data(), p.width)) << writer.GetError();
    }
    ASSERT_TRUE(writer.AddAnimation("RUN", {"F1", "F2", "F3"}));
    // ODD is 17 wide against 16 for F1 and F2. The writer takes such an animation; the mismatch
    // comes out when the factory is asked for the image.
    ASSERT_TRUE(writer.AddAnimation("BAD", {"F1", "F2", "ODD"}));
    ASSERT_TRUE(writer.Write(path.c_str())) << writer.GetError();
}

// The real renderer over a recording display in an 800 x 600 window.
class FFFactoryTest : public kytest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        Place();
        auto factory = std::make_unique<kytest::RecordingRasterizerFactory>();
        // Taken before the factory is moved into CreatePresentationManager, as the local pointer
        // is empty afterwards. The shared journal is how the test later reaches the device.
        m_journal = factory->Journal();
        CRendererCreateInfo info;
        info.device.name = "Recording device";
        info.device.windowed = true;
        ASSERT_TRUE(CreatePresentationManager(&m_log, std::move(factory), manager, info));
        m_renderer = GetPresentationManager()->GetRenderer();
        WriteFactoryPack(m_dir / "pack.ff");
    }
    // Undoes SetUp in reverse: images and factory go while the presentation manager still exists,
    // and the base fixture goes last.
    void TearDown() override {
        m_images.clear();
        m_factory.reset();
        ReleasePresentationManager();
        KernelTest::TearDown();
    }

    // Needs m_factory to be set by the test. The returned pointer is borrowed: m_images owns the
    // image until TearDown, and growing the vector moves the unique_ptrs, not the images, so
    // earlier pointers stay valid. Null means the factory made no image.
    IKyImage2* Create(const char* name, bool mirrored) {
        std::unique_ptr<IKyImage2> image;
        if (!m_factory->CreateImage(name, mirrored, image)) return nullptr;
        m_images.push_back(std::move(image));
        return m_images.back().get();
    }

    // The picture drawn at (x, y) in one frame, read back from the display as `width` x `height`.
    std::vector<uint16_t> DrawAndRead(IKyImage2& image, int32_t width, int32_t height,
                                      const CKyPoint* window = nullptr) {
        // Away from the corner, so an ignored position shows up. The largest picture, 80 x 32,
        // ends at (180, 82), well within the window.
        const CKyPoint at(100, 50);
        m_renderer->BeginFrame();
        image.Draw(m_renderer, &at, nullptr, window, nullptr);
        m_renderer->EndFrame();
        std::vector<uint16_t> pixels;
        // With no device or back surface the result stays empty, which cannot equal a picture.
        CDisplaySurface* back = m_journal->device ? m_journal->device->GetBackSurface() : nullptr;
        if (!back) return pixels;
        for (int32_t row = at.y; row < at.y + height; ++row) {
            // The pitch is applied before the cast to uint16_t and at.x after it, so the row step
            // counts in the surface's own units and the column in 16-bit pixels: 100 pixels are
            // 200 bytes.
            const auto* line =
                reinterpret_cast<const uint16_t*>(back->GetPixels() + int64_t{back->GetPitch()} * row);
            pixels.insert(pixels.end(), line + at.x, line + at.x + width);
        }
        return pixels;
    }

    // A picture as the display shows it: each palette colour in RGB565, transparent pixels the
    // cleared screen's 0; mirrored, each row reversed.
    static std::vector<uint16_t> Converted(const FactoryPicture& p, bool mirrored) {
        const Bytes pixels = fftest::Picture(p.width, p.height, p.seed, 4);
        const std::vector<uint8_t> palette = fftest::Palette();
        std::vector<uint16_t> out(pixels.size());
        for (size_t i = 0; i < pixels.size(); ++i) {
            // Palette entries are four bytes wide: red, green, blue and one that is not used here.
            const uint8_t* c = palette.data() + 4 * pixels[i];
            // Index 100 has the colour (100, 155, 188), which gives 12 << 11 | 38 << 5 | 23 =
            // 0x64D7. Picture's coloured indices run from 1 to 250, so green is at least 5 and its
            // top six bits are never all 0; a coloured pixel thus cannot be mistaken for the
            // cleared screen.
            out[i] =
                pixels[i] == 0 ? 0 : static_cast<uint16_t>((c[0] >> 3) << 11 | (c[1] >> 2) << 5 | c[2] >> 3);
        }
        if (mirrored)
            for (int32_t y = 0; y < p.height; ++y)
                std::reverse(out.begin() + y * p.width, out.begin() + (y + 1) * p.width);
        return out;
    }

    kytest::TempDir m_dir;
    kytest::RecordingLog m_log;
    std::shared_ptr<kytest::RasterizerJournal> m_journal;
    // Borrowed from the presentation manager, so not to be used once that is released.
    IKyRenderer2* m_renderer = nullptr;
    // Left empty by SetUp; a test that calls Create opens the pack it wants first.
    std::unique_ptr<CFFImgFactory> m_factory;
    std::vector<std::unique_ptr<IKyImage2>> m_images;
};

// The failing files stand between good ones, so a refused pack that used up a number would shift
// the next base: after missing.ff the pack still gets 100000, not 200000.
TEST_F(FFFactoryTest, EachPackOpenedTakesTheNextBaseAndARefusedPackNone) {
    kytest::WriteBytes(m_dir / "junk.ff", {1, 2, 3});
    // A valid container with an image record but no "-index.opt", unlike junk.ff, whose three
    // bytes are no container.
    fftest::WriteRecords(m_dir / "noindex.ff", {{"-images.opt", {1}}});
    // The count is global and outlives a test, so it is reset to make the bases below start at 0.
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
    // Holds the factories so that the three good packs are open together; clearing it later shows
    // that closing does not give bases back.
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

    // ToGlobal adds the base and ToLocal takes it off again, but the base itself (100000) and an
    // id below it (5) come back unchanged.
    CIdManager ids(100000);
    EXPECT_EQ(ids.ToGlobal(7), 100007u);
    EXPECT_EQ(ids.ToLocal(100007), 7u);
    EXPECT_EQ(ids.ToLocal(100000), 100000u);
    EXPECT_EQ(ids.ToLocal(5), 5u);
}

TEST_F(FFFactoryTest, AnimationNamesGiveTheirFramesAndOtherNamesThemselves) {
    // A pack whose "BROKEN" animation runs past its record.
    Bytes anims, index;
    // The record is a count of 1 and the name "S" with its ending 0, six bytes in all. FINE covers
    // exactly those six, while BROKEN claims 40.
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
        // The contents borrow the container and the loader borrows the contents, so the
        // declaration order matters: they are destroyed loader first, container last.
        std::unique_ptr<CNamedRecordDb> db(CNamedRecordDb::Open((m_dir / c.pack).c_str()));
        CFFContents contents(db.get());
        // Init succeeds even with BROKEN in the index; the bad range takes effect at the lookup,
        // which then treats the name as a plain image.
        ASSERT_TRUE(contents.Init(true));
        CFFFactory loader(&contents, refcount_ptr<CIdManager>(new CIdManager(0)));
        // The old entry must be gone afterwards: the call replaces the list and does not append to
        // it.
        std::vector<std::string> frames{"junk"};
        loader.GetAnimationFrames(c.name, frames);
        EXPECT_EQ(frames, c.frames);
    }
}

TEST_F(FFFactoryTest, StillsMirrorsAndFramesDrawAsTheirPictures) {
    m_factory = CFFImgFactory::Create((m_dir / "pack.ff").c_str(), true);
    ASSERT_TRUE(m_factory);
    for (const FactoryPicture& p : kFactoryPictures) {
        // ODD is there just to give BAD a frame of another size.
        if (std::string(p.name) == "ODD") continue;
        for (bool mirrored : {false, true}) {
            SCOPED_TRACE(std::string(p.name) + (mirrored ? " mirrored" : ""));
            IKyImage2* image = Create(p.name, mirrored);
            ASSERT_TRUE(image);
            CKyPoint size;
            EXPECT_EQ(*image->GetSize(&size), CKyPoint(p.width, p.height));
            EXPECT_EQ(DrawAndRead(*image, p.width, p.height), Converted(p, mirrored));
        }
    }

    for (bool mirrored : {false, true}) {
        IKyImage2* run = Create("RUN", mirrored);
        ASSERT_TRUE(run);
        ASSERT_EQ(run->GetFrameCount(), 3u);
        // Stopped first, so that the frame drawn is the one set and not one chosen by the running
        // animation.
        run->StopAnimation();
        for (uint32_t frame = 0; frame < 3; ++frame) {
            SCOPED_TRACE(frame);
            run->SetFrame(frame);
            // Rows 2 to 4 are F1 to F3. Mirroring turns each frame around in place and leaves
            // their order alone.
            EXPECT_EQ(DrawAndRead(*run, 16, 16), Converted(kFactoryPictures[2 + frame], mirrored));
        }
    }
    // Frames of two sizes make no image; names the pack lacks, or in another case, neither.
    for (const char* name : {"BAD", "NOWHERE", "ship", ""})
        EXPECT_FALSE(Create(name, false)) << name;
}

// The second piece spans columns 8 to 15 and crosses the window's edge at 12. Were it clipped,
// columns 8 to 11 would show; skipped whole, they keep the cleared 0.
TEST_F(FFFactoryTest, PiecesPartlyOutsideTheWindowAreSkippedWhole) {
    m_factory = CFFImgFactory::Create((m_dir / "pack.ff").c_str(), true);
    IKyImage2* ship = Create("SHIP", false);
    ASSERT_TRUE(ship);
    // A window of 12 x 12 holds only the top-left 8 x 8 piece wholly.
    const CKyPoint window(12, 12);
    const std::vector<uint16_t> drawn = DrawAndRead(*ship, 40, 24, &window);
    const std::vector<uint16_t> whole = Converted(kFactoryPictures[0], false);
    for (int32_t y = 0; y < 24; ++y)
        for (int32_t x = 0; x < 40; ++x)
            ASSERT_EQ(drawn[y * 40 + x], x < 8 && y < 8 ? whole[y * 40 + x] : 0) << x << "," << y;
}

TEST_F(FFFactoryTest, ImagesOutliveTheirFactory) {
    m_factory = CFFImgFactory::Create((m_dir / "pack.ff").c_str(), true);
    IKyImage2* big = Create("BIG", true);
    IKyImage2* run = Create("RUN", false);
    ASSERT_TRUE(big && run);
    // Neither image has been drawn yet, so whatever they still load at their first draw has to
    // work without the factory.
    m_factory.reset();
    EXPECT_EQ(DrawAndRead(*big, 80, 32), Converted(kFactoryPictures[1], true));
    run->StopAnimation();
    run->SetFrame(2);
    EXPECT_EQ(DrawAndRead(*run, 16, 16), Converted(kFactoryPictures[4], false));
}

// The index entry LOST points at a page description whose single part is called OTHER. Init
// accepts this, so the mismatch has to be caught when the image is looked up.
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
    // Both outputs start with values other than the expected ones, so the checks prove that a
    // failed FillPacked resets them to 0 and null. The packed pointer is mere filler and must not
    // be followed.
    uint32_t page = 9;
    PackedImage* packed = reinterpret_cast<PackedImage*>(&page);
    alignas(PackedImage) uint8_t block[256];
    EXPECT_FALSE(loader.FillPacked("LOST", false, &page, &packed, block));
    EXPECT_EQ(page, 0u);
    EXPECT_EQ(packed, nullptr);

    // The same pack through the public factory: it opens, and just the image is refused.
    m_factory = CFFImgFactory::Create((m_dir / "lost.ff").c_str(), true);
    ASSERT_TRUE(m_factory);
    EXPECT_FALSE(Create("LOST", false));
}

} // namespace
