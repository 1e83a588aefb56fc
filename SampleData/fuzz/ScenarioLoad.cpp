// Loads the input as a whole scenario file into a new object map, on the sample global data (built
// into a temporary game folder and loaded once). A load either succeeds or leaves the map empty with
// its errors; a loaded scenario that saves again survives two more cycles: the third save equals
// the first byte for byte while the table has not grown. Seeds: the sample scenario file and its broken
// variants.
#include "GlobalData/CNorvastID.h"
#include "SampleData/CSampleGameFolder.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/SampleDataBuilder.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/CNorStreamEnvFile.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/SaveSummary.h"
#include "ScenLib/ScenarioFileHeader.h"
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

CSampleGameFolder& Game() {
    static CSampleGameFolder game;
    return game;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Saves the map with an empty summary; false when the environment refuses an object.
bool Save(CNorvastScenarioMap& map, const std::string& path) {
    CNorStreamEnvFile env(path.c_str(), map.GetId(), SaveSummary());
    const bool ok = map.StreamObjects(&env);
    return env.Close() && ok;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string error;
    if (!Game().Build("fuzz_scenarioload", error)) {
        std::fprintf(stderr, "the sample game cannot be built: %s\n", error.c_str());
        std::abort();
    }
    const char* seeds = std::getenv("KY_FUZZ_WRITE_SEEDS");
    if (seeds && !WriteSampleSaveFiles(SampleDataSourceDir(), Game().SampleFile(), seeds, error)) {
        std::fprintf(stderr, "the sample seeds cannot be written: %s\n", error.c_str());
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const kytest::FuzzScratchFile file("scenarioload", ".sg");
    const kytest::FuzzScratchFile first("scenarioload_1", ".sg");
    const kytest::FuzzScratchFile second("scenarioload_2", ".sg");
    const kytest::FuzzScratchFile third("scenarioload_3", ".sg");
    if (!file.Write(bytes, size)) return 0;

    // The scenario the header names, as a game loads a file it was given; the sample's otherwise,
    // so that a refused header still goes through the environment.
    CNorvastID id = CSampleScenarioBuilder::SampleScenarioId();
    ReadScenarioFileHeader(file.Path().c_str(), &id, nullptr, nullptr, nullptr);
    CNorvastScenarioMap map(id);
    std::string error;
    if (!LoadScenarioFile(map, file.Path(), error)) {
        if (error.empty() || map.GetObjectCount() != 0 || !map.GetAddedSet().empty()) __builtin_trap();
        return 0;
    }
    if (!error.empty()) __builtin_trap();

    // A text of 257 to 259 characters reads but cannot be written again: such a file ends here.
    if (!Save(map, first.Path())) return 0;
    CNorvastScenarioMap again(id);
    if (!LoadScenarioFile(again, first.Path(), error) || again.GetObjectCount() != map.GetObjectCount())
        __builtin_trap();
    if (!Save(again, second.Path())) __builtin_trap();
    CNorvastScenarioMap last(id);
    if (!LoadScenarioFile(last, second.Path(), error) || !Save(last, third.Path())) __builtin_trap();
    if (last.GetObjectCount() != map.GetObjectCount()) __builtin_trap();
    // A grown table orders shared buckets otherwise after a load; below its growth two cycles give
    // the first bytes back.
    if (map.GetObjectCount() < 760 && ReadAll(first.Path()) != ReadAll(third.Path())) __builtin_trap();
    return 0;
}
