/*
 * Runs MapPath against real folders made in a temporary directory, checks JoinPath on plain
 * strings, and compares the millisecond clock with the system's steady clock. Expected paths have
 * the spelling on disk for components that exist there and the caller's spelling for the rest.
 */
#include "PlatformBase/KyClock.h"
#include "PlatformBase/KyPath.h"
#include "TestSupport/KyTestSupport.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

TEST(KyPath, MapsBackslashesAndLetterCase) {
    kytest::TempDir dir;
    std::filesystem::create_directories(dir / "Globals/Sub");
    kytest::WriteText(dir / "Globals/Sub/GUnits.dbf", "x");
    const std::string root = dir.Path();
    struct Case {
        std::string in, out;
    } cases[] = {
        {root + "\\GLOBALS\\sub\\gunits.DBF", root + "/Globals/Sub/GUnits.dbf"},
        {root + "/globals/SUB/", root + "/Globals/Sub/"},
        {root + "//Globals\\\\Sub", root + "/Globals/Sub"},
        // A missing file keeps the case given, its folders are still resolved.
        {root + "\\globals\\New.TXT", root + "/Globals/New.TXT"},
        {root + "\\missing\\sub\\File", root + "/missing/sub/File"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ky::MapPath(c.in), c.out) << c.in;
}

TEST(KyPath, ExactMatchWinsOverCaseInsensitiveOne) {
    kytest::TempDir dir;
    kytest::WriteText(dir / "abc", "1");
    // Two names that differ only in case need a case-sensitive file system, as is usual on Linux.
    kytest::WriteText(dir / "ABC", "2");
    EXPECT_EQ(ky::MapPath(dir / "ABC"), dir / "ABC");
    EXPECT_EQ(ky::MapPath(dir / "Abc"), dir / "ABC"); // byte-wise smallest of the candidates
}

TEST(KyPath, RelativePaths) {
    kytest::TempDir dir;
    std::filesystem::create_directories(dir / "Data");
    // The working directory belongs to the whole process, so it is put back before the JoinPath
    // checks, which need no disk.
    auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    // With no leading slash, the first component is looked up in ".".
    EXPECT_EQ(ky::MapPath("data\\x.txt"), "Data/x.txt");
    EXPECT_EQ(ky::MapPath(".\\DATA"), "./Data");
    std::filesystem::current_path(old);
    EXPECT_EQ(ky::JoinPath("a/", "\\b"), "a/b");
    EXPECT_EQ(ky::JoinPath("", "b"), "b");
}

TEST(KyClock, MillisecondClockAdvances) {
    // Read before the first TimeGetTime and again after the second, so `elapsed` spans the whole
    // measured interval.
    const auto before = std::chrono::steady_clock::now();
    uint32_t a = ky::TimeGetTime();
    ky::SleepMs(20);
    uint32_t d = ky::TimeGetTime() - a; // unsigned difference survives the wrap
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before);
    EXPECT_GE(d, 19u);
    // No faster than the system's monotonic clock (whole milliseconds on both ends: one more).
    EXPECT_LE(d, uint64_t(elapsed.count()) + 1);
    EXPECT_GT(ky::QueryPerformanceFrequency(), 0);
}
