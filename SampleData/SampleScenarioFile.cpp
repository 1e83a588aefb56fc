#include "SampleData/SampleScenarioFile.h"

#include "GlobalData/CGlobalData.h"
#include "KyBase/KyRandom.h"
#include "KyDbf/CDBEnvironmentFactory.h"
#include "SampleData/CSampleSaveVariant.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "ScenLib/CNorStreamEnvFile.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/SaveSummary.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace {

// The loader's number of calls: one per step.
constexpr int kGlobalLoadSteps = 6;
// The generator's index in the sample file's summary; its words are the generator's start words.
constexpr uint32_t kSampleRandomPosition = 17;

std::string EnvErrors(const CNorStreamEnvFile& env) {
    return env.GetErrors() ? env.GetErrors() : "";
}

} // namespace

std::string SampleScenarioPath(const std::string& gameDir) {
    return gameDir + "/" + kSampleExportsFolder + "/" + kSampleScenarioFileName;
}

std::unique_ptr<CProxyCodeBaseEnv> LoadGameGlobals(const std::string& gameDir, std::string& error) {
    std::unique_ptr<CProxyCodeBaseEnv> env(CDBEnvironmentFactory());
    const std::string globals = gameDir + "/Globals";
    int code = 1;
    for (int step = 1; step <= kGlobalLoadSteps && code == 1; ++step) {
        b_s message;
        code = GlobalDataLoad(message, globals.c_str(), env.get());
        if (code < 0) {
            error = message.c_str();
            return nullptr;
        }
    }
    if (code != 0 || !GlobalDataGet()) {
        error = "the global data of " + globals + " did not finish loading";
        return nullptr;
    }
    return env;
}

bool WriteScenarioFile(CNorvastScenarioMap& map, const std::string& path, std::string& error) {
    const CScenarioInfo* info = GetScenarioInfo(&map);
    if (!info) {
        error =
            "the scenario " + std::string(map.GetId().ToString().c_str()) + " has no scenario information";
        return false;
    }
    SaveSummary block;
    FillSaveSummary(block, *info, KyVector<SaveSummaryPlayer>(), 0);
    CNorStreamEnvFile env(path.c_str(), map.GetId(), block);
    bool ok = map.StreamObjects(&env);
    ok = env.Close() && ok;
    if (!ok) error = EnvErrors(env);
    return ok;
}

bool LoadScenarioFile(CNorvastScenarioMap& map, const std::string& path, std::string& error) {
    CNorStreamEnvFile env(path.c_str(), map.GetId());
    const bool ok = map.StreamObjects(&env);
    if (!ok) error = EnvErrors(env);
    return ok;
}

bool WriteSampleScenarioFile(const std::string& gameDir, std::string& error) {
    const CSampleScenarioBuilder builder;
    std::unique_ptr<CNorvastScenarioMap> map = builder.Build(error);
    if (!map) return false;
    const std::string path = SampleScenarioPath(gameDir);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (ec) {
        error = "cannot make " + std::filesystem::path(path).parent_path().string() + ": " + ec.message();
        return false;
    }
    uint32_t position = 0;
    uint32_t words[kR250Words] = {};
    GetRandomState(&position, words);
    SetRandomState(kSampleRandomPosition, R250StartWords());
    const bool ok = WriteScenarioFile(*map, path, error);
    SetRandomState(position, words);
    return ok;
}

bool WriteSampleSaveFiles(const std::string& sourceDir, const std::string& sampleFile,
                          const std::string& folder, std::string& error) {
    std::ifstream in(sampleFile, std::ios::binary);
    if (!in.is_open()) {
        error = "cannot read " + sampleFile;
        return false;
    }
    const std::vector<uint8_t> sample((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto write = [&](const std::string& path, const std::vector<uint8_t>& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) error = "cannot write " + path;
        return static_cast<bool>(out);
    };
    if (!write(folder + "/" + kSampleScenarioFileName, sample)) return false;
    for (const std::string& name : ListSampleSaveVariants(sourceDir)) {
        CSampleSaveVariant variant;
        std::vector<uint8_t> bytes = sample;
        if (!LoadSampleSaveVariant(sourceDir, name, variant, error) || !variant.Apply(bytes, error) ||
            !write(folder + "/" + name + ".sg", bytes))
            return false;
    }
    return true;
}
