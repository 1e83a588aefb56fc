// Copies of a scenario in memory: a clone of the loaded sample and of the large scenario saves to the
// original's bytes, and changing the clone leaves the original's bytes as they were; every object
// of the sample takes the fields of its copy back in place without a trace.
#include "GlobalData/CCurrency.h"
#include "KyBase/KyRandom.h"
#include "SampleData/CSampleLargeScenario.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/CNorStreamEnvMemory.h"
#include "ScenLib/CStreamRegistry.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "SampleFileFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace {
namespace sampleclone {

class SampleCloneTest : public SampleFileFixture {
protected:
    // The save's bytes, with the random state the save carries kept the same for every save.
    std::vector<uint8_t> Saved(CNorvastScenarioMap& map) {
        SetRandomState(m_randomIndex, m_randomWords);
        const std::string path = Dir() / "clone.sg";
        std::string error;
        if (!WriteScenarioFile(map, path, error)) ADD_FAILURE() << "the scenario cannot be saved: " << error;
        return kytest::ReadBytes(path);
    }

    void SetUp() override {
        SampleFileFixture::SetUp();
        GetRandomState(&m_randomIndex, m_randomWords);
    }

    uint32_t m_randomIndex = 0;
    uint32_t m_randomWords[kR250Words] = {};
};

CNorvastID ClonePlayer(const CNorvastScenarioMap& map, int counter) {
    return CSampleScenarioBuilder::PlayerId(map.GetId(), counter);
}

} // namespace sampleclone
} // namespace

using sampleclone::SampleCloneTest;

TEST_F(SampleCloneTest, ACloneOfTheSampleIsItsOwnCopy) {
    std::string error;
    std::unique_ptr<CNorvastScenarioMap> map = LoadSample(error);
    ASSERT_NE(map, nullptr) << error;
    const std::vector<uint8_t> original = Saved(*map);
    std::unique_ptr<CNorvastScenarioMap> clone = map->Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(Saved(*clone) == original);
    for (int type = 0; type < CNorvastID::kTypeCount; ++type)
        EXPECT_EQ(clone->GetIdCounter(type), map->GetIdCounter(type)) << type;

    // Changes of the clone: a bank, a new item, a unit erased.
    const CNorvastID player = sampleclone::ClonePlayer(*clone, 1);
    ASSERT_TRUE(VisitorChangePlayerBank(player, CCurrency("G0001:R0002:Y0003:E0004:W0005"), clone.get(),
                                        kVisitorApply));
    CNorvastID stack;
    for (auto it = clone->Begin(); !it->Equals(*clone->End()) && stack.IsEmpty(); it->Next())
        if (it->GetCurrentId()->GetType() == kIdTypeStack) stack = *it->GetCurrentId();
    ASSERT_TRUE(VisitorCreateItem(stack, CNorvastID::FromString("G000IG0001"), clone.get(), kVisitorApply));
    EXPECT_NE(clone->GetIdCounter(kIdTypeItem), map->GetIdCounter(kIdTypeItem));
    EXPECT_FALSE(Saved(*clone) == original);
    EXPECT_TRUE(Saved(*map) == original);
    EXPECT_TRUE(map->GetChangedSet().empty() && map->GetAddedSet().empty());
}

TEST_F(SampleCloneTest, ACloneOfTheLargeScenarioSavesTheSameBytes) {
    std::string error;
    std::unique_ptr<CNorvastScenarioMap> large =
        CSampleScenarioBuilder(CSampleScenarioBuilder::LargeContent(2 * CSampleLargeObjects::kSide /
                                                                    CSampleLargeObjects::kPlotSide))
            .Build(error);
    ASSERT_NE(large, nullptr) << error;
    ASSERT_NE(large->GetTable().BucketCount(), CScenarioObjectTable::kInitialBuckets);
    Saved(*large); // the first save puts some lists in order
    const std::vector<uint8_t> original = Saved(*large);
    std::unique_ptr<CNorvastScenarioMap> clone = large->Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetTable().BucketCount(), large->GetTable().BucketCount());
    EXPECT_TRUE(Saved(*clone) == original);
}

// Every object streams its copy's fields back into itself and is the same afterwards: no stream
// routine adds to what the object holds already, so a batch can put objects back in place.
TEST_F(SampleCloneTest, EveryObjectTakesItsCopyBackInPlace) {
    std::string error;
    std::unique_ptr<CNorvastScenarioMap> map = LoadSample(error);
    ASSERT_NE(map, nullptr) << error;
    const std::vector<uint8_t> original = Saved(*map);
    for (const CScenarioObjectTable::Node* node = map->GetTable().First(); node;
         node = map->GetTable().Next(node)) {
        const refcount_ptr<INorScenarioObject> copy = CloneScenarioObject(*node->object, map.get());
        ASSERT_NE(copy.get(), nullptr) << node->id.ToString().c_str();
        EXPECT_TRUE(RestoreScenarioObject(*node->object, *copy, map.get())) << node->id.ToString().c_str();
    }
    std::set<std::type_index> seen;
    for (const CScenarioObjectTable::Node* node = map->GetTable().First(); node;
         node = map->GetTable().Next(node)) {
        EXPECT_TRUE(node->object->IsValid(map.get())) << node->id.ToString().c_str();
        seen.insert(typeid(*node->object));
    }
    // The sample holds every registered class, so every stream routine was put to the test.
    const CStreamRegistry& registry = CStreamRegistry::Get();
    for (int32_t i = 0; i < registry.GetCount(); ++i)
        EXPECT_EQ(seen.count(registry.GetEntry(i)->GetType()), 1u) << registry.GetEntry(i)->GetName();
    EXPECT_TRUE(Saved(*map) == original);
}
