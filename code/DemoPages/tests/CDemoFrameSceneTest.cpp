#include "DemoPages/CDemoFrameScene.h"

#include "Display2/IKyAnimation.h"
#include "Interface/CInterfManager.h"
#include "TestSupport/KyDisplayTestSupport/KyGoldenImage.h"
#include "TestSupport/KyDisplayTestSupport/KyRecordingRenderer.h"
#include "TestSupport/KyKernelTestSupport/KyKernelFixture.h"

#include <gtest/gtest.h>

namespace {

class DemoFrameSceneTest : public kytest::KernelTest {
protected:
    void TearDown() override {
        ReleaseInterfManager();
        KernelTest::TearDown();
    }
};

TEST_F(DemoFrameSceneTest, TilesOnThreeLayersAndAMovingImage) {
    EXPECT_EQ(CDemoFrameScene::Create(manager), nullptr); // no interface manager yet
    kytest::ConverterScope converter(CColorConversion::RGB565);
    kytest::RecordingPresentation presentation;
    kytest::RecordingRenderer& r = presentation.Renderer();
    ASSERT_TRUE(CreateInterfManager(manager, GetPresentationManager(), CKyRect(0, 0, 800, 600), 1));
    std::unique_ptr<CDemoFrameScene> scene = CDemoFrameScene::Create(manager);
    ASSERT_NE(scene, nullptr);
    // The interface manager's tooltip ticks first, then the scene's image.
    ASSERT_EQ(r.animations66.size(), 2u);
    IKyAnimation* pulseTick = r.animations66.back();

    GetPresentationManager()->PresentFrame();
    // Every tile of layer 1 (13 x 19), every third of layer 2, every fifth of layer 3 but the four
    // pushed past the right edge, then the moving image; then the labels of levels 6, 11, 16 and
    // 4294967295 in that order.
    const size_t tiles = 247 + 83 + 46;
    ASSERT_EQ(r.draws.size(), tiles + 1 + 4);
    EXPECT_EQ(r.draws.front().position, CKyPoint(0, 0));
    EXPECT_EQ(r.draws[247].position, CKyPoint(16, 8));
    EXPECT_EQ(r.draws[247 + 83].position, CKyPoint(32, 16));
    const kytest::RecordingRenderer::Draw pulse = r.draws[tiles];
    EXPECT_EQ(pulse.position, CKyPoint(336, 284));
    const CKyPoint labels[] = {{560, 16}, {608, 40}, {656, 64}, {704, 88}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(r.draws[tiles + 1 + i].position, labels[i]) << i;
        EXPECT_FALSE(r.draws[tiles + 1 + i].clipped);
    }
    r.draws.resize(tiles + 1);
    for (const auto& d : r.draws)
        EXPECT_EQ(d.clip, CKyRect(0, 0, 800, 600));

    // Each tick of the 66 ms list moves the bar one step.
    // The bar's first column: the first pixel of the top row unlike the last (background there).
    auto barAt = [&] {
        const std::vector<uint16_t> pixels = r.Upload(pulse.id);
        for (size_t x = 0; x < 128; ++x)
            if (pixels.at(x) != pixels.at(127)) return static_cast<int>(x);
        return -1;
    };
    EXPECT_EQ(barAt(), 0);
    pulseTick->Update();
    pulseTick->Update();
    EXPECT_EQ(scene->GetTicks(), 2);
    EXPECT_EQ(barAt(), 16);

    scene.reset();
    ASSERT_EQ(r.animations66.size(), 1u);
    EXPECT_NE(r.animations66.front(), pulseTick);
    // The labels left with the scene.
    r.draws.clear();
    GetPresentationManager()->PresentFrame();
    EXPECT_TRUE(r.draws.empty());
    EXPECT_TRUE(GetInterfManager()->IsStackEmpty());
}

} // namespace
