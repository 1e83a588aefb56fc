// The object map's change batch: a rollback gives back the map's bytes, order, counters and change
// sets whatever the batch did (changes, insertions that grow the table, erasures from the middle of
// a chain, takes, replacements, resets); a commit keeps it all; nested batches roll back to their own
// beginning. Also the copy of one object and of a whole map through the memory environment.
#include "ScenTestFixture.h"

#include "ScenLib/CNorStreamEnvMemory.h"
#include "ScenLib/Common/CChangeBatch.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace scentest;

namespace {
namespace changebatch {

constexpr int kRecordType = CTestRecord::kType;

// Everything a batch must give back: the save's bytes, the walk, the counters and the three sets.
struct MapState {
    std::vector<uint8_t> bytes;
    std::vector<CNorvastID> walk;
    std::vector<int32_t> counters;
    std::vector<CNorvastID> added, changed, erased;
    uint32_t buckets = 0;

    bool operator==(const MapState&) const = default;
};

std::vector<CNorvastID> BatchIds(const CNorvastScenarioMap::IdSet& set) {
    return std::vector<CNorvastID>(set.begin(), set.end());
}

MapState StateOf(CNorvastScenarioMap& map, const std::string& path) {
    MapState state;
    std::string errors;
    EXPECT_TRUE(SaveMap(map, path, &errors)) << errors;
    state.bytes = kytest::ReadBytes(path);
    for (auto* node = map.GetTable().First(); node; node = map.GetTable().Next(node))
        state.walk.push_back(node->id);
    for (int type = 0; type < CNorvastID::kTypeCount; ++type)
        state.counters.push_back(map.GetIdCounter(type));
    state.added = BatchIds(map.GetAddedSet());
    state.changed = BatchIds(map.GetChangedSet());
    state.erased = BatchIds(map.GetErasedSet());
    state.buckets = map.GetTable().BucketCount();
    return state;
}

// Three records that share one bucket (the middle one is erased from the middle of its chain),
// and a few others; the sets hold an addition, a change and an erasure from before.
void FillBatchMap(CNorvastScenarioMap& map) {
    const CNorvastID first = ObjectId(5, 100);
    std::vector<CNorvastID> chain{first, ObjectId(36, 21835)};
    for (int counter = 0; chain.size() < 3; ++counter)
        if (map.GetTable().BucketOf(ObjectId(40, counter)) == map.GetTable().BucketOf(first))
            chain.push_back(ObjectId(40, counter));
    int seed = 1;
    for (const CNorvastID& id : chain)
        map.InsertObject(CTestRecord::Make(id, seed++));
    for (int i = 0; i < 5; ++i)
        map.InsertObject(CTestRecord::Make(map.CreateId(kRecordType), seed++));
    map.InsertObject(CTestRecord::Make(ObjectId(kRecordType, 90), seed++));
    map.ResetChanges();
    map.InsertObject(CTestRecord::Make(map.CreateId(kRecordType), seed++));
    map.FindObjectForChange(ObjectId(kRecordType, 0));
    map.EraseObject(ObjectId(kRecordType, 90));
}

CTestRecord* Record(CNorvastScenarioMap& map, const CNorvastID& id) {
    return static_cast<CTestRecord*>(map.FindObjectForChange(id));
}

struct BatchStep {
    const char* name;
    std::function<void(CNorvastScenarioMap&)> run;
};

std::vector<BatchStep> BatchSteps() {
    return {
        {"a change of every field",
         [](CNorvastScenarioMap& map) {
             CTestRecord* record = Record(map, ObjectId(kRecordType, 1));
             ASSERT_NE(record, nullptr);
             record->name = "changed";
             record->value = -7;
             record->blob = {9, 9};
             record->entries.push_back(44);
             record->title.SetText("retitled");
         }},
        {"the same object changed twice",
         [](CNorvastScenarioMap& map) {
             Record(map, ObjectId(kRecordType, 2))->value = 1;
             Record(map, ObjectId(kRecordType, 2))->value = 2;
         }},
        {"an insertion with a new identifier",
         [](CNorvastScenarioMap& map) {
             ASSERT_TRUE(map.InsertObject(CTestRecord::Make(map.CreateId(kRecordType), 77)));
         }},
        {"insertions that grow the table",
         [](CNorvastScenarioMap& map) {
             while (map.GetTable().BucketCount() == CScenarioObjectTable::kInitialBuckets)
                 ASSERT_TRUE(map.InsertObject(new CTestRecord(map.CreateId(41))));
             // Erasing after the growth works in the grown table.
             ASSERT_TRUE(map.EraseObject(ObjectId(kRecordType, 3)));
         }},
        {"an erasure from the middle of a chain",
         [](CNorvastScenarioMap& map) { ASSERT_TRUE(map.EraseObject(ObjectId(36, 21835))); }},
        {"an object changed, then erased, then inserted again",
         [](CNorvastScenarioMap& map) {
             const CNorvastID id = ObjectId(kRecordType, 4);
             Record(map, id)->value = 5;
             ASSERT_TRUE(map.EraseObject(id));
             ASSERT_TRUE(map.InsertObject(CTestRecord::Make(id, 99)));
             Record(map, id)->value = 6;
         }},
        {"an object erased, another one inserted under its identifier and changed",
         [](CNorvastScenarioMap& map) {
             const CNorvastID id = ObjectId(kRecordType, 5);
             ASSERT_TRUE(map.EraseObject(id));
             ASSERT_TRUE(map.InsertObject(CTestRecord::Make(id, 98)));
             Record(map, id)->value = 7;
         }},
        {"a take and a replacement",
         [](CNorvastScenarioMap& map) {
             refcount_ptr<INorScenarioObject> taken;
             ASSERT_TRUE(map.TakeObject(ObjectId(5, 100), taken));
             ASSERT_TRUE(map.ReplaceObject(
                 refcount_ptr<INorScenarioObject>(CTestRecord::Make(ObjectId(kRecordType, 0), 55))));
             Record(map, ObjectId(kRecordType, 0))->value = 3;
         }},
        {"a reset of the change sets and new counters",
         [](CNorvastScenarioMap& map) {
             map.ResetChanges();
             map.SetIdCounter(kRecordType, 500);
             map.CreateId(12);
         }},
    };
}

class ChangeBatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTestRecord();
        Refill();
        m_before = StateOf(Map(), Path());
    }
    void Refill() {
        m_owned = std::make_unique<CNorvastScenarioMap>(ScenarioId());
        FillBatchMap(*m_owned);
    }
    std::string Path() const { return m_dir / "batch.sg"; }
    CNorvastScenarioMap& Map() { return *m_owned; }
    // The state after `steps` ran outside any batch, on a map filled the same way.
    MapState Unbatched(const std::vector<const BatchStep*>& steps) {
        CNorvastScenarioMap map(ScenarioId());
        FillBatchMap(map);
        StateOf(map, Path());
        for (const BatchStep* step : steps)
            step->run(map);
        return StateOf(map, Path());
    }

    kytest::TempDir m_dir;
    std::unique_ptr<CNorvastScenarioMap> m_owned;
    MapState m_before;
};

} // namespace changebatch
} // namespace

using changebatch::ChangeBatchTest;

TEST_F(ChangeBatchTest, EachStepIsRolledBackAndKeptOnCommit) {
    for (const changebatch::BatchStep& step : changebatch::BatchSteps()) {
        SCOPED_TRACE(step.name);
        Map().BeginBatch();
        step.run(Map());
        Map().RollBackBatch();
        EXPECT_TRUE(changebatch::StateOf(Map(), Path()) == m_before);

        Map().BeginBatch();
        step.run(Map());
        Map().CommitBatch();
        EXPECT_TRUE(changebatch::StateOf(Map(), Path()) == Unbatched({&step}));
        EXPECT_EQ(Map().GetBatchDepth(), 0);

        Refill();
    }
}

TEST_F(ChangeBatchTest, AllStepsInOneBatchAreRolledBackTogether) {
    const std::vector<changebatch::BatchStep> steps = changebatch::BatchSteps();
    const CNorvastID id = ObjectId(changebatch::kRecordType, 1);
    const b_s name = static_cast<const CTestRecord*>(Map().FindObject(id))->name;
    Map().BeginBatch();
    for (const changebatch::BatchStep& step : steps)
        step.run(Map());
    ASSERT_NE(Map().GetTable().BucketCount(), CScenarioObjectTable::kInitialBuckets);
    Map().RollBackBatch();
    EXPECT_TRUE(changebatch::StateOf(Map(), Path()) == m_before);
    EXPECT_EQ(static_cast<const CTestRecord*>(Map().FindObject(id))->name, name);
}

// An inner batch rolls back to its own beginning; committed, its changes go with the outer one.
TEST_F(ChangeBatchTest, NestedBatches) {
    const std::vector<changebatch::BatchStep> steps = changebatch::BatchSteps();
    const changebatch::BatchStep &change = steps[0], &insert = steps[2], &erase = steps[4];

    Map().BeginBatch();
    change.run(Map());
    Map().BeginBatch();
    insert.run(Map());
    erase.run(Map());
    change.run(Map());
    Map().RollBackBatch();
    EXPECT_EQ(Map().GetBatchDepth(), 1);
    EXPECT_TRUE(changebatch::StateOf(Map(), Path()) == Unbatched({&change}));
    Map().CommitBatch();
    EXPECT_TRUE(changebatch::StateOf(Map(), Path()) == Unbatched({&change}));

    // An inner commit inside an outer rollback leaves nothing.
    Map().BeginBatch();
    insert.run(Map());
    Map().BeginBatch();
    erase.run(Map());
    change.run(Map());
    Map().CommitBatch();
    Map().RollBackBatch();
    EXPECT_TRUE(changebatch::StateOf(Map(), Path()) == Unbatched({&change}));
}

TEST_F(ChangeBatchTest, TheGuardRollsBackUnlessTheStepsSucceed) {
    const changebatch::BatchStep change = changebatch::BatchSteps()[0];
    EXPECT_FALSE(RunAsOneChange(&Map(), [&] {
        change.run(Map());
        return false;
    }));
    EXPECT_TRUE(changebatch::StateOf(Map(), Path()) == m_before);
    EXPECT_THROW(RunAsOneChange(&Map(),
                                [&] {
                                    change.run(Map());
                                    throw std::runtime_error("a step throws");
                                }),
                 std::runtime_error);
    EXPECT_TRUE(changebatch::StateOf(Map(), Path()) == m_before);
    {
        CChangeBatch batch(&Map());
        change.run(Map());
    }
    EXPECT_TRUE(changebatch::StateOf(Map(), Path()) == m_before);
    EXPECT_TRUE(RunAsOneChange(nullptr, [] { return true; }));

    RunAsOneChange(&Map(), [&] { change.run(Map()); });
    EXPECT_TRUE(changebatch::StateOf(Map(), Path()) == Unbatched({&change}));
    EXPECT_EQ(Map().GetBatchDepth(), 0);
}

// An object whose class has no stream registration cannot be copied: a batch does not hand it out
// for change, so it can never be changed beyond rollback.
TEST_F(ChangeBatchTest, AnObjectThatCannotBeCopiedIsNotChangedInABatch) {
    const CNorvastID id = ObjectId(37, 1);
    ASSERT_TRUE(Map().InsertObject(new CUnregisteredRecord(id)));
    EXPECT_EQ(CloneScenarioObject(*Map().FindObject(id), &Map()).get(), nullptr);
    Map().BeginBatch();
    EXPECT_EQ(Map().FindObjectForChange(id), nullptr);
    Map().CommitBatch();
    EXPECT_NE(Map().FindObjectForChange(id), nullptr);
}

TEST_F(ChangeBatchTest, ACloneHasTheSameBytesOrderAndSetsAndIsItsOwn) {
    // Grown, so that the clone must copy a bucket count of its own.
    while (Map().GetTable().BucketCount() == CScenarioObjectTable::kInitialBuckets)
        ASSERT_TRUE(Map().InsertObject(CTestRecord::Make(Map().CreateId(41), 3)));
    const changebatch::MapState original = changebatch::StateOf(Map(), Path());
    std::unique_ptr<CNorvastScenarioMap> clone = Map().Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(changebatch::StateOf(*clone, Path()) == original);

    const CNorvastID id = ObjectId(changebatch::kRecordType, 1);
    ASSERT_NE(clone->FindObject(id), Map().FindObject(id));
    changebatch::Record(*clone, id)->value = 1234;
    ASSERT_TRUE(clone->EraseObject(ObjectId(5, 100)));
    clone->CreateId(changebatch::kRecordType);
    EXPECT_TRUE(changebatch::StateOf(Map(), Path()) == original);

    ASSERT_TRUE(Map().InsertObject(new CUnregisteredRecord(ObjectId(37, 1))));
    EXPECT_EQ(Map().Clone(), nullptr);
}

// The copy of a record through the memory environment holds every field kind, texts beyond what a
// file keeps included; a routine that reads more than it wrote is refused.
TEST(CNorStreamEnvMemoryTest, CopiesEveryFieldKind) {
    RegisterTestRecord();
    CNorvastScenarioMap map(ScenarioId());
    std::unique_ptr<CTestRecord> record(CTestRecord::Make(ObjectId(changebatch::kRecordType, 3), 8));
    record->title.SetText(b_s(std::string(400, 't').c_str()));
    record->name = "";
    record->blob.clear();
    refcount_ptr<INorScenarioObject> copy = CloneScenarioObject(*record, &map);
    ASSERT_NE(copy.get(), nullptr);
    const auto& cloned = static_cast<const CTestRecord&>(*copy);
    EXPECT_EQ(cloned.GetId(), record->GetId());
    EXPECT_EQ(cloned.name, record->name);
    EXPECT_EQ(cloned.value, record->value);
    EXPECT_EQ(cloned.level, record->level);
    EXPECT_EQ(cloned.flag, record->flag);
    EXPECT_EQ(cloned.blob, record->blob);
    EXPECT_EQ(cloned.bank, record->bank);
    EXPECT_EQ(cloned.title.GetText(), record->title.GetText());
    EXPECT_EQ(cloned.entries, record->entries);

    CNorStreamEnvMemory env;
    int32_t value = 5;
    env.StreamInt("A", &value);
    env.StartReading();
    env.StreamInt("A", &value);
    EXPECT_TRUE(env.IsAllRead());
    EXPECT_EQ(ErrorOf([&] { env.StreamInt("B", &value); }),
              "Scenario: 'B' StreamMemory: Nothing left to read");
}
