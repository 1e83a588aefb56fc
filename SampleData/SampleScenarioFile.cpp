/*
 * Builds the sample scenarios and carries them between a map in memory and a file, the scenario
 * tables or a message, each through its own stream environment. OpenSampleToolScenario shows the
 * order for reading: global data, then the file's header for the id, then a map made with that id,
 * then the load. WriteBuiltScenarioFile builds a map and writes it with the random generators set
 * to a fixed state, which it undoes afterwards. ObjectKindCounts and ObjectRecordSet walk a map's
 * object table and turn it into lists for counting and comparing.
 */
#include "SampleData/SampleScenarioFile.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalDataLoader.h"
#include "KyBase/KyRandom.h"
#include "KyDbf/CDBEnvironmentFactory.h"
#include "SampleData/CSampleSaveVariant.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "KyBase/CKyStream.h"
#include "ScenLib/CNorStreamEnvDB.h"
#include "ScenLib/CNorStreamEnvFile.h"
#include "ScenLib/CNorStreamEnvNet.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/CStreamRegistry.h"
#include "ScenLib/SaveSummary.h"
#include "ScenLib/ScenarioFileHeader.h"
#include "ScenLib/ScenTableSchema.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>
#include <vector>

namespace {

// The loader's number of calls: one per step.
constexpr int kGlobalLoadSteps = 6;
// R250's index in the sample file's summary; its words are the start words. The modulo generator
// is written in its start state.
constexpr uint32_t kSampleRandomPosition = 17;

std::string EnvErrors(const INorvastStreamEnv& env) {
    return env.GetErrors() ? env.GetErrors() : "";
}

} // namespace

std::string SampleScenarioPath(const std::string& gameDir) {
    return gameDir + "/" + kSampleExportsFolder + "/" + kSampleScenarioFileName;
}

std::string SampleScensPath(const std::string& gameDir) {
    return gameDir + "/" + kSampleScensFolder;
}

std::unique_ptr<CProxyCodeBaseEnv> LoadGameGlobals(const std::string& gameDir, std::string& error) {
    std::unique_ptr<CProxyCodeBaseEnv> env(CDBEnvironmentFactory());
    const std::string globals = gameDir + "/Globals";
    int code = 1;
    // GlobalDataLoad does one step a call: 1 asks for another call, 0 ends the work and a negative
    // code is a failure with its text in `message`. With 1, 1, 1, 1, 1, 0 the loop ends after the
    // sixth call; a sixth 1 also ends it and is refused below.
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

// Failures are printed to standard output rather than handed back as text. On success `out` owns
// both the environment and the map.
bool OpenSampleToolScenario(const std::string& gameDir, SampleToolScenario& out) {
    const std::string path = SampleScenarioPath(gameDir);
    std::string error;
    // Global data load once a run: a program that opens the sample a second time (the graphics
    // demonstration's map pages) goes on with the data loaded the first time.
    if (GlobalDataGet())
        out.env.reset(CDBEnvironmentFactory());
    else
        out.env = LoadGameGlobals(gameDir, error);
    if (!out.env) {
        std::printf("the global data of %s/Globals does not load:\n%s\n", gameDir.c_str(), error.c_str());
        return false;
    }
    CNorvastID id;
    if (!ReadScenarioFileHeader(path.c_str(), &id, nullptr, nullptr, nullptr)) {
        std::printf("scenario file %s: the header is refused\n", path.c_str());
        return false;
    }
    // The map takes its id from the file's header, because LoadScenarioFile opens the stream with
    // the id the map already has.
    out.map = std::make_unique<CNorvastScenarioMap>(id);
    if (!LoadScenarioFile(*out.map, path, error)) {
        std::printf("scenario file %s does not load:\n%s", path.c_str(), error.c_str());
        out.map.reset();
        return false;
    }
    return true;
}

bool WriteScenarioFile(CNorvastScenarioMap& map, const std::string& path, std::string& error,
                       const KyVector<CNorvastID>& players) {
    if (!GetScenarioInfo(&map)) {
        error =
            "the scenario " + std::string(map.GetId().ToString().c_str()) + " has no scenario information";
        return false;
    }
    // The summary is filled before the file environment exists, so a wrong player returns early
    // without reaching the file.
    SaveSummary block;
    if (!FillSaveSummary(block, map, players, 0)) {
        error = "a player the summary names is no player of the scenario " +
                std::string(map.GetId().ToString().c_str());
        return false;
    }
    CNorStreamEnvFile env(path.c_str(), map.GetId(), block);
    bool ok = map.StreamObjects(&env);
    // Close stands first so that it runs even when streaming failed, and the errors are read after
    // it, so they can include those of closing.
    ok = env.Close() && ok;
    if (!ok) error = EnvErrors(env);
    return ok;
}

bool LoadScenarioFile(CNorvastScenarioMap& map, const std::string& path, std::string& error) {
    CNorStreamEnvFile env(path.c_str(), map.GetId());
    const bool ok = map.LoadScenario(&env);
    if (!ok) error = EnvErrors(env);
    return ok;
}

bool WriteScenarioTables(CNorvastScenarioMap& map, const std::string& folder, std::string& error) {
    b_s errors;
    const bool ok = SaveScenarioToTables(map, folder.c_str(), errors);
    if (!ok) error = errors.c_str();
    return ok;
}

bool LoadScenarioTables(CNorvastScenarioMap& map, const std::string& folder, std::string& error) {
    CNorStreamEnvDB env(map.GetId(), true, folder.c_str());
    bool ok = map.LoadScenario(&env);
    ok = env.Close() && ok;
    if (!ok) error = EnvErrors(env);
    return ok;
}

bool WriteScenarioMessage(CNorvastScenarioMap& map, std::vector<uint8_t>& message, std::string& error) {
    CStreamBits stream;
    CNorStreamEnvNet env(&stream);
    if (!map.StreamObjects(&env)) {
        error = EnvErrors(env);
        return false;
    }
    // The bytes are copied because the stream goes away with this function; a failed write returns
    // earlier and leaves `message` as it was.
    message.assign(stream.GetData(), stream.GetData() + stream.GetSize());
    return true;
}

bool LoadScenarioMessage(CNorvastScenarioMap& map, const uint8_t* bytes, size_t size, std::string& error) {
    // CStreamBits is given its size as an int32_t, so 2147483648 bytes, one past INT32_MAX, would
    // not fit the cast below and are refused first.
    if (size > static_cast<size_t>(INT32_MAX)) {
        error = "the message is too long";
        return false;
    }
    CStreamBits stream(bytes, static_cast<int32_t>(size), false);
    CNorStreamEnvNet env(&stream);
    const bool ok = map.LoadScenario(&env);
    if (!ok) error = EnvErrors(env);
    return ok;
}

std::vector<std::pair<std::string, int>> ObjectKindCounts(const CNorvastScenarioMap& map) {
    std::map<std::string, int> counts;
    for (const CScenarioObjectTable::Node* node = map.GetTable().First(); node;
         node = map.GetTable().Next(node)) {
        b_s registered;
        // A registered name such as ".?AVCPlayer@@" has 13 characters and is cut below to the 7
        // from position 4, "CPlayer". Asking for more than 6 characters leaves at least one for
        // the class and keeps size() - 2 from wrapping below zero.
        std::string name = GetStreamClassName(node->object.get(), registered) ? registered.c_str() : "";
        // ".?AV<class>@@" reads as the class.
        if (name.size() > 6 && name.compare(0, 4, ".?AV") == 0 && name.compare(name.size() - 2, 2, "@@") == 0)
            name = name.substr(4, name.size() - 6);
        ++counts[name.empty() ? "(unregistered)" : name];
    }
    return {counts.begin(), counts.end()};
}

std::vector<std::string> ObjectRecordSet(CNorvastScenarioMap& map) {
    static const char kHex[] = "0123456789abcdef";
    std::vector<std::string> records;
    for (const CScenarioObjectTable::Node* node = map.GetTable().First(); node;
         node = map.GetTable().Next(node)) {
        char id[CNorvastID::kTextSize];
        std::string record = std::string(node->id.ToString(id)) + ":";
        // Each object gets a fresh stream, so its record does not hold bytes of the objects before
        // it.
        CStreamBits bytes;
        CNorStreamEnvNet env(&bytes);
        try {
            node->object->Stream(&map, &env);
            for (int32_t i = 0; i < bytes.GetSize(); ++i) {
                record += kHex[bytes.GetData()[i] >> 4];
                record += kHex[bytes.GetData()[i] & 15];
            }
        } catch (...) {
            // An object whose Stream throws still has a record, its id followed by "!", a mark
            // that hex digits cannot produce.
            record += "!";
        }
        records.push_back(record);
    }
    // SameRecords runs set_difference over these lists, which needs them sorted; the table's own
    // order is not relied on.
    std::sort(records.begin(), records.end());
    return records;
}

bool WriteSampleScenarioFile(const std::string& gameDir, std::string& error) {
    return WriteBuiltScenarioFile(CSampleScenarioBuilder::SampleContent(), SampleScenarioPath(gameDir),
                                  error);
}

std::string LargeScenarioPath(const std::string& gameDir) {
    return gameDir + "/" + kSampleExportsFolder + "/" + kLargeScenarioFileName;
}

std::string FourScenarioPath(const std::string& gameDir) {
    return gameDir + "/" + kSampleExportsFolder + "/" + kFourScenarioFileName;
}

bool WriteBuiltScenarioFile(const CSampleScenarioContent& content, const std::string& path,
                            std::string& error) {
    const CSampleScenarioBuilder builder(content);
    std::unique_ptr<CNorvastScenarioMap> map = builder.Build(error);
    if (!map) return false;
    std::error_code ec;
    // create_directories also returns false when the folder is already there, so `ec` decides and
    // not the return value.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (ec) {
        error = "cannot make " + std::filesystem::path(path).parent_path().string() + ": " + ec.message();
        return false;
    }
    // The generators' current state is kept here and put back after the write, whether it worked
    // or not, so the program's later draws go on as if no write had taken place.
    uint32_t position = 0;
    uint32_t words[kR250Words] = {};
    GetRandomState(&position, words);
    const RandomModuloState modulo = GetRandomModuloState();
    // This has to come before WriteScenarioFile, which fills the summary: the file then gets the
    // same generator state on each run.
    SetRandomState(kSampleRandomPosition, R250StartWords());
    SetRandomModuloState({});
    const bool ok = WriteScenarioFile(*map, path, error, builder.SummaryPlayers());
    SetRandomState(position, words);
    SetRandomModuloState(modulo);
    return ok;
}

bool WriteSampleScenarioTables(const std::string& gameDir, std::string& error) {
    const std::string folder = SampleScensPath(gameDir);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot make " + folder + ": " + ec.message();
        return false;
    }
    b_s created;
    if (!CreateScenTables(folder.c_str(), true, created)) {
        error = created.c_str();
        return false;
    }
    for (const CSampleScenarioContent& content :
         {CSampleScenarioBuilder::SampleContent(), CSampleScenarioBuilder::SecondContent()}) {
        std::unique_ptr<CNorvastScenarioMap> map = CSampleScenarioBuilder(content).Build(error);
        if (!map || !WriteScenarioTables(*map, folder, error)) return false;
    }
    return true;
}

bool WriteFourScenario(const std::string& gameDir, std::string& error) {
    const CSampleScenarioContent content = CSampleScenarioBuilder::FourContent();
    if (!WriteBuiltScenarioFile(content, FourScenarioPath(gameDir), error)) return false;
    // WriteBuiltScenarioFile keeps its map to itself, so the content is built a second time for
    // the tables. No tables are created here, and the file already written stays if this part
    // fails.
    std::unique_ptr<CNorvastScenarioMap> map = CSampleScenarioBuilder(content).Build(error);
    return map && WriteScenarioTables(*map, SampleScensPath(gameDir), error);
}

void RemoveSampleScenarioTables(const std::string& gameDir) {
    size_t count = 0;
    const ScenTableSchema* schemas = GetScenTableSchemas(count);
    for (size_t i = 0; i < count; ++i) {
        // A table file that is missing or cannot be removed is passed over; the folder itself and
        // files that no schema names stay.
        std::error_code ec;
        std::filesystem::remove(SampleScensPath(gameDir) + "/" + schemas[i].stream, ec);
    }
}

// `folder` has to exist, since an ofstream makes no directories. The first failure ends the work
// and leaves the files already written in place.
bool WriteSampleSaveFiles(const std::string& sourceDir, const std::string& sampleFile,
                          const std::string& folder, std::string& error) {
    std::ifstream in(sampleFile, std::ios::binary);
    if (!in.is_open()) {
        error = "cannot read " + sampleFile;
        return false;
    }
    // The extra parentheses around the first argument keep this from being read as a function
    // declaration.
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
        // Each variant starts from the unchanged sample, so changes do not add up from one file to
        // the next.
        std::vector<uint8_t> bytes = sample;
        if (!LoadSampleSaveVariant(sourceDir, name, variant, error) || !variant.Apply(bytes, error) ||
            !write(folder + "/" + name + ".sg", bytes))
            return false;
    }
    return true;
}
