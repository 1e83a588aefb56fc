#pragma once
// A game over TCP on 127.0.0.1: the server on the rig, the host's client in this process on the
// human seat, and the guest in a second process (RunServer --client) on the heretic's, started once
// the host has.
#include "ServerTestKit.h"
#include "TestSupport/KyChildProcess.h"

#include <memory>
#include <string>
#include <vector>

// Starts the server of the game folder `game` with `builder` on a TCP session named `name`, seats the host as
// the human and the guest process (run with `guestMode`, e.g. "--stay" or "--battle"), and starts the game.
inline void ServerStartTcpGameWithGuest(const std::string& game, ServerRig& rig, INorServerBuilder* builder,
                                        const char* name, CScriptedClient& host, const char* guestMode,
                                        std::unique_ptr<kytest::ChildProcess>& guest) {
    rig.service = TcpService(0);
    ASSERT_NE(rig.service, nullptr);
    ASSERT_TRUE(rig.service->CreateSession(rig.session, kScriptedClientApplication, name, nullptr));
    rig.server = std::make_unique<CNorServer>(rig.session.get(), builder);
    ASSERT_TRUE(rig.server->Start());
    uint16_t sessionPort = 0, listingPort = 0;
    ASSERT_TRUE(KyNetGetHostPorts(rig.session.get(), sessionPort, listingPort));
    ASSERT_TRUE(rig.Join(host, "Ayla"));
    CMenusReqRaceMsg human = ServerRaceRequest(LRaceCategory::L_HUMAN);
    ASSERT_TRUE(host.Send(human));
    ASSERT_TRUE(host.PumpUntilClass("CMenusAnsRaceMsg"));
    guest = std::make_unique<kytest::ChildProcess>(
        std::string(KY_SERVER_PROGRAM_DIR) + "/RunServer",
        std::vector<std::string>{game, "--client", std::to_string(listingPort), guestMode});
    ASSERT_TRUE(guest->Ok());
    ASSERT_TRUE(guest->WaitFor("guest: seated")) << guest->Transcript();
    CMenusReqStartGameMsg start;
    ASSERT_TRUE(host.Send(start));
    ASSERT_TRUE(host.PumpUntilClass("CJoinGameMsg"));
    ASSERT_TRUE(guest->WaitFor("guest: done")) << guest->Transcript();
}
