/*
 * Checks how a global table's path is built, when the typed column readers accept or refuse a
 * value, and the exact text each failure carries. The reader test writes a small table into a
 * temporary folder, opens it through an environment and steps through it row by row, so its
 * expectations depend on the order of the written rows. Failures are compared as text through
 * ErrorOf, which answers an empty string when the call throws nothing.
 */
#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/KyDbException.h"
#include "TableWriterHelpers.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using gdtest::ErrorOf;

TEST(GlobalDbRead, PathsJoinFolderAndFile) {
    // A slash is added only when the folder ends in neither kind of separator; an existing
    // backslash is kept as it is.
    EXPECT_EQ(GlobalDbPath("Globals", "LRes.dbf"), b_s("Globals/LRes.dbf"));
    EXPECT_EQ(GlobalDbPath("Globals/", "LRes.dbf"), b_s("Globals/LRes.dbf"));
    EXPECT_EQ(GlobalDbPath("Globals\\", "LRes.dbf"), b_s("Globals\\LRes.dbf"));
    // An empty or null folder gives the bare file name, with no leading slash that would make it a
    // path from the root.
    EXPECT_EQ(GlobalDbPath("", "LRes.dbf"), b_s("LRes.dbf"));
    EXPECT_EQ(GlobalDbPath(nullptr, "LRes.dbf"), b_s("LRes.dbf"));
}

TEST(GlobalDbRead, TypedReadersCheckTheirValues) {
    kytest::TempDir dir;
    const std::string path = dir / "GRec.dbf";
    // The first row reads in every column, the second goes one past two limits (101 over 100, nine
    // characters over eight), and the third holds an identifier and a number that do not parse.
    gdtest::WriteTable(path,
                       {{"ID", 'C', 10, 0}, {"SCOUT", 'N', 5, 0}, {"FLAG", 'L', 1, 0}, {"SHORT", 'C', 12, 0}},
                       {{"g000uu0021", "100", "y", "abcdefgh"},
                        {"G000000000", "101", "N", "abcdefghi"},
                        {"G000ZZ0001", "1.5", " ", ""}});
    auto env = gdtest::MakeEnv();
    CDBTable t = OpenGlobalDbTable(env.get(), dir.Path().c_str(), "GRec.dbf", nullptr);
    ASSERT_TRUE(t.IsOpen());
    // A null filter becomes ".T.", which is the query text the messages below quote.
    EXPECT_STREQ(t.GetFilter(), ".T.");

    CNorvastID id;
    int32_t scout = 0;
    bool flag = false;
    // Room for eight characters and the terminator, the longest name the reader accepts.
    char name[9];
    DbReadId(id, t, "ID");
    EXPECT_EQ(id, CNorvastID::FromString("G000UU0021"));
    DbReadInt(scout, t, "SCOUT", 0, 100);
    EXPECT_EQ(scout, 100);
    DbReadBool(flag, t, "FLAG");
    EXPECT_TRUE(flag);
    DbReadShortName(name, t, "SHORT");
    EXPECT_STREQ(name, "ABCDEFGH");

    t.Next();
    DbReadId(id, t, "ID");
    EXPECT_TRUE(id.IsEmpty()); // the empty identifier is a valid value
    // The bounds are inclusive, as 100 passed above, and are printed with their sign, zero as +0.
    EXPECT_EQ(ErrorOf([&] { DbReadInt(scout, t, "SCOUT", 0, 100); }),
              "DB: Value '101' from 'SCOUT' is out of bound [+0:+100]. Table '" + path + "'");
    // The refused read left the 100 of the first row in the output.
    EXPECT_EQ(scout, 100);
    EXPECT_EQ(ErrorOf([&] { DbReadShortName(name, t, "SHORT"); }),
              "DB: Invalid value 'abcdefghi' in field 'SHORT'.\n    Table is '" + path +
                  "'\n    Query is '.T.'");
    int32_t a = 0, b = 0;
    // The pair is read without bounds, so the 101 refused above arrives here.
    DbReadIntPair(a, b, t, "SCOUT", "SCOUT");
    EXPECT_EQ(a, 101);
    EXPECT_EQ(b, 101);

    t.Next();
    EXPECT_EQ(ErrorOf([&] { DbReadId(id, t, "ID"); }),
              "DB: Invalid value 'G000ZZ0001' in field 'ID'.\n    Table is '" + path +
                  "'\n    Query is '.T.'");
    // Without bounds "1.5" still fails, because it is no integer. Searching backwards from
    // position 0 can match only at the start, so a result of 0 means the message begins with this
    // text.
    EXPECT_EQ(
        ErrorOf([&] { DbReadInt(scout, t, "SCOUT"); }).rfind("DB: Error reading field 'SCOUT' in table '", 0),
        0u);
    EXPECT_NE(ErrorOf([&] { DbReadBool(flag, t, "MISSING"); }), "");
}

TEST(GlobalDbRead, OpenErrorsNameThePath) {
    kytest::TempDir dir;
    auto env = gdtest::MakeEnv();
    std::string message = ErrorOf([&] { OpenGlobalDbTable(env.get(), dir.Path().c_str(), "GNone.dbf", ""); });
    EXPECT_EQ(message.rfind("DB: Error opening '" + (dir / "GNone.dbf") + "': ", 0), 0u) << message;
    // A message that is only the prefix would pass the check above, so its length must be greater
    // too.
    EXPECT_GT(message.size(),
              ("DB: Error opening '" + (dir / "GNone.dbf") + "': ").size()); // the reason follows
}

TEST(KyDbException, MessagesAreFormatted) {
    struct Case {
        std::string message;
        std::string expected;
    };
    CNorvastID race = CNorvastID::FromString("G000RR0001");
    CNorvastID unit = CNorvastID::FromString("G000UU0021");
    // Every message is produced while this array is initialised, before the loop compares any of
    // them. "100% sure" must come through unchanged, so a percent sign in a generic message may
    // not act as a format specifier.
    const Case cases[] = {
        {ErrorOf([] { ThrowGenericException(""); }), "DB: Unknown error"},
        {ErrorOf([] { ThrowGenericException(nullptr); }), "DB: Unknown error"},
        {ErrorOf([] { ThrowGenericException("100% sure"); }), "100% sure"},
        {ErrorOf([] { ThrowDbFileError("LaiAtt.dbf"); }), "DB: Error with file 'LaiAtt.dbf'"},
        {ErrorOf([] { ThrowDbMissing("LOrder.dbf", "L_BEZERK"); }),
         "DB: Missing 'L_BEZERK' from 'LOrder.dbf'"},
        {ErrorOf([] { ThrowDbLookupError("GSpells.dbf", "CATEGORY", -7); }),
         "DB: Error finding lookup '-7'. field 'CATEGORY', table 'GSpells.dbf'"},
        {ErrorOf([&] { ThrowDbDuplicateRecord("Grace.dbf", race); }),
         "DB: Error duplicate record. id 'G000RR0001', table 'Grace.dbf'"},
        {ErrorOf([] { ThrowDbDuplicateRecordNumber("GCityInf.dbf", 3); }),
         "DB: Error duplicate record. id '3', table 'GCityInf.dbf'"},
        {ErrorOf([&] { ThrowGlobalLinkError(unit, race, "GUnits.dbf"); }),
         "GLOBAL: Error linking 'G000UU0021' to 'G000RR0001' in file 'GUnits.dbf'"},
        {ErrorOf([] { ThrowDbValueOutOfBound(-5, -3, 7, "X", "T"); }),
         "DB: Value '-5' from 'X' is out of bound [-3:+7]. Table 'T'"},
        {ErrorOf([] { ThrowDbInvalidValue("v", "t"); }), "DB: Error invalid value 'v' in table 't'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.message, c.expected);
}
