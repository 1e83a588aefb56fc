// The host against joins meant to keep others out: handshakes held open, descriptors run out,
// wrong proofs by the thousand. The rules themselves (CNetDPlayJoinGuard) are checked under a
// clock the test steps; the host in one process and between processes on 127.0.0.1, where raw
// peers (NetHostilePeer) stand for many loopback addresses at once.
#include "NetDPlayFixture.h"

#include "Network2/impl/CNetDPlay.h"
#include "Network2/impl/CNetDPlayJoinGuard.h"
#include "Network2/impl/NetDPlayWire.h"
#include "Network2/tests/NetHostilePeer.h"
#include "Network2/tests/NetProcessesFixture.h"
#include "PlatformNet/KyNetFrame.h"
#include "TestSupport/KyTestWait.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using kytest::ChildProcess;
using net2test::NetHostilePeer;
using net2test::NetProcesses;

namespace {

using JoinGuard = CNetDPlayJoinGuard;
using JoinMs = std::chrono::milliseconds;
using JoinClock = std::chrono::steady_clock;

// The stepped clock: an hour past the clock's start, so that nothing looks recent at first.
JoinGuard::Time JoinAt(int ms) {
    return JoinGuard::Time{} + std::chrono::hours(1) + JoinMs(ms);
}

uint32_t JoinLineCount(const std::vector<JoinGuard::Line>& lines) {
    uint32_t n = 0;
    for (const auto& l : lines)
        n += l.count;
    return n;
}

} // namespace

TEST(NetDPlayJoinGuardTest, PendingHandshakesAreBoundedAndTheOldestGoes) {
    JoinGuard guard(JoinMs(5000));
    const std::vector<uint64_t> none;
    EXPECT_EQ(guard.Admit(1, "10.0.0.9", JoinAt(0)), none);
    for (uint64_t id = 2; id <= 5; ++id)
        EXPECT_EQ(guard.Admit(id, "10.0.0.1", JoinAt(int(id))), none);
    // A fifth from one address pushes out that address's oldest, not an older one of another.
    EXPECT_EQ(guard.Admit(6, "10.0.0.1", JoinAt(10)), std::vector<uint64_t>{2});
    EXPECT_EQ(guard.PendingCount(), 5u);
    // Up to the bound in all, nobody goes; past it the oldest of all goes, never the newcomer.
    for (uint64_t id = 7; id <= 33; ++id)
        EXPECT_EQ(guard.Admit(id, "10.0.1." + std::to_string(id), JoinAt(100 + int(id))), none);
    EXPECT_EQ(guard.PendingCount(), JoinGuard::kMaxPending);
    EXPECT_EQ(guard.Admit(34, "10.0.2.1", JoinAt(200)), std::vector<uint64_t>{1});
    // Both bounds at once: the address's oldest makes room for all.
    EXPECT_EQ(guard.Admit(35, "10.0.0.1", JoinAt(201)), std::vector<uint64_t>{3});
    EXPECT_EQ(guard.PendingCount(), JoinGuard::kMaxPending);
    // Joined or gone: no longer counted.
    guard.Settle(4);
    EXPECT_EQ(guard.Admit(36, "10.0.0.1", JoinAt(202)), none);
    // A refused connection whose peer has not closed yet goes before older handshakes in
    // progress, of its address and of all, and still expires from its connection.
    guard.Answered(36);
    EXPECT_EQ(guard.Admit(37, "10.0.0.1", JoinAt(203)), std::vector<uint64_t>{36});
    guard.Answered(20);
    EXPECT_EQ(guard.Admit(38, "10.0.3.1", JoinAt(204)), std::vector<uint64_t>{20});
    guard.Answered(21);
    EXPECT_EQ(guard.Expired(JoinAt(121 + 5000)),
              (std::vector<uint64_t>{5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21}));
}

TEST(NetDPlayJoinGuardTest, HandshakesExpireFromTheirConnectionOnly) {
    JoinGuard guard(JoinMs(5000));
    guard.Admit(1, "10.0.0.1", JoinAt(0));
    guard.Admit(2, "10.0.0.2", JoinAt(1000));
    EXPECT_EQ(guard.Expired(JoinAt(4999)), std::vector<uint64_t>{});
    EXPECT_EQ(guard.Expired(JoinAt(5000)), std::vector<uint64_t>{1});
    EXPECT_EQ(guard.Expired(JoinAt(6000)), (std::vector<uint64_t>{1, 2}));
    guard.Settle(1);
    EXPECT_EQ(guard.Expired(JoinAt(6000)), std::vector<uint64_t>{2});
}

TEST(NetDPlayJoinGuardTest, WrongProofsDelayTheirAddressOnlyUpToTheCap) {
    JoinGuard guard(JoinMs(5000));
    const int expected[] = {100, 200, 400, 800, 1000, 1000, 1000};
    int n = 0;
    for (int delay : expected) {
        guard.WrongProof("10.0.0.1", JoinAt(10 * n));
        EXPECT_EQ(guard.Delay("10.0.0.1", JoinAt(10 * n)), JoinMs(delay)) << "after " << n + 1;
        ++n;
    }
    EXPECT_EQ(guard.Delay("10.0.0.2", JoinAt(100)), JoinMs(0));
    EXPECT_EQ(guard.AnswerAt("10.0.0.2", JoinAt(100)), JoinAt(100));

    // Answers to one address take turns, however many connections it opens.
    JoinGuard turns(JoinMs(5000));
    turns.WrongProof("10.0.0.1", JoinAt(0));
    EXPECT_EQ(turns.AnswerAt("10.0.0.1", JoinAt(0)), JoinAt(100));
    EXPECT_EQ(turns.AnswerAt("10.0.0.1", JoinAt(0)), JoinAt(200));
    EXPECT_EQ(turns.AnswerAt("10.0.0.1", JoinAt(250)), JoinAt(300));
    EXPECT_EQ(turns.AnswerAt("10.0.0.1", JoinAt(900)), JoinAt(900));
    // A right proof clears the address.
    turns.RightProof("10.0.0.1");
    EXPECT_EQ(turns.AnswerAt("10.0.0.1", JoinAt(901)), JoinAt(901));

    // So does a quiet while.
    const int forget = int(JoinGuard::kForgetAfter.count());
    for (int i = 0; i < 3; ++i)
        turns.WrongProof("10.0.0.3", JoinAt(0));
    EXPECT_EQ(turns.Delay("10.0.0.3", JoinAt(forget - 1)), JoinMs(400));
    EXPECT_EQ(turns.Delay("10.0.0.3", JoinAt(forget)), JoinMs(0));
    EXPECT_EQ(turns.AnswerAt("10.0.0.3", JoinAt(forget)), JoinAt(forget));
    turns.WrongProof("10.0.0.3", JoinAt(forget));
    EXPECT_EQ(turns.Delay("10.0.0.3", JoinAt(forget)), JoinMs(100));
}

TEST(NetDPlayJoinGuardTest, RefusalsAreLoggedOnceAnIntervalPerAddressAndAllCounted) {
    JoinGuard guard(JoinMs(5000));
    const int password = netdplay::kNetErrRefusedPassword, timeout = netdplay::kNetErrTimeout;
    struct Step {
        int at;
        const char* address; // null: the timer
        int reason;
        std::vector<std::pair<std::string, uint32_t>> lines;
    } steps[] = {
        {0, "10.0.0.1", password, {{"10.0.0.1", 1}}},
        {200, "10.0.0.1", password, {}},
        {300, "10.0.0.2", timeout, {{"10.0.0.2", 1}}},
        {500, "10.0.0.1", timeout, {}},
        {999, nullptr, 0, {}},
        {1000, nullptr, 0, {{"10.0.0.1", 2}}},
        {1500, "10.0.0.1", password, {}},
        {1999, nullptr, 0, {}},
        {2000, nullptr, 0, {{"10.0.0.1", 1}}},
        {2500, "10.0.0.1", password, {}},
        {3100, "10.0.0.1", password, {{"10.0.0.1", 2}}},
    };
    for (const Step& s : steps) {
        std::vector<JoinGuard::Line> lines;
        if (s.address)
            guard.Refused(s.address, s.reason, JoinAt(s.at), lines);
        else
            guard.Tick(JoinAt(s.at), lines);
        std::vector<std::pair<std::string, uint32_t>> got;
        for (const auto& l : lines)
            got.emplace_back(l.address, l.count);
        EXPECT_EQ(got, s.lines) << "at " << s.at;
        if (s.at == 1000) {
            EXPECT_EQ(lines[0].reason, timeout); // the last one's
        }
    }

    // Many addresses at once: a few lines of their own, the rest counted into one line.
    std::vector<JoinGuard::Line> lines;
    for (int i = 0; i < 25; ++i)
        guard.Refused("10.0.3." + std::to_string(i), password, JoinAt(10000), lines);
    EXPECT_EQ(lines.size(), size_t(JoinGuard::kMaxLinesPerInterval));
    guard.Tick(JoinAt(10000), lines);
    ASSERT_EQ(lines.size(), size_t(JoinGuard::kMaxLinesPerInterval) + 1);
    EXPECT_EQ(lines.back().address, "");
    EXPECT_EQ(lines.back().addresses, 25 - JoinGuard::kMaxLinesPerInterval);
    EXPECT_EQ(JoinLineCount(lines), 25u);
    // The next interval has room again.
    lines.clear();
    guard.Refused("10.0.4.1", password, JoinAt(11000), lines);
    EXPECT_EQ(JoinLineCount(lines), 1u);
}

// ---------------------------------------------------------------------------------------------
// One process: a host, and raw connections of the test's own.

namespace {

class NetHostileJoinHost : public ::testing::Test {
protected:
    void Host(int keepAlivePeriodMs, int keepAliveTimeoutMs) {
        KyNetTransportSettings settings = dplaytest::LocalSettings();
        settings.keepAlivePeriodMs = keepAlivePeriodMs;
        settings.keepAliveTimeoutMs = keepAliveTimeoutMs;
        hostService = dplaytest::MakeService(&hostLog, settings);
        ASSERT_TRUE(hostService);
        ASSERT_TRUE(hostService->CreateSession(hostSession, dplaytest::kApplication, "Arena", ""));
        ASSERT_TRUE(hostSession->CreateServer(server, serverInbox.System(), serverInbox.Reception()));
        sessionPort = static_cast<CNetDPlaySession*>(hostSession.get())->SessionPort();
    }

    dplaytest::RecordingLog hostLog;
    std::unique_ptr<IKyNetService> hostService;
    std::unique_ptr<IKyNetSession> hostSession;
    dplaytest::Inbox serverInbox;
    std::unique_ptr<IKyNetPlayerServer> server;
    uint16_t sessionPort = 0;
};

} // namespace

// A handshake that never finishes is closed at its time-out from the connection, though the
// stream layer's keep-alives keep coming (they are sent every 100 ms here).
TEST_F(NetHostileJoinHost, HandshakeThatOnlyKeepsAliveIsClosedAtItsTimeOut) {
    Host(200, 1000);
    for (bool hello : {false, true}) {
        SCOPED_TRACE(hello ? "after its hello" : "before its hello");
        ky::KyNetOptions options;
        options.keepAlivePeriodMs = 100;
        options.keepAliveTimeoutMs = 600000;
        dplaytest::CloseWatch watch;
        ky::KyNetIo io(options);
        const auto start = JoinClock::now();
        auto connection = io.Connect("127.0.0.1", sessionPort, watch.Handlers());
        ASSERT_TRUE(connection);
        if (hello) {
            netdplay::ControlFrame f;
            f.type = netdplay::FrameType::Hello;
            f.a = netdplay::kPurposePlayer;
            f.guid = dplaytest::kApplication;
            ASSERT_TRUE(connection->Send(netdplay::MakeControlFrame(f)));
        }
        ASSERT_TRUE(watch.WaitClosed());
        EXPECT_GE(JoinClock::now() - start, JoinMs(1000));
    }
    EXPECT_TRUE(kytest::WaitUntil([&] { return hostLog.AnyContains("Join refused from 127.0.0.1"); }));
    EXPECT_TRUE(hostLog.AnyContains("'NETERR_TIMEOUT'"));
}

// Session links count against the maximum as players do: past it they are refused as full, and
// a link that goes makes room.
TEST_F(NetHostileJoinHost, SessionLinksCountAgainstTheMaximum) {
    Host(1000, 5000);
    ASSERT_TRUE(server->ChangeMaxPlayers(2));
    dplaytest::RecordingLog clientLog;
    auto clientService = dplaytest::MakeService(&clientLog, dplaytest::LocalSettings());
    auto& core = static_cast<CNetDPlayService*>(clientService.get())->Core();
    struct Link {
        std::shared_ptr<netdplay::Link> link;
        ky::KyNetConnectionPtr connection;
    };
    auto open = [&](Link& l, int& error) {
        netdplay::ControlFrame welcome;
        error = 0;
        return core.Handshake("127.0.0.1", sessionPort, netdplay::kPurposeSession, dplaytest::kApplication,
                              "", "", l.link, l.connection, welcome, error);
    };
    Link links[3];
    int error = 0;
    ASSERT_TRUE(open(links[0], error));
    ASSERT_TRUE(open(links[1], error));
    EXPECT_FALSE(open(links[2], error));
    EXPECT_EQ(error, netdplay::kNetErrRefusedFull);
    EXPECT_TRUE(hostLog.AnyContains("Join refused from 127.0.0.1"));
    links[0].connection->Close();
    EXPECT_TRUE(kytest::WaitUntil([&] { return open(links[2], error); }));
    for (Link& l : links)
        if (l.connection) l.connection->Close();
}

// ---------------------------------------------------------------------------------------------
// Between processes: a session peer hosts, under the sanitizers in their build.

namespace {

// The application of the session peer (NetSessionPeer), which the raw peers name in their hello.
const KyNetGuid kJoinPeerApplication{
    {0x4B, 0x59, 0x4E, 0x45, 0x54, 0x50, 0x45, 0x45, 0x52, 1, 2, 3, 4, 5, 6, 7}};

std::vector<uint8_t> JoinHello(const std::string& name = "Mallory") {
    netdplay::ControlFrame f;
    f.type = netdplay::FrameType::Hello;
    f.a = netdplay::kPurposePlayer;
    f.guid = kJoinPeerApplication;
    f.body.assign(name.begin(), name.end());
    return netdplay::MakeControlFrame(f);
}

// What a hostile peer's wrong guess came to.
struct JoinGuess {
    bool refused = false; // the host answered the proof with a refusal for the password
    JoinClock::time_point challenged, proved;
};

// One handshake with a wrong proof from `from`.
JoinGuess JoinGuessOnce(uint16_t port, const std::string& from) {
    JoinGuess g;
    NetHostilePeer peer(port, from);
    std::vector<uint8_t> bytes;
    netdplay::ControlFrame f;
    if (!peer.Ok() || !peer.Send(JoinHello())) return g;
    if (!peer.ReadFrame(bytes, kytest::kEventBound) ||
        !netdplay::ParseControlFrame(bytes.data(), bytes.size(), f) ||
        f.type != netdplay::FrameType::Challenge)
        return g;
    g.challenged = JoinClock::now();
    netdplay::ControlFrame response;
    response.type = netdplay::FrameType::Response;
    response.body.assign(netdplay::kProofSize, 0xA5);
    g.proved = JoinClock::now();
    if (!peer.Send(netdplay::MakeControlFrame(response))) return g;
    g.refused = peer.ReadFrame(bytes, kytest::kEventBound) &&
                netdplay::ParseControlFrame(bytes.data(), bytes.size(), f) &&
                f.type == netdplay::FrameType::Refuse && f.a == uint32_t(netdplay::kNetErrRefusedPassword);
    return g;
}

// The host log's refused joins: the refusals each line stands for, by address, and the reasons seen.
struct JoinRefusals {
    std::map<std::string, uint32_t> count;
    std::map<std::string, uint32_t> lines;
    std::map<std::string, uint32_t> reasons;
    uint32_t total = 0;
    uint32_t lineTotal = 0;
};

JoinRefusals JoinReadRefusals(const std::string& log) {
    JoinRefusals r;
    std::istringstream in(log);
    std::string line;
    const std::string prefix = "DPlaySession: Join refused from ";
    while (std::getline(in, line)) {
        if (line.compare(0, prefix.size(), prefix) != 0) continue;
        const size_t quote = line.find(" '");
        std::string who = line.substr(prefix.size(), quote - prefix.size());
        uint32_t n = 1;
        const size_t times = who.find(" (");
        if (times != std::string::npos) {
            n = uint32_t(std::stoul(who.substr(times + 2)));
            who.resize(times);
        }
        r.count[who] += n;
        r.lines[who] += 1;
        r.reasons[line.substr(quote + 1)] += n;
        r.total += n;
        r.lineTotal += 1;
    }
    return r;
}

// The CPU time (user and system) a process has used, in seconds.
double JoinCpuSeconds(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(f, stat);
    const size_t name = stat.rfind(')');
    if (name == std::string::npos) return -1;
    std::istringstream in(stat.substr(name + 2));
    std::vector<std::string> fields; // from the third field of the line (the state)
    for (std::string field; in >> field;)
        fields.push_back(field);
    if (fields.size() < 13) return -1;
    return double(std::stoull(fields[11]) + std::stoull(fields[12])) / double(sysconf(_SC_CLK_TCK));
}

// 32 handshakes from 8 addresses that never finish: some send only keep-alives, some a hello and
// then keep-alives, some a hello a byte a second. Each is renewed at 4 s, before a host's 5 s
// time-out, and reopened at once when the host closes it.
class JoinHalfOpen {
public:
    explicit JoinHalfOpen(uint16_t port) : m_port(port), m_thread([this] { Run(); }) {}
    ~JoinHalfOpen() {
        m_stop = true;
        m_thread.join();
    }
    int Open() const { return m_open.load(); }
    int ClosedByHost() const { return m_closedByHost.load(); }

private:
    struct Slot {
        std::unique_ptr<NetHostilePeer> peer;
        JoinClock::time_point opened, lastSend, closed;
        size_t trickled = 0;
    };

    void Run() {
        std::vector<Slot> slots(32);
        const std::vector<uint8_t> keepAlive = ky::KyNetMakeKeepAlive();
        const std::vector<uint8_t> hello = JoinHello(std::string(200, 'm'));
        while (!m_stop) {
            const auto now = JoinClock::now();
            int open = 0;
            for (size_t i = 0; i < slots.size(); ++i) {
                Slot& s = slots[i];
                const int kind = int(i % 3);
                if (s.peer && s.peer->WaitClosed(JoinMs(0))) {
                    ++m_closedByHost;
                    s.peer.reset();
                    s.closed = now;
                }
                // A handshake the host pushed out comes back after a pause, not at once: each one
                // coming back pushes out the oldest pending one, so a flood that came back at once
                // would reach a good client's handshake within 32 turns of this loop, a time a
                // loaded machine can need for one join.
                if ((!s.peer && now - s.closed >= JoinMs(500)) ||
                    (s.peer && now - s.opened >= std::chrono::seconds(4))) {
                    s.peer = std::make_unique<NetHostilePeer>(m_port, "127.0.5." + std::to_string(1 + i % 8));
                    s.opened = s.lastSend = now;
                    s.trickled = kind == 2 ? 20 : 0;
                    if (kind == 1) s.peer->Send(hello);
                    if (kind == 2) s.peer->Send(hello.data(), s.trickled);
                } else if (s.peer && now - s.lastSend >= std::chrono::seconds(1)) {
                    s.lastSend = now;
                    if (kind == 2)
                        s.peer->Send(hello.data() + s.trickled++, 1);
                    else
                        s.peer->Send(keepAlive);
                }
                if (s.peer && s.peer->Ok()) ++open;
            }
            m_open = open;
            std::this_thread::sleep_for(JoinMs(20));
        }
    }

    uint16_t m_port;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_open{0};
    std::atomic<int> m_closedByHost{0};
    std::thread m_thread;
};

class NetHostileJoin : public NetProcesses {};

} // namespace

// Handshakes held open cannot keep a good client out: at the bound the oldest pending one goes.
TEST_F(NetHostileJoin, HalfOpenHandshakesDoNotKeepAGoodClientOut) {
    auto host = Host({});
    JoinHalfOpen flood(m_port);
    ASSERT_TRUE(kytest::WaitUntil([&] { return flood.Open() == 32; }));

    dplaytest::RecordingLog clientLog;
    auto service = dplaytest::MakeService(&clientLog, dplaytest::LocalSettings(m_listing));
    JoinMs slowest(0);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(kytest::WaitUntil([&] { return flood.Open() == 32; }));
        const auto start = JoinClock::now();
        std::vector<std::unique_ptr<IKyNetSessEnum>> listed;
        ASSERT_TRUE(service->EnumSessions(listed, kJoinPeerApplication, HostAt().c_str(), true, true));
        ASSERT_EQ(listed.size(), 1u);
        std::unique_ptr<IKyNetSession> session;
        ASSERT_TRUE(service->JoinSession(session, listed[0].get(), nullptr)) << clientLog.Lines().back();
        std::unique_ptr<IKyNetPlayerClient> player;
        ASSERT_TRUE(session->CreateClient(player, nullptr, nullptr, "Good")) << clientLog.Lines().back();
        slowest = std::max(slowest, std::chrono::duration_cast<JoinMs>(JoinClock::now() - start));
        player.reset();
        session.reset();
        // The joins spread over more than one renewal of the handshakes.
        std::this_thread::sleep_for(JoinMs(250));
    }
    RecordProperty("slowest_join_ms", int(slowest.count()));
    EXPECT_GT(flood.ClosedByHost(), 0); // the good joins pushed some out
}

// Out of descriptors, the host pauses accepting rather than spin, says so once a pause, and a
// good client joins once the others leave.
TEST_F(NetHostileJoin, DescriptorsRunningOutDoNotSpinAndAClientJoinsOnceOthersLeave) {
    // Handshakes time out after a minute here, so that nothing the host does frees a descriptor
    // while the test measures it saturated.
    auto host = Host({"nofile=64", "max=16", "keepalive=1000,60000"});
    // 32 joined connections (16 session links, 16 players) that hold descriptors the pending
    // bound does not free, then silent connections from many addresses (two each, fewer than
    // the pending bound in all) up to 100.
    dplaytest::RecordingLog clientLog;
    auto service = dplaytest::MakeService(&clientLog, dplaytest::LocalSettings(m_listing));
    auto& core = static_cast<CNetDPlayService*>(service.get())->Core();
    std::vector<std::shared_ptr<netdplay::Link>> links;
    std::vector<ky::KyNetConnectionPtr> joined;
    for (int i = 0; i < 32; ++i) {
        std::shared_ptr<netdplay::Link> link;
        ky::KyNetConnectionPtr connection;
        netdplay::ControlFrame welcome;
        int error = 0;
        ASSERT_TRUE(core.Handshake("127.0.0.1", m_port,
                                   i < 16 ? netdplay::kPurposeSession : netdplay::kPurposePlayer,
                                   kJoinPeerApplication, "", "Filler", link, connection, welcome, error))
            << i << " " << netdplay::NetErrorName(error);
        links.push_back(link);
        joined.push_back(connection);
    }
    std::vector<std::unique_ptr<NetHostilePeer>> silent;
    for (int i = 0; i < 68; ++i) {
        silent.push_back(std::make_unique<NetHostilePeer>(m_port, "127.0.6." + std::to_string(1 + i / 2)));
        ASSERT_TRUE(silent.back()->Ok()) << i;
    }
    const std::string log = (m_dir / "host.log");
    ASSERT_TRUE(kytest::WaitUntil([&] {
        return kytest::ReadText(log).find("Error accepting connections, paused") != std::string::npos;
    })) << kytest::ReadText(log);

    // Saturated: the host's CPU over a measured window, in which it tries to accept again every
    // quarter second and fails, and says nothing more: nothing was accepted since its line.
    auto pauses = [&] {
        const std::string text = kytest::ReadText(log);
        size_t n = 0;
        for (size_t at = text.find("Error accepting connections, paused"); at != std::string::npos;
             at = text.find("Error accepting connections, paused", at + 1))
            ++n;
        return n;
    };
    const size_t pausesBefore = pauses();
    const double cpu0 = JoinCpuSeconds(host->Pid());
    const auto wall0 = JoinClock::now();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double cpu = JoinCpuSeconds(host->Pid()) - cpu0;
    const double wall = std::chrono::duration<double>(JoinClock::now() - wall0).count();
    ASSERT_GE(cpu0, 0.0);
    EXPECT_LT(cpu, 0.1 * wall) << "CPU seconds " << cpu << " in " << wall;
    EXPECT_EQ(pauses(), pausesBefore);
    EXPECT_NE(
        kytest::ReadText(log).find("DPlaySession: Error accepting connections, paused: Too many open files "
                                   "'NETERR_LISTEN'"),
        std::string::npos)
        << kytest::ReadText(log);

    // The others leave; a good client joins.
    for (auto& c : joined)
        c->Close();
    silent.clear();
    uint32_t id = 0;
    auto client = Join(HostAt(), id);
    EXPECT_GT(id, 1u);
    ASSERT_TRUE(host->WaitFor("CREATED " + std::to_string(id))) << host->Transcript();
}

// 1,000 wrong proofs: every one is counted in the host's log, the answers to their address slow
// down, and a good client joins meanwhile. One address guesses eight times in a row (the delay's
// growth is measured there); 496 others guess twice each, many at once.
//
// The log holds one line per address and second at most: "Join refused from <address> (<n>
// times) '<reason>'", or without the count for one. Past ten lines a second, the refusals of the
// other addresses go into one line a second: "Join refused from <m> other addresses (<n> times)".
// So the counts of all lines add up to exactly 1,000, all for the password.
TEST_F(NetHostileJoin, WrongProofsAreLoggedSlowedAndAGoodClientStillJoins) {
    const std::string password = "Zq7opnSm";
    auto host = Host({"password=" + password});
    const auto start = JoinClock::now();

    std::vector<JoinGuess> serial;
    std::thread grower([&] {
        for (int i = 0; i < 8; ++i)
            serial.push_back(JoinGuessOnce(m_port, "127.0.7.1"));
    });
    std::atomic<int> nextAddress{0}, refused{0};
    std::vector<std::thread> crowd;
    for (int w = 0; w < 28; ++w)
        crowd.emplace_back([&] {
            for (int a; (a = nextAddress++) < 496;) {
                const std::string from =
                    "127.1." + std::to_string(a / 200) + "." + std::to_string(1 + a % 200);
                for (int i = 0; i < 2; ++i)
                    if (JoinGuessOnce(m_port, from).refused) ++refused;
            }
        });
    uint32_t id = 0;
    auto client = Join(HostAt(), id, {"password=" + password});
    EXPECT_GT(id, 1u);
    grower.join();
    for (auto& t : crowd)
        t.join();

    EXPECT_EQ(refused.load(), 992);
    ASSERT_EQ(serial.size(), 8u);
    for (size_t k = 0; k < serial.size(); ++k)
        EXPECT_TRUE(serial[k].refused) << k;
    // After k wrong proofs the address's next challenge waits at least 100 ms * 2^(k-1), at most 1 s.
    for (size_t k = 1; k < serial.size(); ++k) {
        const auto waited = std::chrono::duration_cast<JoinMs>(serial[k].challenged - serial[k - 1].proved);
        const JoinMs least(std::min(100 << (k - 1), 1000));
        EXPECT_GE(waited, least) << "after " << k << " wrong proofs";
    }

    const std::string log = (m_dir / "host.log");
    JoinRefusals r;
    EXPECT_TRUE(kytest::WaitUntil([&] {
        r = JoinReadRefusals(kytest::ReadText(log));
        return r.total >= 1000;
    })) << r.total;
    const double seconds = std::chrono::duration<double>(JoinClock::now() - start).count();
    EXPECT_EQ(r.total, 1000u);
    EXPECT_EQ(r.reasons["'NETERR_INVALIDPASSWORD'"], 1000u);
    EXPECT_LE(r.count["127.0.7.1"], 8u);
    EXPECT_LE(double(r.lines["127.0.7.1"]), seconds + 1);
    EXPECT_LE(double(r.lineTotal), (seconds + 1) * (JoinGuard::kMaxLinesPerInterval + 1));
    EXPECT_EQ(kytest::ReadText(log).find(password), std::string::npos);
}
