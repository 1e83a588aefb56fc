#include "DbfFixture.h"
#include "PlatformDbf/KyDbfTable.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

using dbftest::RawTable;
using ky::DbfError;
using ky::DbfTable;

namespace {

// Owner and kind columns like the per-owner tables have, with the values that tell the comparison
// rules apart: letter case, trailing and leading blanks, prefixes, a non-ASCII letter, a number.
RawTable OwnerTable() {
    RawTable r;
    r.fields = {{"OWNER", 'C', 10, 0}, {"KIND", 'C', 6, 0}, {"NUM", 'N', 3, 0}};
    r.Add({"G000RR0001", "unit", "  1"});       // 1
    r.Add({"g000rr0001", "UNIT", "  2"});       // 2
    r.Add({"G000RR0002", "unit", "  3"});       // 3
    r.Add({"G000RR000", "unit", "  4"});        // 4: a prefix of the owner
    r.Add({" G000RR000", "city", "  5"});       // 5: leading blank
    r.Add({"G000RR0001", "city", "  6"}, true); // 6: deleted
    r.Add({"\xe9t\xe9", "unit", "  7"});        // 7: accented letters are left alone by UPPER
    r.Add({"", "", "  8"});                     // 8: blank
    return r;
}

std::vector<int> Selected(DbfTable& t) {
    std::vector<int> out;
    for (; !t.Eof(); t.Next()) {
        double d = 0;
        t.GetNumber("NUM", d);
        out.push_back(int(d));
    }
    return out;
}

} // namespace

TEST(DbfFilter, SelectsExactlyTheMatchingRecords) {
    kytest::TempDir dir;
    OwnerTable().Write(dir / "o.dbf");
    struct Case {
        const char* filter;
        std::vector<int> rows;
    } cases[] = {
        {".T.", {1, 2, 3, 4, 5, 7, 8}},
        {" .t. ", {1, 2, 3, 4, 5, 7, 8}},
        {"UPPER(OWNER) = \"G000RR0001\"", {1, 2}},
        {"UPPER(OWNER) = \"g000rr0001\"", {}}, // the text is not upper-cased
        {"OWNER = \"G000RR0001\"", {1}},
        {"owner = 'g000rr0001'", {2}},
        {"UPPER(OWNER) = \"G000RR000\"", {4}}, // no prefix match either way
        {"UPPER(OWNER) = \"G000RR0001   \"", {1, 2}},
        {"UPPER(OWNER) = \" G000RR000\"", {5}},
        {"UPPER(OWNER) = \"\xe9T\xe9\"", {7}},
        {"UPPER(OWNER) = \"\xc9T\xc9\"", {}},
        {"UPPER(OWNER) = \"\"", {8}},
        {"UPPER(OWNER) <> \"G000RR0001\"", {3, 4, 5, 7, 8}},
        {"UPPER(OWNER) = \"G000RR0001\" .AND. UPPER(KIND) = \"UNIT\"", {1, 2}},
        {"UPPER(OWNER) = \"G000RR0001\" .AND. KIND = \"unit\"", {1}},
        {"UPPER(KIND) = \"UNIT\" .AND. UPPER(OWNER) <> \"G000RR0001\" .and. .T.", {3, 4, 7}},
        {"UPPER ( OWNER )=\"G000RR0002\"", {3}},
    };
    for (auto& c : cases) {
        DbfTable t;
        ASSERT_TRUE(t.Open(dir / "o.dbf", c.filter)) << c.filter << ": " << t.ErrorDetail();
        EXPECT_EQ(t.FilterText(), c.filter);
        EXPECT_EQ(Selected(t), c.rows) << c.filter;
        EXPECT_TRUE(t.First());
        EXPECT_EQ(Selected(t), c.rows) << c.filter;
    }
}

TEST(DbfFilter, RefusesEveryOtherForm) {
    kytest::TempDir dir;
    OwnerTable().Write(dir / "o.dbf");
    struct Case {
        const char* filter;
        DbfError error;
    } cases[] = {
        {"", DbfError::BadFilter},
        {"   ", DbfError::BadFilter},
        {".F.", DbfError::BadFilter},
        {"UPPER(OWNER) = \"A\" .OR. UPPER(KIND) = \"B\"", DbfError::BadFilter},
        {".NOT. OWNER = \"A\"", DbfError::BadFilter},
        {"UPPER(OWNER) = \"A", DbfError::BadFilter},
        {"UPPER(OWNER = \"A\"", DbfError::BadFilter},
        {"UPPER(OWNER) \"A\"", DbfError::BadFilter},
        {"UPPER(OWNER) == \"A\"", DbfError::BadFilter},
        {"UPPER(OWNER) > \"A\"", DbfError::BadFilter},
        {"UPPER(OWNER) = A", DbfError::BadFilter},
        {"\"A\" = UPPER(OWNER)", DbfError::BadFilter},
        {"UPPER(OWNER) = \"A\" .AND.", DbfError::BadFilter},
        {"UPPER(OWNER) = \"A\" garbage", DbfError::BadFilter},
        {"LOWER(OWNER) = \"a\"", DbfError::BadFilter},
        {"UPPER(MISSING) = \"A\"", DbfError::FilterField},
        {"NUM = \"1\"", DbfError::FilterField},
    };
    for (auto& c : cases) {
        DbfTable t;
        EXPECT_FALSE(t.Open(dir / "o.dbf", c.filter)) << c.filter;
        EXPECT_EQ(t.Error(), c.error) << c.filter;
        EXPECT_FALSE(t.ErrorDetail().empty());
        EXPECT_FALSE(t.IsOpen());
    }
    DbfTable source, clone;
    ASSERT_TRUE(source.Open(dir / "o.dbf", ".T."));
    EXPECT_FALSE(clone.OpenClone(source, "OWNER = "));
    EXPECT_EQ(clone.Error(), DbfError::BadFilter);
    EXPECT_TRUE(source.Next()); // the source is unharmed
}
