// RunBattle <game folder> <seed> <attacker group> <defender group> [--dump]: loads the global data of
// the game folder and the sample scenario file (Exports/Sample.sg), then fights a battle between the
// two groups (stacks, fortifications or ruins of the scenario, by id) with the shared generator
// seeded, every unit attacking its first offered target or else defending. Prints every result of
// each round (actor, code, attack class, targets with missed, immune and amount), then the winner
// and the experience each unit gained; --dump also prints the record's bytes after every step. A
// group that is missing, or a file or global data that does not load, ends with the reason (exit
// code 1).
#include "Battle/CBatLogic.h"
#include "Battle/CBattleDriver.h"
#include "Battle/Record/CBatActionResult.h"
#include "Battle/Record/CBattleState.h"
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyRandom.h"
#include "Rules/BattleStrength.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/UnitGroupHolders.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class RunBattlePrinter : public CBatLogic::IResultSender {
public:
    void Send(INorvastObjectMap*, CBattleState* state, const CBatActionResult& result,
              const LAttackClass& attackClass) override {
        if (state && state->GetRound() != m_round) {
            m_round = state->GetRound();
            std::printf("round %d\n", m_round);
        }
        std::printf("  %s %s code %d attack %d class %s", result.GetUnit().ToString().c_str(),
                    result.IsAttackerSide() ? "attacker" : "defender", result.GetCode(), result.GetAttackNumber(),
                    attackClass.GetText());
        if (!result.GetUsedItem().IsEmpty()) std::printf(" item %s", result.GetUsedItem().ToString().c_str());
        std::printf("\n");
        KyVector<CBatTargetResult> targets;
        result.CopyTargets(targets);
        for (const CBatTargetResult& target : targets)
            std::printf("    -> %s%s%s%s amount %d\n", target.target.ToString().c_str(), target.missed ? " missed" : "",
                        target.immune ? " immune" : "", target.alwaysImmune ? " (always)" : "", target.amount);
    }

private:
    int m_round = -1;
};

void RunBattleDump(const CBattleState& state, int step) {
    uint8_t image[CBattleState::kRecordSize];
    state.WriteImage(image);
    std::printf("record after step %d:", step);
    for (size_t i = 0; i < sizeof image; ++i)
        std::printf("%s%02x", i % 32 == 0 ? "\n  # " : "", image[i]);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    const bool dump = argc == 6 && std::string(argv[5]) == "--dump";
    char* end = nullptr;
    const unsigned long seed = argc >= 3 ? std::strtoul(argv[2], &end, 10) : 0;
    if ((argc != 5 && !dump) || !end || *end != '\0' || !CNorvastID::IsValidString(argv[3]) ||
        !CNorvastID::IsValidString(argv[4])) {
        std::fprintf(stderr, "usage: %s <game folder> <seed> <attacker group> <defender group> [--dump]\n", argv[0]);
        return 2;
    }
    SampleToolScenario scenario;
    if (!OpenSampleToolScenario(argv[1], scenario)) return 1;
    CNorvastScenarioMap& map = *scenario.map;
    const CNorvastID attacker = CNorvastID::FromString(argv[3]);
    const CNorvastID defender = CNorvastID::FromString(argv[4]);
    if (attacker == defender) {
        std::printf("a group cannot fight itself\n");
        return 1;
    }
    for (const CNorvastID& group : {attacker, defender})
        if (!GetUnitGroupOf(&map, group)) {
            std::printf("%s is no unit group of the scenario\n", group.ToString().c_str());
            return 1;
        }
    SeedRandom(static_cast<uint32_t>(seed));
    CBattleState state;
    state.Init(&map, attacker, defender, EstimateBattleSideStrength);
    std::printf("battle %s against %s, seed %lu\n", attacker.ToString().c_str(), defender.ToString().c_str(), seed);
    RunBattlePrinter printer;
    CBattleDriver driver(&map, state, printer);
    int step = 0;
    const bool over = driver.Run(100000, [&] {
        ++step;
        if (dump) RunBattleDump(state, step);
    });
    if (!over) {
        std::printf("the battle did not end\n");
        return 1;
    }
    std::printf("winner %s after %d rounds\n", CBatLogic(&map, &state).GetWinnerGroupId().ToString().c_str(),
                state.GetRound());
    KyVector<CBattleUnitEntry> entries;
    state.CollectUnits(entries, false);
    for (const CBattleUnitEntry& entry : entries)
        std::printf("  %s %s hp %d experience %d%s\n", entry.unitId.ToString().c_str(),
                    entry.IsAttacker() ? "attacker" : "defender", entry.hitPoints, entry.experience,
                    state.HasStatus(entry.unitId, CBattleState::kStatusDead) ? " dead" : "");
    return 0;
}
