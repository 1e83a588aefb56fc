/*
 * Checks the text table and the text reference against small DBF files written into a temporary
 * directory. A test writes its rows, loads them through the Load helper and compares look-ups,
 * iteration order or the failure message with literal expectations. The table cases cover sorting,
 * case folding of identifiers, OEM to ANSI conversion, storage of many texts and load failures.
 * The reference cases build on a loaded table, which must outlive the references because they
 * resolve their text through a plain pointer to it.
 */
#include "GlobalData/CTextRef.h"
#include "GlobalData/CTextTable.h"
#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/KyDbException.h"
#include "KyDbf/CDBTable.h"
#include "TableWriterHelpers.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using gdtest::Id;

// The outcome of one load: on failure the table is null and the message says why, on success the
// message is empty.
struct LoadedTexts {
    std::unique_ptr<CTextTable> table;
    std::string message;
};

// The message goes in with a text of its own, so a test that expects an empty message after a good
// load also proves that the loader cleared it. The environment is local to this call, while the
// returned table is read after the call has ended.
LoadedTexts Load(const kytest::TempDir& dir, const char* file = "TGlobal.dbf") {
    auto env = gdtest::MakeEnv();
    b_s message("not cleared");
    auto table = LoadTextTable(file, dir.Path().c_str(), env.get(), message);
    return {std::move(table), message.str()};
}

} // namespace

TEST(CTextTable, LoadsTextsSortedByIdentifier) {
    kytest::TempDir dir;
    // The rows are deliberately out of identifier order, and one identifier is in lower case, so
    // sorting and case folding both have to happen during the load for the look-ups below to
    // succeed.
    gdtest::WriteTextTable(dir / "TGlobal.dbf", {
                                                    {"X005TA0517", "Sword of the north"},
                                                    {"x005ta0002", "Lower-case identifier"},
                                                    {"G000TA0001", "Global category sorts first"},
                                                    {"X000TA0003", "   leading blanks stay"},
                                                    {"X000TA0004", "    "},
                                                    {"X000TA0005", "Caf\x82"},
                                                });
    LoadedTexts r = Load(dir);
    ASSERT_TRUE(r.table) << r.message;
    EXPECT_EQ(r.message, "");
    const CTextTable& t = *r.table;
    EXPECT_EQ(t.Size(), 6u);
    EXPECT_STREQ(t.GetText(Id("X005TA0517")), "Sword of the north");
    EXPECT_STREQ(t.GetText(Id("X005TA0002")), "Lower-case identifier");
    EXPECT_STREQ(t.GetText(Id("X000TA0003")), "   leading blanks stay");
    EXPECT_STREQ(t.GetText(Id("X000TA0004")), "");        // only blanks
    EXPECT_STREQ(t.GetText(Id("X000TA0005")), "Caf\xe9"); // OEM 0x82 is the ANSI e acute
    EXPECT_STREQ(t.GetText(Id("X005TA0518")), "");
    EXPECT_STREQ(t.GetText(g_invalidNorvastId), "");
    EXPECT_EQ(t.Find(Id("X005TA0518")), t.End());
    EXPECT_EQ(t.Find(Id("G000TA0001")), t.Begin()); // unsigned order: X (bit 31) after G

    // Each identifier must be strictly greater than the one before, which rules out equal
    // neighbours as well as wrong order. The first is compared with the empty identifier, so it
    // must be greater than that.
    CNorvastID previous = g_emptyNorvastId;
    for (auto it = t.Begin(); it != t.End(); ++it) {
        EXPECT_LT(previous, it->first);
        previous = it->first;
    }
}

TEST(CTextTable, ManyTextsShareOneBlock) {
    kytest::TempDir dir;
    std::vector<std::pair<std::string, std::string>> rows;
    for (int i = 0; i < 2000; ++i) {
        char id[16];
        // 7919 is odd, so its multiples stay distinct modulo 0x10000 for all 2000 rows, yet arrive
        // out of order: i = 8 gives f778 and i = 9 wraps round to 1667.
        std::snprintf(id, sizeof id, "X001TA%04x", (i * 7919) % 0x10000);
        // Lengths run from 0 to 189 letters before the suffix. The row number after the # keeps
        // the texts distinct even where the letters are missing, as in rows 0 and 190, so a
        // look-up that returns a neighbour's text is noticed.
        rows.emplace_back(id, std::string(static_cast<size_t>(i % 190), static_cast<char>('a' + i % 26)) +
                                  "#" + std::to_string(i));
    }
    gdtest::WriteTextTable(dir / "TGlobal.dbf", rows);
    LoadedTexts r = Load(dir);
    ASSERT_TRUE(r.table) << r.message;
    ASSERT_EQ(r.table->Size(), rows.size());
    for (const auto& [id, text] : rows)
        ASSERT_EQ(std::string(r.table->GetText(Id(id.c_str()))), text) << id;
}

// The texts are kept end to end in one block that starts at 4096 bytes and grows: texts whose
// last terminator falls just before, on and just after the end of the first block read back whole.
TEST(CTextTable, TextsEndingAtTheEdgeOfTheBlock) {
    for (size_t used : {4095u, 4096u, 4097u, 4098u}) {
        SCOPED_TRACE(used);
        kytest::TempDir dir;
        std::vector<std::pair<std::string, std::string>> rows;
        size_t total = 0;
        // Each full row takes 200 bytes, 199 letters and a terminator. Stopping while at least one
        // byte is left keeps the subtraction for the last row from wrapping. For 4096 the loop
        // writes 20 rows, 4000 bytes, and the last row adds 95 letters and its terminator to reach
        // 4096 exactly.
        for (int i = 0; total + 200 < used; ++i) {
            char id[16];
            std::snprintf(id, sizeof id, "X002TA%04x", i);
            rows.emplace_back(id, std::string(199, static_cast<char>('a' + i % 26)));
            total += 200;
        }
        // This identifier is the highest of the set, so the row comes last both in the file and in
        // sorted order.
        rows.emplace_back("X002TAffff", std::string(used - total - 1, 'z'));
        gdtest::WriteTextTable(dir / "TGlobal.dbf", rows);
        LoadedTexts r = Load(dir);
        ASSERT_TRUE(r.table) << r.message;
        ASSERT_EQ(r.table->Size(), rows.size());
        for (const auto& [id, text] : rows)
            ASSERT_EQ(std::string(r.table->GetText(Id(id.c_str()))), text) << id;
    }
}

// A table without rows is a valid load, not a failure, and a look-up in it gives the empty string
// as for an unknown identifier.
TEST(CTextTable, EmptyTableLoads) {
    kytest::TempDir dir;
    gdtest::WriteTextTable(dir / "TGlobal.dbf", {});
    LoadedTexts r = Load(dir);
    ASSERT_TRUE(r.table) << r.message;
    EXPECT_EQ(r.table->Size(), 0u);
    EXPECT_STREQ(r.table->GetText(Id("X005TA0517")), "");
}

TEST(CTextTable, FailuresGiveNullAndTheMessage) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> rows;
        std::string message; // with PATH for the table's path
    };
    // The duplicate differs from the first row only in letter case and is not next to it, and the
    // message names it in upper case.
    const Case cases[] = {
        {"duplicate",
         {{"X005TA0001", "a"}, {"X005TA0002", "b"}, {"x005ta0001", "c"}},
         "DB: Duplicate id 'X005TA0001'. Table 'PATH'"},
        {"bad identifier",
         {{"X005TA0001", "a"}, {"X005ZZ0002", "b"}},
         "DB: Invalid value 'X005ZZ0002' in field 'TXT_ID'.\n    Table is 'PATH'\n    Query is '.T.'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kytest::TempDir dir;
        gdtest::WriteTextTable(dir / "TGlobal.dbf", c.rows);
        LoadedTexts r = Load(dir);
        EXPECT_FALSE(r.table);
        std::string expected = c.message;
        // Replaces the first PATH only, so a message must contain the placeholder exactly once;
        // without it, find gives npos and replace throws.
        expected.replace(expected.find("PATH"), 4, dir / "TGlobal.dbf");
        EXPECT_EQ(r.message, expected);
    }
}

TEST(CTextTable, UnreadableTableFieldsAndFilesFail) {
    kytest::TempDir dir;
    LoadedTexts missing = Load(dir);
    EXPECT_FALSE(missing.table);
    // Searching backwards from position 0 can match only at the start, so this tests a prefix and
    // leaves the reason after the colon open.
    EXPECT_EQ(missing.message.rfind("DB: Error opening '" + (dir / "TGlobal.dbf") + "': ", 0), 0u)
        << missing.message;

    // A text table without its TEXT field.
    gdtest::WriteTable(dir / "TNoText.dbf", {{"TXT_ID", 'C', 10, 0}, {"NOTE", 'C', 10, 0}},
                       {{"X005TA0001", "a"}});
    LoadedTexts noText = Load(dir, "TNoText.dbf");
    EXPECT_FALSE(noText.table);
    EXPECT_EQ(noText.message, "DB: Error reading field 'TEXT'. Table '" + (dir / "TNoText.dbf") + "'");

    IDBenvironment* noEnv = nullptr;
    // Starts empty, so any text found afterwards was put there by the failed call.
    b_s message;
    EXPECT_FALSE(LoadTextTable("TGlobal.dbf", dir.Path().c_str(), noEnv, message));
    EXPECT_FALSE(message.empty());
}

TEST(CTextRef, ResolvesThroughItsTable) {
    kytest::TempDir dir;
    gdtest::WriteTextTable(dir / "TGlobal.dbf", {{"X005TA0001", "Name"}, {"X005TA0002", "Description"}});
    LoadedTexts r = Load(dir);
    ASSERT_TRUE(r.table) << r.message;

    // A reference without a table answers with an empty string and an invalid identifier.
    CTextRef none;
    EXPECT_STREQ(none.GetText(), "");
    EXPECT_TRUE(none.GetId().IsInvalid());

    CTextRef name(r.table.get(), Id("X005TA0001"));
    EXPECT_STREQ(name.GetText(), "Name");
    CTextRef copy = name;
    EXPECT_STREQ(copy.GetText(), "Name");
    CTextRef absent(r.table.get(), Id("X005TA0009"));
    EXPECT_STREQ(absent.GetText(), "");
    // Clearing drops the text but keeps the identifier, as the last two checks show.
    copy.Clear();
    EXPECT_STREQ(copy.GetText(), "");
    EXPECT_EQ(copy.GetId(), Id("X005TA0001"));
}

TEST(CTextRef, RecordFieldsMustNameAnExistingText) {
    kytest::TempDir dir;
    gdtest::WriteTextTable(dir / "TGlobal.dbf", {{"X005TA0001", "Name"}});
    LoadedTexts texts = Load(dir);
    ASSERT_TRUE(texts.table) << texts.message;
    const std::string path = dir / "GRec.dbf";
    // One row for each step below: an existing text named in lower case, a well-formed identifier
    // without a text, and a value that is no identifier.
    gdtest::WriteTable(path, {{"NAME_TXT", 'C', 10, 0}}, {{"x005ta0001"}, {"X005TA0002"}, {"bad"}});

    auto env = gdtest::MakeEnv();
    CDBTable table = OpenGlobalDbTable(env.get(), dir.Path().c_str(), "GRec.dbf", "");
    CTextRef ref;
    // The opened table already stands on its first row, so Next is called only before the second
    // and third.
    DbReadTextRef(ref, table, "NAME_TXT", texts.table.get());
    EXPECT_STREQ(ref.GetText(), "Name");
    EXPECT_EQ(ref.GetTable(), texts.table.get());

    table.Next();
    try {
        DbReadTextRef(ref, table, "NAME_TXT", texts.table.get());
        FAIL() << "no exception";
    } catch (const KyDbException& e) {
        EXPECT_EQ(std::string(e.what()),
                  "DB: Error missing requested text 'X005TA0002', field 'NAME_TXT', table '" + path + "'");
    }
    EXPECT_STREQ(ref.GetText(), "Name"); // unchanged
    EXPECT_THROW(DbReadTextRef(ref, table, "NAME_TXT", nullptr), KyDbException);

    table.Next();
    EXPECT_THROW(DbReadTextRef(ref, table, "NAME_TXT", texts.table.get()), KyDbException);
}
