// A walk over the objects of one identifier type gives what a walk over every object gives when it
// keeps only that type, in the same order: on the sample and the large scenario as built, and after
// each kind of change of the table (removes, inserts at chain heads, growth, batches rolled back
// with and without growth, nested, and a copy).
#include "SampleData/CSampleScenarioBuilder.h"
#include "ScenLib/CNorEvent.h"
#include "ScenLib/CNorSubRace.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/ScenIdTypes.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace typedwalk {

using IdList = std::vector<CNorvastID>;

class TypedWalkTest : public kytest::WorldSuite {};

IdList WholeWalk(const CNorvastScenarioMap& map) {
    IdList ids;
    for (auto it = map.Begin(); it->GetCurrentId(); it->Next())
        ids.push_back(*it->GetCurrentId());
    return ids;
}

// Every type, and types no identifier has, whose walks are empty.
void ExpectTypedWalksFiltered(const CNorvastScenarioMap& map, const std::string& step) {
    const IdList whole = WholeWalk(map);
    for (int type = -1; type <= CScenarioObjectTable::kKinds; ++type) {
        IdList expected;
        for (const CNorvastID& id : whole)
            if (id.GetType() == type) expected.push_back(id);
        IdList walked;
        iterator_omap it(&map, type);
        for (; !it.IsEnd(); it.Next())
            walked.push_back(*it.GetId());
        EXPECT_EQ(walked, expected) << step << ", type " << type;
        EXPECT_TRUE(it == iterator_omap::End(&map, type)) << step << ", type " << type;
    }
}

// Every `step`-th object of the whole walk, from `first`.
IdList EveryNth(const CNorvastScenarioMap& map, size_t first, size_t step) {
    const IdList whole = WholeWalk(map);
    IdList picked;
    for (size_t i = first; i < whole.size(); i += step)
        picked.push_back(whole[i]);
    return picked;
}

// Takes the objects out and puts them back, each at the head of its chain.
void Reinsert(CNorvastScenarioMap& map, const IdList& ids) {
    for (const CNorvastID& id : ids) {
        refcount_ptr<INorScenarioObject> object;
        ASSERT_TRUE(map.TakeObject(id, object));
        ASSERT_TRUE(map.InsertObjectShared(object));
    }
}

void Erase(CNorvastScenarioMap& map, const IdList& ids) {
    for (const CNorvastID& id : ids)
        ASSERT_TRUE(map.EraseObject(id));
}

// New sub-races and events until the table has grown once (past identifiers already in use).
void InsertUntilGrown(CNorvastScenarioMap& map) {
    const uint32_t buckets = map.GetTable().BucketCount();
    for (int i = 0; map.GetTable().BucketCount() == buckets; ++i) {
        const bool event = i % 2 != 0;
        const CNorvastID id = map.CreateId(event ? kIdTypeEvent : kIdTypeSubRace);
        if (map.FindObject(id)) continue;
        INorScenarioObject* object =
            event ? static_cast<INorScenarioObject*>(new CNorEvent(id)) : new CNorSubRace(id);
        ASSERT_TRUE(map.InsertObject(object));
    }
}

void CheckThroughChanges(CNorvastScenarioMap& map) {
    ExpectTypedWalksFiltered(map, "as built");

    Reinsert(map, EveryNth(map, 0, 3));
    Erase(map, EveryNth(map, 1, 7));
    ExpectTypedWalksFiltered(map, "after removes and inserts");

    const IdList before = WholeWalk(map);
    map.BeginBatch();
    Erase(map, EveryNth(map, 2, 5));
    Reinsert(map, EveryNth(map, 0, 4));
    ExpectTypedWalksFiltered(map, "inside a batch");
    map.BeginBatch();
    Erase(map, EveryNth(map, 3, 6));
    InsertUntilGrown(map);
    Reinsert(map, EveryNth(map, 1, 5));
    ExpectTypedWalksFiltered(map, "grown inside a nested batch");
    map.RollBackBatch();
    ExpectTypedWalksFiltered(map, "the nested batch rolled back");
    map.RollBackBatch();
    ASSERT_EQ(WholeWalk(map), before);
    ExpectTypedWalksFiltered(map, "both batches rolled back");

    InsertUntilGrown(map);
    ExpectTypedWalksFiltered(map, "grown");

    const std::unique_ptr<CNorvastScenarioMap> copy = map.Clone();
    ASSERT_NE(copy, nullptr);
    ExpectTypedWalksFiltered(*copy, "a copy");
}

} // namespace typedwalk
} // namespace

using typedwalk::TypedWalkTest;

TEST_F(TypedWalkTest, EveryTypedWalkIsTheWholeWalkFiltered) {
    const CSampleScenarioContent contents[] = {CSampleScenarioBuilder::SampleContent(),
                                               CSampleScenarioBuilder::LargeContent()};
    for (const CSampleScenarioContent& content : contents) {
        std::string error;
        std::unique_ptr<CNorvastScenarioMap> map = CSampleScenarioBuilder(content).Build(error);
        ASSERT_NE(map, nullptr) << error;
        SCOPED_TRACE(map->GetObjectCount());
        typedwalk::CheckThroughChanges(*map);
    }
}
