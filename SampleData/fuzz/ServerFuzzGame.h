#pragma once
// What the server fuzz targets share: a request framed and dispatched as a client's, and the sample
// game started by two clients, the host human and the guest heretic, the host's turn first.
#include "GlobalData/LEnumerations.h"
#include "Network2/CNetMsg.h"
#include "Protocol/LobbyMsgs.h"
#include "SampleData/CSampleGameFolder.h"
#include "ScenLib/CNorPlayer.h"
#include "Server/CNorServerLogic.h"
#include "TestSupport/KyProtocolSamples/ProtocolFuzzKit.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

template <class Msg>
bool ServerFuzzSend(CNorServerLogic& logic, Msg& msg, uint32_t from) {
    CStreamBits stream;
    return FrameNetMsg(msg, stream) && logic.DispatchRequest(stream.GetData(), from);
}

// The logic of a game of the sample built in a folder named `name`, both clients in and started;
// null, with the reason on stderr, when a step fails.
inline std::unique_ptr<CNorServerLogic> ServerFuzzStartGame(CSampleGameFolder& game, const char* name,
                                                            uint32_t host, uint32_t guest) {
    std::string error;
    if (!game.Build(name, error)) {
        std::fprintf(stderr, "the sample game cannot be built: %s\n", error.c_str());
        return nullptr;
    }
    auto logic = std::make_unique<CNorServerLogic>(nullptr, true, false, 3);
    logic->SetGameFolder(game.Path());
    if (!logic->LoadGame(game.SampleFile().c_str(), CNorvastID(), true, false)) {
        std::fprintf(stderr, "the sample game cannot be loaded\n");
        return nullptr;
    }
    logic->OnPlayerJoined(host);
    logic->OnPlayerJoined(guest);
    CMenusReqRaceMsg human;
    human.race = LRaceCategory::L_HUMAN;
    CMenusReqRaceMsg heretic;
    heretic.race = LRaceCategory::L_HERETIC;
    CMenusReqStartGameMsg start;
    if (!ServerFuzzSend(*logic, human, host) || !ServerFuzzSend(*logic, heretic, guest) ||
        !ServerFuzzSend(*logic, start, host) || !ServerFuzzSend(*logic, start, guest)) {
        std::fprintf(stderr, "the sample game cannot be started\n");
        return nullptr;
    }
    return logic;
}
