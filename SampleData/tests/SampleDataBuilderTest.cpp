// The builder of the sample data set: CSV sources, code-page conversion, variants, and the tables
// it writes, read back equal to their sources.
#include "SampleData/SampleDataBuilder.h"
#include "SampleData/SampleText.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using Tables = std::map<std::string, CSampleTable>;

// An empty result means the text was accepted, so a case that expects "" asserts success. The
// parsed table is thrown away, and each call starts from a new one.
std::string ParseError(const std::string& csv) {
    CSampleTable table;
    std::string error;
    return table.ParseCsv(csv, "T.csv", error) ? std::string() : error;
}

// The bytes of a table file without the header's last-update date (bytes 1..3).
std::vector<uint8_t> Undated(const std::string& path) {
    std::vector<uint8_t> bytes = kytest::ReadBytes(path);
    // The size check keeps a file shorter than four bytes from being written past its end.
    for (size_t i = 1; i < 4 && i < bytes.size(); ++i)
        bytes[i] = 0;
    return bytes;
}

} // namespace

TEST(SampleText, ConvertsBetweenUtf8AndTheOemCodePage) {
    std::string oem, error;
    // In these literals each hex escape is followed by another escape, a blank or a letter outside
    // a-f. A hex digit straight after one would be swallowed into the escape, so split the literal
    // there if the text changes.
    ASSERT_TRUE(SampleUtf8ToOem("Ch\xC3\xA2teau \xC3\x86lf \xE2\x96\x91", oem, error)) << error;
    EXPECT_EQ(oem, "Ch\x83teau \x92lf \xB0"); // CP850: a-circumflex 0x83, AE 0x92, light shade 0xB0
    // Every OEM byte survives OEM -> UTF-8 -> OEM.
    std::string all;
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop.
    // It starts at 1, which leaves the zero byte out of the round trip.
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    // The output string still holds the text converted above, so the comparison also shows that a
    // conversion replaces its output and does not append to it.
    ASSERT_TRUE(SampleUtf8ToOem(SampleOemToUtf8(all), oem, error)) << error;
    EXPECT_EQ(oem, all);

    // The first two are well-formed UTF-8 with no place in the code page, the rest are malformed.
    // A decoder that skipped the checks would read C0 AF as 0x2F, a slash, and ED A0 80 as U+D800.
    const char* refused[] = {
        "\xE2\x82\xAC", // the euro sign: not in CP850
        "\xE6\xBC\xA2", // a CJK character
        "\xC3",         // cut short
        "\xC0\xAF",     // overlong
        "\xED\xA0\x80", // a surrogate
        "\x80",         // a lone continuation byte
    };
    for (const char* text : refused)
        EXPECT_FALSE(SampleUtf8ToOem(text, oem, error)) << text;
}

TEST(CSampleTable, ParsesCsvSources) {
    CSampleTable table;
    std::string error;
    // The comment and the blank line are skipped, so the header is the second line here, and CRLF
    // and plain LF both end a line. The doubled quotes stand for one quote inside a quoted value,
    // and the comma in the first row's note does not split it.
    ASSERT_TRUE(table.ParseCsv("# a comment\r\n"
                               "ID:C:10,COUNT:N:5,RATE:N:6:2,OK:L:1,NOTE:C:20\r\n"
                               "\r\n"
                               "g000rr0001,  42,1.5,y,\"with, comma\"\r\n"
                               "G000RR0002,,-3,F,\"a \"\"quoted\"\" word  \"\r\n"
                               "G000RR0003,-0007,0,,plain   \n",
                               "T.csv", error))
        << error;
    ASSERT_EQ(table.fields.size(), 5u);
    EXPECT_EQ(table.fields[2], (SampleField{"RATE", 'N', 6, 2}));
    ASSERT_EQ(table.rows.size(), 3u);
    // Values are stored in normal form, not as typed: with two decimals 1.5 becomes 1.50 and -3
    // becomes -3.00, -0007 becomes -7, and y becomes T. Blanks before 42 and at the end of a text
    // go, even inside quotes. An empty number or logical value stays empty, and the lower-case ID
    // keeps its case.
    EXPECT_EQ(table.rows[0], (CSampleTable::Row{"g000rr0001", "42", "1.50", "T", "with, comma"}));
    EXPECT_EQ(table.rows[1], (CSampleTable::Row{"G000RR0002", "", "-3.00", "F", "a \"quoted\" word"}));
    EXPECT_EQ(table.rows[2], (CSampleTable::Row{"G000RR0003", "-7", "0.00", "", "plain"}));
}

TEST(CSampleTable, RefusesBrokenSources) {
    struct Case {
        const char* csv;
        const char* error;
    };
    const Case cases[] = {
        {"", "T.csv: no header line"},
        {"ID:C\n", "T.csv line 1: field \"ID:C\" is not NAME:TYPE:WIDTH[:DECIMALS]"},
        {"id:C:10\n", "T.csv line 1: field name \"id\" is not 1..10 of A-Z, 0-9, _"},
        {"NAME_TOO_LONG:C:10\n", "T.csv line 1: field name \"NAME_TOO_LONG\" is not 1..10 of A-Z, 0-9, _"},
        {"ID:D:8\n", "T.csv line 1: field ID has a type other than C, N or L"},
        {"ID:C:255\n", "T.csv line 1: field ID has a bad width or decimals"},
        {"ID:L:2\n", "T.csv line 1: field ID has a bad width or decimals"},
        {"ID:C:4:2\n", "T.csv line 1: field ID has a bad width or decimals"},
        {"ID:C:4,ID:N:2\n", "T.csv line 1: field ID twice"},
        {"ID:C:4,N:N:2\nab\n", "T.csv line 2: 1 values for 2 fields"},
        {"ID:C:4\n\"ab\n", "T.csv line 2: broken quotes"},
        {"ID:C:4\na\"b\n", "T.csv line 2: broken quotes"},
        {"ID:C:4\nabcde\n", "T.csv line 2: \"abcde\" is longer than ID (4)"},
        {"ID:C:4\n\xC3\xA9t\xC3\xA9s\n", ""}, // four characters, four bytes in the code page
        {"ID:C:4\n\xE2\x82\xAC\n", "T.csv line 2: a character of \"\xE2\x82\xAC\" is not in CP850"},
        {"N:N:3\n12a\n", "T.csv line 2: \"12a\" is not a number for N"},
        {"N:N:3\n1e2\n", "T.csv line 2: \"1e2\" is not a number for N"},
        {"N:N:3\n1000\n", "T.csv line 2: \"1000\" does not fit N (3)"},
        {"B:L:1\nmaybe\n", "T.csv line 2: \"maybe\" is not a logical value for B"},
    };
    // ParseError returns a std::string, so this compares the characters of the two messages and
    // not their addresses.
    for (const Case& c : cases)
        EXPECT_EQ(ParseError(c.csv), c.error) << c.csv;
}

TEST(CSampleVariant, ParsesItsKeys) {
    CSampleVariant variant;
    std::string error;
    ASSERT_TRUE(variant.Parse("# comment\n"
                              "description: two changes\n"
                              "set: Globals/A.dbf ID=x1 NOTE=a text with spaces\n"
                              "set-raw: Globals/A.dbf #2 N=zz\n"
                              "delete: Globals/A.dbf #1\n"
                              "add: Globals/A.dbf x9,\"b, c\"\n"
                              "remove: Globals/B.dbf\n"
                              "drop-field: Globals/A.dbf NOTE\n"
                              "loader: scenario\n"
                              "step: 3\n"
                              "result: -1\n"
                              "message: line one\\n  in '%GLOBALS%/A.dbf' \\\\ %GLOBALS%\n",
                              "v.txt", error))
        << error;
    EXPECT_EQ(variant.description, "two changes");
    EXPECT_EQ(variant.loader, "scenario");
    // Changes are kept in the order of their lines, whatever their kind; the checks below index
    // them, so a wrong count has to stop the test here.
    ASSERT_EQ(variant.changes.size(), 6u);
    // The first word after the path selects the row; what follows is FIELD=value up to the end of
    // the line, which is why the value may contain blanks.
    EXPECT_EQ(variant.changes[0].selector, "ID=x1");
    EXPECT_EQ(variant.changes[0].field, "NOTE");
    EXPECT_EQ(variant.changes[0].value, "a text with spaces");
    // The row of an add is kept as raw text, quotes included. Its values are only counted against
    // the fields in Apply, where the table is known.
    EXPECT_EQ(variant.changes[3].value, "x9,\"b, c\"");
    EXPECT_EQ(variant.step, 3);
    EXPECT_EQ(variant.result, -1);
    // The argument replaces both occurrences of %GLOBALS%, the one inside the path and the one
    // standing alone.
    EXPECT_EQ(variant.ExpectedMessage("/g"), "line one\n  in '/g/A.dbf' \\ /g");

    struct Case {
        const char* text;
        const char* error;
    };
    // The first case lacks a message and the second a change. Such a gap belongs to no single
    // line, so its error names only the source, while the others also give the line.
    const Case cases[] = {
        {"set: Globals/A.dbf #1 X=1\nstep: 1\nresult: -1\n",
         "v.txt: a variant needs at least one change, a step, a result and a message"},
        {"step: 1\nresult: -1\nmessage: m\n",
         "v.txt: a variant needs at least one change, a step, a result and a message"},
        {"frobnicate: x\n", "v.txt line 1: unknown key \"frobnicate\""},
        {"step 1\n", "v.txt line 1: not \"key: value\""},
        {"step: one\n", "v.txt line 1: not a number"},
        {"message: a\\tb\n", "v.txt line 1: bad escape (only \\n and \\\\)"},
        {"set: Globals/A.dbf #1 X\n", "v.txt line 1: set needs FIELD=value"},
        {"delete: Globals/A.dbf\n", "v.txt line 1: incomplete change"},
        {"drop-field: Globals/A.dbf\n", "v.txt line 1: incomplete change"},
    };
    for (const Case& c : cases) {
        // A new variant for each case, so nothing left by one failed parse can complete the next.
        CSampleVariant broken;
        std::string note;
        EXPECT_FALSE(broken.Parse(c.text, "v.txt", note)) << c.text;
        EXPECT_EQ(note, c.error) << c.text;
    }
}

TEST(CSampleVariant, AppliesItsChangesInOrder) {
    Tables tables;
    std::string error;
    ASSERT_TRUE(tables["Globals/A.dbf"].ParseCsv("ID:C:4,N:N:3,NOTE:C:8\na,1,x\nb,2,y\nc,3,z\n", "A", error));
    ASSERT_TRUE(tables["Globals/B.dbf"].ParseCsv("ID:C:4\nq\n", "B", error));
    CSampleVariant variant;
    variant.name = "v";
    // Each change works on what the ones before it left. #3 is still row c because the delete
    // comes later; after it only two rows would remain. The added row needs three values because
    // NOTE is dropped only afterwards, and the drop then shortens the rows along with the field
    // list. set-raw puts "zz" into a numeric field, which set would refuse.
    ASSERT_TRUE(variant.Parse("set: Globals/A.dbf ID=b N=20\n"
                              "set-raw: Globals/A.dbf #3 N=zz\n"
                              "delete: Globals/A.dbf #1\n"
                              "add: Globals/A.dbf d,4,\"w, v\"\n"
                              "drop-field: Globals/A.dbf NOTE\n"
                              "remove: Globals/B.dbf\n"
                              "step: 1\nresult: -1\nmessage: m\n",
                              "v.txt", error))
        << error;
    ASSERT_TRUE(variant.Apply(tables, error)) << error;
    // Removing a table takes its entry out of the map; it does not leave an empty table behind.
    ASSERT_EQ(tables.count("Globals/B.dbf"), 0u);
    const CSampleTable& a = tables.at("Globals/A.dbf");
    ASSERT_EQ(a.fields.size(), 2u);
    EXPECT_EQ(a.rows, (std::vector<CSampleTable::Row>{{"b", "20"}, {"c", "zz"}, {"d", "4"}}));

    struct Case {
        const char* change;
        const char* error;
    };
    // Rows count from 1, so #0 is refused like #9. An unknown field is reported differently as a
    // selector and as a target. set checks a value as the CSV parser does, while set-raw checks
    // just the width: "abcd" fails for its four characters, not for being letters.
    const Case cases[] = {
        {"set: Globals/C.dbf #1 N=1", "v line 1: no table Globals/C.dbf"},
        {"set: Globals/A.dbf #9 N=1", "v line 1: no row #9"},
        {"set: Globals/A.dbf #0 N=1", "v line 1: no row #0"},
        {"set: Globals/A.dbf ID=zz N=1", "v line 1: \"ID=zz\" selects no row"},
        {"set: Globals/A.dbf N=1 ID=zz", "v line 1: \"N=1\" selects more than one row"},
        {"set: Globals/A.dbf XX=1 N=1", "v line 1: bad row selector \"XX=1\""},
        {"set: Globals/A.dbf #1 XX=1", "v line 1: no field XX"},
        {"set: Globals/A.dbf #1 N=1000", "v line 1: \"1000\" does not fit N (3)"},
        {"set-raw: Globals/A.dbf #1 N=abcd", "v line 1: the value is wider than N"},
        {"add: Globals/A.dbf e,5", "v line 1: 2 values for 3 fields"},
        {"drop-field: Globals/A.dbf XX", "v line 1: no field XX"},
    };
    for (const Case& c : cases) {
        Tables fresh;
        // Both rows hold N=1 on purpose, so that the selector N=1 is ambiguous.
        ASSERT_TRUE(fresh["Globals/A.dbf"].ParseCsv("ID:C:4,N:N:3,NOTE:C:8\na,1,x\nb,1,y\n", "A", error));
        CSampleVariant one;
        one.name = "v";
        ASSERT_TRUE(one.Parse(std::string(c.change) + "\nstep: 1\nresult: -1\nmessage: m\n", "v.txt", error))
            << error;
        std::string note;
        EXPECT_FALSE(one.Apply(fresh, note)) << c.change;
        EXPECT_EQ(note, c.error) << c.change;
    }
}

// overwrite and cut edit characters of a value in place: within it, running past its end, at its
// end; a place beyond the value or a result wider than the field is refused.
TEST(CSampleVariant, OverwritesAndCutsCharactersOfAValue) {
    struct Case {
        const char* change;
        const char* value; // the NOTE of row 1 after the change; nullptr: refused
        const char* error;
    };
    // Positions count from 0 and may equal the length: on the six characters of "abcdef", @6
    // appends or cuts nothing, and @7 is refused. The result may fill the field but not exceed it:
    // @5=xyz gives 5 + 3 = 8 characters for C:8, @5=xyzw gives 9.
    const Case cases[] = {
        {"overwrite: Globals/A.dbf #1 NOTE@0=~", "~bcdef", ""},
        {"overwrite: Globals/A.dbf #1 NOTE@2=xy", "abxyef", ""},
        {"overwrite: Globals/A.dbf #1 NOTE@5=xyz", "abcdexyz", ""},
        {"overwrite: Globals/A.dbf #1 NOTE@6=x", "abcdefx", ""},
        {"cut: Globals/A.dbf #1 NOTE@5", "abcde", ""},
        {"cut: Globals/A.dbf #1 NOTE@0", "", ""},
        {"cut: Globals/A.dbf #1 NOTE@6", "abcdef", ""},
        {"cut: Globals/A.dbf #1 NOTE@7", nullptr, "v line 1: @7 lies beyond the value of NOTE"},
        {"overwrite: Globals/A.dbf #1 NOTE@7=x", nullptr, "v line 1: @7 lies beyond the value of NOTE"},
        {"overwrite: Globals/A.dbf #1 NOTE@5=xyzw", nullptr, "v line 1: the value is wider than NOTE"},
        {"cut: Globals/A.dbf #1 XX@0", nullptr, "v line 1: no field XX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        Tables tables;
        std::string error;
        ASSERT_TRUE(tables["Globals/A.dbf"].ParseCsv("ID:C:4,NOTE:C:8\na,abcdef\nb,abcdef\n", "A", error));
        CSampleVariant variant;
        variant.name = "v";
        ASSERT_TRUE(
            variant.Parse(std::string(c.change) + "\nstep: 1\nresult: -1\nmessage: m\n", "v.txt", error))
            << error;
        std::string note;
        EXPECT_EQ(variant.Apply(tables, note), c.value != nullptr);
        EXPECT_EQ(note, c.error);
        // A refused case has a null value, which must not reach the string constructor of the row
        // below. Row b starts with the same text as row a, so a change that strayed to it would
        // show.
        if (c.value) {
            EXPECT_EQ(tables.at("Globals/A.dbf").rows,
                      (std::vector<CSampleTable::Row>{{"a", c.value}, {"b", "abcdef"}}));
        }
    }

    // These faults lie in the form of the line alone, so Parse reports them before a table is
    // involved.
    const Case malformed[] = {
        {"overwrite: Globals/A.dbf #1 NOTE=x", nullptr, "v.txt line 1: overwrite needs FIELD@POS=text"},
        {"overwrite: Globals/A.dbf #1 NOTE@x=y", nullptr, "v.txt line 1: overwrite needs FIELD@POS=text"},
        {"overwrite: Globals/A.dbf #1 NOTE@1", nullptr, "v.txt line 1: overwrite needs FIELD@POS=text"},
        {"cut: Globals/A.dbf #1 NOTE", nullptr, "v.txt line 1: cut needs FIELD@POS"},
        {"cut: Globals/A.dbf #1 NOTE@-1", nullptr, "v.txt line 1: cut needs FIELD@POS"},
        {"cut: Globals/A.dbf", nullptr, "v.txt line 1: incomplete change"},
    };
    for (const Case& c : malformed) {
        CSampleVariant broken;
        std::string note;
        EXPECT_FALSE(
            broken.Parse(std::string(c.change) + "\nstep: 1\nresult: -1\nmessage: m\n", "v.txt", note))
            << c.change;
        EXPECT_EQ(note, c.error) << c.change;
    }
}

TEST(CSampleVariant, SelectsValuesWithBlanks) {
    Tables tables;
    std::string error;
    ASSERT_TRUE(tables["Globals/A.dbf"].ParseCsv(
        "ID:C:4,NOTE:C:12\na,two words\nb,\"say \"\"hi\"\"\"\nc,last one\n", "A", error));
    CSampleVariant variant;
    variant.name = "v";
    // Quotes mark where a selector with blanks ends and the FIELD=value part begins. A delete has
    // nothing after its selector, so there the rest of the line is taken as it stands, without
    // quotes.
    ASSERT_TRUE(variant.Parse("set: Globals/A.dbf NOTE=\"two words\" ID=x\n"
                              "set: Globals/A.dbf NOTE=\"say \"\"hi\"\"\" ID=y\n"
                              "delete: Globals/A.dbf NOTE=last one\n"
                              "step: 1\nresult: -1\nmessage: m\n",
                              "v.txt", error))
        << error;
    // The selector is stored with its outer quotes removed and the doubled ones reduced to one,
    // ready to be compared with a stored value.
    EXPECT_EQ(variant.changes[1].selector, "NOTE=say \"hi\"");
    ASSERT_TRUE(variant.Apply(tables, error)) << error;
    EXPECT_EQ(tables.at("Globals/A.dbf").rows,
              (std::vector<CSampleTable::Row>{{"x", "two words"}, {"y", "say \"hi\""}}));
    // A quote that is never closed is reported as an incomplete change, not as broken quotes as in
    // a CSV source.
    CSampleVariant open;
    EXPECT_FALSE(
        open.Parse("set: Globals/A.dbf NOTE=\"two ID=x\nstep: 1\nresult: -1\nmessage: m\n", "v.txt", error));
    EXPECT_EQ(error, "v.txt line 1: incomplete change");
}

TEST(SampleDataBuilder, VariantNamesStayInsideTheBrokenFolder) {
    CSampleVariant variant;
    std::string error;
    // The error is about the name and not about reading, which shows that the name is refused
    // before a file is looked for.
    for (const char* name : {"", "../Globals/LRes", "a/b", "a\\b", ".hidden"}) {
        EXPECT_FALSE(LoadSampleVariant(SampleDataSourceDir(), name, variant, error)) << name;
        EXPECT_EQ(error, std::string("bad variant name \"") + name + "\"");
    }
    // A well-formed name gets as far as the file, so here the error gives the path made from it.
    EXPECT_FALSE(LoadSampleVariant(SampleDataSourceDir(), "no-such-variant", variant, error));
    EXPECT_EQ(error, "cannot read " + SampleDataSourceDir() + "/Broken/no-such-variant.txt");
}

// Written, read back and compared with the sources; written again from what was read back, the
// same bytes (the header's date aside).
TEST(SampleDataBuilder, TablesReadBackEqualToTheirSources) {
    Tables sources;
    std::string error;
    ASSERT_TRUE(LoadSampleTables(SampleDataSourceDir(), sources, error)) << error;
    // Two known tables must be present, so that the loops below cannot pass on an empty set.
    ASSERT_EQ(sources.count("Globals/TGlobal.dbf"), 1u);
    ASSERT_EQ(sources.count("Globals/GVars.dbf"), 1u);
    kytest::TempDir first, second;
    ASSERT_TRUE(WriteSampleTables(sources, first.Path(), nullptr, error)) << error;
    Tables back;
    for (const auto& [path, source] : sources) {
        SCOPED_TRACE(path);
        CSampleTable table;
        ASSERT_TRUE(table.ReadDbf(first / path, error)) << error;
        // The name is taken from the source; the fields and rows are what is tested as read.
        table.name = source.name;
        EXPECT_EQ(table.fields, source.fields);
        EXPECT_EQ(table.rows, source.rows);
        back[path] = table;
    }
    ASSERT_TRUE(WriteSampleTables(back, second.Path(), nullptr, error)) << error;
    // The date is blanked because the two writes may fall on either side of midnight.
    for (const auto& [path, source] : sources)
        EXPECT_EQ(Undated(first / path), Undated(second / path)) << path;
}

// An outside reader decodes the texts from the OEM code page the tables declare, without being told.
TEST(SampleDataBuilder, OutsideReaderSeesTheOemTexts) {
    // The probe uses the same interpreter path as the run below, so a module installed for another
    // Python does not count.
    if (kytest::RunCommand("/usr/bin/python3 -c 'import dbfread' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "/usr/bin/python3 lacks dbfread (Debian package python3-dbfread)";
    Tables sources;
    std::string error;
    ASSERT_TRUE(LoadSampleTables(SampleDataSourceDir(), sources, error)) << error;
    kytest::TempDir dir;
    ASSERT_TRUE(WriteSampleTables(sources, dir.Path(), nullptr, error)) << error;
    std::string script = dir / "read.py";
    // The script writes encoded bytes to the binary stream, so the result does not depend on the
    // locale's output encoding.
    kytest::WriteText(
        script, "import sys, dbfread\n"
                "for r in dbfread.DBF(sys.argv[1]):\n"
                "    sys.stdout.buffer.write((r['TXT_ID'] + '|' + r['TEXT'] + '\\n').encode('utf-8'))\n");
    std::string out;
    ASSERT_EQ(kytest::RunCommand("/usr/bin/python3 " + script + " " + (dir / "Globals/TGlobal.dbf"), &out), 0)
        << out;
    std::string expected;
    // Relies on TXT_ID and TEXT being the first two fields of the source. The rows hold UTF-8 in
    // memory, so they compare directly with the script's output although the file is in the OEM
    // code page.
    for (const CSampleTable::Row& row : sources.at("Globals/TGlobal.dbf").rows)
        expected += row[0] + "|" + row[1] + "\n";
    EXPECT_EQ(out, expected);
}

TEST(SampleDataBuilder, ARemovedTableLeavesTheGameFolder) {
    kytest::TempDir dir;
    std::string error;
    ASSERT_TRUE(BuildSampleGame(SampleDataSourceDir(), dir.Path(), "", error)) << error;
    ASSERT_TRUE(kytest::PathExists(dir / "Globals/GVars.dbf"));
    // Builds into the same folder again, so the table written by the first build has to be
    // deleted, not merely left unwritten. The third build, with an empty name and thus no variant,
    // brings it back.
    ASSERT_TRUE(BuildSampleGame(SampleDataSourceDir(), dir.Path(), "gvars-missing", error)) << error;
    EXPECT_FALSE(kytest::PathExists(dir / "Globals/GVars.dbf"));
    EXPECT_TRUE(kytest::PathExists(dir / "Globals/TGlobal.dbf"));
    ASSERT_TRUE(BuildSampleGame(SampleDataSourceDir(), dir.Path(), "", error)) << error;
    EXPECT_TRUE(kytest::PathExists(dir / "Globals/GVars.dbf"));
}

// Every variant of the Broken folder reads and applies to the sources.
TEST(SampleDataBuilder, EveryVariantApplies) {
    Tables sources;
    std::string error;
    ASSERT_TRUE(LoadSampleTables(SampleDataSourceDir(), sources, error)) << error;
    for (const std::string& name : ListSampleVariants(SampleDataSourceDir())) {
        CSampleVariant variant;
        ASSERT_TRUE(LoadSampleVariant(SampleDataSourceDir(), name, variant, error)) << error;
        // Each variant gets its own copy, since Apply changes the tables in place and the next
        // variant must start from the sources.
        Tables changed = sources;
        EXPECT_TRUE(variant.Apply(changed, error)) << error;
        // A variant that leaves the tables equal to the sources would break nothing, so it counts
        // as a failure.
        EXPECT_TRUE(changed != sources) << name;
    }
}
