/*
 * Checks the clouds that drift over the map and the map display that owns them. The first tests
 * take the layout functions alone: how many clouds a map gets, the band they move in, their anchor
 * cells and one step of drift. The fixture tests then place clouds on a real 48 x 48 iso engine
 * and look them up by cell and layer. The last one runs a display through set-up, option changes,
 * tear-down and a second set-up, where the order of releases matters.
 */
#include "ImgLib/Images/ObjectImg/ImagePick.h"
#include "ImgLib/Images/TerrainImg/TerrainImages.h"
#include "ImgLib/Iso/CFogImage.h"
#include "ImgLib/Iso/CMapClouds.h"
#include "ImgLib/Iso/GroundLayerSet.h"
#include "ImgLib/Iso/MapDisplay.h"
#include "ImgLib/Iso/MapCloudLayout.h"

#include "ImgLibTestHelpers.h"
#include "ImgLibFakeImage.h"
#include "IsoEngine/CIsoEngineGround.h"
#include "IsoEngine/CIsoLayer.h"
#include "IsoEngine/IsoEngine.h"
#include "KyBase/KyRandom.h"
#include "ScenLib/CNorvastMapFog.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(MapClouds, CountAndBandFollowMapSize) {
    const struct {
        int32_t n, count;
        CloudBand band;
    } cases[] = {
        {48, 10, {-1920, -1376, 1920, -160}},
        {144, 90, {-4992, -4448, 4992, -160}},
        {0, 0, {-384, 160, 384, -160}},
    };
    // The band is 32 pixels per cell plus 384 to each side, so 48 gives 48 * 32 + 384 = 1920, and
    // its top is 160 - 48 * 32 = -1376. The count grows with the area: three times the side, 144,
    // has nine times the clouds, 90. An empty map has none, so its upside-down band needs to hold
    // no cloud.
    for (const auto& c : cases) {
        EXPECT_EQ(CloudCount(c.n), c.count) << c.n;
        const CloudBand band = CloudBandFor(c.n);
        EXPECT_EQ(band.minX, c.band.minX) << c.n;
        EXPECT_EQ(band.minY, c.band.minY) << c.n;
        EXPECT_EQ(band.maxX, c.band.maxX) << c.n;
        EXPECT_EQ(band.maxY, c.band.maxY) << c.n;
    }
}

TEST(MapClouds, AnchorsFillAntiDiagonalsFromBottomCornerWithDrawsInsideBand) {
    SeedRandomModulo(11);
    const CloudBand band = CloudBandFor(48);
    const std::vector<CloudRecord> clouds = BuildCloudRecords(48, band);
    // The cells run along diagonals of equal x + y, from 94 at the bottom corner down to 91, with
    // x rising inside a diagonal: 1 + 2 + 3 + 4 = 10 cells.
    const std::vector<CKyPoint> anchors = {{47, 47}, {46, 47}, {47, 46}, {45, 47}, {46, 46},
                                           {47, 45}, {44, 47}, {45, 46}, {46, 45}, {47, 44}};
    ASSERT_EQ(clouds.size(), anchors.size());
    for (size_t i = 0; i < clouds.size(); ++i) {
        EXPECT_EQ(clouds[i].anchor, anchors[i]) << i;
        // The band's minimum is inside it and its maximum is not, while a speed may be either end
        // of 1..5.
        EXPECT_GE(clouds[i].dx, band.minX);
        EXPECT_LT(clouds[i].dx, band.maxX);
        EXPECT_GE(clouds[i].dy, band.minY);
        EXPECT_LT(clouds[i].dy, band.maxY);
        EXPECT_GE(clouds[i].speed, 1);
        EXPECT_LE(clouds[i].speed, 5);
        EXPECT_EQ(clouds[i].shown, 0);
        EXPECT_EQ(clouds[i].shadow, 0);
    }
    // Seeded, the clouds come out the same.
    SeedRandomModulo(11);
    // The seed has to be set again just before, since the first build moved the generator on.
    const std::vector<CloudRecord> again = BuildCloudRecords(48, band);
    for (size_t i = 0; i < clouds.size(); ++i) {
        EXPECT_EQ(again[i].dx, clouds[i].dx);
        EXPECT_EQ(again[i].dy, clouds[i].dy);
        EXPECT_EQ(again[i].speed, clouds[i].speed);
    }
    // A big map keeps every anchor on the map.
    for (const CloudRecord& cloud : BuildCloudRecords(144, CloudBandFor(144))) {
        EXPECT_TRUE(cloud.anchor.x >= 0 && cloud.anchor.x < 144 && cloud.anchor.y >= 0 &&
                    cloud.anchor.y < 144);
    }
}

TEST(MapClouds, DriftMovesRightAndReentersAtTheOtherSide) {
    const CloudBand band = CloudBandFor(48);
    SeedRandomModulo(3);
    CloudRecord cloud;
    cloud.dx = 0;
    cloud.dy = -500;
    cloud.speed = 3;
    DriftCloud(cloud, band);
    EXPECT_EQ(cloud.dx, 3);
    EXPECT_EQ(cloud.dy, -500);

    const struct {
        int32_t dx, speed, expected;
    } edges[] = {
        {band.maxX - 2, 3, band.minX},     // leaves on the right
        {band.maxX - 4, 3, band.maxX - 1}, // stays inside
        {band.minX - 10, 1, band.maxX - 1} // came in from the left beyond the band
    };
    // With the band of 48: 1918 + 3 = 1921 is past the right edge and gives -1920; 1916 + 3 = 1919
    // stays; -1930 + 1 = -1929 is still left of the band and gives 1919.
    for (const auto& e : edges) {
        cloud.dx = e.dx;
        cloud.dy = band.maxY + 100; // outside the band, so a re-entry is visible
        cloud.speed = e.speed;
        DriftCloud(cloud, band);
        EXPECT_EQ(cloud.dx, e.expected) << e.dx;
        // Two rows end at maxX - 1, so the start tells them apart: the cloud that began inside the
        // band keeps its dy, the others get a new one within the band.
        if (e.expected == band.maxX - 1 && e.dx >= band.minX) {
            EXPECT_EQ(cloud.dy, band.maxY + 100);
        } else {
            EXPECT_GE(cloud.dy, band.minY);
            EXPECT_LT(cloud.dy, band.maxY);
        }
    }
}

// A 48 x 48 iso engine over an image library whose common pack holds the given cloud pictures; the
// two cloud layers get numbers of their own as the layer table gives them.
class MapCloudsShowTest : public imglibtest::PackLibraryTest {
protected:
    void Open(const std::vector<std::string>& cloudPictures) {
        // The layers are global objects, so their old numbers are saved before new ones are set,
        // and TearDown puts them back for the tests that follow.
        m_values[0] = IsoLayers::CLOUD_IMAGE.GetValue();
        m_values[1] = IsoLayers::CLOUD_SHADOW.GetValue();
        IsoLayers::CLOUD_IMAGE.SetValue(200);
        IsoLayers::CLOUD_SHADOW.SetValue(198);
        ASSERT_NO_FATAL_FAILURE(OpenLibrary({{"IsoCmon.ff", cloudPictures, {}}}));
        ASSERT_TRUE(IsoEngineCreate(48, nullptr));
    }
    void TearDown() override {
        // The display goes before the engine it draws on, and the base class, which drops the
        // image library, comes last.
        TearDownMapDisplay();
        SetAnimatedMap(false);
        GroundImageSet::Release();
        IsoEngineDestroy();
        IsoLayers::CLOUD_IMAGE.SetValue(m_values[0]);
        IsoLayers::CLOUD_SHADOW.SetValue(m_values[1]);
        PackLibraryTest::TearDown();
    }
    int32_t m_values[2] = {};
};

TEST_F(MapCloudsShowTest, ShowPlacesPicturesAndMatchingShadowsAndUpdateDrifts) {
    ASSERT_NO_FATAL_FAILURE(Open({"CLOUDI01", "CLOUDI02", "CLOUDS01"}));
    SeedRandomModulo(5);
    CMapClouds clouds;
    ASSERT_EQ(clouds.GetClouds().size(), 10u);
    clouds.Show();
    int shadows = 0;
    for (const CloudRecord& cloud : clouds.GetClouds()) {
        EXPECT_EQ(cloud.shown, 1);
        EXPECT_NE(IsoFindImage(cloud.anchor, &IsoLayers::CLOUD_IMAGE), nullptr);
        // Only CLOUDI01 has a shadow picture.
        EXPECT_EQ(IsoFindImage(cloud.anchor, &IsoLayers::CLOUD_SHADOW) != nullptr, cloud.shadow == 1);
        shadows += cloud.shadow;
    }
    // With this seed both cloud pictures get used, so some clouds have a shadow and some do not;
    // the check of the shadows above would otherwise prove little.
    EXPECT_GT(shadows, 0);
    EXPECT_LT(shadows, 10);

    // A copy, because Update changes the records in place. With this seed no cloud reaches the
    // right edge in one step, so each dx simply grows by its speed.
    std::vector<CloudRecord> before = clouds.GetClouds();
    clouds.Update();
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(clouds.GetClouds()[i].dx, before[i].dx + before[i].speed) << i;

    clouds.Hide();
    for (const CloudRecord& cloud : clouds.GetClouds()) {
        EXPECT_EQ(IsoFindImage(cloud.anchor, &IsoLayers::CLOUD_IMAGE), nullptr);
        EXPECT_EQ(IsoFindImage(cloud.anchor, &IsoLayers::CLOUD_SHADOW), nullptr);
    }
}

TEST_F(MapCloudsShowTest, WithoutCloudPicturesEveryCloudStaysHiddenAndStill) {
    // The pack holds a shadow picture but no cloud picture; a shadow alone must not make a cloud
    // shown.
    ASSERT_NO_FATAL_FAILURE(Open({"CLOUDS01"}));
    CMapClouds clouds;
    clouds.Show();
    const std::vector<CloudRecord> before = clouds.GetClouds();
    clouds.Update();
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(clouds.GetClouds()[i].shown, 0);
        EXPECT_EQ(clouds.GetClouds()[i].dx, before[i].dx);
        EXPECT_EQ(IsoFindImage(before[i].anchor, &IsoLayers::CLOUD_IMAGE), nullptr);
    }
}

TEST_F(MapCloudsShowTest, MapDisplaySetUpSwitchesAndTearDown) {
    ASSERT_NO_FATAL_FAILURE(Open({"CLOUDI01", "CLOUDS01"}));
    refcount_ptr<CIsoEngine> engine;
    IsoEngineAcquire(engine);
    CIsoEngineGround* ground = engine->GetGround();

    ASSERT_TRUE(SetUpMapDisplay(false, true));
    EXPECT_NE(GetGroundLayerSet(), nullptr);
    EXPECT_FALSE(IsAnimatedMap());
    EXPECT_FALSE(ground->IsAnimatedBackground());
    EXPECT_NE(ground->GetStillBackground(), nullptr);
    ASSERT_NE(GetMapClouds(), nullptr);
    // (47, 47) is the first anchor on a 48 x 48 map, so it has a cloud whenever clouds are on.
    EXPECT_NE(IsoFindImage(CKyPoint(47, 47), &IsoLayers::CLOUD_IMAGE), nullptr);
    // This reference is kept past the tear-down below. While the old registry lives, a new one
    // cannot get the same address, so the later comparison of pointers is reliable.
    refcount_ptr<FogVisibilityRegistry> registry = GetFogVisibilityRegistry();
    ASSERT_TRUE(registry);

    // The options change tells the image library too.
    refcount_ptr<CImageLibrary> library;
    ImageLibraryAcquire(library);
    ASSERT_TRUE(library);
    ChangeAnimatedMapOption(true);
    EXPECT_TRUE(IsAnimatedMap());
    EXPECT_TRUE(ground->IsAnimatedBackground());
    EXPECT_TRUE(library->IsAnimatedWater());
    ChangeAnimatedMapOption(false);
    EXPECT_FALSE(library->IsAnimatedWater());
    EXPECT_FALSE(ground->IsAnimatedBackground());
    EXPECT_NE(ground->GetStillBackground(), nullptr);

    // Clouds off: pictures gone, and a refresh places none.
    SetMapClouds(false);
    EXPECT_EQ(GetMapClouds(), nullptr);
    RefreshMapClouds();
    EXPECT_EQ(IsoFindImage(CKyPoint(47, 47), &IsoLayers::CLOUD_IMAGE), nullptr);

    // The next game's set-up, over its own iso engine, replaces the registry; tear-down drops it
    // while a fog image keeps its own alive.
    TearDownMapDisplay();
    // The test's own reference would keep the old engine alive past IsoEngineDestroy. From here on
    // the ground pointer, taken from that engine, must not be used.
    engine = refcount_ptr<CIsoEngine>();
    IsoEngineDestroy();
    ASSERT_TRUE(IsoEngineCreate(48, nullptr));
    ASSERT_TRUE(SetUpMapDisplay(false, false));
    EXPECT_NE(GetFogVisibilityRegistry().get(), registry.get());
    registry = refcount_ptr<FogVisibilityRegistry>();
    CNorvastMapFog fog(CNorvastID(), 48, true);
    auto* image = new CFogImage(new imglibtest::FakeImage(64, 64, 1), GetFogVisibilityRegistry(), &fog,
                                {10, 10}, {1, 1});
    TearDownMapDisplay();
    EXPECT_FALSE(GetFogVisibilityRegistry());
    EXPECT_EQ(GetGroundLayerSet(), nullptr);
    EXPECT_EQ(GetMapClouds(), nullptr);
    EXPECT_FALSE(image->IsVisible());
    // The image is deleted by hand while the fog it was given by address is still in scope.
    delete image;
}

} // namespace
