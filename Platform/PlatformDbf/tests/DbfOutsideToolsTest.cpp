// Tables exchanged with outside dBASE readers and writers (Debian's python3-dbf and
// python3-dbfread): what they write reads correctly here, what is written here reads back there,
// and a filter selects the rows the outside reader selects for the same condition.
#include "DbfFixture.h"
#include "PlatformDbf/KyDbfTable.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>
#include <sstream>

using dbftest::RawTable;
using ky::DbfTable;

// The fourth row, "gone", is deleted by the writer, so the walk below expects four rows while the
// record count stays five.
TEST(DbfOutside, TablesOfAnOutsideWriterReadCorrectly) {
    KY_REQUIRE_PYTHON("dbf");
    kytest::TempDir dir;
    const char* script = R"(
import sys, dbf
t = dbf.Table(sys.argv[1], 'NAME C(12); CNT N(6,0); VAL N(9,3); FLAG L', codepage='cp1252', dbf_type='db3')
t.open(dbf.READ_WRITE)
for row in [('Zeta', 0, 0.125, False), ('lower case', -12345, -1.5, True), ('', None, None, None),
            ('gone', 1, 1, True), ('Twelve chars', 999999, 99999.999, True)]:
    t.append(row)
dbf.delete(t[3])
t.close()
)";
    int status = 0;
    std::string out = kytest::RunPython(dir.Path(), script, dir / "w.dbf", status);
    ASSERT_EQ(status, 0) << out;
    DbfTable t;
    ASSERT_TRUE(t.Open(dir / "w.dbf", ".T.")) << t.ErrorText() << ": " << t.ErrorDetail();
    EXPECT_EQ(t.RecordCount(), 5u);
    struct Row {
        std::string name;
        double cnt, val;
        bool flag;
        // The number's text as stored: None leaves six blanks, which GetNumber reads as 0, so only
        // the raw text tells it from a stored zero.
        std::string rawCnt;
    } rows[] = {{"Zeta", 0, 0.125, false, "     0"},
                {"lower case", -12345, -1.5, true, "-12345"},
                {"", 0, 0, false, "      "},
                {"Twelve chars", 999999, 99999.999, true, "999999"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_FALSE(t.Eof());
        std::string s;
        double d = -1;
        // Starts as the opposite of the expected value, so a getter that succeeds without storing
        // anything is caught; -1 does the same for the first number.
        bool b = !r.flag;
        std::string_view raw;
        EXPECT_TRUE(t.GetString("NAME", s));
        EXPECT_EQ(s, r.name);
        EXPECT_TRUE(t.GetNumber("CNT", d));
        EXPECT_EQ(d, r.cnt);
        EXPECT_TRUE(t.GetRaw("CNT", raw));
        EXPECT_EQ(raw, r.rawCnt);
        EXPECT_TRUE(t.GetNumber("VAL", d));
        EXPECT_DOUBLE_EQ(d, r.val);
        EXPECT_TRUE(t.GetLogical("FLAG", b));
        EXPECT_EQ(b, r.flag);
        t.Next();
    }
    EXPECT_TRUE(t.Eof());
}

TEST(DbfOutside, FiltersSelectWhatTheOutsideReaderSelects) {
    KY_REQUIRE_PYTHON("dbfread");
    kytest::TempDir dir;
    // Written raw, since the outside writer would strip the leading blanks that matter here.
    RawTable r;
    r.fields = {{"OWNER", 'C', 10, 0}, {"KIND", 'C', 5, 0}, {"NUM", 'N', 3, 0}};
    // Near misses of one another: other letter case, the last character missing, a leading blank,
    // trailing blanks, and bytes above ASCII that upper-casing must leave alone.
    const char* owners[] = {"G000RR0001", "g000rr0001", "G000RR0002", "G000RR000", " G000RR000",
                            "G000rR0001", "",           "\xe9t\xe9",  "ABC",       "abc  "};
    const char* kinds[] = {"unit", "UNIT", "city", "Unit ", ""};
    int n = 0;
    for (const char* o : owners)
        for (const char* k : kinds) {
            ++n;
            // NUM equals the record number, blank-filled on the left to three characters. The 10
            // owners by 5 kinds give 50 rows, and 3, 10, 17, 24, 31, 38 and 45 are deleted, so
            // both readers also have deleted rows to skip.
            r.Add({o, k, std::to_string(n).insert(0, 3 - std::to_string(n).size(), ' ')}, n % 7 == 3);
        }
    r.Write(dir / "o.dbf");

    // Each condition is rendered twice, as a Python tuple for the outside reader and as filter
    // text for Open, so both sides are asked the same question.
    struct Condition {
        std::string field;
        bool upper, notEqual;
        std::string value;
    };
    const std::vector<std::vector<Condition>> filters = {
        {{"OWNER", true, false, "G000RR0001"}},
        {{"OWNER", false, false, "G000RR0001"}},
        {{"OWNER", true, false, "G000RR000"}},
        {{"OWNER", true, false, " G000RR000"}},
        {{"OWNER", true, false, "ABC"}},
        {{"OWNER", false, false, "abc"}},
        {{"OWNER", true, false, ""}},
        {{"OWNER", true, false, "\xe9T\xe9"}},
        {{"OWNER", true, true, "G000RR0001"}},
        {{"OWNER", true, false, "G000RR0001"}, {"KIND", true, false, "UNIT"}},
        {{"KIND", true, true, "UNIT"}, {"OWNER", false, true, "ABC"}},
        {{"KIND", false, false, "Unit"}, {"OWNER", true, false, "G000RR0001"}},
    };
    // The outside reader applies the same rules to the bytes it reads: trailing blanks ignored,
    // exact match, ASCII-only upper case; it skips deleted records on its own.
    std::ostringstream script;
    // The script is put together from three pieces: this opening, one Python list per filter, and
    // the loop that evaluates them.
    script << R"(
import sys, dbfread
t = dbfread.DBF(sys.argv[1], raw=True, load=True)
filters = [
)";
    // Writes each byte as two hex digits, so "A" becomes b'\x41'. Blanks, quotes and bytes above
    // ASCII then reach Python unchanged, whatever encoding the script is read in.
    auto bytesLiteral = [](const std::string& s) {
        std::ostringstream o;
        o << "b'";
        for (unsigned char c : s)
            o << "\\x" << std::hex << (c >> 4) << (c & 15);
        o << "'";
        return o.str();
    };
    for (const auto& f : filters) {
        script << "  [";
        for (const auto& c : f)
            script << "('" << c.field << "', " << (c.upper ? "True" : "False") << ", "
                   << (c.notEqual ? "True" : "False") << ", " << bytesLiteral(c.value) << "), ";
        script << "],\n";
    }
    // A condition fails when the equality result equals its not-equal flag: unequal values fail
    // "=", equal ones fail "<>". A line is printed for each filter even when nothing is selected,
    // which keeps the output in step with the filters.
    script << R"(]
for f in filters:
    sel = []
    for rec in t.records:
        ok = True
        for field, upper, ne, value in f:
            v = rec[field].rstrip(b' ')
            if upper:
                v = v.upper()
            if (v == value.rstrip(b' ')) == ne:
                ok = False
        if ok:
            sel.append(int(rec['NUM']))
    print(' '.join(str(x) for x in sel))
)";
    int status = 0;
    std::string out = kytest::RunPython(dir.Path(), script.str(), dir / "o.dbf", status);
    ASSERT_EQ(status, 0) << out;
    std::istringstream lines(out);
    // Walks the filters in the order the script printed them, one output line each. For OWNER
    // "G000RR0001" and KIND "UNIT", both upper-cased, the rows are 1 2 4 6 7 9 26 27 29.
    for (const auto& f : filters) {
        std::string text;
        for (const auto& c : f) {
            // Joins the conditions the way the script's inner loop does, where each one must hold.
            if (!text.empty()) text += " .AND. ";
            text += (c.upper ? "UPPER(" + c.field + ")" : c.field) + (c.notEqual ? " <> " : " = ") + "\"" +
                    c.value + "\"";
        }
        std::string expect;
        std::getline(lines, expect);
        DbfTable t;
        ASSERT_TRUE(t.Open(dir / "o.dbf", text)) << text << ": " << t.ErrorDetail();
        std::string got;
        for (; !t.Eof(); t.Next()) {
            double d = 0;
            t.GetNumber("NUM", d);
            // Builds the same blank-separated list of numbers as the script prints, so the order
            // of the rows is compared as well as the choice.
            got += (got.empty() ? "" : " ") + std::to_string(int(d));
        }
        EXPECT_EQ(got, expect) << text;
    }
}

TEST(DbfOutside, TablesWrittenHereReadBackInTheOutsideReaders) {
    KY_REQUIRE_PYTHON("dbfread");
    kytest::TempDir dir;
    const std::string path = dir / "s.dbf";
    DbfTable t, clone;
    ASSERT_TRUE(t.Create(path, {{"NO_SCEN", 'C', 10, 0},
                                {"NAME", 'C', 20, 0},
                                {"COUNT", 'N', 6, 0},
                                {"RATE", 'N', 7, 2},
                                {"ACTIVE", 'L', 1, 0}}));
    struct Row {
        const char* scen;
        const char* name;
        int count;
        double rate;
        bool active;
    };
    // Fills whatever record the handle stands on, so the same lambda serves the appended rows and
    // the later overwrites. The handle must already stand on a record.
    auto write = [&](const Row& r) {
        EXPECT_TRUE(t.SetString("NO_SCEN", r.scen));
        EXPECT_TRUE(t.SetString("NAME", r.name));
        EXPECT_TRUE(t.SetInteger("COUNT", r.count));
        EXPECT_TRUE(t.SetNumber("RATE", r.rate));
        EXPECT_TRUE(t.SetLogical("ACTIVE", r.active));
    };
    for (const Row& r :
         {Row{"S000SC0001", "first", 1, 0.5, true}, Row{"S000SC0002", "other", 2, -1.25, false},
          Row{"S000SC0001", "second", 3, 2, true}, Row{"S000SC0001", "third", 4, 0, false}}) {
        ASSERT_TRUE(t.AppendBlank());
        write(r);
    }
    ASSERT_TRUE(t.Flush()); // the last record is still only in the handle
    EXPECT_EQ(kytest::DumpWithDbfread(dir.Path(), path), "S000SC0001|first|1|0.5|True\n"
                                                         "S000SC0002|other|2|-1.25|False\n"
                                                         "S000SC0001|second|3|2.0|True\n"
                                                         "S000SC0001|third|4|0.0|False\n"
                                                         "deleted: 0\n");

    // Rewrite the rows of one scenario: overwrite the first two in place, delete the rest.
    ASSERT_TRUE(t.OpenClone(t, "UPPER(NO_SCEN) = \"S000SC0001\""));
    // The clone has to be open before t closes: it keeps the file in use, so that the deleted row
    // can be looked at before the pack.
    ASSERT_TRUE(clone.OpenClone(t, ".T."));
    // OpenClone left the handle on its first match, record 1, so this overwrites "first" without a
    // move.
    write({"S000SC0001", "First", 10, 99.99, false});
    ASSERT_TRUE(t.Next());
    // -99999 takes all six characters of COUNT, the longest value the field can hold. The move
    // before it passed over record 2, which belongs to the other scenario.
    write({"S000SC0001", "Second", -99999, -9.5, true});
    ASSERT_TRUE(t.Next());
    // One match is left, record 4 ("third"), which accounts for the single deleted row in the next
    // dump.
    while (!t.Eof()) {
        ASSERT_TRUE(t.Delete());
        ASSERT_TRUE(t.Next());
    }
    ASSERT_TRUE(t.Close());
    // Deleted but not yet packed while a clone holds the file.
    EXPECT_EQ(kytest::DumpWithDbfread(dir.Path(), path), "S000SC0001|First|10|99.99|False\n"
                                                         "S000SC0002|other|2|-1.25|False\n"
                                                         "S000SC0001|Second|-99999|-9.5|True\n"
                                                         "deleted: 1\n");
    // The last handle to close does the packing, even though this one deleted nothing itself.
    ASSERT_TRUE(clone.Close());
    const std::string packed = "S000SC0001|First|10|99.99|False\n"
                               "S000SC0002|other|2|-1.25|False\n"
                               "S000SC0001|Second|-99999|-9.5|True\n"
                               "deleted: 0\n";
    EXPECT_EQ(kytest::DumpWithDbfread(dir.Path(), path), packed);

    // Appending to a packed table keeps it readable.
    ASSERT_TRUE(t.Open(path, ".T."));
    ASSERT_TRUE(t.AppendBlank());
    ASSERT_TRUE(t.Close());
    // Cuts off the 11 characters of "deleted: 0\n" to put the new row before them. A blank record
    // reads there as empty texts and None for the numbers and the logical.
    EXPECT_EQ(kytest::DumpWithDbfread(dir.Path(), path),
              packed.substr(0, packed.size() - 11) + "||None|None|None\ndeleted: 0\n");

    // The second reader is optional: the test requires dbfread, and without dbf it ends here and
    // still counts.
    if (kytest::HavePython("dbf")) {
        int status = 0;
        std::string out = kytest::RunPython(dir.Path(), R"(
import sys, dbf
t = dbf.Table(sys.argv[1])
t.open(dbf.READ_ONLY)
for r in t:
    print('%s|%s' % (r.name.strip(), r.count))
t.close()
)",
                                            path, status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_EQ(out, "First|10\nother|2\nSecond|-99999\n|None\n");
    }
}

// Tables written here declare code page 850, the code page their texts are stored in, so the outside
// reader decodes them without being told; the declaration stays through appends, rewrites and the
// pack. A table that declares no code page reads here as it always did and is left undeclared.
TEST(DbfOutside, TablesWrittenHereDeclareTheirCodePage) {
    KY_REQUIRE_PYTHON("dbfread");
    kytest::TempDir dir;
    const std::string path = dir / "texts.dbf";
    // "Forêt des Ombres", "Élan", "Über" and "Straße" in code page 850.
    const char* const texts[] = {"For\210t des Ombres", "\220lan", "\232ber", "Stra\341e"};
    {
        DbfTable t;
        ASSERT_TRUE(t.Create(path, {{"TEXT", 'C', 20, 0}}));
        // The extra row "gone" exists to be deleted, so that the close has something to pack and
        // the declaration is checked on a rewritten file.
        for (const char* text : {"gone", texts[0], texts[1], texts[2], texts[3]}) {
            ASSERT_TRUE(t.AppendBlank());
            ASSERT_TRUE(t.SetString("TEXT", text));
        }
        ASSERT_TRUE(t.First());
        ASSERT_TRUE(t.Delete());
        ASSERT_TRUE(t.Close()); // packs
    }
    // Byte 29 of the header holds the language driver, the code page declaration.
    EXPECT_EQ(kytest::ReadBytes(path)[29], ky::kDbfLanguageDriverCp850);
    // Encodes to UTF-8 itself and writes to the byte stream, so the result does not depend on the
    // encoding Python picks for its standard output.
    const char* script = R"(
import sys, dbfread
for r in dbfread.DBF(sys.argv[1]):
    sys.stdout.buffer.write((r['TEXT'] + '\n').encode('utf-8'))
)";
    int status = 0;
    std::string out = kytest::RunPython(dir.Path(), script, path, status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out, "For\303\252t des Ombres\n\303\211lan\n\303\234ber\nStra\303\237e\n"); // in UTF-8

    // The fixture's language driver is 0 by default, which declares no code page.
    RawTable undeclared;
    undeclared.fields = {{"TEXT", 'C', 20, 0}};
    undeclared.Add({texts[0]});
    undeclared.Write(dir / "plain.dbf");
    DbfTable t;
    ASSERT_TRUE(t.Open(dir / "plain.dbf", ".T."));
    std::string s;
    ASSERT_TRUE(t.GetString("TEXT", s));
    // The text comes back byte for byte, with no conversion, although the table does not say what
    // its bytes mean.
    EXPECT_EQ(s, texts[0]);
    // The append makes the close leave a changed file behind, so the last check shows that writing
    // does not add a declaration.
    ASSERT_TRUE(t.AppendBlank());
    ASSERT_TRUE(t.SetString("TEXT", texts[1]));
    ASSERT_TRUE(t.Close());
    EXPECT_EQ(kytest::ReadBytes(dir / "plain.dbf")[29], 0);
}
