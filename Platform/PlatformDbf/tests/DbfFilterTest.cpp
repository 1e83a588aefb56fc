#include "DbfFixture.h"
#include "PlatformDbf/KyDbfTable.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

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
        {"UPPER(OWNER) <> \"g000rr0001\"", {1, 2, 3, 4, 5, 7, 8}},
        {"OWNER = \"G000RR0001\"", {1}},
        {"owner = 'g000rr0001'", {2}},
        {"UPPER(OWNER) = \"G000RR000\"", {4}}, // no prefix match either way
        {"OWNER = \"G000RR00011\"", {}},       // longer than the field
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

// UPPER compares longer texts several characters at a time: only ASCII letters change, never the
// characters next to them nor code-page bytes whose low bits are those of a letter.
TEST(DbfFilter, UpperChangesOnlyAsciiLettersInLongTexts) {
    RawTable r;
    r.fields = {{"TEXT", 'C', 20, 0}, {"NUM", 'N', 3, 0}};
    r.Add({"abcdefghijklmnopqrst", "  1"});
    r.Add({"`{@[`{@[`{@[", "  2"});
    r.Add({"\xe1\xfa\xe1\xfa\xe1\xfa\xe1\xfa\xe1", "  3"});
    r.Add({"azAZazAZ", "  4"});
    r.Add({"azAZazAZ  x", "  5"});
    kytest::TempDir dir;
    r.Write(dir / "u.dbf");
    struct Case {
        std::string filter;
        std::vector<int> rows;
    } cases[] = {
        {"UPPER(TEXT) = \"ABCDEFGHIJKLMNOPQRST\"", {1}},
        {"UPPER(TEXT) = \"ABCDEFGHIJKLMNOPQRS\"", {}},
        {"UPPER(TEXT) = \"abcdefghijklmnopqrst\"", {}}, // a small letter is no letter UPPER gives
        {"UPPER(TEXT) = \"azAZazAZ\"", {}},
        {"UPPER(TEXT) = \"`{@[`{@[`{@[\"", {2}},
        {"UPPER(TEXT) = \"@[@[@[@[@[@[\"", {}},
        {"UPPER(TEXT) = \"\xe1\xfa\xe1\xfa\xe1\xfa\xe1\xfa\xe1\"", {3}},
        {"UPPER(TEXT) = \"\xc1\xda\xc1\xda\xc1\xda\xc1\xda\xc1\"", {}},
        {"UPPER(TEXT) = \"AZAZAZAZ\"", {4}},
        {"TEXT = \"azAZazAZ\"", {4}},
        {"TEXT = \"AZAZAZAZ\"", {}},
        {"UPPER(TEXT) <> \"AZAZAZAZ\"", {1, 2, 3, 5}},
        {"UPPER(TEXT) = \"AZAZAZAZ  X\"", {5}},
    };
    for (auto& c : cases) {
        DbfTable t;
        ASSERT_TRUE(t.Open(dir / "u.dbf", c.filter)) << c.filter << ": " << t.ErrorDetail();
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

// Filtered clones find their records through the file's value indexes, which every write keeps up
// to date: a record written again as it was, one whose other fields change, one whose key changes
// only in letter case and one that moves to another key, on a table of more than one block. After
// each write every filtered clone selects what a scan of every record selects.
TEST(DbfFilter, WritesKeepEveryFilteredCloneRight) {
    kytest::TempDir dir;
    RawTable r;
    r.fields = {{"KEY", 'C', 6, 0}, {"OWNER", 'C', 4, 0}, {"NUM", 'N', 6, 0}, {"PAD", 'C', 40, 0}};
    constexpr int kRecords = 12000; // 57 bytes each: the records fill more than two blocks
    for (int i = 0; i < kRecords; ++i)
        r.Add({"k" + std::to_string(i % 7), "o" + std::to_string(i % 3), std::to_string(i), "pad"});
    r.Write(dir / "t.dbf");

    DbfTable writer;
    ASSERT_TRUE(writer.Open(dir / "t.dbf", ".T."));
    // Upper-cased and exact conditions index the same field apart; the last condition picks the index.
    const std::vector<std::string> filters = {"UPPER(KEY) = \"K1\"",
                                              "KEY = \"k1\"",
                                              "KEY = \"K1\"",
                                              "KEY = \"k9\"",
                                              "UPPER(KEY) = \"K2\" .AND. OWNER = \"o1\"",
                                              "OWNER = \"o2\" .AND. UPPER(KEY) = \"K9\""};
    std::vector<std::unique_ptr<DbfTable>> clones;
    for (const std::string& f : filters) {
        clones.push_back(std::make_unique<DbfTable>());
        ASSERT_TRUE(clones.back()->OpenClone(writer, f)) << f;
    }
    // What a clone must select, from a walk over every record.
    auto expected = [&](const std::string& filter) {
        DbfTable scan;
        EXPECT_TRUE(scan.OpenClone(writer, ".T."));
        std::vector<int> rows;
        for (; !scan.Eof(); scan.Next()) {
            std::string key, owner;
            scan.GetString("KEY", key);
            scan.GetString("OWNER", owner);
            std::string upper = key;
            for (char& c : upper)
                c = ky::UpperAscii(c);
            const bool k1 = upper == "K1", k2 = upper == "K2", k9 = upper == "K9";
            const bool pass = filter == filters[0]   ? k1
                              : filter == filters[1] ? key == "k1"
                              : filter == filters[2] ? key == "K1"
                              : filter == filters[3] ? key == "k9"
                              : filter == filters[4] ? k2 && owner == "o1"
                                                     : k9 && owner == "o2";
            if (pass) rows.push_back(int(scan.RecordNumber()));
        }
        return rows;
    };
    auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        for (size_t i = 0; i < clones.size(); ++i) {
            ASSERT_TRUE(clones[i]->First());
            std::vector<int> rows;
            for (; !clones[i]->Eof(); clones[i]->Next())
                rows.push_back(int(clones[i]->RecordNumber()));
            EXPECT_EQ(rows, expected(filters[i])) << filters[i];
        }
    };
    struct Write {
        uint32_t record; // from 0
        const char* key; // null: as it is
        const char* num;
    };
    const struct Step {
        const char* name;
        std::vector<Write> writes;
    } steps[] = {
        {"written again as they were", {{1, "k1", nullptr}, {8, nullptr, nullptr}, {11001, "k4", nullptr}}},
        {"other fields change", {{1, nullptr, "-1"}, {11002, nullptr, "-2"}, {5002, nullptr, "-3"}}},
        {"the key changes in letter case", {{1, "K1", nullptr}, {10998, "K1", nullptr}}},
        {"the key moves",
         {{8, "k2", nullptr}, {15, "k9", nullptr}, {11003, "k9", nullptr}, {2, "K9", nullptr}}},
        {"and back", {{15, "k1", nullptr}, {1, "k1", nullptr}, {11003, "k1", nullptr}}},
    };
    check("as read");
    for (const Step& step : steps) {
        for (const Write& w : step.writes) {
            ASSERT_TRUE(writer.Go(w.record));
            if (w.key) {
                ASSERT_TRUE(writer.SetString("KEY", w.key));
            }
            if (w.num) {
                ASSERT_TRUE(writer.SetRawRight(writer.FieldIndex("NUM"), w.num));
            }
            if (!w.key && !w.num) {
                ASSERT_TRUE(writer.SetString("PAD", "pad")); // the same bytes
            }
        }
        ASSERT_TRUE(writer.Flush());
        check(step.name);
    }
    // Opened again, the file gives the same selections.
    for (auto& clone : clones)
        EXPECT_TRUE(clone->Close());
    ASSERT_TRUE(writer.Close());
    ASSERT_TRUE(writer.Open(dir / "t.dbf", ".T."));
    for (size_t i = 0; i < filters.size(); ++i)
        ASSERT_TRUE(clones[i]->OpenClone(writer, filters[i]));
    check("opened again");
}

// Records appended one by one, left blank or given a key, reach every filtered clone, on tables too
// small for a value index and on tables that have one, held or not: after each record every clone
// selects what a scan of every record selects. A blank record is selected by an empty value.
TEST(DbfFilter, AppendedRecordsReachEveryFilteredClone) {
    const std::vector<std::string> filters = {"KEY = \"k1\"", "UPPER(KEY) = \"K2\"", "KEY = \"\"",
                                              "UPPER(KEY) = \"K2\" .AND. KEY = \"k2\""};
    for (const int start : {0, 31, 32, 100}) {
        for (const bool held : {false, true}) {
            SCOPED_TRACE(std::to_string(start) + (held ? " held" : ""));
            kytest::TempDir dir;
            RawTable r;
            r.fields = {{"KEY", 'C', 4, 0}, {"NUM", 'N', 6, 0}};
            for (int i = 0; i < start; ++i)
                r.Add({i % 5 == 4 ? "" : "k" + std::to_string(i % 3), std::to_string(i)});
            r.Write(dir / "t.dbf");
            DbfTable writer;
            ASSERT_TRUE(writer.Open(dir / "t.dbf", ".T."));
            ASSERT_TRUE(writer.HoldWrites(held));
            std::vector<std::unique_ptr<DbfTable>> clones;
            for (const std::string& f : filters) {
                clones.push_back(std::make_unique<DbfTable>());
                ASSERT_TRUE(clones.back()->OpenClone(writer, f)) << f;
            }
            auto expected = [&](size_t filter) {
                DbfTable scan;
                EXPECT_TRUE(scan.OpenClone(writer, ".T."));
                std::vector<uint32_t> rows;
                for (; !scan.Eof(); scan.Next()) {
                    std::string key;
                    scan.GetString("KEY", key);
                    std::string upper = key;
                    for (char& c : upper)
                        c = ky::UpperAscii(c);
                    const bool pass = filter == 0   ? key == "k1"
                                      : filter == 1 ? upper == "K2"
                                      : filter == 2 ? key.empty()
                                                    : key == "k2";
                    if (pass) rows.push_back(scan.RecordNumber());
                }
                return rows;
            };
            for (int i = 0; i < 40; ++i) {
                ASSERT_TRUE(writer.AppendBlank());
                if (i % 4 != 3) {
                    ASSERT_TRUE(writer.SetString("KEY", i % 3 == 0 ? "k1" : i % 3 == 1 ? "K2" : "k2"));
                }
                ASSERT_TRUE(writer.SetInteger("NUM", i));
                ASSERT_TRUE(writer.Flush());
                for (size_t f = 0; f < clones.size(); ++f) {
                    ASSERT_TRUE(clones[f]->First());
                    std::vector<uint32_t> rows;
                    for (; !clones[f]->Eof(); clones[f]->Next())
                        rows.push_back(clones[f]->RecordNumber());
                    ASSERT_EQ(rows, expected(f)) << filters[f] << " after record " << i;
                }
            }
            ASSERT_TRUE(writer.HoldWrites(false));
        }
    }
}
