/*
 * Exercises the file helpers on real entries in temporary folders: pattern matching, listing,
 * existence and size queries, the stdio wrapper and the program folder setting. Most tests start
 * from one fixture that fills a fresh folder with names in mixed case, so that lookups with
 * another spelling or with backslashes can be checked against what is really on disk. The program
 * folder outlives a single call, so its tests set the value they need before they read it.
 */
#include "KyFile/KyFileUtil.h"

#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using kytest::TempDir;

std::vector<std::string> ToVector(const KyList<b_s>& list) {
    std::vector<std::string> out;
    for (const b_s& s : list)
        out.push_back(s.str());
    return out;
}

// A folder with files, sub-folders and dot names in mixed case.
class FolderFixture : public ::testing::Test {
protected:
    FolderFixture() {
        // The names cover upper and lower case, a name without a dot, a dot name that listings
        // must leave out, and a file one level down.
        for (const char* f : {"b.txt", "A.TXT", "c.dat", "noext", ".hidden.txt", "Sub/inner.txt"})
            Touch(f);
    }
    void Touch(const std::string& name) {
        size_t slash = name.rfind('/');
        // Makes one folder level only, here "Sub" for "Sub/inner.txt". The result of mkdir is not
        // checked, so a folder that already exists does no harm.
        if (slash != std::string::npos) mkdir((m_dir / name.substr(0, slash)).c_str(), 0755);
        kytest::WriteText(m_dir / name, "x");
    }
    void Folder(const std::string& name) { mkdir((m_dir / name).c_str(), 0755); }
    TempDir m_dir;
};

TEST(MatchFilePatternTest, WildcardsIgnoreLetterCase) {
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    };
    const std::vector<Case> cases = {
        {"Main.DLG", "*.dlg", true},
        {"main.dlg", "MAIN.DLG", true},
        {"main.dlg", "*.dl", false},
        {"a.txt", "?.txt", true},
        {"ab.txt", "?.txt", false},
        {"ScreenShot007.bmp", "ScreenShot???.bmp", true},
        {"ScreenShot07.bmp", "ScreenShot???.bmp", false},
        {"noext", "*.*", true},
        {"a.b.c", "*.c", true},
        {"abc", "a*b*c", true},
        {"abxc", "a*b*c", true},
        {"acb", "a*b*c", false},
        {"", "*", true},
        {"x", "", false},
        {"aaa", "*a", true},
        {"track.MP3", "*.mp3", true},
        {"track.mp3x", "*.mp3", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchFilePattern(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
    EXPECT_FALSE(MatchFilePattern(nullptr, "*"));
    EXPECT_FALSE(MatchFilePattern("a", nullptr));
}

TEST_F(FolderFixture, FindFilesSelectsAndSortsEntries) {
    // A folder whose name fits "*.txt" shows that the folders flag, not the name, decides what is
    // listed: the file cases must leave it out and the folder cases must find it.
    Folder("sub2.txt");
    Folder(".git");
    struct Case {
        const char* pattern;
        bool folders;
        std::vector<std::string> names;
    };
    // The names are expected in sorted order, without ".hidden.txt" and ".git". In the last case
    // the pattern brings its own folder, in another letter case and with a backslash, yet the
    // result is the bare file name.
    const std::vector<Case> cases = {
        {"*.txt", false, {"A.TXT", "b.txt"}},
        {"*.TXT", false, {"A.TXT", "b.txt"}},
        {"?.txt", false, {"A.TXT", "b.txt"}},
        {"*.*", false, {"A.TXT", "b.txt", "c.dat", "noext"}},
        {"*", true, {"Sub", "sub2.txt"}},
        {"*.txt", true, {"sub2.txt"}},
        {"*.none", false, {}},
        {"*.none", true, {}},
        {"sub\\*.TXT", false, {"inner.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        // The old entry must be gone afterwards, so a listing replaces the contents of the list
        // and does not append to them.
        KyList<b_s> list{b_s("stale")};
        // A pattern that fits nothing is still a success; the caller sees it by the empty list.
        EXPECT_TRUE(FindFiles(list, m_dir.Path().c_str(), c.pattern, false, c.folders));
        EXPECT_EQ(ToVector(list), c.names);
    }
}

TEST_F(FolderFixture, FindFilesWithFolderKeepsTheFolderAsGiven) {
    KyList<b_s> list;
    // The folder is found as "Sub" on disk, but the results keep the caller's spelling: "\SUB"
    // stays and only "/inner.txt" is added.
    std::string given = m_dir.Path() + "\\SUB";
    ASSERT_TRUE(FindFiles(list, given.c_str(), "*.txt", true, false));
    EXPECT_EQ(ToVector(list), std::vector<std::string>{given + "/inner.txt"});

    // A folder that already ends in a separator must not get a second one in the result.
    ASSERT_TRUE(FindFiles(list, (m_dir.Path() + "/").c_str(), "*.dat", true, false));
    EXPECT_EQ(ToVector(list), std::vector<std::string>{m_dir / "c.dat"});
    // The listed full paths open as files.
    for (const b_s& path : list)
        EXPECT_TRUE(FileExists(path.c_str()));
}

TEST_F(FolderFixture, FindFilesWithoutFolderSearchesThePatternPath) {
    KyList<b_s> list;
    // With an empty or null folder the path inside the pattern is searched. The folder flag then
    // decides between the full path and the bare name.
    ASSERT_TRUE(FindFiles(list, "", (m_dir.Path() + "/*.dat").c_str(), true, false));
    EXPECT_EQ(ToVector(list), std::vector<std::string>{m_dir / "c.dat"});
    ASSERT_TRUE(FindFiles(list, nullptr, (m_dir.Path() + "/sub/*").c_str(), false, false));
    EXPECT_EQ(ToVector(list), std::vector<std::string>{"inner.txt"});
}

TEST_F(FolderFixture, FindFilesFailures) {
    KyList<b_s> list{b_s("stale")};
    // A missing folder is "nothing found".
    EXPECT_TRUE(FindFiles(list, (m_dir / "missing").c_str(), "*", false, false));
    EXPECT_TRUE(list.empty());
    // A file used as a folder is another failure.
    list.push_back(b_s("stale"));
    // Success and failure both empty the list, so a caller that ignores the answer does not go on
    // with old names.
    EXPECT_FALSE(FindFiles(list, (m_dir / "c.dat").c_str(), "*", false, false));
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(FindFiles(list, m_dir.Path().c_str(), nullptr, false, false));
    // A pattern ending in a separator names no entry.
    EXPECT_TRUE(FindFiles(list, m_dir.Path().c_str(), "Sub/", false, true));
    EXPECT_TRUE(list.empty());
}

TEST_F(FolderFixture, FileExistsAndFileSize) {
    EXPECT_TRUE(FileExists((m_dir / "c.dat").c_str()));
    // Existence checks accept backslashes and ignore letter case at each level of the path, here
    // for the folder as well as for the file.
    EXPECT_TRUE(FileExists((m_dir.Path() + "\\SUB\\Inner.TXT").c_str()));
    EXPECT_FALSE(FileExists((m_dir / "missing").c_str()));
    EXPECT_FALSE(FileExists((m_dir / "Sub").c_str())); // a folder is no file
    ASSERT_EQ(mkfifo((m_dir / "pipe").c_str(), 0644), 0);
    EXPECT_FALSE(FileExists((m_dir / "pipe").c_str())); // answers at once instead of blocking
    EXPECT_FALSE(FileExists(""));
    EXPECT_FALSE(FileExists(nullptr));

    kytest::WriteText(m_dir / "ten.bin", "0123456789");
    CStdioFile f((m_dir / "TEN.bin").c_str(), "rb");
    ASSERT_TRUE(f.IsOpen());
    // The position is moved off the start so that the check below can tell whether FileSize puts
    // it back: the size is 10 and the position is still 3.
    std::fseek(f.Get(), 3, SEEK_SET);
    EXPECT_EQ(FileSize(f.Get()), 10u);
    EXPECT_EQ(std::ftell(f.Get()), 3);
    EXPECT_EQ(FileSize(nullptr), 0u);
}

TEST_F(FolderFixture, StdioFileOpensOnlyForAPath) {
    EXPECT_FALSE(CStdioFile("", "wb").IsOpen());
    EXPECT_FALSE(CStdioFile(nullptr, "rb").IsOpen());
    EXPECT_FALSE(CStdioFile((m_dir / "missing").c_str(), "rb").IsOpen());
    CStdioFile out((m_dir / "new.txt").c_str(), "wb");
    ASSERT_TRUE(out.IsOpen());
    std::fputs("hi", out.Get());
    // The text may sit in the stdio buffer until the file is closed, so reading it back has to
    // come after this.
    out.Close();
    EXPECT_FALSE(out.IsOpen());
    EXPECT_EQ(kytest::ReadText(m_dir / "new.txt"), "hi");
}

TEST(ProgramFolderTest, SetAndGetInBothForms) {
    TempDir dir;
    mkdir((dir / "Game").c_str(), 0755);
    // The folder was created as "Game" above, so the setting can take on the spelling on disk.
    // What is read back also has forward slashes and one at the end.
    SetProgramFolder((dir.Path() + "\\GAME").c_str());
    char buf[kProgramFolderBufferSize];
    ASSERT_TRUE(GetProgramFolder(buf));
    EXPECT_EQ(std::string(buf), dir / "Game/");
    EXPECT_EQ(GetProgramFolder().str(), dir / "Game/");
    EXPECT_FALSE(GetProgramFolder(nullptr));

    // The default and an empty setting: the current folder.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    SetProgramFolder("");
    // Only the root already ends in a slash; any other current folder gets one added.
    EXPECT_EQ(GetProgramFolder().str(), std::string(cwd) + (std::string(cwd) == "/" ? "" : "/"));

    // A relative folder is fixed against the current folder when it is set.
    SetProgramFolder("rel/game");
    EXPECT_EQ(GetProgramFolder().str(), std::string(cwd) + "/rel/game/");
}

TEST(ProgramFolderTest, CharFormFailsWhenTheFolderDoesNotFit) {
    // 258 characters and the '/' fill 259 bytes and the terminator the 260th; one more does not fit.
    std::string fits = "/" + std::string(257, 'f');
    SetProgramFolder(fits.c_str());
    char buf[kProgramFolderBufferSize];
    ASSERT_TRUE(GetProgramFolder(buf));
    EXPECT_EQ(std::string(buf), fits + "/");

    std::string tooLong = fits + "g";
    SetProgramFolder(tooLong.c_str());
    // Filled with another character first, so that the zero at the start can only come from the
    // failed call.
    std::fill(std::begin(buf), std::end(buf), 'z');
    EXPECT_FALSE(GetProgramFolder(buf));
    EXPECT_EQ(buf[0], '\0');
    // The string form has no such limit and still gives the whole folder.
    EXPECT_EQ(GetProgramFolder().str(), tooLong + "/");
    // Does not leave the overlong folder set for tests that run later in the same process.
    SetProgramFolder(nullptr);
}

} // namespace
