/*
 * Tests the renderer, made through its manager, over a device that journals its calls and blits
 * into memory. A texture is registered with an owner; draws between BeginFrame and EndFrame
 * collect in a batch; when the frame ends, the surfaces the batch needs are created and filled by
 * calling the owner back, and the batch is then replayed as blits. The fixture makes one manager
 * at a time and clears the journal before each frame, so a test compares the calls of its latest
 * frame. Pixel checks read the back surface, while budgets, refusals and statistics are checked
 * through the renderer's own answers.
 */
#include "Display2/CRendererImpl.h"

#include "Display2/CLockedSurface.h"
#include "Display2/IKyAnimation.h"
#include "Display2/IKyTexture.h"
#include "TestSupport/KyDisplayTestSupport/KyDisplayTestLog.h"
#include "TestSupport/KyDisplayTestSupport/KyGoldenImage.h"
#include "TestSupport/KyDisplayTestSupport/KyRecordingRasterizer.h"
#include "TestSupport/KyKernelTestSupport/KyKernelFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using kytest::RasterizerJournal;
using kytest::RecordingRasterizerFactory;
using kytest::RecordingRasterizerOptions;

// A texture source: every pixel is its column number plus `base` (so seams show), and it says it
// changed until its pixels were written.
class RiTexture : public IKyTexture {
public:
    explicit RiTexture(uint16_t base = 0x100) : m_base(base) {}
    // Works in coordinates of the whole texture, so a texture cut into tiles is still written once
    // and its column numbers run on: with base 7, the second tile of a 32-wide split starts at 39.
    void WritePixels(CLockedSurface& surface) override {
        ++writes;
        const CKyRect& a = surface.GetArea();
        for (int32_t y = a.y1; y < a.y2; ++y) {
            // The pitch counts bytes, so the row address is formed on a byte pointer, with the
            // product widened to 64 bits, before it is read as 16-bit pixels.
            auto* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(surface.GetPixels()) +
                                                    int64_t{surface.GetPitch()} * y);
            for (int32_t x = a.x1; x < a.x2; ++x)
                row[x] = static_cast<uint16_t>(m_base + x);
        }
        // From here on NeedsUpload answers no until a test sets the flag again.
        changed = false;
    }
    bool NeedsUpload() override { return changed; }

    bool changed = true;
    int writes = 0;

private:
    uint16_t m_base;
};

// A renderer over a recording device in a placed 800 x 600 main window.
class RendererTest : public kytest::KernelTest {
public:
    // Places only the window. Making the manager is left to the test, which can so choose its own
    // device options.
    void SetUp() override {
        KernelTest::SetUp();
        Place();
    }
    void TearDown() override {
        // The manager and the renderer have to go before the base class takes down the kernel they
        // were made over.
        Drop();
        KernelTest::TearDown();
    }

    // The manager and its renderer go.
    void Drop() {
        // A plain pointer that does not keep the renderer alive, so it is cleared before the
        // manager goes. The test's own reference follows, ahead of the release itself.
        renderer = nullptr;
        pm = {};
        ReleasePresentationManager();
    }

    // Makes the manager and its renderer over a recording device with these options.
    void Make(const RecordingRasterizerOptions& options = {}, bool stipple = false) {
        auto factory = std::make_unique<RecordingRasterizerFactory>(options);
        // The journal has to be fetched now, because the factory is moved into the manager below.
        // Holding it by shared pointer keeps it readable after the device is destroyed.
        journal = factory->Journal();
        CRendererCreateInfo info;
        info.device.name = "Recording device";
        info.device.windowed = true;
        info.optionC = stipple;
        ASSERT_TRUE(CreatePresentationManager(&log, std::move(factory), manager, info));
        pm = GetPresentationManager();
        renderer = static_cast<CRendererImpl*>(pm->GetRenderer());
        // Forgets the calls made by the creation itself, so a test sees only what it causes.
        journal->Clear();
    }

    // Registers a texture with hint 1, which the journal repeats in its CreateTextureSurface
    // lines. The surface itself comes later, with the first frame that draws the handle or with
    // RefreshTexture.
    CKyTextureHandle Texture(IKyTexture& owner, int32_t w, int32_t h, uint16_t blend = 255) {
        const CKyPoint size(w, h);
        return renderer->CreateTexture(&owner, &size, 1, blend);
    }

    void Draw(const CKyTextureHandle& t, CKyPoint at, const CKyPoint* src = nullptr,
              const CKyPoint* size = nullptr, const CKyRect* clip = nullptr) {
        renderer->DrawTexture(t, &at, src, size, clip);
    }

    // One frame with the drawing of `draw`; answers the blits of that frame.
    std::vector<std::string> Frame(const std::function<void()>& draw) {
        // Limits the journal to this frame: Calls and CallCount used afterwards see nothing older,
        // but they do see what the test does after the frame.
        journal->Clear();
        renderer->BeginFrame();
        // An empty function stands for a frame without draws; calling it would throw.
        if (draw) draw();
        renderer->EndFrame();
        return journal->BlitTexts();
    }

    int CallCount(const std::string& operation) const {
        return static_cast<int>(journal->Calls(operation).size());
    }

    kytest::RecordingLog log;
    std::shared_ptr<RasterizerJournal> journal;
    refcount_ptr<CKyPresentationManager> pm;
    CRendererImpl* renderer = nullptr;
};

using Blits = std::vector<std::string>;

TEST_F(RendererTest, BlitListsOfDraws) {
    struct Case {
        const char* name;
        RecordingRasterizerOptions options;
        CKyPoint texture;
        std::function<void(RendererTest&, const CKyTextureHandle&)> draw;
        // Each text names the surface, the point in it, the point on the screen, the size and the
        // blend value, in the order the device received them.
        Blits blits;
    };
    RecordingRasterizerOptions smallTiles;
    smallTiles.maxTexture = CKyPoint(1024, 1024);
    RecordingRasterizerOptions hardware;
    hardware.hardwareBlending = true;
    const std::vector<Case> cases = {
        {"negative position: clipped at the screen's left and top, the source moved along",
         {},
         {64, 32},
         [](RendererTest& t, const CKyTextureHandle& h) {
             // Ten columns and five rows lie off the screen, so 64 - 10 = 54 by 32 - 5 = 27 pixels
             // remain, read from (10,5).
             t.Draw(h, {-10, -5});
         },
         {"s1 (10,5)->(0,0) 54x27 b255"}},
        {"a source offset and a clip",
         {},
         {64, 32},
         [](RendererTest& t, const CKyTextureHandle& h) {
             // The image would cover x 100 to 140 and y 100 to 120. The clip starts at x 110 and
             // ends at y 112, leaving 30 x 12, and the source column moves from 8 to 18.
             const CKyPoint src(8, 4), size(40, 20);
             const CKyRect clip(110, 0, 800, 112);
             t.Draw(h, {100, 100}, &src, &size, &clip);
         },
         {"s1 (18,4)->(110,100) 30x12 b255"}},
        {"a size beyond the texture is cut to it",
         {},
         {64, 32},
         [](RendererTest& t, const CKyTextureHandle& h) {
             const CKyPoint size(500, 500);
             t.Draw(h, {0, 0}, nullptr, &size);
         },
         {"s1 (0,0)->(0,0) 64x32 b255"}},
        {"wholly outside the screen: nothing",
         {},
         {64, 32},
         [](RendererTest& t, const CKyTextureHandle& h) {
             // 801 lies past the right edge, and -65 + 64 = -1 ends left of the screen.
             t.Draw(h, {801, 0});
             t.Draw(h, {-65, 0});
         },
         {}},
        {"1152 wide over 1024-wide tiles: two blits meeting at the seam",
         smallTiles,
         {1152, 16},
         [](RendererTest& t, const CKyTextureHandle& h) {
             // Columns 900 to 1151 are visible. The first tile gives 1024 - 900 = 124 of them, the
             // second the other 128, so the second blit starts at x 124.
             t.Draw(h, {-900, 0});
         },
         {"s1 (900,0)->(0,0) 124x16 b255", "s2 (0,0)->(124,0) 128x16 b255"}},
        {"wholly under the top occluder: nothing",
         {},
         {64, 64},
         [](RendererTest& t, const CKyTextureHandle& h) {
             const CKyRect below(0, 0, 800, 600), top(100, 100, 300, 300);
             t.renderer->PushOccluder(&below);
             t.renderer->PushOccluder(&top);
             // Covers 120 to 184 both ways, which lies inside the 100 to 300 of the occluder
             // pushed last.
             t.Draw(h, {120, 120});
             t.renderer->PopOccluder();
             t.renderer->PopOccluder();
         },
         {}},
        {"sticking out left and below: the left strip, then the strip below",
         {},
         {64, 64},
         [](RendererTest& t, const CKyTextureHandle& h) {
             const CKyRect top(100, 100, 300, 300);
             t.renderer->PushOccluder(&top);
             // Covers (80,250) to (144,314). The left strip takes the full height, 20 x 64; the
             // strip below takes only the columns under the occluder, 44 x 14, so no pixel is
             // drawn twice.
             t.Draw(h, {80, 250});
             t.renderer->PopOccluder();
         },
         {"s1 (0,0)->(80,250) 20x64 b255", "s1 (20,50)->(100,300) 44x14 b255"}},
        {"sticking out right and above: the strip above, then the strip right",
         {},
         {64, 64},
         [](RendererTest& t, const CKyTextureHandle& h) {
             const CKyRect top(100, 100, 300, 300);
             t.renderer->PushOccluder(&top);
             // Covers (260,80) to (324,144). The strip above is 40 x 20 and stops at the
             // occluder's right edge, x 300; the right strip is 24 wide and takes the full height,
             // corner included.
             t.Draw(h, {260, 80});
             t.renderer->PopOccluder();
             // Popping an empty stack changes nothing.
             t.renderer->PopOccluder();
         },
         {"s1 (0,0)->(260,80) 40x20 b255", "s1 (40,0)->(300,80) 24x64 b255"}},
        {"the blend override where the device blends in hardware",
         hardware,
         {64, 32},
         [](RendererTest& t, const CKyTextureHandle& h) {
             t.renderer->SetBlendOverride(0x1012C); // the low 16 bits: 300
             t.Draw(h, {0, 0});
             t.renderer->ClearBlendOverride();
             t.Draw(h, {0, 40});
         },
         {"s1 (0,0)->(0,0) 64x32 b300", "s1 (0,0)->(0,40) 64x32 b255"}},
        {"no override on a device without hardware blending",
         {},
         {64, 32},
         [](RendererTest& t, const CKyTextureHandle& h) {
             t.renderer->SetBlendOverride(300);
             t.Draw(h, {0, 0});
         },
         {"s1 (0,0)->(0,0) 64x32 b255"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old manager has to go before a new one can be made. The new device also numbers its
        // surfaces from the start, which is why the expected texts begin at s1.
        Drop();
        Make(c.options);
        RiTexture owner;
        const CKyTextureHandle h = Texture(owner, c.texture.x, c.texture.y);
        ASSERT_FALSE(h.IsEmpty());
        EXPECT_EQ(Frame([&] { c.draw(*this, h); }), c.blits);
    }
}

TEST_F(RendererTest, TilesAreSeamlessAndATextureMayNeedMoreThanTwenty) {
    RecordingRasterizerOptions options;
    options.maxTexture = CKyPoint(1024, 1024);
    Make(options);
    // With base 0 a pixel's value is its column, so a gap or an overlap at the seam breaks the run
    // of numbers.
    RiTexture owner(0);
    const CKyTextureHandle h = Texture(owner, 1152, 16);
    Frame([&] { Draw(h, {-900, 3}); });
    CDisplaySurface* back = journal->device ? journal->device->GetBackSurface() : nullptr;
    ASSERT_NE(back, nullptr);
    // Row 10 lies within the texture, which covers rows 3 to 18. Of its 1152 columns, 1152 - 900 =
    // 252 are on the screen.
    const auto* row = reinterpret_cast<const uint16_t*>(back->GetPixels() + int64_t{back->GetPitch()} * 10);
    std::vector<uint16_t> got(row, row + 252), want;
    for (int x = 0; x < 252; ++x)
        want.push_back(static_cast<uint16_t>(900 + x));
    EXPECT_EQ(got, want);

    // 256 x 256 tiles: 5 x 5 of them for the largest texture.
    ReleasePresentationManager();
    // 1152 / 256 = 4.5, so each side needs five tiles, the last one half used.
    options.maxTexture = CKyPoint(256, 256);
    Make(options);
    // The owner was written above and reports no change, yet all 25 tiles are loaded: a new
    // surface is filled whatever NeedsUpload says.
    const CKyTextureHandle big = Texture(owner, 1152, 1152);
    const Blits blits = Frame([&] { Draw(big, {0, 0}); });
    CKyTextureStats stats;
    renderer->GetTextureStats(&stats);
    EXPECT_EQ(stats.surfaces, 25);
    EXPECT_EQ(CallCount("LoadTextureSurface"), 25);
    // The screen shows the tiles of the first four columns and three rows, the last ones cut.
    EXPECT_EQ(blits.size(), 12u);
    // Tiles are numbered down the columns: the fourth column and third row give 3 * 5 + 2 + 1 =
    // 18. At (768,512) the screen leaves 800 - 768 = 32 by 600 - 512 = 88 pixels.
    EXPECT_EQ(blits.back(), "s18 (0,0)->(768,512) 32x88 b255");
}

// A texture of one colour whose first row holds the writer's transparent colour every other pixel.
class RiKeyed : public IKyTexture {
public:
    explicit RiKeyed(uint16_t colour) : m_colour(colour) {}
    void WritePixels(CLockedSurface& surface) override {
        surface.FillRect(m_colour, surface.GetArea());
        // Each step fills a single pixel of row 0, at the even columns; the rows below keep the
        // plain colour.
        for (int32_t x = 0; x < surface.GetArea().x2; x += 2)
            surface.FillRect(0xF81F, CKyRect(x, 0, x + 1, 1));
        // The key is set on the surface being written and has to travel with the pixels to the
        // device, which is what the test below checks on the screen.
        surface.SetTransparentColor(0xF81F);
    }
    // No repeat upload is wanted; the first one happens anyway, because the surface is new.
    bool NeedsUpload() override { return false; }

private:
    uint16_t m_colour;
};

TEST_F(RendererTest, UploadedPixelsReachTheScreenWithTheirKey) {
    Make();
    RiKeyed under(0x1111), over(0x2222);
    const CKyTextureHandle a = Texture(under, 8, 8), b = Texture(over, 8, 8);
    Frame([&] {
        Draw(a, {0, 0});
        Draw(b, {2, 0});
    });
    CDisplaySurface* back = journal->device->GetBackSurface();
    // The upper texture starts at x 2, so its key falls on screen columns 2 and 4. The lower
    // texture has its key there too, and the black background shows through both. Row 1 has no key
    // and is covered from x 2 on.
    EXPECT_EQ(kytest::HexRows16(back->GetPixels(), 6, 2, back->GetPitch()),
              "0000 1111 0000 2222 0000 2222\n"
              "1111 1111 2222 2222 2222 2222\n");
}

TEST_F(RendererTest, TheBatchHoldsAtMost3072Records) {
    Make();
    RiTexture owner;
    const CKyTextureHandle h = Texture(owner, 8, 8);
    const Blits blits = Frame([&] {
        // One draw more than fits. The positions differ so that the last blit tells which draw was
        // dropped.
        for (int i = 0; i < CDisplayBatch::kCapacity + 1; ++i)
            Draw(h, {i % 100, i / 100});
    });
    EXPECT_EQ(blits.size(), 3072u);
    // The last record kept is draw 3071, at (3071 % 100, 3071 / 100) = (71,30). Draw 3072, the one
    // too many, would have been at (72,30).
    EXPECT_EQ(blits.back(), "s1 (0,0)->(71,30) 8x8 b255");
    CKyFrameStats stats;
    renderer->GetFrameStats(&stats);
    EXPECT_EQ(stats.used, 3072);
    EXPECT_EQ(stats.unique, 1);
    EXPECT_EQ(stats.blits, 3072);
}

TEST_F(RendererTest, DrawsThatAreIgnored) {
    Make();
    RiTexture owner;
    const CKyTextureHandle h = Texture(owner, 16, 16);
    // Without an open frame there is no batch to take the draw. The frame below would show the
    // blit if it had been kept.
    Draw(h, {0, 0}); // between frames
    const CKyPoint empty(0, 5);
    const CKyRect inverted(10, 0, 5, 100);
    const Blits blits = Frame([&] {
        Draw(CKyTextureHandle(), {0, 0});
        Draw(h, {0, 0}, nullptr, &empty);
        Draw(h, {0, 0}, nullptr, nullptr, &inverted);
    });
    EXPECT_TRUE(blits.empty());
    CKyFrameStats stats;
    renderer->GetFrameStats(&stats);
    EXPECT_EQ(stats.used, 0);
    // An empty handle, an empty size or an inverted clip is passed over without a log line, unlike
    // the released handle in the next test.
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(RendererTest, AReleasedHandleInTheBatchIsReported) {
    Make();
    RiTexture owner, other;
    CKyTextureHandle h = Texture(owner, 16, 16);
    // Shares its texture with h: releasing through h turns this copy's id to 0 as well, although
    // the copy itself is never passed to ReleaseTexture.
    const CKyTextureHandle copy = h;
    const CKyTextureHandle kept = Texture(other, 16, 16);
    EXPECT_EQ(renderer->ReleaseTexture(h), &owner);
    EXPECT_TRUE(h.IsEmpty());
    EXPECT_EQ(copy.GetId(), 0u);
    EXPECT_EQ(renderer->GetTextureOwner(copy), nullptr);
    // The first release emptied h, so a second one finds no texture and returns no owner.
    EXPECT_EQ(renderer->ReleaseTexture(h), nullptr);
    const Blits blits = Frame([&] {
        // The stale copy costs two log lines, one for the handle and one for the surface, but does
        // not stop the batch: the texture after it is still blitted.
        Draw(copy, {0, 0});
        Draw(kept, {20, 0});
    });
    EXPECT_EQ(blits, Blits{"s1 (0,0)->(20,0) 16x16 b255"});
    EXPECT_EQ(log.Count("BatchDisplay: Invalid texture handle"), 1);
    EXPECT_EQ(log.Count("BatchDisplay: Invalid texture surface"), 1);
}

TEST_F(RendererTest, RegistrationRules) {
    Make();
    RiTexture owner;
    const uint8_t palette[1024] = {};
    const int32_t paletteId = renderer->AddPalette(77, palette);
    struct Case {
        const char* name;
        // Sides of 8 and 1152 are accepted; 7 and 1153 are refused.
        CKyPoint size;
        int32_t hint;
        int32_t palette; // -1: a 16-bit texture
        bool inFrame;
        bool made;
    };
    const Case cases[] = {
        {"width 7", {7, 8}, 0, -1, false, false},
        {"width 1153", {1153, 8}, 0, -1, false, false},
        {"height 1153", {8, 1153}, 0, -1, false, false},
        {"8 x 8", {8, 8}, 0, -1, false, true},
        {"1152 x 1152", {1152, 1152}, 2, -1, false, true},
        {"hint 3", {8, 8}, 3, -1, false, false},
        {"hint -1", {8, 8}, -1, -1, false, false},
        {"inside a frame", {8, 8}, 0, -1, true, false},
        {"palette 0", {8, 8}, 0, 0, false, false},
        {"unknown palette", {8, 8}, 0, 78, false, false},
        {"known palette", {8, 8}, 0, paletteId, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.inFrame) renderer->BeginFrame();
        // A negative palette selects the 16-bit call, so this table cannot test the negative ids
        // that AddPalette hands out itself; the Palettes test draws with one of those.
        const CKyTextureHandle h =
            c.palette < 0 ? renderer->CreateTexture(&owner, &c.size, c.hint, 255)
                          : renderer->CreatePaletteTexture(&owner, &c.size, c.palette, c.hint, 255);
        // The frame is closed before the checks, so that it cannot affect the cases after it.
        if (c.inFrame) renderer->EndFrame();
        EXPECT_EQ(!h.IsEmpty(), c.made);
        if (c.made) {
            EXPECT_EQ(renderer->GetTextureOwner(h), &owner);
        }
    }
    // cases[3] is the accepted 8 x 8 size, which leaves the missing owner as the only reason for
    // the refusal.
    EXPECT_TRUE(renderer->CreateTexture(nullptr, &cases[3].size, 0, 255).IsEmpty());
    // Ids are never reused.
    CKyTextureHandle a = Texture(owner, 8, 8);
    // Read before the release, because the release empties the handle.
    const uint32_t id = a.GetId();
    renderer->ReleaseTexture(a);
    EXPECT_GT(Texture(owner, 8, 8).GetId(), id);
}

TEST_F(RendererTest, UploadsOnlyWhatChanged) {
    Make();
    RiTexture owner;
    const CKyTextureHandle h = Texture(owner, 32, 32);
    int callbacks = 0;
    renderer->SetUploadCallback(MakeFunctorFn<CBFunctorDispatch0>([&] { ++callbacks; }));
    // Two images of one texture: one unique texture, one upload, two records.
    Frame([&] {
        Draw(h, {0, 0});
        Draw(h, {100, 0});
    });
    CKyFrameStats stats;
    renderer->GetFrameStats(&stats);
    EXPECT_EQ(stats.unique, 1);
    EXPECT_EQ(stats.used, 2);
    EXPECT_EQ(stats.created, 1);
    EXPECT_EQ(stats.loaded, 1);
    EXPECT_EQ(stats.blits, 2);
    // Texels count every image drawn, so the two make 2048. Memory counts the texture once: 32
    // rows of 64 bytes.
    EXPECT_EQ(stats.texels, 2 * 32 * 32);
    EXPECT_EQ(stats.memory, 32 * 64);
    EXPECT_EQ(owner.writes, 1);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(journal->Calls("CreateDecompressor"), Blits{"CreateDecompressor 32x32 16 bits"});

    // Unchanged: no upload; changed: uploaded again into the same surface.
    Frame([&] { Draw(h, {0, 0}); });
    EXPECT_EQ(owner.writes, 1);
    // The surface stays as it is, so the frame below writes the pixels once more without a
    // CreateTextureSurface call.
    owner.changed = true;
    Frame([&] { Draw(h, {0, 0}); });
    EXPECT_EQ(owner.writes, 2);
    EXPECT_EQ(CallCount("CreateTextureSurface"), 0);
    EXPECT_EQ(callbacks, 2);
}

TEST_F(RendererTest, AStippleChangeUploadsOnlyAdditiveAndSubtractiveTextures) {
    Make();
    RiTexture opaque, half, add, sub, undrawn;
    // The last argument is the blend value: 255 opaque, 128 half, 300 additive and 400
    // subtractive. Only the last two depend on stippling.
    const CKyTextureHandle handles[] = {Texture(opaque, 8, 8, 255), Texture(half, 8, 8, 128),
                                        Texture(add, 8, 8, 300), Texture(sub, 8, 8, 400)};
    const CKyTextureHandle notDrawn = Texture(undrawn, 8, 8, 300);
    const auto drawAll = [&] {
        for (const CKyTextureHandle& h : handles)
            Draw(h, {0, 0});
    };
    Frame(drawAll);
    EXPECT_TRUE(renderer->SetStippleBlending(true));
    EXPECT_EQ(journal->Calls("SetStippleBlending"), Blits{"SetStippleBlending on"});
    // The same value again marks nothing.
    renderer->SetStippleBlending(true);
    // The owners report no change, so the uploads in this frame come from the stipple switch
    // alone.
    Frame(drawAll);
    EXPECT_EQ(opaque.writes, 1);
    EXPECT_EQ(half.writes, 1);
    EXPECT_EQ(add.writes, 2);
    EXPECT_EQ(sub.writes, 2);
    // A texture that was never drawn has no surface to refill, so the switch does not cause a
    // write for it.
    EXPECT_EQ(undrawn.writes, 0);
    EXPECT_EQ(journal->Calls("LoadTextureSurface"),
              (Blits{"LoadTextureSurface s3 (0,0,8,8) b300", "LoadTextureSurface s4 (0,0,8,8) b400"}));
    (void)notDrawn;
}

TEST_F(RendererTest, ABudgetEvictsTheTextureDrawnLongestAgo) {
    RecordingRasterizerOptions options;
    // Room for exactly three textures of 64 x 64 at 2 bytes a pixel, 8192 bytes each.
    options.videoMemoryBytes = 3 * 64 * 64 * 2;
    Make(options);
    RiTexture a, b, c, d;
    const CKyTextureHandle ha = Texture(a, 64, 64), hb = Texture(b, 64, 64), hc = Texture(c, 64, 64),
                           hd = Texture(d, 64, 64);
    Frame([&] { Draw(ha, {0, 0}); });
    Frame([&] { Draw(hb, {0, 0}); });
    Frame([&] { Draw(hc, {0, 0}); });
    // A was drawn longest ago, but it is drawn in this frame: B goes.
    Frame([&] {
        Draw(ha, {0, 0});
        Draw(hd, {0, 0});
    });
    // The first attempt finds the budget used up. Evicting B frees its 8192 bytes, and the second
    // attempt succeeds.
    EXPECT_EQ(journal->Calls("CreateTextureSurface"),
              (Blits{"CreateTextureSurface 64x64 hint 1 b255 video -> none",
                     "CreateTextureSurface 64x64 hint 1 b255 video -> s4"}));
    CKyTextureStats stats;
    renderer->GetTextureStats(&stats);
    EXPECT_EQ(stats.textures, 4);
    EXPECT_EQ(stats.surfaces, 3);
    EXPECT_EQ(stats.bytes, 3 * 8192);
    EXPECT_EQ(stats.videoBytes, 3 * 8192);

    // All four in one frame: B finds no texture to evict and lands outside the budget.
    Frame([&] {
        Draw(ha, {0, 0});
        Draw(hb, {0, 0});
        Draw(hc, {0, 0});
        Draw(hd, {0, 0});
    });
    // A, C and D are all needed by this frame, so none may go. The second attempt accepts any
    // memory and gets system memory, so the video total stays at three textures while the overall
    // total rises to four.
    EXPECT_EQ(journal->Calls("CreateTextureSurface"),
              (Blits{"CreateTextureSurface 64x64 hint 1 b255 video -> none",
                     "CreateTextureSurface 64x64 hint 1 b255 any -> s5 (system)"}));
    renderer->GetTextureStats(&stats);
    EXPECT_EQ(stats.surfaces, 4);
    EXPECT_EQ(stats.bytes, 4 * 8192);
    EXPECT_EQ(stats.videoBytes, 3 * 8192);
    EXPECT_EQ(journal->blits.size(), 4u);

    // Everything released: the next frame makes the largest textures first.
    RiTexture small;
    const CKyTextureHandle hs = Texture(small, 8, 8);
    // Drops the surfaces but keeps the textures registered: the handles are drawn again below and
    // get new surfaces.
    renderer->ReleaseAllSurfaces();
    EXPECT_EQ(CallCount("EvictTextures"), 1);
    renderer->GetTextureStats(&stats);
    EXPECT_EQ(stats.surfaces, 0);
    Frame([&] {
        // The small texture is drawn first but created second. Creation thus waits until the draws
        // are collected and goes by size, not by drawing order.
        Draw(hs, {0, 0});
        Draw(ha, {0, 0});
    });
    EXPECT_EQ(journal->Calls("CreateTextureSurface"),
              (Blits{"CreateTextureSurface 64x64 hint 1 b255 video -> s6",
                     "CreateTextureSurface 8x8 hint 1 b255 video -> s7"}));
}

TEST_F(RendererTest, Palettes) {
    Make();
    uint8_t grey[1024], red[1024], got[1024];
    for (int i = 0; i < 1024; ++i) {
        // Four bytes make one entry, so 1024 bytes hold 256 entries; here each entry repeats its
        // own number.
        grey[i] = static_cast<uint8_t>(i / 4);
        red[i] = i % 4 == 0 ? 0xFF : 0;
    }
    // Id 0 asks for a new id. These count down from -1, and the same data added again still gets
    // an id of its own.
    EXPECT_EQ(renderer->AddPalette(0, grey), -1);
    EXPECT_EQ(renderer->AddPalette(0, grey), -2);
    EXPECT_EQ(renderer->AddPalette(0, red), -3);
    // A present id keeps its palette.
    EXPECT_EQ(renderer->AddPalette(-3, grey), -3);
    ASSERT_TRUE(renderer->GetPalette(-3, got));
    EXPECT_EQ(std::vector<uint8_t>(got, got + 1024), std::vector<uint8_t>(red, red + 1024));
    EXPECT_FALSE(renderer->GetPalette(9, got));

    RiTexture owner;
    const CKyPoint size(16, 16);
    CKyTextureHandle h = renderer->CreatePaletteTexture(&owner, &size, -1, 0, 255);
    ASSERT_FALSE(h.IsEmpty());
    // Refused while the texture made above uses the palette; the same call succeeds at the end of
    // the test, after the texture is released.
    EXPECT_FALSE(renderer->RemovePalette(-1));
    EXPECT_FALSE(renderer->RemovePalette(0));
    EXPECT_FALSE(renderer->RemovePalette(9));
    EXPECT_TRUE(renderer->RemovePalette(-2));
    EXPECT_FALSE(renderer->GetPalette(-2, got));

    // The palette's display object is made once, at the first upload.
    Frame([&] { Draw(h, {0, 0}); });
    EXPECT_EQ(journal->Calls("CreatePalette"), Blits{"CreatePalette"});
    EXPECT_EQ(journal->Calls("CreateDecompressor"), Blits{"CreateDecompressor 16x16 8 bits palette"});
    owner.changed = true;
    Frame([&] {
        Draw(h, {0, 0});
        // Inside a frame the palette list is closed: adding returns 0, the id no palette has, and
        // even the unused palette -3 cannot be removed.
        EXPECT_EQ(renderer->AddPalette(0, grey), 0);
        EXPECT_FALSE(renderer->RemovePalette(-3));
    });
    EXPECT_EQ(journal->Calls("CreatePalette"), Blits{});
    // The decompressor is made again for this upload, whereas the palette object from the first
    // one is kept.
    EXPECT_EQ(journal->Calls("CreateDecompressor"), Blits{"CreateDecompressor 16x16 8 bits palette"});
    renderer->ReleaseTexture(h);
    EXPECT_TRUE(renderer->RemovePalette(-1));
}

TEST_F(RendererTest, VirtualScreens) {
    RecordingRasterizerOptions options;
    options.virtualScreen = true;
    Make(options);
    RiTexture owner;
    const CKyTextureHandle h = Texture(owner, 64, 64);
    const CKyRect inner(100, 100, 200, 150);
    const CKyPoint offset(5, 6);
    renderer->EndVirtualScreen(); // nothing open, outside a frame: the device's own
    Frame([&] {
        renderer->EndVirtualScreen(); // nothing open: nothing recorded
        renderer->BeginVirtualScreen(&inner, &offset);
        // The virtual screen is the clip now; the occluder is not consulted inside it.
        const CKyRect occluder(0, 0, 800, 600);
        renderer->PushOccluder(&occluder);
        // The image covers (90,120) to (154,184). Cut to the virtual screen it becomes (100,120)
        // to (154,150), which is 54 x 30 read from column 10. The offset goes to the device and
        // does not move the blit.
        Draw(h, {90, 120});
        renderer->PopOccluder();
        renderer->EndVirtualScreen();
    });
    // Surfaces are created and loaded before the first recorded item is replayed, so no upload
    // falls between the begin and the end of a virtual screen.
    EXPECT_EQ(journal->calls,
              (Blits{"BeginFrame", "GetMaxTextureSize", "CreateTextureSurface 64x64 hint 1 b255 video -> s1",
                     "CreateDecompressor 64x64 16 bits", "LoadTextureSurface s1 (0,0,64,64) b255",
                     "BeginVirtualScreen (100,100,200,150) (5,6)",
                     "BlitTexture s1 (10,0)->(100,120) 54x30 b255", "EndVirtualScreen", "EndFrame"}));

    // A begin that finds no room for itself and its end is neither recorded nor pushed.
    const Blits blits = Frame([&] {
        for (int i = 0; i < CDisplayBatch::kCapacity - 1; ++i)
            Draw(h, {0, 0});
        // 3071 draws leave one free record, while a begin needs two. The next draw takes the last
        // record; had the begin been pushed, its clip would have hidden that draw and the count
        // would stop at 3071.
        renderer->BeginVirtualScreen(&inner, &offset);
        Draw(h, {0, 0});
        renderer->EndVirtualScreen();
    });
    EXPECT_EQ(blits.size(), 3072u);
    EXPECT_EQ(CallCount("BeginVirtualScreen"), 0);
    EXPECT_EQ(CallCount("EndVirtualScreen"), 0);

    // On a device without virtual screens nothing reaches it.
    Drop();
    Make();
    renderer->BeginVirtualScreen(&inner, &offset);
    Frame([&] { renderer->BeginVirtualScreen(&inner, &offset); });
    EXPECT_EQ(CallCount("BeginVirtualScreen"), 0);
}

// Keeps what a texture dump delivers.
class RiDump : public IKyTextureDump {
public:
    void Begin() override { events.push_back("begin"); }
    void End() override { events.push_back("end"); }
    void Chunk(const void* pixels, const CKyPoint& size, int32_t pitch, int32_t bits, bool local) override {
        // Copies the first two bytes out rather than casting, so the buffer needs no particular
        // alignment. That one pixel is enough to tell the tiles apart.
        uint16_t first;
        std::memcpy(&first, pixels, 2);
        events.push_back(std::to_string(size.x) + "x" + std::to_string(size.y) + " pitch " +
                         std::to_string(pitch) + " " + std::to_string(bits) + (local ? " video" : " system") +
                         " first " + std::to_string(first));
    }
    std::vector<std::string> events;
};

TEST_F(RendererTest, RefreshAndDump) {
    RecordingRasterizerOptions options;
    // Splits the 40-wide texture into tiles of 32 and 8 columns.
    options.maxTexture = CKyPoint(32, 32);
    Make(options);
    RiTexture owner(7);
    const CKyTextureHandle h = Texture(owner, 40, 8);
    // A refresh makes the surfaces and uploads without a frame, the callback left out.
    int callbacks = 0;
    renderer->SetUploadCallback(MakeFunctorFn<CBFunctorDispatch0>([&] { ++callbacks; }));
    renderer->RefreshTexture(h);
    EXPECT_EQ(owner.writes, 1);
    renderer->RefreshTexture(h); // unchanged
    EXPECT_EQ(owner.writes, 1);
    EXPECT_EQ(callbacks, 0);
    RiDump dump;
    // Only notes the wish. The next frame delivers it, even without draws, and the frame after
    // that adds no events, so one request gives one dump.
    renderer->RequestTextureDump(&dump);
    Frame(nullptr);
    // The pitches are 32 * 2 and 8 * 2 bytes. The first pixels are 7 + 0 and 7 + 32.
    EXPECT_EQ(dump.events,
              (Blits{"begin", "32x8 pitch 64 16 video first 7", "8x8 pitch 16 16 video first 39", "end"}));
    Frame(nullptr);
    EXPECT_EQ(dump.events.size(), 4u);
}

TEST_F(RendererTest, FrameStatsKeepTheLargestSinceTheReset) {
    Make();
    RiTexture a, b;
    const CKyTextureHandle ha = Texture(a, 16, 16), hb = Texture(b, 8, 8);
    Frame([&] {
        Draw(ha, {0, 0});
        Draw(hb, {0, 0});
        Draw(hb, {10, 0});
    });
    // Clears the larger numbers of the first frame, which would otherwise hide those of the next.
    renderer->ResetFrameStats();
    Frame([&] { Draw(hb, {0, 0}); });
    CKyFrameStats s;
    renderer->GetFrameStats(&s);
    const auto text = [](const CKyFrameStats& f) {
        return std::to_string(f.unique) + " " + std::to_string(f.used) + " " + std::to_string(f.created) +
               " " + std::to_string(f.loaded) + " " + std::to_string(f.texels) + " " +
               std::to_string(f.pixels) + " " + std::to_string(f.memory) + " " + std::to_string(f.blits);
    };
    // One 8 x 8 image: 64 texels, 64 pixels and 64 * 2 = 128 bytes. Nothing is created or loaded,
    // since the surface remains from the first frame.
    EXPECT_EQ(text(s), "1 1 0 0 64 64 128 1");
    a.changed = true;
    Frame([&] {
        Draw(ha, {0, 0});
        Draw(ha, {20, 0});
    });
    Frame([&] { Draw(hb, {0, 0}); });
    renderer->GetFrameStats(&s);
    // Seven values are the largest since the reset and come from the frame with two 16 x 16
    // images, 2 * 256 = 512 texels. The blit count belongs to the last frame alone, hence 1 and
    // not 2.
    EXPECT_EQ(text(s), "1 2 0 1 512 512 512 1");
    renderer->ResetFrameStats();
    renderer->GetFrameStats(&s);
    // The reset leaves the blit count of the last frame in place.
    EXPECT_EQ(text(s), "0 0 0 0 0 0 0 1");
}

TEST_F(RendererTest, CopyScreen) {
    Make();
    RiTexture owner(0x7C00);
    const CKyTextureHandle h = Texture(owner, 8, 8);
    // Four pixels of three bytes in two rows. The fill value shows whether a refused copy touched
    // the buffer.
    std::vector<uint8_t> rgb(4 * 3 * 2, 0xAB);
    const CKyRect rect(0, 0, 4, 2);
    Frame([&] {
        Draw(h, {2, 1});
        EXPECT_FALSE(renderer->CopyScreen(rgb.data(), 12, &rect));
    });
    EXPECT_EQ(rgb[0], 0xAB);
    // One column wider than the screen. The refusal must come before any write, because the buffer
    // has no room for such a picture.
    const CKyRect outside(0, 0, 801, 2);
    EXPECT_FALSE(renderer->CopyScreen(rgb.data(), 12 * 801, &outside));
    // A row of four pixels needs 12 bytes, so a pitch of 11 is refused.
    EXPECT_FALSE(renderer->CopyScreen(rgb.data(), 11, &rect));
    ASSERT_TRUE(renderer->CopyScreen(rgb.data(), 12, &rect));
    // Row 1 holds the texture from x 2 on; row 0 is black.
    EXPECT_EQ(rgb[0], 0);
    // Byte 12 + 6 is pixel 2 of row 1, the texture's first column. Joining the three bytes keeps
    // the check free of their order.
    EXPECT_NE(rgb[12 + 6] | rgb[12 + 7] | rgb[12 + 8], 0);
    EXPECT_EQ(rgb[12 + 0] | rgb[12 + 1] | rgb[12 + 2], 0);
}

// A capture the display itself fails is a failed copy, so no caller saves a blank picture.
TEST_F(RendererTest, CopyScreenFailsWithTheDisplaysCapture) {
    RecordingRasterizerOptions options;
    options.captureWorks = false;
    Make(options);
    std::vector<uint8_t> rgb(4 * 3 * 2, 0xAB);
    const CKyRect rect(0, 0, 4, 2);
    // The rectangle and pitch are those that succeed in the test above, so the failure can only
    // come from the capture.
    EXPECT_FALSE(renderer->CopyScreen(rgb.data(), 12, &rect));
}

TEST_F(RendererTest, SetMode) {
    RecordingRasterizerOptions options;
    options.fullScreen = true;
    // The height comes before the width.
    options.modes = {{600, 800, 16}, {768, 1024, 16}};
    Make(options);
    RiTexture owner;
    const CKyTextureHandle h = Texture(owner, 16, 16);
    Frame([&] { Draw(h, {0, 0}); });
    const CDisplayMode unknown{480, 640, 16}, big{768, 1024, 16};
    EXPECT_FALSE(renderer->SetMode(&unknown));
    renderer->BeginFrame();
    EXPECT_FALSE(renderer->SetMode(&big));
    renderer->EndFrame();

    // A refusal leaves a renderer that draws over the old rectangle, its surfaces made anew.
    journal->device->SetAcceptSetMode(false);
    EXPECT_FALSE(renderer->SetMode(&big));
    // The surface is s2 and the owner has been written twice, although it reports no change: the
    // old surface was given up before the device refused. At x 790, 10 of the 16 columns fit.
    EXPECT_EQ(Frame([&] { Draw(h, {790, 0}); }), Blits{"s2 (0,0)->(790,0) 10x16 b255"});
    EXPECT_EQ(owner.writes, 2);
    journal->device->SetAcceptSetMode(true);
    EXPECT_TRUE(renderer->SetMode(&big));
    // The window's client area did not change here, so the batch still covers 800 x 600.
    EXPECT_EQ(Frame([&] { Draw(h, {790, 0}); }), Blits{"s3 (0,0)->(790,0) 10x16 b255"});
}

TEST_F(RendererTest, AnimationListsDoNotChangeInsideAFrame) {
    Make();
    struct Counter : IKyAnimation {
        void Update() override { ++updates; }
        int updates = 0;
    } counter;
    EXPECT_FALSE(renderer->AddAnimation(nullptr));
    renderer->BeginFrame();
    EXPECT_TRUE(renderer->AddAnimation(&counter));
    // Inside a frame even a null gets true, so that answer does not tell whether anything was
    // added.
    EXPECT_TRUE(renderer->AddAnimation2(nullptr));
    renderer->EndFrame();
    // Outside a frame, adding the same animation twice is reported as a success both times.
    EXPECT_TRUE(renderer->AddAnimation(&counter));
    EXPECT_TRUE(renderer->AddAnimation(&counter));
    renderer->BeginFrame();
    renderer->RemoveAnimation(&counter);
    renderer->EndFrame();
    // Still there (the frame refused the removal): removing it outside a frame works.
    renderer->RemoveAnimation(&counter);
    renderer->RemoveAnimation(&counter);
}

TEST_F(RendererTest, NoFramesOnceTheMainWindowIsGone) {
    Make();
    RiTexture owner;
    const CKyTextureHandle h = Texture(owner, 16, 16);
    Frame([&] { Draw(h, {0, 0}); });
    ASSERT_NE(journal->device, nullptr);
    // Destroying the window takes the device with it, while the manager, the renderer and the
    // texture handle live on and must still accept calls.
    kernel->GetWindow()->Destroy();
    EXPECT_EQ(journal->device, nullptr);
    EXPECT_EQ(journal->destroyed, 1);
    EXPECT_FALSE(renderer->CanDraw());
    EXPECT_FALSE(pm->OnIdle());
    // Neither PresentFrame nor a begin and end pair may advance this number without a device.
    const int frame = renderer->GetFrameNumber();
    pm->PresentFrame();
    renderer->BeginFrame();
    Draw(h, {0, 0});
    renderer->EndFrame();
    EXPECT_EQ(renderer->GetFrameNumber(), frame);
    std::vector<uint8_t> rgb(64);
    const CKyRect rect(0, 0, 2, 2);
    EXPECT_FALSE(renderer->CopyScreen(rgb.data(), 6, &rect));
    // Both calls normally work on surfaces; here they must cope without a device. The texture
    // stays registered afterwards, with no surface.
    renderer->RefreshTexture(h);
    renderer->ReleaseAllSurfaces();
    CKyTextureStats stats;
    renderer->GetTextureStats(&stats);
    EXPECT_EQ(stats.surfaces, 0);
    EXPECT_EQ(stats.textures, 1);
}

TEST_F(RendererTest, CreationPassesTheValuesOnAndMayFail) {
    auto factory = std::make_unique<RecordingRasterizerFactory>();
    factory->refuse = true;
    // Taken before the factory is moved away, and still readable after the creation has failed.
    const std::shared_ptr<RasterizerJournal> j = factory->Journal();
    CRendererCreateInfo info;
    const CDisplayMode mode{600, 800, 16};
    info.mode = &mode;
    info.optionB = true;
    info.optionD = true;
    EXPECT_FALSE(CreatePresentationManager(&log, std::move(factory), manager, info));
    EXPECT_TRUE(GetPresentationManager().empty());
    // The mode {600, 800, 16} is logged with its width first. The letters B and D are the two
    // options set above; after the failure no manager is left behind.
    EXPECT_EQ(j->calls, Blits{"CreateRasterizer 800x600x16 B D -> none"});
    Make();
    // A second manager is refused while one exists, and the first stays in place.
    EXPECT_FALSE(
        CreatePresentationManager(&log, std::make_unique<RecordingRasterizerFactory>(), manager, info));
    EXPECT_EQ(GetPresentationManager().get(), pm.get());
    // The renderer is its own display, texturer and animator. Each cast picks the matching base,
    // whose address may differ from that of the whole object.
    EXPECT_EQ(pm->GetDisplay(), static_cast<IKyDisplay2*>(renderer));
    EXPECT_EQ(pm->GetTexturer(), static_cast<IKyTexturer2*>(renderer));
    EXPECT_EQ(pm->GetAnimator(), static_cast<IKyAnimator2*>(renderer));
    CKyPoint screen;
    EXPECT_EQ(*renderer->GetScreenSize(&screen), CKyPoint(800, 600));
}

} // namespace
