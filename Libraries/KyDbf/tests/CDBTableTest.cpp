#include "KyDbf/CDBcodeBaseTable.h"
#include "KyDbfFixture.h"
#include "TestSupport/KyTestSupport.h"

#include <climits>
#include <cstring>
#include <functional>
#include <random>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

using kydbftest::Column;
using kydbftest::MakeEnv;
using kydbftest::RawColumn;
using kydbftest::Row;
using kydbftest::WriteTable;

namespace {

std::string FieldName(size_t i) {
    return "F" + std::to_string(i);
}

// A one-row table with one field per case: (type, width, decimals, raw text).
struct FieldCase {
    char type;
    int width;
    int decimals;
    std::string raw;
};

void WriteCaseTable(const std::string& path, const std::vector<FieldCase>& cases) {
    std::vector<ky::DbfField> fields;
    Row row;
    for (size_t i = 0; i < cases.size(); ++i) {
        fields.push_back({FieldName(i), cases[i].type, cases[i].width, cases[i].decimals});
        row.values.push_back(cases[i].raw);
    }
    WriteTable(path, fields, {row});
}

std::vector<ky::DbfField> NameFields() {
    return {{"NAME", 'C', 10, 0}, {"CNT", 'N', 5, 0}, {"FLAG", 'L', 1, 0}};
}

} // namespace

TEST(CDBTableRead, ReadIntScansFromTheRightEnd) {
    struct Case {
        int width;
        int decimals;
        std::string raw;
        bool ok;
        int32_t value; // also what a failed read leaves behind
    } cases[] = {
        {3, 0, "  7", true, 7},
        {3, 0, "-12", true, -12},
        {4, 0, " 1.5", false, 5},     // the point fails after the 5 was summed
        {8, 2, "   12.00", false, 0}, // a decimal point
        {9, 0, "999999999", true, 999999999},
        {9, 0, "-12345678", true, -12345678},
        {3, 0, "12 ", true, 0},    // left-aligned: the last position is a blank
        {3, 0, "   ", true, 0},    // all blank
        {3, 0, "+12", false, 12},  // a plus sign is not understood
        {3, 0, "x12", false, 12},  // what was summed so far stays
        {3, 0, "1 2", true, 2},    // the blank ends the scan
        {5, 0, "  1-2", true, -2}, // '-' negates and ends the scan
        {10, 0, "2147483647", true, INT_MAX},
        {11, 0, "-2147483648", true, INT_MIN},
        {10, 0, "2147483648", false, 0}, // beyond 32 bits: refused, not wrapped
        {12, 0, "100000000000", false, 0},
        {14, 0, "00000000000012", true, 12}, // zeros beyond the range do no harm
        {11, 0, "         12", true, 12},    // wide fields: the usual short value
        {11, 0, "           ", true, 0},
        {11, 0, "   12345678", true, 12345678},
        {11, 0, "  -12345678", true, -12345678},
        {11, 0, "1  12345678", true, 12345678}, // the blank ends the scan
        {11, 0, "   x1234567", false, 1234567},
        {10, 0, "-123456789", true, -123456789},
        {20, 0, "99999999999999999999", false, 0},
    };
    std::vector<FieldCase> fields;
    for (const Case& c : cases)
        fields.push_back({'N', c.width, c.decimals, c.raw});
    kytest::TempDir dir;
    WriteCaseTable(dir / "n.dbf", fields);
    auto env = MakeEnv();
    CDBTable t = env->OpenTable((dir / "n.dbf").c_str(), ".T.");
    ASSERT_TRUE(t.IsOpen()) << env->ErrorText();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("'" + cases[i].raw + "'");
        int32_t out = 99;
        EXPECT_EQ(t.ReadInt(FieldName(i).c_str(), out), cases[i].ok);
        EXPECT_EQ(out, cases[i].value);
    }
    int32_t out = 99;
    EXPECT_FALSE(t.ReadInt("MISSING", out));
    EXPECT_EQ(out, 0);
    EXPECT_STREQ(t.GetErrorText(), "unknown field");
}

// A numeric field reads the same wherever it lies in the record: first, where fewer than eight
// bytes of the record end with it, or after other fields.
TEST(CDBTableRead, ReadIntIsTheSameInEveryPlaceOfTheRecord) {
    struct Case {
        std::string raw;
        bool ok;
        int32_t value;
    } cases[] = {
        {"7", true, 7},
        {"-", true, 0},
        {" ", true, 0},
        {"x", false, 0},
        {"  5", true, 5},
        {" -5", true, -5},
        {"5 5", true, 5},
        {"12345678", true, 12345678},
        {"-1234567", true, -1234567},
        {"00000042", true, 42},
        {"  --1234", true, -1234},
        {"1-345678", true, -345678},
        {"   12/45", false, 45}, // the characters just outside the digits
        {"   12:45", false, 45},
        {std::string("   1\0"
                     "45",
                     7),
         false, 45},
        {"   1\xB0"
         "45",
         false, 45},
        {"   1\xB9"
         "45",
         false, 45},
        {"123456789", true, 123456789},
        {"    -9876", true, -9876},
        {"      ", true, 0},
    };
    kytest::TempDir dir;
    for (const int pad : {0, 1, 7, 12}) {
        for (const Case& c : cases) {
            SCOPED_TRACE("'" + c.raw + "' after " + std::to_string(pad) + " characters");
            const std::string path = dir / ("p" + std::to_string(pad) + ".dbf");
            std::vector<ky::DbfField> fields;
            Row row;
            if (pad > 0) {
                fields.push_back({"PAD", 'C', pad, 0});
                row.values.push_back(std::string(size_t(pad), '9'));
            }
            fields.push_back({"N", 'N', int(c.raw.size()), 0});
            row.values.push_back(c.raw);
            WriteTable(path, fields, {row});
            auto env = MakeEnv();
            CDBTable t = env->OpenTable(path.c_str(), ".T.");
            ASSERT_TRUE(t.IsOpen()) << env->ErrorText();
            int32_t out = 99;
            EXPECT_EQ(t.ReadInt("N", out), c.ok);
            EXPECT_EQ(out, c.value);
            // Read again: the second read finds the field by what it remembers of the name.
            out = 99;
            EXPECT_EQ(t.ReadInt("N", out), c.ok);
            EXPECT_EQ(out, c.value);
        }
    }
}

TEST(CDBTableRead, StringsBoolsAndFloats) {
    kytest::TempDir dir;
    WriteCaseTable(dir / "m.dbf", {{'C', 7, 0, "  abc  "},
                                   {'C', 5, 0, "abcd "},
                                   {'C', 4, 0, "    "},
                                   {'N', 8, 2, "   -0.25"},
                                   {'N', 6, 0, "  3.5x"},
                                   {'N', 4, 0, "    "}});
    auto env = MakeEnv();
    CDBTable t = env->OpenTable((dir / "m.dbf").c_str(), ".T.");
    ASSERT_TRUE(t.IsOpen());

    char buf[16];
    ASSERT_TRUE(t.ReadString("F0", buf));
    EXPECT_STREQ(buf, "  abc"); // leading blanks stay, trailing ones go
    b_s s;
    ASSERT_TRUE(t.ReadString("F0", s));
    EXPECT_EQ(s, b_s("  abc"));
    EXPECT_FALSE(t.IsEmpty("F0"));
    EXPECT_TRUE(t.IsEmpty("F2"));
    EXPECT_FALSE(t.IsEmpty("MISSING"));

    // The caller's buffer bounds the copy: a text that does not fit is refused, not cut.
    char exact[5] = "zzzz";
    EXPECT_TRUE(t.ReadString("F1", exact, sizeof exact));
    EXPECT_STREQ(exact, "abcd");
    char small[4] = "zzz";
    EXPECT_FALSE(t.ReadString("F1", small, sizeof small));
    EXPECT_STREQ(small, "");
    EXPECT_FALSE(t.ReadString("F1", nullptr, 0));

    // Field names are found exactly as the file spells them.
    EXPECT_FALSE(t.ReadString("f0", s));

    CDBcodeBaseTable* table = static_cast<CDBcodeBaseTable*>(t.GetTable());
    float f = 9;
    EXPECT_TRUE(table->ReadFloat("F3", f));
    EXPECT_FLOAT_EQ(f, -0.25f);
    EXPECT_TRUE(table->ReadFloat("F4", f));
    EXPECT_FLOAT_EQ(f, 3.5f);
    EXPECT_TRUE(table->ReadFloat("F5", f));
    EXPECT_EQ(f, 0.0f);
    f = 9;
    EXPECT_FALSE(table->ReadFloat("MISSING", f));
    EXPECT_EQ(f, 9.0f); // untouched
}

// Past the last record the fields read as those of a blank record, whether the table ran out or
// never had a matching record; nothing can be written there.
TEST(CDBTableRead, PastTheEndFieldsReadAsABlankRecord) {
    kytest::TempDir dir;
    const std::string path = dir / "t.dbf";
    const std::vector<ky::DbfField> fields = {
        {"NAME", 'C', 10, 0}, {"CNT", 'N', 5, 0}, {"FLAG", 'L', 1, 0}, {"VAL", 'N', 8, 2}};
    WriteTable(path, fields, {{{"first", "   12", "T", "    1.50"}}, {{"last", "  -34", "Y", "   -2.25"}}});
    const char* filters[] = {".T.", "NAME = \"none\""};
    for (const char* filter : filters) {
        SCOPED_TRACE(filter);
        auto env = MakeEnv();
        CDBTable t = env->OpenTable(path.c_str(), filter);
        ASSERT_TRUE(t.IsOpen()) << env->ErrorText();
        while (!t.Eof())
            ASSERT_TRUE(t.Next());
        char text[16] = "left over";
        b_s s("left over");
        int32_t n = 99;
        bool b = true;
        float f = 9;
        EXPECT_TRUE(t.ReadString("NAME", text));
        EXPECT_STREQ(text, "");
        EXPECT_TRUE(t.ReadString("NAME", s));
        EXPECT_EQ(s, b_s(""));
        EXPECT_TRUE(t.IsEmpty("NAME"));
        EXPECT_TRUE(t.ReadInt("CNT", n));
        EXPECT_EQ(n, 0);
        EXPECT_TRUE(t.ReadBool("FLAG", b));
        EXPECT_FALSE(b);
        EXPECT_TRUE(static_cast<CDBcodeBaseTable*>(t.GetTable())->ReadFloat("VAL", f));
        EXPECT_EQ(f, 0.0f);
        EXPECT_STREQ(t.GetErrorText(), "no error");
        EXPECT_FALSE(t.ReadInt("MISSING", n));
        ASSERT_TRUE(t.BeginEdit());
        EXPECT_FALSE(t.WriteString("NAME", "x"));
        EXPECT_FALSE(t.WriteInt("CNT", 1));
        EXPECT_TRUE(t.Eof());
    }
    EXPECT_EQ(RawColumn(path, "NAME"), (std::vector<std::string>{"first     ", "last      "}));
}

// Readers may build field names in one buffer: each read finds the field its text names now, also
// when one name is the start of another, and a table object opened again on another file finds
// that file's fields.
TEST(CDBTableRead, FieldsAreFoundByTheNameTheTextHoldsNow) {
    kytest::TempDir dir;
    WriteTable(dir / "a.dbf", {{"F1", 'N', 3, 0}, {"F10", 'N', 4, 0}, {"NAME", 'C', 6, 0}},
               {{{"  1", "  10", "in a"}}});
    WriteTable(dir / "b.dbf", {{"NAME", 'C', 12, 0}, {"F1", 'N', 5, 0}}, {{{"in b", "   -7"}}});
    CDBLibraryEnv lib;
    CDBcodeBaseTable t;
    ASSERT_TRUE(t.Open(&lib, (dir / "a.dbf").c_str(), ".T."));
    char name[8];
    int32_t n = 0;
    for (const auto& [field, value] : {std::pair{"F1", 1}, {"F10", 10}, {"F1", 1}, {"F", 0}, {"F100", 0}}) {
        SCOPED_TRACE(field);
        std::strcpy(name, field);
        EXPECT_EQ(t.ReadInt(name, n), value != 0);
        EXPECT_EQ(n, value);
    }
    char text[16];
    ASSERT_TRUE(t.ReadString("NAME", text, sizeof text));
    EXPECT_STREQ(text, "in a");
    ASSERT_TRUE(t.Open(&lib, (dir / "b.dbf").c_str(), ".T."));
    ASSERT_TRUE(t.ReadString("NAME", text, sizeof text));
    EXPECT_STREQ(text, "in b");
    std::strcpy(name, "F1");
    ASSERT_TRUE(t.ReadInt(name, n));
    EXPECT_EQ(n, -7);
    std::strcpy(name, "F10");
    EXPECT_FALSE(t.ReadInt(name, n));
}

// Any text in a numeric field reads by the scan from the right, however wide the field and wherever
// it lies in the record.
TEST(CDBTableRead, ReadIntFollowsTheScanOnAnyText) {
    const char alphabet[] = {' ', ' ', '-', '0', '1', '5',  '9',    '9',
                             '+', '.', '/', ':', 'x', '\0', '\xB9', '\xB0'};
    auto scan = [](const std::string& raw, int32_t& out) {
        out = 0;
        int32_t place = 1;
        for (size_t i = raw.size(); i-- > 0; place *= 10) {
            const char c = raw[i];
            if (c == ' ') return true;
            if (c == '-') {
                out = -out;
                return true;
            }
            if (c < '0' || c > '9') return false;
            out += (c - '0') * place;
        }
        return true;
    };
    std::mt19937 rng(5);
    kytest::TempDir dir;
    for (const int pad : {0, 1, 3, 7}) {
        for (int width = 1; width <= 9; ++width) {
            std::vector<ky::DbfField> fields;
            if (pad > 0) fields.push_back({"PAD", 'C', pad, 0});
            fields.push_back({"N", 'N', width, 0});
            std::vector<Row> rows;
            std::vector<std::string> raws;
            for (int r = 0; r < 100; ++r) {
                std::string raw;
                for (int k = 0; k < width; ++k)
                    raw += alphabet[rng() % sizeof alphabet];
                raws.push_back(raw);
                Row row;
                if (pad > 0) row.values.push_back(std::string(size_t(pad), '7'));
                row.values.push_back(raw);
                rows.push_back(row);
            }
            const std::string path = dir / ("w" + std::to_string(width) + "p" + std::to_string(pad) + ".dbf");
            WriteTable(path, fields, rows);
            auto env = MakeEnv();
            CDBTable t = env->OpenTable(path.c_str(), ".T.");
            ASSERT_TRUE(t.IsOpen()) << env->ErrorText();
            for (const std::string& raw : raws) {
                ASSERT_FALSE(t.Eof());
                int32_t expect = 0, out = 99;
                const bool ok = scan(raw, expect);
                SCOPED_TRACE("'" + raw + "' after " + std::to_string(pad) + " characters");
                EXPECT_EQ(t.ReadInt("N", out), ok);
                EXPECT_EQ(out, expect);
                t.Next();
            }
        }
    }
}

// Names of every length that differ only in their last characters find their own fields, also
// where a name ends just before a page that cannot be read.
TEST(CDBTableRead, NamesOfEveryLengthAnywhereInMemory) {
    kytest::TempDir dir;
    const std::string path = dir / "n.dbf";
    WriteTable(path,
               {{"LONGNAME01", 'N', 3, 0},
                {"LONGNAME02", 'N', 3, 0},
                {"SEVENCH", 'N', 3, 0},
                {"EIGHTCHR", 'N', 3, 0},
                {"F", 'N', 3, 0}},
               {{{"  1", "  2", "  7", "  8", "  9"}}});
    const std::pair<const char*, int32_t> names[] = {
        {"LONGNAME01", 1}, {"LONGNAME02", 2}, {"LONGNAME0", 0}, {"LONGNAME011", 0},
        {"SEVENCH", 7},    {"SEVENCHR", 0},   {"EIGHTCHR", 8},  {"EIGHTCH", 0},
        {"EIGHTCHRS", 0},  {"F", 9},          {"", 0},          {"LONGNAME01", 1}};
    const size_t pageSize = size_t(sysconf(_SC_PAGESIZE));
    void* pages = mmap(nullptr, 2 * pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    char* page = static_cast<char*>(pages);
    ASSERT_EQ(mprotect(page + pageSize, pageSize, PROT_NONE), 0);
    auto env = MakeEnv();
    CDBTable t = env->OpenTable(path.c_str(), ".T.");
    ASSERT_TRUE(t.IsOpen()) << env->ErrorText();
    for (const size_t before : {size_t(0), size_t(1), size_t(9), size_t(100)}) {
        for (int pass = 0; pass < 2; ++pass) {
            for (const auto& [name, value] : names) {
                // The text ends `before` bytes before the unreadable page.
                char* at = page + pageSize - before - (std::strlen(name) + 1);
                std::strcpy(at, name);
                SCOPED_TRACE(std::string(name) + ", " + std::to_string(before) + " bytes before a page end");
                int32_t out = 99;
                EXPECT_EQ(t.ReadInt(at, out), value != 0);
                EXPECT_EQ(out, value);
            }
        }
    }
    munmap(pages, 2 * pageSize);
}

// Names whose addresses lie a page apart, which the table's memory of names keeps side by side,
// read their own fields however they take turns, more of them than it keeps at once among them.
TEST(CDBTableRead, NamesAPageApartTakingTurns) {
    kytest::TempDir dir;
    const std::string path = dir / "p.dbf";
    WriteTable(path, {{"A1", 'N', 3, 0}, {"B22", 'N', 3, 0}, {"C333", 'N', 3, 0}, {"D4444", 'N', 3, 0}},
               {{{"  1", "  2", "  3", "  4"}}});
    const char* const names[] = {"A1", "B22", "C333", "D4444"};
    const size_t pageSize = size_t(sysconf(_SC_PAGESIZE));
    void* pages = mmap(nullptr, 4 * pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    char* at[4];
    for (size_t i = 0; i < 4; ++i) {
        at[i] = static_cast<char*>(pages) + i * pageSize + 128;
        std::strcpy(at[i], names[i]);
    }
    auto env = MakeEnv();
    CDBTable t = env->OpenTable(path.c_str(), ".T.");
    ASSERT_TRUE(t.IsOpen()) << env->ErrorText();
    // Two, three and four names in turn, forwards and backwards, each round twice.
    const std::vector<std::vector<int>> orders = {{0, 1},       {0, 1, 2},    {2, 1, 0},
                                                  {0, 1, 2, 3}, {3, 2, 1, 0}, {0, 2, 0, 3, 1, 3}};
    for (const auto& order : orders) {
        for (int round = 0; round < 2; ++round) {
            for (const int i : order) {
                SCOPED_TRACE(names[i]);
                int32_t out = 99;
                EXPECT_TRUE(t.ReadInt(at[i], out));
                EXPECT_EQ(out, i + 1);
            }
        }
    }
    // A name replaced at its address finds the new name's field.
    std::strcpy(at[0], "C333");
    int32_t out = 99;
    EXPECT_TRUE(t.ReadInt(at[0], out));
    EXPECT_EQ(out, 3);
    munmap(pages, 4 * pageSize);
}

TEST(CDBTableRead, ReadBoolTrueOnlyForTYty) {
    const std::pair<std::string, bool> cases[] = {{"T", true},  {"Y", true},  {"t", true},
                                                  {"y", true},  {"F", false}, {"N", false},
                                                  {"n", false}, {" ", false}, {"?", false}};
    std::vector<FieldCase> fields;
    for (const auto& [raw, expect] : cases)
        fields.push_back({'L', 1, 0, raw});
    kytest::TempDir dir;
    WriteCaseTable(dir / "l.dbf", fields);
    auto env = MakeEnv();
    CDBTable t = env->OpenTable((dir / "l.dbf").c_str(), ".T.");
    ASSERT_TRUE(t.IsOpen());
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("'" + cases[i].first + "'");
        bool out = !cases[i].second;
        EXPECT_TRUE(t.ReadBool(FieldName(i).c_str(), out));
        EXPECT_EQ(out, cases[i].second);
    }
    bool out = true;
    EXPECT_FALSE(t.ReadBool("MISSING", out));
    EXPECT_FALSE(out);
}

TEST(CDBTableWrite, WriteIntFitsTheWidth) {
    struct Case {
        int width;
        int decimals;
        int32_t value;
        bool ok;
        std::string stored; // blank when refused
    } cases[] = {
        {1, 0, 9, true, "9"},
        {1, 0, 10, false, " "},
        {1, 0, -1, false, " "}, // a negative value in width 1 has no digit left
        {2, 0, -9, true, "-9"},
        {3, 0, -99, true, "-99"},
        {3, 0, -100, false, "   "},
        {3, 0, 7, true, "  7"},
        {4, 0, 1000, true, "1000"},
        {4, 0, 10000, false, "    "},
        {5, 0, 99999, true, "99999"},
        {5, 0, -9999, true, "-9999"},
        {5, 0, -10000, false, "     "},
        {6, 0, 999999, true, "999999"},
        {6, 0, 1000000, false, "      "}, // never cut, also in wide fields
        {10, 0, INT_MAX, true, "2147483647"},
        {10, 0, INT_MIN, false, "          "},
        {11, 0, INT_MIN, true, "-2147483648"},
        {12, 0, -5, true, "          -5"},
        {8, 2, 12, true, "      12"},
    };
    std::vector<FieldCase> fields;
    for (const Case& c : cases)
        fields.push_back({'N', c.width, c.decimals, ""});
    kytest::TempDir dir;
    const std::string path = dir / "w.dbf";
    WriteCaseTable(path, fields);
    {
        auto env = MakeEnv();
        CDBTable t = env->OpenTable(path.c_str(), ".T.");
        ASSERT_TRUE(t.IsOpen());
        ASSERT_TRUE(t.BeginEdit());
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(std::to_string(cases[i].value) + " in width " + std::to_string(cases[i].width));
            EXPECT_EQ(t.WriteInt(FieldName(i).c_str(), cases[i].value), cases[i].ok);
        }
        EXPECT_TRUE(t.EndEdit());
    } // the last user closes the table, which writes the record back
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::to_string(cases[i].value) + " in width " + std::to_string(cases[i].width));
        EXPECT_EQ(RawColumn(path, FieldName(i)), std::vector<std::string>{cases[i].stored});
    }
}

TEST(CDBTableWrite, WriteStringBoolAndFloatChecks) {
    kytest::TempDir dir;
    const std::string path = dir / "s.dbf";
    WriteCaseTable(path, {{'C', 10, 0, "old"},
                          {'C', 10, 0, "old"},
                          {'C', 10, 0, "old"},
                          {'L', 1, 0, "F"},
                          {'N', 8, 2, ""},
                          {'N', 8, 2, ""},
                          {'C', 6, 0, ""}});
    {
        auto env = MakeEnv();
        CDBTable t = env->OpenTable(path.c_str(), ".T.");
        ASSERT_TRUE(t.IsOpen());
        // Outside edit mode nothing is written; WriteFloat is the exception.
        EXPECT_FALSE(t.WriteString("F0", "x"));
        EXPECT_STREQ(t.GetErrorText(), "table is not in edit mode");
        EXPECT_FALSE(t.WriteBool("F3", true));
        EXPECT_FALSE(t.WriteInt("F4", 1));
        CDBcodeBaseTable* table = static_cast<CDBcodeBaseTable*>(t.GetTable());
        EXPECT_TRUE(table->WriteFloat("F4", 3.14159f));
        EXPECT_FALSE(table->WriteFloat("F5", 123456.0f)); // "123456.00" needs 9 characters
        EXPECT_TRUE(table->WriteFloat("F6", 7.0f));       // no type check either
        EXPECT_FALSE(table->WriteFloat("MISSING", 1.0f));

        ASSERT_TRUE(t.BeginEdit());
        EXPECT_TRUE(t.WriteString("F0", "0123456789"));
        EXPECT_FALSE(t.WriteString("F1", "01234567890"));
        EXPECT_STREQ(t.GetErrorText(), "value does not fit the field");
        EXPECT_TRUE(t.WriteString("F2", ""));
        EXPECT_FALSE(t.WriteString("F3", "T")); // a logical field
        EXPECT_FALSE(t.WriteString("F1", nullptr));
        EXPECT_FALSE(t.WriteString("MISSING", "x"));
        EXPECT_TRUE(t.WriteBool("F3", true));
        EXPECT_FALSE(t.WriteBool("F0", true));
        EXPECT_FALSE(t.WriteInt("F0", 1));
        EXPECT_TRUE(t.EndEdit());
        EXPECT_FALSE(t.WriteString("F1", "late"));
    }
    const std::vector<std::pair<std::string, std::string>> stored = {
        {"F0", "0123456789"}, {"F1", "old       "}, {"F2", "          "}, {"F3", "T"},
        {"F4", "    3.14"},   {"F5", "        "},   {"F6", "     7"}};
    for (const auto& [field, raw] : stored)
        EXPECT_EQ(RawColumn(path, field), std::vector<std::string>{raw}) << field;
}

// The checks answer as the writes do, with the same error text, and leave the record as it was:
// the file is the same after the table moved on and closed.
TEST(CDBTableWrite, CanWriteAnswersAsTheWriteAndChangesNothing) {
    kytest::TempDir dir;
    const std::string path = dir / "c.dbf";
    WriteCaseTable(path, {{'C', 4, 0, "old"}, {'N', 3, 0, "  1"}, {'L', 1, 0, "F"}});
    struct Case {
        const char* what;
        std::function<bool(CDBTable&)> check;
        std::function<bool(CDBTable&)> write;
    } cases[] = {
        {"a text that fits", [](CDBTable& t) { return t.CanWriteString("F0", "abcd"); },
         [](CDBTable& t) { return t.WriteString("F0", "abcd"); }},
        {"a text too long", [](CDBTable& t) { return t.CanWriteString("F0", "abcde"); },
         [](CDBTable& t) { return t.WriteString("F0", "abcde"); }},
        {"no text", [](CDBTable& t) { return t.CanWriteString("F0", nullptr); },
         [](CDBTable& t) { return t.WriteString("F0", nullptr); }},
        {"a text to a number", [](CDBTable& t) { return t.CanWriteString("F1", "1"); },
         [](CDBTable& t) { return t.WriteString("F1", "1"); }},
        {"a text to no field", [](CDBTable& t) { return t.CanWriteString("MISSING", "1"); },
         [](CDBTable& t) { return t.WriteString("MISSING", "1"); }},
        {"a number that fits", [](CDBTable& t) { return t.CanWriteInt("F1", -99); },
         [](CDBTable& t) { return t.WriteInt("F1", -99); }},
        {"a number too long", [](CDBTable& t) { return t.CanWriteInt("F1", 1000); },
         [](CDBTable& t) { return t.WriteInt("F1", 1000); }},
        {"a number to a text", [](CDBTable& t) { return t.CanWriteInt("F0", 1); },
         [](CDBTable& t) { return t.WriteInt("F0", 1); }},
        {"a flag", [](CDBTable& t) { return t.CanWriteBool("F2"); },
         [](CDBTable& t) { return t.WriteBool("F2", true); }},
        {"a flag to a text", [](CDBTable& t) { return t.CanWriteBool("F0"); },
         [](CDBTable& t) { return t.WriteBool("F0", true); }},
    };
    const std::vector<uint8_t> before = kytest::ReadBytes(path);
    std::vector<std::pair<bool, std::string>> checked;
    {
        auto env = MakeEnv();
        CDBTable t = env->OpenTable(path.c_str(), ".T.");
        ASSERT_TRUE(t.IsOpen());
        EXPECT_FALSE(t.CanWriteString("F0", "x"));
        EXPECT_STREQ(t.GetErrorText(), "table is not in edit mode");
        ASSERT_TRUE(t.BeginEdit());
        for (const Case& c : cases) {
            const bool ok = c.check(t);
            checked.emplace_back(ok, t.GetErrorText());
        }
        EXPECT_TRUE(t.EndEdit());
        EXPECT_TRUE(t.Next());
    }
    EXPECT_EQ(kytest::ReadBytes(path), before);
    auto env = MakeEnv();
    CDBTable t = env->OpenTable(path.c_str(), ".T.");
    ASSERT_TRUE(t.BeginEdit());
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const bool ok = cases[i].write(t);
        EXPECT_EQ(checked[i], std::make_pair(ok, std::string(t.GetErrorText())));
    }
    EXPECT_FALSE(checked[1].first);
    EXPECT_EQ(checked[1].second, "value does not fit the field");
}

// A check that passes names the column its write goes to (a column of the name checked), and the
// write's characters stored there by column give the file the bytes of the typed write: the first
// time a name is looked up and the second time it is remembered. The checks fail as the writes do,
// and a write by column needs edit mode as they do.
TEST(CDBTableWrite, CheckedColumnsTakeTheWritesCharacters) {
    kytest::TempDir dir;
    const std::vector<FieldCase> fields = {{'C', 4, 0, "old"}, {'N', 5, 0, "    1"}, {'L', 1, 0, "F"}};
    struct Case {
        const char* what;
        // The typed write; the check, answering the column; the characters that the column takes.
        std::function<bool(CDBTable&)> write;
        std::function<bool(CDBTable&, int&)> check;
        std::string text;
        bool right;
    } cases[] = {
        {"a text", [](CDBTable& t) { return t.WriteString("F0", "ab"); },
         [](CDBTable& t, int& n) { return t.CanWriteString("F0", "ab", n); }, "ab", false},
        {"a full text", [](CDBTable& t) { return t.WriteString("F0", "abcd"); },
         [](CDBTable& t, int& n) { return t.CanWriteString("F0", "abcd", n); }, "abcd", false},
        {"a negative number", [](CDBTable& t) { return t.WriteInt("F1", -42); },
         [](CDBTable& t, int& n) { return t.CanWriteInt("F1", -42, n); }, "-42", true},
        {"a full number", [](CDBTable& t) { return t.WriteInt("F1", 12345); },
         [](CDBTable& t, int& n) { return t.CanWriteInt("F1", 12345, n); }, "12345", true},
        {"a flag", [](CDBTable& t) { return t.WriteBool("F2", true); },
         [](CDBTable& t, int& n) { return t.CanWriteBool("F2", n); }, "T", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string typed = dir / "typed.dbf", raw = dir / "raw.dbf";
        WriteCaseTable(typed, fields);
        WriteCaseTable(raw, fields);
        auto env = MakeEnv();
        CDBTable a = env->OpenTable(typed.c_str(), ".T.");
        CDBTable b = env->OpenTable(raw.c_str(), ".T.");
        ASSERT_TRUE(a.BeginEdit() && b.BeginEdit());
        for (int pass = 0; pass < 2; ++pass) {
            ASSERT_TRUE(c.write(a));
            int column = -1;
            ASSERT_TRUE(c.check(b, column));
            EXPECT_EQ(b.ColumnName(column), FieldName(size_t(column)));
            ASSERT_TRUE(b.WriteRaw(column, c.text, c.right)) << b.GetErrorText();
        }
        ASSERT_TRUE(a.EndEdit() && a.Next() && b.EndEdit() && b.Next());
        a.Close();
        b.Close();
        env.reset();
        EXPECT_EQ(kytest::ReadBytes(raw), kytest::ReadBytes(typed));
    }
    auto env = MakeEnv();
    CDBTable t = env->OpenTable((dir / "raw.dbf").c_str(), ".T.");
    int column = 7;
    EXPECT_FALSE(t.WriteRaw(0, "x", false));
    EXPECT_STREQ(t.GetErrorText(), "table is not in edit mode");
    ASSERT_TRUE(t.BeginEdit());
    EXPECT_FALSE(t.CanWriteString("F0", "abcde", column));
    EXPECT_STREQ(t.GetErrorText(), "value does not fit the field");
    EXPECT_FALSE(t.CanWriteInt("F0", 1, column));
    EXPECT_FALSE(t.CanWriteBool("MISSING", column));
}

TEST(CDBTableWrite, MovingLeavesEditModeAndStoresTheRecord) {
    kytest::TempDir dir;
    const std::string path = dir / "t.dbf";
    WriteTable(path, NameFields(), {{{"a", "    1", "T"}}, {{"b", "    2", "T"}}, {{"c", "    3", "T"}}});
    {
        auto env = MakeEnv();
        CDBTable writer = env->OpenTable(path.c_str(), ".T.");
        ASSERT_TRUE(writer.BeginEdit());
        ASSERT_TRUE(writer.WriteString("NAME", "A2"));
        // Another table on the file sees the change only once the writer moves on.
        CDBTable reader = env->OpenTable(path.c_str(), ".T.");
        EXPECT_EQ(Column(reader, "NAME"), (std::vector<std::string>{"a", "b", "c"}));
        EXPECT_TRUE(writer.Next());
        EXPECT_FALSE(writer.WriteString("NAME", "B2")); // a write after Next needs a new BeginEdit
        reader = env->OpenTable(path.c_str(), ".T.");
        EXPECT_EQ(Column(reader, "NAME"), (std::vector<std::string>{"A2", "b", "c"}));

        // A record appended and written stays in the table; the last one is stored at close.
        EXPECT_TRUE(writer.AppendBlank());
        EXPECT_TRUE(writer.BeginEdit());
        EXPECT_TRUE(writer.WriteString("NAME", "d"));
        EXPECT_TRUE(writer.WriteInt("CNT", -4));
        EXPECT_TRUE(writer.EndEdit());
        EXPECT_TRUE(writer.BeginEdit());
        EXPECT_TRUE(writer.WriteString("NAME", "d2")); // not moved before the close
    }
    EXPECT_EQ(RawColumn(path, "NAME"),
              (std::vector<std::string>{"A2        ", "b         ", "c         ", "d2        "}));
    EXPECT_EQ(RawColumn(path, "CNT").back(), "   -4");
}

// Going to a record by its number from 1 stands on it whatever the filter, leaves edit mode and
// stores the record changed before; Next walks on through the filter's records.
TEST(CDBTableWrite, GoStandsOnARecordByItsNumber) {
    kytest::TempDir dir;
    const std::string path = dir / "t.dbf";
    WriteTable(path, NameFields(), {{{"a", "    1", "T"}}, {{"b", "    2", "T"}}, {{"c", "    3", "T"}}});
    {
        auto env = MakeEnv();
        CDBTable t = env->OpenTable(path.c_str(), "UPPER(NAME) <> \"B\"");
        EXPECT_EQ(t.RecordNumber(), 1u);
        ASSERT_TRUE(t.Go(2));
        EXPECT_EQ(t.RecordNumber(), 2u);
        EXPECT_EQ(Column(t, "NAME"), (std::vector<std::string>{"b", "c"}));
        ASSERT_TRUE(t.Go(3));
        ASSERT_TRUE(t.BeginEdit());
        ASSERT_TRUE(t.WriteString("NAME", "C2"));
        ASSERT_TRUE(t.Go(1));
        EXPECT_FALSE(t.WriteString("NAME", "A2")); // a write after Go needs a new BeginEdit
        EXPECT_STREQ(t.GetErrorText(), "table is not in edit mode");
        for (uint32_t number : {0u, 4u}) {
            EXPECT_FALSE(t.Go(number)) << number;
            EXPECT_EQ(t.RecordNumber(), 1u);
        }
        CDBTable reader = env->OpenTable(path.c_str(), ".T.");
        EXPECT_EQ(Column(reader, "NAME"), (std::vector<std::string>{"a", "b", "C2"}));
    }
    EXPECT_EQ(RawColumn(path, "NAME"), (std::vector<std::string>{"a         ", "b         ", "C2        "}));
}

TEST(CDBTableFilter, GetFilterAndGetName) {
    kytest::TempDir dir;
    const std::string path = dir / "t.dbf";
    WriteTable(path, NameFields(), {{{"a"}}, {{"b"}}, {{"A"}}});
    auto env = MakeEnv();
    CDBTable all = env->OpenTable(path.c_str(), env->TrueLiteral());
    EXPECT_STREQ(env->TrueLiteral(), ".T.");
    EXPECT_STREQ(all.GetFilter(), ".T.");
    EXPECT_STREQ(all.GetName(), path.c_str());
    EXPECT_TRUE(static_cast<CDBcodeBaseTable*>(all.GetTable())->FilterIsTrue());
    CDBTable some = env->OpenTable(path.c_str(), "UPPER(NAME) = \"A\"");
    ASSERT_TRUE(some.IsOpen());
    EXPECT_STREQ(some.GetFilter(), "UPPER(NAME) = \"A\"");
    EXPECT_STREQ(some.GetName(), path.c_str()); // a clone keeps its source's name
    EXPECT_FALSE(static_cast<CDBcodeBaseTable*>(some.GetTable())->FilterIsTrue());
    EXPECT_EQ(Column(some, "NAME"), (std::vector<std::string>{"a", "A"}));
    EXPECT_EQ(Column(all, "NAME"), (std::vector<std::string>{"a", "b", "A"}));
}

TEST(CDBTableDelete, DeletedRecordsStayInvisibleAndArePackedWhenTheLastUserGoes) {
    kytest::TempDir dir;
    const std::string path = dir / "t.dbf";
    WriteTable(path, NameFields(), {{{"a"}}, {{"gone"}, true}, {{"b"}}, {{"c"}}, {{"d"}}});
    {
        auto env = MakeEnv();
        CDBTable first = env->OpenTable(path.c_str(), ".T.");
        CDBTable early = env->OpenTable(path.c_str(), ".T."); // a clone standing on "a"
        EXPECT_EQ(Column(first, "NAME"), (std::vector<std::string>{"a", "b", "c", "d"}));

        CDBTable writer = env->OpenTable(path.c_str(), ".T.");
        EXPECT_FALSE(writer.Delete()); // edit mode only
        ASSERT_TRUE(writer.Next());    // on "b"
        ASSERT_TRUE(writer.BeginEdit());
        ASSERT_TRUE(writer.Delete());
        EXPECT_TRUE(writer.EndEdit());
        ASSERT_TRUE(writer.Next()); // on "c"
        ASSERT_TRUE(writer.BeginEdit());
        ASSERT_TRUE(writer.Delete());
        EXPECT_TRUE(static_cast<CDBcodeBaseTable*>(writer.GetTable())->DeletedSome());

        // Every table skips them, clones opened before the delete too.
        EXPECT_EQ(Column(early, "NAME"), (std::vector<std::string>{"a", "d"}));
        CDBTable later = env->OpenTable(path.c_str(), ".T.");
        EXPECT_EQ(Column(later, "NAME"), (std::vector<std::string>{"a", "d"}));
        CDBTable filtered = env->OpenTable(path.c_str(), "NAME <> \"a\"");
        EXPECT_EQ(Column(filtered, "NAME"), (std::vector<std::string>{"d"}));

        // Handles going away close nothing; only the last user does.
        writer = CDBTable();
        later.Close();
        EXPECT_EQ(kydbftest::RecordCount(path), 5u);
    }
    EXPECT_EQ(kydbftest::RecordCount(path), 2u);
    EXPECT_EQ(RawColumn(path, "NAME"), (std::vector<std::string>{"a         ", "d         "}));
}

TEST(CDBTableHandle, AnUnboundHandleFailsEverything) {
    CDBTable h;
    int32_t i = 5;
    bool b = true;
    char buf[8] = "x";
    b_s s;
    const std::vector<std::pair<const char*, std::function<bool()>>> ops = {
        {"IsOpen", [&] { return h.IsOpen(); }},
        {"AppendBlank", [&] { return h.AppendBlank(); }},
        {"Delete", [&] { return h.Delete(); }},
        {"Next", [&] { return h.Next(); }},
        {"Go", [&] { return h.Go(1); }},
        {"BeginEdit", [&] { return h.BeginEdit(); }},
        {"EndEdit", [&] { return h.EndEdit(); }},
        {"WriteInt", [&] { return h.WriteInt("CNT", 1); }},
        {"WriteString", [&] { return h.WriteString("NAME", "x"); }},
        {"WriteBool", [&] { return h.WriteBool("FLAG", true); }},
        {"ReadBool", [&] { return h.ReadBool("FLAG", b); }},
        {"ReadInt", [&] { return h.ReadInt("CNT", i); }},
        {"ReadString", [&] { return h.ReadString("NAME", buf); }},
        {"ReadString b_s", [&] { return h.ReadString("NAME", s); }},
        {"IsEmpty", [&] { return h.IsEmpty("NAME"); }},
    };
    for (const auto& [name, op] : ops)
        EXPECT_FALSE(op()) << name;
    EXPECT_TRUE(h.Eof()); // a reading loop over it ends at once
    EXPECT_EQ(h.RecordNumber(), 0u);
    EXPECT_EQ(h.GetName(), nullptr);
    EXPECT_EQ(h.GetFilter(), nullptr);
    EXPECT_EQ(h.GetErrorText(), nullptr);
    EXPECT_TRUE(h.Close());
}

// The table object on its own, outside any environment: open failures leave it closed.
TEST(CDBcodeBaseTableObject, OpenFailuresAndTheClosedState) {
    kytest::TempDir dir;
    const std::string path = dir / "t.dbf";
    WriteTable(path, NameFields(), {{{"a"}}});
    CDBLibraryEnv lib;
    CDBcodeBaseTable t;
    EXPECT_STREQ(t.GetName(), "None");
    EXPECT_TRUE(t.Eof());
    EXPECT_FALSE(t.NotBof());
    EXPECT_FALSE(t.BeginEdit());
    EXPECT_FALSE(t.First());
    EXPECT_FALSE(t.Next());
    EXPECT_TRUE(t.EndEdit());

    const struct {
        std::string name;
        const char* filter;
        ky::DbfError code;
    } failures[] = {
        {dir / "none.dbf", ".T.", ky::DbfError::FileNotFound},
        {path, "", ky::DbfError::BadFilter},
        {path, nullptr, ky::DbfError::BadFilter},
        {path, "UPPER(NOPE) = \"A\"", ky::DbfError::FilterField},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name + " / " + (f.filter ? f.filter : "null"));
        EXPECT_FALSE(t.Open(&lib, f.name.c_str(), f.filter));
        EXPECT_EQ(lib.errorCode, f.code);
        EXPECT_FALSE(t.IsOpen());
        EXPECT_STREQ(t.ErrorText(), ky::DbfErrorText(f.code));
    }
    ASSERT_TRUE(t.Open(&lib, path.c_str(), ".T."));
    EXPECT_EQ(lib.errorCode, ky::DbfError::None);
    EXPECT_TRUE(t.NotBof());
    EXPECT_TRUE(t.LockAll());
    EXPECT_TRUE(t.Unlock());
    EXPECT_TRUE(t.Next());
    EXPECT_TRUE(t.Eof());
    EXPECT_TRUE(t.First());
    EXPECT_FALSE(t.Eof());

    CDBcodeBaseTable closed, clone;
    EXPECT_FALSE(clone.OpenClone(closed, ".T."));
    EXPECT_TRUE(clone.OpenClone(t, ".T."));
    EXPECT_STREQ(clone.GetName(), path.c_str());
}

// How a scenario is saved over tables that hold several scenarios: through a handle filtered on the
// scenario, existing rows are overwritten in order, missing ones appended, and the rows left over
// deleted; other scenarios' rows stay as they were.
TEST(CDBTableWrite, ScenarioRowsAreOverwrittenAppendedAndDeleted) {
    kytest::TempDir dir;
    const std::string path = dir / "SUnit.dbf";
    const std::vector<ky::DbfField> fields = {{"NO_SCEN", 'C', 10, 0}, {"VAL", 'N', 4, 0}};
    WriteTable(path, fields,
               {{{"S1", "   1"}},
                {{"S2", "   2"}},
                {{"S1", "   3"}},
                {{"S1", "   4"}},
                {{"s1", "   5"}},
                {{"S2", "   6"}},
                {{"S1", "   7"}}});
    auto save = [&](const char* scen, const std::vector<int32_t>& values) {
        auto env = MakeEnv();
        const std::string filter = std::string("UPPER(NO_SCEN) = \"") + scen + "\"";
        CDBTable t = env->OpenTable(path.c_str(), filter.c_str());
        ASSERT_TRUE(t.IsOpen()) << env->ErrorText();
        for (int32_t v : values) {
            ASSERT_TRUE(t.BeginEdit());
            if (t.Eof()) {
                ASSERT_TRUE(t.AppendBlank());
            }
            ASSERT_TRUE(t.WriteString("NO_SCEN", scen));
            ASSERT_TRUE(t.WriteInt("VAL", v));
            ASSERT_TRUE(t.EndEdit());
            ASSERT_TRUE(t.Next());
        }
        while (!t.Eof()) {
            ASSERT_TRUE(t.BeginEdit());
            ASSERT_TRUE(t.Delete());
            ASSERT_TRUE(t.EndEdit());
            ASSERT_TRUE(t.Next());
        }
    };
    save("S1", {10, 30, 40}); // five rows of S1 (one typed in lower case) become three
    EXPECT_EQ(RawColumn(path, "VAL"), (std::vector<std::string>{"  10", "   2", "  30", "  40", "   6"}));
    EXPECT_EQ(RawColumn(path, "NO_SCEN")[2], "S1        ");
    save("S3", {8, 9}); // no rows yet: appended
    save("S2", {20, 60, 70});
    EXPECT_EQ(RawColumn(path, "VAL"),
              (std::vector<std::string>{"  10", "  20", "  30", "  40", "  60", "   8", "   9", "  70"}));
}
