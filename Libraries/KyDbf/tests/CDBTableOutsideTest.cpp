// The table handle against outside dBASE tools (Debian's python3-dbf and python3-dbfread): a table
// an outside writer made reads by the handle's own rules, and what the handle writes through the
// environment (overwrite, append, delete, pack when the last user goes) reads back there.
#include "KyDbf/CDBcodeBaseTable.h"
#include "KyDbfFixture.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

using kydbftest::MakeEnv;
using kydbftest::Row;

TEST(CDBTableOutside, AnOutsideWritersTableReadsByTheHandlesRules) {
    KY_REQUIRE_PYTHON("dbf");
    kytest::TempDir dir;
    // The writer right-aligns numbers, strips the leading blanks of texts and writes '?' for an
    // unknown logical; the fourth row is deleted.
    const char* script = R"(
import sys, dbf
t = dbf.Table(sys.argv[1], 'ID N(6,0); TEXT C(12); VAL N(9,3); FLAG L; CNT N(3,0)', codepage='cp1252',
              dbf_type='db3')
t.open(dbf.READ_WRITE)
for row in [(0, 'L_GOLD', 0.125, False, 7), (-12345, 'lead', -1.5, True, None), (None, '', None, None, None),
            (42, 'gone', 1, True, 1), (999999, 'Twelve chars', 99999.999, True, -99)]:
    t.append(row)
dbf.delete(t[3])
t.close()
)";
    int status = 0;
    const std::string path = dir / "w.dbf";
    std::string out = kytest::RunPython(dir.Path(), script, path, status);
    ASSERT_EQ(status, 0) << out;

    struct Expect {
        int32_t id;
        const char* text;
        float val;
        bool valReadsAsInt; // a blank number does; one written with decimals holds a point
        bool flag;
        int32_t cnt;
    } rows[] = {{0, "L_GOLD", 0.125f, false, false, 7},
                {-12345, "lead", -1.5f, false, true, 0},
                {0, "", 0.0f, true, false, 0},
                {999999, "Twelve chars", 99999.999f, false, true, -99}};
    auto env = MakeEnv();
    CDBTable t = env->OpenTable(path.c_str(), env->TrueLiteral());
    ASSERT_TRUE(t.IsOpen()) << env->ErrorText();
    auto* table = static_cast<CDBcodeBaseTable*>(t.GetTable());
    for (const Expect& e : rows) {
        SCOPED_TRACE(e.text);
        ASSERT_FALSE(t.Eof());
        int32_t i = -1;
        EXPECT_TRUE(t.ReadInt("ID", i));
        EXPECT_EQ(i, e.id);
        char text[13];
        EXPECT_TRUE(t.ReadString("TEXT", text));
        EXPECT_STREQ(text, e.text);
        EXPECT_EQ(t.IsEmpty("TEXT"), *e.text == 0);
        EXPECT_EQ(t.ReadInt("VAL", i), e.valReadsAsInt);
        float f = -7;
        EXPECT_TRUE(table->ReadFloat("VAL", f));
        EXPECT_FLOAT_EQ(f, e.val);
        bool b = !e.flag;
        EXPECT_TRUE(t.ReadBool("FLAG", b));
        EXPECT_EQ(b, e.flag);
        EXPECT_TRUE(t.ReadInt("CNT", i));
        EXPECT_EQ(i, e.cnt);
        EXPECT_TRUE(t.Next());
    }
    EXPECT_TRUE(t.Eof());

    CDBTable some = env->OpenTable(path.c_str(), "UPPER(TEXT) = \"LEAD\" .AND. UPPER(TEXT) <> \"GONE\"");
    ASSERT_TRUE(some.IsOpen()) << env->ErrorText();
    int32_t id = 0;
    EXPECT_TRUE(some.ReadInt("ID", id));
    EXPECT_EQ(id, -12345);
    EXPECT_TRUE(some.Next());
    EXPECT_TRUE(some.Eof());
}

TEST(CDBTableOutside, WhatTheHandleWritesReadsBackOutside) {
    KY_REQUIRE_PYTHON("dbfread");
    kytest::TempDir dir;
    const std::string path = dir / "SUnit.dbf";
    kydbftest::WriteTable(
        path, {{"NO_SCEN", 'C', 10, 0}, {"NAME", 'C', 12, 0}, {"COUNT", 'N', 6, 0}, {"FLAG", 'L', 1, 0}},
        {{{"S1", "one", "     1", "T"}},
         {{"S2", "other", "     2", "F"}},
         {{"S1", "two", "     3", "T"}},
         {{"s1", "three", "     4", "F"}}});
    {
        auto env = MakeEnv();
        CDBTable t = env->OpenTable(path.c_str(), "UPPER(NO_SCEN) = \"S1\"");
        ASSERT_TRUE(t.IsOpen()) << env->ErrorText();
        // Overwrite the first row of S1, delete the second, keep the third.
        ASSERT_TRUE(t.BeginEdit());
        EXPECT_TRUE(t.WriteString("NAME", "  first"));
        EXPECT_TRUE(t.WriteInt("COUNT", -99999));
        EXPECT_TRUE(t.WriteBool("FLAG", false));
        ASSERT_TRUE(t.Next());
        ASSERT_TRUE(t.BeginEdit());
        ASSERT_TRUE(t.Delete());
        ASSERT_TRUE(t.Next());
        ASSERT_TRUE(t.Next());
        ASSERT_TRUE(t.Eof());
        // Append one row, moved off so that it is stored before the dump below.
        ASSERT_TRUE(t.AppendBlank());
        ASSERT_TRUE(t.BeginEdit());
        EXPECT_TRUE(t.WriteString("NO_SCEN", "S1"));
        EXPECT_TRUE(t.WriteString("NAME", "Twelve chars"));
        EXPECT_TRUE(t.WriteInt("COUNT", 123456));
        EXPECT_TRUE(t.WriteBool("FLAG", true));
        ASSERT_TRUE(t.Next());

        // The deleted row stays in the file, marked, while a user of the environment lives.
        EXPECT_EQ(kytest::DumpWithDbfread(dir.Path(), path), "S1|  first|-99999|False\n"
                                                             "S2|other|2|False\n"
                                                             "s1|three|4|False\n"
                                                             "S1|Twelve chars|123456|True\n"
                                                             "deleted: 1\n");
        // A row appended last and not moved off is stored when the last user goes.
        ASSERT_TRUE(t.AppendBlank());
        ASSERT_TRUE(t.BeginEdit());
        EXPECT_TRUE(t.WriteString("NO_SCEN", "S3"));
        EXPECT_TRUE(t.WriteInt("COUNT", 0));
    }
    const std::string packed = "S1|  first|-99999|False\n"
                               "S2|other|2|False\n"
                               "s1|three|4|False\n"
                               "S1|Twelve chars|123456|True\n"
                               "S3||0|None\n"
                               "deleted: 0\n";
    EXPECT_EQ(kytest::DumpWithDbfread(dir.Path(), path), packed);

    if (kytest::HavePython("dbf")) {
        int status = 0;
        std::string out = kytest::RunPython(dir.Path(), R"(
import sys, dbf
t = dbf.Table(sys.argv[1])
t.open(dbf.READ_ONLY)
for r in t:
    print('%s|%s|%s' % (r.no_scen.strip(), r.name.rstrip(), r.count))
t.close()
)",
                                            path, status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_EQ(out, "S1|  first|-99999\nS2|other|2\ns1|three|4\nS1|Twelve chars|123456\nS3||0\n");
    }
}
