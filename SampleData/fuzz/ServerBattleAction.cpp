// The server's logic taking the body of a battle action from the host while a battle of the host's
// company against a neutral stack waits for his choice, in a started game of the sample. Each input
// starts the battle anew inside a change batch that is rolled back afterwards, so every input meets
// the same open battle. Whatever the bytes, every object of the map stays valid. Seeds: the
// computer's answer to the choice, and the same answer with another kind or target.
#include "Battle/CBatLogic.h"
#include "Battle/CBattleDriver.h"
#include "GlobalData/LEnumerations.h"
#include "Network2/CNetMsg.h"
#include "Protocol/LobbyMsgs.h"
#include "Protocol/RequestMsgs.h"
#include "SampleData/CSampleGameFolder.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/Common/CChangeBatch.h"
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
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr uint32_t kBattleFuzzHost = 2;
constexpr uint32_t kBattleFuzzGuest = 3;
constexpr CKyPoint kBattleFuzzNeutral(19, 30);

struct BattleFuzzWorld {
    CSampleGameFolder game;
    std::unique_ptr<CNorServerLogic> logic;
    CNorvastID company, neutral;
};

// Never destroyed: the map's objects refer to the process's global data, which goes first at exit.
BattleFuzzWorld& BattleFuzz() {
    static BattleFuzzWorld* world = new BattleFuzzWorld;
    return *world;
}

void BattleFuzzFindSides(BattleFuzzWorld& world) {
    const CNorvastScenarioMap* map = world.logic->GetObjectMap();
    for (iterator_omap it(map, kIdTypeStack); !it.IsEnd(); it.Next()) {
        const CNorStack* stack = GetStack(map, *it.GetId());
        if (!stack) continue;
        if (world.company.IsEmpty() && stack->IsInside() && IsHumanPlayer(stack->GetOwner(), map))
            world.company = *it.GetId();
        if (!stack->IsInside() && stack->GetPosition() == kBattleFuzzNeutral) world.neutral = *it.GetId();
    }
}

bool BattleFuzzWriteSeeds(BattleFuzzWorld& world, const std::string& folder) {
    CNorvastScenarioMap* map = world.logic->GetObjectMap();
    CChangeBatch batch(map);
    world.logic->StartBattle(false, world.company, world.neutral);
    const auto& kept = world.logic->GetBattles().GetKeptChoice();
    if (!kept) return false;
    CBattleState copy = kept->battle;
    CBatActionChoices choices;
    GetBattleActionChoices(map, &copy, kept->unit, choices);
    const CBattleChoice choice = CComputerBattleChooser().Choose(map, copy, kept->unit, choices);
    for (int variant = 0; variant < 3; ++variant) {
        CStackBattleActionMsg answer;
        answer.battle = kept->battle;
        answer.kind = variant == 1 ? kBatActionDefend : choice.kind;
        answer.target = variant == 2 ? kept->unit : choice.target;
        answer.attackOwner = choice.owner;
        const std::vector<uint8_t> frame = ProtocolFuzzFrame(answer);
        std::ofstream out(folder + "/battle" + std::to_string(variant), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(frame.data() + kNetMsgHeaderSize),
                  static_cast<std::streamsize>(frame.size() - kNetMsgHeaderSize));
        if (!out) return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    BattleFuzzWorld& world = BattleFuzz();
    world.logic =
        ServerFuzzStartGame(world.game, "fuzz_serverbattleaction", kBattleFuzzHost, kBattleFuzzGuest);
    if (!world.logic) std::abort();
    BattleFuzzFindSides(world);
    if (world.company.IsEmpty() || world.neutral.IsEmpty()) {
        std::fprintf(stderr, "the sample has no human company or no neutral stack to fight\n");
        std::abort();
    }
    const char* seeds = std::getenv("KY_FUZZ_WRITE_SEEDS");
    if (seeds && !BattleFuzzWriteSeeds(world, seeds)) {
        std::fprintf(stderr, "the battle action seeds cannot be written\n");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BattleFuzzWorld& world = BattleFuzz();
    CNorvastScenarioMap* map = world.logic->GetObjectMap();
    {
        CChangeBatch batch(map);
        world.logic->StartBattle(false, world.company, world.neutral);
        world.logic->DispatchRequest(ProtocolFuzzMessage(CStackBattleActionMsg::kWireName, data, size),
                                     kBattleFuzzHost);
        for (const CScenarioObjectTable::Node* node = map->GetTable().First(); node;
             node = map->GetTable().Next(node))
            if (!node->object->IsValid(map)) __builtin_trap();
    }
    if (!map || map->GetBatchDepth() != 0) __builtin_trap();
    return 0;
}
