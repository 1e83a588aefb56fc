#include "NetFixture.h"

#include "PlatformNet/KyNetListing.h"
#include "PlatformNet/KyNetStream.h"

#include <gtest/gtest.h>

#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::vector<std::uint8_t> ListingBytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// A listing host on 127.0.0.1 that answers "name:" followed by the request's payload, and refuses
// requests whose payload is "quiet".
struct ListingHostFixture {
    ListingHostFixture() {
        host = ky::KyNetServeListing(io, "127.0.0.1", 0,
                                     [](const std::vector<std::uint8_t>& q, std::vector<std::uint8_t>& r) {
                                         if (q == ListingBytes("quiet")) return false;
                                         r = ListingBytes("name:");
                                         r.insert(r.end(), q.begin(), q.end());
                                         return true;
                                     });
    }
    ky::KyNetIo io;
    std::unique_ptr<ky::KyNetListingHost> host;
};

} // namespace

// Listing at an address, given as "host:port" or through the LAN targets kept to loopback (the
// tests send nothing past this machine).
TEST(NetListingTest, HostAnswersAtAnAddressAndOnLoopback) {
    ListingHostFixture f;
    ASSERT_TRUE(f.host);
    const std::uint16_t port = f.host->Port();

    std::string host;
    std::uint16_t p = 0;
    ASSERT_TRUE(ky::KyNetParseHostPort("localhost:" + std::to_string(port), 1, host, p));
    auto replies = ky::KyNetListHosts({{host, p}}, ListingBytes("abc"), 60000, 1);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].payload, ListingBytes("name:abc"));
    EXPECT_EQ(replies[0].from.address, "127.0.0.1");
    EXPECT_EQ(replies[0].from.port, port);

    auto lan = ky::KyNetLanListingTargets(port);
    ASSERT_FALSE(lan.empty());
    EXPECT_EQ(lan.back().address, "127.0.0.1");
    for (const auto& t : lan)
        EXPECT_EQ(t.port, port);
    std::vector<ky::KyNetEndpoint> loopbackOnly;
    for (const auto& t : lan)
        if (t.address.rfind("127.", 0) == 0) loopbackOnly.push_back(t);
    replies = ky::KyNetListHosts(loopbackOnly, ListingBytes("lan"), 60000, 1);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].payload, ListingBytes("name:lan"));
}

// A host that declines to answer gives no reply within the window; the host keeps serving.
TEST(NetListingTest, DeclinedRequestGetsNoReply) {
    ListingHostFixture f;
    ASSERT_TRUE(f.host);
    ky::KyNetEndpoint at{"127.0.0.1", f.host->Port()};
    EXPECT_TRUE(ky::KyNetListHosts({at}, ListingBytes("quiet"), 200).empty());
    EXPECT_EQ(ky::KyNetListHosts({at}, ListingBytes("x"), 60000, 1).size(), 1u);
    std::string error;
    EXPECT_TRUE(ky::KyNetListHosts({}, {}, 60000, 1, &error).empty()); // nowhere to send
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_TRUE(
        ky::KyNetListHosts({at}, std::vector<std::uint8_t>(ky::kKyNetListingMaxPayload + 1), 60000, 1, &error)
            .empty());
    EXPECT_FALSE(error.empty());
}

// Replies that do not parse are dropped: a fake host answers with a wrong tag, a wrong version and
// a short datagram before its well-formed reply, which alone is listed.
TEST(NetListingTest, RepliesThatDoNotParseAreDropped) {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
    std::thread fake([fd] {
        std::uint8_t buf[2048];
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        ssize_t n = ::recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n <= 0) return;
        auto good = ky::KyNetMakeListingDatagram(ky::KyNetListingKind::Reply, ListingBytes("good"));
        auto wrongTag = ky::KyNetMakeListingDatagram(ky::KyNetListingKind::Request, ListingBytes("bad"));
        auto wrongVersion = good;
        wrongVersion[4] = 9;
        std::vector<std::uint8_t> shortOne(good.begin(), good.begin() + 3);
        for (const auto* d : {&wrongTag, &wrongVersion, &shortOne, &good})
            ::sendto(fd, d->data(), d->size(), 0, reinterpret_cast<sockaddr*>(&from), fromLen);
    });
    auto replies = ky::KyNetListHosts({{"127.0.0.1", ntohs(a.sin_port)}}, ListingBytes("q"), 60000, 1);
    fake.join();
    ::close(fd);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].payload, ListingBytes("good"));
}
