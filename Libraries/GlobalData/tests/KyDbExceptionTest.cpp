// The throwers that name a table through its handle or the environment, and messages of any length.
#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/KyDbException.h"
#include "TableWriterHelpers.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using gdtest::ErrorOf;

// Works on a real table opened with a query, because some throwers take the file name, the query
// and the last error from the handle, while others are given only a file name.
TEST(KyDbException, ThrowersNameTheTableAndItsQuery) {
    kytest::TempDir dir;
    gdtest::WriteTable(dir / "GOne.dbf", {{"ID", 'C', 10, 0}}, {{"G000RR0001"}});
    auto env = gdtest::MakeEnv();
    CDBTable t = OpenGlobalDbTable(env.get(), dir.Path().c_str(), "GOne.dbf", "UPPER(ID) = \"G000RR0001\"");
    const std::string name = dir / "GOne.dbf";
    int32_t value = 0;
    ASSERT_FALSE(t.ReadInt("NOPE", value)); // leaves the table's error text behind
    // Kept as a string of its own, since the first case expects this text at the end of its
    // message and further calls on the table might replace it.
    const std::string reason = t.GetErrorText();
    ASSERT_FALSE(reason.empty());
    const CNorvastID id = CNorvastID::FromString("G000RR000f");

    struct Case {
        std::string message;
        std::string expected;
    };
    // The messages are produced while this array is initialised. Without an environment the open
    // error simply ends after the colon and blank. The range message prints its limits with a
    // sign, so 0 to 100 appears as [+0:+100].
    const Case cases[] = {
        {ErrorOf([&] { ThrowDbFieldReadError("NOPE", t); }),
         "DB: Error reading field 'NOPE' in table '" + name + "' \n " + reason},
        {ErrorOf([&] { ThrowDbInvalidFieldValue("abc", "ID", t); }),
         "DB: Invalid value 'abc' in field 'ID'.\n    Table is '" + name +
             "'\n    Query is 'UPPER(ID) = \"G000RR0001\"'"},
        {ErrorOf([&] { ThrowDbInvalidFieldInt(-101, "PERCENT", t); }),
         "DB: Invalid value '-101' in field 'PERCENT' in table '" + name +
             "'\n    Query is 'UPPER(ID) = \"G000RR0001\"'"},
        {ErrorOf([&] { ThrowDbInvalidSubclass("GUnits.dbf", id); }),
         "DB: Error invalid subclass. id 'G000RR000f', table 'GUnits.dbf'"},
        {ErrorOf([&] { ThrowDbInvalidParent("GUnits.dbf", id); }),
         "DB: Error invalid parent. id 'G000RR000f', table 'GUnits.dbf'"},
        {ErrorOf([&] { ThrowDbOpenError("Globals/GNone.dbf", env.get()); }),
         std::string("DB: Error opening 'Globals/GNone.dbf': ") + env->ErrorText()},
        {ErrorOf([&] { ThrowDbOpenError("Globals/GNone.dbf", nullptr); }),
         "DB: Error opening 'Globals/GNone.dbf': "},
        {ErrorOf([&] { ThrowDbValueOutOfBound(101, 0, 100, "SCOUT", "GUnits.dbf"); }),
         "DB: Value '101' from 'SCOUT' is out of bound [+0:+100]. Table 'GUnits.dbf'"},
        {ErrorOf([&] { ThrowDbFormatted("%s|%d", "x", 7); }), "x|7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.message, c.expected);
}

// Messages are formatted whole, whatever the length of the paths and texts in them.
TEST(KyDbException, LongMessagesAreNotCut) {
    // The folder is over 3000 characters long and the text 5000, so formatting into a fixed buffer
    // of, say, 1024 or 4096 characters would give a shorter message and fail the comparison.
    const std::string folder = "/" + std::string(3000, 'd') + "/Globals";
    const std::string text(5000, 't');
    EXPECT_EQ(ErrorOf([&] { ThrowGenericException(text.c_str()); }), text);
    EXPECT_EQ(ErrorOf([&] { ThrowDbFileError((folder + "/LRes.dbf").c_str()); }),
              "DB: Error with file '" + folder + "/LRes.dbf'");
    EXPECT_EQ(ErrorOf([&] { ThrowDbMissing("LGround.dbf", text.c_str()); }),
              "DB: Missing '" + text + "' from 'LGround.dbf'");
    // The other extreme: a format that yields no characters gives an empty message.
    EXPECT_EQ(ErrorOf([&] { ThrowDbFormatted("%s", ""); }), "");
    auto env = gdtest::MakeEnv();
    // The folder does not exist, so opening fails. Only the start is compared, because the reason
    // after the colon comes from the database library.
    std::string open = ErrorOf([&] { OpenGlobalDbTable(env.get(), folder.c_str(), "LRes.dbf", ""); });
    EXPECT_EQ(open.rfind("DB: Error opening '" + folder + "/LRes.dbf': ", 0), 0u);
}
