#include "NetFixture.h"

#include "PlatformNet/KyNetStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace kynettest;

// Two clients send 10,000 frames each (a few large) from their own threads to a host that echoes every frame,
// while other clients come and go; each client gets its own frames back, all of them, in order.
TEST(NetStreamThreadedTest, EchoTenThousandEachWayWhileClientsComeAndGo) {
    ky::KyNetIo hostIo;
    ky::KyNetHandlers echo;
    echo.onFrame = [](const ky::KyNetConnectionPtr& c, ky::KyNetFrameBuffer&& f) { c->Send(f); };
    auto listener = hostIo.Listen("127.0.0.1", 0, echo);
    ASSERT_TRUE(listener);

    constexpr std::uint32_t kCount = 10000;
    Recorder rec;
    ky::KyNetIo clientIo;
    ky::KyNetConnectionPtr clients[2];
    for (auto& c : clients) {
        c = clientIo.Connect("127.0.0.1", listener->Port(), rec.Handlers());
        ASSERT_TRUE(c);
    }
    std::atomic<bool> done{false};
    std::thread churn([&] {
        ky::KyNetIo churnIo;
        for (int i = 0; i < 200 && !done; ++i) {
            auto c = churnIo.Connect("127.0.0.1", listener->Port(), {});
            if (c) {
                c->Send(MakeFrame(100, std::uint32_t(i)));
                c->Close();
            }
        }
    });
    std::thread senders[2];
    for (int s = 0; s < 2; ++s)
        senders[s] = std::thread([&, s] {
            for (std::uint32_t i = 0; i < kCount; ++i)
                // Now and then a large frame, which may go straight to the socket between small
                // ones that wait in the queue.
                clients[s]->Send(MakeFrame(i % 64 == 0 ? 48 * 1024 : 44 + (i * 37) % 2000, i));
        });
    for (auto& t : senders)
        t.join();
    for (auto& c : clients)
        ASSERT_TRUE(rec.WaitFrames(c->Id(), kCount));
    done = true;
    churn.join();
    for (auto& c : clients) {
        auto frames = rec.Frames(c->Id());
        ASSERT_EQ(frames.size(), kCount);
        for (std::uint32_t i = 0; i < kCount; ++i) {
            ASSERT_EQ(FrameSeq(frames[i]), i);
            ASSERT_TRUE(FrameIntact(frames[i]));
        }
        EXPECT_TRUE(c->IsOpen());
    }
}
