#include "DbfFixture.h"
#include "PlatformDbf/KyDbfTable.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>
#include <thread>

// Clones of one table share its file and its block of cached records; two threads may each walk
// their own clone while a third rewrites records through another clone.
TEST(DbfThreaded, ClonesOnSeveralThreadsShareTheFileSafely) {
    kytest::TempDir dir;
    dbftest::RawTable r;
    r.fields = {{"NAME", 'C', 8, 0}, {"CNT", 'N', 6, 0}};
    for (int i = 0; i < 5000; ++i)
        r.Add({"R" + std::to_string(i), "     0"});
    r.Write(dir / "t.dbf");
    ky::DbfTable source;
    ASSERT_TRUE(source.Open(dir / "t.dbf", ".T."));

    auto reader = [&](std::string filter, int expect, int& bad) {
        ky::DbfTable t;
        if (!t.OpenClone(source, filter)) {
            ++bad;
            return;
        }
        for (int pass = 0; pass < 20; ++pass) {
            int n = 0;
            for (t.First(); !t.Eof(); t.Next()) {
                std::string s;
                double d;
                if (!t.GetString("NAME", s) || !t.GetNumber("CNT", d) || s[0] != 'R') ++bad;
                ++n;
            }
            if (n != expect) ++bad;
        }
    };
    ky::DbfTable writerTable;
    ASSERT_TRUE(writerTable.OpenClone(source, ".T."));
    int bad1 = 0, bad2 = 0;
    std::thread a(reader, ".T.", 5000, std::ref(bad1));
    std::thread b(reader, "NAME = \"R4999\"", 1, std::ref(bad2));
    std::thread w([&] {
        for (int pass = 1; pass <= 3; ++pass)
            for (writerTable.First(); !writerTable.Eof(); writerTable.Next())
                writerTable.SetInteger("CNT", pass);
    });
    a.join();
    b.join();
    w.join();
    EXPECT_EQ(bad1, 0);
    EXPECT_EQ(bad2, 0);
    EXPECT_TRUE(writerTable.Close());
    ASSERT_TRUE(source.First());
    double d = 0;
    source.GetNumber("CNT", d);
    EXPECT_EQ(d, 3);
}
