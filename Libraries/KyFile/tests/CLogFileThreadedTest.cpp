/*
 * Checks that concurrent writers to one log neither mix nor lose lines. Each thread writes
 * numbered lines of its own letter; after all have joined, the file is parsed and each line is
 * compared with the text its thread and number call for.
 */
#include "KyFile/CLogFile.h"

#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Several threads write long lines to one log; every line must come out whole.
TEST(CLogFileThreadedTest, LinesFromManyThreadsDoNotInterleave) {
    kytest::TempDir dir;
    std::string path = dir / "Kelvorn.log";
    // The log is on only for an existing file, so an empty one is made first.
    kytest::WriteText(path, "");
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    {
        CLogFile log(path.c_str());
        ASSERT_TRUE(log.IsOn());
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&log, t] {
                std::string filler(5000, static_cast<char>('a' + t));
                for (int i = 0; i < kLines; ++i) {
                    // Odd lines go through the formatted path and even ones through the plain
                    // path, so the two also compete with each other.
                    if (i % 2)
                        log.WriteFormat("T%d-%d-%s", t, i, filler.c_str());
                    else
                        log.Write(("T" + std::to_string(t) + "-" + std::to_string(i) + "-" + filler).c_str());
                }
            });
        }
        // The threads use the log by reference and must end before it is destroyed.
        for (auto& th : threads)
            th.join();
    }
    std::istringstream in(kytest::ReadText(path));
    std::string line;
    std::map<int, int> next; // per thread, the next line number expected
    int count = 0;
    while (std::getline(in, line)) {
        ++count;
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "T%d-%d-", &t, &i), 2) << line.substr(0, 40);
        ASSERT_TRUE(t >= 0 && t < kThreads);
        std::string prefix = "T" + std::to_string(t) + "-" + std::to_string(i) + "-";
        EXPECT_EQ(line, prefix + std::string(5000, static_cast<char>('a' + t)));
        // A missing map entry starts at 0, the first number of each thread.
        EXPECT_EQ(i, next[t]++) << "lines of one thread keep their order";
    }
    EXPECT_EQ(count, kThreads * kLines);
}

} // namespace
