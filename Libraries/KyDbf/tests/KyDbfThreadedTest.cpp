#include "KyDbf/ReadIdTextTable.h"
#include "KyDbfFixture.h"
#include "TestSupport/KyTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using kydbftest::Row;

// Two threads, each with its own proxy, open tables at once: the same names (clones of one cached
// table), names of their own, and failing names, while copying handles around. Every scan sees
// whole tables, and the last proxy to go closes everything.
TEST(KyDbfThreaded, TwoThreadsOpenTablesThroughTheirOwnProxies) {
    kytest::TempDir dir;
    const std::vector<ky::DbfField> fields = {{"ID", 'N', 6, 0}, {"TEXT", 'C', 12, 0}};
    auto writeTable = [&](const std::string& name, int rows) {
        std::vector<Row> r;
        for (int i = 0; i < rows; ++i)
            r.push_back({{std::string(6 - std::to_string(i).size(), ' ') + std::to_string(i),
                          "T" + std::to_string(i)}});
        kydbftest::WriteTable(dir / name, fields, r);
    };
    writeTable("shared.dbf", 300);
    writeTable("one.dbf", 50);
    writeTable("two.dbf", 70);

    std::atomic<int> bad{0};
    auto worker = [&](const std::string& own, size_t ownRows) {
        for (int round = 0; round < 30; ++round) {
            auto env = kydbftest::MakeEnv();
            const std::string names[] = {dir / "shared.dbf", dir / own};
            const size_t rows[] = {300, ownRows};
            for (int k = 0; k < 2; ++k) {
                CDBTable t = env->OpenTable(names[k].c_str(), ".T.");
                CDBTable copy = t;
                IdTextPairList list;
                if (!ReadIdTextTable(list, copy, "ID", "TEXT") || list.size() != rows[k]) ++bad;
                CDBTable filtered = env->OpenTable(names[k].c_str(), "TEXT = \"T7\"");
                IdTextPairList one;
                if (!ReadIdTextTable(one, filtered, "ID", "TEXT") || one.size() != 1 || one[0].value != 7)
                    ++bad;
            }
            if (env->OpenTable((dir / "missing.dbf").c_str(), ".T.").IsOpen()) ++bad;
            if (std::string(env->ErrorText()) != "file not found") ++bad;
        }
    };
    std::thread a(worker, "one.dbf", 50);
    std::thread b(worker, "two.dbf", 70);
    a.join();
    b.join();
    EXPECT_EQ(bad.load(), 0);

    auto env = kydbftest::MakeEnv();
    EXPECT_EQ(env->Shared()->UserCount(), 1);
    EXPECT_EQ(env->Shared()->TableCount(), 0u);
}
