/*
 * Checks a database that finds records by name, both through its own calls and by reading or
 * building the CKyDb container beneath it. Record 1 holds a tag and a version, record 2 the index
 * of names and keys, and the data records start at key 3. IndexRecord and BuildRaw write such a
 * container by hand, which allows stored states that AddRecord would not produce. The first change
 * makes an open database the only user of its file, so the tests close it before they open the
 * path again.
 */
#include "KyPack/CNamedRecordDb.h"
#include "KyPack/CKyDb.h"

#include "KyPackHelpers.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using kypack::Bytes;
using kypack::Pattern;
using kytest::ReadBytes;
using kytest::TempDir;
using kytest::WriteBytes;

using DbPtr = std::unique_ptr<CNamedRecordDb>;

// Returns the names in the order GetNames delivers them. The list begins with a stray entry, so a
// GetNames that appended and did not replace would show up in the comparisons.
std::vector<std::string> Names(const CNamedRecordDb& db) {
    KyList<b_s> list;
    list.push_back(b_s("left over"));
    db.GetNames(list);
    std::vector<std::string> out;
    for (const b_s& n : list)
        out.push_back(n.str());
    return out;
}

// Reads as many bytes as GetRecordSize reports. That is 0 for an unknown name too, so an empty
// result alone does not prove that the record exists.
Bytes ReadRecord(CNamedRecordDb& db, const char* name) {
    Bytes out(db.GetRecordSize(name));
    EXPECT_TRUE(db.ReadRecord(name, out.data(), static_cast<uint32_t>(out.size()))) << name;
    return out;
}

// One read may deliver less than asked, hence the loop. It stops early at the end of the file or
// on an error, and the result is cut to what arrived, so a short read cannot be mistaken for data
// ending in zeros.
Bytes ReadFd(int fd, size_t count) {
    Bytes out(count);
    size_t done = 0;
    while (done < count) {
        ssize_t n = read(fd, out.data() + done, count - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    out.resize(done);
    return out;
}

// An index record as the format stores it.
Bytes IndexRecord(const std::vector<std::pair<std::string, uint32_t>>& entries) {
    // A 4-byte count, then 260 bytes per name: 256 for the text and 4 for the key. The zeroed
    // buffer pads short names; a name of 256 characters fills its field and has no zero behind it.
    Bytes b(4 + 260 * entries.size(), 0);
    kypack::PutU32(b, 0, static_cast<uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        std::memcpy(b.data() + 4 + 260 * i, entries[i].first.data(),
                    std::min<size_t>(256, entries[i].first.size()));
        kypack::PutU32(b, 4 + 260 * i + 256, entries[i].second);
    }
    return b;
}

// A database written record by record through the container: kind record, index, data.
void BuildRaw(const std::string& path, const Bytes& kind, const Bytes& index, int dataRecords) {
    // Create replaces an earlier file, so callers may use one path repeatedly. A failed assertion
    // leaves only this function.
    ASSERT_TRUE(CKyDb::Create(path.c_str()));
    CKyDb db;
    ASSERT_TRUE(db.Open(path.c_str()));
    ASSERT_EQ(db.Add(kind.data(), static_cast<uint32_t>(kind.size())), 1u);
    ASSERT_EQ(db.Add(index.data(), static_cast<uint32_t>(index.size())), 2u);
    for (int i = 0; i < dataRecords; ++i) {
        // Data record i gets key 3 + i, 10 + i bytes and seed 100 + i, which the tests count on:
        // key 4 holds Pattern(11, 101). The keys are consecutive only while the table of contents
        // does not move, so dataRecords has to stay small.
        const Bytes data = Pattern(10 + i, 100 + i);
        ASSERT_EQ(db.Add(data.data(), static_cast<uint32_t>(data.size())), 3u + i);
    }
}

// The tag with its terminating zero, then version 5 as four little-endian bytes.
const Bytes kKind = {'Q', 'T', 'B', 0, 5, 0, 0, 0};

TEST(CNamedRecordDbTest, CreateWritesKindAndEmptyIndex) {
    TempDir dir;
    const std::string path = dir / "new.ff";
    ASSERT_TRUE(CNamedRecordDb::Create(path.c_str()));
    DbPtr db(CNamedRecordDb::Open(path.c_str()));
    ASSERT_TRUE(db);
    EXPECT_TRUE(Names(*db).empty());
    EXPECT_EQ(db->GetFileName(), path.c_str());
    // The kind record and the index are counted, record 0 is not. A database with n names
    // therefore holds n + 2 records.
    EXPECT_EQ(db->GetDb().GetCount(), 2);
    db.reset();

    CKyDb raw;
    ASSERT_TRUE(raw.Open(path.c_str()));
    KyVector<uint32_t> keys;
    raw.GetKeys(keys);
    EXPECT_EQ(std::vector<uint32_t>(keys.begin(), keys.end()), (std::vector<uint32_t>{0, 1, 2}));
    Bytes kind(8), index(4);
    ASSERT_TRUE(raw.Read(1, kind.data(), 8));
    EXPECT_EQ(kind, kKind);
    uint32_t size = 0;
    ASSERT_TRUE(raw.GetSize(2, size));
    // Without names the index is just its 4-byte count.
    EXPECT_EQ(size, 4u);
    ASSERT_TRUE(raw.Read(2, index.data(), 4));
    EXPECT_EQ(index, Bytes(4, 0));
}

TEST(CNamedRecordDbTest, NamesIgnoreCaseAndKeepTheirFirst256Characters) {
    TempDir dir;
    const std::string path = dir / "names.ff";
    ASSERT_TRUE(CNamedRecordDb::Create(path.c_str()));
    DbPtr db(CNamedRecordDb::Open(path.c_str()));
    ASSERT_TRUE(db);
    const Bytes menu = Pattern(300, 1);
    ASSERT_TRUE(db->AddRecord("menu01", menu.data(), 300));
    for (const char* asked : {"menu01", "MENU01", "Menu01"}) {
        SCOPED_TRACE(asked);
        EXPECT_TRUE(db->HasName(asked));
        EXPECT_TRUE(db->HasRecord(asked));
        EXPECT_EQ(db->GetRecordSize(asked), 300u);
        EXPECT_EQ(ReadRecord(*db, asked), menu);
    }
    // A prefix reads; more than the record holds does not.
    Bytes part(10), more(301);
    EXPECT_TRUE(db->ReadRecord("menu01", part.data(), 10));
    EXPECT_EQ(part, Bytes(menu.begin(), menu.begin() + 10));
    EXPECT_FALSE(db->ReadRecord("menu01", more.data(), 301));
    // Names are kept in upper case whatever the caller wrote, and a name asked for is converted
    // the same way before it is compared.
    EXPECT_EQ(Names(*db), (std::vector<std::string>{"MENU01"}));

    const std::string longName(256, 'q');
    const Bytes longData = Pattern(5, 2);
    // Of these 261 characters 256 are kept. The long name ending in "second" and the bare 256
    // letters then lead to the same record, but 255 letters do not: the kept name must match as a
    // whole.
    ASSERT_TRUE(db->AddRecord((longName + "first").c_str(), longData.data(), 5));
    EXPECT_TRUE(db->HasName((longName + "second").c_str()));
    EXPECT_TRUE(db->HasName(longName.c_str()));
    EXPECT_FALSE(db->HasName(longName.substr(1).c_str()));
    // The same name for the index: refused.
    EXPECT_FALSE(db->AddRecord((longName + "x").c_str(), longData.data(), 5));
    EXPECT_EQ(Names(*db), (std::vector<std::string>{"MENU01", std::string(256, 'Q')}));

    // Missing names.
    EXPECT_FALSE(db->HasName("menu02"));
    // The size of a missing record is 0, just like that of an empty one; only HasName, or the
    // offset of -1, tells them apart.
    EXPECT_EQ(db->GetRecordSize("menu02"), 0u);
    EXPECT_EQ(db->GetRecordOffset("menu02"), -1);
    EXPECT_EQ(db->OpenRecordFile("menu02"), CNamedRecordDb::kInvalidFile);
    EXPECT_FALSE(db->HasName(nullptr));
    EXPECT_FALSE(db->DeleteRecord("menu02"));
}

TEST(CNamedRecordDbTest, NamesAreSortedByUnsignedBytes) {
    TempDir dir;
    const std::string path = dir / "sorted.ff";
    ASSERT_TRUE(CNamedRecordDb::Create(path.c_str()));
    {
        DbPtr db(CNamedRecordDb::Open(path.c_str()));
        ASSERT_TRUE(db);
        const Bytes data = Pattern(3, 3);
        // The order is that of the upper-case forms: '_' is 0x5F, above 'B' at 0x42 but below 'b'
        // at 0x62, so sorting before the conversion would put _x ahead of b. As a signed char 0xE9
        // would be -23 and come first.
        for (const char* name : {"b.png", "\xE9t\xE9", "A", "_x", "a1", "b"})
            ASSERT_TRUE(db->AddRecord(name, data.data(), 3)) << name;
        EXPECT_FALSE(db->AddRecord("B", data.data(), 3));
    }
    DbPtr db(CNamedRecordDb::Open(path.c_str()));
    ASSERT_TRUE(db);
    // A name given twice ("b" and "B") keeps the first; high bytes sort after letters.
    EXPECT_EQ(Names(*db), (std::vector<std::string>{"A", "A1", "B", "B.PNG", "_X", "\xE9T\xE9"}));
}

TEST(CNamedRecordDbTest, DuplicateNameIsRefusedAndLeavesTheContainerIntact) {
    TempDir dir;
    const std::string path = dir / "dup.ff";
    ASSERT_TRUE(CNamedRecordDb::Create(path.c_str()));
    DbPtr db(CNamedRecordDb::Open(path.c_str()));
    ASSERT_TRUE(db);
    const Bytes one = Pattern(40, 1), two = Pattern(60, 2);
    ASSERT_TRUE(db->AddRecord("unit.png", one.data(), 40));
    // The refused add must leave every byte alone, so the duplicate has to be noticed before any
    // data is written.
    const Bytes before = ReadBytes(path);
    EXPECT_FALSE(db->AddRecord("UNIT.PNG", two.data(), 60));
    EXPECT_EQ(ReadBytes(path), before);
    // One name, plus the kind record and the index.
    EXPECT_EQ(db->GetDb().GetCount(), 3);
    EXPECT_EQ(ReadRecord(*db, "unit.png"), one);
    // Later changes still succeed: no record without a name was left behind.
    EXPECT_TRUE(db->AddRecord("other", two.data(), 60));
    EXPECT_TRUE(db->DeleteRecord("unit.png"));
    EXPECT_TRUE(db->AddRecord("unit.png", two.data(), 60));
    EXPECT_EQ(ReadRecord(*db, "unit.png"), two);
}

TEST(CNamedRecordDbTest, DeletedRecordsStayDeletedAfterReopening) {
    TempDir dir;
    const std::string path = dir / "del.ff";
    ASSERT_TRUE(CNamedRecordDb::Create(path.c_str()));
    {
        DbPtr db(CNamedRecordDb::Open(path.c_str()));
        ASSERT_TRUE(db);
        for (const char* name : {"one", "two", "three"}) {
            // The seed is the length of the name, so "three" gets 5 while the other two share 3.
            // The last check thereby tells its data from theirs.
            const Bytes data = Pattern(20, static_cast<uint32_t>(std::strlen(name)));
            ASSERT_TRUE(db->AddRecord(name, data.data(), 20));
        }
        ASSERT_TRUE(db->DeleteRecord("Two"));
        EXPECT_FALSE(db->HasName("two"));
        EXPECT_FALSE(db->DeleteRecord("two"));
    }
    DbPtr db(CNamedRecordDb::Open(path.c_str()));
    ASSERT_TRUE(db);
    EXPECT_EQ(Names(*db), (std::vector<std::string>{"ONE", "THREE"}));
    // Two names are left, and the kind record and the index bring the count to 4.
    EXPECT_EQ(db->GetDb().GetCount(), 4);
    EXPECT_EQ(ReadRecord(*db, "three"), Pattern(20, 5));
}

TEST(CNamedRecordDbTest, RecordFilesArePositionedOnTheData) {
    TempDir dir;
    const std::string path = dir / "files.ff";
    ASSERT_TRUE(CNamedRecordDb::Create(path.c_str()));
    const Bytes video = Pattern(7000, 9);
    {
        DbPtr db(CNamedRecordDb::Open(path.c_str()));
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->AddRecord("intro.bik", video.data(), 7000));
        // Open for writing: no reading handle can be had.
        EXPECT_EQ(db->OpenRecordFile("intro.bik"), CNamedRecordDb::kInvalidFile);
    }
    DbPtr db(CNamedRecordDb::Open(path.c_str()));
    ASSERT_TRUE(db);
    const int64_t offset = db->GetRecordOffset("INTRO.BIK");
    const Bytes file = ReadBytes(path);
    // Guards the two reads below, which go back 28 bytes from the offset.
    ASSERT_GE(offset, 28);
    // The offset is the record header's + 28.
    EXPECT_EQ(std::memcmp(file.data() + offset - 28, "KYRC", 4), 0);
    // In the block header the size comes after the 8-byte tag and the 4-byte key, hence 12.
    EXPECT_EQ(kypack::GetU32(file, static_cast<size_t>(offset) - 28 + 12), 7000u);

    const int fd = db->OpenRecordFile("intro.bik");
    ASSERT_GE(fd, 0);
    // Seeking by 0 from the current place reports the position without moving it.
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), offset);
    // The handle is one on the whole container file and does not stop at the record's end, so the
    // reader must limit itself to GetRecordSize.
    EXPECT_EQ(ReadFd(fd, db->GetRecordSize("intro.bik")), ReadRecord(*db, "intro.bik"));
    // Several readers at once.
    const int second = db->OpenRecordFileByKey(3);
    ASSERT_GE(second, 0);
    EXPECT_EQ(ReadFd(second, 10), Bytes(video.begin(), video.begin() + 10));
    close(second);
    close(fd);

    EXPECT_EQ(db->GetRecordSizeByKey(3), 7000u);
    // Record 0 is in the container, but the calls by key treat it like the unknown key 99 and do
    // not give out the table of contents as data.
    EXPECT_EQ(db->GetRecordSizeByKey(0), 0u);
    EXPECT_EQ(db->GetRecordSizeByKey(99), 0u);
    EXPECT_EQ(db->OpenRecordFileByKey(0), CNamedRecordDb::kInvalidFile);
    EXPECT_EQ(db->OpenRecordFileByKey(99), CNamedRecordDb::kInvalidFile);
}

// A record handle shares the file for reading only for as long as it is open: a writer is refused
// also once the database the handle came from is closed.
TEST(CNamedRecordDbTest, RecordFilesKeepWritersOut) {
    TempDir dir;
    const std::string path = dir / "shared.ff";
    ASSERT_TRUE(CNamedRecordDb::Create(path.c_str()));
    const Bytes data = Pattern(100, 3);
    {
        DbPtr db(CNamedRecordDb::Open(path.c_str()));
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->AddRecord("a", data.data(), 100));
    }
    DbPtr db(CNamedRecordDb::Open(path.c_str()));
    ASSERT_TRUE(db);
    const int fd = db->OpenRecordFile("a");
    ASSERT_GE(fd, 0);
    // The handle stays open when the database goes; it belongs to the caller, who has to close it.
    db.reset();
    {
        DbPtr writer(CNamedRecordDb::Open(path.c_str()));
        ASSERT_TRUE(writer); // readers share
        // Opening only needs to read and so works beside fd. The add needs the file for itself and
        // is refused.
        EXPECT_FALSE(writer->AddRecord("b", data.data(), 100));
    }
    EXPECT_EQ(ReadFd(fd, 100), data);
    close(fd);
    // The refused database has left its scope and fd is closed, so nothing shares the file any
    // more and the same add succeeds.
    DbPtr writer(CNamedRecordDb::Open(path.c_str()));
    ASSERT_TRUE(writer);
    EXPECT_TRUE(writer->AddRecord("b", data.data(), 100));
}

TEST(CNamedRecordDbTest, DroppedNamesLeaveTheKeysAndProtectTheIndex) {
    TempDir dir;
    const std::string path = dir / "drop.ff";
    ASSERT_TRUE(CNamedRecordDb::Create(path.c_str()));
    const Bytes data = Pattern(33, 4);
    {
        DbPtr db(CNamedRecordDb::Open(path.c_str()));
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->AddRecord("page0", data.data(), 33));
    }
    DbPtr db(CNamedRecordDb::Open(path.c_str()));
    ASSERT_TRUE(db);
    // Only the names go; records can still be reached by key. A caller therefore has to note the
    // keys it needs before this call.
    db->DropNameIndex();
    EXPECT_TRUE(Names(*db).empty());
    EXPECT_FALSE(db->HasName("page0"));
    EXPECT_EQ(db->GetRecordSizeByKey(3), 33u);
    const int fd = db->OpenRecordFileByKey(3);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ReadFd(fd, 33), data);
    close(fd);
    // Writing the index now would write it empty.
    EXPECT_FALSE(db->AddRecord("page1", data.data(), 33));
    EXPECT_FALSE(db->DeleteRecord("page0"));
    db.reset();
    // The refused changes left the stored index alone, so opening the file again brings the name
    // back.
    db.reset(CNamedRecordDb::Open(path.c_str()));
    ASSERT_TRUE(db);
    EXPECT_EQ(Names(*db), (std::vector<std::string>{"PAGE0"}));
}

TEST(CNamedRecordDbTest, AddsWholeFiles) {
    TempDir dir;
    const std::string path = dir / "files.ff";
    ASSERT_TRUE(CNamedRecordDb::Create(path.c_str()));
    DbPtr db(CNamedRecordDb::Open(path.c_str()));
    ASSERT_TRUE(db);
    const Bytes content = Pattern(12345, 8);
    WriteBytes(dir / "Source.dat", content);
    WriteBytes(dir / "empty.dat", {});
    // The record is named by the first argument and not after the file, and the name is then
    // treated like one given to AddRecord.
    ASSERT_TRUE(db->AddRecordFromFile("source.dat", (dir / "Source.dat").c_str()));
    EXPECT_EQ(ReadRecord(*db, "SOURCE.DAT"), content);
    // An empty file is refused, although AddRecord itself accepts 0 bytes, as B.PNG in the
    // round-trip test shows.
    EXPECT_FALSE(db->AddRecordFromFile("empty.dat", (dir / "empty.dat").c_str()));
    EXPECT_FALSE(db->AddRecordFromFile("missing.dat", (dir / "missing.dat").c_str()));
    EXPECT_EQ(Names(*db), (std::vector<std::string>{"SOURCE.DAT"}));
}

TEST(CNamedRecordDbTest, DamagedDatabasesDoNotOpen) {
    struct Case {
        const char* name;
        Bytes kind;
        Bytes index;
    };
    // Each variant departs from a valid kind record or index in one point, so that a refusal can
    // be traced to that point.
    Bytes version4 = kKind;
    version4[4] = 4;
    Bytes otherTag = kKind;
    otherTag[2] = 'C';
    Bytes longTag = kKind;
    longTag[3] = 'X';
    Bytes longKind = kKind;
    longKind.push_back(0);
    // One name needs 4 + 260 = 264 bytes. This index has 265, and the length must fit the count
    // exactly; bytes left over are not ignored.
    Bytes longIndex = IndexRecord({{"A", 3}});
    longIndex.push_back(0);
    Bytes bigCount = IndexRecord({{"A", 3}});
    kypack::PutU32(bigCount, 0, 0x01000000);
    // 4 + 260 * 0xFFFFFFFF does not fit in 32 bits, which puts the length check to the test beyond
    // that range.
    Bytes wrapCount = IndexRecord({});
    kypack::PutU32(wrapCount, 0, 0xFFFFFFFF);
    const std::vector<Case> cases = {
        {"kind version 4", version4, IndexRecord({})},
        {"other tag", otherTag, IndexRecord({})},
        {"tag not terminated", longTag, IndexRecord({})},
        {"kind record of 9 bytes", longKind, IndexRecord({})},
        {"index one byte longer", kKind, longIndex},
        {"count beyond the index", kKind, bigCount},
        {"count whose size wraps at 32 bits", kKind, wrapCount},
        {"index shorter than its count", kKind, Bytes{1, 0}},
        {"a name on the kind record", kKind, IndexRecord({{"A", 3}, {"B", 1}})},
        {"a name on the index", kKind, IndexRecord({{"A", 2}})},
        {"a name on the table of contents", kKind, IndexRecord({{"A", 0}})},
    };
    TempDir dir;
    const std::string path = dir / "bad.ff";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The one data record gives the names on key 3 a valid target. Keys 0, 1 and 2 are the
        // table of contents, the kind record and the index, and no name may lead to them.
        BuildRaw(path, c.kind, c.index, 1);
        const Bytes before = ReadBytes(path);
        EXPECT_EQ(CNamedRecordDb::Open(path.c_str()), nullptr);
        EXPECT_EQ(ReadBytes(path), before);
    }
    // No container, no kind record.
    EXPECT_EQ(CNamedRecordDb::Open((dir / "missing.ff").c_str()), nullptr);
    WriteBytes(path, Pattern(100, 1));
    EXPECT_EQ(CNamedRecordDb::Open(path.c_str()), nullptr);
    // An empty container is valid for CKyDb but has no record 1, so it is not a database.
    ASSERT_TRUE(CKyDb::Create(path.c_str()));
    EXPECT_EQ(CNamedRecordDb::Open(path.c_str()), nullptr);
}

TEST(CNamedRecordDbTest, IndexFromTheFileIsSortedAndKeepsTheFirstOfEqualNames) {
    TempDir dir;
    const std::string path = dir / "raw.ff";
    // Keys 3, 4 and 5 hold 10, 11 and 12 bytes. ZED is listed for 3 and again for 5, and the first
    // in file order must win, or its size would be 12. The name of 256 letters has no zero before
    // its key, so reading it must stop at the field's end.
    BuildRaw(path, kKind, IndexRecord({{"ZED", 3}, {"ALPHA", 4}, {"ZED", 5}, {std::string(256, 'L'), 5}}), 3);
    DbPtr db(CNamedRecordDb::Open(path.c_str()));
    ASSERT_TRUE(db);
    EXPECT_EQ(Names(*db), (std::vector<std::string>{"ALPHA", std::string(256, 'L'), "ZED"}));
    EXPECT_EQ(db->GetRecordSize("zed"), 10u); // key 3, the first ZED
    EXPECT_EQ(ReadRecord(*db, "alpha"), Pattern(11, 101));
}

// The index is written in upper case whatever case its names were read in: a lower-case name a
// stored index holds is kept as stored, and so not found, until the index is written again.
TEST(CNamedRecordDbTest, TheIndexIsWrittenInUpperCase) {
    TempDir dir;
    const std::string path = dir / "lower.ff";
    BuildRaw(path, kKind, IndexRecord({{"menu01", 3}}), 1);
    {
        DbPtr db(CNamedRecordDb::Open(path.c_str()));
        ASSERT_TRUE(db);
        EXPECT_EQ(Names(*db), (std::vector<std::string>{"menu01"}));
        // The lookup converts the question to MENU01 and compares it with the stored menu01 as it
        // stands, so the two differ.
        EXPECT_FALSE(db->HasName("menu01"));
        const Bytes more = Pattern(5, 9);
        // Adding a record writes the whole index again, and that puts the older name into upper
        // case as well.
        ASSERT_TRUE(db->AddRecord("Extra", more.data(), 5));
    }
    CKyDb raw;
    ASSERT_TRUE(raw.Open(path.c_str()));
    uint32_t size = 0;
    ASSERT_TRUE(raw.GetSize(2, size));
    Bytes index(size);
    ASSERT_TRUE(raw.Read(2, index.data(), size));
    raw.Close();
    // Two names take 4 + 2 * 260 = 524 bytes. Both are shorter than their field, so the zero
    // padding ends the strings built from raw pointers below.
    ASSERT_EQ(size, 4u + 2 * 260);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(index.data() + 4)), "EXTRA");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(index.data() + 4 + 260)), "MENU01");
    // The key of the second entry lies behind its name, at 520, and must still be 3: rewriting
    // changes the letters, not the record a name leads to.
    EXPECT_EQ(kypack::GetU32(index, 4 + 260 + 256), 3u);
    DbPtr again(CNamedRecordDb::Open(path.c_str()));
    ASSERT_TRUE(again);
    EXPECT_EQ(Names(*again), (std::vector<std::string>{"EXTRA", "MENU01"}));
    EXPECT_EQ(ReadRecord(*again, "menu01"), Pattern(10, 100));
}

// Every name of a large index is found by any spelling of its letter case, with the size, offset
// and data of its own record; names that are not there are not found.
TEST(CNamedRecordDbTest, EveryNameOfALargeIndexFindsItsOwnRecord) {
    TempDir dir;
    const std::string path = dir / "large.ff";
    constexpr int kNames = 700;
    // The data records first, then the index over their keys (moving the table of contents takes
    // keys too, so they do not simply count up).
    std::vector<std::pair<std::string, uint32_t>> index;
    {
        ASSERT_TRUE(CKyDb::Create(path.c_str()));
        CKyDb db;
        ASSERT_TRUE(db.Open(path.c_str()));
        ASSERT_EQ(db.Add(kKind.data(), static_cast<uint32_t>(kKind.size())), 1u);
        const Bytes empty = IndexRecord({});
        // The index has to be record 2, so an empty one takes that key before the data is added.
        // Rewrite fills it in later and keeps the key.
        ASSERT_EQ(db.Add(empty.data(), static_cast<uint32_t>(empty.size())), 2u);
        for (int i = 0; i < kNames; ++i) {
            const Bytes data = Pattern(10 + i, 100 + i);
            const uint32_t key = db.Add(data.data(), static_cast<uint32_t>(data.size()));
            ASSERT_TRUE(key > 2 && key != CKyDb::kFailedKey);
            // 37 has no factor in common with 700, so i * 37 % 700 gives each number from 0 to 699
            // once, in scattered order: 0, 37, 74 and so on. The stored index is thus unsorted and
            // free of duplicates.
            index.emplace_back("IMG" + std::to_string(i * 37 % kNames) + ".PNG", key);
        }
        const Bytes names = IndexRecord(index);
        // The index grows from 4 bytes to 4 + 260 * 700 = 182004, so it moves to another room
        // under the same key.
        ASSERT_TRUE(db.Rewrite(2, names.data(), static_cast<uint32_t>(names.size())));
    }
    DbPtr db(CNamedRecordDb::Open(path.c_str()));
    ASSERT_TRUE(db);
    CKyDb raw;
    // Both objects only read and can share the file. This one supplies offsets that do not depend
    // on the lookup by name.
    ASSERT_TRUE(raw.Open(path.c_str()));
    for (int i = 0; i < kNames; ++i) {
        const auto& [name, key] = index[static_cast<size_t>(i)];
        SCOPED_TRACE(name);
        std::string lower = name;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        uint32_t offset = 0;
        ASSERT_TRUE(raw.GetDataOffset(key, offset));
        // The sizes 10 + i differ from name to name, so a lookup that ends at a neighbouring entry
        // is noticed.
        EXPECT_EQ(db->GetRecordSize(lower.c_str()), 10u + i);
        EXPECT_EQ(db->GetRecordOffset(name.c_str()), offset);
        EXPECT_EQ(ReadRecord(*db, lower.c_str()), Pattern(10 + i, 100 + i));
        // One character more or one less must not match; a comparison that stopped at the shorter
        // length would accept both.
        EXPECT_FALSE(db->HasName((name + "X").c_str()));
        EXPECT_FALSE(db->HasName(name.substr(0, name.size() - 1).c_str()));
    }
    raw.Close();
    const int fd = db->OpenRecordFile("img699.png");
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ReadFd(fd, db->GetRecordSize("IMG699.PNG")), ReadRecord(*db, "Img699.Png"));
    close(fd);
}

// A container holding a record that no name points at: the record count check fails every later
// AddRecord and DeleteRecord, although their changes are written.
TEST(CNamedRecordDbTest, RecordCountCheckKeepsFailingOnAnOrphanRecord) {
    TempDir dir;
    const std::string path = dir / "orphan.ff";
    BuildRaw(path, kKind, IndexRecord({{"NAMED", 3}}), 2);
    DbPtr db(CNamedRecordDb::Open(path.c_str()));
    ASSERT_TRUE(db);
    const Bytes data = Pattern(5, 5);
    // The count should be the names plus 2. After this add there are 2 names and 5 records, and
    // after the delete below 1 name and 4 records, one too many each time. A result of false
    // therefore does not mean that nothing was changed.
    EXPECT_FALSE(db->AddRecord("new", data.data(), 5));
    EXPECT_TRUE(db->HasName("new"));
    EXPECT_FALSE(db->DeleteRecord("named"));
    // The old object has to be closed before Open runs. A single reset with Open as its argument
    // would call Open first, while the old object still holds the file for writing.
    db.reset();
    db.reset(CNamedRecordDb::Open(path.c_str()));
    ASSERT_TRUE(db);
    EXPECT_EQ(Names(*db), (std::vector<std::string>{"NEW"}));
}

// A name whose record is missing from the container can still be deleted: the name goes, the index
// is written, and the record count agrees again.
TEST(CNamedRecordDbTest, ANameWithoutItsRecordCanBeDeleted) {
    TempDir dir;
    const std::string path = dir / "dangling.ff";
    // Key 9 does not exist in this container. Open accepts that, whereas a name on key 0, 1 or 2
    // is refused.
    BuildRaw(path, kKind, IndexRecord({{"GONE", 9}, {"HERE", 3}}), 1);
    DbPtr db(CNamedRecordDb::Open(path.c_str()));
    ASSERT_TRUE(db);
    EXPECT_EQ(db->GetRecordSize("gone"), 0u);
    EXPECT_EQ(db->GetRecordOffset("gone"), -1);
    // With two names the count should be 4, but the container has 3 records. Dropping GONE makes
    // both sides 3, so the call succeeds.
    EXPECT_TRUE(db->DeleteRecord("gone"));
    EXPECT_FALSE(db->HasName("gone"));
    // The missing key has not put the container into its lasting error state, so the add below can
    // work.
    EXPECT_TRUE(db->GetDb().IsOk());
    const Bytes data = Pattern(7, 7);
    EXPECT_TRUE(db->AddRecord("gone", data.data(), 7));
    db.reset();
    db.reset(CNamedRecordDb::Open(path.c_str()));
    ASSERT_TRUE(db);
    EXPECT_EQ(Names(*db), (std::vector<std::string>{"GONE", "HERE"}));
    EXPECT_EQ(ReadRecord(*db, "gone"), data);
    EXPECT_EQ(ReadRecord(*db, "here"), Pattern(10, 100));
}

// Write, read back and compare; write what was read into a new database and compare the bytes.
TEST(CNamedRecordDbTest, RoundTripGivesTheSameBytes) {
    TempDir dir;
    const std::string first = dir / "first.ff", second = dir / "second.ff";
    // The names are in upper case and sorted, because Names returns them so and the list read back
    // is compared with this one as it stands.
    const std::vector<std::pair<std::string, Bytes>> records = {{"A.PNG", Pattern(100, 1)},
                                                                {"B.PNG", Pattern(0, 2)},
                                                                {"MUSIC.LST", Pattern(3000, 3)},
                                                                {"Z", Pattern(1, 4)}};
    ASSERT_TRUE(CNamedRecordDb::Create(first.c_str()));
    {
        DbPtr db(CNamedRecordDb::Open(first.c_str()));
        ASSERT_TRUE(db);
        for (const auto& [name, data] : records)
            ASSERT_TRUE(db->AddRecord(name.c_str(), data.data(), static_cast<uint32_t>(data.size())));
    }
    std::vector<std::pair<std::string, Bytes>> back;
    {
        DbPtr db(CNamedRecordDb::Open(first.c_str()));
        ASSERT_TRUE(db);
        for (const std::string& name : Names(*db))
            back.emplace_back(name, ReadRecord(*db, name.c_str()));
    }
    EXPECT_EQ(back, records);
    ASSERT_TRUE(CNamedRecordDb::Create(second.c_str()));
    {
        DbPtr db(CNamedRecordDb::Open(second.c_str()));
        ASSERT_TRUE(db);
        // Both databases get the same adds in the same order. The layout depends on that order,
        // including the rooms left behind as the index grows by 260 bytes per name.
        for (const auto& [name, data] : back)
            ASSERT_TRUE(db->AddRecord(name.c_str(), data.data(), static_cast<uint32_t>(data.size())));
    }
    EXPECT_EQ(ReadBytes(second), ReadBytes(first));
}

} // namespace
