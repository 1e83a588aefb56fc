// The network transport between processes on 127.0.0.1: a host and its clients are session peers
// (NetSessionPeer) this test drives by their input and output lines. Where the traffic must be
// seen or changed, a relay stands between them: the host listens on 127.0.0.1, the relay on the
// same ports at 127.0.0.2, and the clients list and join at 127.0.0.2.
#include "Network2/KyNetFactory.h"
#include "Network2/tests/NetProcessesFixture.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using kytest::ChildProcess;
using kytest::LineField;
using net2test::NetProcesses;

// The LAN listing (only loopback needed: its targets include 127.0.0.1) and the listing at an
// address show the same session; the counts follow a join.
TEST_F(NetProcesses, ListingShowsNameCountsMaximumAndPasswordFlag) {
    auto host = Host({"name=Listed Game", "password=sesame", "max=3"});
    const uint16_t guardedListing = m_listing;
    auto open = Host({"name=Open Game", "max=5"}, "open.log");
    const uint16_t openListing = m_listing;

    struct Case {
        uint16_t listing;
        std::string at;
        std::string expected;
    } cases[] = {
        {guardedListing, "", "LISTED name=Listed Game players=0 max=3 password=1"},
        {guardedListing, "127.0.0.1:" + std::to_string(guardedListing),
         "LISTED name=Listed Game players=0 max=3 password=1"},
        {openListing, "", "LISTED name=Open Game players=0 max=5 password=0"},
        {openListing, "127.0.0.1:" + std::to_string(openListing),
         "LISTED name=Open Game players=0 max=5 password=0"},
    };
    for (const Case& c : cases) {
        m_listing = c.listing;
        auto lister = Peer("list", c.at);
        std::string line;
        ASSERT_TRUE(lister->WaitFor("LISTED", &line)) << c.at << "\n" << lister->Transcript();
        EXPECT_EQ(line, c.expected) << c.at;
        ASSERT_TRUE(lister->WaitFor("LIST_END", &line));
        EXPECT_EQ(line, "LIST_END count=1") << c.at;
        lister->Reap();
    }

    // One player in each session: the listing counts it, and names it only where there is no
    // password.
    struct Joined {
        uint16_t listing;
        std::vector<std::string> args;
        ChildProcess* host;
        std::string expected;
    } joins[] = {
        {openListing, {"name=Wren"}, open.get(), "LISTED name=Open Game players=1 max=5 password=0"},
        {guardedListing,
         {"name=Tam", "password=sesame"},
         host.get(),
         "LISTED name=Listed Game players=1 max=3 password=1"},
    };
    std::vector<std::unique_ptr<ChildProcess>> clients;
    for (Joined& j : joins) {
        m_listing = j.listing;
        uint32_t id = 0;
        clients.push_back(Join(HostAt(), id, j.args));
        ASSERT_TRUE(j.host->WaitFor("CREATED " + std::to_string(id)));
        const bool named = j.listing == openListing;
        for (const std::string& at : {std::string(), HostAt()}) {
            auto lister = Peer("list", at);
            std::string line;
            ASSERT_TRUE(lister->WaitFor("LISTED", &line)) << lister->Transcript();
            EXPECT_EQ(line, j.expected) << at;
            ASSERT_TRUE(lister->WaitFor("LIST_END"));
            const std::vector<std::string> players = lister->Skipped();
            EXPECT_EQ(players,
                      named ? std::vector<std::string>{"PLAYER id=" + std::to_string(id) + " name=Wren"}
                            : std::vector<std::string>{})
                << at;
            lister->Reap();
        }
    }
}

// A wrong password is refused, the right one joins, and neither ever passes the wire or reaches
// a log in clear; the host asks the default cost of the proof's key.
TEST_F(NetProcesses, PasswordIsCheckedAndNeverTravels) {
    const std::string password = "Zq7opnSm", wrong = "Kx4guess";
    auto host = Host({"name=Guarded", "password=" + password,
                      "proofcost=" + std::to_string(KyNetTransportSettings{}.proofCostLog2)});
    net2test::NetRelayOptions options;
    options.record = true;
    auto relay = Relay(options);

    const std::vector<std::string> logs = {"host.log", "refused.log", "missing.log", "client.log"};
    for (size_t i = 1; i < logs.size(); ++i)
        kytest::WriteText(m_dir / logs[i], "");
    auto refused = Peer("client", RelayAt(), {"password=" + wrong, "log=" + (m_dir / logs[1])});
    ASSERT_TRUE(refused->WaitFor("JOIN_FAILED")) << refused->Transcript();
    auto missing = Peer("client", RelayAt(), {"log=" + (m_dir / logs[2])});
    ASSERT_TRUE(missing->WaitFor("JOIN_FAILED")) << missing->Transcript();
    uint32_t id = 0;
    auto client = Join(RelayAt(), id, {"password=" + password, "log=" + (m_dir / logs[3])});
    ASSERT_TRUE(host->WaitFor("CREATED " + std::to_string(id))) << host->Transcript();
    EXPECT_GE(relay->Accepted(), 3);

    std::vector<uint8_t> traffic = relay->Recorded();
    EXPECT_FALSE(traffic.empty());
    EXPECT_NE(kytest::ReadText(m_dir / logs[1]).find("NETERR_INVALIDPASSWORD"), std::string::npos);
    for (const std::string& secret : {password, wrong}) {
        EXPECT_FALSE(net2test::NetBytesContain(traffic, secret)) << secret;
        for (const auto& log : logs)
            EXPECT_EQ(kytest::ReadText(m_dir / log).find(secret), std::string::npos) << secret << " " << log;
    }
}

// A second client is refused when the maximum is 1, and when joining is stopped.
TEST_F(NetProcesses, FullOrClosedSessionRefusesASecondClient) {
    for (bool stopJoining : {false, true}) {
        SCOPED_TRACE(stopJoining ? "AllowJoin(false)" : "maximum 1");
        auto host = Host({stopJoining ? "max=4" : "max=1"});
        uint32_t first = 0;
        auto client = Join(HostAt(), first);
        ASSERT_TRUE(host->WaitFor("CREATED " + std::to_string(first)));
        if (stopJoining) {
            host->Command("allow 0");
            ASSERT_TRUE(host->WaitFor("OK"));
        }
        auto second = Peer("client", HostAt());
        ASSERT_TRUE(second->WaitFor("JOIN_FAILED")) << second->Transcript();
        if (stopJoining) {
            host->Command("allow 1");
            ASSERT_TRUE(host->WaitFor("OK"));
            uint32_t third = 0;
            auto again = Join(HostAt(), third);
            EXPECT_NE(third, first);
        }
    }
}

// A kick reaches the kicked client, as its own id, and the host.
TEST_F(NetProcesses, KickReachesTheKickedClientAndTheHost) {
    auto host = Host({});
    uint32_t a = 0, b = 0;
    auto first = Join(HostAt(), a);
    auto second = Join(HostAt(), b);
    ASSERT_TRUE(host->WaitFor("CREATED " + std::to_string(a)));
    ASSERT_TRUE(host->WaitFor("CREATED " + std::to_string(b)));
    EXPECT_GT(a, 1u);
    EXPECT_GT(b, 1u);
    EXPECT_NE(a, b);

    host->Command("kick " + std::to_string(b));
    ASSERT_TRUE(host->WaitFor("OK")) << host->Transcript();
    EXPECT_TRUE(second->WaitFor("DESTROYED " + std::to_string(b))) << second->Transcript();
    EXPECT_TRUE(host->WaitFor("DESTROYED " + std::to_string(b))) << host->Transcript();
    // The other client stays, and hears of the kicked one.
    EXPECT_TRUE(first->WaitFor("DESTROYED " + std::to_string(b))) << first->Transcript();
    host->Command("send " + std::to_string(a) + " 1 64");
    EXPECT_TRUE(first->WaitFor("MSG from=1 seq=0 size=64 intact=1")) << first->Transcript();
}

// A killed host is noticed by the connection closing: the client's keep-alive time-out is far
// longer than any test, so nothing else can end its session.
TEST_F(NetProcesses, KilledHostGivesSessionLostByTheConnectionClosing) {
    auto host = Host({"keepalive=200,600000"});
    uint32_t id = 0;
    auto client = Join(HostAt(), id, {"keepalive=200,600000"});
    ASSERT_TRUE(host->WaitFor("CREATED " + std::to_string(id)));
    host->Signal(SIGKILL);
    host->Reap();
    EXPECT_TRUE(client->WaitFor("DESTROYED 1")) << client->Transcript();
}

// A stopped host keeps its connection open: only the keep-alive time-out ends the session.
TEST_F(NetProcesses, StoppedHostGivesSessionLostByTheKeepAliveTimeOut) {
    auto host = Host({"keepalive=100,600000"});
    uint32_t id = 0;
    auto client = Join(HostAt(), id, {"keepalive=100,2000"});
    ASSERT_TRUE(host->WaitFor("CREATED " + std::to_string(id)));
    host->Signal(SIGSTOP);
    EXPECT_TRUE(client->WaitFor("DESTROYED 1")) << client->Transcript();
    host->Signal(SIGKILL);
    host->Signal(SIGCONT);
    host->Reap();
}

// The largest message arrives whole both ways; one byte more is refused by Send.
TEST_F(NetProcesses, LargestMessagesArriveAndLargerAreRefused) {
    auto host = Host({});
    uint32_t id = 0;
    auto client = Join(HostAt(), id);
    ASSERT_TRUE(host->WaitFor("CREATED " + std::to_string(id)));

    client->Command("send 1 3 524288");
    ASSERT_TRUE(client->WaitFor("SENT 3")) << client->Transcript();
    ExpectMessages(*host, id, 3, 0x80000);
    host->Command("send " + std::to_string(id) + " 3 524288");
    ASSERT_TRUE(host->WaitFor("SENT 3")) << host->Transcript();
    ExpectMessages(*client, 1, 3, 0x80000);

    client->Command("send 1 1 524289");
    EXPECT_TRUE(client->WaitFor("SEND_REFUSED 0")) << client->Transcript();
    host->Command("send " + std::to_string(id) + " 1 524289");
    EXPECT_TRUE(host->WaitFor("SEND_REFUSED 0")) << host->Transcript();
}

// 10,000 messages each way arrive in order through a relay that writes every byte on its own.
TEST_F(NetProcesses, ManyMessagesEachWayThroughOneByteWrites) {
    auto host = Host({});
    net2test::NetRelayOptions options;
    options.oneByteWrites = true;
    auto relay = Relay(options);
    uint32_t id = 0;
    auto client = Join(RelayAt(), id);
    ASSERT_TRUE(host->WaitFor("CREATED " + std::to_string(id)));

    client->Command("send 1 10000 100");
    host->Command("send " + std::to_string(id) + " 10000 60");
    ExpectMessages(*host, id, 10000, 100);
    ExpectMessages(*client, 1, 10000, 60);
}

// A message whose own size field differs from the length it arrived with is refused and logged;
// the messages around it still arrive.
TEST_F(NetProcesses, MessageOfTheWrongSizeIsRefusedAndLogged) {
    auto host = Host({});
    net2test::NetRelayOptions options;
    // The second game message towards the host gets an envelope one byte longer than it is.
    std::atomic<int> envelopes{0};
    options.rewriteToTarget = [&envelopes](std::vector<uint8_t>& frame) {
        if (frame.size() >= 28 && std::memcmp(&frame[8], "KYSS", 4) == 0 && frame[12] == 6 &&
            ++envelopes == 2)
            ++frame[24];
    };
    auto relay = Relay(options);
    uint32_t id = 0;
    auto client = Join(RelayAt(), id);
    ASSERT_TRUE(host->WaitFor("CREATED " + std::to_string(id)));

    client->Command("send 1 3 80");
    std::string line;
    ASSERT_TRUE(host->WaitFor("MSG", &line)) << host->Transcript();
    EXPECT_EQ(line, "MSG from=" + std::to_string(id) + " seq=0 size=80 intact=1");
    ASSERT_TRUE(host->ReadLine(line));
    EXPECT_EQ(line, "RECEIVE 3") << host->Transcript();
    ASSERT_TRUE(host->WaitFor("MSG", &line)) << host->Transcript();
    EXPECT_EQ(LineField(line, "seq"), 2) << line;
    EXPECT_NE(kytest::ReadText(m_dir / "host.log")
                  .find("DPlayPlayer: Error normal messages invalid size 'ERROR NOT FOUND'\n"),
              std::string::npos)
        << kytest::ReadText(m_dir / "host.log");
}
