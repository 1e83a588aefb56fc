/*
 * Drives a container of numbered records through its public calls and compares the files it leaves
 * with expected bytes or with a separate parse, ParseToc. The tests share one layout: a 28-byte
 * file header, then blocks made of a 28-byte header and their room. The table of contents is
 * itself record 0 and lists the used and the free blocks. RecordHeader and Slice supply and cut
 * out bytes, and CheckStructure ties the lists to the blocks on disk. A container opens for
 * reading, switches to writing at its first change, and stays failed after an error until it is
 * opened again.
 */
#include "KyPack/CKyDb.h"

#include "KyPackHelpers.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using kypack::Bytes;
using kypack::FileEntry;
using kypack::GetU32;
using kypack::ParseToc;
using kypack::Pattern;
using kytest::ReadBytes;
using kytest::TempDir;
using kytest::WriteBytes;

// Builds the 28 bytes in front of a block's room: an 8-byte tag, then key, size, capacity, in-use
// flag and a zero word, 8 + 5 * 4. Each PutU32 writes at the current end and so lengthens the
// vector. The 0u gives the braced list a single element type.
Bytes RecordHeader(uint32_t key, uint32_t size, uint32_t capacity, uint32_t inUse) {
    Bytes h = {'K', 'Y', 'R', 'C', 0, 0, 0, 0};
    for (uint32_t v : {key, size, capacity, inUse, 0u})
        kypack::PutU32(h, h.size(), v);
    return h;
}

// The two arguments must be different vectors: insert may not take its range from the vector it
// grows.
void Append(Bytes& to, const Bytes& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// Nothing checks the bounds, so from + count must not pass b.size(); CheckStructure asserts this
// before it cuts out a header.
Bytes Slice(const Bytes& b, size_t from, size_t count) {
    return Bytes(b.begin() + static_cast<ptrdiff_t>(from), b.begin() + static_cast<ptrdiff_t>(from + count));
}

// Checks a container file independently of the reader: every listed block has a header on disk
// that agrees with its entry, and the blocks do not overlap.
void CheckStructure(const Bytes& file) {
    const auto toc = ParseToc(file);
    std::vector<std::pair<uint32_t, uint32_t>> spans;
    // Both lists go through the same checks, and the list's address tells which one it is. A free
    // block must have size 0 and flag 0 in its header on disk, but keep its capacity, since that
    // is the room a later record can take.
    for (const auto* list : {&toc.used, &toc.freeBlocks}) {
        const bool inUse = list == &toc.used;
        for (const FileEntry& e : *list) {
            // The sum is done in size_t because 32-bit values near the top of the range would wrap
            // and pass. A failure here leaves only this function, not the calling test.
            ASSERT_LE(size_t{e.offset} + 28 + e.capacity, file.size()) << "key " << e.key;
            EXPECT_EQ(Slice(file, e.offset, 28),
                      RecordHeader(e.key, inUse ? e.size : 0, e.capacity, inUse ? 1 : 0))
                << "key " << e.key;
            spans.emplace_back(e.offset, e.offset + 28 + e.capacity);
        }
    }
    // The lists come in hash order, so the spans are sorted by offset first; after that, comparing
    // neighbours is enough to find an overlap. A block may start exactly where the one before it
    // ends.
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i)
        EXPECT_LE(spans[i - 1].second, spans[i].first);
    const FileEntry* toc0 = toc.Used(0);
    ASSERT_NE(toc0, nullptr);
    // The position in the file header points at the data of record 0, 28 bytes past its block
    // header. The lists may end before the record does, the rest being filler, but not after it.
    EXPECT_EQ(toc.position, toc0->offset + 28);
    EXPECT_LE(toc.end, size_t{toc.position} + toc0->size);
}

// The entries of a hash-map table come out bucket by bucket; with one key per bucket that is the
// order of key % buckets.
void ExpectBucketOrder(const std::vector<FileEntry>& list, uint32_t buckets) {
    // The comparison is strict, so two keys in one bucket count as a failure: 5 and 208 with 203
    // buckets both give 5. Callers must pick keys that do not collide.
    for (size_t i = 1; i < list.size(); ++i)
        EXPECT_LT(list[i - 1].key % buckets, list[i].key % buckets) << "at " << i;
}

TEST(CKyDbTest, EmptyContainerIsTwentyEightBytesAndOpens) {
    TempDir dir;
    const std::string path = dir / "empty.ff";
    ASSERT_TRUE(CKyDb::Create(path.c_str()));
    // Tag and version 9 take twelve bytes and resize adds sixteen zeros. The last four are the
    // position of the table of contents, where 0 stands for a container that has no record 0 yet.
    Bytes expected = {'K', 'Y', 'D', 'B', 0, 0, 0, 0, 9, 0, 0, 0};
    expected.resize(28, 0);
    EXPECT_EQ(ReadBytes(path), expected);

    CKyDb db;
    ASSERT_TRUE(db.Open(path.c_str()));
    EXPECT_TRUE(db.IsOk());
    EXPECT_EQ(db.GetError(), "");
    EXPECT_EQ(db.GetName(), path.c_str());
    // GetCount leaves record 0 out by taking one off the used entries. With no entries at all that
    // gives 0 - 1 = -1.
    EXPECT_EQ(db.GetCount(), -1);
    EXPECT_EQ(db.GetNextKey(), 1u);
    EXPECT_FALSE(db.IsReadWrite());
    EXPECT_FALSE(db.Exists(0));

    // Create replaces whatever was there.
    db.Close();
    WriteBytes(path, Pattern(5000, 1));
    ASSERT_TRUE(CKyDb::Create(path.c_str()));
    // The 5000 older bytes must be gone completely; overwriting only the first 28 would leave a
    // longer file and fail here.
    EXPECT_EQ(ReadBytes(path), expected);
    // Create makes the file but not the folders leading to it.
    EXPECT_FALSE(CKyDb::Create((dir / "no/such/folder.ff").c_str()));
}

TEST(CKyDbTest, FirstAddLaysOutRecordThenTableOfContents) {
    // With 100 bytes, record 1 has its header at 28 and its data at 56, record 0 has its header at
    // 156 and its data at 184, and the file ends at 1208.
    for (uint32_t size : {0u, 1u, 100u, 5000u}) {
        SCOPED_TRACE(size);
        TempDir dir;
        const std::string path = dir / "one.ff";
        ASSERT_TRUE(CKyDb::Create(path.c_str()));
        CKyDb db;
        ASSERT_TRUE(db.Open(path.c_str()));
        const Bytes data = Pattern(size, 7);
        ASSERT_EQ(db.Add(data.data(), size), 1u);
        // Open alone gives a read-only container; the add is what switched it to read-write.
        EXPECT_TRUE(db.IsReadWrite());
        EXPECT_EQ(db.GetCount(), 1);
        EXPECT_EQ(db.GetTocPosition(), 84 + size);
        uint32_t offset = 0;
        ASSERT_TRUE(db.GetDataOffset(1, offset));
        EXPECT_EQ(offset, 56u);

        Bytes expected(24, 0); // magic, version 9, reserved zeros
        const uint8_t magic[] = {'K', 'Y', 'D', 'B', 0, 0, 0, 0, 9};
        std::copy(std::begin(magic), std::end(magic), expected.begin());
        // The vector holds 24 bytes at this point, so writing at 24 extends it to the full 28-byte
        // header.
        kypack::PutU32(expected, 24, 84 + size);
        Append(expected, RecordHeader(1, size, size, 1));
        Append(expected, data);
        Append(expected, RecordHeader(0, 1024, 1024, 1));
        // Used list: key 0 then key 1 (buckets 0 and 1); empty free list; zero filler.
        Bytes lists(1024, 0);
        kypack::PutU32(lists, 0, 2);
        // An entry is key, size, capacity and offset, in that order. The offset is that of the
        // block header and not of the data: record 1 is listed at 28 although GetDataOffset gives
        // 56.
        const uint32_t entries[2][4] = {{0, 1024, 1024, 56 + size}, {1, size, size, 28}};
        for (int e = 0; e < 2; ++e)
            for (int f = 0; f < 4; ++f)
                kypack::PutU32(lists, 4 + 16 * e + 4 * f, entries[e][f]);
        // The free count follows the used entries directly: 4 + 2 * 16 = 36.
        kypack::PutU32(lists, 36, 0);
        Append(expected, lists);
        const Bytes file = ReadBytes(path);
        EXPECT_EQ(file.size(), 1108u + size);
        EXPECT_EQ(file, expected);
    }
}

TEST(CKyDbTest, TableOfContentsMovesBetweenSixtyTwoAndSixtyThreeEntries) {
    TempDir dir;
    const std::string path = dir / "grow.ff";
    ASSERT_TRUE(CKyDb::Create(path.c_str()));
    CKyDb db;
    ASSERT_TRUE(db.Open(path.c_str()));
    const Bytes data = Pattern(8, 3);
    // Keys 1 to 61 and record 0 make 62 entries. Nothing has been freed yet, so the keys have no
    // gap.
    for (uint32_t k = 1; k <= 61; ++k)
        ASSERT_EQ(db.Add(data.data(), 8), k);

    // 62 entries need 62 * 16 + 24 = 1016 bytes: record 0 stays where the first add put it.
    Bytes file = ReadBytes(path);
    auto toc = ParseToc(file);
    ASSERT_EQ(toc.used.size(), 62u);
    EXPECT_TRUE(toc.freeBlocks.empty());
    const FileEntry first = *toc.Used(0);
    // The first add put the table right behind record 1, and the later records were appended after
    // it. The table therefore sits near the start of the file while it stays in place.
    EXPECT_EQ(first.offset, 28u + 28 + 8);
    EXPECT_EQ(first.capacity, 1024u);
    EXPECT_EQ(first.size, 1024u);
    // In place, the lists end 16 bytes before the room; the rest of the room is zeros.
    EXPECT_EQ(toc.end, toc.position + 1000u);
    // Two counts and 62 entries take 8 + 992 = 1000 bytes, so these 24 zeros reach exactly to the
    // end of the 1024-byte room.
    EXPECT_EQ(Slice(file, toc.end, 24), Bytes(24, 0));
    CheckStructure(file);

    // 63 entries need 1032 bytes: record 0 moves to the end with 2048 bytes, its old room becomes
    // a free block under the next key.
    const size_t before = file.size();
    ASSERT_EQ(db.Add(data.data(), 8), 62u);
    file = ReadBytes(path);
    toc = ParseToc(file);
    ASSERT_EQ(toc.freeBlocks.size(), 1u);
    EXPECT_EQ(toc.freeBlocks[0], (FileEntry{63, 0, 1024, first.offset}));
    const FileEntry* moved = toc.Used(0);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->capacity, 2048u);
    EXPECT_EQ(moved->offset, before + 28 + 8); // after the new record 62
    EXPECT_EQ(toc.position, moved->offset + 28);
    // Appended: lists (one more entry than counted) and filler fill the 2048 bytes exactly.
    EXPECT_EQ(file.size(), size_t{moved->offset} + 28 + 2048);
    // The 63 used entries and the one free block make 64, and the two counts add 8 bytes: 1032 of
    // the 2048 are taken by lists.
    EXPECT_EQ(toc.end, toc.position + 8 + 64 * 16u);
    CheckStructure(file);
    db.Close();

    ASSERT_TRUE(db.Open(path.c_str()));
    // Key 63 belongs to the freed room. Open has to look at the free list as well as the used one
    // to find the next key, or it would give out 63 a second time.
    EXPECT_EQ(db.GetNextKey(), 64u);
    EXPECT_EQ(db.GetCount(), 62);
}

TEST(CKyDbTest, TablesAreWrittenInHashMapOrder) {
    TempDir dir;
    const std::string path = dir / "order.ff";
    const std::vector<uint32_t> keys = kypack::BuildContainer(path, std::vector<uint32_t>(300, 1));
    // Index 250 is the 251st record, and three keys were spent on freed rooms before it: 251 + 3 =
    // 254.
    ASSERT_EQ(keys[250], 254u); // keys 63, 128 and 193 went to blocks the table of contents left
    {
        CKyDb db;
        ASSERT_TRUE(db.Open(path.c_str()));
        for (uint32_t key : {100u, 210u, 211u, 212u, 215u})
            ASSERT_TRUE(db.Delete(key));
    }
    const auto toc = ParseToc(ReadBytes(path));
    // 296 used entries: the table grew from 203 to 407 buckets.
    ASSERT_EQ(toc.used.size(), 296u);
    // The keys here are all below 407, so key % 407 is the key itself and the used list must
    // simply rise.
    ExpectBucketOrder(toc.used, 407);
    // The free table still has 203 buckets: keys 210.. (buckets 7..) come before key 100.
    ASSERT_EQ(toc.freeBlocks.size(), 5u);
    // Keys 210, 211, 212 and 215 fall into buckets 7, 8, 9 and 12, and key 100 into bucket 100.
    // Key 100 was deleted first and still comes last, so the order of deletion does not show.
    ExpectBucketOrder(toc.freeBlocks, 203);
    EXPECT_EQ(toc.freeBlocks.front().key, 210u);
    EXPECT_EQ(toc.freeBlocks.back().key, 100u);
}

TEST(CKyDbTest, ReadsWholeRecordsAndPrefixesOnly) {
    TempDir dir;
    const std::string path = dir / "read.ff";
    // Records 1, 2 and 3 get 10, 0 and 300 bytes, each filled with the Pattern whose seed is the
    // record's key.
    kypack::BuildContainer(path, {10, 0, 300});
    CKyDb db;
    ASSERT_TRUE(db.Open(path.c_str()));
    EXPECT_EQ(db.GetCount(), 3);
    const Bytes third = Pattern(300, 3);
    Bytes buffer(400, 0xEE);
    ASSERT_TRUE(db.Read(3, buffer.data(), 300));
    EXPECT_EQ(Slice(buffer, 0, 300), third);
    // The filler is put back so that byte 17 can show whether the short read wrote past the 17
    // bytes it was asked for.
    std::fill(buffer.begin(), buffer.end(), 0xEE);
    ASSERT_TRUE(db.Read(3, buffer.data(), 17));
    EXPECT_EQ(Slice(buffer, 0, 17), Slice(third, 0, 17));
    EXPECT_EQ(buffer[17], 0xEE);
    EXPECT_FALSE(db.Read(3, buffer.data(), 301));
    // Reading zero bytes works on the empty record 2 but fails for key 9: the key must exist even
    // if nothing is to be copied.
    EXPECT_TRUE(db.Read(2, buffer.data(), 0));
    EXPECT_FALSE(db.Read(2, buffer.data(), 1));
    EXPECT_FALSE(db.Read(9, buffer.data(), 0));
    // Failed reads are not errors of the container.
    EXPECT_TRUE(db.IsOk());

    uint32_t size = 99, offset = 99;
    EXPECT_TRUE(db.GetSize(3, size));
    EXPECT_EQ(size, 300u);
    // A failed lookup sets the output to 0 and does not leave the old value. The 300 from the call
    // before, and the 99 in offset, make that visible.
    EXPECT_FALSE(db.GetSize(9, size));
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(db.GetDataOffset(9, offset));
    EXPECT_EQ(offset, 0u);
    // Record 0 exists and turns up among the keys although GetCount leaves it out, so code that
    // walks GetKeys has to skip it to see data records only.
    EXPECT_TRUE(db.Exists(0));
    EXPECT_FALSE(db.Exists(4));

    KyVector<uint32_t> keys;
    db.GetKeys(keys);
    EXPECT_EQ(std::vector<uint32_t>(keys.begin(), keys.end()), (std::vector<uint32_t>{0, 1, 2, 3}));
    // Reading leaves the file and the open mode alone.
    EXPECT_FALSE(db.IsReadWrite());
}

TEST(CKyDbTest, RewriteKeepsRoomWhenItFitsAndMovesBestFitOtherwise) {
    TempDir dir;
    const std::string path = dir / "rewrite.ff";
    // Keys 1..4 of 100, 300, 180 and 50 bytes; 1, 2 and 3 freed.
    kypack::BuildContainer(path, {100, 300, 180, 50}, {1, 2, 3});
    const auto before = ParseToc(ReadBytes(path));
    // Finds the block header of freed record 3. A result of 0 can stand for not found, because the
    // file header occupies that place and no block starts there.
    const uint32_t offsetOf3 = [&] {
        for (const FileEntry& e : before.freeBlocks)
            if (e.key == 3) return e.offset;
        return 0u;
    }();
    ASSERT_NE(offsetOf3, 0u);

    CKyDb db;
    ASSERT_TRUE(db.Open(path.c_str()));
    const uint32_t next = db.GetNextKey();
    uint32_t offset = 0;
    ASSERT_TRUE(db.GetDataOffset(4, offset));
    const uint32_t oldOffset = offset;

    // Smaller: same place and room.
    const Bytes small = Pattern(20, 40);
    ASSERT_TRUE(db.Rewrite(4, small.data(), 20));
    ASSERT_TRUE(db.GetDataOffset(4, offset));
    EXPECT_EQ(offset, oldOffset);
    auto toc = ParseToc(ReadBytes(path));
    // The size drops to 20 while the capacity stays at 50; the unused 30 bytes remain part of the
    // record's room.
    EXPECT_EQ(*toc.Used(4), (FileEntry{4, 20, 50, oldOffset - 28}));

    // 170 bytes: the 180-byte block wins over the 300-byte one; the old room is freed under a new
    // key and the record keeps its key.
    const Bytes mid = Pattern(170, 41);
    // The 100-byte block is too small, and 180 wastes less than 300. The block is taken whole and
    // not split, which is why the entry then has size 170 and capacity 180.
    ASSERT_TRUE(db.Rewrite(4, mid.data(), 170));
    ASSERT_TRUE(db.GetDataOffset(4, offset));
    EXPECT_EQ(offset, offsetOf3 + 28);
    toc = ParseToc(ReadBytes(path));
    EXPECT_EQ(*toc.Used(4), (FileEntry{4, 170, 180, offsetOf3}));
    EXPECT_NE(std::find(toc.freeBlocks.begin(), toc.freeBlocks.end(), FileEntry{next, 0, 50, oldOffset - 28}),
              toc.freeBlocks.end());

    // Larger than every free block: appended at the end of the file.
    const size_t end = ReadBytes(path).size();
    const Bytes big = Pattern(1000, 42);
    // The free rooms are now 100, 300 and 50 bytes, so a record of 1000 goes to the old end of the
    // file, with its data 28 bytes further on.
    ASSERT_TRUE(db.Rewrite(4, big.data(), 1000));
    ASSERT_TRUE(db.GetDataOffset(4, offset));
    EXPECT_EQ(offset, end + 28);
    Bytes back(1000);
    ASSERT_TRUE(db.Read(4, back.data(), 1000));
    EXPECT_EQ(back, big);
    // An unknown key is refused without marking the container as failed, unlike the foreign
    // headers tried further down.
    EXPECT_FALSE(db.Rewrite(77, big.data(), 10));
    EXPECT_TRUE(db.IsOk());
    db.Close();
    CheckStructure(ReadBytes(path));
}

// Among free blocks that fit a new record equally well, the first in the free table's order is
// reused: blocks in different buckets by bucket, two in one bucket (keys 203 apart) the one freed
// last first. The order they were freed in decides nothing else.
TEST(CKyDbTest, OfEquallyGoodFreeBlocksTheFirstInTableOrderIsReused) {
    TempDir dir;
    const std::string built = dir / "built.ff";
    // Records of 40 bytes; the blocks the table of contents left as it grew are far larger.
    const std::vector<uint32_t> keys = kypack::BuildContainer(built, std::vector<uint32_t>(300, 40));
    // Keys spent on freed tables are missing from this list, so the test first makes sure that 208
    // is a record. It shares a bucket with key 5, since 208 % 203 = 5.
    ASSERT_NE(std::find(keys.begin(), keys.end(), 208u), keys.end());
    const struct {
        const char* what;
        std::vector<uint32_t> freed;
        uint32_t reused;
    } cases[] = {
        {"two buckets, freed in key order", {10, 20}, 10},
        {"two buckets, freed against key order", {20, 10}, 10},
        {"one bucket, the larger key freed last", {5, 208}, 208},
        {"one bucket, the smaller key freed last", {208, 5}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir / "reuse.ff";
        // Each case starts from a new copy of the built file; blocks freed or filled by an earlier
        // case would change which one is chosen.
        WriteBytes(path, ReadBytes(built));
        CKyDb db;
        ASSERT_TRUE(db.Open(path.c_str()));
        uint32_t expected = 0;
        // The offset is fetched before the deletes, because a deleted key can no longer be looked
        // up.
        ASSERT_TRUE(db.GetDataOffset(c.reused, expected));
        for (uint32_t key : c.freed)
            ASSERT_TRUE(db.Delete(key));
        const Bytes data = Pattern(40, 7);
        // The new record gets a key of its own even when it takes an old room, so the offsets are
        // compared and not the keys.
        const uint32_t key = db.Add(data.data(), 40);
        uint32_t offset = 0;
        ASSERT_TRUE(db.GetDataOffset(key, offset));
        EXPECT_EQ(offset, expected);
        db.Close();
        // The other block stays free.
        const auto toc = ParseToc(ReadBytes(path));
        // Reusing a room also removes its free entry with the old key; the entry of the other room
        // must remain.
        for (uint32_t freed : c.freed) {
            const bool listed = std::any_of(toc.freeBlocks.begin(), toc.freeBlocks.end(),
                                            [&](const FileEntry& e) { return e.key == freed; });
            EXPECT_EQ(listed, freed != c.reused) << freed;
        }
    }
}

TEST(CKyDbTest, DeletionSurvivesReopening) {
    TempDir dir;
    const std::string path = dir / "delete.ff";
    kypack::BuildContainer(path, {10, 20, 30});
    {
        CKyDb db;
        ASSERT_TRUE(db.Open(path.c_str()));
        ASSERT_TRUE(db.Delete(2));
        // Deleting the same key twice is a plain refusal, as is deleting record 0: IsOk stays true
        // and the container can still be used.
        EXPECT_FALSE(db.Delete(2));
        EXPECT_FALSE(db.Exists(2));
        // Record 0 is the table of contents, never a record to delete.
        EXPECT_FALSE(db.Delete(0));
        EXPECT_TRUE(db.IsOk());
    }
    CKyDb db;
    ASSERT_TRUE(db.Open(path.c_str()));
    EXPECT_FALSE(db.Exists(2));
    EXPECT_EQ(db.GetCount(), 2);
    // The highest key is 3, so 4 comes next. Key 2 is not handed out again; the free block still
    // carries it.
    EXPECT_EQ(db.GetNextKey(), 4u);
    const auto toc = ParseToc(ReadBytes(path));
    ASSERT_EQ(toc.freeBlocks.size(), 1u);
    EXPECT_EQ(toc.freeBlocks[0].key, 2u);
    EXPECT_EQ(toc.freeBlocks[0].capacity, 20u);
    CheckStructure(ReadBytes(path));
}

// A container with records 1 and 3 and a free block where record 2 was.
struct BrokenCase {
    const char* name;
    // Gets a copy of the good file to spoil, and the parsed table of the undamaged file, whose
    // list offsets count from the start of the file.
    std::function<void(Bytes&, const kypack::FileToc&)> damage;
    // Compared in full with GetError, so the spelling counts: opening fails with KyDB, later
    // changes with KyDb.
    const char* error;
};

// Finds where a key's entry starts in the file: behind the 4-byte count and 16 bytes for each
// entry before it. Callers add 4, 8 or 12 to reach size, capacity or offset. An unknown key is
// reported but does not stop the test, and the 0 returned would then aim the damage at the file
// header.
size_t UsedEntryOffset(const kypack::FileToc& toc, uint32_t key) {
    for (size_t i = 0; i < toc.used.size(); ++i)
        if (toc.used[i].key == key) return toc.usedListOffset + 4 + 16 * i;
    ADD_FAILURE() << "no key " << key;
    return 0;
}

TEST(CKyDbTest, DamagedContainersAreRefusedAndLeftUnchanged) {
    using kypack::PutU32;
    const char* header = "KyDB: Error reading file header";
    const char* toc = "KyDB: Error reading TOC";
    // Several values probe 32-bit arithmetic: 0x10000000 entries of 16 bytes are 2^32 bytes, which
    // a 32-bit product turns into 0, and capacity 0xFFFFFFF0 plus a 28-byte header wraps to 12. In
    // the final case the lists need 4 + 3 * 16 + 4 + 16 = 72 bytes, more than the 20 that record 0
    // then claims.
    const std::vector<BrokenCase> cases = {
        {"empty file", [](Bytes& b, auto&) { b.clear(); }, header},
        {"cut inside the header", [](Bytes& b, auto&) { b.resize(20); }, header},
        {"no position", [](Bytes& b, auto&) { b.resize(24); }, header},
        {"wrong magic", [](Bytes& b, auto&) { b[3] = 'C'; }, "KyDB: Invalid file header"},
        {"magic runs on", [](Bytes& b, auto&) { b[4] = 'X'; }, "KyDB: Invalid file header"},
        {"version 8", [](Bytes& b, auto&) { PutU32(b, 8, 8); }, "KyDB: Invalid version"},
        {"position 0 in a longer file", [](Bytes& b, auto&) { PutU32(b, 24, 0); }, toc},
        {"position past the end",
         [](Bytes& b, auto&) { PutU32(b, 24, static_cast<uint32_t>(b.size()) + 10); }, toc},
        {"position inside the header", [](Bytes& b, auto&) { PutU32(b, 24, 12); }, toc},
        {"position off record 0", [](Bytes& b, auto& t) { PutU32(b, 24, t.position - 16); }, toc},
        {"file cut inside the lists", [](Bytes& b, auto& t) { b.resize(t.freeListOffset + 2); }, toc},
        {"used count beyond the file", [](Bytes& b, auto& t) { PutU32(b, t.usedListOffset, 0xFFFFFFFF); },
         toc},
        {"free count beyond the file", [](Bytes& b, auto& t) { PutU32(b, t.freeListOffset, 0x10000000); },
         toc},
        {"record past the end",
         [](Bytes& b, auto& t) { PutU32(b, UsedEntryOffset(t, 1) + 12, static_cast<uint32_t>(b.size())); },
         toc},
        {"capacity past the end", [](Bytes& b, auto& t) { PutU32(b, UsedEntryOffset(t, 3) + 8, 0xFFFFFFF0); },
         toc},
        {"last room one byte past the end",
         [](Bytes& b, auto& t) {
             // The room of the block that lies last in the file, record or free, grows by one
             // byte more than the file holds.
             size_t at = 0, last = 0;
             // Looks through both lists for the block with the highest offset and remembers where
             // its entry lies in the file, so that the capacity in that entry can be changed.
             for (const auto* list : {&t.used, &t.freeBlocks})
                 for (size_t i = 0; i < list->size(); ++i)
                     if ((*list)[i].offset >= last) {
                         last = (*list)[i].offset;
                         at = (list == &t.used ? t.usedListOffset : t.freeListOffset) + 4 + 16 * i;
                     }
             // Offset + 28 + capacity now equals the file size plus 1. If the last block starts at
             // 1166 in a file of 1224 bytes, this writes a capacity of 31 where 30 would just fit.
             PutU32(b, at + 8, static_cast<uint32_t>(b.size() + 1 - last - 28));
         },
         toc},
        {"size above capacity", [](Bytes& b, auto& t) { PutU32(b, UsedEntryOffset(t, 1) + 4, 11); }, toc},
        {"record inside the file header", [](Bytes& b, auto& t) { PutU32(b, UsedEntryOffset(t, 1) + 12, 4); },
         toc},
        {"overlapping records",
         [](Bytes& b, auto& t) { PutU32(b, UsedEntryOffset(t, 3) + 12, t.Used(1)->offset + 10); }, toc},
        {"free block over a record",
         [](Bytes& b, auto& t) { PutU32(b, t.freeListOffset + 4 + 12, t.Used(3)->offset); }, toc},
        {"key listed twice", [](Bytes& b, auto& t) { PutU32(b, UsedEntryOffset(t, 3), 1); }, toc},
        {"key used and free", [](Bytes& b, auto& t) { PutU32(b, t.freeListOffset + 4, 3); }, toc},
        {"key at the failure value", [](Bytes& b, auto& t) { PutU32(b, UsedEntryOffset(t, 3), 0x7FFFFFFF); },
         toc},
        {"largest key", [](Bytes& b, auto& t) { PutU32(b, UsedEntryOffset(t, 3), 0xFFFFFFFF); }, toc},
        {"no record 0", [](Bytes& b, auto& t) { PutU32(b, UsedEntryOffset(t, 0), 9); }, toc},
        {"lists longer than record 0", [](Bytes& b, auto& t) { PutU32(b, UsedEntryOffset(t, 0) + 4, 20); },
         toc},
    };
    TempDir dir;
    const std::string path = dir / "broken.ff";
    kypack::BuildContainer(path, {10, 20, 30}, {2});
    const Bytes good = ReadBytes(path);
    // One parse serves all cases, since each of them spoils its own copy of the good bytes.
    const auto goodToc = ParseToc(good);
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bad = good;
        c.damage(bad, goodToc);
        WriteBytes(path, bad);
        CKyDb db;
        EXPECT_FALSE(db.Open(path.c_str()));
        EXPECT_FALSE(db.IsOk());
        EXPECT_EQ(db.GetError(), c.error);
        // After a failed Open the changes must be refused as well, and neither they nor Open may
        // write to the damaged file.
        const Bytes data = Pattern(5, 5);
        EXPECT_EQ(db.Add(data.data(), 5), 0u);
        EXPECT_FALSE(db.Delete(1));
        EXPECT_EQ(ReadBytes(path), bad);
    }

    // An empty container followed by one more byte.
    ASSERT_TRUE(CKyDb::Create(path.c_str()));
    // Position 0 is accepted only if the file ends with its header: 28 bytes open, 29 do not.
    Bytes longer = ReadBytes(path);
    longer.push_back(0);
    WriteBytes(path, longer);
    CKyDb db;
    EXPECT_FALSE(db.Open(path.c_str()));
    EXPECT_EQ(db.GetError(), toc);

    EXPECT_FALSE(db.Open((dir / "missing.ff").c_str()));
    EXPECT_EQ(db.GetError(), "KyDB: Error opening file");
    // On POSIX systems a folder can be opened for reading, so a successful open call alone does
    // not show that the path is a regular file.
    EXPECT_FALSE(db.Open(dir.Path().c_str()));
    EXPECT_EQ(db.GetError(), "KyDB: Error opening file");
    // A FIFO is no container either, and opening it must not wait for a writer.
    ASSERT_EQ(mkfifo((dir / "pipe.ff").c_str(), 0600), 0);
    EXPECT_FALSE(db.Open((dir / "pipe.ff").c_str()));
    EXPECT_EQ(db.GetError(), "KyDB: Error opening file");
    EXPECT_FALSE(CKyDb::Create((dir / "pipe.ff").c_str()));
}

// Corrupts the header magic of a record behind the container's back.
void SpoilHeader(const std::string& path, uint32_t dataOffset) {
    Bytes b = ReadBytes(path);
    // The offset passed in is that of the data, so 28 bytes back lies the first letter of the
    // block's tag. The file's length and its table of contents stay as they were.
    b[dataOffset - 28] = 'X';
    WriteBytes(path, b);
}

TEST(CKyDbTest, AnErrorSticksUntilTheContainerIsOpenedAgain) {
    struct Case {
        const char* name;
        // Makes the container fail and returns what the failing call returned, which has to be
        // false.
        std::function<bool(CKyDb&, const std::string&)> provoke;
        const char* error;
    };
    const Bytes data = Pattern(10, 9);
    // The lambdas refer to data and do not copy it, so it must be declared first and outlive the
    // list.
    const std::vector<Case> cases = {
        {"rewrite in place over a foreign header",
         [&](CKyDb& db, const std::string& path) {
             uint32_t offset = 0;
             db.GetDataOffset(1, offset);
             SpoilHeader(path, offset);
             return db.Rewrite(1, data.data(), 5);
         },
         "KyDb: Error invalid record"},
        {"delete over a foreign header",
         [&](CKyDb& db, const std::string& path) {
             uint32_t offset = 0;
             db.GetDataOffset(1, offset);
             SpoilHeader(path, offset);
             return db.Delete(1);
         },
         "KyDb: Error invalid record"},
        {"another reader holds the file",
         [&](CKyDb& db, const std::string& path) {
             // A second reader is enough to stop the switch to read-write that Add needs. It goes
             // away when the lambda returns, so the container can write once it is opened again
             // below.
             CKyDb other;
             EXPECT_TRUE(other.Open(path.c_str()));
             return db.Add(data.data(), 10) != 0;
         },
         "KyDb: Error opening in read-write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir / "sticky.ff";
        kypack::BuildContainer(path, {10, 20, 30});
        CKyDb db;
        ASSERT_TRUE(db.Open(path.c_str()));
        EXPECT_FALSE(c.provoke(db, path));
        EXPECT_FALSE(db.IsOk());
        EXPECT_EQ(db.GetError(), c.error);
        // Every change and read now fails, also on the records that are fine.
        Bytes buffer(30);
        // Read after the failure, so it includes the spoiled byte; the later comparison then shows
        // only what the refused calls might have written.
        const Bytes saved = ReadBytes(path);
        EXPECT_FALSE(db.Read(3, buffer.data(), 30));
        EXPECT_EQ(db.Add(data.data(), 10), 0u);
        EXPECT_FALSE(db.Rewrite(3, data.data(), 10));
        EXPECT_FALSE(db.Delete(3));
        EXPECT_EQ(db.GetError(), c.error);
        EXPECT_EQ(ReadBytes(path), saved);
        // The tables still answer.
        EXPECT_TRUE(db.Exists(3));

        // Opening again clears the error. It succeeds although record 1 may still have its spoiled
        // tag, so that tag matters when the record is changed and not at opening.
        ASSERT_TRUE(db.Open(path.c_str()));
        EXPECT_TRUE(db.Read(3, buffer.data(), 30));
        EXPECT_EQ(buffer, Pattern(30, 3));
        // The next key is still 4 after records 1 to 3: the failed attempt has not used one up.
        EXPECT_EQ(db.Add(data.data(), 10), 4u);
    }
}

TEST(CKyDbTest, OneWriterOrManyReaders) {
    TempDir dir;
    const std::string path = dir / "share.ff";
    kypack::BuildContainer(path, {10});
    CKyDb first, second;
    ASSERT_TRUE(first.Open(path.c_str()));
    ASSERT_TRUE(second.Open(path.c_str()));
    // The second reader has to let go first, because Add can switch to writing only if nobody else
    // has the file open.
    second.Close();
    const Bytes data = Pattern(4, 4);
    ASSERT_EQ(first.Add(data.data(), 4), 2u);
    // Open for writing: nobody else may open it, and Create may not replace it.
    EXPECT_FALSE(second.Open(path.c_str()));
    EXPECT_EQ(second.GetError(), "KyDB: Error opening file");
    EXPECT_FALSE(CKyDb::Create(path.c_str()));
    // Records 0, 1 and 2 are still listed, so the refused Create did not empty the file before it
    // found it in use.
    EXPECT_EQ(ParseToc(ReadBytes(path)).used.size(), 3u);
    first.Close();
    EXPECT_TRUE(second.Open(path.c_str()));
}

// Long random runs of add, rewrite and delete, with the container closed and opened again now and
// then, against a model of what every record holds.
TEST(CKyDbTest, RandomChangesSurviveReopeningAgainstAModel) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        TempDir dir;
        const std::string path = dir / "model.ff";
        ASSERT_TRUE(CKyDb::Create(path.c_str()));
        std::mt19937 rng(seed);
        std::map<uint32_t, Bytes> model;
        uint32_t lastKey = 0;
        CKyDb db;
        ASSERT_TRUE(db.Open(path.c_str()));
        // On average 5 draws in 100 give a size up to 8999, 10 give an empty record and 85 a size
        // up to 699. Rewrites thus sometimes fit the old room and sometimes outgrow it.
        auto size = [&] {
            const uint32_t r = rng() % 100;
            return r < 5 ? rng() % 9000 : r < 15 ? 0u : rng() % 700;
        };
        // The model must not be empty, or the modulo would divide by zero; the loop below always
        // adds when it is.
        auto pick = [&] {
            auto it = model.begin();
            std::advance(it, rng() % model.size());
            return it->first;
        };
        // GetCount leaves record 0 out and so must equal the model's size. A failed assertion in
        // here ends only this lambda.
        auto verify = [&] {
            EXPECT_EQ(db.GetCount(), static_cast<int32_t>(model.size()));
            for (const auto& [key, bytes] : model) {
                Bytes back(bytes.size());
                ASSERT_TRUE(db.Read(key, back.data(), static_cast<uint32_t>(back.size()))) << key;
                ASSERT_EQ(back, bytes) << key;
            }
        };
        for (int step = 0; step < 1200; ++step) {
            // Of 100 steps about 40 add, 30 rewrite, 22 delete and 8 reopen and check. Adds
            // outnumber deletes, so the container tends to grow over the 1200 steps.
            const uint32_t op = rng() % 100;
            if (op < 40 || model.empty()) {
                Bytes data = Pattern(size(), rng());
                const uint32_t key = db.Add(data.data(), static_cast<uint32_t>(data.size()));
                // Keys must rise from one add to the next, also across deletes and reopening. They
                // need not be consecutive, as freed rooms take keys too.
                ASSERT_GT(key, lastKey);
                ASSERT_LT(key, CKyDb::kFailedKey);
                lastKey = key;
                model[key] = std::move(data);
            } else if (op < 70) {
                const uint32_t key = pick();
                Bytes data = Pattern(size(), rng());
                ASSERT_TRUE(db.Rewrite(key, data.data(), static_cast<uint32_t>(data.size())));
                model[key] = std::move(data);
            } else if (op < 92) {
                const uint32_t key = pick();
                ASSERT_TRUE(db.Delete(key));
                model.erase(key);
            } else {
                db.Close();
                ASSERT_TRUE(db.Open(path.c_str())) << db.GetError().c_str();
                verify();
                CheckStructure(ReadBytes(path));
            }
            ASSERT_TRUE(db.IsOk()) << db.GetError().c_str();
        }
        // Checks what was changed since the last reopening in the loop.
        db.Close();
        ASSERT_TRUE(db.Open(path.c_str()));
        verify();
        CheckStructure(ReadBytes(path));
    }
}

// Write, read back and compare; then write what was read into a new container the same way and
// compare the files byte for byte.
TEST(CKyDbTest, RoundTripGivesTheSameBytes) {
    TempDir dir;
    const std::string first = dir / "first.ff";
    // Record 1 is empty, so the table of contents follows its bare header at offset 56 and the
    // other records are appended behind it.
    const std::vector<uint32_t> sizes = {0, 1, 5000, 77, 1024, 3};
    kypack::BuildContainer(first, sizes);

    CKyDb db;
    ASSERT_TRUE(db.Open(first.c_str()));
    std::vector<Bytes> records;
    // Six records and record 0 stay far below the 63 entries at which the table moves, so the keys
    // run from 1 to 6 without a gap.
    for (uint32_t key = 1; key <= sizes.size(); ++key) {
        uint32_t size = 0;
        ASSERT_TRUE(db.GetSize(key, size));
        Bytes data(size);
        ASSERT_TRUE(db.Read(key, data.data(), size));
        EXPECT_EQ(data, Pattern(sizes[key - 1], key));
        records.push_back(std::move(data));
    }
    db.Close();

    const std::string second = dir / "second.ff";
    ASSERT_TRUE(CKyDb::Create(second.c_str()));
    ASSERT_TRUE(db.Open(second.c_str()));
    // The records must go in by the same order as before, since the place of the table and of each
    // record depends on it.
    for (const Bytes& r : records)
        ASSERT_NE(db.Add(r.data(), static_cast<uint32_t>(r.size())), 0u);
    db.Close();
    EXPECT_EQ(ReadBytes(second), ReadBytes(first));
}

} // namespace
