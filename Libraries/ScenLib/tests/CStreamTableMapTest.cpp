// The table map of the table environment: key list order and identity, growth of the hash table,
// and what Clear releases.
#include "ScenLib/CStreamTableMap.h"

#include "ScenLib/INorvastStream.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A stream that only tells when it goes.
class CountedStream : public INorvastStream {
public:
    explicit CountedStream(int* alive) : m_alive(alive) { ++*m_alive; }
    ~CountedStream() override { --*m_alive; }
    INorvastStreamEnv* GetEnv() const override { return nullptr; }
    bool IsWriting() const override { return false; }
    bool IsReading() const override { return true; }
    const char* GetErrors() const override { return nullptr; }
    void AddError(const char*) override {}
    void BegRecord() override {}
    void EndRecord() override {}
    bool HasField(const char*) override { return true; }
    void StreamString(const char*, char*, int32_t) override {}
    void StreamInt(const char*, int32_t*) override {}
    void StreamByte(const char*, uint8_t*) override {}
    void StreamBool(const char*, bool*) override {}
    void StreamBinary(const char*, void*, int32_t*, int32_t) override {}
    void StreamId(const char*, CNorvastID*) override {}
    void StreamCurrency(const char*, CCurrency*) override {}
    void StreamText(const char*, ScenarioText*) override {}

private:
    int* m_alive;
};

CStreamKeys Keys(std::initializer_list<std::pair<const char*, const char*>> keys) {
    CStreamKeys list;
    for (const auto& [name, value] : keys)
        list.AddString(name, value);
    return list;
}

} // namespace

TEST(StreamKeyListLess, FewerKeysFirstThenValuesInOrderNamesIgnored) {
    struct Case {
        CStreamKeys a, b;
        bool aFirst, bFirst;
    } cases[] = {
        {Keys({}), Keys({{"INV_ID", "S001IV0000"}}), true, false},
        {Keys({{"A", "zzz"}}), Keys({{"A", "a"}, {"B", "a"}}), true, false},
        {Keys({{"A", "x"}, {"B", "1"}}), Keys({{"A", "x"}, {"B", "2"}}), true, false},
        {Keys({{"A", "B"}}), Keys({{"A", "a"}}), true, false}, // byte values
        {Keys({{"INV_ID", "S001IV0000"}}), Keys({{"OTHER", "S001IV0000"}}), false, false},
        {Keys({}), Keys({}), false, false},
    };
    StreamKeyListLess less;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a.ToText().c_str() + std::string(" / ") + c.b.ToText().c_str());
        EXPECT_EQ(less(c.a, c.b), c.aFirst);
        EXPECT_EQ(less(c.b, c.a), c.bFirst);
    }
}

TEST(CStreamTableMap, OneStreamPerTableAndKeyList) {
    int alive = 0;
    CStreamTableMap map;
    const refcount_ptr<INorvastStream> all(new CountedStream(&alive));
    const refcount_ptr<INorvastStream> one(new CountedStream(&alive));
    const refcount_ptr<INorvastStream> other(new CountedStream(&alive));
    const CStreamKeys none;
    const CStreamKeys inventory = Keys({{"INV_ID", "S001IV0000"}});

    EXPECT_TRUE(map.Insert("SInventr.dbf", none, all));
    EXPECT_TRUE(map.Insert("SInventr.dbf", inventory, one));
    EXPECT_FALSE(map.Insert("SInventr.dbf", Keys({{"OWNER", "S001IV0000"}}), other)); // same values
    EXPECT_FALSE(map.Insert("SInventr.dbf", none, other));
    EXPECT_TRUE(map.Insert("SItem.dbf", none, other));
    EXPECT_EQ(map.Find("SInventr.dbf", none), all.get());
    EXPECT_EQ(map.Find("SInventr.dbf", Keys({{"X", "S001IV0000"}})), one.get());
    EXPECT_EQ(map.Find("SInventr.dbf", Keys({{"INV_ID", "S001IV0001"}})), nullptr);
    EXPECT_EQ(map.Find("sinventr.dbf", none), nullptr); // names match exactly
    EXPECT_EQ(map.GetTableCount(), 2u);

    // Twelve characters fit; thirteen are no table name.
    EXPECT_TRUE(map.Insert("ABCDEFGH.dbf", none, other));
    EXPECT_FALSE(map.Insert("ABCDEFGHI.dbf", none, other));
    EXPECT_EQ(map.Find("ABCDEFGHI.dbf", none), nullptr);
    EXPECT_FALSE(map.Insert(nullptr, none, other));
    EXPECT_FALSE(map.Insert("SNull.dbf", none, refcount_ptr<INorvastStream>()));
}

TEST(CStreamTableMap, The153rdNameGrowsTheTableAndEveryNameStaysFound) {
    int alive = 0;
    CStreamTableMap map;
    const refcount_ptr<INorvastStream> stream(new CountedStream(&alive));
    auto name = [](int i) { return "T" + std::to_string(i) + ".dbf"; };
    EXPECT_EQ(map.GetBucketCount(), 203u);
    for (int i = 0; i < 152; ++i)
        ASSERT_TRUE(map.Insert(name(i).c_str(), CStreamKeys(), stream));
    EXPECT_EQ(map.GetBucketCount(), 203u);
    ASSERT_TRUE(map.Insert(name(152).c_str(), CStreamKeys(), stream));
    EXPECT_EQ(map.GetBucketCount(), 407u);
    for (int i = 0; i <= 152; ++i)
        EXPECT_EQ(map.Find(name(i).c_str(), CStreamKeys()), stream.get()) << name(i);
}

// A name is found by its text: one buffer that names one table and then another, the same text at
// other addresses, and names that differ in a last character only, find each table's own streams.
TEST(CStreamTableMap, ANameIsItsTextNotItsAddress) {
    int alive = 0;
    CStreamTableMap map;
    const refcount_ptr<INorvastStream> unit(new CountedStream(&alive));
    const refcount_ptr<INorvastStream> stack(new CountedStream(&alive));
    const CStreamKeys none;
    char name[16] = "SUnit.dbf";
    EXPECT_TRUE(map.Insert(name, none, unit));
    EXPECT_EQ(map.Find(name, none), unit.get());
    std::strcpy(name, "SStack.dbf");
    EXPECT_EQ(map.Find(name, none), nullptr);
    EXPECT_TRUE(map.Insert(name, none, stack));
    EXPECT_EQ(map.Find(name, none), stack.get());
    std::strcpy(name, "SUnit.dbf");
    EXPECT_EQ(map.Find(name, none), unit.get());
    EXPECT_FALSE(map.Insert(name, none, stack));
    const std::string copy = "SStack.dbf";
    EXPECT_EQ(map.Find(copy.c_str(), none), stack.get());
    EXPECT_EQ(map.Find("SUnit.dbf", none), unit.get());
    // Names of twelve characters that differ in their last ones only.
    EXPECT_TRUE(map.Insert("SUnitGrp.dbf", none, unit));
    EXPECT_EQ(map.Find("SUnitGrp.dbx", none), nullptr);
    EXPECT_TRUE(map.Insert("SUnitGrp.dbx", none, stack));
    EXPECT_EQ(map.Find("SUnitGrp.dbf", none), unit.get());
    EXPECT_EQ(map.Find("SUnitGrp.dbx", none), stack.get());
    EXPECT_EQ(map.Find("SUnitGrp.db", none), nullptr);
    map.Clear();
    EXPECT_EQ(map.Find(name, none), nullptr);
    EXPECT_EQ(map.Find(copy.c_str(), none), nullptr);
}

TEST(CStreamTableMap, ClearReleasesWhatOnlyTheMapHeld) {
    int alive = 0;
    refcount_ptr<INorvastStream> kept(new CountedStream(&alive));
    {
        CStreamTableMap map;
        EXPECT_TRUE(
            map.Insert("SUnit.dbf", CStreamKeys(), refcount_ptr<INorvastStream>(new CountedStream(&alive))));
        EXPECT_TRUE(map.Insert("SUnit.dbf", Keys({{"K", "1"}}), kept));
        EXPECT_EQ(alive, 2);
        map.Clear();
        EXPECT_EQ(alive, 1);
        EXPECT_EQ(map.Find("SUnit.dbf", CStreamKeys()), nullptr);
        EXPECT_EQ(map.Find("SUnit.dbf", Keys({{"K", "1"}})), nullptr);
        EXPECT_EQ(map.GetBucketCount(), 203u);
        // Usable again, and its destructor releases what it holds.
        EXPECT_TRUE(
            map.Insert("SUnit.dbf", CStreamKeys(), refcount_ptr<INorvastStream>(new CountedStream(&alive))));
        EXPECT_EQ(alive, 2);
    }
    EXPECT_EQ(alive, 1);
}

// Maps one after another, as transfers make them: each starts without any stream of the maps before
// it, takes the same tables and key lists anew, and releases what it holds.
TEST(CStreamTableMap, AMapHoldsNothingOfTheMapsBeforeIt) {
    int alive = 0;
    std::vector<CStreamKeys> lists = {CStreamKeys()};
    for (int i = 0; i < 20; ++i)
        lists.push_back(Keys({{"ID", std::to_string(i).c_str()}}));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        CStreamTableMap map;
        std::vector<INorvastStream*> streams;
        for (const char* table : {"SUnit.dbf", "SStack.dbf"}) {
            for (const CStreamKeys& keys : lists) {
                EXPECT_EQ(map.Find(table, keys), nullptr);
                std::unique_ptr<INorvastStream> stream(new CountedStream(&alive));
                streams.push_back(stream.get());
                EXPECT_TRUE(map.Insert(table, keys, stream));
            }
        }
        size_t at = 0;
        for (const char* table : {"SUnit.dbf", "SStack.dbf"})
            for (const CStreamKeys& keys : lists)
                EXPECT_EQ(map.Find(table, keys), streams[at++]);
        EXPECT_EQ(alive, static_cast<int>(streams.size()));
        if (round == 1) map.Clear();
    }
    EXPECT_EQ(alive, 0);
}

// A stream handed over whole belongs to the map once taken; one refused (a duplicate key list, an
// invalid name) stays with the caller, so nothing is destroyed twice or lost.
TEST(CStreamTableMap, AStreamHandedOverIsTheMapsOnlyOnceTaken) {
    int alive = 0;
    {
        CStreamTableMap map;
        std::unique_ptr<INorvastStream> first(new CountedStream(&alive));
        INorvastStream* taken = first.get();
        ASSERT_TRUE(map.Insert("SUnit.dbf", Keys({{"K", "1"}}), first));
        EXPECT_EQ(first, nullptr);
        EXPECT_EQ(map.Find("SUnit.dbf", Keys({{"OTHER", "1"}})), taken);

        const refcount_ptr<INorvastStream> shared(new CountedStream(&alive));
        for (const char* table : {"SUnit.dbf", "ABCDEFGHI.dbf"}) {
            std::unique_ptr<INorvastStream> refused(new CountedStream(&alive));
            EXPECT_FALSE(map.Insert(table, Keys({{"K", "1"}}), refused)) << table;
            ASSERT_NE(refused, nullptr) << table;
            if (table[0] == 'A') {
                // A name no table can have, also for a list known new.
                const CStreamKeys keys = Keys({{"K", "2"}});
                CStreamTableMap::Place place;
                place.keys = &keys;
                place.hash = CStreamTableMap::KeyHash(keys);
                EXPECT_FALSE(map.InsertNew(table, place, refused));
                ASSERT_NE(refused, nullptr);
            }
            EXPECT_FALSE(map.Insert(table, Keys({{"K", "1"}}), shared)) << table;
        }
        EXPECT_EQ(map.Find("SUnit.dbf", Keys({{"K", "1"}})), taken);
        EXPECT_EQ(alive, 2);
        // The same for the stream without keys, which a look-up finds apart from the others.
        std::unique_ptr<INorvastStream> keyless(new CountedStream(&alive));
        INorvastStream* keylessTaken = keyless.get();
        ASSERT_TRUE(map.Insert("SUnit.dbf", CStreamKeys(), keyless));
        std::unique_ptr<INorvastStream> second(new CountedStream(&alive));
        EXPECT_FALSE(map.Insert("SUnit.dbf", CStreamKeys(), second));
        EXPECT_FALSE(map.Insert("SUnit.dbf", CStreamKeys(), shared));
        EXPECT_EQ(map.Find("SUnit.dbf", CStreamKeys()), keylessTaken);
        EXPECT_EQ(map.Find("SUnit.dbf", Keys({{"K", "1"}})), taken);
        second.reset();
        EXPECT_EQ(alive, 3);
        map.Clear();
        EXPECT_EQ(alive, 1);
        EXPECT_EQ(map.Find("SUnit.dbf", CStreamKeys()), nullptr);
    }
    EXPECT_EQ(alive, 0);
}

// Each key list is its own among hundreds of one table: values that differ past their eighth
// character only, and lists whose values join to the same characters, are other lists; a list is
// found by its values whatever its names, through either look-up, however it was inserted.
TEST(CStreamTableMap, EveryKeyListIsItsOwnAmongMany) {
    int alive = 0;
    CStreamTableMap map;
    std::vector<CStreamKeys> lists;
    for (int i = 0; i < 300; ++i)
        lists.push_back(Keys({{"ID", ("ABCDEFGHIJKLMNOP" + std::to_string(i)).c_str()}}));
    lists.push_back(Keys({{"A", "AB"}, {"B", "C"}}));
    lists.push_back(Keys({{"A", "A"}, {"B", "BC"}}));
    lists.push_back(Keys({{"A", "ABC"}}));
    lists.push_back(Keys({{"A", "ABC"}, {"B", ""}}));
    lists.push_back(Keys({{"A", ""}}));
    lists.push_back(Keys({}));
    std::vector<INorvastStream*> streams;
    CStreamTableMap::Place knownNew;
    for (size_t i = 0; i < lists.size(); ++i) {
        std::unique_ptr<INorvastStream> stream(new CountedStream(&alive));
        streams.push_back(stream.get());
        // In turn: through the look-up that leaves its place, by the list, and as a list known
        // new with its hash, the table's streams kept from one such insert to the next (the stream
        // without keys among these).
        CStreamTableMap::Place place;
        knownNew.keys = &lists[i];
        knownNew.hash = CStreamTableMap::KeyHash(lists[i]);
        const bool inserted = i % 3 == 0   ? (map.Find("SUnit.dbf", lists[i], place) == nullptr &&
                                            map.Insert("SUnit.dbf", place, stream))
                              : i % 3 == 1 ? map.Insert("SUnit.dbf", lists[i], stream)
                                           : map.InsertNew("SUnit.dbf", knownNew, stream);
        ASSERT_TRUE(inserted) << lists[i].ToText().c_str();
    }
    for (size_t i = 0; i < lists.size(); ++i) {
        SCOPED_TRACE(lists[i].ToText().c_str());
        // A list made anew, under other names, is the same list.
        CStreamKeys again;
        for (int32_t k = 0; k < lists[i].GetCount(); ++k)
            again.AddString("OTHER", lists[i].GetKey(k)->value.c_str());
        EXPECT_EQ(map.Find("SUnit.dbf", again), streams[i]);
        CStreamTableMap::Place place;
        EXPECT_EQ(map.Find("SUnit.dbf", again, place), streams[i]);
        EXPECT_EQ(map.Find("SStack.dbf", again), nullptr);
        std::unique_ptr<INorvastStream> twice(new CountedStream(&alive));
        EXPECT_FALSE(map.Insert("SUnit.dbf", again, twice));
    }
    EXPECT_EQ(map.Find("SUnit.dbf", Keys({{"ID", "ABCDEFGHIJKLMNOP300"}})), nullptr);
    EXPECT_EQ(map.Find("SUnit.dbf", Keys({{"ID", "ABCDEFGHIJKLMNOP"}})), nullptr);
    EXPECT_EQ(map.Find("SUnit.dbf", Keys({{"A", "A"}, {"B", "B"}, {"C", "C"}})), nullptr);
    EXPECT_EQ(alive, static_cast<int>(lists.size()));
    map.Clear();
    EXPECT_EQ(alive, 0);
}

// An insert through the place of a look-up that found nothing searches for a duplicate only when
// the map has taken a stream since: the same list taken in between, by any insert, is refused; any
// other list taken in between is not, and a place with nothing in between needs no search. For
// lists with keys and without, of a table that had streams at the look-up and of one that had none.
TEST(CStreamTableMap, AnInsertThroughALookUpsPlaceRefusesWhatCameBetween) {
    int alive = 0;
    CStreamTableMap map;
    using Between = std::function<bool(const char*, const CStreamKeys&)>;
    const Between byList = [&](const char* table, const CStreamKeys& keys) {
        std::unique_ptr<INorvastStream> stream(new CountedStream(&alive));
        return map.Insert(table, keys, stream);
    };
    const Between knownNew = [&](const char* table, const CStreamKeys& keys) {
        std::unique_ptr<INorvastStream> stream(new CountedStream(&alive));
        CStreamTableMap::Place place;
        place.keys = &keys;
        place.hash = CStreamTableMap::KeyHash(keys);
        return map.InsertNew(table, place, stream);
    };
    const Between byLookUp = [&](const char* table, const CStreamKeys& keys) {
        std::unique_ptr<INorvastStream> stream(new CountedStream(&alive));
        CStreamTableMap::Place place;
        return map.Find(table, keys, place) == nullptr && map.Insert(table, place, stream);
    };
    const std::pair<const char*, Between> ways[] = {
        {"by the list", byList}, {"as a list known new", knownNew}, {"through another look-up", byLookUp}};
    int table = 0;
    for (const auto& [how, between] : ways)
        for (const CStreamKeys& keys : {Keys({{"K", "1"}}), CStreamKeys()})
            for (const bool hadStreams : {false, true})
                for (const bool sameList : {true, false}) {
                    SCOPED_TRACE(std::string(how) + ", keys '" + keys.ToText().c_str() + "'" +
                                 (hadStreams ? ", a table with streams" : ", a new table") +
                                 (sameList ? ", the same list between" : ", another list between"));
                    const std::string name = "T" + std::to_string(table++) + ".dbf";
                    if (hadStreams) {
                        ASSERT_TRUE(byList(name.c_str(), Keys({{"K", "0"}})));
                    }
                    CStreamTableMap::Place place;
                    ASSERT_EQ(map.Find(name.c_str(), keys, place), nullptr);
                    ASSERT_TRUE(between(name.c_str(), sameList ? keys : Keys({{"K", "2"}})));
                    std::unique_ptr<INorvastStream> stream(new CountedStream(&alive));
                    INorvastStream* made = stream.get();
                    EXPECT_EQ(map.Insert(name.c_str(), place, stream), !sameList);
                    EXPECT_EQ(stream == nullptr, !sameList);
                    if (!sameList) {
                        EXPECT_EQ(map.Find(name.c_str(), keys), made);
                    }
                    // Nothing taken since the look-up: the list goes in.
                    const CStreamKeys other = Keys({{"K", "3"}});
                    CStreamTableMap::Place next;
                    ASSERT_EQ(map.Find(name.c_str(), other, next), nullptr);
                    std::unique_ptr<INorvastStream> last(new CountedStream(&alive));
                    INorvastStream* lastMade = last.get();
                    EXPECT_TRUE(map.Insert(name.c_str(), next, last));
                    EXPECT_EQ(map.Find(name.c_str(), other), lastMade);
                }
    map.Clear();
    EXPECT_EQ(alive, 0);
}

// Names whose characters give one slot of the tables found last, and a name of the next slot: each
// finds its own table's streams however the look-ups take turns, before and after the others have
// tables, and a name of the slot with no table finds nothing, also once the others were found.
TEST(CStreamTableMap, NamesThatShareASlotFindTheirOwnTables) {
    auto slotOf = [](const std::string& name) {
        uint64_t words[2] = {};
        EXPECT_TRUE(StreamNameWords(name.c_str(), words));
        return StreamNameSlot(words, 6);
    };
    // Three names of the first name's slot, one of the slot after it, and one more of the first.
    const std::string first = "T0.dbf";
    std::vector<std::string> names = {first};
    std::string next, absent;
    for (int i = 1; names.size() < 3 || next.empty() || absent.empty(); ++i) {
        const std::string name = "T" + std::to_string(i) + ".dbf";
        const size_t slot = slotOf(name);
        if (slot == slotOf(first)) {
            if (names.size() < 3)
                names.push_back(name);
            else if (absent.empty())
                absent = name;
        } else if (slot == (slotOf(first) + 1) % 64 && next.empty()) {
            next = name;
        }
    }
    names.push_back(next);
    int alive = 0;
    CStreamTableMap map;
    const CStreamKeys none;
    const CStreamKeys keys = Keys({{"K", "1"}});
    std::vector<refcount_ptr<INorvastStream>> streams;
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        // The tables that have no streams yet are looked up before this one's is made.
        for (size_t later = i; later < names.size(); ++later)
            EXPECT_EQ(map.Find(names[later].c_str(), keys), nullptr);
        streams.emplace_back(new CountedStream(&alive));
        ASSERT_TRUE(map.Insert(names[i].c_str(), keys, streams.back()));
        ASSERT_TRUE(map.Insert(names[i].c_str(), none, streams.back()));
        for (size_t earlier = 0; earlier <= i; ++earlier) {
            CStreamTableMap::Place place;
            EXPECT_EQ(map.Find(names[earlier].c_str(), keys, place), streams[earlier].get())
                << names[earlier];
            EXPECT_EQ(map.Find(names[earlier].c_str(), none), streams[earlier].get()) << names[earlier];
        }
    }
    // In turns backwards and forwards, and the name of the slot without a table between them.
    for (int round = 0; round < 2; ++round)
        for (size_t k = 0; k < names.size(); ++k) {
            const size_t i = round == 0 ? names.size() - 1 - k : k;
            EXPECT_EQ(map.Find(names[i].c_str(), keys), streams[i].get()) << names[i];
            EXPECT_EQ(map.Find(absent.c_str(), keys), nullptr);
        }
    // Once it has a table, that name too finds its own.
    const refcount_ptr<INorvastStream> last(new CountedStream(&alive));
    ASSERT_TRUE(map.Insert(absent.c_str(), keys, last));
    EXPECT_EQ(map.Find(absent.c_str(), keys), last.get());
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(map.Find(names[i].c_str(), keys), streams[i].get()) << names[i];
    map.Clear();
    for (const std::string& name : names)
        EXPECT_EQ(map.Find(name.c_str(), keys), nullptr);
}
