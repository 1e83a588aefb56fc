// The test relay itself: a stream through it arrives whole and in order however it is split, what
// passed is recorded, and a chosen frame is rewritten on its way to the target.
#include "Network2/tests/NetRelay.h"
#include "PlatformNet/KyNetStream.h"
#include "TestSupport/KyTestWait.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace {

// The size must be at least 8 to hold the header. It is copied in the machine's own byte order,
// which matches the relay's parsing on a little-endian machine.
std::vector<uint8_t> RelayTestFrame(uint32_t size, uint8_t fill) {
    std::vector<uint8_t> f(size, fill);
    f[0] = 0xFF, f[1] = 0xFF, f[2] = 0, f[3] = 0;
    std::memcpy(&f[4], &size, 4);
    return f;
}

// Collects what one end receives. The mutex guards both frames and last, which the handlers write
// while the test thread polls Count(). The handlers capture this, so the sink must stay in place
// while they can be called.
struct RelayTestSink {
    std::mutex mutex;
    std::vector<std::vector<uint8_t>> frames;
    ky::KyNetConnectionPtr last;
    size_t Count() {
        std::lock_guard<std::mutex> lock(mutex);
        return frames.size();
    }
    ky::KyNetHandlers Handlers() {
        ky::KyNetHandlers h;
        h.onConnect = [this](const ky::KyNetConnectionPtr& c) {
            std::lock_guard<std::mutex> lock(mutex);
            last = c;
        };
        h.onFrame = [this](const ky::KyNetConnectionPtr&, ky::KyNetFrameBuffer&& f) {
            std::lock_guard<std::mutex> lock(mutex);
            frames.push_back(f.ToVector());
        };
        return h;
    }
};

} // namespace

// Sends five frames through a relay that splits them into single bytes, then one frame back, and
// compares both ends with what was sent.
TEST(NetRelayTest, SplitsRecordsAndRewrites) {
    ky::KyNetIo io;
    RelayTestSink host, client;
    auto listener = io.Listen("127.0.0.1", 0, host.Handlers());
    ASSERT_TRUE(listener);

    net2test::NetRelayOptions options;
    options.targetPort = listener->Port();
    options.oneByteWrites = true;
    options.record = true;
    // The third frame towards the host gets a marker byte.
    int seen = 0;
    // The relay gets a copy of the options, but the lambda still counts in this seen. With one
    // client only one pump calls it, so the counter needs no lock.
    options.rewriteToTarget = [&seen](std::vector<uint8_t>& frame) {
        if (++seen == 3) frame[20] = 0x5A;
    };
    net2test::NetRelay relay(options);
    ASSERT_TRUE(relay.Ok());

    auto connection = io.Connect("127.0.0.1", relay.Port(), client.Handlers());
    ASSERT_TRUE(connection);
    // The sizes are 44, 344, 644, 944 and 1244, each frame filled with its own number, so a lost,
    // swapped or merged frame fails the comparison.
    for (uint8_t i = 0; i < 5; ++i)
        ASSERT_TRUE(connection->Send(RelayTestFrame(44 + i * 300, uint8_t(i + 1))));
    ASSERT_TRUE(kytest::WaitUntil([&] { return host.Count() == 5; }));
    {
        std::lock_guard<std::mutex> lock(host.mutex);
        for (uint8_t i = 0; i < 5; ++i) {
            std::vector<uint8_t> expected = RelayTestFrame(44 + i * 300, uint8_t(i + 1));
            // The third frame has index 2 and is filled with 3; only its byte 20 may differ.
            if (i == 2) expected[20] = 0x5A;
            EXPECT_EQ(host.frames[i], expected) << int(i);
        }
        ASSERT_TRUE(host.last);
        ASSERT_TRUE(host.last->Send(RelayTestFrame(100, 0x77)));
    }
    ASSERT_TRUE(kytest::WaitUntil([&] { return client.Count() == 1; }));
    EXPECT_EQ(client.frames[0], RelayTestFrame(100, 0x77));

    std::vector<uint8_t> recorded = relay.Recorded();
    // The run of 0x77 proves the direction towards the client was recorded, the run of 0x05 the
    // one towards the host. No frame is filled with 0x66, so that search must fail.
    EXPECT_TRUE(net2test::NetBytesContain(recorded, std::string(10, '\x77')));
    EXPECT_TRUE(net2test::NetBytesContain(recorded, std::string(10, '\x05')));
    EXPECT_FALSE(net2test::NetBytesContain(recorded, std::string(10, '\x66')));
    EXPECT_EQ(relay.Accepted(), 1);
}
