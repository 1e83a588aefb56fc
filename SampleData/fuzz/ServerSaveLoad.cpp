// Loads the input as a saved game into a running game of the sample (both clients in, computer
// players made), as a player's load request would: through the summary block's checks, the
// computer players' state of every seat and the objects. A load that fails leaves the running game
// as it was (objects, seats, loaded header); one that succeeds is followed by the base save's load,
// so every input meets the same game. Seeds: the base save under file versions 31 to 35 and
// 0x7FFFFFFF, which read the computer players' state by those versions.
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/SaveSummary.h"
#include "ServerFuzzGame.h"
#include "TestSupport/KyFuzzScratch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kSaveFuzzHost = 2;
constexpr uint32_t kSaveFuzzGuest = 3;

struct SaveFuzzWorld {
    CSampleGameFolder game;
    std::unique_ptr<CNorServerLogic> logic;
    std::string baseSave;
};

// Never destroyed: its map would outlive the process's global data, which its units refer to.
SaveFuzzWorld& SaveFuzz() {
    static SaveFuzzWorld* world = new SaveFuzzWorld;
    return *world;
}

// What a failed load must leave: the object count, the seats' players and the loaded header.
struct SaveFuzzState {
    int32_t objects = -1;
    std::vector<CNorvastID> seats;
    std::vector<uint8_t> header;

    static SaveFuzzState Of(const CNorServerLogic& logic) {
        SaveFuzzState state;
        if (logic.GetObjectMap()) state.objects = logic.GetObjectMap()->GetObjectCount();
        for (const ServerPlayerEntry& entry : logic.GetPlayerTable())
            state.seats.push_back(entry.player);
        if (const SaveSummary* block = logic.GetLoadedHeader())
            state.header.assign(block->Data(), block->Data() + SaveSummary::kSize);
        return state;
    }
    bool operator==(const SaveFuzzState&) const = default;
};

bool SaveFuzzWriteSeeds(const std::string& base, const std::string& folder) {
    std::ifstream in(base, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 20) return false;
    const uint32_t versions[] = {31, 32, 33, 34, 35, 0x7FFFFFFFu};
    for (uint32_t version : versions) {
        for (int i = 0; i < 4; ++i)
            bytes[size_t(16 + i)] = uint8_t(version >> (8 * i));
        std::ofstream out(folder + "/save_version_" + std::to_string(version) + ".sg", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SaveFuzzWorld& world = SaveFuzz();
    world.logic = ServerFuzzStartGame(world.game, "fuzz_serversaveload", kSaveFuzzHost, kSaveFuzzGuest);
    if (!world.logic) std::abort();
    world.baseSave = world.logic->GetSaveFolder() + "/Base.sg";
    if (!world.logic->SaveGame("Base", 0, "", 0, kSaveFuzzHost) ||
        !world.logic->LoadGame(world.baseSave.c_str(), CNorvastID(), false, false)) {
        std::fprintf(stderr, "the base save cannot be written and loaded\n");
        std::abort();
    }
    const char* seeds = std::getenv("KY_FUZZ_WRITE_SEEDS");
    if (seeds && !SaveFuzzWriteSeeds(world.baseSave, seeds)) {
        std::fprintf(stderr, "the save seeds cannot be written\n");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SaveFuzzWorld& world = SaveFuzz();
    const kytest::FuzzScratchFile file("serversaveload", ".sg");
    if (!file.Write(data, size)) return 0;
    const SaveFuzzState before = SaveFuzzState::Of(*world.logic);
    if (!world.logic->LoadGame(file.Path().c_str(), CNorvastID(), false, false)) {
        if (!(SaveFuzzState::Of(*world.logic) == before)) __builtin_trap();
        return 0;
    }
    if (!world.logic->LoadGame(world.baseSave.c_str(), CNorvastID(), false, false)) __builtin_trap();
    return 0;
}
