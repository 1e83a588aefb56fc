/*
 * Tests the line log against real files in a temporary folder. A log is on only when its file
 * already exists; it then empties the file and adds one line per write. The files are read back
 * while the log is still open, so each write must have reached the file when it returns.
 */
#include "KyFile/CLogFile.h"

#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using kytest::TempDir;

TEST(CLogFileTest, OffWithoutAFileAndCreatesNothing) {
    TempDir dir;
    std::string path = dir / "Kelvorn.log";
    {
        // The inner scope destroys the log before the folder is checked, so a file created on
        // closing would be noticed too.
        CLogFile log(path.c_str());
        EXPECT_FALSE(log.IsOn());
        log.Write("line");
        log.WriteFormat("%d", 5);
    }
    EXPECT_FALSE(kytest::PathExists(path));
    // A folder of the log's name is no file: it stays as it is.
    mkdir(path.c_str(), 0755);
    {
        CLogFile log(path.c_str());
        EXPECT_FALSE(log.IsOn());
    }
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    CLogFile none(nullptr);
    EXPECT_FALSE(none.IsOn());
    none.Write("x");
}

TEST(CLogFileTest, ExistingFileIsEmptiedAndGrowsOneLinePerWrite) {
    TempDir dir;
    std::string path = dir / "Event.log";
    kytest::WriteText(path, std::string(1024, 'o'));
    // The read-only mode must not keep the log off: the file is emptied and ends with mode 0600.
    chmod(path.c_str(), 0444);
    CLogFile log(path.c_str());
    ASSERT_TRUE(log.IsOn());
    EXPECT_EQ(kytest::ReadText(path), "");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    log.Write("first");
    EXPECT_EQ(kytest::ReadText(path), "first\n");
    // An empty and a null line each add just a line end, hence the two extra newlines below.
    log.Write("");
    log.Write(nullptr);
    EXPECT_EQ(kytest::ReadText(path), "first\n\n\n");
    // Formatted lines are whole, however long, and the text is not a format of its own.
    std::string name(3000, 'n');
    log.WriteFormat("\n'%s' met all %d conditions for player %s", name.c_str(), 2, "S000PL0001");
    log.Write("100%s");
    EXPECT_EQ(kytest::ReadText(path),
              "first\n\n\n\n'" + name + "' met all 2 conditions for player S000PL0001\n100%s\n");
}

TEST(CLogFileTest, PathMayUseBackslashesAndAnyCase) {
    TempDir dir;
    mkdir((dir / "Logs").c_str(), 0755);
    kytest::WriteText(dir / "Logs/AiLog.log", "old");
    CLogFile log((dir.Path() + "\\LOGS\\ailog.LOG").c_str());
    ASSERT_TRUE(log.IsOn());
    log.Write("x");
    EXPECT_EQ(kytest::ReadText(dir / "Logs/AiLog.log"), "x\n");
    // The odd spelling must find the existing folder and not create a second one beside it.
    EXPECT_FALSE(kytest::PathExists(dir / "LOGS"));
}

// A derived log receives the formatted lines through its own Write.
TEST(CLogFileTest, WriteFormatGoesThroughTheVirtualWrite) {
    struct Capture : CLogFile {
        using CLogFile::CLogFile;
        // Records the line, then passes it on, so the test sees both the call and its effect on
        // the file. The string is built from the pointer, so a null line must not be passed here.
        void Write(const char* line) override {
            lines.push_back(line);
            CLogFile::Write(line);
        }
        std::vector<std::string> lines;
    };
    TempDir dir;
    kytest::WriteText(dir / "Battle.log", "");
    Capture log((dir / "Battle.log").c_str());
    log.WriteFormat("%s-%d", "a", 1);
    EXPECT_EQ(log.lines, std::vector<std::string>{"a-1"});
    EXPECT_EQ(kytest::ReadText(dir / "Battle.log"), "a-1\n");
}

} // namespace
