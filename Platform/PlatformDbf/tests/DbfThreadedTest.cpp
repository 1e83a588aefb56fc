#include "DbfFixture.h"
#include "PlatformDbf/KyDbfTable.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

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

// A held clone rewriting records one after the other by number, in runs of write-backs (by Go and
// a write, or by GoEdit and the record laid in place), while two threads walk their own clones:
// every record they read is whole, a value once read is never followed by an older one, and the
// file ends with the last pass.
TEST(DbfThreaded, RunsOfWriteBacksAreSeenWholeAndInOrder) {
    kytest::TempDir dir;
    dbftest::RawTable r;
    r.fields = {{"NAME", 'C', 8, 0}, {"CNT", 'N', 6, 0}};
    constexpr int kRecords = 5000;
    for (int i = 0; i < kRecords; ++i)
        r.Add({"R" + std::to_string(i), "     0"});
    r.Write(dir / "t.dbf");
    ky::DbfTable source;
    ASSERT_TRUE(source.Open(dir / "t.dbf", ".T."));
    constexpr int kPasses = 3;
    auto reader = [&](int& bad) {
        ky::DbfTable t;
        if (!t.OpenClone(source, ".T.")) {
            ++bad;
            return;
        }
        std::vector<int> seen(kRecords, 0);
        for (int pass = 0; pass < 20; ++pass) {
            int n = 0;
            for (t.First(); !t.Eof(); t.Next(), ++n) {
                std::string name;
                double count = -1;
                if (!t.GetString("NAME", name) || !t.GetNumber("CNT", count) || n >= kRecords ||
                    name != "R" + std::to_string(n) || count < seen[size_t(n)] || count > kPasses)
                    ++bad;
                else
                    seen[size_t(n)] = int(count);
            }
            if (n != kRecords) ++bad;
        }
    };
    ky::DbfTable writerTable;
    ASSERT_TRUE(writerTable.OpenClone(source, ".T."));
    int bad1 = 0, bad2 = 0, badWriter = 0;
    std::thread a(reader, std::ref(bad1));
    std::thread b(reader, std::ref(bad2));
    std::thread w([&] {
        if (!writerTable.HoldWrites(true)) ++badWriter;
        // The second pass takes each record by GoEdit and lays the number in place.
        const ky::DbfField& cnt = *writerTable.Field(1);
        for (int pass = 1; pass <= kPasses; ++pass)
            for (uint32_t i = 0; i < uint32_t(kRecords); ++i) {
                uint8_t* record = nullptr;
                if (pass != 2 ? !writerTable.Go(i) || !writerTable.SetInteger("CNT", pass)
                              : !writerTable.GoEdit(i, record) || !record)
                    ++badWriter;
                else if (record)
                    ky::DbfTable::LayChars(record + cnt.offset, size_t(cnt.width), std::to_string(pass),
                                           true);
            }
        if (!writerTable.Flush() || !writerTable.HoldWrites(false)) ++badWriter;
    });
    a.join();
    b.join();
    w.join();
    EXPECT_EQ(bad1, 0);
    EXPECT_EQ(bad2, 0);
    EXPECT_EQ(badWriter, 0);
    EXPECT_TRUE(writerTable.Close());
    EXPECT_TRUE(source.Close());
    ky::DbfTable outside;
    ASSERT_TRUE(outside.Open(dir / "t.dbf", ".T."));
    int n = 0;
    for (; !outside.Eof(); outside.Next(), ++n) {
        double count = 0;
        ASSERT_TRUE(outside.GetNumber("CNT", count));
        EXPECT_EQ(count, kPasses) << "record " << n;
    }
    EXPECT_EQ(n, kRecords);
}

// Clones appending on two threads at once: each handle stands on the record it appended itself, so
// every record gets exactly the values of the thread that appended it.
TEST(DbfThreaded, ClonesAppendingAtOnceEachKeepTheirOwnRecord) {
    kytest::TempDir dir;
    dbftest::RawTable r;
    r.fields = {{"OWNER", 'C', 4, 0}, {"SEQ", 'N', 6, 0}};
    r.Write(dir / "t.dbf");
    ky::DbfTable source;
    ASSERT_TRUE(source.Open(dir / "t.dbf", ".T."));
    constexpr int kEach = 400;
    auto appender = [&](const char* owner, int& bad) {
        ky::DbfTable t;
        if (!t.OpenClone(source, ".T.")) {
            ++bad;
            return;
        }
        for (int i = 0; i < kEach; ++i)
            if (!t.AppendBlank() || !t.SetString("OWNER", owner) || !t.SetInteger("SEQ", i)) ++bad;
        if (!t.Close()) ++bad;
    };
    int badA = 0, badB = 0;
    std::thread a(appender, "A", std::ref(badA));
    std::thread b(appender, "B", std::ref(badB));
    a.join();
    b.join();
    EXPECT_EQ(badA, 0);
    EXPECT_EQ(badB, 0);
    // Per owner, the sequence numbers come in order, each once, and no record stayed blank.
    int next[2] = {0, 0};
    int blank = 0;
    ASSERT_TRUE(source.First());
    for (; !source.Eof(); source.Next()) {
        std::string owner;
        double seq = -1;
        ASSERT_TRUE(source.GetString("OWNER", owner));
        ASSERT_TRUE(source.GetNumber("SEQ", seq));
        if (owner != "A" && owner != "B") {
            ++blank;
            continue;
        }
        int& expect = next[owner == "A" ? 0 : 1];
        EXPECT_EQ(int(seq), expect) << owner;
        expect = int(seq) + 1;
    }
    EXPECT_EQ(blank, 0);
    EXPECT_EQ(next[0], kEach);
    EXPECT_EQ(next[1], kEach);
    EXPECT_EQ(source.RecordCount(), uint32_t(2 * kEach));
}
