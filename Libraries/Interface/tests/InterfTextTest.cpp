/*
 * Checks the process-wide text table: loading it from a sample game built in a temporary folder,
 * looking texts up by ID, and what is reported when a text or the table is missing. The table
 * outlives a single test, so each one releases it at the end. Messages go two ways, to the log
 * handed over on loading and, while no table is loaded, to the error stream, and the tests read
 * both.
 */
#include "Interface/InterfText.h"

#include "GlobalData/CNorvastID.h"
#include "KyFile/CLogFile.h"
#include "SampleData/SampleDataBuilder.h"
#include "TestSupport/KyTestSupport.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

class InterfTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(BuildSampleGame(SampleDataSourceDir(), dir.Path(), "", error)) << error;
        // Creates the file empty, so that LogText has something to read even when nothing is ever
        // logged.
        std::ofstream(logPath).close();
        log = std::make_unique<CLogFile>(logPath.c_str());
    }
    void TearDown() override { ReleaseInterfText(); }
    std::string LogText() const {
        std::ifstream in(logPath);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The order of these members matters: logPath is built from dir, and log is destroyed before
    // the folder its file lies in.
    kytest::TempDir dir;
    std::string logPath = dir / "Kelvorn.log";
    std::unique_ptr<CLogFile> log;
};

TEST_F(InterfTextTest, TextsOfTheSampleTableAndMissingOnesLogged) {
    const std::string folder = dir / "Interf";
    EXPECT_STREQ(InterfText(CNorvastID("X005TA0930")), "");
    // The result is a pair of success and message; a successful load has an empty message.
    const auto loaded = LoadInterfText("Tapp.dbf", folder.c_str(), log.get());
    ASSERT_TRUE(loaded.first) << loaded.second.c_str();
    EXPECT_STREQ(loaded.second.c_str(), "");
    EXPECT_STREQ(InterfText(CNorvastID("X005TA0930")),
                 "The server refused that while a player still has to answer.");
    EXPECT_EQ(LogText(), "");

    // An unknown ID still gives a usable empty string and not null, and the log line names both
    // the ID and the table's full path.
    const char* missing = InterfText(CNorvastID("X005TA0931"));
    ASSERT_NE(missing, nullptr);
    EXPECT_STREQ(missing, "");
    EXPECT_EQ(LogText(), "InterfText: Missing string 'X005TA0931'. File '" + folder + "/Tapp.dbf'\n");
}

// Three refusals: without a log there is no message, a table that is not there gives one, and a
// load on top of a loaded table again gives none.
TEST_F(InterfTextTest, RefusedLoadsLeaveWhatIsLoaded) {
    const std::string folder = dir / "Interf";
    const auto noLog = LoadInterfText("Tapp.dbf", folder.c_str(), nullptr);
    EXPECT_FALSE(noLog.first);
    EXPECT_STREQ(noLog.second.c_str(), "");
    EXPECT_STREQ(InterfText(CNorvastID("X005TA0930")), "");

    const auto missingTable = LoadInterfText("TAppEdit.dbf", folder.c_str(), log.get());
    EXPECT_FALSE(missingTable.first);
    EXPECT_STRNE(missingTable.second.c_str(), "");

    // Succeeds after two refusals, so a failed load must not count as a loaded table.
    ASSERT_TRUE(LoadInterfText("Tapp.dbf", folder.c_str(), log.get()).first);
    // The same name gave a message above; the empty one here shows that the loaded table is the
    // reason for the refusal, not the file.
    const auto second = LoadInterfText("TAppEdit.dbf", folder.c_str(), log.get());
    EXPECT_FALSE(second.first);
    EXPECT_STREQ(second.second.c_str(), "");
    EXPECT_STRNE(InterfText(CNorvastID("X005TA0930")), "");
}

// A screen asking for its texts before the table is loaded gets empty texts and one line on the
// error stream, not one per text; once loaded and released, the next early look-up is told again.
TEST_F(InterfTextTest, LookUpsBeforeLoadingGiveEmptyTextsAndOneLine) {
    const std::string folder = dir / "Interf";
    ReleaseInterfText();
    for (int round = 0; round < 2; ++round) {
        testing::internal::CaptureStderr();
        // Three look-ups with one ID repeated; the single line expected below names the first.
        for (const char* id : {"X005TA0930", "X005TA0931", "X005TA0930"}) {
            const char* text = InterfText(CNorvastID(id));
            ASSERT_NE(text, nullptr);
            EXPECT_STREQ(text, "") << id;
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "InterfText: No text table loaded, asked for 'X005TA0930'\n")
            << "round " << round;
        ASSERT_TRUE(LoadInterfText("Tapp.dbf", folder.c_str(), log.get()).first);
        EXPECT_STRNE(InterfText(CNorvastID("X005TA0930")), "");
        // Releasing also lets the message appear again, which the second round relies on.
        ReleaseInterfText();
    }
    EXPECT_EQ(LogText(), "");
}

} // namespace
