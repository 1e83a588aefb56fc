// The session's limits against many or long-named players, between processes on 127.0.0.1: a host
// admits no more players than a joining side can read, and its listing reply always fits one
// datagram.
#include "Network2/impl/NetDPlayWire.h"
#include "Network2/tests/NetProcessesFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kytest::LineField;
using net2test::NetProcesses;

namespace {

// The PLAYER lines a listing showed, and their names.
std::vector<std::string> HostileListedNames(const std::vector<std::string>& lines) {
    std::vector<std::string> names;
    for (const auto& line : lines)
        if (line.rfind("PLAYER ", 0) == 0) names.push_back(line.substr(line.find("name=") + 5));
    return names;
}

const std::string kHostileLongName(netdplay::kMaxNameLength, 'x');

} // namespace

// A host without a maximum of its own admits the limit, then refuses every further player with
// "session full"; the last welcomes (every name of the longest length) are still read.
TEST_F(NetProcesses, PlayersPastTheLimitAreRefusedAsSessionFull) {
    auto host = Host({});
    kytest::WriteText(m_dir / "client.log", "");
    const uint32_t limit = netdplay::kMaxSessionPlayers;
    auto client = Peer("client", HostAt(),
                       {"players=300", "name=" + kHostileLongName, "log=" + (m_dir / "client.log")});
    std::string line;
    ASSERT_TRUE(client->WaitFor("PLAYERS", &line)) << client->Transcript();
    EXPECT_EQ(LineField(line, "joined"), long(limit));
    EXPECT_EQ(LineField(line, "refused"), long(300 - limit));

    const std::string log = kytest::ReadText(m_dir / "client.log");
    const std::string refusal = "DPlaySession: Error creating player 'NETERR_SESSIONFULL'";
    size_t refusals = 0;
    for (size_t at = log.find(refusal); at != std::string::npos; at = log.find(refusal, at + 1))
        ++refusals;
    EXPECT_EQ(refusals, 300 - limit);

    auto lister = Peer("list", HostAt());
    ASSERT_TRUE(lister->WaitFor("LISTED", &line)) << lister->Transcript();
    EXPECT_EQ(line, "LISTED name=Peer Session players=" + std::to_string(limit) +
                        " max=" + std::to_string(limit) + " password=0");
    ASSERT_TRUE(lister->WaitFor("LIST_END")) << lister->Transcript();
    // Far too many for a datagram: the shortest names, as many as fit, the count still true.
    const auto names = HostileListedNames(lister->Skipped());
    EXPECT_FALSE(names.empty());
    EXPECT_LT(names.size(), limit);
    for (const auto& name : names)
        EXPECT_EQ(name, kHostileLongName.substr(0, netdplay::kMinListedName));
}

// Five players with names of the longest length: the listing answers, with every player and each
// name cut to the longest common length that fits.
TEST_F(NetProcesses, ListingOfLongNamesFitsOneDatagram) {
    auto host = Host({});
    auto client = Peer("client", HostAt(), {"players=5", "name=" + kHostileLongName});
    std::string line;
    ASSERT_TRUE(client->WaitFor("PLAYERS", &line)) << client->Transcript();
    EXPECT_EQ(line, "PLAYERS joined=5 refused=0");

    auto lister = Peer("list", HostAt());
    ASSERT_TRUE(lister->WaitFor("LISTED", &line)) << lister->Transcript();
    EXPECT_EQ(line, "LISTED name=Peer Session players=5 max=" + std::to_string(netdplay::kMaxSessionPlayers) +
                        " password=0");
    ASSERT_TRUE(lister->WaitFor("LIST_END")) << lister->Transcript();
    // The reply's fixed part for "Peer Session" is 65 bytes; five players of 5 bytes and a name each
    // share the remaining 1,135 of 1,200: 222 bytes a name.
    EXPECT_EQ(HostileListedNames(lister->Skipped()),
              std::vector<std::string>(5, kHostileLongName.substr(0, 222)));
}
