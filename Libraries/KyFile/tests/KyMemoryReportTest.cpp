/*
 * Compares the text of the memory report with what is expected, once for made-up heaps and pools
 * where each character is known, and once for the running process, where only the form of the
 * lines and one known pool can be checked. Each test gives the log a path in its own temporary
 * folder. The log writes only if that file exists already, so two tests create it empty and the
 * last one leaves it out.
 */
#include "KyFile/KyMemoryReport.h"

#include "KyFile/CLogFile.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using kytest::TempDir;

// Blank lines are kept as empty strings, because the test below counts on their positions; a line
// end at the very end adds no further entry.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(KyMemoryReportTest, WritesTheHeapsAndPoolsLineByLine) {
    TempDir dir;
    const std::string path = dir / "Kelvorn.log";
    kytest::WriteText(path, "");
    KyVector<KyHeapReportLine> heaps;
    // Sizes are given in bytes and printed in whole kilobytes, rounded down: 5 << 20 gives 5120k
    // and 2047 gives 1k.
    heaps.push_back({true, 0x150000, 5u << 20, 1234});
    heaps.push_back({false, 0xABC, 2047, 3});
    KyVector<PoolHeapStats> pools;
    // The pool total adds the used bytes, not the sizes: 100000 + 24 = 100024, which is 97k,
    // whereas the sizes would give 68k.
    pools.push_back({7, 65536, 100000, 12, 65536, false});
    pools.push_back({8, 4096, 24, 1, 4096, true});
    {
        CLogFile log(path.c_str());
        ASSERT_TRUE(log.IsOn());
        WriteMemoryReport(log, heaps, pools);
    }
    // Every Write adds a line end of its own, also after texts that end with one.
    const std::string expected =
        "\n---- Start of memory log ----\n\n"
        "Heap Walk...\n"
        "*Heap handle: 0x0150000 size:  5120k alloc:     1234\n"
        " Heap handle: 0x0000ABC size:     1k alloc:        3\n"
        "Total: 5121k\n\n"
        "Pool list...\n"
        " Pool handle: 0x0000007 size:    64k used:   100000 alloc:       12 page: 64k\n"
        "*Pool handle: 0x0000008 size:     4k used:       24 alloc:        1 page:  4k\n"
        "Total: 97k\n\n"
        "\n---- End of memory log ----\n\n";
    EXPECT_EQ(kytest::ReadText(path), expected);
}

TEST(KyMemoryReportTest, ReportOfThisProcessListsItsPools) {
    TempDir dir;
    const std::string path = dir / "Kelvorn.log";
    kytest::WriteText(path, "");
    PoolHeap pool;
    ASSERT_TRUE(pool.Create(4096, 16384, 64));
    // Stays allocated until the report is written, so that the pool shows one allocation; the 600
    // bytes asked for are counted as 608.
    void* block = pool.Alloc(600);
    ASSERT_NE(block, nullptr);
    {
        CLogFile log(path.c_str());
        WriteMemoryLog(log);
    }
    const std::vector<std::string> lines = Lines(kytest::ReadText(path));
    const std::regex heapLine(R"([* ]Heap handle: 0x[0-9A-F]{7} size: +\d+k alloc: +\d+)");
    const std::regex poolLine(
        R"([* ]Pool handle: 0x[0-9A-F]{7} size: +\d+k used: +\d+ alloc: +\d+ page: +\d+k)");
    const std::regex total(R"(Total: \d+k)");
    ASSERT_GE(lines.size(), 12u);
    EXPECT_EQ(lines[1], "---- Start of memory log ----");
    EXPECT_EQ(lines[3], "Heap Walk...");
    size_t i = 4;
    while (i < lines.size() && std::regex_match(lines[i], heapLine))
        ++i;
    EXPECT_GT(i, 4u) << "no heap line";
    // From the heap total at i follow a blank line, the pool heading and, at i + 3, the first pool
    // line.
    ASSERT_LT(i + 3, lines.size());
    EXPECT_TRUE(std::regex_match(lines[i], total)) << lines[i];
    EXPECT_EQ(lines[i + 1], "");
    EXPECT_EQ(lines[i + 2], "Pool list...");
    char own[128];
    std::snprintf(own, sizeof own,
                  " Pool handle: 0x%07X size:    16k used:      608 alloc:        1 page:  4k",
                  pool.GetStats().handle);
    // The process may have other pools, so the test's own line is searched for and not expected at
    // a fixed place.
    bool found = false;
    for (i += 3; i < lines.size() && std::regex_match(lines[i], poolLine); ++i)
        found = found || lines[i] == own;
    EXPECT_TRUE(found) << own;
    ASSERT_LT(i + 3, lines.size());
    EXPECT_TRUE(std::regex_match(lines[i], total)) << lines[i];
    EXPECT_EQ(lines[i + 3], "---- End of memory log ----");
    pool.Free(block);
}

TEST(KyMemoryReportTest, NothingWithoutALogFile) {
    TempDir dir;
    const std::string path = dir / "Kelvorn.log";
    CLogFile log(path.c_str());
    WriteMemoryReport(log);
    EXPECT_FALSE(kytest::PathExists(path));
}

} // namespace
