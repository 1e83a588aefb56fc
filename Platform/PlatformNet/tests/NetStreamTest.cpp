#include "NetFixture.h"

#include "PlatformNet/KyNetStream.h"
#include "TestSupport/KyTestWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <regex>
#include <string>

using namespace kynettest;

namespace {

// A host listening on 127.0.0.1 and a client connected to it, each with its own layer.
struct StreamPair {
    // The recorders are declared first: they must outlive the layers whose callbacks use them.
    explicit StreamPair(ky::KyNetOptions hostOptions = {}, ky::KyNetOptions clientOptions = {})
        : hostIo(std::make_unique<ky::KyNetIo>(hostOptions)),
          clientIo(std::make_unique<ky::KyNetIo>(clientOptions)) {
        listener = hostIo->Listen("127.0.0.1", 0, host.Handlers(), &error);
    }
    bool Join() {
        if (!listener) return false;
        client = clientIo->Connect("127.0.0.1", listener->Port(), clientRec.Handlers(), 5000, &error);
        if (!client || !host.WaitConnections(1) || !clientRec.WaitConnections(1)) return false;
        hostSide = host.Connections()[0];
        return true;
    }
    Recorder host, clientRec;
    std::unique_ptr<ky::KyNetIo> hostIo, clientIo;
    std::unique_ptr<ky::KyNetListener> listener;
    ky::KyNetConnectionPtr client, hostSide;
    std::string error;
};

} // namespace

// Frames of every allowed size arrive intact and in order both ways; frames that are not whole data
// frames are refused without closing anything.
TEST(NetStreamTest, FramesBothWaysIntactAndOrdered) {
    StreamPair p;
    ASSERT_TRUE(p.Join()) << p.error;
    EXPECT_EQ(p.hostSide->PeerAddress().rfind("127.0.0.1:", 0), 0u);
    const std::uint32_t sizes[] = {44, 45, 1024, 65536, 0x80000, 44};
    for (std::uint32_t i = 0; i < 6; ++i) {
        ASSERT_TRUE(p.client->Send(MakeFrame(sizes[i], i)));
        ASSERT_TRUE(p.hostSide->Send(MakeFrame(sizes[5 - i], 100 + i)));
    }
    auto bad = MakeFrame(60, 9);
    bad.pop_back();
    EXPECT_FALSE(p.client->Send(bad));
    auto tooBig = MakeFrame(0x80000, 9);
    tooBig.push_back(0);
    tooBig[4] = 1;
    tooBig[6] = 8; // size field 0x80001, matching the length
    EXPECT_FALSE(p.client->Send(tooBig));
    EXPECT_FALSE(p.client->Send(ky::KyNetMakeKeepAlive()));
    EXPECT_FALSE(p.client->Send(std::vector<std::uint8_t>{}));

    ASSERT_TRUE(p.host.WaitFrames(p.hostSide->Id(), 6));
    ASSERT_TRUE(p.clientRec.WaitFrames(p.client->Id(), 6));
    auto atHost = p.host.Frames(p.hostSide->Id());
    auto atClient = p.clientRec.Frames(p.client->Id());
    for (std::uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(atHost[i], MakeFrame(sizes[i], i));
        EXPECT_EQ(atClient[i], MakeFrame(sizes[5 - i], 100 + i));
    }
    EXPECT_TRUE(p.client->IsOpen());
}

// A raw peer writes frames one byte at a time; the host gets them whole.
TEST(NetStreamTest, OneByteWritesAreReassembled) {
    Recorder rec;
    ky::KyNetIo io;
    auto listener = io.Listen("127.0.0.1", 0, rec.Handlers());
    ASSERT_TRUE(listener);
    RawPeer peer(listener->Port());
    ASSERT_TRUE(peer.Ok());
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t i = 0; i < 3; ++i) {
        auto f = MakeFrame(44 + 100 * i, i);
        bytes.insert(bytes.end(), f.begin(), f.end());
    }
    auto ka = ky::KyNetMakeKeepAlive();
    bytes.insert(bytes.begin(), ka.begin(), ka.end());
    ASSERT_TRUE(peer.WriteByteByByte(bytes));
    ASSERT_TRUE(rec.WaitConnections(1));
    auto id = rec.Connections()[0]->Id();
    ASSERT_TRUE(rec.WaitFrames(id, 3));
    auto frames = rec.Frames(id);
    ASSERT_EQ(frames.size(), 3u); // the keep-alive is not handed on
    for (std::uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(frames[i], MakeFrame(44 + 100 * i, i));
}

// A header out of bounds, or of an unknown marker, closes that connection only, after the frames
// before it were delivered.
TEST(NetStreamTest, BadHeaderClosesThatConnection) {
    Recorder rec;
    ky::KyNetIo io;
    auto listener = io.Listen("127.0.0.1", 0, rec.Handlers());
    ASSERT_TRUE(listener);
    RawPeer bystander(listener->Port());
    ASSERT_TRUE(bystander.Ok());
    ASSERT_TRUE(rec.WaitConnections(1));
    const std::vector<std::uint8_t> headers[] = {Header(0, 43), Header(0, 0x80001), Header(0, 0xFFFFFFFF),
                                                 Header(7, 100)};
    std::size_t n = 1;
    for (const auto& h : headers) {
        RawPeer peer(listener->Port());
        ASSERT_TRUE(peer.Ok());
        auto bytes = MakeFrame(50, 1);
        bytes.insert(bytes.end(), h.begin(), h.end());
        ASSERT_TRUE(peer.WriteAll(bytes));
        ASSERT_TRUE(rec.WaitConnections(++n));
        auto conn = rec.Connections().back();
        ASSERT_TRUE(rec.WaitClosed(conn->Id()));
        EXPECT_EQ(rec.Reason(conn->Id()), ky::KyNetCloseReason::BadFrame);
        EXPECT_EQ(rec.Frames(conn->Id()).size(), 1u);
        EXPECT_TRUE(peer.WaitEnd());
    }
    EXPECT_TRUE(rec.Connections()[0]->IsOpen());
    EXPECT_EQ(rec.EventsAfterClose(), 0);
}

// The end of each read's frames is told after them, and only after frames: a read that completes
// no data frame (a keep-alive, a part of a frame) tells nothing, and the frames before a bad or too
// large header are ended before the close. A receiver that wakes its reader at the end relies on it.
TEST(NetStreamTest, EachReadsFramesAreEndedBeforeAnythingElse) {
    struct Case {
        const char* name;
        bool byteByByte;
        std::vector<std::uint8_t> tail; // after the frames, in the same write
        bool closes;
        ky::KyNetCloseReason reason; // when it closes
    } const cases[] = {
        {"one write", false, ky::KyNetMakeKeepAlive(), false, ky::KyNetCloseReason::Local},
        {"byte by byte", true, ky::KyNetMakeKeepAlive(), false, ky::KyNetCloseReason::Local},
        {"bad header", false, Header(7, 100), true, ky::KyNetCloseReason::BadFrame},
        {"too large", false, Header(0, 2000), true, ky::KyNetCloseReason::FrameTooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // F a frame, E the end of a read's frames, C the close.
        std::mutex mutex;
        std::condition_variable changed;
        std::string events;
        auto note = [&](char e) {
            std::lock_guard<std::mutex> lock(mutex);
            events += e;
            changed.notify_all();
        };
        ky::KyNetHandlers h;
        h.frameLimit = 1024;
        h.onFrame = [&](const ky::KyNetConnectionPtr&, ky::KyNetFrameBuffer&&) { note('F'); };
        h.onFramesEnd = [&](const ky::KyNetConnectionPtr&) { note('E'); };
        h.onClose = [&](const ky::KyNetConnectionPtr&, ky::KyNetCloseReason r) {
            // Else the peer or the layer may end first.
            if (c.closes) {
                EXPECT_EQ(r, c.reason);
            }
            note('C');
        };
        ky::KyNetIo io;
        auto listener = io.Listen("127.0.0.1", 0, h);
        ASSERT_TRUE(listener);
        RawPeer peer(listener->Port());
        ASSERT_TRUE(peer.Ok());
        std::vector<std::uint8_t> bytes = ky::KyNetMakeKeepAlive();
        for (std::uint32_t i = 0; i < 3; ++i) {
            const auto f = MakeFrame(44 + 300 * i, i);
            bytes.insert(bytes.end(), f.begin(), f.end());
        }
        bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
        ASSERT_TRUE(c.byteByByte ? peer.WriteByteByByte(bytes) : peer.WriteAll(bytes));
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, kytest::kEventBound, [&] {
            return c.closes ? events.find('C') != std::string::npos
                            : std::count(events.begin(), events.end(), 'F') == 3 && events.back() == 'E';
        })) << events;
        EXPECT_TRUE(std::regex_match(events, std::regex(c.closes ? "(F+E)+C" : "(F+E)+"))) << events;
        EXPECT_EQ(std::count(events.begin(), events.end(), 'F'), 3) << events;
    }
}

// A silent peer is closed by the keep-alive time-out, while a peer of the layer, connected for
// longer and sending nothing of its own, stays open because its keep-alives arrive.
TEST(NetStreamTest, KeepAliveClosesOnlyTheSilentPeer) {
    ky::KyNetOptions quick;
    quick.keepAlivePeriodMs = 20;
    quick.keepAliveTimeoutMs = 1000;
    StreamPair p(quick, quick);
    ASSERT_TRUE(p.Join()) << p.error;
    RawPeer silent(p.listener->Port());
    ASSERT_TRUE(silent.Ok());
    ASSERT_TRUE(p.host.WaitConnections(2));
    auto silentConn = p.host.Connections()[1];
    // The host's keep-alives reach the silent peer as frames of kind 1.
    std::vector<std::uint8_t> frame;
    ASSERT_TRUE(silent.ReadFrame(frame));
    EXPECT_EQ(frame, ky::KyNetMakeKeepAlive());
    ASSERT_TRUE(p.host.WaitClosed(silentConn->Id()));
    EXPECT_EQ(p.host.Reason(silentConn->Id()), ky::KyNetCloseReason::KeepAliveTimeout);
    EXPECT_TRUE(silent.WaitEnd());
    EXPECT_TRUE(p.hostSide->IsOpen());
    EXPECT_TRUE(p.client->IsOpen());
}

// A peer that does not read: the host's sends fail once the bounded queue is full, and the
// connection is closed with that reason.
TEST(NetStreamTest, PeerThatStopsReadingIsClosedAtTheQueueLimit) {
    ky::KyNetOptions opts;
    opts.sendQueueLimit = 2u << 20;
    opts.keepAliveTimeoutMs = 3600 * 1000; // only the queue may end this connection
    Recorder rec;
    ky::KyNetIo io(opts);
    auto listener = io.Listen("127.0.0.1", 0, rec.Handlers());
    ASSERT_TRUE(listener);
    RawPeer peer(listener->Port(), 4096);
    ASSERT_TRUE(peer.Ok());
    ASSERT_TRUE(rec.WaitConnections(1));
    auto conn = rec.Connections()[0];
    bool refused = false;
    // The kernel's buffers take a few MiB at most; the bound only guards the test.
    for (std::uint32_t i = 0; i < 100000 && !refused; ++i)
        refused = !conn->Send(MakeFrame(0x80000, i));
    EXPECT_TRUE(refused);
    ASSERT_TRUE(rec.WaitClosed(conn->Id()));
    EXPECT_EQ(rec.Reason(conn->Id()), ky::KyNetCloseReason::SendQueueFull);
    EXPECT_FALSE(conn->Send(MakeFrame(44, 0)));
}

// Every way a connection ends is told to both sides, once, and nothing follows.
TEST(NetStreamTest, ClosingIsToldOnceOnBothSides) {
    {
        StreamPair p;
        ASSERT_TRUE(p.Join()) << p.error;
        p.client->Close();
        p.client->Close();
        ASSERT_TRUE(p.clientRec.WaitClosed(p.client->Id()));
        ASSERT_TRUE(p.host.WaitClosed(p.hostSide->Id()));
        EXPECT_EQ(p.clientRec.Reason(p.client->Id()), ky::KyNetCloseReason::Local);
        EXPECT_EQ(p.host.Reason(p.hostSide->Id()), ky::KyNetCloseReason::PeerClosed);
        EXPECT_FALSE(p.client->Send(MakeFrame(44, 1)));
    }
    {
        // The host's layer ends: its side is closed locally, the client sees the peer close.
        StreamPair p;
        ASSERT_TRUE(p.Join()) << p.error;
        auto hostSide = p.hostSide;
        p.listener.reset();
        p.hostIo.reset();
        EXPECT_EQ(p.host.Reason(hostSide->Id()), ky::KyNetCloseReason::Local);
        EXPECT_FALSE(hostSide->IsOpen());
        EXPECT_FALSE(hostSide->Send(MakeFrame(44, 1)));
        hostSide->Close();
        ASSERT_TRUE(p.clientRec.WaitClosed(p.client->Id()));
        auto r = p.clientRec.Reason(p.client->Id());
        EXPECT_TRUE(r == ky::KyNetCloseReason::PeerClosed || r == ky::KyNetCloseReason::Error)
            << ky::KyNetCloseReasonName(r);
        EXPECT_EQ(p.host.EventsAfterClose() + p.clientRec.EventsAfterClose(), 0);
    }
}

TEST(NetStreamTest, ConnectAndListenFailuresAreReported) {
    Recorder rec;
    ky::KyNetIo io;
    std::uint16_t freePort = 0;
    {
        auto l = io.Listen("127.0.0.1", 0, rec.Handlers());
        ASSERT_TRUE(l);
        freePort = l->Port();
        std::string error;
        EXPECT_FALSE(io.Listen("127.0.0.1", freePort, rec.Handlers(), &error)); // in use
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    EXPECT_FALSE(io.Listen("not an address", 0, rec.Handlers(), &error));
    EXPECT_FALSE(error.empty());
    error.clear();
    // Nobody listens there any more (the listener closed on the network thread: wait for it).
    ky::KyNetConnectionPtr c;
    for (int tries = 0; tries < 1000; ++tries) {
        c = io.Connect("127.0.0.1", freePort, rec.Handlers(), 5000, &error);
        if (!c) break;
        c->Close();
    }
    EXPECT_FALSE(c);
    EXPECT_FALSE(error.empty());
}

// A connection takes frames up to its limit; a larger one closes it after the frames before it,
// unless its owner raised the limit first.
TEST(NetStreamTest, FrameAboveTheLimitClosesUnlessTheOwnerRaisedIt) {
    struct Case {
        bool raise;
        std::size_t frames;
        bool closed;
    } const cases[] = {{false, 1, true}, {true, 2, false}};
    for (const Case& c : cases) {
        Recorder rec;
        ky::KyNetHandlers h = rec.Handlers();
        h.frameLimit = 1024;
        auto record = h.onFrame;
        // The owner raises the limit once the first frame (say, a handshake) has come.
        h.onFrame = [&c, record](const ky::KyNetConnectionPtr& conn, ky::KyNetFrameBuffer&& f) {
            if (c.raise) conn->SetFrameLimit(ky::kKyNetFrameMaxSize);
            record(conn, std::move(f));
        };
        ky::KyNetIo io;
        auto listener = io.Listen("127.0.0.1", 0, h);
        ASSERT_TRUE(listener);
        RawPeer peer(listener->Port());
        ASSERT_TRUE(peer.Ok());
        auto bytes = MakeFrame(1024, 1);
        const auto big = MakeFrame(1025, 2);
        bytes.insert(bytes.end(), big.begin(), big.end());
        ASSERT_TRUE(peer.WriteAll(bytes));
        ASSERT_TRUE(rec.WaitConnections(1));
        auto conn = rec.Connections()[0];
        if (c.closed) {
            ASSERT_TRUE(rec.WaitClosed(conn->Id()));
            EXPECT_EQ(rec.Reason(conn->Id()), ky::KyNetCloseReason::FrameTooLarge);
            EXPECT_TRUE(peer.WaitEnd());
        }
        ASSERT_TRUE(rec.WaitFrames(conn->Id(), c.frames));
        auto frames = rec.Frames(conn->Id());
        ASSERT_EQ(frames.size(), c.frames) << c.raise;
        EXPECT_EQ(frames[0], MakeFrame(1024, 1));
        if (c.frames == 2) {
            EXPECT_EQ(frames[1], big);
        }
        EXPECT_EQ(conn->IsOpen(), !c.closed);
    }
}
