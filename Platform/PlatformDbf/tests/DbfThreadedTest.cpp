#include "DbfFixture.h"
#include "PlatformDbf/KyDbfTable.h"
#include "TestSupport/KyTestSupport.h"

#include <atomic>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <shared_mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A table of `rows` records, NAME "R<n>" and CNT 0, written at `path`; answers the path.
std::string WriteCountTable(const std::string& path, int rows) {
    dbftest::RawTable r;
    r.fields = {{"NAME", 'C', 8, 0}, {"CNT", 'N', 6, 0}};
    for (int i = 0; i < rows; ++i)
        r.Add({"R" + std::to_string(i), "     0"});
    r.Write(path);
    return path;
}

} // namespace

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

// A held clone laying records in place one after the other, its runs of write-backs taking their
// places in the file's held run, while a clone on another thread rewrites the other half of the
// records and appends, each write of it leaving the held run for another, and a third walks the
// records: every record read is whole, a value once read is never followed by an older one, and
// the file ends with every last write.
TEST(DbfThreaded, RunsLaidInTheHeldRunAndOtherWritesMeetSafely) {
    kytest::TempDir dir;
    dbftest::RawTable r;
    r.fields = {{"NAME", 'C', 8, 0}, {"CNT", 'N', 6, 0}};
    constexpr int kRecords = 40000; // 600,000 bytes: several blocks and held runs
    constexpr int kHalf = kRecords / 2;
    constexpr int kAppended = (kHalf + 139) / 140; // one every 140 records of the other half
    constexpr int kPasses = 3;
    for (int i = 0; i < kRecords; ++i)
        r.Add({"R" + std::to_string(i), "     0"});
    r.Write(dir / "t.dbf");
    ky::DbfTable source;
    ASSERT_TRUE(source.Open(dir / "t.dbf", ".T."));
    ASSERT_TRUE(source.HoldWrites(true));
    int badLaying = 0, badOther = 0, badReader = 0;
    std::thread laying([&] {
        ky::DbfTable t;
        if (!t.OpenClone(source, ".T.")) {
            ++badLaying;
            return;
        }
        const ky::DbfField& cnt = *t.Field(1);
        for (int pass = 1; pass <= kPasses; ++pass)
            for (uint32_t i = 0; i < uint32_t(kHalf); ++i) {
                uint8_t* record = nullptr;
                if (!t.GoEdit(i, record) || !record)
                    ++badLaying;
                else
                    ky::DbfTable::LayChars(record + cnt.offset, size_t(cnt.width), std::to_string(pass),
                                           true);
            }
        if (!t.Close()) ++badLaying;
    });
    std::thread other([&] {
        ky::DbfTable t;
        if (!t.OpenClone(source, ".T.")) {
            ++badOther;
            return;
        }
        for (int pass = 1; pass <= kPasses; ++pass)
            for (uint32_t i = kHalf; i < uint32_t(kRecords); i += 7) {
                if (!t.Go(i) || !t.SetInteger("CNT", pass)) ++badOther;
                if (pass == kPasses && i % 140 == kHalf % 140 &&
                    (!t.AppendBlank() || !t.SetString("NAME", "A") || !t.SetInteger("CNT", kPasses)))
                    ++badOther;
            }
        if (!t.Close()) ++badOther;
    });
    std::thread reader([&] {
        ky::DbfTable t;
        if (!t.OpenClone(source, ".T.")) {
            ++badReader;
            return;
        }
        std::vector<int> seen(kRecords, 0);
        for (int pass = 0; pass < 6; ++pass) {
            int n = 0;
            for (t.First(); !t.Eof() && n < kRecords; t.Next(), ++n) {
                std::string name;
                double count = -1;
                if (!t.GetString("NAME", name) || !t.GetNumber("CNT", count) ||
                    name != "R" + std::to_string(n) || count < seen[size_t(n)] || count > kPasses)
                    ++badReader;
                else
                    seen[size_t(n)] = int(count);
            }
            if (n != kRecords) ++badReader;
        }
    });
    laying.join();
    other.join();
    reader.join();
    EXPECT_EQ(badLaying, 0);
    EXPECT_EQ(badOther, 0);
    EXPECT_EQ(badReader, 0);
    ASSERT_TRUE(source.HoldWrites(false));
    EXPECT_TRUE(source.Close());
    ky::DbfTable outside;
    ASSERT_TRUE(outside.Open(dir / "t.dbf", ".T."));
    int n = 0, appended = 0;
    for (; !outside.Eof(); outside.Next(), ++n) {
        std::string name;
        double count = 0;
        ASSERT_TRUE(outside.GetString("NAME", name));
        ASSERT_TRUE(outside.GetNumber("CNT", count));
        if (n >= kRecords) {
            appended += name == "A" && count == kPasses;
            continue;
        }
        const bool rewritten = n < kHalf || (n - kHalf) % 7 == 0;
        EXPECT_EQ(count, rewritten ? kPasses : 0) << "record " << n;
    }
    EXPECT_EQ(n, kRecords + kAppended);
    EXPECT_EQ(appended, kAppended);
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

// Tables opened, read and closed over and over on several threads, which hand the kept descriptors
// and what was read of the files to one another, while each table is rewritten in turn, through the
// engine or in place by another program, and read on until the rewrite is older than the reads:
// every open reads one whole version of its table, never one older than a version the same thread
// read before, and the last opens read the last versions.
TEST(DbfThreaded, TablesReadAgainOnSeveralThreadsSeeEveryRewrite) {
    // A short settling time, so that the rewrites settle soon.
    constexpr int64_t kSettle = 5'000'000;
    dbftest::SnapshotSettle settle(kSettle);
    kytest::TempDir dir;
    constexpr int kTables = 3;
    constexpr int kRecords = 40;
    constexpr int kRewrites = 60;
    // A table at version `v`: the same size at every version.
    auto bytesAt = [](int v) {
        dbftest::RawTable r;
        r.fields = {{"NAME", 'C', 8, 0}, {"VER", 'N', 6, 0}};
        for (int k = 0; k < kRecords; ++k)
            r.Add({"R" + std::to_string(k), std::to_string(v)});
        return r.Bytes();
    };
    std::vector<std::string> paths;
    for (int i = 0; i < kTables; ++i) {
        paths.push_back(dir / ("t" + std::to_string(i) + ".dbf"));
        kytest::WriteBytes(paths.back(), bytesAt(0));
    }
    // A rewrite is not read while it is under way: a reader would see part of it. Readers let a
    // waiting rewrite go first.
    std::shared_mutex rewriting;
    std::atomic<bool> rewriteWaits{false};
    std::atomic<bool> done{false};
    // The version of every record of a table, -1 when the records disagree or cannot be read.
    auto version = [](const std::string& path) {
        ky::DbfTable t;
        if (!t.Open(path, ".T.") || t.RecordCount() != uint32_t(kRecords)) return -1;
        int seen = -2;
        for (t.First(); !t.Eof(); t.Next()) {
            double v = -1;
            if (!t.GetNumber("VER", v) || (seen != -2 && int(v) != seen)) return -1;
            seen = int(v);
        }
        return t.Close() ? seen : -1;
    };
    std::atomic<int> passes[3] = {};
    auto reader = [&](int& bad, std::atomic<int>& passesMade) {
        int last[kTables] = {};
        for (int pass = 0; !done.load() || pass % kTables != 0; passesMade.store(++pass)) {
            const int table = pass % kTables;
            while (rewriteWaits.load())
                std::this_thread::yield();
            std::shared_lock lock(rewriting);
            const int v = version(paths[size_t(table)]);
            if (v < last[table]) ++bad;
            last[table] = std::max(last[table], v);
        }
    };
    int bad[3] = {};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i)
        readers.emplace_back(reader, std::ref(bad[i]), std::ref(passes[i]));
    int writeFailures = 0;
    for (int v = 1; v <= kRewrites; ++v) {
        rewriteWaits.store(true);
        std::unique_lock lock(rewriting);
        rewriteWaits.store(false);
        const std::string& path = paths[size_t(v % kTables)];
        if (v % 2 == 0) {
            // Another program writes the table in place.
            const std::vector<uint8_t> bytes = bytesAt(v);
            const int fd = open(path.c_str(), O_WRONLY);
            if (fd < 0 || pwrite(fd, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size())) ++writeFailures;
            if (fd >= 0 && close(fd) != 0) ++writeFailures;
        } else {
            ky::DbfTable t;
            if (!t.Open(path, ".T.")) ++writeFailures;
            for (t.First(); !t.Eof(); t.Next())
                if (!t.SetInteger("VER", v)) ++writeFailures;
            if (!t.Close()) ++writeFailures;
        }
        lock.unlock();
        // Once the rewrite has settled, the reads keep what they read, and hand it on.
        dbftest::WaitPastChange(path, kSettle);
        int from[3];
        for (int i = 0; i < 3; ++i)
            from[i] = passes[i].load();
        for (int i = 0; i < 3; ++i)
            while (passes[i].load() < from[i] + 2 * kTables)
                std::this_thread::yield();
    }
    done.store(true);
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(writeFailures, 0);
    for (int b : bad)
        EXPECT_EQ(b, 0);
    for (int i = 0; i < kTables; ++i) {
        int lastVersion = 0;
        for (int v = 1; v <= kRewrites; ++v)
            if (v % kTables == i) lastVersion = v;
        EXPECT_EQ(version(paths[size_t(i)]), lastVersion) << paths[size_t(i)];
    }
}

// A file read ahead is read once, on the reading thread: a walk after it reads nothing more and
// sees every record as written, a rewrite through a clone on another thread included. A file whose
// records all came with its first read, or one with held writes, is not read again; the held
// writes still reach the file when they are let go. Files closed while they are read ahead close
// cleanly, and reopened hold what was written.
TEST(DbfThreaded, AFileReadAheadIsReadOnceAndShowsEveryWrite) {
    kytest::TempDir dir;
    auto make = [&dir](const std::string& name, int rows) { return WriteCountTable(dir / name, rows); };
    // 15-byte records: 60,000 lie well past a first read, 2,000 within it.
    const std::string large = make("large.dbf", 60000), small = make("small.dbf", 2000);
    const auto walk = [](ky::DbfTable& t, int& rows, int64_t& sum) {
        rows = 0;
        sum = 0;
        for (t.First(); !t.Eof(); t.Next()) {
            double d = 0;
            if (!t.GetNumber("CNT", d)) return false;
            ++rows;
            sum += int64_t(d);
        }
        return true;
    };
    {
        ky::DbfTable t;
        ASSERT_TRUE(t.Open(large, ".T."));
        ky::DbfTable writer;
        ASSERT_TRUE(writer.OpenClone(t, ".T."));
        const uint64_t before = ky::DbfFile::BytesRead();
        t.ReadAhead();
        std::thread w([&writer] {
            for (writer.First(); !writer.Eof(); writer.Next())
                if (writer.RecordNumber() % 3 == 0) writer.SetInteger("CNT", 2);
            writer.Flush();
        });
        w.join();
        ky::DbfFile::FinishReadAheads();
        const uint64_t readAhead = ky::DbfFile::BytesRead() - before;
        EXPECT_GT(readAhead, 0u);
        EXPECT_LE(readAhead, 60000u * 15);
        int rows = 0;
        int64_t sum = 0;
        ASSERT_TRUE(walk(t, rows, sum));
        EXPECT_EQ(rows, 60000);
        EXPECT_EQ(sum, 2 * 20000);
        EXPECT_EQ(ky::DbfFile::BytesRead() - before, readAhead);
        // Asked again, it reads nothing.
        t.ReadAhead();
        ky::DbfFile::FinishReadAheads();
        EXPECT_EQ(ky::DbfFile::BytesRead() - before, readAhead);
        EXPECT_TRUE(writer.Close());
        EXPECT_TRUE(t.Close());
    }
    {
        ky::DbfTable t;
        ASSERT_TRUE(t.Open(small, ".T."));
        const uint64_t before = ky::DbfFile::BytesRead();
        t.ReadAhead();
        ky::DbfFile::FinishReadAheads();
        EXPECT_EQ(ky::DbfFile::BytesRead(), before);
        EXPECT_TRUE(t.Close());
    }
    // A record changed and left for the next (still in the handle's run of write-backs), and one
    // left by a move back (its run ended: the record waits in the file's held run). Both lie in the
    // first block, so no move reads; neither may be written by the read-ahead.
    struct HeldCase {
        const char* what;
        uint32_t record, then;
        int value;
    };
    for (const HeldCase& c : {HeldCase{"in a run of write-backs", 1, 2, 7}, HeldCase{"held", 4, 1, 9}}) {
        SCOPED_TRACE(c.what);
        ky::DbfTable t;
        ASSERT_TRUE(t.Open(large, ".T."));
        ASSERT_TRUE(t.HoldWrites(true));
        ASSERT_TRUE(t.Go(c.record));
        ASSERT_TRUE(t.SetInteger("CNT", c.value));
        ASSERT_TRUE(t.Go(c.then));
        const uint64_t before = ky::DbfFile::BytesRead();
        t.ReadAhead();
        ky::DbfFile::FinishReadAheads();
        EXPECT_EQ(ky::DbfFile::BytesRead(), before);
        EXPECT_TRUE(t.HoldWrites(false));
        EXPECT_TRUE(t.Close());
    }
    {
        std::vector<ky::DbfTable> tables(6);
        for (ky::DbfTable& t : tables) {
            ASSERT_TRUE(t.Open(large, ".T."));
            t.ReadAhead();
        }
        for (ky::DbfTable& t : tables)
            EXPECT_TRUE(t.Close());
        ky::DbfTable t;
        ASSERT_TRUE(t.Open(large, ".T."));
        int rows = 0;
        int64_t sum = 0;
        ASSERT_TRUE(walk(t, rows, sum));
        EXPECT_EQ(rows, 60000);
        EXPECT_EQ(sum, 2 * 20000 + 7 + 9);
    }
}

// An operation's opens are made ahead, on other threads, from the list its last one of the same
// name left; an open takes one only on the operation's own thread, and only when no table was
// written since its open began.
TEST(DbfThreaded, AnOperationTakesTheFilesItsLastOneOpenedWhenNoneWasWrittenSince) {
    kytest::TempDir dir;
    auto make = [&dir](const std::string& name, int rows) { return WriteCountTable(dir / name, rows); };
    const std::string a = make("a.dbf", 100), b = make("b.dbf", 30000), c = make("c.dbf", 10);
    const auto sum = [](const std::string& path) {
        ky::DbfTable t;
        int64_t total = -1;
        if (!t.Open(path, ".T.")) return total;
        total = 0;
        for (t.First(); !t.Eof(); t.Next()) {
            double d = 0;
            if (!t.GetNumber("CNT", d)) return int64_t(-1);
            total += int64_t(d);
        }
        return t.Close() ? total : -1;
    };
    const auto openFiles = [] {
        size_t n = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
            ++n;
        return n;
    };
    const std::string name = dir / "operation";
    {
        // The first operation of the name opens as usual, and leaves its list.
        const ky::DbfOpenAhead first(name);
        const uint64_t taken = ky::DbfOpenAhead::Taken();
        EXPECT_EQ(sum(a), 0);
        EXPECT_EQ(sum(b), 0);
        EXPECT_EQ(ky::DbfOpenAhead::Taken(), taken);
    }
    {
        const ky::DbfOpenAhead second(name);
        ky::DbfOpenAhead::FinishOpens();
        const uint64_t taken = ky::DbfOpenAhead::Taken();
        // Another thread opens for itself.
        int64_t elsewhere = -1;
        std::thread([&] { elsewhere = sum(a); }).join();
        EXPECT_EQ(elsewhere, 0);
        EXPECT_EQ(ky::DbfOpenAhead::Taken(), taken);
        {
            const ky::DbfOpenAhead within(dir / "another"); // part of the one on
            EXPECT_EQ(sum(a), 0);
        }
        EXPECT_EQ(sum(b), 0);
        EXPECT_EQ(sum(c), 0); // not in the list
        EXPECT_EQ(ky::DbfOpenAhead::Taken(), taken + 2);
    }
    {
        // A write made after the files were opened ahead: they are opened again, and read as written.
        const ky::DbfOpenAhead third(name);
        ky::DbfOpenAhead::FinishOpens();
        const uint64_t taken = ky::DbfOpenAhead::Taken();
        std::thread([&] {
            ky::DbfTable w;
            ASSERT_TRUE(w.Open(a, ".T."));
            for (w.First(); !w.Eof(); w.Next())
                ASSERT_TRUE(w.SetInteger("CNT", 3));
            EXPECT_TRUE(w.Close());
        }).join();
        EXPECT_EQ(sum(a), 300);
        EXPECT_EQ(ky::DbfOpenAhead::Taken(), taken);
    }
    {
        // Files opened ahead and not taken are closed when the operation ends.
        const size_t before = openFiles();
        {
            const ky::DbfOpenAhead fourth(name);
            ky::DbfOpenAhead::FinishOpens();
        }
        EXPECT_EQ(openFiles(), before);
        // One that ends while its files are being opened closes them as they come.
        { const ky::DbfOpenAhead fifth(name); }
        ky::DbfOpenAhead::FinishOpens();
        EXPECT_EQ(openFiles(), before);
        EXPECT_EQ(sum(a), 300);
        EXPECT_EQ(sum(b), 0);
    }
}
