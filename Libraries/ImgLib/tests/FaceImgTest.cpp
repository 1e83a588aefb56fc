/*
 * Checks which picture a unit or lord face takes and what it draws. A test packs small pictures
 * under record names, opens the library, makes a face and reads the 16-bit pixels that the face
 * writes into the test renderer's texture, to compare them with values worked out here. Pictures
 * and masks pass through two caches reached by global functions, so the fixture empties both
 * around each test. The texture id has to be fetched right after a face is made, because
 * LastTexture gives only the newest one.
 */
#include "ImgLib/Images/FaceImg/CFaceImg.h"

#include "Display2/CColorConversion.h"
#include "Display2/IKyTexture.h"
#include "GameIconsFixture.h"
#include "GlobalData/CUnitGenerator.h"
#include "ImgLib/CImageLibrary.h"
#include "TestSupport/KyDisplayTestSupport/KyGoldenImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace imglibtest;
using kytest::Id;

// Turns each row round on its own: 1 2 3 4 becomes 4 3 2 1. The pixel count must be a multiple of
// the width, or the last reverse would run past the end.
std::vector<uint16_t> FaceTestMirror(std::vector<uint16_t> pixels, int width) {
    for (size_t row = 0; row < pixels.size(); row += width)
        std::reverse(pixels.begin() + row, pixels.begin() + row + width);
    return pixels;
}

// The top-left w x h corner of a texture's pixels (textures are at least 8 a side).
std::vector<uint16_t> FaceTestCorner(const std::vector<uint16_t>& texture, int textureWidth, int w, int h) {
    // The result drops the texture's padding. In a texture 8 wide, pixel (1, 2) of a 4 x 4 face is
    // read at 2 * 8 + 1 = 17 and lands at 2 * 4 + 1 = 9.
    std::vector<uint16_t> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.push_back(texture[static_cast<size_t>(y) * textureWidth + x]);
    return out;
}

class FaceImgTest : public GameIconsTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(GameIconsTest::SetUp());
        GetFacePortraitCache().Purge();
        GetFaceMaskCache().Purge();
    }
    void TearDown() override {
        GetFacePortraitCache().Purge();
        GetFaceMaskCache().Purge();
        GameIconsTest::TearDown();
    }

    // The texture the renderer made for the face last, and the face's pixels as it writes them now.
    uint32_t LastTexture() { return Renderer().textures.empty() ? 0 : Renderer().textures.rbegin()->first; }
    // Reading the pixels also settles a pending redraw, which the redraw test relies on. The []
    // lookup adds an entry for an unknown id, so pass one that the renderer has made.
    std::vector<uint16_t> FacePixels(uint32_t texture, int w, int h) {
        return FaceTestCorner(Pixels(texture), Renderer().textures[texture].size.x, w, h);
    }
    IKyTexture* Owner(uint32_t texture) { return Renderer().textures[texture].owner; }
};

TEST_F(FaceImgTest, EveryEffectCodeTintsFillsAndMirrorsTheFourByFourPortrait) {
    // G000UU0020's plain face; the unit without a base unit shows its own.
    WriteRecordPack("Faces.ff", {{"G000UU0020FACE.PNG", PalettePng(4, 4)}});
    OpenLibrary();
    // The second argument picks the record: false takes the FACE picture, true the FACEB one.
    std::unique_ptr<CFaceImg::IFaceImg> face(GetUnitFaceImage(Id("G000UU0020"), false));
    ASSERT_TRUE(face);
    CKyPoint size;
    EXPECT_EQ(*face->GetSize(&size), CKyPoint(4, 4));
    const uint32_t texture = LastTexture();
    ASSERT_NE(texture, 0u);
    EXPECT_EQ(face->GetEffect(), 1);
    // Read while the face still has its first effect, 1, which leaves the picture as it is, so
    // every expected value below starts from these pixels.
    const std::vector<uint16_t> plain = FacePixels(texture, 4, 4);

    // Codes with the same result share a row. A tint has red in its low byte, so 0x0000FF is red
    // and 0xFF0000 is blue. Alpha is the weight of the tint out of 255: 128 is about half, and 255
    // replaces the picture.
    struct Case {
        std::vector<int32_t> codes;
        std::optional<uint32_t> tint;
        bool fill;
        uint32_t alpha;
    };
    // The codes 0 to 27 appear once each; -1 and 1000 lie outside that range and must act as no
    // effect.
    const Case cases[] = {
        {{0, 22, 23}, std::nullopt, true, 128},
        {{1, 4, 9, 12, 15, 21, 27, -1, 1000}, std::nullopt, false, 128},
        {{2}, 0x0000FF, false, 128},
        {{3}, 0x00FFFF, false, 128},
        {{5, 18, 19}, 0xFF0000, false, 128},
        {{6}, 0x00FF00, false, 128},
        {{7, 8}, 0x808080, true, 128},
        {{10, 13}, 0x000000, false, 128}, // 10 without its mask: the picture has none here
        {{11}, 0x40FFFF, false, 128},
        {{14, 20}, 0xFF00FF, false, 128},
        {{16}, 0x008080, true, 128},
        {{17}, 0x800000, true, 128},
        {{24, 25, 26}, 0x000000, false, 255},
    };
    // One face goes through every combination, so a setting left over from the step before would
    // show as a wrong pixel. Percent also varies for codes without a fill, where it must change
    // nothing.
    for (const Case& c : cases)
        for (int32_t code : c.codes)
            for (int32_t percent : {100, 50, 0})
                for (bool mirrored : {false, true}) {
                    face->SetEffect(code);
                    face->SetPercent(percent);
                    face->SetUnmirrored(!mirrored);
                    std::vector<uint16_t> expected = mirrored ? FaceTestMirror(plain, 4) : plain;
                    // The first row to get the red fill: 4 * 50 / 100 = 2, so rows 2 and 3 are
                    // reddened at 50 percent, all four at 0 and none at 100. A code without a fill
                    // gets 4, which is past the last row.
                    const int fillFrom = c.fill ? 4 * percent / 100 : 4;
                    for (size_t i = 0; i < expected.size(); ++i) {
                        // The tint must come before the red, because the mixes do not commute: in
                        // a filled row, code 7 leaves about a quarter picture, a quarter grey and
                        // half red.
                        if (c.tint) expected[i] = MixRgb565(expected[i], *c.tint, c.alpha);
                        if (static_cast<int>(i / 4) >= fillFrom)
                            expected[i] = MixRgb565(expected[i], 0x0000FF, 128);
                    }
                    EXPECT_EQ(kytest::HexRows16(FacePixels(texture, 4, 4), 4), kytest::HexRows16(expected, 4))
                        << "code " << code << " percent " << percent << (mirrored ? " mirrored" : "");
                }

    // Two pixels by hand, so that the reference mix above cannot drift with the code: palette entry 0
    // (0, 255, 0) is 0x07E0; half red gives (128, 127, 0), and the silhouette is black.
    face->SetUnmirrored(true);
    face->SetPercent(100);
    face->SetEffect(2);
    EXPECT_EQ(plain[0], 0x07E0);
    // In 5, 6 and 5 bits, 128 >> 3 = 16 gives 0x8000 and 127 >> 2 = 31 gives 0x03E0, together
    // 0x83E0.
    EXPECT_EQ(FacePixels(texture, 4, 4)[0], 0x83E0);
    face->SetEffect(25);
    EXPECT_EQ(FacePixels(texture, 4, 4), std::vector<uint16_t>(16, 0));
}

TEST_F(FaceImgTest, FillOfAnEightyFiveRowFaceStartsAtRowFortyTwoAtHalf) {
    WriteRecordPack("Faces.ff", {{"G000UU0020FACE.PNG", PalettePng(2, 85, 0, 3)}});
    OpenLibrary();
    std::unique_ptr<CFaceImg::IFaceImg> face(GetUnitFaceImage(Id("G000UU0020"), false));
    const uint32_t texture = LastTexture();
    // Other rows are compared with this one pixel, so the rows tested must share its colour before
    // the fill.
    const uint16_t plain = FacePixels(texture, 2, 85)[0];
    face->SetEffect(0);
    face->SetPercent(50);
    const std::vector<uint16_t> pixels = FacePixels(texture, 2, 85);
    // 85 * 50 / 100 is 42 in whole numbers, so rows 0 to 41 stay plain and rows 42 to 84 turn red.
    // Each range is tested at both ends.
    for (int row : {0, 41})
        EXPECT_EQ(pixels[row * 2], plain) << row;
    for (int row : {42, 84})
        EXPECT_EQ(pixels[row * 2], MixRgb565(plain, 0x0000FF, 128)) << row;
    // Percents outside 0..100 are held at the ends.
    face->SetPercent(-20);
    // -20 counts as 0, which fills even row 0; 250 below counts as 100, which leaves even the last
    // row plain.
    EXPECT_EQ(FacePixels(texture, 2, 85)[0], MixRgb565(plain, 0x0000FF, 128));
    face->SetPercent(250);
    EXPECT_EQ(FacePixels(texture, 2, 85)[84 * 2], plain);
}

TEST_F(FaceImgTest, CodeTenMasksAnUnkeyedFaceAndDarkensAKeyedOneLeavingItsKeyTransparent) {
    // A small face is 70 wide and takes the small mask; other faces take the large one. The masks'
    // own pixels are read through faces of the same pictures (G000UU0021 and G000UU0022).
    WriteRecordPack("Faces.ff", {{"G000UU0020FACE.PNG", PalettePng(4, 4)},
                                 {"G000UU0020FACEB.PNG", PalettePng(4, 4)},
                                 {"G000UU0020FACES.PNG", PalettePng(70, 2)},
                                 {"G000UU0021FACE.PNG", PalettePng(4, 4, 2)},
                                 {"G000UU0022FACE.PNG", PalettePng(70, 2, 3)},
                                 {"MASKDEADL.PNG", PalettePng(4, 4, 2)},
                                 {"MASKDEADS.PNG", PalettePng(70, 2, 3)}});
    OpenLibrary();
    // The key colour of the keyed face. Its pixels must come through unchanged, since a mix with
    // black would turn them into an ordinary visible colour.
    const uint16_t magenta = CColorConversion::Get(CColorConversion::RGB565).PackRGB(255, 0, 255);
    const auto plainPixels = [this](CFaceImg::IFaceImg* face, int w, int h) {
        // Owns the face for this call only. The pixels are copied out before the face goes,
        // because its texture is released with it.
        std::unique_ptr<CFaceImg::IFaceImg> owned(face);
        return FacePixels(LastTexture(), w, h);
    };
    const std::vector<uint16_t> largeMask = plainPixels(GetUnitFaceImage(Id("G000UU0021"), false), 4, 4);
    const std::vector<uint16_t> smallMask = plainPixels(GetUnitFaceImage(Id("G000UU0022"), false), 70, 2);

    struct Case {
        const char* what;
        // A maker instead of a face, because each run needs a new one that starts unmirrored and
        // with effect 1.
        std::function<CFaceImg::IFaceImg*()> make;
        int w, h;
        const char* mask; // null: 50 % black instead
        const std::vector<uint16_t>* maskPixels;
    };
    const Case cases[] = {
        {"large unkeyed", [] { return GetUnitFaceImage(Id("G000UU0020"), false); }, 4, 4, "MASKDEADL.PNG",
         &largeMask},
        {"small", [] { return GetUnitSmallFaceImage(Id("G000UU0020")); }, 70, 2, "MASKDEADS.PNG", &smallMask},
        {"keyed", [] { return GetUnitFaceImage(Id("G000UU0020"), true); }, 4, 4, nullptr, nullptr},
    };
    for (const Case& c : cases)
        for (bool mirrored : {false, true}) {
            std::unique_ptr<CFaceImg::IFaceImg> face(c.make());
            const uint32_t texture = LastTexture();
            const std::vector<uint16_t> plain = FacePixels(texture, c.w, c.h);
            face->SetUnmirrored(!mirrored);
            face->SetEffect(10);
            std::vector<uint16_t> expected = plain;
            for (size_t i = 0; i < expected.size(); ++i) {
                if (!c.mask) {
                    if (plain[i] != magenta) expected[i] = MixRgb565(plain[i], 0x000000, 128);
                    continue;
                }
                // Each mask pixel is the tint for the face pixel at the same place, mixed in at
                // half. It is repacked with red in the low byte, the order used for the tints
                // above.
                uint8_t r = 0, g = 0, b = 0;
                CColorConversion::Get(CColorConversion::RGB565).UnpackRGB((*c.maskPixels)[i], r, g, b);
                expected[i] = MixRgb565(plain[i], r | g << 8 | b << 16, 128);
            }
            // Mirrored after the mix, so the mask has to turn together with the face.
            if (mirrored) expected = FaceTestMirror(expected, c.w);
            EXPECT_EQ(kytest::HexRows16(FacePixels(texture, c.w, c.h), c.w), kytest::HexRows16(expected, c.w))
                << c.what << (mirrored ? " mirrored" : "");
            // The mask is held only while the face is drawn.
            if (c.mask) {
                // 0 means that the mask is still cached but unused; a name that is not held gives
                // -1.
                EXPECT_EQ(GetFaceMaskCache().GetUseCount(c.mask), 0) << c.what;
            }
        }
    // The keyed face never asked for a mask.
    EXPECT_EQ(GetFaceMaskCache().GetNames(), (std::vector<std::string>{"MASKDEADL.PNG", "MASKDEADS.PNG"}));
}

TEST_F(FaceImgTest, OnlyARealChangeOfEffectPercentOrFacingAsksForARedraw) {
    WriteRecordPack("Faces.ff", {{"G000UU0020FACE.PNG", PalettePng(4, 4)}});
    OpenLibrary();
    std::unique_ptr<CFaceImg::IFaceImg> face(GetUnitFaceImage(Id("G000UU0020"), false));
    const uint32_t texture = LastTexture();
    IKyTexture* owner = Owner(texture);
    ASSERT_TRUE(owner);
    EXPECT_TRUE(owner->NeedsUpload()); // a new face is drawn once
    // The three lists run in step: entry 0 is the effect, 1 the percent, 2 the facing. These calls
    // repeat what a new face starts with. SetEffect returns the code set before the call.
    const std::function<void()> unchanged[] = {
        [&] { EXPECT_EQ(face->SetEffect(1), 1); },
        [&] { face->SetPercent(100); },
        [&] { face->SetUnmirrored(true); },
    };
    const std::function<void()> changes[] = {
        [&] { EXPECT_EQ(face->SetEffect(7), 1); },
        [&] { face->SetPercent(30); },
        [&] { face->SetUnmirrored(false); },
    };
    const std::function<void()> again[] = {
        [&] { EXPECT_EQ(face->SetEffect(7), 7); },
        [&] { face->SetPercent(30); },
        [&] { face->SetUnmirrored(false); },
    };
    // Writes the new face once; otherwise its first draw would still be pending and the first
    // unchanged check would fail.
    Pixels(texture);
    for (size_t i = 0; i < 3; ++i) {
        unchanged[i]();
        EXPECT_FALSE(owner->NeedsUpload()) << "unchanged " << i;
        changes[i]();
        EXPECT_TRUE(owner->NeedsUpload()) << "change " << i;
        Pixels(texture);
        EXPECT_FALSE(owner->NeedsUpload()) << "written " << i;
        again[i]();
        EXPECT_FALSE(owner->NeedsUpload()) << "again " << i;
    }
    EXPECT_EQ(face->GetEffect(), 7);
    // Destroying the face hands its texture back.
    face.reset();
    EXPECT_EQ(Renderer().released, std::vector<uint32_t>{texture});
}

TEST_F(FaceImgTest, TheFifteenthPortraitEvictsTheOldestUnusedOneAndAFullCacheGrowsAndShrinksBack) {
    // Fifteen unit types with a face each: G000UU0101 ... G000UU0115.
    Records records;
    std::vector<std::string> ids;
    for (int i = 1; i <= 15; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "G000UU01%02d", i);
        ids.push_back(id);
        records.push_back({ids.back() + "FACE.PNG", PalettePng(2, 2, i)});
    }
    WriteRecordPack("Faces.ff", records);
    OpenLibrary();
    CFacePictureCache& cache = GetFacePortraitCache();
    // The steps below count on 14 places, so any other capacity stops the test here.
    ASSERT_EQ(cache.GetCapacity(), 14u);
    const auto name = [&](int i) { return ids[i - 1] + "FACE.PNG"; };

    // Fourteen faces made and dropped: their pictures stay, unused; the second is taken again.
    for (int i = 1; i <= 14; ++i)
        delete GetUnitFaceImage(Id(ids[i - 1]), false);
    // A picture in use cannot be evicted. Taking it again does not move it: it heads the list once
    // the first is gone, so the list keeps the order of loading and not of last use.
    std::unique_ptr<CFaceImg::IFaceImg> second(GetUnitFaceImage(Id(ids[1]), false));
    EXPECT_EQ(cache.GetNames().size(), 14u);
    EXPECT_EQ(cache.GetUseCount(name(2).c_str()), 1);
    // The fifteenth evicts the oldest unused picture, the first.
    std::unique_ptr<CFaceImg::IFaceImg> fifteenth(GetUnitFaceImage(Id(ids[14]), false));
    std::vector<std::string> held = cache.GetNames();
    ASSERT_EQ(held.size(), 14u);
    EXPECT_EQ(held.front(), name(2));
    EXPECT_EQ(held.back(), name(15));

    // All fourteen in use: one more grows the cache, and it shrinks back as faces go.
    std::vector<std::unique_ptr<CFaceImg::IFaceImg>> inUse;
    for (int i = 3; i <= 14; ++i)
        inUse.emplace_back(GetUnitFaceImage(Id(ids[i - 1]), false));
    // Pictures 2 to 15 are all in use now, twelve through inUse plus second and fifteenth, so none
    // can make room and the cache goes to 15. The first was evicted earlier, so it is loaded again
    // and joins the back.
    std::unique_ptr<CFaceImg::IFaceImg> first(GetUnitFaceImage(Id(ids[0]), false));
    EXPECT_EQ(cache.GetNames().size(), 15u);
    EXPECT_EQ(cache.GetNames().back(), name(1));
    inUse.front().reset(); // the third goes at once
    EXPECT_EQ(cache.GetNames().size(), 14u);
    // With 15 held and room for 14, a picture is dropped as soon as its last face goes.
    EXPECT_EQ(cache.GetUseCount(name(3).c_str()), -1);
    inUse.back().reset(); // at capacity an unused picture stays
    EXPECT_EQ(cache.GetNames().size(), 14u);
    EXPECT_EQ(cache.GetUseCount(name(14).c_str()), 0);

    // Two faces of one portrait share its picture.
    std::unique_ptr<CFaceImg::IFaceImg> again(GetUnitFaceImage(Id(ids[1]), false));
    EXPECT_EQ(cache.GetUseCount(name(2).c_str()), 2);
}

TEST_F(FaceImgTest, TheFaceOfAGeneratedOrDerivedTypeAndTheFallbacks) {
    // G000UU0011 names G000UU0010 as its base unit; G000UU0020 has none.
    const Bytes large = PalettePng(6, 5), small = PalettePng(70, 3), lord = PalettePng(5, 6);
    WriteRecordPack("Faces.ff", {{"G000UU0010FACE.PNG", PalettePng(3, 4)},
                                 {"G000UU0010FACEB.PNG", large},
                                 {"G000UU0020FACE.PNG", PalettePng(4, 3)},
                                 {"G000UU0020FACES.PNG", small},
                                 {"G000000000FACES.PNG", PalettePng(70, 4)},
                                 {"G000RR0001LORD2.PNG", lord},
                                 {"G000UU0030FACE.PNG", Bytes{1, 2, 3, 4}},
                                 {"G000UU0031FACE.PNG", GreyPng(4, 4)}});
    OpenLibrary();
    const IUnitGenerator* generator = GlobalDataGet()->GetUnitGenerator();
    ASSERT_TRUE(generator);
    const CNorvastID generated = generator->GetGeneratedUnitId(Id("G000UU0011"), generator->GetMaxLevel());
    // An ordinary id here would let the generated cases pass without testing a generated type.
    ASSERT_EQ(generated.GetType(), kGeneratedUnitType);

    struct Case {
        const char* what;
        std::function<CFaceImg::IFaceImg*()> make;
        CKyPoint size; // 70 x 85 without a texture: the empty face
        bool texture;
    };
    // G000UU0011 has no picture in the pack and takes those of its base unit, 6 x 5 or 3 x 4. A
    // small face tries FACES, then FACE, then the FACES of the empty id: G000UU0010 ends at the
    // second step with 3 x 4, G000UU0001 at the third with 70 x 4. A big face does not fall back
    // to the plain one. Lord 1 takes LORD2, one higher than its number, and lord 0 finds no
    // record.
    const Case cases[] = {
        {"base unit", [] { return GetUnitFaceImage(Id("G000UU0011"), true); }, {6, 5}, true},
        {"generated", [&] { return GetUnitFaceImage(generated, true); }, {6, 5}, true},
        {"generated plain", [&] { return GetUnitFaceImage(generated, false); }, {3, 4}, true},
        {"own", [] { return GetUnitFaceImage(Id("G000UU0020"), false); }, {4, 3}, true},
        {"small", [] { return GetUnitSmallFaceImage(Id("G000UU0020")); }, {70, 3}, true},
        {"small falls back to plain", [] { return GetUnitSmallFaceImage(Id("G000UU0010")); }, {3, 4}, true},
        {"small falls back to empty id",
         [] { return GetUnitSmallFaceImage(Id("G000UU0001")); },
         {70, 4},
         true},
        {"lord", [] { return GetLordFaceImage(Id("G000RR0001"), 1); }, {5, 6}, true},
        {"no big face", [] { return GetUnitFaceImage(Id("G000UU0020"), true); }, {70, 85}, false},
        {"unknown lord", [] { return GetLordFaceImage(Id("G000RR0001"), 0); }, {70, 85}, false},
        {"negative lord", [] { return GetLordFaceImage(Id("G000RR0001"), -1); }, {70, 85}, false},
        {"not a picture", [] { return GetUnitFaceImage(Id("G000UU0030"), false); }, {70, 85}, false},
        {"grey picture", [] { return GetUnitFaceImage(Id("G000UU0031"), false); }, {70, 85}, false},
    };
    for (const Case& c : cases) {
        // Taken before the face is made, to show that an empty face creates no texture at all.
        const size_t textures = Renderer().textures.size();
        std::unique_ptr<CFaceImg::IFaceImg> face(c.make());
        ASSERT_TRUE(face) << c.what;
        CKyPoint size;
        EXPECT_EQ(*face->GetSize(&size), c.size) << c.what;
        EXPECT_EQ(Renderer().textures.size(), textures + (c.texture ? 1 : 0)) << c.what;
        // Every face is a still; the empty one keeps what it is told and draws nothing.
        EXPECT_EQ(face->GetFrameCount(), 1u) << c.what;
        EXPECT_EQ(face->SetEffect(24), 1) << c.what;
        EXPECT_EQ(face->SetEffect(3), 24) << c.what;
        Renderer().draws.clear();
        Renderer().inFrame = true;
        const CKyPoint at(10, 20);
        face->Draw(&Renderer(), &at, nullptr, nullptr, nullptr);
        Renderer().inFrame = false;
        ASSERT_EQ(Renderer().draws.size(), c.texture ? 1u : 0u) << c.what;
        if (c.texture) {
            EXPECT_EQ(Renderer().draws[0].size, c.size) << c.what;
        }
    }

    // Without a library every face is the empty one.
    ImageLibraryRelease();
    // The maker still returns an object here and not null, so its size can be asked as usual.
    std::unique_ptr<CFaceImg::IFaceImg> none(GetUnitFaceImage(Id("G000UU0020"), false));
    CKyPoint size;
    EXPECT_EQ(*none->GetSize(&size), CKyPoint(70, 85));
}

} // namespace
