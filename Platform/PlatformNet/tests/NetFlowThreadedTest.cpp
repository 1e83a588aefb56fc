// The bound on a connection's received bytes: an owner that keeps what it is handed stops the
// connection's reading, TCP then holds the sender back, and once the owner lets frames go, reading
// resumes and every frame arrives, in order.
#include "NetFixture.h"

#include "PlatformNet/KyNetStream.h"
#include "TestSupport/KyTestWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

using namespace kynettest;

namespace {

// An owner that keeps every frame it is handed until the test takes them.
struct FlowHoldingOwner {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<ky::KyNetFrameBuffer> held;
    std::size_t heldBytes = 0, mostHeld = 0;
    ky::KyNetConnectionPtr connection;
    bool closed = false;

    ky::KyNetHandlers Handlers() {
        ky::KyNetHandlers h;
        h.onConnect = [this](const ky::KyNetConnectionPtr& c) {
            std::lock_guard<std::mutex> lock(mutex);
            connection = c;
        };
        h.onFrame = [this](const ky::KyNetConnectionPtr&, ky::KyNetFrameBuffer&& f) {
            std::lock_guard<std::mutex> lock(mutex);
            heldBytes += f.size();
            mostHeld = std::max(mostHeld, heldBytes);
            held.push_back(std::move(f));
            changed.notify_all();
        };
        h.onClose = [this](const ky::KyNetConnectionPtr&, ky::KyNetCloseReason) {
            std::lock_guard<std::mutex> lock(mutex);
            closed = true;
            changed.notify_all();
        };
        return h;
    }
};

} // namespace

TEST(NetFlowThreadedTest, HeldBytesStopReadingUntilTheOwnerDrainsAndNothingIsLost) {
    constexpr std::size_t kLimit = 512 * 1024;
    constexpr std::uint32_t kFrameSize = 16 * 1024;
    constexpr std::uint32_t kFrames = 1536; // 24 MiB: far more than the bound and the kernel's buffers
    ky::KyNetOptions options;
    options.receiveQueueLimit = kLimit;
    // Far longer than a pause of the sending thread on a loaded machine, and shorter than the stall
    // below: a connection that waits for its owner must not time out.
    constexpr int kTimeoutMs = 1000;
    options.keepAlivePeriodMs = 200;
    options.keepAliveTimeoutMs = kTimeoutMs;
    FlowHoldingOwner owner;
    ky::KyNetIo io(options);
    auto listener = io.Listen("127.0.0.1", 0, owner.Handlers());
    ASSERT_TRUE(listener);
    RawPeer peer(listener->Port());
    ASSERT_TRUE(peer.Ok());
    std::atomic<std::uint32_t> written{0};
    std::thread writer([&] {
        for (std::uint32_t i = 0; i < kFrames; ++i) {
            if (!peer.WriteAll(MakeFrame(kFrameSize, i))) return;
            ++written;
        }
    });
    // A failed verdict leaves the writer blocked on a full connection: closing it lets the writer end.
    struct WriterJoin {
        std::thread& writer;
        FlowHoldingOwner& owner;
        ~WriterJoin() {
            if (!writer.joinable()) return;
            {
                std::lock_guard<std::mutex> lock(owner.mutex);
                if (owner.connection) owner.connection->Close();
            }
            writer.join();
        }
    } writerJoin{writer, owner};

    {
        std::unique_lock<std::mutex> lock(owner.mutex);
        ASSERT_TRUE(owner.changed.wait_for(lock, kytest::kEventBound,
                                           [&] { return owner.heldBytes >= kLimit || owner.closed; }));
        ASSERT_FALSE(owner.closed) << "closed before the owner held " << kLimit << " bytes";
    }
    // Until the writer stops getting on. This wait gives a reader that would not stop the time to
    // show it; the verdicts below hold however long it lasts.
    ASSERT_TRUE(kytest::WaitUntil([&] {
        const std::uint32_t before = written;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return written == before;
    }));
    // The stall outlasts the time-out twice over, so a reader that counted it as silence would have
    // closed the connection by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * kTimeoutMs));
    {
        std::lock_guard<std::mutex> lock(owner.mutex);
        // At most one read (64 KiB) past the bound, in whole frames.
        EXPECT_LE(owner.mostHeld, kLimit + 64 * 1024 + kFrameSize);
        EXPECT_FALSE(owner.closed);
    }
    EXPECT_LT(written.load(), kFrames);

    // The owner drains: each frame it lets go makes room, until all have come.
    std::uint32_t next = 0;
    while (next < kFrames) {
        std::deque<ky::KyNetFrameBuffer> taken;
        {
            std::unique_lock<std::mutex> lock(owner.mutex);
            ASSERT_TRUE(owner.changed.wait_for(lock, kytest::kEventBound, [&] {
                return !owner.held.empty();
            })) << next;
            taken.swap(owner.held);
            owner.heldBytes = 0;
        }
        for (const auto& f : taken) {
            const auto bytes = f.ToVector();
            ASSERT_EQ(FrameSeq(bytes), next);
            ASSERT_TRUE(FrameIntact(bytes));
            ++next;
        }
    }
    writer.join();
    EXPECT_EQ(written.load(), kFrames);
    std::lock_guard<std::mutex> lock(owner.mutex);
    EXPECT_LE(owner.mostHeld, kLimit + 64 * 1024 + kFrameSize);
}
