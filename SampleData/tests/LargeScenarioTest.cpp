// The large scenario: built by the sample builder for size on a map of the largest side, it comes
// out the same in every build and round-trips through a file, the scenario tables and a message with
// the same object records. Its first two rows of plots (every kind of object, both capitals) keep
// the test short; the benchmarks build all of it and check its round trips as well.
#include "GlobalData/CGlobalData.h"
#include "SampleData/CSampleLargeScenario.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/SampleRoundTrip.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/CNorEvent.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

using kytest::TestWorld;

class LargeScenarioTest : public kytest::WorldSuite {
protected:
};

// Objects per identifier type.
std::map<int, int> CountByType(const CNorvastScenarioMap& map) {
    std::map<int, int> counts;
    for (const CScenarioObjectTable::Node* node = map.GetTable().First(); node;
         node = map.GetTable().Next(node))
        ++counts[node->id.GetType()];
    return counts;
}

} // namespace

constexpr int kTwoRows = 2 * CSampleLargeObjects::kSide / CSampleLargeObjects::kPlotSide;

TEST_F(LargeScenarioTest, HoldsEveryKindAndRoundTrips) {
    std::string error;
    std::unique_ptr<CNorvastScenarioMap> large =
        CSampleScenarioBuilder(CSampleScenarioBuilder::LargeContent(kTwoRows)).Build(error);
    ASSERT_NE(large, nullptr) << error;
    const CScenarioInfo* info = GetScenarioInfo(large.get());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetMapSize(), 144);
    EXPECT_GT(large->GetObjectCount(), 1000);

    const std::map<int, int> counts = CountByType(*large);
    struct Many {
        const char* kind;
        int type;
        int least;
    };
    // Per plot: three stacks of three units, each with four to seven items; a corner of one of seven
    // kinds; a crystal, a bag, a tomb, four roads, a location and a rod.
    for (const Many& m :
         {Many{"stacks", kIdTypeStack, 3 * kTwoRows}, Many{"units", kIdTypeUnit, 9 * kTwoRows},
          Many{"items", kIdTypeItem, 13 * kTwoRows}, Many{"fortifications", kIdTypeFortification, 6},
          Many{"ruins", kIdTypeRuin, 5}, Many{"sites", kIdTypeSite, 16},
          Many{"landmarks", kIdTypeLandmark, 5}, Many{"crystals", kIdTypeCrystal, kTwoRows},
          Many{"bags", kIdTypeBag, kTwoRows}, Many{"tombs", kIdTypeTomb, kTwoRows},
          Many{"roads", kIdTypeRoad, 4 * kTwoRows}, Many{"locations", kIdTypeLocation, kTwoRows},
          Many{"rods", kIdTypeRod, kTwoRows}, Many{"templates", kIdTypeStackTemplate, 2},
          Many{"spell casts", kIdTypeSpellCast, 1}, Many{"talisman charges", kIdTypeTalismanCharges, 1},
          Many{"spell effects", kIdTypeSpellEffects, 1},
          Many{"destroyed stacks", kIdTypeStackDestroyed, 1}}) {
        const auto it = counts.find(m.type);
        EXPECT_GE(it == counts.end() ? 0 : it->second, m.least) << m.kind;
    }

    // An event per plot; over the plots every condition and effect kind recurs, each event valid.
    std::set<int32_t> conditionKinds, effectKinds;
    int events = 0;
    for (iterator_omap it(large.get(), kIdTypeEvent); !it.IsEnd(); it.Next()) {
        CNorEvent* event = GetEventForChange(large.get(), *it.GetId());
        ASSERT_NE(event, nullptr);
        ++events;
        EXPECT_TRUE(event->IsValid(large.get())) << event->GetName();
        for (int32_t i = 0; i < event->GetConditionCount(); ++i) {
            EXPECT_TRUE(event->GetCondition(i)->IsValid(large.get())) << event->GetName();
            conditionKinds.insert(event->GetCondition(i)->GetCategory().GetValue());
        }
        for (int32_t i = 0; i < event->GetEffectCount(); ++i) {
            EXPECT_TRUE(event->GetEffect(i)->IsValid(large.get())) << event->GetName();
            effectKinds.insert(event->GetEffect(i)->GetCategory().GetValue());
        }
    }
    EXPECT_EQ(events, kTwoRows);
    EXPECT_EQ(conditionKinds.size(), 16u);
    EXPECT_EQ(effectKinds.size(), 21u);

    // The same content builds the same records.
    std::unique_ptr<CNorvastScenarioMap> again =
        CSampleScenarioBuilder(CSampleScenarioBuilder::LargeContent(kTwoRows)).Build(error);
    ASSERT_NE(again, nullptr) << error;
    EXPECT_TRUE(ObjectRecordSet(*again) == ObjectRecordSet(*large));

    const std::string scens = s_world->WriteSampleScenarioTables();
    ASSERT_FALSE(scens.empty());
    EXPECT_TRUE(CheckRoundTrips(*large, scens, error)) << error;
}

TEST_F(LargeScenarioTest, RefusesAPlotCountOutsideTheMap) {
    for (int plots : {1, CSampleLargeObjects::kMaxPlots + 1}) {
        std::string error;
        EXPECT_EQ(CSampleScenarioBuilder(CSampleScenarioBuilder::LargeContent(plots)).Build(error), nullptr);
        EXPECT_NE(error.find("plots"), std::string::npos) << error;
    }
}
