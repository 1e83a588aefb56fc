// The object map: its table's order and growth, the change sets, identifiers, the walks, and the
// streaming of a whole scenario through the file environment.
#include "ScenTestFixture.h"

#include "ScenLib/CNorStreamEnvFile.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenarioFileHeader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace scentest;

namespace {

using IdList = std::vector<CNorvastID>;

// The identifiers in the map's own order.
IdList Walk(const CNorvastScenarioMap& map) {
    IdList ids;
    for (auto* node = map.GetTable().First(); node; node = map.GetTable().Next(node))
        ids.push_back(node->id);
    return ids;
}

IdList Ids(const CNorvastScenarioMap::IdSet& set) {
    return IdList(set.begin(), set.end());
}

// A record of a save's object section: from "WHAT" to the end of "ENDOBJECT".
using Record = std::vector<uint8_t>;

// Byte order of two records. Written out because g++ 12 warns falsely on the memcmp inside the
// vectors' own operator< when it is inlined into std::sort.
bool RecordBefore(const Record& a, const Record& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return a[i] < b[i];
    return a.size() < b.size();
}

std::vector<Record> Records(const std::vector<uint8_t>& file) {
    std::vector<Record> records;
    size_t at = kScenarioFileHeaderSize + 10 + 4; // after the count field
    const std::string end("ENDOBJECT\0", 10);
    while (at < file.size()) {
        const size_t stop = Find(file, end, at);
        if (stop == std::string::npos) break;
        records.emplace_back(file.begin() + static_cast<ptrdiff_t>(at),
                             file.begin() + static_cast<ptrdiff_t>(stop + 10));
        at = stop + 10;
    }
    return records;
}

CNorvastID IdOf(const Record& record) {
    const size_t at = Find(record, "OBJ_ID") + 6 + 4;
    return CNorvastID::FromString(std::string(record.begin() + static_cast<ptrdiff_t>(at),
                                              record.begin() + static_cast<ptrdiff_t>(at + 10))
                                      .c_str());
}

void ExpectSameRecord(const CTestRecord& a, const CTestRecord& b) {
    EXPECT_EQ(a.GetId(), b.GetId());
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.value, b.value);
    EXPECT_EQ(a.level, b.level);
    EXPECT_EQ(a.flag, b.flag);
    EXPECT_EQ(a.blob, b.blob);
    EXPECT_EQ(a.bank, b.bank);
    EXPECT_EQ(a.title.GetText(), b.title.GetText());
    EXPECT_EQ(a.entries, b.entries);
}

class ScenarioMapTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterTestRecord(); }
    std::string Path(const char* name) const { return m_dir / name; }
    kytest::TempDir m_dir;
};

} // namespace

TEST_F(ScenarioMapTest, GrowsWhenTheSevenHundredSixtiethObjectArrives) {
    CNorvastScenarioMap map(ScenarioId());
    EXPECT_EQ(map.GetTable().BucketCount(), 1013u);
    for (int i = 0; i < 759; ++i)
        ASSERT_TRUE(map.InsertObject(new CTestRecord(ObjectId(36, i))));
    EXPECT_EQ(map.GetTable().BucketCount(), 1013u);
    EXPECT_EQ(map.GetTable().Threshold(), 759u);
    ASSERT_TRUE(map.InsertObject(new CTestRecord(ObjectId(36, 759))));
    EXPECT_EQ(map.GetTable().BucketCount(), 2027u);
    EXPECT_EQ(map.GetTable().Threshold(), 1520u);
    EXPECT_EQ(map.GetObjectCount(), 760);
    for (int i = 0; i < 760; ++i)
        ASSERT_NE(map.FindObject(ObjectId(36, i)), nullptr) << i;
}

TEST_F(ScenarioMapTest, ABucketIsWalkedNewestFirst) {
    CNorvastScenarioMap map(ScenarioId());
    // The two differ only in bit 31, which the hash drops.
    const CNorvastID s = ObjectId(36, 5);
    const CNorvastID g = CNorvastID::FromRaw(s.GetRaw() & 0x7FFFFFFFu);
    ASSERT_EQ(map.GetTable().BucketOf(s), map.GetTable().BucketOf(g));
    ASSERT_TRUE(map.InsertObject(new CTestRecord(s)));
    ASSERT_TRUE(map.InsertObject(new CTestRecord(g)));
    EXPECT_EQ(map.FindObject(s)->GetId(), s);
    EXPECT_EQ(map.FindObject(g)->GetId(), g);
    EXPECT_EQ(Walk(map), (IdList{g, s}));

    // The map's iterators walk the same order.
    IdList walked;
    for (auto it = map.Begin(); !it->Equals(*map.End()); it->Next())
        walked.push_back(*it->GetCurrentId());
    EXPECT_EQ(walked, (IdList{g, s}));
    EXPECT_EQ(map.End()->GetCurrentId(), nullptr);
}

// Growth visits the old buckets from 0 upward and each chain from its head, putting every node at
// the head of its new bucket: chains of old buckets 52 and 53 that meet in new bucket 1874 come
// out with bucket 53's nodes first, each chain reversed.
TEST_F(ScenarioMapTest, ChainsThatMergeOnGrowthAreWalkedInTheirNewOrder) {
    const CNorvastID a1 = ObjectId(5, 100), a2 = ObjectId(36, 21835);
    const CNorvastID b1 = ObjectId(5, 2127), b2 = ObjectId(36, 23862);
    CNorvastScenarioMap map(ScenarioId());
    const auto& table = map.GetTable();
    ASSERT_EQ(table.BucketOf(a1), 52u);
    ASSERT_EQ(table.BucketOf(a2), 52u);
    ASSERT_EQ(table.BucketOf(b1), 53u);
    ASSERT_EQ(table.BucketOf(b2), 53u);
    for (const CNorvastID& id : {a1, a2, b1, b2})
        ASSERT_TRUE(map.InsertObject(new CTestRecord(id)));
    IdList before = Walk(map);
    EXPECT_EQ(before, (IdList{a2, a1, b2, b1}));

    // Fillers that fall elsewhere, up to the growth.
    for (int counter = 0; map.GetObjectCount() < 760; ++counter) {
        const CNorvastID id = ObjectId(40, counter);
        if (CScenarioObjectTable::HashOf(id) % 2027 == 1874) continue;
        ASSERT_TRUE(map.InsertObject(new CTestRecord(id)));
    }
    ASSERT_EQ(table.BucketCount(), 2027u);
    const IdList after = Walk(map);
    auto at = std::find(after.begin(), after.end(), b1);
    ASSERT_NE(at, after.end());
    ASSERT_LE(at + 4, after.end());
    EXPECT_EQ(IdList(at, at + 4), (IdList{b1, b2, a1, a2}));
}

// A table that was never used relinks its chains in the order its nodes were made, as moving each
// node to its chain's head, last made first, does; through growths and chains shared by many
// nodes. A table that removed a node, holds a journal or was used before refuses and keeps its
// chains.
TEST_F(ScenarioMapTest, AnUnusedTableRelinksItsChainsInTheOrderItsNodesWereMade) {
    IdList made;
    for (int i = 0; i < 1800; ++i)
        made.push_back(ObjectId(i % 3 == 0 ? 5 : 36, i % 2 == 0 ? i : 2027 * (i % 7) + i));
    auto fill = [&made](CScenarioObjectTable& table) {
        for (const CNorvastID& id : made)
            ASSERT_TRUE(table.Insert(id, refcount_ptr<INorScenarioObject>(new CTestRecord(id))));
    };
    auto walk = [](const CScenarioObjectTable& table) {
        IdList ids;
        for (auto* node = table.First(); node; node = table.Next(node))
            ids.push_back(node->id);
        return ids;
    };
    CScenarioObjectTable moved;
    fill(moved);
    ASSERT_EQ(moved.BucketCount(), 4055u);
    for (size_t i = made.size(); i-- > 0;)
        ASSERT_TRUE(moved.MoveToHead(made[i]));
    CScenarioObjectTable relinked;
    EXPECT_TRUE(relinked.IsUnused());
    fill(relinked);
    EXPECT_FALSE(relinked.IsUnused());
    ASSERT_NE(walk(relinked), walk(moved));
    ASSERT_TRUE(relinked.RelinkInMadeOrder());
    EXPECT_EQ(walk(relinked), walk(moved));
    // The typed walks read the same chains.
    IdList typed;
    for (auto* node = relinked.FirstOfType(5); node; node = relinked.NextOfType(node, 5))
        typed.push_back(node->id);
    IdList expected;
    for (const CNorvastID& id : walk(moved))
        if (id.GetType() == 5) expected.push_back(id);
    EXPECT_EQ(typed, expected);

    CScenarioObjectTable removed;
    fill(removed);
    ASSERT_TRUE(removed.Remove(made[7]));
    const IdList before = walk(removed);
    EXPECT_FALSE(removed.RelinkInMadeOrder());
    EXPECT_EQ(walk(removed), before);
    CScenarioObjectTable journal;
    fill(journal);
    journal.BeginJournal();
    EXPECT_FALSE(journal.RelinkInMadeOrder());
    journal.RollBackJournal();
}

namespace {

// A table's visible state: its bucket count, threshold, size, walk and one type's walk.
struct TableState {
    uint32_t buckets = 0;
    uint32_t threshold = 0;
    uint32_t size = 0;
    IdList walk;
    IdList typed;
    bool operator==(const TableState&) const = default;
};

TableState StateOf(const CScenarioObjectTable& table) {
    TableState state{table.BucketCount(), table.Threshold(), table.Size(), {}, {}};
    for (auto* node = table.First(); node; node = table.Next(node))
        state.walk.push_back(node->id);
    for (auto* node = table.FirstOfType(5); node; node = table.NextOfType(node, 5))
        state.typed.push_back(node->id);
    return state;
}

// Identifiers of two types, many sharing chains, through several growths.
IdList MadeIds(size_t count) {
    IdList made;
    for (size_t i = 0; i < count; ++i)
        made.push_back(ObjectId(i % 3 == 0 ? 5 : 36, static_cast<int>(i % 2 == 0 ? i : 2027 * (i % 7) + i)));
    return made;
}

void Fill(CScenarioObjectTable& table, const IdList& ids) {
    for (const CNorvastID& id : ids)
        ASSERT_TRUE(table.Insert(id, refcount_ptr<INorScenarioObject>(new CTestRecord(id))));
}

// Both tables are alike, and stay alike when the same two objects are added to each.
void ExpectAlikeAfterMore(CScenarioObjectTable& reserved, CScenarioObjectTable& grown) {
    EXPECT_EQ(StateOf(reserved), StateOf(grown));
    const IdList more = {ObjectId(5, 60000), ObjectId(36, 60001)};
    Fill(grown, more);
    Fill(reserved, more);
    EXPECT_EQ(StateOf(reserved), StateOf(grown));
}

} // namespace

// A load sizes an unused table for the count it was given, which may lie either way: after the
// relink the table is the one the same insertions give without it, and later insertions grow it
// as they would.
TEST_F(ScenarioMapTest, AReservedTableRelinksIntoTheStateOfOneThatGrew) {
    const struct {
        uint32_t count;
        size_t inserted;
    } cases[] = {{1800, 1800}, {760, 760}, {5000, 1800}, {800, 1800}, {UINT32_MAX, 10}, {100000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " for " << c.inserted);
        const IdList made = MadeIds(c.inserted);
        CScenarioObjectTable grown;
        Fill(grown, made);
        ASSERT_TRUE(grown.RelinkInMadeOrder());
        CScenarioObjectTable reserved;
        reserved.ReserveForLoad(c.count);
        EXPECT_EQ(reserved.IsReserved(), c.count > 759);
        Fill(reserved, made);
        for (const CNorvastID& id : made)
            ASSERT_NE(reserved.Find(id), nullptr);
        ASSERT_TRUE(reserved.RelinkInMadeOrder());
        EXPECT_FALSE(reserved.IsReserved());
        ExpectAlikeAfterMore(reserved, grown);
    }
    // A table that held a node once, or holds a journal, keeps its buckets.
    CScenarioObjectTable used;
    Fill(used, {ObjectId(36, 1)});
    ASSERT_TRUE(used.Remove(ObjectId(36, 1)));
    used.ReserveForLoad(5000);
    EXPECT_FALSE(used.IsReserved());
    EXPECT_EQ(used.BucketCount(), CScenarioObjectTable::kInitialBuckets);
    CScenarioObjectTable journal;
    journal.BeginJournal();
    journal.ReserveForLoad(5000);
    EXPECT_FALSE(journal.IsReserved());
    journal.RollBackJournal();
}

// Whatever sees or changes the order before the relink (a walk, the bucket count, a removal, a move,
// a journal rolled back, a copy, a clearing) meets the table the insertions give without the
// reservation, and both go on alike.
TEST_F(ScenarioMapTest, AStepBeforeTheRelinkSeesNoReservation) {
    const IdList made = MadeIds(1800);
    using Step = std::function<void(CScenarioObjectTable&)>;
    const std::pair<const char*, Step> steps[] = {
        {"walk", [](CScenarioObjectTable& t) { StateOf(t); }},
        {"bucket", [&](CScenarioObjectTable& t) { t.BucketOf(made[3]); }},
        {"remove", [&](CScenarioObjectTable& t) { ASSERT_TRUE(t.Remove(made[17])); }},
        {"move", [&](CScenarioObjectTable& t) { ASSERT_TRUE(t.MoveToHead(made[900])); }},
        {"journal",
         [&](CScenarioObjectTable& t) {
             t.BeginJournal();
             ASSERT_TRUE(t.Remove(made[5]));
             // Enough to grow the table inside the journal.
             IdList grow;
             for (int i = 0; i < 3000; ++i)
                 grow.push_back(ObjectId(36, 20000 + i));
             Fill(t, grow);
             t.RollBackJournal();
         }},
        {"copy",
         [](CScenarioObjectTable& t) {
             CScenarioObjectTable copy;
             ASSERT_TRUE(copy.CopyFrom(t, [](const INorScenarioObject& o) {
                 return refcount_ptr<INorScenarioObject>(new CTestRecord(o.GetId()));
             }));
             t.Clear();
         }},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        CScenarioObjectTable grown;
        CScenarioObjectTable reserved;
        reserved.ReserveForLoad(4000);
        ASSERT_TRUE(reserved.IsReserved());
        for (CScenarioObjectTable* table : {&grown, &reserved}) {
            Fill(*table, made);
            step(*table);
        }
        EXPECT_FALSE(reserved.IsReserved());
        ExpectAlikeAfterMore(reserved, grown);
        EXPECT_EQ(reserved.RelinkInMadeOrder(), grown.RelinkInMadeOrder());
        EXPECT_EQ(StateOf(reserved), StateOf(grown));
    }
}

// A table's end lets every object it still shares go exactly once: those in its chains after growth,
// one removed inside a journal left open, and none whose node went back to the free list or was
// taken up again.
TEST_F(ScenarioMapTest, TheTableEndLetsEachObjectItSharesGoOnce) {
    std::vector<refcount_ptr<INorScenarioObject>> objects;
    {
        CScenarioObjectTable table;
        for (int i = 0; i < 1000; ++i) {
            objects.emplace_back(new CTestRecord(ObjectId(36, i)));
            ASSERT_TRUE(table.Insert(ObjectId(36, i), objects.back()));
        }
        ASSERT_GT(table.BucketCount(), CScenarioObjectTable::kInitialBuckets);
        // Removed: the node waits on the free list and is taken by the next insertion.
        ASSERT_TRUE(table.Remove(ObjectId(36, 3)));
        ASSERT_TRUE(table.Remove(ObjectId(36, 4)));
        objects.emplace_back(new CTestRecord(ObjectId(36, 5000)));
        ASSERT_TRUE(table.Insert(ObjectId(36, 5000), objects.back()));
        table.BeginJournal();
        ASSERT_TRUE(table.Remove(ObjectId(36, 7)));
        for (size_t i = 0; i < objects.size(); ++i) {
            const bool held = i != 3 && i != 4;
            ASSERT_EQ(objects[i].use_count(), held ? 2 : 1) << i;
        }
    }
    for (size_t i = 0; i < objects.size(); ++i)
        EXPECT_EQ(objects[i].use_count(), 1) << i;
}

// A table takes what an ended one left to its thread (its bucket list, type bit sets and node
// blocks): it starts empty and orders its objects as a table made from nothing does, whether the one
// before held objects in several blocks, grew past its first buckets or was empty.
TEST_F(ScenarioMapTest, ATableMadeAfterAnotherEndedStartsAsANewOne) {
    const std::vector<CNorvastID> ids = [] {
        std::vector<CNorvastID> made;
        for (int i = 0; i < 300; ++i)
            made.push_back(ObjectId(i % 3 ? 36 : 5, i * 7));
        return made;
    }();
    auto walk = [](const CScenarioObjectTable& table, int type) {
        IdList walked;
        for (auto* node = type < 0 ? table.First() : table.FirstOfType(type); node;
             node = type < 0 ? table.Next(node) : table.NextOfType(node, type))
            walked.push_back(node->id);
        return walked;
    };
    for (int before : {0, 600, 1000}) {
        SCOPED_TRACE(before);
        std::vector<refcount_ptr<INorScenarioObject>> objects;
        {
            CScenarioObjectTable ended;
            for (int i = 0; i < before; ++i) {
                objects.emplace_back(new CTestRecord(ObjectId(i % 2 ? 36 : 5, i)));
                ASSERT_TRUE(ended.Insert(objects.back()->GetId(), objects.back()));
            }
        }
        for (const auto& object : objects)
            ASSERT_EQ(object.use_count(), 1);
        CScenarioObjectTable table;
        // Made while the other holds what was kept: its own of everything.
        CScenarioObjectTable fresh;
        for (const CScenarioObjectTable* t : {&table, &fresh}) {
            EXPECT_TRUE(t->IsUnused());
            EXPECT_EQ(t->Size(), 0u);
            EXPECT_EQ(t->BucketCount(), CScenarioObjectTable::kInitialBuckets);
            EXPECT_EQ(t->First(), nullptr);
            for (int type : {5, 36})
                EXPECT_EQ(t->FirstOfType(type), nullptr) << type;
            EXPECT_EQ(t->Find(ObjectId(36, 1)), nullptr);
        }
        for (const CNorvastID& id : ids) {
            ASSERT_TRUE(table.Insert(id, make_refcount<CTestRecord>(id)));
            ASSERT_TRUE(fresh.Insert(id, make_refcount<CTestRecord>(id)));
        }
        for (int type : {-1, 5, 36})
            EXPECT_EQ(walk(table, type), walk(fresh, type)) << type;
        EXPECT_EQ(walk(table, -1).size(), ids.size());
    }
}

// A load into a fresh map and one into a map that held an object before put the same objects in the
// same order.
TEST_F(ScenarioMapTest, LoadsIntoAFreshAndAUsedMapKeepTheSameOrder) {
    CNorvastScenarioMap source(ScenarioId());
    for (int i = 0; i < 900; ++i)
        ASSERT_TRUE(source.InsertObject(CTestRecord::Make(ObjectId(36, i < 600 ? i : 1013 + i), i)));
    ASSERT_TRUE(SaveMap(source, Path("s.sg")));
    CNorvastScenarioMap fresh(ScenarioId());
    ASSERT_TRUE(LoadMap(fresh, Path("s.sg")));
    CNorvastScenarioMap used(ScenarioId());
    ASSERT_TRUE(used.InsertObject(CTestRecord::Make(ObjectId(36, 5000), 1)));
    ASSERT_TRUE(used.EraseObject(ObjectId(36, 5000)));
    ASSERT_TRUE(LoadMap(used, Path("s.sg")));
    EXPECT_EQ(Walk(fresh), Walk(source));
    EXPECT_EQ(Walk(used), Walk(fresh));
    // Both added sets hold every object read, in order, and take later changes as before.
    IdList sorted = Walk(source);
    std::sort(sorted.begin(), sorted.end());
    for (CNorvastScenarioMap* map : {&fresh, &used}) {
        EXPECT_EQ(Ids(map->GetAddedSet()), sorted);
        ASSERT_TRUE(map->EraseObject(sorted[450]));
        ASSERT_TRUE(map->InsertObject(CTestRecord::Make(ObjectId(36, 4000), 1)));
    }
    IdList changed = sorted;
    changed.erase(changed.begin() + 450);
    changed.push_back(ObjectId(36, 4000));
    std::sort(changed.begin(), changed.end());
    EXPECT_EQ(Ids(fresh.GetAddedSet()), changed);
    EXPECT_EQ(Ids(used.GetAddedSet()), changed);
}

// Objects of two types share a chain: removing one type's object keeps the other type's walk,
// and a rolled-back removal puts the object back into its type's walk.
TEST_F(ScenarioMapTest, TypedWalksFollowAChainSharedByTwoTypes) {
    const CNorvastID a1 = ObjectId(5, 100), a2 = ObjectId(36, 21835), b1 = ObjectId(5, 2127);
    CNorvastScenarioMap map(ScenarioId());
    ASSERT_EQ(map.GetTable().BucketOf(a1), map.GetTable().BucketOf(a2));
    for (const CNorvastID& id : {a1, a2, b1})
        ASSERT_TRUE(map.InsertObject(new CTestRecord(id)));
    auto typed = [&map](int type) {
        IdList ids;
        for (iterator_omap it(&map, type); !it.IsEnd(); it.Next())
            ids.push_back(*it.GetId());
        return ids;
    };
    ASSERT_EQ(typed(5), (IdList{a1, b1}));
    ASSERT_EQ(typed(36), (IdList{a2}));

    map.BeginBatch();
    ASSERT_TRUE(map.EraseObject(a1));
    EXPECT_EQ(typed(5), (IdList{b1}));
    EXPECT_EQ(typed(36), (IdList{a2}));
    map.RollBackBatch();
    EXPECT_EQ(typed(5), (IdList{a1, b1}));

    ASSERT_TRUE(map.EraseObject(a2));
    EXPECT_EQ(typed(36), IdList{});
    EXPECT_EQ(typed(5), (IdList{a1, b1}));
    for (int type : {-1, 40, CScenarioObjectTable::kKinds, CNorvastID::kBadType})
        EXPECT_EQ(typed(type), IdList{}) << type;
}

TEST_F(ScenarioMapTest, ChangeSets) {
    const CNorvastID a = ObjectId(36, 1), b = ObjectId(36, 2);
    CNorvastScenarioMap map(ScenarioId());

    EXPECT_EQ(map.FindObjectForChange(a), nullptr);
    EXPECT_TRUE(map.GetChangedSet().empty());
    EXPECT_FALSE(map.EraseObject(a));
    EXPECT_FALSE(map.EraseObject(CNorvastID::MakeInvalid()));
    EXPECT_FALSE(map.InsertObject(nullptr));

    // Inserted then erased before a reset: no trace.
    ASSERT_TRUE(map.InsertObject(new CTestRecord(a)));
    ASSERT_NE(map.FindObjectForChange(a), nullptr);
    EXPECT_EQ(Ids(map.GetAddedSet()), IdList{a});
    EXPECT_EQ(Ids(map.GetChangedSet()), IdList{a});
    EXPECT_TRUE(map.EraseObject(a));
    EXPECT_TRUE(map.GetAddedSet().empty());
    EXPECT_TRUE(map.GetChangedSet().empty());
    EXPECT_TRUE(map.GetErasedSet().empty());

    // Inserted, reset, erased: erased. Inserted again: erased and added.
    ASSERT_TRUE(map.InsertObject(new CTestRecord(a)));
    ASSERT_TRUE(map.InsertObject(new CTestRecord(b)));
    CTestRecord* duplicate = new CTestRecord(a);
    EXPECT_FALSE(map.InsertObject(duplicate));
    delete duplicate; // refused: still the caller's
    map.ResetChanges();
    EXPECT_NE(map.FindObject(b), nullptr);
    EXPECT_TRUE(map.GetChangedSet().empty());
    ASSERT_TRUE(map.EraseObject(a));
    EXPECT_EQ(Ids(map.GetErasedSet()), IdList{a});
    ASSERT_TRUE(map.InsertObject(new CTestRecord(a)));
    EXPECT_EQ(Ids(map.GetErasedSet()), IdList{a});
    EXPECT_EQ(Ids(map.GetAddedSet()), IdList{a});

    map.FindObjectForChange(b);
    CNorvastScenarioMap::IdSet changed;
    map.GetChangedIds(changed);
    EXPECT_EQ(Ids(changed), (IdList{a, b}));
    CNorvastScenarioMap::IdSet erased;
    map.GetErasedIds(erased);
    EXPECT_EQ(Ids(erased), IdList{a});
}

TEST_F(ScenarioMapTest, SharedTakenAndReplacedObjects) {
    const CNorvastID a = ObjectId(36, 1);
    CNorvastScenarioMap map(ScenarioId());
    refcount_ptr<INorScenarioObject> mine(new CTestRecord(a));
    ASSERT_TRUE(map.InsertObjectShared(mine));
    EXPECT_EQ(map.FindObjectShared(a), mine);
    EXPECT_EQ(mine.use_count(), 2);
    EXPECT_TRUE(map.FindObjectShared(ObjectId(36, 9)).empty());
    map.ResetChanges();

    // Replacing touches no set and releases the old object's share.
    refcount_ptr<INorScenarioObject> replacement(new CTestRecord(a));
    EXPECT_TRUE(map.ReplaceObject(replacement));
    EXPECT_EQ(mine.use_count(), 1);
    EXPECT_EQ(map.FindObject(a), replacement.get());
    EXPECT_FALSE(map.ReplaceObject(refcount_ptr<INorScenarioObject>(new CTestRecord(ObjectId(36, 2)))));
    EXPECT_TRUE(map.GetAddedSet().empty() && map.GetChangedSet().empty() && map.GetErasedSet().empty());

    // Taking hands the object over and counts as an erasure.
    refcount_ptr<INorScenarioObject> taken;
    EXPECT_TRUE(map.TakeObject(a, taken));
    EXPECT_EQ(taken, replacement);
    EXPECT_EQ(map.FindObject(a), nullptr);
    EXPECT_EQ(Ids(map.GetErasedSet()), IdList{a});
    EXPECT_FALSE(map.TakeObject(a, taken));
}

TEST_F(ScenarioMapTest, Identifiers) {
    CNorvastScenarioMap map(ScenarioId(3));
    // A new map's counters start at 0.
    EXPECT_EQ(map.CreateId(36), ObjectId(36, 0, 3));
    map.SetIdCounter(36, 5);
    EXPECT_EQ(map.CreateId(36), ObjectId(36, 5, 3));
    EXPECT_EQ(map.CreateId(36), ObjectId(36, 6, 3));
    EXPECT_EQ(map.GetNextId(36), ObjectId(36, 7, 3));
    EXPECT_EQ(map.GetNextId(36), ObjectId(36, 7, 3));
    map.SetIdCounter(36, 65536);
    EXPECT_TRUE(map.CreateId(36).IsInvalid());
    EXPECT_TRUE(map.CreateId(58).IsInvalid());
    EXPECT_TRUE(map.GetNextId(-1).IsInvalid());
    EXPECT_EQ(map.GetObjectCountId(), ObjectId(23, 0, 3));

    // Rebuilt from the objects present; the first invalid object stops the walk.
    CNorvastScenarioMap filled(ScenarioId());
    filled.InsertObject(new CTestRecord(ObjectId(36, 4)));
    filled.InsertObject(new CTestRecord(ObjectId(36, 2)));
    filled.InsertObject(new CTestRecord(ObjectId(40, 0)));
    filled.SetIdCounter(41, 9);
    EXPECT_TRUE(filled.RebuildIdCounters());
    EXPECT_EQ(filled.GetIdCounter(36), 5);
    EXPECT_EQ(filled.GetIdCounter(40), 1);
    EXPECT_EQ(filled.GetIdCounter(41), 0);
    static_cast<CTestRecord*>(filled.FindObject(ObjectId(40, 0)))->valid = false;
    EXPECT_FALSE(filled.RebuildIdCounters());
}

// The objects are made in the reverse of the map's order, so that a walk in the order they were made
// would meet another invalid object first. A rebuild names the first invalid one in map order, and
// leaves the counters of the objects after it at 0, whether the table holds every node it made or
// one was removed.
TEST_F(ScenarioMapTest, ARebuildNamesTheFirstInvalidObjectInMapOrder) {
    const IdList ids = {ObjectId(36, 7), ObjectId(40, 3), ObjectId(41, 5)};
    CNorvastScenarioMap probe(ScenarioId());
    for (const CNorvastID& id : ids)
        ASSERT_TRUE(probe.InsertObject(new CTestRecord(id)));
    const IdList order = Walk(probe);
    ASSERT_EQ(order.size(), 3u);
    for (bool removeOne : {false, true}) {
        CNorvastScenarioMap map(ScenarioId());
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            ASSERT_TRUE(map.InsertObject(new CTestRecord(*it)));
        if (removeOne) {
            ASSERT_TRUE(map.InsertObject(new CTestRecord(ObjectId(42, 0))));
            ASSERT_TRUE(map.EraseObject(ObjectId(42, 0)));
        }
        ASSERT_EQ(Walk(map), order);
        EXPECT_TRUE(map.RebuildIdCounters());
        for (const CNorvastID& id : order)
            EXPECT_EQ(map.GetIdCounter(id.GetType()), id.GetCounter() + 1) << removeOne;

        static_cast<CTestRecord*>(map.FindObject(order[1]))->valid = false;
        static_cast<CTestRecord*>(map.FindObject(order[2]))->valid = false;
        CNorvastID invalid;
        EXPECT_FALSE(map.RebuildIdCounters(&invalid));
        EXPECT_EQ(invalid, order[1]) << removeOne;
        EXPECT_EQ(map.GetIdCounter(order[0].GetType()), order[0].GetCounter() + 1) << removeOne;
        EXPECT_EQ(map.GetIdCounter(order[1].GetType()), order[1].GetCounter() + 1) << removeOne;
        EXPECT_EQ(map.GetIdCounter(order[2].GetType()), 0) << removeOne;
    }
}

TEST_F(ScenarioMapTest, WalkOverOneType) {
    CNorvastScenarioMap map(ScenarioId());
    for (int i = 0; i < 6; ++i)
        map.InsertObject(new CTestRecord(ObjectId(i % 2 ? 30 : 36, i)));
    IdList expected;
    for (const CNorvastID& id : Walk(map))
        if (id.GetType() == 30) expected.push_back(id);
    IdList walked;
    for (iterator_omap it(&map, 30); it != iterator_omap::End(&map, 30); it.Next()) {
        ASSERT_NE(it.GetObject(), nullptr);
        walked.push_back(*it.GetId());
    }
    EXPECT_EQ(walked, expected);
    EXPECT_EQ(walked.size(), 3u);

    iterator_omap none(&map, 41);
    EXPECT_TRUE(none.IsEnd());
    EXPECT_EQ(none.GetObject(), nullptr);
    EXPECT_TRUE(none.Next().IsEnd());
}

TEST_F(ScenarioMapTest, AnEmptyScenarioSavesItsCountAlone) {
    CNorvastScenarioMap map(ScenarioId());
    ASSERT_TRUE(SaveMap(map, Path("empty.sg")));
    EXPECT_EQ(Tail(kytest::ReadBytes(Path("empty.sg")), 2743), Bytes().IntField("S001OB0000", 0).Get());
    CNorvastScenarioMap loaded(ScenarioId());
    EXPECT_TRUE(LoadMap(loaded, Path("empty.sg")));
    EXPECT_EQ(loaded.GetObjectCount(), 0);

    // An environment with an error streams nothing.
    CNorStreamEnvFile env(Path("other.sg").c_str(), ScenarioId(), SaveSummary());
    env.AddError("before");
    EXPECT_FALSE(map.StreamObjects(&env));
    EXPECT_STREQ(env.GetErrors(), "before\n");
    EXPECT_FALSE(map.StreamObjects(nullptr));
}

// save1 -> load -> save2 -> load -> save3: a load keeps each bucket's chain in the order of the file,
// so save2 is save1 byte for byte, objects sharing a bucket and a table grown on the way included.
// Only a table that grew and then lost objects again, so that the load stops at fewer buckets, saves
// another order after its load: from then on the saves repeat.
TEST_F(ScenarioMapTest, RoundTripKeepsEveryRecordAndItsOrder) {
    struct Case {
        const char* what;
        std::vector<int> counters;
        // Erased again before the first save.
        std::vector<int> erased;
    };
    // Past growth to 2027 buckets, counters 2027 apart share a bucket.
    std::vector<int> many;
    for (int i = 0; i < 1500; ++i)
        many.push_back(i < 1100 ? i : 2027 + i - 1100);
    // 800 objects grow the table to 2027 buckets; 100 of them go again.
    std::vector<int> all, erased;
    for (int i = 0; i < 800; ++i)
        all.push_back(i < 600 ? i : 2027 + i - 600);
    for (int i = 0; i < 100; ++i)
        erased.push_back(i * 6);
    // 5 and 5 + 1013 share a bucket; so do 7 and 7 + 2 * 1013.
    const std::vector<Case> cases = {
        {"shared buckets", {5, 9, 5 + 1013, 7, 100, 7 + 2026}, {}},
        {"grown table", many, {}},
        {"grown, then fewer objects", all, erased},
    };
    for (const Case& c : cases) {
        CNorvastScenarioMap first(ScenarioId());
        for (int counter : c.counters)
            ASSERT_TRUE(first.InsertObject(CTestRecord::Make(ObjectId(36, counter), counter)));
        for (int counter : c.erased)
            ASSERT_TRUE(first.EraseObject(ObjectId(36, counter)));
        ASSERT_TRUE(SaveMap(first, Path("1.sg"))) << c.what;
        CNorvastScenarioMap second(ScenarioId());
        std::string errors;
        ASSERT_TRUE(LoadMap(second, Path("1.sg"), &errors)) << c.what << errors;
        ASSERT_TRUE(SaveMap(second, Path("2.sg"))) << c.what;
        CNorvastScenarioMap third(ScenarioId());
        ASSERT_TRUE(LoadMap(third, Path("2.sg"), &errors)) << c.what << errors;
        ASSERT_TRUE(SaveMap(third, Path("3.sg"))) << c.what;

        for (int counter : c.counters) {
            const auto* original = static_cast<CTestRecord*>(first.FindObject(ObjectId(36, counter)));
            const auto* loaded = dynamic_cast<CTestRecord*>(third.FindObject(ObjectId(36, counter)));
            if (!original) {
                EXPECT_EQ(loaded, nullptr) << c.what << counter;
                continue;
            }
            ASSERT_NE(loaded, nullptr) << c.what << counter;
            ExpectSameRecord(*original, *loaded);
        }
        const std::vector<uint8_t> save1 = kytest::ReadBytes(Path("1.sg"));
        const std::vector<uint8_t> save2 = kytest::ReadBytes(Path("2.sg"));
        const std::vector<Record> records1 = Records(save1);
        ASSERT_EQ(records1.size(), c.counters.size() - c.erased.size()) << c.what;
        // Two neighbours of save1 share a bucket: a load that reversed chains would show.
        bool shared = false;
        for (size_t i = 1; i < records1.size(); ++i)
            shared = shared || first.GetTable().BucketOf(IdOf(records1[i])) ==
                                   first.GetTable().BucketOf(IdOf(records1[i - 1]));
        EXPECT_TRUE(shared) << c.what << ": the fixture must share a bucket";
        EXPECT_EQ(kytest::ReadBytes(Path("3.sg")), save2) << c.what;
        if (c.erased.empty()) {
            EXPECT_EQ(save2, save1) << c.what;
            EXPECT_EQ(third.GetTable().BucketCount(), first.GetTable().BucketCount()) << c.what;
        } else {
            EXPECT_EQ(first.GetTable().BucketCount(), 2027u) << c.what;
            EXPECT_EQ(third.GetTable().BucketCount(), 1013u) << c.what;
            std::vector<Record> sorted1 = records1, sorted2 = Records(save2);
            EXPECT_NE(sorted1, sorted2) << c.what;
            std::sort(sorted1.begin(), sorted1.end(), RecordBefore);
            std::sort(sorted2.begin(), sorted2.end(), RecordBefore);
            EXPECT_EQ(sorted1, sorted2) << c.what;
        }
    }
}

TEST_F(ScenarioMapTest, SavingAnUnregisteredObjectFails) {
    CNorvastScenarioMap map(ScenarioId());
    ASSERT_TRUE(map.InsertObject(new CUnregisteredRecord(ObjectId(36, 2))));
    std::string errors;
    EXPECT_FALSE(SaveMap(map, Path("x.sg"), &errors));
    EXPECT_EQ(
        errors,
        "Scenario: 'S001UN0002' CNorvastScenarioMap::SaveObjects: Class not registered for streaming\n");
    EXPECT_FALSE(kytest::PathExists(Path("x.sg")));
}

TEST_F(ScenarioMapTest, ABrokenLoadLeavesTheMapAsItWas) {
    CNorvastScenarioMap source(ScenarioId());
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(source.InsertObject(CTestRecord::Make(ObjectId(36, i), i)));
    ASSERT_TRUE(SaveMap(source, Path("good.sg")));
    const std::vector<uint8_t> good = kytest::ReadBytes(Path("good.sg"));

    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> edit;
        std::string message;
    };
    auto replace = [](const std::string& from, const std::string& to) {
        return [from, to](std::vector<uint8_t>& file) {
            const size_t at = Find(file, from);
            ASSERT_NE(at, std::string::npos) << from;
            std::copy(to.begin(), to.end(), file.begin() + static_cast<ptrdiff_t>(at));
        };
    };
    const std::vector<Case> cases = {
        {"truncated in the last object", [](std::vector<uint8_t>& f) { f.resize(f.size() - 20); },
         "CNorStreamEnvFile::ReadFile: Reading from file\n"},
        {"unknown class", replace(".?AVCTestRecord@@", ".?AVCTestRecorD@@"),
         "Scenario: 'S001UN0001' CNorvastScenarioMap::LoadObjects: Creating object\n"},
        {"negative count",
         [](std::vector<uint8_t>& f) { std::fill(f.begin() + 2753, f.begin() + 2757, 0xFF); },
         "Scenario: 'S001OB0000' CNorvastScenarioMap::LoadObjects: Invalid count\n"},
        {"count beyond the objects", [](std::vector<uint8_t>& f) { f[2753] = 4; },
         "CNorStreamEnvFile::ReadFile: Reading from file\n"},
        {"object marker", replace("BEGOBJECT", "BEGOBJECX"), "CNorStreamEnvFile::BegObject\n"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = good;
        c.edit(file);
        kytest::WriteBytes(Path("bad.sg"), file);
        CNorvastScenarioMap map(ScenarioId());
        ASSERT_TRUE(map.InsertObject(new CTestRecord(ObjectId(36, 50))));
        map.ResetChanges();
        map.FindObjectForChange(ObjectId(36, 50));
        std::string errors;
        EXPECT_FALSE(LoadMap(map, Path("bad.sg"), &errors)) << c.what;
        EXPECT_EQ(errors, c.message) << c.what;
        EXPECT_EQ(Walk(map), IdList{ObjectId(36, 50)}) << c.what;
        EXPECT_TRUE(map.GetAddedSet().empty()) << c.what;
        EXPECT_EQ(Ids(map.GetChangedSet()), IdList{ObjectId(36, 50)}) << c.what;
    }
}

// Object records read the same wherever they lie against the bytes read ahead: the server data
// before them moves the object section across the end of the first read (and beyond it, where the
// data is skipped in the file), and a load while another environment of the thread is open reads
// ahead in smaller blocks.
TEST_F(ScenarioMapTest, ObjectRecordsReadTheSameWhereverTheyLie) {
    CNorvastScenarioMap source(ScenarioId());
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(source.InsertObject(CTestRecord::Make(ObjectId(36, i * 3), i)));
    ASSERT_TRUE(SaveMap(source, Path("s.sg")));
    const std::vector<uint8_t> objects = Tail(kytest::ReadBytes(Path("s.sg")), kScenarioFileHeaderSize);
    ASSERT_GT(objects.size(), 2000u);
    constexpr size_t kReadAhead = 256 * 1024, kSmallReadAhead = 32 * 1024;
    std::vector<size_t> shifts = {0, 7, kReadAhead + 100};
    // Every offset of the section's first 300 bytes at the first read's end, past the header.
    for (size_t back = 0; back < 300; back += 7)
        shifts.push_back(kReadAhead - kScenarioFileHeaderSize - back);
    for (bool otherOpen : {false, true}) {
        if (otherOpen) {
            shifts = {0};
            for (size_t back = 0; back < 300; back += 7)
                shifts.push_back(kSmallReadAhead - kScenarioFileHeaderSize - back);
        }
        // Held open across the loads, it keeps the thread's read-ahead buffer.
        std::unique_ptr<CNorStreamEnvFile> other;
        if (otherOpen) other = std::make_unique<CNorStreamEnvFile>(Path("s.sg").c_str(), ScenarioId());
        for (size_t shift : shifts) {
            SCOPED_TRACE(std::to_string(shift) + (otherOpen ? " beside another" : ""));
            SaveSummary block;
            block.SetServerDataLength(static_cast<int32_t>(shift));
            std::vector<uint8_t> file = HeaderBytes(ScenarioId(), block);
            file.resize(file.size() + shift, 0xAB);
            file.insert(file.end(), objects.begin(), objects.end());
            kytest::WriteBytes(Path("shifted.sg"), file);
            CNorvastScenarioMap map(ScenarioId());
            std::string errors;
            ASSERT_TRUE(LoadMap(map, Path("shifted.sg"), &errors)) << errors;
            ASSERT_EQ(Walk(map), Walk(source));
            for (const CNorvastID& id : Walk(source))
                ExpectSameRecord(*static_cast<CTestRecord*>(source.FindObject(id)),
                                 *dynamic_cast<CTestRecord*>(map.FindObject(id)));
        }
    }
}

// A record of an object's class and identifier in another form than the writers give reads as its
// fields do: a class name with a zero inside it, an identifier text that parses otherwise, and
// the refusals of names that are too long, empty, cut or one character short of a class.
TEST_F(ScenarioMapTest, ObjectRecordsInOtherFormsReadAsTheirFields) {
    CNorvastScenarioMap source(ScenarioId());
    for (int i : {10, 11})
        ASSERT_TRUE(source.InsertObject(CTestRecord::Make(ObjectId(36, i), i)));
    ASSERT_TRUE(SaveMap(source, Path("good.sg")));
    const std::vector<uint8_t> good = kytest::ReadBytes(Path("good.sg"));
    const std::string name = CTestRecord::kRegisteredName;
    // The first record's class field: "WHAT", its length and the name with its zero.
    const size_t what = Find(good, "WHAT");
    const size_t whatSize = 4 + 4 + name.size() + 1;
    ASSERT_NE(what, std::string::npos);
    auto withClassField = [&](const std::vector<uint8_t>& field, size_t record = 0) {
        std::vector<uint8_t> file = good;
        size_t at = what;
        for (size_t i = 0; i < record; ++i)
            at = Find(file, "WHAT", at + 1);
        file.erase(file.begin() + static_cast<ptrdiff_t>(at),
                   file.begin() + static_cast<ptrdiff_t>(at + whatSize));
        file.insert(file.begin() + static_cast<ptrdiff_t>(at), field.begin(), field.end());
        return file;
    };
    auto classField = [](const std::string& stored, int32_t length) {
        return Bytes().Name("WHAT").Int(length).Raw(stored.data(), stored.size()).Get();
    };
    const std::string first = Text(ObjectId(36, 10));
    std::vector<uint8_t> upper = good;
    const size_t idText = Find(upper, first);
    ASSERT_NE(idText, std::string::npos);
    upper[idText + 9] = 'A'; // "S001UN000a" written as "S001UN000A"
    const CNorvastID parsedUpper = CNorvastID::FromString("S001UN000A");
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        std::string error; // the first line; "" for a load
        IdList loaded;
    };
    const std::string zeroInside = name + std::string("\0more", 5) + std::string(1, '\0');
    const std::string shorter = name.substr(0, name.size() - 1) + std::string(1, '\0');
    const std::vector<Case> cases = {
        {"as written", good, "", {ObjectId(36, 10), ObjectId(36, 11)}},
        {"a zero inside the name",
         withClassField(classField(zeroInside, static_cast<int32_t>(zeroInside.size()))),
         "",
         {ObjectId(36, 10), ObjectId(36, 11)}},
        {"the identifier's digits in capitals", upper,
         parsedUpper.IsInvalid() ? "Scenario: 'OBJ_ID' S001UN000A" : "",
         parsedUpper.IsInvalid() ? IdList{} : IdList{ObjectId(36, 10), ObjectId(36, 11)}},
        {"a name longer than its buffer",
         withClassField(classField(std::string(300, 'x') + '\0', 301)),
         "CNorStreamEnvFile::ReadFile: Reading from file",
         {}},
        {"an empty name",
         withClassField(Bytes().Name("WHAT").Int(1).Raw("", 1).Get()),
         "Scenario: '" + first + "' CNorvastScenarioMap::LoadObjects: Creating object",
         {}},
        {"a name of no bytes",
         withClassField(Bytes().Name("WHAT").Int(0).Get()),
         "Scenario: '" + first + "' CNorvastScenarioMap::LoadObjects: Creating object",
         {}},
        {"a name without its zero",
         withClassField(classField(name + "x", static_cast<int32_t>(name.size() + 1))),
         "CNorStreamEnvFile::ReadFile: Reading from file",
         {}},
        {"the second one character short",
         withClassField(classField(shorter, static_cast<int32_t>(shorter.size())), 1),
         "Scenario: '" + Text(ObjectId(36, 11)) + "' CNorvastScenarioMap::LoadObjects: Creating object",
         {}},
    };
    for (const Case& c : cases) {
        CNorvastScenarioMap map(ScenarioId());
        EXPECT_EQ(LoadBytes(map, Path("edited.sg"), c.file), c.error) << c.what;
        EXPECT_EQ(Walk(map), c.loaded) << c.what;
    }
}

// A whole-scenario load checks every object after reading: the first invalid one refuses the load
// by its identifier, and the objects read and the counters go back to what they were.
TEST_F(ScenarioMapTest, ALoadWithAnInvalidObjectIsTakenBack) {
    CNorvastScenarioMap source(ScenarioId());
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(source.InsertObject(CTestRecord::Make(ObjectId(36, i), i)));
    ASSERT_TRUE(SaveMap(source, Path("s.sg")));

    CNorvastScenarioMap valid(ScenarioId());
    {
        CNorStreamEnvFile env(Path("s.sg").c_str(), ScenarioId());
        EXPECT_TRUE(valid.LoadScenario(&env)) << (env.GetErrors() ? env.GetErrors() : "");
    }
    EXPECT_EQ(valid.GetObjectCount(), 3);
    EXPECT_EQ(valid.GetIdCounter(36), 4);

    CNorvastScenarioMap map(ScenarioId());
    auto* broken = new CTestRecord(ObjectId(40, 0));
    broken->valid = false;
    ASSERT_TRUE(map.InsertObject(broken));
    map.ResetChanges();
    map.SetIdCounter(36, 2);
    CNorStreamEnvFile env(Path("s.sg").c_str(), ScenarioId());
    EXPECT_FALSE(map.LoadScenario(&env));
    EXPECT_STREQ(env.GetErrors(),
                 "Scenario: 'S001SI0000' CNorvastScenarioMap::LoadObjects: Invalid object\n");
    EXPECT_EQ(Walk(map), IdList{ObjectId(40, 0)});
    EXPECT_TRUE(map.GetAddedSet().empty());
    EXPECT_EQ(map.GetIdCounter(36), 2);
    EXPECT_EQ(map.GetIdCounter(40), 0);
}

// An identifier already in the map keeps its object; the one read is dropped.
TEST_F(ScenarioMapTest, LoadingKeepsAnObjectAlreadyPresent) {
    CNorvastScenarioMap source(ScenarioId());
    ASSERT_TRUE(source.InsertObject(CTestRecord::Make(ObjectId(36, 1), 1)));
    ASSERT_TRUE(source.InsertObject(CTestRecord::Make(ObjectId(36, 2), 2)));
    ASSERT_TRUE(SaveMap(source, Path("s.sg")));

    CNorvastScenarioMap map(ScenarioId());
    CTestRecord* present = CTestRecord::Make(ObjectId(36, 1), 9);
    ASSERT_TRUE(map.InsertObject(present));
    ASSERT_TRUE(LoadMap(map, Path("s.sg")));
    EXPECT_EQ(map.FindObject(ObjectId(36, 1)), present);
    EXPECT_EQ(present->value, 9 * 1000 - 7);
    EXPECT_EQ(map.GetObjectCount(), 2);
}

// A save of scenario 1 loads into a map of scenario 4: every identifier takes the number 4, and the
// counted lists are still found.
TEST_F(ScenarioMapTest, LoadingIntoAnotherScenarioNumber) {
    CNorvastScenarioMap source(ScenarioId(1));
    ASSERT_TRUE(source.InsertObject(CTestRecord::Make(ObjectId(36, 3, 1), 3)));
    ASSERT_TRUE(SaveMap(source, Path("s.sg")));

    CNorvastScenarioMap map(ScenarioId(4));
    const CNorvastID file = ScenarioId(1);
    std::string errors;
    ASSERT_TRUE(LoadMap(map, Path("s.sg"), &errors, &file)) << errors;
    auto* loaded = dynamic_cast<CTestRecord*>(map.FindObject(ObjectId(36, 3, 4)));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->entries, (std::vector<int32_t>{30, 31, 32}));
    EXPECT_EQ(loaded->title.GetOwnerId(), ObjectId(36, 3, 4));
}
