// The growing record table shared across threads, seen from one thread: loaded and added records,
// the one-step find-or-add with its builder, and the snapshot order.
#include "GlobalData/CSharedObjectTable.h"
#include "GlobalData/KyDbException.h"
#include "TableWriterHelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// A minimal record that counts its own deletion in a counter owned by the test. The counter is
// optional and has to outlive the record.
class Record : public CGlobalRecord {
public:
    Record(const char* id, int* deleted = nullptr) : m_deleted(deleted) { SetId(CNorvastID::FromString(id)); }
    ~Record() override {
        if (m_deleted) ++*m_deleted;
    }

private:
    int* m_deleted;
};

using gdtest::Id;

// Collects the identifiers in the order ForEach visits them, and checks on the way that each
// record is passed with its own identifier.
std::vector<CNorvastID> Keys(const CSharedObjectTable& table) {
    std::vector<CNorvastID> keys;
    table.ForEach([&](const CNorvastID& id, INorObject* record) {
        EXPECT_EQ(record->GetId(), id);
        keys.push_back(id);
    });
    return keys;
}

} // namespace

TEST(SharedObjectTable, LoadedAndAddedRecordsTogether) {
    int deleted = 0;
    {
        CSharedObjectTable table;
        // An accepted record belongs to the table, which deletes it at its own end.
        EXPECT_TRUE(table.AddLoaded(new Record("G000UU0003", &deleted)));
        EXPECT_TRUE(table.AddLoaded(new Record("G000UU0001", &deleted)));
        // Lives on the stack, so the table must not delete a record it refuses; that one stays
        // with the caller.
        Record duplicate("G000UU0001");
        EXPECT_FALSE(table.AddLoaded(&duplicate));
        EXPECT_FALSE(table.AddLoaded(nullptr));
        table.FinishLoading();
        EXPECT_TRUE(table.IsLoadingFinished());

        EXPECT_TRUE(table.Add(new Record("G000UU0002", &deleted)));
        // After loading, AddLoaded adds like Add: the loaded part never changes again.
        EXPECT_TRUE(table.AddLoaded(new Record("G000UU0005", &deleted)));
        // The identifier is in the loaded part, so Add has to look there as well as among the
        // added records.
        EXPECT_FALSE(table.Add(&duplicate));
        Record again("G000UU0002");
        EXPECT_FALSE(table.Add(&again));
        // Two loaded records, plus 0002 and 0005 added later, make four in all.
        EXPECT_EQ(table.LoadedSize(), 2u);
        EXPECT_EQ(table.Size(), 4u);
        EXPECT_EQ(table.Find(Id("G000UU0002"))->GetId(), Id("G000UU0002"));
        EXPECT_EQ(table.Find(Id("G000UU0003"))->GetId(), Id("G000UU0003"));
        EXPECT_EQ(table.Find(Id("G000UU0004")), nullptr);
        // The walk merges both parts by identifier: 0002 was added later but comes between the
        // loaded 0001 and 0003.
        EXPECT_EQ(Keys(table), (std::vector<CNorvastID>{Id("G000UU0001"), Id("G000UU0002"), Id("G000UU0003"),
                                                        Id("G000UU0005")}));
        EXPECT_EQ(deleted, 0);
    }
    EXPECT_EQ(deleted, 4);
}

TEST(SharedObjectTable, FindOrAddBuildsOnlyWhatIsMissing) {
    // Declared before the table so that it is destroyed after it; the records still count their
    // deletion while the table goes away.
    int deleted = 0;
    CSharedObjectTable table;
    table.AddLoaded(new Record("G000UU0001"));
    table.FinishLoading();
    int built = 0;
    // Gives a builder for the named record that counts its calls. The id is captured by value
    // because the builder is used after make has returned.
    auto make = [&](const char* id) {
        return [&, id]() -> std::unique_ptr<INorObject> {
            ++built;
            return std::make_unique<Record>(id, &deleted);
        };
    };
    // Present: the builder is not called.
    EXPECT_EQ(table.FindOrAdd(Id("G000UU0001"), make("G000UU0001"))->GetId(), Id("G000UU0001"));
    EXPECT_EQ(built, 0);
    INorObject* added = table.FindOrAdd(Id("G000UU0002"), make("G000UU0002"));
    ASSERT_NE(added, nullptr);
    // The second request returns the very same record, and built stays at 1.
    EXPECT_EQ(table.FindOrAdd(Id("G000UU0002"), make("G000UU0002")), added);
    EXPECT_EQ(built, 1);

    // A builder that answers nothing, or a record of another identifier, adds nothing.
    EXPECT_EQ(table.FindOrAdd(Id("G000UU0003"), [] { return std::unique_ptr<INorObject>(); }), nullptr);
    EXPECT_EQ(table.FindOrAdd(Id("G000UU0003"), make("G000UU0004")), nullptr);
    // The record 0004 was built for the request for 0003, so it is deleted and not stored under
    // either identifier.
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(table.FindOrAdd(Id("G000UU0003"), nullptr), nullptr);
    EXPECT_EQ(table.Size(), 2u);

    // A builder may look in the table and insert into it; what it inserted first stays.
    INorObject* inner = nullptr;
    // The builder runs before the outer insertion, so its own request stores 0006 first. The outer
    // call then finds that record, returns it and deletes the one it was given. A lock that one
    // thread cannot take twice must not be held while a builder runs.
    INorObject* outer = table.FindOrAdd(Id("G000UU0006"), [&]() -> std::unique_ptr<INorObject> {
        EXPECT_NE(table.Find(Id("G000UU0002")), nullptr);
        EXPECT_TRUE(table.Add(new Record("G000UU0005")));
        inner = table.FindOrAdd(Id("G000UU0006"), make("G000UU0006"));
        return std::make_unique<Record>("G000UU0006", &deleted);
    });
    EXPECT_NE(inner, nullptr);
    EXPECT_EQ(outer, inner);
    EXPECT_EQ(deleted, 2);

    // A builder that throws leaves the table as it was.
    EXPECT_THROW(table.FindOrAdd(Id("G000UU0007"),
                                 []() -> std::unique_ptr<INorObject> { throw std::runtime_error("no"); }),
                 std::runtime_error);
    EXPECT_EQ(table.Find(Id("G000UU0007")), nullptr);
    // These are 0001, 0002, 0005 and 0006; the failed builders left nothing behind.
    EXPECT_EQ(table.Size(), 4u);
}

TEST(SharedObjectTable, LinkCheckSeesAddedRecords) {
    CSharedObjectTable table;
    table.FinishLoading();
    // Added after loading has finished, so the link check has to search more than the loaded part.
    table.Add(new Record("G000AA0002"));
    EXPECT_NO_THROW(CheckGlobalLink(Id("G000UU0001"), Id("G000AA0002"), &table, "GUnits.dbf"));
    // An empty target means no link and is accepted even without a table. The cast gives the null
    // pointer the table type the call needs.
    EXPECT_NO_THROW(CheckGlobalLink(Id("G000UU0001"), g_emptyNorvastId,
                                    static_cast<CSharedObjectTable*>(nullptr), "GUnits.dbf"));
    try {
        // 0003 is not in the table; the message names the linking record, the missing target and
        // the file, in that order.
        CheckGlobalLink(Id("G000UU0001"), Id("G000AA0003"), &table, "GUnits.dbf");
        ADD_FAILURE() << "no exception";
    } catch (const KyDbException& e) {
        EXPECT_STREQ(e.what(), "GLOBAL: Error linking 'G000UU0001' to 'G000AA0003' in file 'GUnits.dbf'");
    }
}
