// The session's own bytes that bound what peers can make each other do: the player limit against
// what a joining side reads, the listing reply cut to a datagram, the padded listing request, and
// the challenge's key derivation with the bounds a joining side holds a host to.
#include "NetDPlayFixture.h"

#include "Network2/impl/CNetDPlay.h"
#include "Network2/impl/NetDPlayWire.h"
#include "PlatformNet/KyNetListing.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

using namespace dplaytest;

namespace {

netdplay::SessionFacts SessionWireFacts(size_t players, size_t nameLength, const std::string& session) {
    netdplay::SessionFacts facts;
    facts.application = kApplication;
    facts.name = session;
    facts.players = uint32_t(players);
    facts.maxPlayers = netdplay::kMaxSessionPlayers;
    for (size_t i = 0; i < players; ++i)
        facts.list.push_back({uint32_t(i + 2), std::string(nameLength, char('a' + i % 26))});
    return facts;
}

} // namespace

// The limit is the most players whose description, every name the longest, a joining side reads.
TEST(NetDPlaySessionWireTest, TheLimitsDescriptionIsReadAndOneMoreIsNot) {
    EXPECT_EQ(netdplay::kMaxSessionPlayers, 250u); // (65,536 - 308) / 260: below the 256 the list may count
    const std::string longest(netdplay::kMaxNameLength, 'S');
    for (size_t players : {size_t(netdplay::kMaxSessionPlayers), size_t(netdplay::kMaxSessionPlayers) + 1}) {
        netdplay::ControlFrame welcome;
        welcome.type = netdplay::FrameType::Welcome;
        welcome.body = netdplay::MakeFacts(SessionWireFacts(players, netdplay::kMaxNameLength, longest));
        const auto bytes = netdplay::MakeControlFrame(welcome);
        netdplay::ControlFrame back;
        EXPECT_EQ(netdplay::ParseControlFrame(bytes.data(), bytes.size(), back),
                  players == netdplay::kMaxSessionPlayers)
            << players;
    }
    // The count alone bounds it too, whatever the names.
    netdplay::SessionFacts facts;
    const auto over = netdplay::MakeFacts(SessionWireFacts(netdplay::kMaxSessionPlayers + 1, 1, "S"));
    EXPECT_FALSE(netdplay::ParseFacts(over.data(), over.size(), facts));
}

TEST(NetDPlaySessionWireTest, ListingReplyIsCutToTheDatagram) {
    const size_t limit = ky::kKyNetListingMaxPayload;
    const std::string longest(netdplay::kMaxNameLength, 'S');
    struct Case {
        const char* what;
        netdplay::SessionFacts facts;
        size_t listed;     // players the reply names
        size_t nameLength; // the longest listed name
    } cases[] = {
        {"short names stay whole", SessionWireFacts(5, 20, "Arena"), 5, 20},
        // 1,200 - 58 (fixed part with "Arena") = 1,142 for five: 228 each, 223 of them the name.
        {"five longest names", SessionWireFacts(5, netdplay::kMaxNameLength, "Arena"), 5, 223},
        // 1,200 - 308 = 892 for players of 5 + 16 bytes: 42 of them.
        {"the limit, longest names",
         SessionWireFacts(netdplay::kMaxSessionPlayers, netdplay::kMaxNameLength, longest), 42,
         netdplay::kMinListedName},
    };
    for (const Case& c : cases) {
        const auto reply = netdplay::MakeListingFacts(c.facts, limit);
        ASSERT_LE(reply.size(), limit) << c.what;
        ASSERT_FALSE(reply.empty()) << c.what;
        netdplay::SessionFacts back;
        ASSERT_TRUE(netdplay::ParseFacts(reply.data(), reply.size(), back)) << c.what;
        EXPECT_EQ(back.players, c.facts.players) << c.what; // the true count
        EXPECT_EQ(back.name, c.facts.name) << c.what;
        ASSERT_EQ(back.list.size(), c.listed) << c.what;
        for (size_t i = 0; i < back.list.size(); ++i) {
            EXPECT_EQ(back.list[i].id, c.facts.list[i].id) << c.what;
            EXPECT_EQ(back.list[i].name, c.facts.list[i].name.substr(0, c.nameLength)) << c.what;
        }
    }
    // Only the names longer than the common length are cut: 58 + 9 ("Wren") + 5 * (5 + 221) fits.
    auto mixed = SessionWireFacts(6, netdplay::kMaxNameLength, "Arena");
    mixed.list[0].name = "Wren";
    const auto reply = netdplay::MakeListingFacts(mixed, limit);
    netdplay::SessionFacts back;
    ASSERT_TRUE(netdplay::ParseFacts(reply.data(), reply.size(), back));
    ASSERT_EQ(back.list.size(), 6u);
    EXPECT_EQ(back.list[0].name, "Wren");
    for (size_t i = 1; i < 6; ++i)
        EXPECT_EQ(back.list[i].name, mixed.list[i].name.substr(0, 221)) << i;
    EXPECT_EQ(reply, netdplay::MakeFacts(back));
    // Room for not even the session: no reply.
    EXPECT_TRUE(netdplay::MakeListingFacts(mixed, 40).empty());
}

TEST(NetDPlaySessionWireTest, ListingRequestIsPaddedToTheLargestReply) {
    const auto request = netdplay::MakeListingRequest(kApplication);
    ASSERT_EQ(request.size(), ky::kKyNetListingMaxPayload);
    KyNetGuid application;
    ASSERT_TRUE(netdplay::ParseListingRequest(request, application));
    EXPECT_EQ(application, kApplication);
    auto shortRequest = request;
    shortRequest.resize(20); // the unpadded request
    auto dirty = request;
    dirty.back() = 1;
    for (const auto* bad : {&shortRequest, &dirty})
        EXPECT_FALSE(netdplay::ParseListingRequest(*bad, application)) << bad->size();
}

// A host ignores a short request, and answers a padded one with no more bytes than it was sent;
// its listing socket is bound to the host's address only.
TEST(NetDPlaySessionWireTest, HostAnswersOnlyPaddedRequestsAtItsOwnAddress) {
    auto service = MakeService(nullptr, LocalSettings());
    std::unique_ptr<IKyNetSession> session;
    ASSERT_TRUE(service->CreateSession(session, kApplication, "Arena", ""));
    const uint16_t port = static_cast<CNetDPlaySession*>(session.get())->ListingPort();
    const ky::KyNetEndpoint at{"127.0.0.1", port};
    std::vector<uint8_t> shortRequest = netdplay::MakeListingRequest(kApplication);
    shortRequest.resize(20);
    EXPECT_TRUE(ky::KyNetListHosts({at}, shortRequest, 300).empty());
    const auto request = netdplay::MakeListingRequest(kApplication);
    const auto replies = ky::KyNetListHosts({at}, request, 60000, 1);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_LE(replies[0].payload.size(), request.size());

    // Another loopback address takes the same port without sharing it: nothing holds it there.
    int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(probe, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ASSERT_EQ(::inet_pton(AF_INET, "127.0.0.2", &a.sin_addr), 1);
    EXPECT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::close(probe);
}

TEST(NetDPlaySessionWireTest, ChallengeRoundTripsAndAbsurdDerivationsAreRefused) {
    const auto nonce = netdplay::MakeNonce();
    const netdplay::KdfParams host = netdplay::MakeKdfParams(KyNetTransportSettings{}.proofCostLog2);
    EXPECT_TRUE(netdplay::KdfParamsAcceptable(host)); // a default host is joinable
    const auto body = netdplay::MakeChallenge(nonce, host);
    ASSERT_EQ(body.size(), netdplay::kChallengeSize);
    std::vector<uint8_t> nonceBack;
    netdplay::KdfParams back;
    ASSERT_TRUE(netdplay::ParseChallenge(body, nonceBack, back));
    EXPECT_EQ(nonceBack, nonce);
    EXPECT_EQ(back.salt, host.salt);
    EXPECT_EQ(back.costLog2, host.costLog2);
    EXPECT_EQ(back.blockSize, 8u);
    EXPECT_EQ(back.parallel, 1u);
    EXPECT_EQ(netdplay::MakeChallenge(nonceBack, back), body);
    netdplay::ControlFrame frame;
    frame.type = netdplay::FrameType::Challenge;
    frame.body = body;
    const auto bytes = netdplay::MakeControlFrame(frame);
    netdplay::ControlFrame parsed;
    EXPECT_TRUE(netdplay::ParseControlFrame(bytes.data(), bytes.size(), parsed));
    frame.body.resize(netdplay::kNonceSize); // the challenge of a host without the derivation
    const auto old = netdplay::MakeControlFrame(frame);
    EXPECT_FALSE(netdplay::ParseControlFrame(old.data(), old.size(), parsed));

    struct Case {
        uint32_t algorithm, costLog2, blockSize, parallel;
        bool accepted;
    } const cases[] = {
        {1, 10, 8, 1, true},          // the least: 1 MiB
        {1, 18, 8, 4, true},          // the most: 256 MiB, 1 GiB of work
        {0, 15, 8, 1, false},         // unknown algorithms
        {2, 15, 8, 1, false},         //
        {1, 9, 8, 1, false},          // too cheap to guard the password
        {1, 19, 8, 1, false},         // 512 MiB
        {1, 0xFFFFFFFF, 8, 1, false}, // a shift past the word
        {1, 15, 0, 1, false},         //
        {1, 10, 1024, 1, false},      // r beyond 32
        {1, 15, 8, 0, false},         //
        {1, 18, 8, 5, false},         // 1.25 GiB of work
        {1, 15, 8, 0xFFFFFFFF, false},
    };
    for (const Case& c : cases) {
        netdplay::KdfParams p = host;
        p.algorithm = c.algorithm;
        p.costLog2 = c.costLog2;
        p.blockSize = c.blockSize;
        p.parallel = c.parallel;
        EXPECT_EQ(netdplay::ParseChallenge(netdplay::MakeChallenge(nonce, p), nonceBack, back), c.accepted)
            << c.algorithm << " " << c.costLog2 << " " << c.blockSize << " " << c.parallel;
        if (!c.accepted) {
            EXPECT_TRUE(netdplay::DeriveProofKey("secret", p).empty());
        }
    }
    auto longer = body;
    longer.push_back(0);
    EXPECT_FALSE(netdplay::ParseChallenge(longer, nonceBack, back));
}

// A host's costs outside the bounds: it does not host, rather than host a session nobody can join.
TEST(NetDPlaySessionWireTest, HostRefusesCostsNoJoiningSideAccepts) {
    for (uint32_t cost : {netdplay::kKdfMinCostLog2 - 1, 40u}) {
        RecordingLog log;
        KyNetTransportSettings settings = LocalSettings();
        settings.proofCostLog2 = cost;
        auto service = MakeService(&log, settings);
        std::unique_ptr<IKyNetSession> session;
        EXPECT_FALSE(service->CreateSession(session, kApplication, "Arena", "")) << cost;
        EXPECT_TRUE(log.Contains("DPlayService: Error creating session 'NETERR_INVALIDPARAM'")) << cost;
        EXPECT_FALSE(service->HasSession());
    }
}

// A hostile host asks a derivation of minutes and gigabytes: the joining side refuses at once.
TEST(NetDPlaySessionWireTest, JoiningSideRefusesAnAbsurdDerivation) {
    ky::KyNetIo io;
    ky::KyNetHandlers handlers;
    handlers.onFrame = [](const ky::KyNetConnectionPtr& c, ky::KyNetFrameBuffer&& bytes) {
        netdplay::ControlFrame in;
        if (!netdplay::ParseControlFrame(bytes.data(), bytes.size(), in) ||
            in.type != netdplay::FrameType::Hello)
            return;
        netdplay::KdfParams absurd;
        absurd.costLog2 = 30;
        absurd.parallel = 16;
        netdplay::ControlFrame out;
        out.type = netdplay::FrameType::Challenge;
        out.body = netdplay::MakeChallenge(std::vector<uint8_t>(netdplay::kNonceSize, 7), absurd);
        c->Send(netdplay::MakeControlFrame(out));
    };
    auto listener = io.Listen("127.0.0.1", 0, handlers);
    ASSERT_TRUE(listener);
    netdplay::SessionFacts facts;
    facts.application = kApplication;
    facts.sessionPort = listener->Port();
    RecordingLog log;
    auto service = MakeService(&log, LocalSettings());
    CNetDPlaySessEnum listed(facts, "127.0.0.1");
    std::unique_ptr<IKyNetSession> session;
    EXPECT_FALSE(service->JoinSession(session, &listed, "secret"));
    EXPECT_TRUE(log.Contains("DPlayService: Error joining session 'NETERR_INVALIDPARAM'"));
}
