#include "ImgLib/Iso/MapRedraw.h"

#include "Display2/C2DEngine.h"
#include "Display2/CColorConversion.h"
#include "Display2/CKyRasterizerFactoryDDraw.h"
#include "Display2/CRendererImpl.h"
#include "ImgLib/CImageLibrary.h"
#include "ImgLib/Images/TerrainImg/CNorIsoGroundIndexer.h"
#include "ImgLib/Images/TerrainImg/TerrainImages.h"
#include "ImgLib/Iso/MapDisplay.h"
#include "IsoEngine/CIsoEngineGround.h"
#include "IsoEngine/CIsoLayer.h"
#include "IsoEngine/IsoEngine.h"
#include "KyBase/KyRandom.h"
#include "SampleData/SampleImgs/SampleImgs.h"
#include "ScenLib/CCapital.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "TestSupport/KyDisplayTestSupport/KyGoldenImage.h"
#include "TestSupport/KyKernelTestSupport/KyKernelFixture.h"
#include "TestSupport/KyTestSupport.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The sample scenario's map view for its human player, drawn on the software display over the
// sample images after a full redraw, as a snapshot for a person to look at: the ground, trees,
// objects with their shadows, banners and marks, and the fog pictures where the player has not
// looked. The frame must show more than the ground: objects and fog change its pixels.
class MapViewSnapshotTest : public kytest::KernelTest {};

TEST_F(MapViewSnapshotTest, TheSampleMapViewIsWrittenAsASnapshot) {
    kytest::TestWorld world;
    const GlobalLoadResult loaded = world.LoadAll();
    ASSERT_EQ(loaded.code, 0) << loaded.message.c_str();
    std::unique_ptr<CNorvastScenarioMap> map = world.SampleScenario();
    ASSERT_TRUE(map);

    Place();
    CKyRasterizerFactoryDDraw probe;
    CDisplayDeviceList devices;
    probe.EnumerateDevices(&devices);
    ASSERT_FALSE(devices.empty());
    CRendererCreateInfo info;
    info.device = devices[0];
    info.minimumSize = CKyPoint(800, 600);
    info.optionB = true;
    ASSERT_TRUE(
        CreatePresentationManager(nullptr, std::make_unique<CKyRasterizerFactoryDDraw>(), manager, info));
    refcount_ptr<CKyPresentationManager> pm = GetPresentationManager();
    kytest::ConverterScope format(CColorConversion::RGB565);

    kytest::TempDir imgs;
    std::string error;
    ASSERT_TRUE(
        WriteSampleImgs(imgs.Path(), {"G000RR0001", "G000RR0002", "G000RR0003", "G000RR0005"}, "", error))
        << error;
    ASSERT_TRUE(ImageLibraryCreate(imgs.Path().c_str(), false, nullptr));
    std::vector<int32_t> values;
    int32_t number = 1;
    for (const auto& [name, layer] : IsoLayerRegistry()) {
        values.push_back(layer->GetValue());
        layer->SetValue(2 * number++);
    }
    ASSERT_TRUE(IsoEngineCreate(GetNorvastMap(map.get())->GetSide(), new CNorIsoGroundIndexer(map.get())));
    ASSERT_TRUE(SetUpMapDisplay(false, false));
    SeedRandomModulo(1);
    CNorvastID human;
    for (iterator_omap it(map.get(), kIdTypePlayer); !it.IsEnd(); it.Next())
        if (IsHumanPlayer(*it.GetId(), map.get())) human = *it.GetId();
    ASSERT_FALSE(human.IsEmpty());

    refcount_ptr<CIsoEngine> engine;
    IsoEngineAcquire(engine);
    IsoEngineSetViewRect(CKyRect(0, 0, 800, 600));
    IsoEngineCenterOn(CKyPoint(14, 20), 0, 0);
    const CKyRect area(0, 0, 800, 600);
    // Two frames of the ground alone, then of the whole view: the first of each uploads.
    std::vector<uint8_t> ground(800 * 600 * 3), view(800 * 600 * 3);
    for (std::vector<uint8_t>* capture : {&ground, &view}) {
        if (capture == &view) RedrawMap(map.get(), &human);
        for (int frame = 0; frame < 2; ++frame) {
            IKyRenderer2* r = pm->GetRenderer();
            r->BeginFrame();
            engine->GetGround()->Draw(r, CKyPoint(0, 0), area);
            engine->Get2DEngine()->Draw(r, area);
            r->EndFrame();
        }
        ASSERT_TRUE(pm->GetRenderer()->CopyScreen(capture->data(), 800 * 3, &area));
    }
    EXPECT_FALSE(kytest::SnapshotPngBgr24(view.data(), 800, 600, 800 * 3).empty());
    EXPECT_NE(ground, view);

    engine = {};
    TearDownMapDisplay();
    GroundImageSet::Release();
    IsoEngineDestroy();
    ImageLibraryRelease();
    size_t i = 0;
    for (const auto& [name, layer] : IsoLayerRegistry())
        if (i < values.size()) layer->SetValue(values[i++]);
    pm = {};
    ReleasePresentationManager();
}

} // namespace
