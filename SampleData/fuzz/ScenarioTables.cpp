// Loads the sample scenario from the scenario tables of the sample game folder with one table replaced
// by the input: its first byte picks "SCount.dbf", "TScen.dbf", "SInfo.dbf", "SPlayer.dbf",
// "SStkTemp.dbf", "SStkTemM.dbf" or "SStkDstr.dbf" (the byte's value modulo 7), the rest is the
// table's file. The catalog of those tables lists only
// table entries; a
// load either succeeds or leaves the map empty with its errors, and what was loaded streams into a
// message that reads back into the same object records. Seeds: each of the tables as the
// builder writes it, and as each named variant of BrokenTables changes it.
#include "SampleData/CSampleGameFolder.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/CSampleVariant.h"
#include "SampleData/SampleDataBuilder.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/CScenarioCatalog.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr const char* kTables[] = {"SCount.dbf",   "TScen.dbf",    "SInfo.dbf",   "SPlayer.dbf",
                                   "SStkTemp.dbf", "SStkTemM.dbf", "SStkDstr.dbf"};
constexpr size_t kTableCount = sizeof kTables / sizeof kTables[0];

struct TablesFuzz {
    CSampleGameFolder game;
    // The folder each input's tables are written to, and the tables as the builder wrote them.
    std::string scens;
    std::vector<uint8_t> original[kTableCount];
};

TablesFuzz& Fuzz() {
    static TablesFuzz fuzz;
    return fuzz;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool WriteAll(const std::string& path, const uint8_t* bytes, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

bool WriteSeed(const std::string& folder, const std::string& name, size_t table,
               const std::vector<uint8_t>& file) {
    std::vector<uint8_t> seed(1, static_cast<uint8_t>(table));
    seed.insert(seed.end(), file.begin(), file.end());
    return WriteAll(folder + "/" + name, seed.data(), seed.size());
}

// The tables, and each of them as every variant of BrokenTables that changes it leaves it.
bool WriteSeeds(const std::string& folder, std::string& error) {
    TablesFuzz& fuzz = Fuzz();
    for (size_t i = 0; i < kTableCount; ++i)
        if (!WriteSeed(folder, std::string("sample-") + kTables[i], i, fuzz.original[i])) {
            error = "cannot write a seed into " + folder;
            return false;
        }
    std::map<std::string, CSampleTable> base;
    if (!ReadGameTables(fuzz.game.Path(), kSampleScensFolder, base, error)) return false;
    const std::string scratch = fuzz.game.Path() + "/Seeds";
    for (const std::string& name : ListSampleVariants(SampleDataSourceDir(), kBrokenTablesFolder)) {
        CSampleVariant variant;
        std::map<std::string, CSampleTable> changed = base;
        if (!LoadSampleVariant(SampleDataSourceDir(), name, variant, error, kBrokenTablesFolder) ||
            !variant.Apply(changed, error))
            return false;
        for (size_t i = 0; i < kTableCount; ++i) {
            const std::string key = std::string(kSampleScensFolder) + "/" + kTables[i];
            auto it = changed.find(key);
            if (it == changed.end() || it->second == base.at(key)) continue;
            const std::map<std::string, CSampleTable> one = {{key, it->second}};
            if (!WriteSampleTables(one, scratch, nullptr, error)) return false;
            if (!WriteSeed(folder, name + "-" + kTables[i], i, ReadAll(scratch + "/" + key))) {
                error = "cannot write a seed into " + folder;
                return false;
            }
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    TablesFuzz& fuzz = Fuzz();
    std::string error;
    if (!fuzz.game.Build("fuzz_scenariotables", error)) {
        std::fprintf(stderr, "the sample game cannot be built: %s\n", error.c_str());
        std::abort();
    }
    // A copy of the tables: every input replaces one of them.
    fuzz.scens = fuzz.game.Path() + "/FuzzScens";
    std::error_code ec;
    std::filesystem::copy(fuzz.game.ScensPath(), fuzz.scens, std::filesystem::copy_options::recursive, ec);
    for (size_t i = 0; i < kTableCount && !ec; ++i) {
        fuzz.original[i] = ReadAll(fuzz.scens + "/" + kTables[i]);
        if (fuzz.original[i].empty()) ec = std::make_error_code(std::errc::io_error);
    }
    if (ec) {
        std::fprintf(stderr, "the sample tables cannot be copied: %s\n", ec.message().c_str());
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
    if (size < 1) return 0;
    TablesFuzz& fuzz = Fuzz();
    const size_t replaced = bytes[0] % kTableCount;
    // Each table as the builder wrote it, but the one the input replaces. No user keeps the tables
    // open between inputs, so each load reads the files as written here.
    for (size_t i = 0; i < kTableCount; ++i) {
        const std::string path = fuzz.scens + "/" + kTables[i];
        const bool ok = i == replaced ? WriteAll(path, bytes + 1, size - 1)
                                      : WriteAll(path, fuzz.original[i].data(), fuzz.original[i].size());
        if (!ok) std::abort();
    }

    // The catalog leaves out what it cannot read; every entry it lists is whole.
    const CScenarioCatalog catalog(fuzz.scens.c_str(), nullptr, nullptr);
    for (int32_t i = 0; i < catalog.GetCount(); ++i)
        if (!catalog.GetEntry(i) || !catalog.GetEntry(i)->path.empty()) __builtin_trap();

    CNorvastScenarioMap map(CSampleScenarioBuilder::SampleScenarioId());
    std::string error;
    if (!LoadScenarioTables(map, fuzz.scens, error)) {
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
