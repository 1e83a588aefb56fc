#include "KyDbf/CDBcodeBaseTable.h"
#include "KyDbf/CDBEnvironmentFactory.h"
#include "KyDbfFixture.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using kydbftest::Column;
using kydbftest::MakeEnv;
using kydbftest::ReplaceTable;
using kydbftest::Row;
using kydbftest::WriteTable;

namespace {

using Strings = std::vector<std::string>;

std::vector<ky::DbfField> Fields() {
    return {{"NAME", 'C', 10, 0}, {"CNT", 'N', 5, 0}};
}

std::vector<Row> Rows(const Strings& names) {
    std::vector<Row> rows;
    for (const std::string& n : names)
        rows.push_back({{n}});
    return rows;
}

// A folder "Globals" holding "LGround.dbf" with the rows a, b, c.
struct GlobalsFolder {
    kytest::TempDir dir;
    std::string folder = dir / "Globals";
    std::string file = folder + "/LGround.dbf";
    GlobalsFolder() {
        kytest::RunCommand("mkdir -p '" + folder + "'");
        WriteTable(file, Fields(), Rows({"a", "b", "c"}));
    }
    // The same file named with a backslash and in other letter cases.
    std::string Backslashed() const { return dir.Path() + "/Globals\\LGround.dbf"; }
    std::string Upper() const { return dir.Path() + "/GLOBALS\\LGROUND.DBF"; }
};

std::string NameAt(CDBTable& t) {
    b_s s;
    EXPECT_TRUE(t.ReadString("NAME", s));
    return s.str();
}

} // namespace

TEST(CDBEnvironment, TheFactoryHandsOutProxiesOfOneSharedEnvironment) {
    auto a = MakeEnv();
    auto b = MakeEnv();
    ASSERT_NE(a.get(), b.get());
    CDBcodeBaseEnv* shared = a->Shared();
    EXPECT_EQ(shared, b->Shared());
    EXPECT_EQ(shared->UserCount(), 2);
    b.reset();
    EXPECT_EQ(shared->UserCount(), 1);
    auto c = MakeEnv();
    EXPECT_EQ(c->Shared(), shared); // never re-created
    EXPECT_STREQ(c->TrueLiteral(), ".T.");
}

TEST(CDBEnvironment, ASecondOpenIsACloneWithItsOwnPosition) {
    GlobalsFolder g;
    auto env = MakeEnv();
    CDBcodeBaseEnv* shared = env->Shared();
    CDBTable first = env->OpenTable(g.Backslashed().c_str(), ".T.");
    ASSERT_TRUE(first.IsOpen()) << env->ErrorText();
    CDBTable second = env->OpenTable(g.Backslashed().c_str(), ".T.");
    ASSERT_TRUE(second.IsOpen());
    EXPECT_NE(first.GetTable(), second.GetTable());
    EXPECT_EQ(shared->TableCount(g.Backslashed().c_str()), 2u);
    // Handles are bound to the shared environment, not to the proxy.
    EXPECT_EQ(first.GetEnvironment(), static_cast<IDBenvironment*>(shared));

    ASSERT_TRUE(first.Next());
    EXPECT_EQ(NameAt(first), "b");
    EXPECT_EQ(NameAt(second), "a");
    ASSERT_TRUE(second.Next());
    ASSERT_TRUE(second.Next());
    EXPECT_EQ(NameAt(second), "c");
    EXPECT_EQ(NameAt(first), "b");

    // The clone does not read the file again: a file put in place meanwhile is not seen.
    ReplaceTable(g.file, Fields(), Rows({"x"}));
    CDBTable third = env->OpenTable(g.Backslashed().c_str(), ".T.");
    EXPECT_EQ(Column(third, "NAME"), (Strings{"a", "b", "c"}));
}

TEST(CDBEnvironment, TheCacheKeyIsTheUpperCasedName) {
    GlobalsFolder g;
    auto env = MakeEnv();
    CDBcodeBaseEnv* shared = env->Shared();
    const size_t before = shared->TableCount();
    CDBTable a = env->OpenTable(g.Backslashed().c_str(), ".T.");
    CDBTable b = env->OpenTable(g.Upper().c_str(), ".T.");
    ASSERT_TRUE(a.IsOpen());
    ASSERT_TRUE(b.IsOpen());
    EXPECT_EQ(shared->TableCount(g.Backslashed().c_str()), 2u);
    EXPECT_STREQ(b.GetName(), g.Backslashed().c_str()); // the clone of the first

    // A slash in place of the backslash is another key: that open reads the file itself.
    CDBTable c = env->OpenTable(g.file.c_str(), ".T.");
    ASSERT_TRUE(c.IsOpen());
    EXPECT_EQ(shared->TableCount(g.file.c_str()), 1u);
    EXPECT_EQ(shared->TableCount(), before + 3);
    EXPECT_STREQ(c.GetName(), g.file.c_str());

    EXPECT_EQ(CDBcodeBaseEnv::MakeKey("Globals\\LGround.dbf"), b_s("GLOBALS\\LGROUND.DBF"));
    EXPECT_EQ(CDBcodeBaseEnv::MakeKey(std::string(300, 'a').c_str()), b_s(std::string(260, 'A').c_str()));
    EXPECT_EQ(CDBcodeBaseEnv::MakeKey(nullptr), b_s(""));
    // Only ASCII letters change: the characters next to them in the code table, and bytes of the
    // data's code page, stay as they are.
    EXPECT_EQ(CDBcodeBaseEnv::MakeKey("az@[`{_09\xe9\xff.dbf"), b_s("AZ@[`{_09\xe9\xff.DBF"));
}

TEST(CDBEnvironment, ANameLongerThanTheKeyIsRefused) {
    // Two such names would share a key, and the second would come back as a clone of the first.
    auto env = MakeEnv();
    const size_t before = env->Shared()->TableCount();
    const std::string longName = "/tmp/" + std::string(300, 'x') + ".dbf";
    CDBTable t = env->OpenTable(longName.c_str(), ".T.");
    EXPECT_FALSE(t.IsOpen());
    EXPECT_STREQ(env->ErrorText(), "cannot open file");
    EXPECT_FALSE(env->OpenTable(nullptr, ".T.").IsOpen());
    EXPECT_EQ(env->Shared()->TableCount(), before);
}

TEST(CDBEnvironment, TheLastUserClosesEverythingAndTheNextOpenReadsTheDisk) {
    GlobalsFolder g;
    CDBTable kept, copy;
    IDBHandleRegistry* boundTo = nullptr;
    {
        auto a = MakeEnv();
        auto b = MakeEnv();
        kept = a->OpenTable(g.file.c_str(), ".T.");
        copy = b->OpenTable(g.file.c_str(), "NAME <> \"a\"");
        ASSERT_TRUE(kept.IsOpen());
        ASSERT_TRUE(copy.IsOpen());
        boundTo = kept.GetEnvironment();
        a.reset();
        EXPECT_TRUE(kept.IsOpen()); // one user is left
        EXPECT_EQ(copy.GetEnvironment(), boundTo);
    }
    EXPECT_FALSE(kept.IsOpen());
    EXPECT_FALSE(copy.IsOpen());
    EXPECT_EQ(kept.GetEnvironment(), nullptr);
    EXPECT_FALSE(kept.Next());
    EXPECT_EQ(kept.GetName(), nullptr);

    ReplaceTable(g.file, Fields(), Rows({"x", "y"}));
    auto env = MakeEnv();
    EXPECT_EQ(env->Shared()->TableCount(), 0u);
    CDBTable fresh = env->OpenTable(g.file.c_str(), ".T.");
    EXPECT_EQ(Column(fresh, "NAME"), (Strings{"x", "y"}));
}

TEST(CDBEnvironment, EveryHandleCopyRegistersItself) {
    GlobalsFolder g;
    auto env = MakeEnv();
    CDBcodeBaseEnv* shared = env->Shared();
    IDBTable* table = nullptr;
    {
        CDBTable h1 = env->OpenTable(g.file.c_str(), ".T.");
        table = h1.GetTable();
        EXPECT_EQ(shared->HandleCount(table), 1);
        CDBTable h2(h1);
        CDBTable h3 = h2;
        CDBTable h4;
        h4 = h3;
        EXPECT_EQ(shared->HandleCount(table), 4);
        h4 = h4; // self-assignment changes nothing
        EXPECT_EQ(shared->HandleCount(table), 4);

        // Assigning another table moves the registration.
        CDBTable other = env->OpenTable(g.file.c_str(), ".T.");
        h4 = other;
        EXPECT_EQ(shared->HandleCount(table), 3);
        EXPECT_EQ(shared->HandleCount(other.GetTable()), 2);
        EXPECT_TRUE(h3.Close());
        EXPECT_FALSE(h3.IsOpen());
        EXPECT_TRUE(h3.Close()); // closing a closed handle does nothing
        EXPECT_EQ(shared->HandleCount(table), 2);
        // A handle made through the proxy is bound to the shared environment too.
        CDBTable made = env->MakeHandle(table);
        EXPECT_EQ(made.GetEnvironment(), static_cast<IDBenvironment*>(shared));
        EXPECT_EQ(shared->HandleCount(table), 3);
        EXPECT_FALSE(env->MakeHandle(nullptr).IsOpen());
    }
    // The table stays cached without handles, and is the source of the next open's clone.
    EXPECT_EQ(shared->HandleCount(table), 0);
    EXPECT_EQ(shared->TableCount(g.file.c_str()), 2u);
    CDBTable again = env->OpenTable(g.file.c_str(), ".T.");
    EXPECT_EQ(shared->TableCount(g.file.c_str()), 3u);
    EXPECT_EQ(Column(again, "NAME"), (Strings{"a", "b", "c"}));
}

TEST(CDBEnvironment, AFailedOpenLeavesTheCacheUnchanged) {
    GlobalsFolder g;
    auto env = MakeEnv();
    CDBcodeBaseEnv* shared = env->Shared();
    CDBTable good = env->OpenTable(g.file.c_str(), ".T.");
    ASSERT_TRUE(good.IsOpen());
    const size_t before = shared->TableCount();

    const struct {
        std::string name;
        const char* filter;
        const char* error;
    } failures[] = {
        {g.folder + "/Missing.dbf", ".T.", "file not found"},
        {g.file, "UPPER(NOPE) = \"A\"", "filter names an unknown or non-character field"}, // a clone
        {g.file, "NAME =", "bad filter expression"},
        {g.folder, ".T.", "not a dBASE table"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        CDBTable bad = env->OpenTable(f.name.c_str(), f.filter);
        EXPECT_FALSE(bad.IsOpen());
        EXPECT_STREQ(env->ErrorText(), f.error);
        EXPECT_EQ(shared->TableCount(), before);
        EXPECT_TRUE(bad.Eof());
        EXPECT_FALSE(bad.Next());
        EXPECT_FALSE(bad.BeginEdit());
        int32_t i = 0;
        EXPECT_FALSE(bad.ReadInt("CNT", i));
        EXPECT_EQ(bad.GetErrorText(), nullptr);
    }
    EXPECT_EQ(shared->HandleCount(good.GetTable()), 1);
    CDBTable ok = env->OpenTable(g.file.c_str(), ".T.");
    EXPECT_TRUE(ok.IsOpen());
    EXPECT_STREQ(env->ErrorText(), "no error");
}

// A file written again at the same path, of the same size, whose fields differ in their order, a
// name or a type, is read and written by its new fields, though tables opened on it before learned
// the old ones through the same name texts.
TEST(CDBEnvironment, AFileWrittenAgainWithOtherFieldsOfTheSameSizeIsReadByTheNewOnes) {
    static const char kFirst[] = "FIRST";
    static const char kSecond[] = "SECOND";
    static const char kThird[] = "THIRD";
    const std::vector<ky::DbfField> before = {{kFirst, 'C', 4, 0}, {kSecond, 'N', 4, 0}};
    const struct {
        const char* what;
        std::vector<ky::DbfField> fields;
        Row row;
        std::string first;   // FIRST as read
        bool secondIsNumber; // SECOND reads as a number and takes one
        int32_t number;      // SECOND's, else THIRD's
    } cases[] = {
        {"order", {{kSecond, 'N', 4, 0}, {kFirst, 'C', 4, 0}}, {{"  34", "dddd"}}, "dddd", true, 34},
        {"name", {{kFirst, 'C', 4, 0}, {kThird, 'N', 4, 0}}, {{"eeee", "  56"}}, "eeee", false, 56},
        {"type", {{kFirst, 'C', 4, 0}, {kSecond, 'C', 4, 0}}, {{"ffff", "gggg"}}, "ffff", false, 0},
    };
    kytest::TempDir dir;
    const std::string file = dir / "Fields.dbf";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteTable(file, before, {Row{{"aaaa", "  12"}}});
        {
            auto env = MakeEnv();
            CDBTable t = env->OpenTable(file.c_str(), ".T.");
            char text[16];
            int32_t n = 0;
            ASSERT_TRUE(t.ReadString(kFirst, text));
            EXPECT_STREQ(text, "aaaa");
            ASSERT_TRUE(t.ReadInt(kSecond, n));
            EXPECT_EQ(n, 12);
            EXPECT_TRUE(t.BeginEdit());
            EXPECT_TRUE(t.CanWriteInt(kSecond, 7));
        }
        const auto size = std::filesystem::file_size(file);
        WriteTable(file, c.fields, {c.row});
        ASSERT_EQ(std::filesystem::file_size(file), size);

        auto env = MakeEnv();
        CDBTable t = env->OpenTable(file.c_str(), ".T.");
        ASSERT_TRUE(t.IsOpen());
        char text[16];
        int32_t n = 0;
        ASSERT_TRUE(t.ReadString(kFirst, text));
        EXPECT_EQ(std::string(text), c.first);
        ASSERT_TRUE(t.BeginEdit());
        if (c.secondIsNumber) {
            ASSERT_TRUE(t.ReadInt(kSecond, n));
            EXPECT_EQ(n, c.number);
            EXPECT_TRUE(t.CanWriteInt(kSecond, 7));
            continue;
        }
        // SECOND is now a text field, or no field at all: it takes no number.
        EXPECT_FALSE(t.CanWriteInt(kSecond, 7));
        EXPECT_FALSE(t.WriteInt(kSecond, 7));
        if (c.number != 0) {
            EXPECT_FALSE(t.ReadInt(kSecond, n)); // no longer a field
            ASSERT_TRUE(t.ReadInt(kThird, n));
            EXPECT_EQ(n, c.number);
        } else {
            ASSERT_TRUE(t.ReadString(kSecond, text));
            EXPECT_STREQ(text, "gggg");
        }
    }
}

// The tables kept when the last user goes hold nothing of their files: each next user reads the
// file as it then is, through its filter as the file's fields then parse it, also after an open of
// the name that failed, and a failed open leaves the name's next open working.
TEST(CDBEnvironment, TheNextUserOfAKeptTableReadsTheFileAsItIsThen) {
    const std::vector<ky::DbfField> nameFirst = {{"NAME", 'C', 4, 0}, {"OWNER", 'C', 4, 0}};
    // NAME moved and wider, OWNER gone.
    const std::vector<ky::DbfField> nameLast = {{"CNT", 'N', 4, 0}, {"NAME", 'C', 6, 0}};
    const std::vector<Row> first = {{{"a", "x"}}, {{"b", "y"}}, {{"b", "z"}}};
    const std::vector<Row> moved = {{{"   1", "b"}}, {{"   2", "a"}}, {{"   3", "bb"}}};
    const std::string byName = "UPPER(NAME) = \"B\"";
    const std::string byOwner = "OWNER = \"y\"";
    const struct {
        const char* what;
        const std::vector<ky::DbfField>* fields; // null: the file is gone
        const std::vector<Row>* rows;
        std::string filter;
        const char* error; // null: the open succeeds
        Strings names;     // NAME of the rows the filter selects
        Strings all;       // NAME of every row, through a second open by the same user
    } steps[] = {
        {"first", &nameFirst, &first, byName, nullptr, {"b", "b"}, {"a", "b", "b"}},
        {"the field moved", &nameLast, &moved, byName, nullptr, {"b"}, {"b", "a", "bb"}},
        {"a field gone",
         &nameLast,
         &moved,
         byOwner,
         "filter names an unknown or non-character field",
         {},
         {"b", "a", "bb"}},
        {"the file gone", nullptr, nullptr, byName, "file not found", {}, {}},
        {"back", &nameFirst, &first, byName, nullptr, {"b", "b"}, {"a", "b", "b"}},
        {"another filter", &nameFirst, &first, byOwner, nullptr, {"b"}, {"a", "b", "b"}},
    };
    kytest::TempDir dir;
    const std::string file = dir / "Kept.dbf";
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.fields)
            WriteTable(file, *s.fields, *s.rows);
        else
            std::filesystem::remove(file);
        auto env = MakeEnv();
        CDBTable t = env->OpenTable(file.c_str(), s.filter.c_str());
        if (s.error) {
            EXPECT_FALSE(t.IsOpen());
            EXPECT_STREQ(env->ErrorText(), s.error);
        } else {
            ASSERT_TRUE(t.IsOpen());
            EXPECT_STREQ(t.GetFilter(), s.filter.c_str());
            EXPECT_EQ(Column(t, "NAME"), s.names);
        }
        if (!s.fields) continue;
        CDBTable every = env->OpenTable(file.c_str(), ".T.");
        ASSERT_TRUE(every.IsOpen());
        EXPECT_EQ(Column(every, "NAME"), s.all);
    }
}

// More names than are kept: the closed tables are let go, and every name opens again.
TEST(CDBEnvironment, ManyNamesOpenAgainAfterTheirTablesAreLetGo) {
    kytest::TempDir dir;
    std::vector<std::string> files;
    for (int i = 0; i < 300; ++i) {
        files.push_back(dir / ("T" + std::to_string(i) + ".dbf"));
        WriteTable(files.back(), Fields(), Rows({std::to_string(i)}));
    }
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto env = MakeEnv();
        std::vector<CDBTable> tables;
        tables.reserve(600);
        for (int i = 0; i < 300; ++i) {
            tables.push_back(env->OpenTable(files[size_t(i)].c_str(), ".T."));
            tables.push_back(env->OpenTable(files[size_t(i)].c_str(), "NAME = \"x\""));
            ASSERT_TRUE(tables.back().IsOpen());
            EXPECT_EQ(Column(tables[tables.size() - 2], "NAME"), (Strings{std::to_string(i)}));
            EXPECT_TRUE(tables.back().Eof());
        }
        EXPECT_EQ(env->Shared()->TableCount(), 600u);
    }
}
