// LoadScenario <game folder> [file]: loads the global data of the game folder, reads the header of
// the scenario file (by default the sample file Exports/Sample.sg), prints its summary, then loads
// its objects into a new object map and prints how many it holds and how many of each kind; then
// loads the same scenario from the game folder's scenario tables (Scens) and prints the same for
// it. A load that fails prints its errors (exit code 1).
#include "GlobalData/CGlobalData.h"
#include "GlobalData/LEnumerations.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/SaveSummary.h"
#include "ScenLib/ScenarioFileHeader.h"

#include <cstdio>
#include <string>

namespace {

// "42 L_HUMAN": the value and, when the data knows it, its constant's text.
std::string RaceText(int32_t value) {
    const CGlobalData* globals = GlobalDataGet();
    const CEnumConstantTable<LRaceCategory>* table =
        globals ? globals->GetEnumTable<LRaceCategory>() : nullptr;
    const char* text = table ? table->TextOf(value) : nullptr;
    return std::to_string(value) + (text ? std::string(" ") + text : std::string(" (unknown)"));
}

void PrintSummary(const std::string& path, const CNorvastID& id, uint32_t version, const SaveSummary& block) {
    std::printf("scenario file %s\n", path.c_str());
    std::printf("  scenario   %s (format %u)\n", id.ToString().c_str(), version);
    std::printf("  name       %s\n", block.GetName().c_str());
    std::printf("  map size   %d\n", block.GetMapSize());
    std::printf("  races     ");
    const int32_t count = block.GetRaceCount();
    for (int32_t i = 0; i < count && i < SaveSummary::kMaxRaces; ++i)
        std::printf(" %s%s", RaceText(block.GetRace(i)).c_str(), i + 1 < count ? "," : "");
    std::printf("\n");
    std::printf("  turn       %d\n", block.GetCurrentTurn());
    const b_s campaign = block.GetCampaign();
    const bool none = CNorvastID::FromString(campaign.c_str()).IsEmpty();
    std::printf("  campaign   %s%s\n", campaign.c_str(), none ? " (none)" : "");
}

// The object count, then one line per kind, sorted by name.
void PrintObjects(const CNorvastScenarioMap& map) {
    std::printf("objects loaded: %d\n", map.GetObjectCount());
    for (const auto& [kind, count] : ObjectKindCounts(map))
        std::printf("  %-22s %4d\n", kind.c_str(), count);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s <game folder> [scenario file]\n", argv[0]);
        return 2;
    }
    const std::string game = argv[1];
    const std::string path = argc == 3 ? argv[2] : SampleScenarioPath(game);

    std::string error;
    const auto env = LoadGameGlobals(game, error);
    if (!env) {
        std::printf("the global data of %s/Globals does not load:\n%s\n", game.c_str(), error.c_str());
        return 1;
    }

    CNorvastID id;
    SaveSummary block;
    uint32_t version = 0;
    if (!ReadScenarioFileHeader(path.c_str(), &id, &block, nullptr, &version)) {
        std::printf("scenario file %s: the header is refused\n", path.c_str());
        return 1;
    }
    PrintSummary(path, id, version, block);

    CNorvastScenarioMap map(id);
    if (!LoadScenarioFile(map, path, error)) {
        std::printf("objects not loaded:\n%s", error.c_str());
        return 1;
    }
    PrintObjects(map);

    const std::string scens = SampleScensPath(game);
    std::printf("\nscenario tables %s\n", scens.c_str());
    std::printf("  scenario   %s\n", id.ToString().c_str());
    CNorvastScenarioMap fromTables(id);
    if (!LoadScenarioTables(fromTables, scens, error)) {
        std::printf("objects not loaded:\n%s", error.c_str());
        return 1;
    }
    PrintObjects(fromTables);
    return 0;
}
