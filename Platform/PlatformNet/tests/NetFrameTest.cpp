/*
 * Checks the frame and listing code on bytes in memory, without sockets. Frames from the fixture
 * are fed to an assembler in chosen pieces, and what its callback receives is compared with what
 * went in. The other tests cover header limits, listing datagrams, host and port texts, and the
 * pool that counts the bytes of frames still held. Limits are mostly tested in pairs, with the
 * last accepted value beside the first refused one.
 */
#include "NetFixture.h"

#include "PlatformNet/KyNetFrame.h"
#include "PlatformNet/KyNetListing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace kynettest;

TEST(NetFrameTest, HeaderBoundsAndMarker) {
    struct Case {
        std::vector<std::uint8_t> header;
        bool ok;
    };
    // Sizes from 44 to 0x80000 pass for kinds 0 and 1. Each refused row breaks a single rule: the
    // size is out of range, the kind is unknown, byte 3 is not zero, or the 0xFF marker is
    // damaged.
    const Case cases[] = {
        {Header(0, 44), true},
        {Header(0, 0x80000), true},
        {Header(1, 44), true},
        {Header(0, 43), false},
        {Header(0, 0), false},
        {Header(0, 0x80001), false},
        {Header(0, 0xFFFFFFFF), false},
        {Header(2, 44), false},
        {{0xFF, 0xFF, 0, 1, 44, 0, 0, 0}, false},
        {{0xFE, 0xFF, 0, 0, 44, 0, 0, 0}, false},
    };
    for (const auto& c : cases) {
        ky::KyNetFrameKind kind;
        std::uint32_t size = 0;
        EXPECT_EQ(ky::KyNetReadFrameHeader(c.header.data(), kind, size), c.ok)
            << int(c.header[2]) << " " << int(c.header[3]) << " size " << (c.header[4] | c.header[5] << 8);
    }
    auto f = MakeFrame(60, 7);
    EXPECT_TRUE(ky::KyNetIsDataFrame(f.data(), f.size()));
    EXPECT_FALSE(ky::KyNetIsDataFrame(f.data(), f.size() - 1)); // size field differs from the length
    // A keep-alive has a valid header, yet must not pass for data.
    auto k = ky::KyNetMakeKeepAlive();
    EXPECT_FALSE(ky::KyNetIsDataFrame(k.data(), k.size()));
}

// However the stream is cut, the same frames come out, keep-alives marked as such.
TEST(NetFrameTest, AssemblerReassemblesAnySplit) {
    // The smallest and largest frames are both here, and the keep-alive sits between data frames,
    // so losing or misplacing it would change the comparison below.
    std::vector<std::vector<std::uint8_t>> sent = {MakeFrame(44, 1), MakeFrame(1000, 2),
                                                   ky::KyNetMakeKeepAlive(), MakeFrame(0x80000, 3),
                                                   MakeFrame(45, 4)};
    std::vector<std::uint8_t> stream;
    for (const auto& f : sent)
        stream.insert(stream.end(), f.begin(), f.end());
    // Chunks of 1, 3 and 7 bytes cut inside the 8-byte header; 4096 puts several frames in one
    // piece and splits the largest over many; the last size feeds everything at once.
    for (std::size_t chunk :
         {std::size_t(1), std::size_t(3), std::size_t(7), std::size_t(4096), stream.size()}) {
        ky::KyNetFrameAssembler a;
        std::vector<std::vector<std::uint8_t>> got;
        std::vector<ky::KyNetFrameKind> kinds;
        for (std::size_t at = 0; at < stream.size(); at += chunk) {
            std::size_t n = std::min(chunk, stream.size() - at);
            ASSERT_TRUE(a.Feed(stream.data() + at, n, [&](ky::KyNetFrameKind k, ky::KyNetFrameBuffer&& f) {
                kinds.push_back(k);
                got.push_back(f.ToVector());
            }));
        }
        EXPECT_EQ(got, sent) << "chunk " << chunk;
        ASSERT_EQ(kinds.size(), 5u);
        EXPECT_EQ(kinds[2], ky::KyNetFrameKind::KeepAlive);
        EXPECT_EQ(kinds[3], ky::KyNetFrameKind::Data);
    }
}

// A bad header stops the stream at once: nothing after it is taken, not even a good frame.
TEST(NetFrameTest, AssemblerStopsAtBadHeader) {
    // One below the minimum, one above the maximum, and the largest 32-bit value, which would
    // overflow careless size arithmetic.
    for (std::uint32_t size : {43u, 0x80001u, 0xFFFFFFFFu}) {
        auto good = MakeFrame(50, 1);
        std::vector<std::uint8_t> stream = good;
        auto bad = Header(0, size);
        stream.insert(stream.end(), bad.begin(), bad.end());
        stream.insert(stream.end(), good.begin(), good.end());
        ky::KyNetFrameAssembler a;
        int frames = 0;
        // The frame before the bad header is still delivered although Feed returns false, so the
        // count is 1, not 0.
        EXPECT_FALSE(a.Feed(stream.data(), stream.size(),
                            [&](ky::KyNetFrameKind, ky::KyNetFrameBuffer&&) { ++frames; }));
        EXPECT_EQ(frames, 1) << size;
        EXPECT_TRUE(a.Failed());
        // The failure is lasting: a fresh call with a good frame is refused as well.
        EXPECT_FALSE(
            a.Feed(good.data(), good.size(), [&](ky::KyNetFrameKind, ky::KyNetFrameBuffer&&) { ++frames; }));
        EXPECT_EQ(frames, 1);
    }
}

TEST(NetFrameTest, ListingDatagrams) {
    std::vector<std::uint8_t> payload = {1, 2, 3};
    auto q = ky::KyNetMakeListingDatagram(ky::KyNetListingKind::Request, payload);
    auto r = ky::KyNetMakeListingDatagram(ky::KyNetListingKind::Reply, payload);
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(ky::KyNetParseListingDatagram(ky::KyNetListingKind::Request, q.data(), q.size(), out));
    EXPECT_EQ(out, payload);
    ASSERT_TRUE(ky::KyNetParseListingDatagram(ky::KyNetListingKind::Reply, r.data(), r.size(), out));
    EXPECT_EQ(out, payload);
    // The kind is part of the datagram, so a request does not parse as a reply.
    EXPECT_FALSE(ky::KyNetParseListingDatagram(ky::KyNetListingKind::Reply, q.data(), q.size(), out));
    auto wrongVersion = r;
    // Only byte 4 differs from the valid reply, so the refusal can come from nothing else.
    wrongVersion[4] = 2;
    EXPECT_FALSE(ky::KyNetParseListingDatagram(ky::KyNetListingKind::Reply, wrongVersion.data(),
                                               wrongVersion.size(), out));
    // Four bytes end before the byte changed above, so this covers a datagram cut off inside its
    // header.
    EXPECT_FALSE(ky::KyNetParseListingDatagram(ky::KyNetListingKind::Reply, r.data(), 4, out));
    std::vector<std::uint8_t> longest(ky::kKyNetListingMaxPayload, 9);
    auto big = ky::KyNetMakeListingDatagram(ky::KyNetListingKind::Reply, longest);
    ASSERT_FALSE(big.empty());
    EXPECT_TRUE(ky::KyNetParseListingDatagram(ky::KyNetListingKind::Reply, big.data(), big.size(), out));
    // One byte past the longest payload is refused when parsing, and below when building, where
    // the result is an empty vector.
    big.push_back(0);
    EXPECT_FALSE(ky::KyNetParseListingDatagram(ky::KyNetListingKind::Reply, big.data(), big.size(), out));
    longest.push_back(0);
    EXPECT_TRUE(ky::KyNetMakeListingDatagram(ky::KyNetListingKind::Reply, longest).empty());
}

TEST(NetFrameTest, HostPortParsing) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        std::uint16_t port;
    };
    // A text without a port gets the default, 555. Brackets separate an IPv6 address from its
    // port; a bare "::1" has several colons and is taken whole as the host. Port 0 is refused, as
    // are 65536, signs, trailing letters and an unclosed bracket.
    const Case cases[] = {
        {"127.0.0.1", true, "127.0.0.1", 555},
        {"127.0.0.1:2000", true, "127.0.0.1", 2000},
        {"localhost:65535", true, "localhost", 65535},
        {"[::1]:80", true, "::1", 80},
        {"[::1]", true, "::1", 555},
        {"::1", true, "::1", 555},
        {"", false, "", 0},
        {":80", false, "", 0},
        {"host:", false, "", 0},
        {"host:0", false, "", 0},
        {"host:65536", false, "", 0},
        {"host:12x", false, "", 0},
        {"host:-1", false, "", 0},
        {"[::1", false, "", 0},
        {"[::1]x", false, "", 0},
    };
    for (const auto& c : cases) {
        std::string host = "unchanged";
        std::uint16_t port = 1;
        EXPECT_EQ(ky::KyNetParseHostPort(c.text, 555, host, port), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(host, c.host) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        } else {
            // A failed parse must leave the caller's host as it was.
            EXPECT_EQ(host, "unchanged") << c.text;
        }
    }
}

// A frame's storage follows the bytes that came, not the size its header claims; it comes out whole.
TEST(NetFrameTest, AssemblerStorageGrowsWithTheBytes) {
    const auto big = MakeFrame(0x80000, 5);
    ky::KyNetFrameAssembler a;
    std::vector<std::vector<std::uint8_t>> got;
    auto keep = [&](ky::KyNetFrameKind, ky::KyNetFrameBuffer&& f) { got.push_back(f.ToVector()); };
    std::size_t at = 0;
    // Each value is a running total of bytes fed, not a chunk size: the second step feeds 100000 -
    // 108 = 99892 bytes.
    for (std::size_t upTo : {std::size_t(108), std::size_t(100000), std::size_t(300000), big.size()}) {
        ASSERT_TRUE(a.Feed(big.data() + at, upTo - at, keep));
        at = upTo;
        // The last step completes the frame and hands it out, so the assembler no longer holds
        // storage to measure.
        if (upTo == big.size()) break;
        EXPECT_GE(a.Committed(), upTo);
        // Storage may be at most twice the bytes received, with a floor of 16 KiB: 16384 after 108
        // bytes, 200000 after 100000. Reserving the claimed 524288 at the start would fail here.
        EXPECT_LE(a.Committed(), std::max<std::size_t>(2 * upTo, 16 * 1024)) << upTo;
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], big);
    EXPECT_EQ(a.Committed(), 0u);
}

// A frame above the limit stops the assembler, marked as too large; up to the limit is fine.
TEST(NetFrameTest, AssemblerRefusesFramesAboveItsLimit) {
    ky::KyNetFrameAssembler a;
    a.SetFrameLimit(1024);
    int frames = 0;
    auto count = [&](ky::KyNetFrameKind, ky::KyNetFrameBuffer&&) { ++frames; };
    // 1025 is valid under the general maximum and exceeds only this assembler's limit, which is
    // why the fault is TooLarge and not BadHeader.
    const auto fits = MakeFrame(1024, 1), over = MakeFrame(1025, 2);
    EXPECT_TRUE(a.Feed(fits.data(), fits.size(), count));
    EXPECT_FALSE(a.Feed(over.data(), over.size(), count));
    EXPECT_EQ(a.Fault(), ky::KyNetFrameFault::TooLarge);
    // Even a frame within the limit is refused once the assembler has stopped.
    EXPECT_FALSE(a.Feed(fits.data(), fits.size(), count));
    EXPECT_EQ(frames, 1);
    ky::KyNetFrameAssembler bad;
    const auto header = Header(0, 43);
    EXPECT_FALSE(bad.Feed(header.data(), header.size(), count));
    EXPECT_EQ(bad.Fault(), ky::KyNetFrameFault::BadHeader);
}

// The frames a pool lends count until they go; past the bound the pool says stop, and the first
// frame freed below it tells, once.
TEST(NetFrameTest, PoolHoldsFramesAgainstItsBoundAndTellsWhenDrained) {
    int drained = 0;
    auto pool = std::make_shared<ky::KyNetFramePool>(1000, [&] { ++drained; });
    ky::KyNetFrameAssembler a(pool);
    std::vector<ky::KyNetFrameBuffer> held;
    std::vector<std::uint8_t> stream;
    for (std::uint32_t i = 0; i < 3; ++i) {
        const auto f = MakeFrame(400, i);
        stream.insert(stream.end(), f.begin(), f.end());
    }
    // Two frames of 400 bytes stay below the bound of 1000, so the pool does not ask to stop yet.
    ASSERT_TRUE(a.Feed(stream.data(), 800,
                       [&](ky::KyNetFrameKind, ky::KyNetFrameBuffer&& f) { held.push_back(std::move(f)); }));
    EXPECT_FALSE(pool->StopIfFull());
    // The third frame is still accepted and brings the total to at least 1200: the bound does not
    // refuse frames, it only makes StopIfFull return true.
    ASSERT_TRUE(a.Feed(stream.data() + 800, 400,
                       [&](ky::KyNetFrameKind, ky::KyNetFrameBuffer&& f) { held.push_back(std::move(f)); }));
    ASSERT_EQ(held.size(), 3u);
    EXPECT_GE(pool->Held(), 1200u);
    EXPECT_TRUE(pool->StopIfFull());
    // Freeing one frame leaves about 800 bytes, below the bound, so the callback runs. The next
    // one drops to about 400 but crosses nothing, so the count stays at 1.
    held.pop_back();
    EXPECT_EQ(drained, 1);
    held.pop_back();
    EXPECT_EQ(drained, 1);
    // The remaining frame must keep its contents while its neighbours' storage goes back to the
    // pool.
    EXPECT_EQ(FrameSeq(held[0].ToVector()), 0u);
    held.clear();
    EXPECT_EQ(pool->Held(), 0u);
}
