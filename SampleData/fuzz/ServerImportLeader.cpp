// An imported leader from any bytes: the body of a CImportLeaderMsg from the host of a started game
// of the sample, through its handler, then placed in the host's capital as his entering would. A
// leader out of bounds is never kept; whatever is placed, no change batch stays open and every object
// of the map stays valid. One logic serves every input (it has no server thread, so nothing is sent).
#include "Protocol/LobbyMsgs.h"
#include "SampleData/CSampleGameFolder.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/fuzz/ServerFuzzGame.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/INorScenarioObject.h"
#include "Server/CImportLeaderStore.h"
#include "Server/CNorServerLogic.h"
#include "TestSupport/KyProtocolSamples/ProtocolFuzzKit.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr uint32_t kImportFuzzHost = 2;
constexpr uint32_t kImportFuzzGuest = 3;

struct ImportFuzzWorld {
    CSampleGameFolder game;
    std::unique_ptr<CNorServerLogic> logic;
    CNorvastID host;
};

// Never destroyed: the map's objects refer to the process's global data, which goes first at exit.
ImportFuzzWorld& ImportFuzz() {
    static ImportFuzzWorld* world = new ImportFuzzWorld;
    return *world;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ImportFuzzWorld& world = ImportFuzz();
    world.logic =
        ServerFuzzStartGame(world.game, "fuzz_serverimportleader", kImportFuzzHost, kImportFuzzGuest);
    if (!world.logic) std::abort();
    world.host = CSampleScenarioBuilder::PlayerId(world.logic->GetObjectMap()->GetId(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ImportFuzzWorld& world = ImportFuzz();
    world.logic->DispatchRequest(ProtocolFuzzMessage(CImportLeaderMsg::kWireName, data, size),
                                 kImportFuzzHost);
    const ServerPlayerEntry* entry = world.logic->FindEntryByPlayer(world.host);
    if (!entry) __builtin_trap();
    // A kept leader is one of a stack-leader type.
    if (entry->importedLeader && entry->importedLeader->LeaderType().IsEmpty()) __builtin_trap();
    world.logic->PlaceImportedLeader(world.host);
    CNorvastScenarioMap* map = world.logic->GetObjectMap();
    if (!map || map->GetBatchDepth() != 0) __builtin_trap();
    for (const CScenarioObjectTable::Node* node = map->GetTable().First(); node;
         node = map->GetTable().Next(node))
        if (!node->object->IsValid(map)) __builtin_trap();
    return 0;
}
