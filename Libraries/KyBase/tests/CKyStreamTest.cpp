#include "KyBase/CKyStream.h"
#include "KyBase/KyHeap.h"
#include "KyHeapLimit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> Pattern(size_t n, uint8_t seed = 1) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}

// Writes `n` bytes in one call and returns the result.
bool WriteBytes(CStreamBits& s, size_t n) {
    std::vector<uint8_t> bytes = Pattern(n);
    return s.Stream(bytes.data(), static_cast<int32_t>(n));
}

} // namespace

TEST(CStreamBits, RefusesNullBufferAndLengthsBelowOneInEveryForm) {
    uint8_t fixed[8] = {};
    const uint8_t source[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    CStreamBits growable;
    CStreamBits writer(fixed, 8);
    CStreamBits reader(source, 8, false);
    for (CStreamBits* s : {&growable, &writer, &reader}) {
        uint8_t b = 0xAA;
        EXPECT_FALSE(s->Stream(nullptr, 4));
        EXPECT_FALSE(s->Stream(&b, 0));
        EXPECT_FALSE(s->Stream(&b, -3));
        EXPECT_EQ(s->GetPosition(), 0);
        EXPECT_EQ(b, 0xAA);
    }
    EXPECT_EQ(growable.GetCapacity(), 0);
    EXPECT_EQ(growable.GetData(), nullptr);
}

TEST(CStreamBits, GrowableStreamGrowsToTheSmallestStepStrictlyAboveTheRequiredSize) {
    struct Case {
        size_t required;
        int32_t capacity; // 0: the write fails
    };
    const Case cases[] = {
        {1, 1024},        {10, 1024},       {1023, 1024},     {1024, 4096},      {4095, 4096},
        {4096, 16384},    {16383, 16384},   {16384, 65536},   {65535, 65536},    {65536, 131072},
        {131072, 262144}, {262143, 262144}, {262144, 524288}, {524288, 1048576}, {1048575, 1048576},
        {1048576, 0},     {2000000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.required);
        CStreamBits s;
        EXPECT_EQ(WriteBytes(s, c.required), c.capacity != 0);
        EXPECT_EQ(s.GetCapacity(), c.capacity);
        EXPECT_EQ(s.GetPosition(), c.capacity ? static_cast<int32_t>(c.required) : 0);
    }
}

TEST(CStreamBits, GrowthByStepsKeepsTheWrittenBytes) {
    CStreamBits s;
    ASSERT_TRUE(WriteBytes(s, 10));
    EXPECT_EQ(s.GetCapacity(), 1024);
    std::vector<uint8_t> filler = Pattern(1013, 11);
    ASSERT_TRUE(s.Stream(filler.data(), 1013)); // position 1023
    EXPECT_EQ(s.GetCapacity(), 1024);
    // A block that is exactly full grows only with the next byte; a fresh stream whose first write
    // needs 1024 bytes gets 4096 at once (see the table above).
    uint8_t one = 0x5A;
    ASSERT_TRUE(s.Stream(&one, 1));
    EXPECT_EQ(s.GetCapacity(), 1024);
    uint8_t two = 0xA5;
    ASSERT_TRUE(s.Stream(&two, 1));
    EXPECT_EQ(s.GetCapacity(), 4096);
    EXPECT_EQ(s.GetSize(), 1025);

    std::vector<uint8_t> expected = Pattern(10);
    expected.insert(expected.end(), filler.begin(), filler.end());
    expected.push_back(0x5A);
    expected.push_back(0xA5);
    ASSERT_EQ(std::memcmp(s.GetData(), expected.data(), expected.size()), 0);
}

TEST(CStreamBits, GrowableStreamHoldsAtMostOneMebibyte) {
    // Grown to 512 KiB: a write whose required size is exactly 1 MiB has no step above it.
    CStreamBits half;
    ASSERT_TRUE(WriteBytes(half, 300000));
    ASSERT_EQ(half.GetCapacity(), 524288);
    std::vector<uint8_t> before(half.GetData(), half.GetData() + 300000);
    EXPECT_FALSE(WriteBytes(half, 1048576 - 300000));
    EXPECT_EQ(half.GetCapacity(), 524288);
    EXPECT_EQ(half.GetPosition(), 300000);
    EXPECT_EQ(std::memcmp(half.GetData(), before.data(), before.size()), 0);

    // Grown to 1 MiB: fills up to exactly 1 MiB, then refuses the next byte.
    CStreamBits full;
    ASSERT_TRUE(WriteBytes(full, 600000));
    ASSERT_EQ(full.GetCapacity(), 1048576);
    EXPECT_TRUE(WriteBytes(full, 1048576 - 600000));
    EXPECT_EQ(full.GetPosition(), 1048576);
    uint8_t one = 1;
    EXPECT_FALSE(full.Stream(&one, 1));
    EXPECT_EQ(full.GetPosition(), 1048576);
    EXPECT_EQ(full.GetSize(), 1048576);
}

TEST(CStreamBits, ARefusedGrowthFailsAndKeepsTheStream) {
    CStreamBits s;
    ASSERT_TRUE(WriteBytes(s, 10));
    uint8_t* block = s.GetData();
    {
        kytest::ScopedHeapLimit limit(2000); // 1024 bytes are granted, 4096 are not
        EXPECT_FALSE(WriteBytes(s, 2000));
        EXPECT_TRUE(WriteBytes(s, 1000)); // still room in the block it has
    }
    EXPECT_EQ(s.GetCapacity(), 1024);
    EXPECT_EQ(s.GetPosition(), 1010);
    EXPECT_EQ(s.GetData(), block);
    EXPECT_EQ(std::memcmp(s.GetData(), Pattern(10).data(), 10), 0);

    CStreamBits fresh; // the first block refused: nothing written, nothing held
    {
        kytest::ScopedHeapLimit limit(100);
        EXPECT_FALSE(WriteBytes(fresh, 1));
    }
    EXPECT_EQ(fresh.GetCapacity(), 0);
    EXPECT_EQ(fresh.GetPosition(), 0);
    EXPECT_EQ(fresh.GetData(), nullptr);
}

TEST(CStreamBits, FixedWriteStreamTakesExactlyItsBufferAndNeverGrows) {
    uint8_t buffer[16];
    std::memset(buffer, 0xEE, sizeof buffer);
    CStreamBits s(buffer, 12);
    EXPECT_FALSE(s.IsReading());
    EXPECT_FALSE(s.IsGrowable());
    ASSERT_TRUE(WriteBytes(s, 5));
    EXPECT_EQ(s.GetSize(), 5);
    ASSERT_TRUE(WriteBytes(s, 7)); // exactly the remaining bytes
    uint8_t one = 0;
    EXPECT_FALSE(s.Stream(&one, 1));
    EXPECT_FALSE(WriteBytes(s, 4));
    EXPECT_EQ(s.GetPosition(), 12);
    EXPECT_EQ(s.GetData(), buffer);
    EXPECT_EQ(buffer[12], 0xEE); // nothing written past the given size

    CStreamBits none(nullptr, 100); // no buffer: no room at all
    EXPECT_FALSE(WriteBytes(none, 1));
}

TEST(CStreamBits, ReadStreamReadsExactlyToTheEnd) {
    const std::vector<uint8_t> data = Pattern(300);
    CStreamBits s(data.data(), 300, false);
    EXPECT_TRUE(s.IsReading());
    EXPECT_EQ(s.GetSize(), 300); // the whole data from the start
    std::vector<uint8_t> out(300, 0);
    ASSERT_TRUE(s.Stream(out.data(), 1));
    ASSERT_TRUE(s.Stream(out.data() + 1, 299));
    EXPECT_EQ(out, data);
    uint8_t b = 0x77;
    EXPECT_FALSE(s.Stream(&b, 1));
    EXPECT_EQ(b, 0x77);
    EXPECT_EQ(s.GetPosition(), 300);
    EXPECT_EQ(s.GetSize(), 300);

    CStreamBits partial(data.data(), 10, false);
    uint8_t big[11] = {};
    EXPECT_FALSE(partial.Stream(big, 11)); // past the end: nothing moves
    EXPECT_EQ(partial.GetPosition(), 0);
    EXPECT_EQ(big[0], 0);

    CStreamBits empty(nullptr, 10, false);
    EXPECT_FALSE(empty.Stream(&b, 1));
}

namespace {

struct Record {
    int32_t number = 0;
    uint8_t flag = 0;
    char name[6] = {};
};

// One function for both directions, as every serialiser is written.
bool StreamRecord(CKyStream& s, Record& r) {
    return s.Stream(&r.number, 4) && s.Stream(&r.flag, 1) && s.Stream(r.name, 6);
}

} // namespace

TEST(CStreamBits, OneSerialiserWritesAndReadsBack) {
    Record in{-123456, 9, "hello"};
    CStreamBits out;
    ASSERT_TRUE(StreamRecord(out, in));
    ASSERT_EQ(out.GetSize(), 11);

    Record back;
    CStreamBits reader(out.GetData(), out.GetSize(), false);
    ASSERT_TRUE(StreamRecord(reader, back));
    EXPECT_EQ(back.number, in.number);
    EXPECT_EQ(back.flag, in.flag);
    EXPECT_STREQ(back.name, "hello");
    EXPECT_FALSE(StreamRecord(reader, back)); // nothing left
}

TEST(CStreamBits, OwnershipOfTheBlockFollowsTheFlag) {
    // An owned read block goes with the stream (the sanitizer reports a leak otherwise).
    auto* block = static_cast<uint8_t*>(KyHeapAlloc(32));
    std::memset(block, 3, 32);
    { CStreamBits owner(block, 32, true); }

    // A growable stream without ownership leaves the final block to the caller.
    uint8_t* taken = nullptr;
    {
        CStreamBits s(false);
        ASSERT_TRUE(WriteBytes(s, 2000));
        taken = s.GetData();
    }
    EXPECT_EQ(taken[0], Pattern(1)[0]);
    KyHeapFree(taken);
}
