// The identifier-keyed record table, the whole-table row reader, the link check and the filter
// builders.
#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/KyDbException.h"
#include "TableWriterHelpers.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A record that logs its links and its destruction.
class TTestRecord : public CGlobalRecord {
public:
    // The log may be null for tests that do not watch links or destruction; otherwise it must
    // outlive the record, whose destructor writes to it.
    TTestRecord(const char* id, std::vector<std::string>* log, CNorvastID target = CNorvastID())
        : m_log(log), m_target(target) {
        SetId(CNorvastID::FromString(id));
    }
    ~TTestRecord() override {
        if (m_log) m_log->push_back("~" + Text());
    }
    void Link(const CGlobalData&) override {
        if (m_log) m_log->push_back("link " + Text());
    }
    // The characters are copied into the returned string, so the caller keeps nothing that points
    // into the result of ToString.
    std::string Text() const { return GetId().ToString().c_str(); }
    const CNorvastID& Target() const { return m_target; }

private:
    std::vector<std::string>* m_log;
    // Only stored and handed back by Target; Link does not follow it.
    CNorvastID m_target;
};

using gdtest::ErrorOf;

} // namespace

TEST(CGlobalObjectTable, KeepsRecordsSortedAndUnique) {
    // Declared before the table so that it is destroyed after it: records still held at the end of
    // the test write to it from their destructors.
    std::vector<std::string> log;
    CGlobalObjectTable table;
    // Category X sorts after G: the key is the unsigned 32-bit value.
    for (const char* id : {"G000RR0003", "X000TA0001", "G000RR0001", "G000UU0002", "G000RR0002"})
        EXPECT_TRUE(table.Add(new TTestRecord(id, &log))) << id;
    EXPECT_FALSE(table.Add(nullptr));
    // This record lives on the stack, so the table may not take ownership when it refuses it;
    // deleting it would be an error. Its lower-case text parses to the same key as G000RR0002.
    TTestRecord duplicate("g000rr0002", &log);
    EXPECT_FALSE(table.Add(&duplicate));
    EXPECT_EQ(table.Size(), 5u);

    std::vector<std::string> order;
    // Iteration follows the key, not the order of adding, which began with G000RR0003.
    for (const CGlobalObjectTable::Pair& pair : table)
        order.push_back(pair.first.ToString().c_str());
    EXPECT_EQ(order, (std::vector<std::string>{"G000RR0001", "G000RR0002", "G000RR0003", "G000UU0002",
                                               "X000TA0001"}));

    const INorObject* found = table.Find(CNorvastID::FromString("G000RR0002"));
    ASSERT_NE(found, nullptr);
    EXPECT_NE(found, &duplicate); // the first record of that identifier stays
    EXPECT_EQ(found->GetId(), CNorvastID::FromString("G000RR0002"));
    EXPECT_EQ(table.Find(CNorvastID::FromString("G000RR0004")), nullptr); // between two keys
    EXPECT_EQ(table.Find(CNorvastID::FromString("Z000RR0004")), nullptr); // the invalid identifier
    EXPECT_EQ(table.Find(CNorvastID()), nullptr);
    // G000000000 is the same key as a default-constructed identifier. It is a valid key that sorts
    // before the others, so the record added last becomes the first one.
    TTestRecord* empty = new TTestRecord("G000000000", &log);
    EXPECT_TRUE(table.Add(empty));
    EXPECT_EQ(table.Find(CNorvastID()), empty);
    EXPECT_EQ(table.Begin()->second, empty);

    CGlobalData holder;
    log.clear();
    table.LinkAll(holder);
    // Linking also runs in key order: the empty identifier, added last, is linked first.
    EXPECT_EQ(log, (std::vector<std::string>{"link G000000000", "link G000RR0001", "link G000RR0002",
                                             "link G000RR0003", "link G000UU0002", "link X000TA0001"}));
    log.clear();
    table.Compact();
    EXPECT_EQ(table.Size(), 6u);
    table.Clear();
    EXPECT_EQ(table.Size(), 0u);
    // The log was emptied before Compact, so six entries for six records show that Clear destroyed
    // each one once and that Compact destroyed none.
    EXPECT_EQ(log.size(), 6u);
    EXPECT_EQ(table.Find(CNorvastID::FromString("G000RR0001")), nullptr);
}

TEST(CGlobalObjectTable, DestructionDeletesTheRecords) {
    std::vector<std::string> log;
    {
        CGlobalObjectTable table;
        table.Add(new TTestRecord("G000RR0001", &log));
        table.Add(new TTestRecord("G000RR0002", &log));
    }
    // The table went out of scope without a call to Clear, and the log, declared outside the
    // block, still holds what the destructors wrote, in key order.
    EXPECT_EQ(log, (std::vector<std::string>{"~G000RR0001", "~G000RR0002"}));
}

TEST(CGlobalObjectTable, LinkCheckNeedsTheTarget) {
    CGlobalObjectTable races;
    races.Add(new TTestRecord("G000RR0001", nullptr));
    const CNorvastID unit = CNorvastID::FromString("G000UU0007");
    const CGlobalObjectTable* const noTable = nullptr;
    // An empty target means there is nothing to link, so it passes whether or not a table is
    // given.
    EXPECT_EQ(ErrorOf([&] { CheckGlobalLink(unit, CNorvastID(), &races, "GUnits.dbf"); }), "");
    EXPECT_EQ(ErrorOf([&] { CheckGlobalLink(unit, CNorvastID(), noTable, "GUnits.dbf"); }), "");
    EXPECT_EQ(
        ErrorOf([&] { CheckGlobalLink(unit, CNorvastID::FromString("G000RR0001"), &races, "GUnits.dbf"); }),
        "");
    // A well-formed identifier that has no record in the table is refused; the message names the
    // owner first, then the target.
    EXPECT_EQ(
        ErrorOf([&] { CheckGlobalLink(unit, CNorvastID::FromString("G000RR000a"), &races, "GUnits.dbf"); }),
        "GLOBAL: Error linking 'G000UU0007' to 'G000RR000a' in file 'GUnits.dbf'");
    // The same target passed above with its table; without a table a non-empty target cannot be
    // found and counts as a broken link.
    EXPECT_EQ(
        ErrorOf([&] { CheckGlobalLink(unit, CNorvastID::FromString("G000RR0001"), noTable, "GUnits.dbf"); }),
        "GLOBAL: Error linking 'G000UU0007' to 'G000RR0001' in file 'GUnits.dbf'");
}

TEST(ReadGlobalObjectTable, ReadsEveryRowAndRefusesDuplicates) {
    kytest::TempDir dir;
    const std::vector<ky::DbfField> fields = {{"ID", 'C', 10, 0}, {"LINK", 'C', 10, 0}};
    // The rows are not in identifier order, and each link after the first names the identifier of
    // the row before it.
    gdtest::WriteTable(
        dir / "GRec.dbf", fields,
        {{"G000RR0002", "G000000000"}, {"G000RR0001", "G000RR0002"}, {"G000RR0003", "G000RR0001"}});
    // The third row repeats the first with other letter case, and the fourth shows whether reading
    // goes on after the failure.
    gdtest::WriteTable(dir / "GDup.dbf", fields,
                       {{"G000RR0002", "G000000000"},
                        {"G000RR0001", "G000000000"},
                        {"g000rr0002", "G000000000"},
                        {"G000RR0004", "G000000000"}});
    gdtest::WriteTable(dir / "GBad.dbf", fields,
                       {{"G000RR0001", "G000000000"}, {"G000QQ0002", "G000000000"}});
    auto env = gdtest::MakeEnv();
    // Both fields are read before the record is created, so a bad field throws with nothing
    // allocated. The record starts with the empty identifier and must get its real one before it
    // is returned, since the table files it under that key.
    auto readRow = [](CDBTable& t) {
        CNorvastID id, link;
        DbReadId(id, t, "ID");
        DbReadId(link, t, "LINK");
        auto record = std::make_unique<TTestRecord>("G000000000", nullptr, link);
        record->SetId(id);
        return record;
    };

    CGlobalObjectTable table;
    ReadGlobalObjectTable(table, env.get(), dir.Path().c_str(), "GRec.dbf", readRow);
    ASSERT_EQ(table.Size(), 3u);
    // Find answers a general record type; the cast holds because each record in this table was
    // made by readRow.
    auto* second = static_cast<TTestRecord*>(table.Find(CNorvastID::FromString("G000RR0001")));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Target(), CNorvastID::FromString("G000RR0002"));

    CGlobalObjectTable duplicates;
    // The message shows the identifier in its normal upper-case form, although the failing row
    // spells it in lower case.
    EXPECT_EQ(ErrorOf([&] {
                  ReadGlobalObjectTable(duplicates, env.get(), dir.Path().c_str(), "GDup.dbf", readRow);
              }),
              "DB: Error duplicate record. id 'G000RR0002', table '" + (dir / "GDup.dbf") + "'");
    EXPECT_EQ(duplicates.Size(), 2u); // the rows before the failing one; the caller deletes them

    CGlobalObjectTable bad;
    // The error of DbReadId inside readRow reaches the caller unchanged, with the table and query
    // it was raised for.
    EXPECT_EQ(
        ErrorOf([&] { ReadGlobalObjectTable(bad, env.get(), dir.Path().c_str(), "GBad.dbf", readRow); }),
        "DB: Invalid value 'G000QQ0002' in field 'ID'.\n    Table is '" + (dir / "GBad.dbf") +
            "'\n    Query is '.T.'");

    CGlobalObjectTable none;
    std::string missing =
        ErrorOf([&] { ReadGlobalObjectTable(none, env.get(), dir.Path().c_str(), "GNone.dbf", readRow); });
    EXPECT_EQ(missing.rfind("DB: Error opening '" + (dir / "GNone.dbf") + "': ", 0), 0u) << missing;
}

TEST(FilterConditions, BuildUpperCasedConditions) {
    struct Case {
        const char* field;
        const char* value;
        bool notEqual;
        const char* expected;
    };
    // Field name and value are both upper-cased and the field is wrapped in UPPER, so the
    // comparison ignores letter case on both sides: g000rr0001 is compared as G000RR0001. A single
    // quote may stay in the value because double quotes delimit the literal.
    const Case cases[] = {
        {"RACE_ID", "g000rr0001", false, "UPPER(RACE_ID) = \"G000RR0001\""},
        {"belongs_to", "g000um0101", true, "UPPER(BELONGS_TO) <> \"G000UM0101\""},
        {"NAME", "", false, "UPPER(NAME) = \"\""},
        {"NAME", "it's a b", false, "UPPER(NAME) = \"IT'S A B\""},
    };
    for (const Case& c : cases) {
        b_s out;
        BuildFieldCondition(out, c.field, c.value, c.notEqual);
        EXPECT_STREQ(out.c_str(), c.expected);
    }
}

// A value holding a double quote would end the literal and change the expression.
TEST(FilterConditions, RefuseAQuoteInTheValue) {
    for (const char* value : {"G000RR0001\" .OR. .T. .OR. \"", "\"", "a\"b"}) {
        // The preset text shows that a refused value leaves the output as it was, not emptied or
        // half built.
        b_s out("unchanged");
        EXPECT_EQ(ErrorOf([&] { BuildFieldCondition(out, "RACE_ID", value, false); }),
                  std::string("DB: Invalid value '") + value + "' in field 'RACE_ID'");
        EXPECT_STREQ(out.c_str(), "unchanged");
    }
}

TEST(FilterConditions, AndJoinsNonEmptyParts) {
    struct Case {
        const char* a;
        const char* b;
        const char* expected;
    };
    // An empty or null part is dropped together with its .AND., so no operator is left without an
    // operand; two empty parts give an empty filter. The result replaces the old text of the
    // output.
    const Case cases[] = {
        {"A", "B", "A .AND. B"}, {"", "B", "B"}, {"A", "", "A"}, {"", "", ""}, {nullptr, "B", "B"},
    };
    for (const Case& c : cases) {
        b_s out("old");
        AndConditions(out, c.a, c.b);
        EXPECT_STREQ(out.c_str(), c.expected);
    }
    // The joined filter selects on a real table.
    kytest::TempDir dir;
    // Traced through the filter: the first two rows match the owner once upper-cased, the third
    // does not; of those two, the first has kind "a" and is excluded by the not-equal condition,
    // so only the second row remains.
    gdtest::WriteTable(dir / "GPair.dbf", {{"OWNER", 'C', 10, 0}, {"KIND", 'C', 4, 0}},
                       {{"g000rr0001", "a"}, {"G000RR0001", "b"}, {"G000RR0002", "a"}});
    b_s owner, kind, both;
    BuildFieldCondition(owner, "OWNER", "G000RR0001", false);
    BuildFieldCondition(kind, "KIND", "a", true);
    AndConditions(both, owner.c_str(), kind.c_str());
    auto env = gdtest::MakeEnv();
    CDBTable t = OpenGlobalDbTable(env.get(), dir.Path().c_str(), "GPair.dbf", both.c_str());
    std::vector<std::string> kinds;
    // The cursor visits only rows the filter accepts, so the loop needs no test of its own.
    for (; !t.Eof(); t.Next()) {
        b_s text;
        ASSERT_TRUE(t.ReadString("KIND", text));
        kinds.push_back(text.c_str());
    }
    // KIND is four characters wide, yet the value compares equal to "b", so it was read without
    // its padding.
    EXPECT_EQ(kinds, (std::vector<std::string>{"b"}));
}
