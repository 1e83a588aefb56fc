// Reads the input as a set of scenario objects laid out as the network environment sends them (the
// object count, then each object's class name, identifier and fields) into a new map of the sample
// scenario, on the sample global data (built into a temporary game folder and loaded once). A read
// either succeeds or leaves the map empty with its errors; what was read streams into a message
// again, and that message reads back into the same object records. Seeds: the messages of both
// sample scenarios and the sample message changed by each named variant of BrokenMessage.
#include "SampleData/CSampleGameFolder.h"
#include "SampleData/CSampleSaveVariant.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/SampleDataBuilder.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

CSampleGameFolder& Game() {
    static CSampleGameFolder game;
    return game;
}

bool WriteSeed(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The messages of both sample scenarios, and the first one changed by every message variant.
bool WriteSeeds(const std::string& folder, std::string& error) {
    std::vector<uint8_t> first;
    for (const CSampleScenarioContent& content :
         {CSampleScenarioBuilder::SampleContent(), CSampleScenarioBuilder::SecondContent()}) {
        std::unique_ptr<CNorvastScenarioMap> map = CSampleScenarioBuilder(content).Build(error);
        std::vector<uint8_t> message;
        if (!map || !WriteScenarioMessage(*map, message, error)) return false;
        const std::string name = map->GetId().ToString().c_str();
        if (!WriteSeed(folder + "/" + name + ".msg", message)) {
            error = "cannot write the seed " + name;
            return false;
        }
        if (first.empty()) first = message;
    }
    for (const std::string& name : ListSampleSaveVariants(SampleDataSourceDir(), kBrokenMessageFolder)) {
        CSampleSaveVariant variant;
        std::vector<uint8_t> bytes = first;
        if (!LoadSampleSaveVariant(SampleDataSourceDir(), name, variant, error, kBrokenMessageFolder) ||
            !variant.Apply(bytes, error, false) || !WriteSeed(folder + "/" + name + ".msg", bytes))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string error;
    if (!Game().Build("fuzz_scenariomessage", error)) {
        std::fprintf(stderr, "the sample game cannot be built: %s\n", error.c_str());
        std::abort();
    }
    const char* seeds = std::getenv("KY_FUZZ_WRITE_SEEDS");
    if (seeds && !WriteSeeds(seeds, error)) {
        std::fprintf(stderr, "the sample seeds cannot be written: %s\n", error.c_str());
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    CNorvastScenarioMap map(CSampleScenarioBuilder::SampleScenarioId());
    std::string error;
    if (!LoadScenarioMessage(map, bytes, size, error)) {
        if (error.empty() || map.GetObjectCount() != 0 || !map.GetAddedSet().empty()) __builtin_trap();
        return 0;
    }
    if (!error.empty()) __builtin_trap();

    std::vector<uint8_t> message;
    if (!WriteScenarioMessage(map, message, error)) return 0;
    CNorvastScenarioMap again(map.GetId());
    if (!LoadScenarioMessage(again, message.data(), message.size(), error)) __builtin_trap();
    if (ObjectRecordSet(again) != ObjectRecordSet(map)) __builtin_trap();
    return 0;
}
