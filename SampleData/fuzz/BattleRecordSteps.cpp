// Reads the first 1456 bytes of the input as a battle record, as a peer's battle message carries it,
// and runs up to 64 engine steps on it over a fresh map of the sample scenario, every unit attacking
// its first offered target or else defending, with the battle draws taken from the rest of the
// input. Nothing may crash or hang whatever the record holds: duplicate ids, positions 6 and 7,
// queue slots naming units without entries, counts of 0, statuses past 30, ids of no object or of
// another kind. Seeds: the records of battles between the sample's stacks, before and during the
// battle.
#include "Battle/CBatLogic.h"
#include "Battle/CBattleDriver.h"
#include "BattleRecord/BattleRandom.h"
#include "BattleRecord/CBattleState.h"
#include "Rules/BattleStrength.h"
#include "SampleData/CSampleGameFolder.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

CSampleGameFolder& BattleFuzzGame() {
    static CSampleGameFolder game;
    return game;
}

std::unique_ptr<CNorvastScenarioMap> BattleFuzzMap() {
    std::string error;
    return CSampleScenarioBuilder().Build(error);
}

// Draws from the bytes after the record, then zeros.
class BattleFuzzDraws : public IBattleRandom {
public:
    BattleFuzzDraws(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_size(size) {}
    uint32_t Draw(uint32_t n, bool) override {
        if (n == 0) return 0;
        const uint32_t value = m_next < m_size ? m_bytes[m_next++] : 0;
        return value % n;
    }

private:
    const uint8_t* m_bytes;
    size_t m_size;
    size_t m_next = 0;
};

class BattleFuzzSink : public CBatLogic::IResultSender {
public:
    void Send(INorvastObjectMap*, CBattleState*, const CBatActionResult&, const LAttackClass&) override {}
};

bool BattleFuzzWriteSeed(const std::string& path, const CBattleState& state) {
    uint8_t image[CBattleState::kRecordSize];
    state.WriteImage(image);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image), sizeof image);
    return static_cast<bool>(out);
}

// Every pair of the sample's stacks, at the start and after a few steps.
bool BattleFuzzWriteSeeds(const std::string& folder) {
    std::unique_ptr<CNorvastScenarioMap> probe = BattleFuzzMap();
    if (!probe) return false;
    std::vector<CNorvastID> stacks;
    for (iterator_omap it(probe.get(), kIdTypeStack); !it.IsEnd(); it.Next())
        stacks.push_back(*it.GetId());
    int n = 0;
    for (const CNorvastID& a : stacks)
        for (const CNorvastID& b : stacks) {
            if (a == b) continue;
            std::unique_ptr<CNorvastScenarioMap> map = BattleFuzzMap();
            CBattleState state;
            state.Init(map.get(), a, b, EstimateBattleSideStrength);
            if (!BattleFuzzWriteSeed(folder + "/start" + std::to_string(n), state)) return false;
            BattleFuzzSink sink;
            CBattleDriver(map.get(), state, sink).Run(6);
            if (!BattleFuzzWriteSeed(folder + "/steps" + std::to_string(n), state)) return false;
            ++n;
        }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string error;
    if (!BattleFuzzGame().Build("fuzz_battlerecordsteps", error)) {
        std::fprintf(stderr, "the sample game cannot be built: %s\n", error.c_str());
        std::abort();
    }
    const char* seeds = std::getenv("KY_FUZZ_WRITE_SEEDS");
    if (seeds && !BattleFuzzWriteSeeds(seeds)) {
        std::fprintf(stderr, "the battle seeds cannot be written\n");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size < CBattleState::kRecordSize) return 0;
    CBattleState state;
    if (!state.ReadImage(bytes, CBattleState::kRecordSize)) return 0;
    std::unique_ptr<CNorvastScenarioMap> map = BattleFuzzMap();
    if (!map) __builtin_trap();
    BattleFuzzDraws draws(bytes + CBattleState::kRecordSize, size - CBattleState::kRecordSize);
    CBattleRandomScope scope(draws);
    BattleFuzzSink sink;
    CBattleDriver driver(map.get(), state, sink);
    driver.Run(64);
    // The record the engine leaves is still a record: it writes and reads back.
    uint8_t image[CBattleState::kRecordSize];
    state.WriteImage(image);
    CBattleState again;
    if (!again.ReadImage(image, sizeof image)) __builtin_trap();
    return 0;
}
