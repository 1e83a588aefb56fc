// The fixture of the tests that run the network transport between processes on 127.0.0.1: a host
// and its clients are session peers (NetSessionPeer) a test drives by their input and output
// lines, with a relay between them where the traffic must be seen or changed.
#pragma once

#include "Network2/tests/NetRelay.h"
#include "TestSupport/KyChildProcess.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace net2test {

using kytest::ChildProcess;
using kytest::LineField;

inline std::string PeerProgram() {
    return std::string(KY_NET_PROGRAM_DIR) + "/NetSessionPeer";
}

class NetProcesses : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(kytest::PathExists(PeerProgram())) << PeerProgram(); }

    // A hosting peer, waited for until it listens; its ports go to m_port and m_listing.
    std::unique_ptr<ChildProcess> Host(std::vector<std::string> args, const std::string& log = "host.log") {
        kytest::WriteText(m_dir / log, "");
        args.insert(args.begin(), "host");
        args.push_back("log=" + (m_dir / log));
        auto host = std::make_unique<ChildProcess>(PeerProgram(), args);
        std::string ready;
        if (!host->Ok() || !host->WaitFor("READY", &ready)) {
            ADD_FAILURE() << "the host did not start:\n" << host->Transcript();
            return host;
        }
        m_port = uint16_t(LineField(ready, "port"));
        m_listing = uint16_t(LineField(ready, "listing"));
        return host;
    }

    // A peer that lists (mode "list") or lists and joins (mode "client") at `at` ("" for the
    // local network), with the host's listing port.
    std::unique_ptr<ChildProcess> Peer(const std::string& mode, const std::string& at,
                                       std::vector<std::string> args = {}) {
        args.insert(args.begin(), mode);
        args.push_back("listing=" + std::to_string(m_listing));
        if (!at.empty()) args.push_back("at=" + at);
        // A listing at an address ends with the host's reply, so its window only bounds a reply
        // that never comes; a LAN listing always waits its whole window, kept long enough for a
        // loaded machine.
        args.push_back(at.empty() ? "window=3000" : "window=60000");
        return std::make_unique<ChildProcess>(PeerProgram(), args);
    }

    // A client that joined; its id goes to `id`.
    std::unique_ptr<ChildProcess> Join(const std::string& at, uint32_t& id,
                                       std::vector<std::string> args = {}) {
        auto client = Peer("client", at, std::move(args));
        std::string joined;
        EXPECT_TRUE(client->WaitFor("JOINED", &joined)) << client->Transcript();
        id = uint32_t(LineField(joined, "id"));
        return client;
    }

    // A relay in front of the host at 127.0.0.2, on the host's own ports.
    std::unique_ptr<net2test::NetRelay> Relay(net2test::NetRelayOptions options) {
        options.frontAddress = "127.0.0.2";
        options.frontPort = m_port;
        options.targetPort = m_port;
        options.udpFrontPort = m_listing;
        options.udpTargetPort = m_listing;
        auto relay = std::make_unique<net2test::NetRelay>(std::move(options));
        EXPECT_TRUE(relay->Ok());
        return relay;
    }
    std::string RelayAt() const { return "127.0.0.2:" + std::to_string(m_listing); }
    std::string HostAt() const { return "127.0.0.1:" + std::to_string(m_listing); }

    // Reads `count` messages of `peer` from `sender`, expecting them whole, in order, of `size`.
    static void ExpectMessages(ChildProcess& peer, uint32_t sender, uint32_t count, uint32_t size) {
        for (uint32_t seq = 0; seq < count; ++seq) {
            std::string line;
            ASSERT_TRUE(peer.WaitFor("MSG", &line)) << "message " << seq << "\n" << peer.Transcript();
            ASSERT_EQ(line, "MSG from=" + std::to_string(sender) + " seq=" + std::to_string(seq) +
                                " size=" + std::to_string(size) + " intact=1");
        }
    }

    kytest::TempDir m_dir;
    uint16_t m_port = 0;
    uint16_t m_listing = 0;
};

} // namespace net2test
