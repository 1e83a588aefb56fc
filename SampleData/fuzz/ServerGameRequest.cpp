// The server's logic taking any framed message of a request or session class from a seated player
// who does not host, in a started game of the sample: the first byte chooses the class, the rest is
// its body. Whatever the message, every object of the map stays valid. One logic serves every input
// (it has no server thread, so nothing is sent); a message may change the lobby's choices, never the
// map's consistency.
#include "GlobalData/LEnumerations.h"
#include "Network2/CNetMsg.h"
#include "Protocol/LobbyMsgs.h"
#include "Protocol/ProtocolMessages.h"
#include "SampleData/CSampleGameFolder.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "Server/CNorServerLogic.h"
#include "TestSupport/KyProtocolSamples/ProtocolFuzzKit.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kGameFuzzHost = 2;
constexpr uint32_t kGameFuzzGuest = 3;

struct GameFuzzWorld {
    CSampleGameFolder game;
    std::unique_ptr<CNorServerLogic> logic;
    std::vector<const ProtocolMsgClass*> rows;
};

// Never destroyed: the map's objects refer to the process's global data, which goes first at exit.
GameFuzzWorld& GameFuzz() {
    static GameFuzzWorld* world = new GameFuzzWorld;
    return *world;
}

template <class Msg>
bool GameFuzzSend(CNorServerLogic& logic, Msg& msg, uint32_t from) {
    CStreamBits stream;
    return FrameNetMsg(msg, stream) && logic.DispatchRequest(stream.GetData(), from);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    GameFuzzWorld& world = GameFuzz();
    std::string error;
    if (!world.game.Build("fuzz_servergamerequest", error)) {
        std::fprintf(stderr, "the sample game cannot be built: %s\n", error.c_str());
        std::abort();
    }
    world.logic = std::make_unique<CNorServerLogic>(nullptr, true, false, 3);
    world.logic->SetGameFolder(world.game.Path());
    if (!world.logic->LoadGame(world.game.SampleFile().c_str(), CNorvastID(), true, false)) std::abort();
    world.logic->OnPlayerJoined(kGameFuzzHost);
    world.logic->OnPlayerJoined(kGameFuzzGuest);
    CMenusReqRaceMsg human;
    human.race = LRaceCategory::L_HUMAN;
    CMenusReqRaceMsg heretic;
    heretic.race = LRaceCategory::L_HERETIC;
    CMenusReqStartGameMsg start;
    if (!GameFuzzSend(*world.logic, human, kGameFuzzHost) ||
        !GameFuzzSend(*world.logic, heretic, kGameFuzzGuest) ||
        !GameFuzzSend(*world.logic, start, kGameFuzzHost) ||
        !GameFuzzSend(*world.logic, start, kGameFuzzGuest)) {
        std::fprintf(stderr, "the sample game cannot be started\n");
        std::abort();
    }
    size_t count = 0;
    const ProtocolMsgClass* rows = GetProtocolMsgClasses(count);
    for (size_t i = 0; i < count; ++i)
        if (rows[i].kind == EProtocolMsgKind::Request || rows[i].kind == EProtocolMsgKind::Session)
            world.rows.push_back(&rows[i]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    GameFuzzWorld& world = GameFuzz();
    const ProtocolMsgClass& row = *world.rows[data[0] % world.rows.size()];
    world.logic->DispatchRequest(ProtocolFuzzMessage(row.wireName, data + 1, size - 1), kGameFuzzGuest);
    CNorvastScenarioMap* map = world.logic->GetObjectMap();
    if (!map || map->GetBatchDepth() != 0) __builtin_trap();
    for (const CScenarioObjectTable::Node* node = map->GetTable().First(); node;
         node = map->GetTable().Next(node))
        if (!node->object->IsValid(map)) __builtin_trap();
    return 0;
}
