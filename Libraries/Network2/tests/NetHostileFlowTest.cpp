// A joined client floods a host whose owner takes nothing: the host holds a bounded amount and the
// rest waits on the client's side of TCP; once the owner drains, every message arrives, in order.
#include "Network2/tests/NetProcessesFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

using kytest::LineField;

namespace {

// A field of /proc/<pid>/status ("VmRSS", "VmHWM") in bytes, or -1.
long long FlowStatusBytes(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field + ":", 0) != 0) continue;
        std::istringstream value(line.substr(field.size() + 1));
        long long kib = -1;
        value >> kib;
        return kib < 0 ? -1 : kib * 1024;
    }
    return -1;
}

// How many messages wait at a peer's owner.
long FlowWaiting(kytest::ChildProcess& peer) {
    std::string line;
    if (!peer.Command("waiting") || !peer.WaitFor("WAITING", &line)) return -1;
    return std::stol(line.substr(8));
}

// A suite of its own, so that it runs beside the other process tests.
class NetHostileFlow : public net2test::NetProcesses {};

} // namespace

TEST_F(NetHostileFlow, PausedOwnerBoundsTheHostsMemoryAndLosesNothing) {
    constexpr uint32_t kSize = 64 * 1024, kCount = 4096; // 256 MiB
    constexpr long long kGrowthBound = 64ll << 20;
    auto host = Host({"max=1"});
    uint32_t id = 0;
    // The client queues all of it: what the host does not read waits there.
    auto client = Join(HostAt(), id, {"sendqueue=" + std::to_string(320u << 20)});
    ASSERT_TRUE(host->WaitFor("CREATED " + std::to_string(id))) << host->Transcript();
    ASSERT_TRUE(host->Command("pause") && host->WaitFor("OK"));
    const long long before = FlowStatusBytes(host->Pid(), "VmRSS");
    ASSERT_GT(before, 0);

    ASSERT_TRUE(client->Command("send 1 " + std::to_string(kCount) + " " + std::to_string(kSize)));
    ASSERT_TRUE(client->WaitFor("SENT " + std::to_string(kCount))) << client->Transcript();
    // Until the messages waiting at the host stop growing: a host that kept reading would hold all
    // of them by then. The verdicts do not rest on how long this takes.
    long waiting = -1, last = -2;
    for (int still = 0; still < 5;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        waiting = FlowWaiting(*host);
        ASSERT_GE(waiting, 0) << host->Transcript();
        still = waiting == last && waiting > 0 ? still + 1 : 0;
        last = waiting;
    }
    const long long paused = FlowStatusBytes(host->Pid(), "VmRSS");
    EXPECT_LT(paused - before, kGrowthBound) << "waiting " << waiting;
    EXPECT_LT(waiting, long(kCount));

    ASSERT_TRUE(host->Command("resume") && host->WaitFor("OK"));
    ExpectMessages(*host, id, kCount, kSize);
    // The peak over the whole run, the drain included.
    EXPECT_LT(FlowStatusBytes(host->Pid(), "VmHWM") - before, kGrowthBound);
}
