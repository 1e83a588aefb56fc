// The server's logic taking any framed message of a request or session class from a seated player
// who does not host, in a started game of the sample: the first byte chooses the class, the rest is
// its body. Before each message the host offers the guest an item of his and an alliance, so that an
// answer can meet an open proposal. Whatever the message, every object of the map stays valid. One
// logic serves every input (it has no server thread, so nothing is sent); a message may change the
// lobby's choices, never the map's consistency. Seeds: every request of the samples acting for the
// guest against the host, and the answers to the host's offers, accepting and refusing.
#include "GlobalData/LEnumerations.h"
#include "Network2/CNetMsg.h"
#include "Protocol/LobbyMsgs.h"
#include "Protocol/ProtocolMessages.h"
#include "Protocol/RequestMsgs.h"
#include "SampleData/CSampleGameFolder.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "Server/CNorServerLogic.h"
#include "SampleData/fuzz/ServerFuzzGame.h"
#include "TestSupport/KyProtocolSamples/PlayerRequestSamples.h"
#include "TestSupport/KyProtocolSamples/ProtocolFuzzKit.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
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
    // The host's and the guest's players; the host's offer: an item a stack of his carries.
    CNorvastID host, guest, offeredItem, offeredHolder;
};

constexpr int32_t kGameFuzzPrice = 10;

// Never destroyed: the map's objects refer to the process's global data, which goes first at exit.
GameFuzzWorld& GameFuzz() {
    static GameFuzzWorld* world = new GameFuzzWorld;
    return *world;
}

// The host's offers to the guest, made anew before each input (an answer closes them).
void GameFuzzOffer(GameFuzzWorld& world) {
    CProposeTradeMsg trade;
    trade.player = world.guest;
    trade.object = world.offeredItem;
    trade.holder = world.offeredHolder;
    trade.price = kGameFuzzPrice;
    ServerFuzzSend(*world.logic, trade, kGameFuzzHost);
    CProposeAllianceMsg alliance;
    alliance.player = world.guest;
    ServerFuzzSend(*world.logic, alliance, kGameFuzzHost);
}

// The first item a stack of the host carries, and that stack.
void GameFuzzFindOffer(GameFuzzWorld& world) {
    const CNorvastScenarioMap* map = world.logic->GetObjectMap();
    for (iterator_omap it(map, kIdTypeStack); !it.IsEnd() && world.offeredItem.IsEmpty(); it.Next()) {
        const CNorStack* stack = GetStack(map, *it.GetId());
        if (!stack || stack->GetOwner() != world.host || stack->GetInventory().GetItems().empty()) continue;
        world.offeredItem = stack->GetInventory().GetItems().front();
        world.offeredHolder = stack->GetId();
    }
}

// One input: the row's index, then the frame's body.
bool GameFuzzWriteSeed(const GameFuzzWorld& world, const std::string& path, CNetMsg& msg) {
    size_t index = 0;
    while (index < world.rows.size() && std::strcmp(world.rows[index]->wireName, msg.GetTypeName()) != 0)
        ++index;
    if (index == world.rows.size()) return false;
    const std::vector<uint8_t> frame = ProtocolFuzzFrame(msg);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.put(char(index));
    out.write(reinterpret_cast<const char*>(frame.data() + kNetMsgHeaderSize),
              static_cast<std::streamsize>(frame.size() - kNetMsgHeaderSize));
    return static_cast<bool>(out);
}

bool GameFuzzWriteSeeds(const GameFuzzWorld& world, const std::string& folder) {
    std::vector<std::unique_ptr<CNetMsg>> samples;
    MakePlayerRequestSamples(world.logic->GetObjectMap(), world.guest, world.host, nullptr, samples);
    for (const bool accept : {true, false}) {
        auto trade = std::make_unique<CAcceptTradeMsg>();
        trade->player = world.host;
        trade->object = world.offeredItem;
        trade->holder = world.offeredHolder;
        trade->price = kGameFuzzPrice;
        trade->accept = accept;
        samples.push_back(std::move(trade));
        auto alliance = std::make_unique<CAcceptAllianceMsg>();
        alliance->player = world.host;
        alliance->accept = accept;
        samples.push_back(std::move(alliance));
    }
    for (size_t i = 0; i < samples.size(); ++i)
        if (!GameFuzzWriteSeed(world, folder + "/game" + std::to_string(i), *samples[i])) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    GameFuzzWorld& world = GameFuzz();
    world.logic = ServerFuzzStartGame(world.game, "fuzz_servergamerequest", kGameFuzzHost, kGameFuzzGuest);
    if (!world.logic) std::abort();
    size_t count = 0;
    const ProtocolMsgClass* rows = GetProtocolMsgClasses(count);
    for (size_t i = 0; i < count; ++i)
        if (rows[i].kind == EProtocolMsgKind::Request || rows[i].kind == EProtocolMsgKind::Session)
            world.rows.push_back(&rows[i]);
    const CNorvastID scenario = world.logic->GetObjectMap()->GetId();
    world.host = CSampleScenarioBuilder::PlayerId(scenario, 1);
    world.guest = CSampleScenarioBuilder::PlayerId(scenario, 2);
    GameFuzzFindOffer(world);
    if (world.offeredItem.IsEmpty()) {
        std::fprintf(stderr, "no stack of the host carries an item to offer\n");
        std::abort();
    }
    const char* seeds = std::getenv("KY_FUZZ_WRITE_SEEDS");
    if (seeds && !GameFuzzWriteSeeds(world, seeds)) {
        std::fprintf(stderr, "the game request seeds cannot be written\n");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    GameFuzzWorld& world = GameFuzz();
    const ProtocolMsgClass& row = *world.rows[data[0] % world.rows.size()];
    GameFuzzOffer(world);
    world.logic->DispatchRequest(ProtocolFuzzMessage(row.wireName, data + 1, size - 1), kGameFuzzGuest);
    CNorvastScenarioMap* map = world.logic->GetObjectMap();
    if (!map || map->GetBatchDepth() != 0) __builtin_trap();
    for (const CScenarioObjectTable::Node* node = map->GetTable().First(); node;
         node = map->GetTable().Next(node))
        if (!node->object->IsValid(map)) __builtin_trap();
    return 0;
}
