// ListScenarios <game folder>: loads the global data of the game folder and prints the catalog of its
// scenarios, those of the scenario tables (Scens) and the scenario files (Exports), in the catalog's
// order: per entry its source ("tables" or the file's path), identifier, map size, name and races.
// What the catalog cannot read it leaves out; a global data that does not load ends with its message
// (exit code 1).
#include "GlobalData/CGlobalData.h"
#include "GlobalData/LEnumerations.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/CScenarioCatalog.h"

#include <cstdio>
#include <string>

namespace {

// The constant's text, "?" for a race the data does not know.
std::string ListRaceText(const LRaceCategory& race) {
    const CGlobalData* globals = GlobalDataGet();
    const CEnumConstantTable<LRaceCategory>* table =
        globals ? globals->GetEnumTable<LRaceCategory>() : nullptr;
    const char* text = table && race.IsResolved() ? table->TextOf(race.GetValue()) : nullptr;
    return text ? text : "?";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <game folder>\n", argv[0]);
        return 2;
    }
    const std::string game = argv[1];
    std::string error;
    const auto env = LoadGameGlobals(game, error);
    if (!env) {
        std::printf("the global data of %s/Globals does not load:\n%s\n", game.c_str(), error.c_str());
        return 1;
    }

    const std::string tables = SampleScensPath(game);
    const std::string files = game + "/" + kSampleExportsFolder;
    const CScenarioCatalog catalog(tables.c_str(), files.c_str(), nullptr);
    std::printf("scenario catalog of %s (tables in %s, files in %s)\n", game.c_str(), kSampleScensFolder,
                kSampleExportsFolder);
    for (int32_t i = 0; i < catalog.GetCount(); ++i) {
        const CScenarioCatalogEntry& entry = *catalog.GetEntry(i);
        std::string source = entry.path.empty() ? "tables" : entry.path.c_str();
        // Files are shown by their path in the game folder.
        if (source.compare(0, game.size() + 1, game + "/") == 0) source.erase(0, game.size() + 1);
        std::string races;
        for (const LRaceCategory& race : entry.races)
            races += (races.empty() ? "" : ", ") + ListRaceText(race);
        std::printf("  %-20s %s  map %3d  %-20s %s\n", source.c_str(), entry.scenarioId.ToString().c_str(),
                    entry.mapSize, entry.name.c_str(), races.c_str());
    }
    std::printf("scenarios listed: %d\n", catalog.GetCount());
    return 0;
}
