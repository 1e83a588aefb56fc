/*
 * Exercises profile reading and writing on files in a temporary directory, comparing values and
 * the bytes on disk with the text expected. Files are prepared and read back by helpers that use
 * plain streams, so the checks on writing do not rely on the reading code. Lookups run against one
 * shared sample, while the table of edits starts each case from the same small text.
 */
#include "PlatformBase/KyProfile.h"
#include "TestSupport/KyTestSupport.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before the code under test opens it.
void WriteProfileText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadProfileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The odd lines serve the lookups below: a key before any section, blanks around a name, a
// comment, a line without '=', quotes paired and unpaired, a repeated key and a repeated section.
const char* const kProfileSample = "top=outside\r\n"
                                   "[Kelvorn]\r\n"
                                   "  Intro =  0  \r\n"
                                   "; Music=0\r\n"
                                   "Music\r\n"
                                   "Quoted=\" a b \"\r\n"
                                   "Single='x'\r\n"
                                   "Half=\"open\r\n"
                                   "Empty=\r\n"
                                   "intro=second\r\n"
                                   "\r\n"
                                   "[Settings]\r\n"
                                   "ScrollSpeed=250\r\n"
                                   "[kelvorn]\r\n"
                                   "Late=later section of the same name\r\n";

TEST(KyProfileTest, ReadsAsProfileFilesRead) {
    kytest::TempDir dir;
    const std::string path = dir / "Kelvorn.ini";
    WriteProfileText(path, kProfileSample);
    // Keys that are found and keys that are not share the table: "default" as the expected text
    // means the lookup must fail, while "Empty" must be found and give an empty string.
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"Kelvorn", "Intro", "0"},
        {"KELVORN", "intro", "0"},
        {"Kelvorn", "Music", "default"},
        {"Kelvorn", "; Music", "default"},
        {"Kelvorn", "Quoted", " a b "},
        {"Kelvorn", "Single", "x"},
        {"Kelvorn", "Half", "\"open"},
        {"Kelvorn", "Empty", ""},
        {"Kelvorn", "Late", "default"},
        {"Kelvorn", "top", "default"},
        {"Kelvorn", "ScrollSpeed", "default"},
        {"settings", "SCROLLSPEED", "250"},
        {"Missing", "Intro", "default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(ky::ReadProfileString(c.section, c.key, "default", path.c_str()), c.expected);
    }
    EXPECT_EQ(ky::ReadProfileString("Kelvorn", "Intro", "default", (dir / "none.ini").c_str()), "default");
    // A null default turns into an empty string.
    EXPECT_EQ(ky::ReadProfileString("Kelvorn", "Intro", nullptr, (dir / "none.ini").c_str()), "");
    // The file layer maps the name's letter case.
    EXPECT_EQ(ky::ReadProfileString("Settings", "ScrollSpeed", "", (dir / "KELVORN.INI").c_str()), "250");
}

TEST(KyProfileTest, CopiesIntoABufferCutToItsSize) {
    kytest::TempDir dir;
    const std::string path = dir / "Kelvorn.ini";
    WriteProfileText(path, kProfileSample);
    // Filled with 'x' so that a terminator can only come from the call.
    char buffer[4] = {'x', 'x', 'x', 'x'};
    // Size 3 leaves room for two characters of "250", and the count excludes the terminator.
    EXPECT_EQ(ky::GetProfileString("Settings", "ScrollSpeed", "", buffer, 3, path.c_str()), 2u);
    EXPECT_STREQ(buffer, "25");
    EXPECT_EQ(ky::GetProfileString("Settings", "Missing", "dflt", buffer, 4, path.c_str()), 3u);
    EXPECT_STREQ(buffer, "dfl");
    EXPECT_EQ(ky::GetProfileString("Settings", "ScrollSpeed", "", nullptr, 4, path.c_str()), 0u);
}

TEST(KyProfileTest, WriteChangesOnlyItsLine) {
    kytest::TempDir dir;
    const std::string path = dir / "Kelvorn.ini";
    // The blank line before [Settings] shows where an added key goes: above it, directly after
    // Music. Removing the Kelvorn section takes that blank line along.
    const std::string before = "[Kelvorn]\r\nIntro=1\r\nMusic=1\r\n\r\n[Settings]\r\nFxVolume=127\r\n";
    struct Case {
        const char* what;
        const char* section;
        const char* key;
        const char* value;
        std::string after;
    } cases[] = {
        {"a key replaced", "KELVORN", "music", "0",
         "[Kelvorn]\r\nIntro=1\r\nmusic=0\r\n\r\n[Settings]\r\nFxVolume=127\r\n"},
        {"a key added after the section's last key", "Kelvorn", "SoundFx", "1",
         "[Kelvorn]\r\nIntro=1\r\nMusic=1\r\nSoundFx=1\r\n\r\n[Settings]\r\nFxVolume=127\r\n"},
        {"a section added at the end", "Installation", "Interf", "Installed",
         before + "\r\n[Installation]\r\nInterf=Installed\r\n"},
        {"a key removed", "Kelvorn", "Intro", nullptr,
         "[Kelvorn]\r\nMusic=1\r\n\r\n[Settings]\r\nFxVolume=127\r\n"},
        {"a section removed", "Kelvorn", nullptr, nullptr, "[Settings]\r\nFxVolume=127\r\n"},
        {"a missing key removed", "Kelvorn", "None", nullptr, before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from the same text each time keeps the cases independent of their order.
        WriteProfileText(path, before);
        EXPECT_TRUE(ky::WriteProfileString(c.section, c.key, c.value, path.c_str()));
        EXPECT_EQ(ReadProfileText(path), c.after);
    }
}

TEST(KyProfileTest, WriteCreatesTheFileAndKeepsLineEnds) {
    kytest::TempDir dir;
    const std::string path = dir / "Kelvorn.ini";
    EXPECT_TRUE(ky::WriteProfileString("Settings", "FxVolume", "50", path.c_str()));
    // This write finds a file ending in a key line, so a blank line is put before the new section;
    // the first write found no lines and added none.
    EXPECT_TRUE(ky::WriteProfileString("Kelvorn", "SoundFx", "1", path.c_str()));
    EXPECT_EQ(ReadProfileText(path), "[Settings]\r\nFxVolume=50\r\n\r\n[Kelvorn]\r\nSoundFx=1\r\n");
    EXPECT_EQ(ky::ReadProfileString("kelvorn", "soundfx", "", path.c_str()), "1");

    // A file with "\n" ends must keep them, though a new file gets "\r\n".
    WriteProfileText(path, "[Kelvorn]\nIntro=1\n");
    EXPECT_TRUE(ky::WriteProfileString("Kelvorn", "Intro", "0", path.c_str()));
    EXPECT_EQ(ReadProfileText(path), "[Kelvorn]\nIntro=0\n");
}

// A write that cannot happen, or whose text would break into further lines or names, changes
// nothing.
TEST(KyProfileTest, RefusedWritesLeaveTheFileAsItWas) {
    kytest::TempDir dir;
    const std::string path = dir / "Kelvorn.ini";
    const std::string before = "[Settings]\r\nDefPlayer=Anna\r\n";
    WriteProfileText(path, before);
    // Written as given, the value of the first case would add a section of its own to the file.
    struct Case {
        const char* what;
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"a value with a line break", "Settings", "DefPlayer", "x\r\n[Kelvorn]\r\nDisplayMode=1"},
        {"a key with '='", "Settings", "Def=Player", "x"},
        {"a section with ']'", "Set]tings", "DefPlayer", "x"},
        {"an empty key", "Settings", "", "x"},
        {"no section", nullptr, "DefPlayer", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(ky::WriteProfileString(c.section, c.key, c.value, path.c_str()));
        EXPECT_EQ(ReadProfileText(path), before);
    }
    // The folder is missing, so the temporary file beside the target cannot be created.
    EXPECT_FALSE(ky::WriteProfileString("Settings", "DefPlayer", "x", (dir / "no/such/folder.ini").c_str()));
    EXPECT_EQ(ky::ReadProfileString("Settings", "DefPlayer", "", path.c_str()), "Anna");
}

} // namespace
