// The sample layer table "ImgData/IIsoLay.dbf" through the layer reader, and every broken variant
// of it (the files "isolayers-*" of SampleData/Broken, "loader: isolayers") with its exact message.
#include "GlobalData/KyDbException.h"
#include "IsoEngine/CIsoLayer.h"
#include "SampleData/SampleDataBuilder.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr char kLayerTable[] = "ImgData/IIsoLay.dbf";

class SampleIsoLayers : public ::testing::Test {
protected:
    void SetUp() override { ResetIsoLayers(); }
    void TearDown() override { ResetIsoLayers(); }

    std::string ImgData() const { return m_world.GameDir() + "/ImgData"; }

    // The load's message; empty when it succeeded.
    std::string Load() {
        m_world.Write();
        try {
            LoadIsoLayers(ImgData().c_str(), m_world.Env());
        } catch (const KyDbException& e) {
            return e.what();
        }
        return "";
    }

    kytest::TestWorld m_world;
};

TEST_F(SampleIsoLayers, TheSampleTableGivesEveryLayerItsDrawingGroup) {
    ASSERT_EQ(Load(), "");
    EXPECT_EQ(IsoLayers::FOG.GetValue(), 600);
    EXPECT_EQ(IsoLayers::FOG.GetValue() / 512, 1);
    EXPECT_EQ(IsoLayers::FOG_BORDER.GetValue() / 512, 1);
    // Ground marks below the map objects, all of them in group 0; clouds, banners and symbols
    // above the fog.
    for (const CIsoLayer* layer : {&IsoLayers::ROADS, &IsoLayers::STACKS_SHADOW, &IsoLayers::TREES,
                                   &IsoLayers::STACKS, &IsoLayers::SPELLS_OVER2})
        EXPECT_EQ(layer->GetValue() / 512, 0) << layer->GetName();
    EXPECT_LT(IsoLayers::ROADS.GetValue(), IsoLayers::TREES.GetValue());
    EXPECT_LT(IsoLayers::STACKS_SHADOW.GetValue(), IsoLayers::STACKS.GetValue());
    for (const CIsoLayer* layer : {&IsoLayers::GRID, &IsoLayers::SYM_STACK_SEL, &IsoLayers::CLOUD_IMAGE,
                                   &IsoLayers::BANNERS, &IsoLayers::SMOOTH_SCROLLING})
        EXPECT_GE(layer->GetValue() / 512, 2) << layer->GetName();
    for (const auto& [name, layer] : IsoLayerRegistry()) {
        EXPECT_GT(layer->GetValue(), 0) << name;
        EXPECT_LE(layer->GetValue(), 2 * kIsoLayerMaxNumber) << name;
    }
    // The layers keep their values and their numbers stay used: a second load fails on the first row.
    const std::string first = m_world.Table(kLayerTable).rows.front().front();
    EXPECT_EQ(Load(),
              "LIsoLayer: Error duplicate layer '" + first + "', Table '" + ImgData() + "/IIsoLay.dbf'");
}

TEST_F(SampleIsoLayers, AnIdInLowerCaseNamesItsLayer) {
    m_world.Set(kLayerTable, "ID", "FOG", "ID", "fog");
    ASSERT_EQ(Load(), "");
    EXPECT_EQ(IsoLayers::FOG.GetValue(), 600);
}

TEST_F(SampleIsoLayers, EveryBrokenVariantFailsWithItsMessage) {
    int checked = 0;
    for (const std::string& name : ListSampleVariants(SampleDataSourceDir())) {
        m_world.Reset();
        CSampleVariant variant = m_world.ApplyVariant(name);
        if (variant.loader != "isolayers") continue;
        SCOPED_TRACE(name);
        ++checked;
        ResetIsoLayers();
        EXPECT_EQ(Load(), variant.ExpectedMessage(ImgData(), "%IMGDATA%"));
    }
    EXPECT_GE(checked, 7);
}

} // namespace
