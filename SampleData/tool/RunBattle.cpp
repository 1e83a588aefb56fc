// RunBattle <game folder> <seed> <attacker group> <defender group> [--dump]: loads the global data of
// the game folder and the sample scenario file (Exports/Sample.sg), then fights a battle between the
// two groups (stacks, fortifications or ruins of the scenario, by id) with the random sources
// seeded, the computer choosing every unit's action. Prints every result of each round (actor, code,
// attack class, targets with missed, immune and amount), then the winner and the experience each
// unit gained; --dump also prints the record's bytes after every step.
// RunBattle <game folder> --summary <battles>: fights that many seeded battles over the sample's
// battle sites (in the open, at a city, at a ruin), each on a copy of the scenario as the file holds
// it (loaded once), and prints for each site the battles, the winners, the rounds and the items
// used, then how often each attack class acted.
// A group that is missing, or a file or global data that does not load, ends with the reason (exit
// code 1).
#include "Battle/CBatLogic.h"
#include "Battle/CBattleDriver.h"
#include "BattleRecord/BatActionCodes.h"
#include "BattleRecord/CBatActionResult.h"
#include "BattleRecord/CBattleState.h"
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyRandom.h"
#include "Rules/BattleStrength.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/UnitGroupHolders.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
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
                    result.IsAttackerSide() ? "attacker" : "defender", result.GetCode(),
                    result.GetAttackNumber(), attackClass.GetText());
        if (!result.GetUsedItem().IsEmpty()) std::printf(" item %s", result.GetUsedItem().ToString().c_str());
        std::printf("\n");
        KyVector<CBatTargetResult> targets;
        result.CopyTargets(targets);
        for (const CBatTargetResult& target : targets)
            std::printf("    -> %s%s%s%s amount %d\n", target.target.ToString().c_str(),
                        target.missed ? " missed" : "", target.immune ? " immune" : "",
                        target.alwaysImmune ? " (always)" : "", target.amount);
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

// Counts the results of a battle: the attack classes that acted and the items used.
class RunBattleCounter : public CBatLogic::IResultSender {
public:
    void Send(INorvastObjectMap*, CBattleState*, const CBatActionResult& result,
              const LAttackClass& attackClass) override {
        if (result.GetCode() == kBatResultAttack || result.GetCode() == kBatResultUseItem)
            ++classes[attackClass.GetText()];
        if (!result.GetUsedItem().IsEmpty()) ++items;
    }
    std::map<std::string, int> classes;
    int items = 0;
};

struct RunBattleSite {
    const char* name;
    const char* attacker;
    const char* defender;
};

// The sample's battle sites: its stacks placed for battles.
const RunBattleSite kRunBattleSites[] = {
    {"in the open", "S001KC000b", "S001KC000c"},
    {"items in the open", "S001KC000e", "S001KC000f"},
    {"at a city", "S001KC0011", "S001FT0009"},
    {"at a ruin", "S001KC0012", "S001RU0002"},
};

int RunBattleSummary(const std::string& gameDir, unsigned long battles) {
    SampleToolScenario scenario;
    if (!OpenSampleToolScenario(gameDir, scenario)) return 1;
    const size_t sites = sizeof kRunBattleSites / sizeof kRunBattleSites[0];
    std::map<std::string, int> classes;
    std::printf("%lu seeded battles over the sample's battle sites\n", battles);
    for (size_t site = 0; site < sites; ++site) {
        const RunBattleSite& where = kRunBattleSites[site];
        const CNorvastID attacker = CNorvastID::FromString(where.attacker);
        const CNorvastID defender = CNorvastID::FromString(where.defender);
        int fought = 0, attackerWon = 0, rounds = 0, longest = 0, items = 0;
        for (unsigned long n = site; n < battles; n += sites) {
            const std::unique_ptr<CNorvastScenarioMap> copy = scenario.map->Clone();
            if (!copy) {
                std::printf("the scenario of %s cannot be copied\n", SampleScenarioPath(gameDir).c_str());
                return 1;
            }
            CNorvastScenarioMap& map = *copy;
            if (!GetUnitGroupOf(&map, attacker) || !GetUnitGroupOf(&map, defender)) {
                std::printf("%s or %s is no unit group of the scenario\n", where.attacker, where.defender);
                return 1;
            }
            const uint32_t seed = static_cast<uint32_t>(n / sites + 1);
            SeedRandom(seed);
            SeedRandomModulo(seed);
            CBattleState state;
            state.Init(&map, attacker, defender, EstimateBattleSideStrength);
            RunBattleCounter counter;
            CBattleDriver driver(&map, state, counter);
            if (!driver.Run(100000)) {
                std::printf("%s against %s, seed %u: the battle did not end\n", where.attacker,
                            where.defender, seed);
                return 1;
            }
            ++fought;
            if (CBatLogic(&map, &state).GetWinnerGroupId() == attacker) ++attackerWon;
            rounds += state.GetRound();
            if (state.GetRound() > longest) longest = state.GetRound();
            items += counter.items;
            for (const auto& [name, count] : counter.classes)
                classes[name] += count;
        }
        std::printf("  %-17s %s against %s: %d battles, attacker won %d, defender won %d, rounds %.1f on "
                    "average, at most %d, battle items used %d\n",
                    where.name, where.attacker, where.defender, fought, attackerWon, fought - attackerWon,
                    fought ? static_cast<double>(rounds) / fought : 0.0, longest, items);
    }
    std::printf("attack classes that acted:\n");
    for (const auto& [name, count] : classes)
        std::printf("  %-20s %d\n", name.c_str(), count);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[2]) == "--summary") {
        char* last = nullptr;
        const unsigned long battles = std::strtoul(argv[3], &last, 10);
        if (!last || *last != '\0' || battles == 0 || battles > 100000) {
            std::fprintf(stderr, "usage: %s <game folder> --summary <battles, 1..100000>\n", argv[0]);
            return 2;
        }
        return RunBattleSummary(argv[1], battles);
    }
    const bool dump = argc == 6 && std::string(argv[5]) == "--dump";
    char* end = nullptr;
    const unsigned long seed = argc >= 3 ? std::strtoul(argv[2], &end, 10) : 0;
    if ((argc != 5 && !dump) || !end || *end != '\0' || !CNorvastID::IsValidString(argv[3]) ||
        !CNorvastID::IsValidString(argv[4])) {
        std::fprintf(stderr,
                     "usage: %s <game folder> <seed> <attacker group> <defender group> [--dump]\n"
                     "       %s <game folder> --summary <battles>\n",
                     argv[0], argv[0]);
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
    SeedRandomModulo(static_cast<uint32_t>(seed));
    CBattleState state;
    state.Init(&map, attacker, defender, EstimateBattleSideStrength);
    std::printf("battle %s against %s, seed %lu\n", attacker.ToString().c_str(), defender.ToString().c_str(),
                seed);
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
