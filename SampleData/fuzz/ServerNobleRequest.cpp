// The server's logic taking any body of a thief's action or cancel request from the player whose turn
// it is, in a started game of the sample, with a thief's choice open: before each input the server
// offers the first stack of that player every action against the first stack of the other player.
// The first byte chooses the class, the rest is its body. Whatever the message, every object of the
// map stays valid and no change batch stays open. One logic serves every input (it has no server
// thread, so nothing is sent). Seeds: each action against the offered target, and the cancel.
#include "GlobalData/LEnumerations.h"
#include "Network2/CNetMsg.h"
#include "Protocol/CmdStackMsgs.h"
#include "Protocol/LobbyMsgs.h"
#include "Protocol/RequestMsgs.h"
#include "SampleData/CSampleGameFolder.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/ScenIdTypes.h"
#include "Server/CNorServerLogic.h"
#include "SampleData/fuzz/ServerFuzzGame.h"
#include "TestSupport/KyProtocolSamples/ProtocolFuzzKit.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr uint32_t kNobleFuzzHost = 2;
constexpr uint32_t kNobleFuzzGuest = 3;

struct NobleFuzzWorld {
    CSampleGameFolder game;
    std::unique_ptr<CNorServerLogic> logic;
    CNorvastID host, guest;
};

// Never destroyed: the map's objects refer to the process's global data, which goes first at exit.
NobleFuzzWorld& NobleFuzz() {
    static NobleFuzzWorld* world = new NobleFuzzWorld;
    return *world;
}

const char* const kNobleFuzzClasses[] = {CNobleActionMsg::kWireName, CNobleActionCancelMsg::kWireName};

// The first stack of the player in map order; empty when it has none left.
CNorvastID NobleFuzzFirstStack(const NobleFuzzWorld& world, const CNorvastID& player) {
    const CNorvastScenarioMap* map = world.logic->GetObjectMap();
    for (iterator_omap it(map, kIdTypeStack); !it.IsEnd(); it.Next()) {
        const CNorStack* stack = GetStack(map, *it.GetId());
        if (stack && stack->GetOwner() == player) return *it.GetId();
    }
    return CNorvastID();
}

// Opens the choice of the host's first stack against the guest's first stack, every action offered.
void NobleFuzzOffer(NobleFuzzWorld& world, CCmdNobleActionMsg& choose) {
    choose.stack = NobleFuzzFirstStack(world, world.host);
    choose.owner = world.host;
    choose.target = NobleFuzzFirstStack(world, world.guest);
    for (const LNobleActionCat* action :
         {&LNobleActionCat::L_POISON_STACK, &LNobleActionCat::L_SPY, &LNobleActionCat::L_STEAL_ITEM,
          &LNobleActionCat::L_ASSASSINATE, &LNobleActionCat::L_MISFIT, &LNobleActionCat::L_DUEL,
          &LNobleActionCat::L_POISON_CITY, &LNobleActionCat::L_STEAL_SPELL, &LNobleActionCat::L_BRIBE,
          &LNobleActionCat::L_STEAL_GOLD, &LNobleActionCat::L_RIOT_CITY, &LNobleActionCat::L_STEAL_MERCHANT,
          &LNobleActionCat::L_STEAL_MAGE, &LNobleActionCat::L_SPY_RUIN})
        choose.actions.push_back(*action);
    choose.SetPlayer(world.host);
    world.logic->SendCommand(choose, true);
}

bool NobleFuzzWriteSeed(const std::string& path, uint8_t index, CNetMsg& msg) {
    const std::vector<uint8_t> frame = ProtocolFuzzFrame(msg);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.put(char(index));
    out.write(reinterpret_cast<const char*>(frame.data() + kNetMsgHeaderSize),
              static_cast<std::streamsize>(frame.size() - kNetMsgHeaderSize));
    return static_cast<bool>(out);
}

bool NobleFuzzWriteSeeds(NobleFuzzWorld& world, const std::string& folder) {
    CCmdNobleActionMsg offer;
    NobleFuzzOffer(world, offer);
    int written = 0;
    for (const LNobleActionCat& action : offer.actions) {
        CNobleActionMsg request;
        request.stack = offer.stack;
        request.target = offer.target;
        request.object = CNorvastID();
        request.action = action.GetValue();
        if (!NobleFuzzWriteSeed(folder + "/noble" + std::to_string(written++), 0, request)) return false;
    }
    CNobleActionCancelMsg cancel;
    cancel.stack = offer.stack;
    return NobleFuzzWriteSeed(folder + "/noble" + std::to_string(written), 1, cancel);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    NobleFuzzWorld& world = NobleFuzz();
    world.logic = ServerFuzzStartGame(world.game, "fuzz_servernoblerequest", kNobleFuzzHost, kNobleFuzzGuest);
    if (!world.logic) std::abort();
    const CNorvastID scenario = world.logic->GetObjectMap()->GetId();
    world.host = CSampleScenarioBuilder::PlayerId(scenario, 1);
    world.guest = CSampleScenarioBuilder::PlayerId(scenario, 2);
    const CNorvastID* current = world.logic->GetCurrentPlayerId();
    if (!current || *current != world.host) {
        std::fprintf(stderr, "the host does not play the first turn\n");
        std::abort();
    }
    const char* seeds = std::getenv("KY_FUZZ_WRITE_SEEDS");
    if (seeds && !NobleFuzzWriteSeeds(world, seeds)) {
        std::fprintf(stderr, "the thief request seeds cannot be written\n");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    NobleFuzzWorld& world = NobleFuzz();
    CCmdNobleActionMsg offer;
    NobleFuzzOffer(world, offer);
    const char* wireName = kNobleFuzzClasses[data[0] % 2];
    world.logic->DispatchRequest(ProtocolFuzzMessage(wireName, data + 1, size - 1), kNobleFuzzHost);
    CNorvastScenarioMap* map = world.logic->GetObjectMap();
    if (!map || map->GetBatchDepth() != 0) __builtin_trap();
    for (const CScenarioObjectTable::Node* node = map->GetTable().First(); node;
         node = map->GetTable().Next(node))
        if (!node->object->IsValid(map)) __builtin_trap();
    return 0;
}
